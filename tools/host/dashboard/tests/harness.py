"""The dashboard's test rig: gamesim flying X-Plane, rigsim on a pty, and
the host with --serve, all started here and ended by their pids, also when
a test fails. Shared by the server test and the browser test.

Everything talks over loopback only, inside the test run's own network
namespace (the tests run through the isolation wrapper)."""
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

BIN = os.environ["VR_BIN"]               # build/<preset>/bin
# The Windows build: the host and gamesim under Wine (in the prefix the
# test run set up, with COM7 registered to a link in VR_PORT_DIR), rigsim
# and the modem-line shim native as the simulated hardware.
WINE = os.environ.get("VR_WINE") == "1"
PORT_DIR = os.environ.get("VR_PORT_DIR", "")
RIGSIM = os.environ.get("VR_RIGSIM") or os.path.join(BIN, "rigsim")
# The step bound over rigsim's log (link/testing/step_check.cpp).
STEP_CHECK = os.environ.get("VR_STEP_CHECK", os.path.join(BIN, "step_check"))
FRAME_OUTPUTS = ("sway", "surge", "heave", "yaw", "roll", "pitch", "belt", "wind")


def step_check(lines, live=None):
    """The step bound (link/testing/step_bound.h) over rigsim's frame lines:
    (holds, what step_check printed: the largest steps, and the first step
    that breaks the bound). `live`: the live step of named outputs."""
    args = [STEP_CHECK, "--steps"]
    if live:
        args += ["--live", ",".join("%s=%.6f" % kv for kv in sorted(live.items()))]
    r = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True)
    return r.returncode == 0, r.stdout.strip()


def largest_steps(printed):
    """{output: step} from step_check's "largest steps: sway S ..." line."""
    m = re.search(r"largest steps: (.*)", printed)
    words = m.group(1).split() if m else []
    return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}
SHIM = os.environ.get("VR_MODEM_SHIM", "")  # pty modem-line shim for the link
SRC = os.environ.get("VR_SOURCE_DIR", "")


def example_profile():
    """The README's six-axis example profile, as a rig owner starts."""
    with open(os.path.join(SRC, "tools", "host", "rig6dof.profile")) as f:
        return f.read()

# Rig limits on every axis, so the controller frames and the device test move.
PROFILE = """\
ready 1
filter 0 0 GAIN(EMALP(VALUE;20);1)
filter 1 0 GAIN(EMALP(VALUE;20);1)
filter 0 3 GAIN(VALUE;0,5)
filter 1 3 GAIN(VALUE;0,5)
filter 0 4 CROP(VALUE;-30;30)
filter 0 5 CROP(VALUE;-30;30)
input 0 -100 100
input 3 -200 200
rig 0 -10 10
rig 1 -10 10
rig 2 -10 10
rig 3 -10 10
rig 4 -10 10
rig 5 -10 10
"""


class Output:
    """Collects a child's stdout lines with the time each arrived."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode(errors="replace").rstrip("\n")))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def wait_for(self, pattern, timeout):
        end = time.monotonic() + timeout
        rx = re.compile(pattern)
        while time.monotonic() < end:
            for _, line in self.snapshot():
                m = rx.search(line)
                if m:
                    return m
            time.sleep(0.05)
        return None


def wait_until(cond, timeout=20.0):
    """Polls `cond` until it returns something true (which it returns) or
    `timeout` seconds have passed (None): a deadline for a loaded machine,
    never a pause that a slow one would outlast."""
    end = time.monotonic() + timeout
    while True:
        got = cond()
        if got or time.monotonic() >= end:
            return got or None
        time.sleep(0.05)


def stop_process(proc, grace=5.0):
    """Ends a child we started, by its pid: TERM, then KILL after `grace`."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
    except ProcessLookupError:
        pass


class Heartbeat:
    """A page's heartbeat, four a second as the page sends it, until stopped."""

    def __init__(self, rig, page):
        self.rig, self.page = rig, page
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopped.is_set():
            try:
                self.rig.post("heartbeat", {"page": self.page})
            except OSError:
                pass
            self.stopped.wait(0.25)

    def stop(self):
        self.stopped.set()
        self.thread.join()


class Rig:
    """gamesim (X-Plane flight, airborne from `start` s on to 58 s, looped),
    optionally rigsim on COM7, and `host --serve 127.0.0.1:0` with a profile
    text (and --link COM7)."""

    def __init__(self, link=False, profile=PROFILE, start=24, identity=b"VID_1A86&PID_7523", serve_port=0):
        self.serve_port = serve_port
        self.link = link
        self.identity = identity
        self.profile = profile
        self.start = start
        self.procs = []
        self.rigsim = None
        self.host = None
        self.dir = tempfile.mkdtemp(prefix="vr-dashboard-")

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv, env=None):
        p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=env)
        self.procs.append(p)
        return p, Output(p.stdout)

    def _start(self):
        env = dict(os.environ)
        env["LD_LIBRARY_PATH"] = BIN
        here = os.path.dirname(os.path.abspath(__file__))
        tsan = env.get("TSAN_OPTIONS", "")
        env["TSAN_OPTIONS"] = (tsan + ":" if tsan else "") + "suppressions=" + os.path.join(here, "tsan.supp")
        args = []
        if self.link:
            if WINE:
                # Wine's COM7 is the link the prefix registered; its USB
                # identity is the prefix's too.
                ports = PORT_DIR
                if os.path.exists(os.path.join(ports, "rigsim.ready")):
                    os.remove(os.path.join(ports, "rigsim.ready"))
            else:
                ports = os.path.join(self.dir, "ports")
                os.makedirs(ports)
            rig, self.rigsim = self._spawn([RIGSIM.encode(), b"--dir", ports.encode(),
                                            b"--port", b"COM7:id=" + self.identity])
            self.rigsim_proc = rig
            for _ in range(200):
                if os.path.exists(os.path.join(ports, "rigsim.ready")):
                    break
                if rig.poll() is not None:
                    raise RuntimeError("rigsim did not start: %s" % self.rigsim.snapshot())
                time.sleep(0.05)
            else:
                raise RuntimeError("rigsim not ready")
            env["VELLORAPID_PORT_DIR"] = ports
            if SHIM:
                env["LD_PRELOAD"] = SHIM
                # A sanitized host keeps its runtime first in the library list.
                opts = env.get("ASAN_OPTIONS", "")
                env["ASAN_OPTIONS"] = (opts + ":" if opts else "") + "verify_asan_link_order=0"
            args += ["--link", "COM7"]
        if WINE:
            sim = os.path.join(self.dir, "X-Plane.exe")
            shutil.copy(os.path.join(BIN, "gamesim.exe"), sim)
            self._spawn(["wine", sim, "--start", str(self.start), "--loop", "--seconds", "0", "--quiet"])
        else:
            sim = subprocess.run([os.path.join(BIN, "gamesim"), "--copy-as", "X-Plane.exe", self.dir],
                                 check=True, capture_output=True, text=True).stdout.strip()
            self._spawn([sim, "--start", str(self.start), "--loop", "--seconds", "0", "--quiet"])
        profile = os.path.join(self.dir, "test.profile")
        with open(profile, "wb") as f:
            f.write(self.profile if isinstance(self.profile, bytes) else self.profile.encode())
        host = ["wine", os.path.join(BIN, "host.exe")] if WINE else [os.path.join(BIN, "host")]
        self.hostproc, self.host = self._spawn(
            host + ["--serve", "127.0.0.1:%d" % self.serve_port, "--profile", profile, "--quiet"] + args, env)
        if self.serve_port:
            return  # a host meant to fail: the test reads its output
        m = self.host.wait_for(r"dashboard: (http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))", 60)
        if not m:
            raise RuntimeError("host printed no URL:\n" + "\n".join(l for _, l in self.host.snapshot()))
        self.url, self.port, self.token = m.group(1), int(m.group(2)), m.group(3)

    def close(self):
        # The host first, so it stops the link before rigsim goes away.
        for p in reversed(self.procs):
            stop_process(p)
        self.procs = []
        shutil.rmtree(self.dir, ignore_errors=True)
        # A sanitized host (ASan, UBSan, TSan suites) reports into its output.
        if self.host:
            time.sleep(0.1)
            lines = [l for _, l in self.host.snapshot()]
            self.host = None
            bad = [l for l in lines if re.search(r"ERROR: \w+Sanitizer|WARNING: ThreadSanitizer|runtime error:", l)]
            if bad:
                raise AssertionError("the host's sanitizer reported:\n" + "\n".join(lines[-80:]))

    # ---- HTTP over loopback ----

    def request(self, method, path, body=None, token=True, host=None, headers=None, raw=None):
        """(status, headers, body bytes). token: True for the run's token,
        a text for that one, None for none."""
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        h = {"Host": host or "127.0.0.1:%d" % self.port}
        if token is True:
            h["X-Vr-Token"] = self.token
        elif token:
            h["X-Vr-Token"] = token
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
        if data is not None:
            h["Content-Type"] = "application/json"
        h.update(headers or {})
        c.request(method, path, body=data, headers=h)
        r = c.getresponse()
        out = (r.status, dict(r.getheaders()), r.read())
        c.close()
        return out

    def post(self, path, body, **kw):
        status, _, data = self.request("POST", "/api/" + path, body, **kw)
        return status, json.loads(data) if data.startswith(b"{") else data

    def state(self):
        status, _, data = self.request("GET", "/api/state")
        assert status == 200, status
        return json.loads(data)

    def frames(self, seconds, until=None):
        """The stream's frames for `seconds` (or until `until(frame)`)."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        s.sendall(("GET /api/stream?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (self.token, self.port)).encode())
        buf = b""
        frames = []
        end = time.monotonic() + seconds
        try:
            while time.monotonic() < end:
                chunk = s.recv(65536)
                if not chunk:
                    break
                buf += chunk
                for m in re.finditer(rb"data: (\{.*?\})\n\n", buf):
                    frames.append(json.loads(m.group(1)))
                    if until and until(frames[-1]):
                        return frames
                buf = buf[buf.rfind(b"\n\n") + 2:] if b"\n\n" in buf else buf
        finally:
            s.close()
        return frames

    def open_stream(self, page=""):
        """A raw stream connection as page `page`, for tests that drop it."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        s.sendall(("GET /api/stream?token=%s&page=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                   % (self.token, page, self.port)).encode())
        s.recv(4096)
        return s

    def rss_kb(self):
        """The host's resident memory now, from /proc."""
        with open("/proc/%d/status" % self.hostproc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    # ---- what rigsim received ----

    def fc_lines(self, since=0.0):
        """rigsim's log lines of the controller frames since `since`."""
        return [line for t, line in self.rigsim.snapshot() if t >= since and " FC sway " in line]

    def game(self):
        """gamesim's process (SIGSTOP and SIGCONT pause the game)."""
        return self.procs[1 if self.link else 0]

    def fc_frames(self, since=0.0):
        """(time, [sway, surge, heave, yaw, roll, pitch]) of each controller frame."""
        out = []
        for t, line in self.rigsim.snapshot():
            if t < since:
                continue
            m = re.search(r"FC sway (\S+) surge (\S+) heave (\S+) yaw (\S+) roll (\S+) pitch (\S+)", line)
            if m:
                out.append((t, [float(x) for x in m.groups()]))
        return out
