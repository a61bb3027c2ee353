"""Where the dashboard listens: exclusively (a second host on the port
fails), on loopback by default, on a LAN address only when asked for
(--serve ADDRESS:P or --serve lan), never on 0.0.0.0.

The LAN is made here: the test runs in a network namespace of its own with
a veth pair to a second namespace, the "tablet" beside the rig, which holds
192.0.2.2 and reaches the rig's 192.0.2.1. Nothing leaves these two
namespaces. Every process started here is ended by its pid."""
import http.client
import os
import re
import subprocess
import sys
import time
import unittest

if os.environ.get("VR_BINDING_NETNS") != "1":
    env = dict(os.environ, VR_BINDING_NETNS="1")
    os.execvpe("unshare", ["unshare", "--net", "--", sys.executable] + sys.argv, env)

from harness import BIN, Output, stop_process  # noqa: E402

RIG, TABLET = "192.0.2.1", "192.0.2.2"


def sh(*argv):
    subprocess.run(argv, check=True, capture_output=True)


# The tablet's client: one request, the status on stdout.
CLIENT = """
import http.client, sys
c = http.client.HTTPConnection(sys.argv[1], int(sys.argv[2]), timeout=5)
c.request("GET", sys.argv[3], headers={"Host": sys.argv[4]})
print(c.getresponse().status)
"""


class Host:
    def __init__(self, serve):
        env = dict(os.environ, LD_LIBRARY_PATH=BIN)
        self.proc = subprocess.Popen([os.path.join(BIN, "host"), "--serve", serve, "--quiet"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     env=env)
        self.out = Output(self.proc.stdout)

    def urls(self, count=1):
        end = time.monotonic() + 20
        while time.monotonic() < end:
            found = [m.groups() for _, l in self.out.snapshot()
                     for m in [re.search(r"dashboard: http://([\d.]+):(\d+)/\?token=([0-9a-f]+)", l)] if m]
            if len(found) >= count:
                return found
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("no URL: %s" % [l for _, l in self.out.snapshot()])

    def finish(self, timeout=20):
        """Waits for the host to exit on its own: (status, output)."""
        try:
            self.proc.wait(timeout=timeout)
        finally:
            stop_process(self.proc)
        self.out.thread.join(timeout=5)
        return self.proc.returncode, "\n".join(l for _, l in self.out.snapshot())

    def close(self):
        stop_process(self.proc)


class DashboardBinding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sh("ip", "link", "set", "lo", "up")
        # The tablet's namespace: a process that holds it until the end.
        cls.tablet = subprocess.Popen(["unshare", "--net", "sleep", "600"])
        ns = "/proc/%d/ns/net" % cls.tablet.pid
        for _ in range(100):
            if os.readlink(ns) != os.readlink("/proc/self/ns/net"):
                break
            time.sleep(0.02)
        cls.ns = ns
        sh("ip", "link", "add", "vr-rig", "type", "veth", "peer", "name", "vr-tablet")
        sh("ip", "link", "set", "vr-tablet", "netns", str(cls.tablet.pid))
        sh("ip", "addr", "add", RIG + "/24", "dev", "vr-rig")
        sh("ip", "link", "set", "vr-rig", "up")
        for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "addr", "add", TABLET + "/24", "dev", "vr-tablet"],
                    ["ip", "link", "set", "vr-tablet", "up"]):
            sh("nsenter", "--net=" + ns, *cmd)

    @classmethod
    def tearDownClass(cls):
        stop_process(cls.tablet)

    def from_tablet(self, host, port, path, host_header=None):
        r = subprocess.run(["nsenter", "--net=" + self.ns, sys.executable, "-c", CLIENT, host, str(port), path,
                            host_header or "%s:%d" % (host, port)], capture_output=True, text=True, timeout=30)
        return int(r.stdout) if r.stdout.strip().isdigit() else r.stderr.strip().splitlines()[-1]

    def local(self, host, port, path, host_header=None):
        try:
            c = http.client.HTTPConnection(host, port, timeout=5)
            c.request("GET", path, headers={"Host": host_header or "%s:%d" % (host, port)})
            return c.getresponse().status
        except OSError as e:
            return type(e).__name__

    def serve(self, serve):
        h = Host(serve)
        self.addCleanup(h.close)
        return h

    def test_lan_serves_the_tablet_and_only_its_own_addresses(self):
        for serve in ("lan:0", RIG + ":0"):
            h = self.serve(serve)
            urls = h.urls()
            time.sleep(0.3)  # a second URL line would be printed with the first
            urls = h.urls()
            self.assertEqual([u[0] for u in urls], [RIG], "%s: one URL, the LAN address, no loopback" % serve)
            _, port, token = urls[0]
            port = int(port)
            self.assertEqual(self.from_tablet(RIG, port, "/api/state?token=" + token), 200, serve)
            self.assertEqual(self.from_tablet(RIG, port, "/"), 200, serve)
            # The token is what it is on loopback: needed for every /api/ call.
            self.assertEqual(self.from_tablet(RIG, port, "/api/state"), 403, serve)
            self.assertEqual(self.from_tablet(RIG, port, "/api/state?token=" + "0" * 32), 403, serve)
            # The Host check takes exactly the bound address.
            for other in ("localhost:%d" % port, "127.0.0.1:%d" % port, "rebound.example:%d" % port,
                          "%s:%d" % (TABLET, port)):
                self.assertEqual(self.from_tablet(RIG, port, "/", other), 403, (serve, other))
            # Loopback is not bound.
            self.assertEqual(self.local("127.0.0.1", port, "/"), "ConnectionRefusedError", serve)
            h.close()

    def test_loopback_by_default_is_not_reached_from_the_lan(self):
        h = self.serve("127.0.0.1:0")
        _, port, token = h.urls()[0]
        self.assertEqual(self.local("127.0.0.1", int(port), "/api/state?token=" + token), 200)
        self.assertNotEqual(self.from_tablet(RIG, int(port), "/"), 200)

    def test_a_port_in_use_fails_and_the_first_host_keeps_it(self):
        first = self.serve("127.0.0.1:0")
        _, port, token = first.urls()[0]
        second = self.serve("127.0.0.1:" + port)
        status, out = second.finish()
        self.assertEqual(status, 1, out)
        self.assertIn("cannot listen on 127.0.0.1:%s: in use" % port, out)
        self.assertNotIn("dashboard: http", out)
        # Every request still reaches the first host (none is split off).
        for _ in range(20):
            self.assertEqual(self.local("127.0.0.1", int(port), "/api/state?token=" + token), 200)

    def test_refused_addresses(self):
        cases = [("0.0.0.0:0", 2, "0.0.0.0 would serve every network this machine is on: name one of its addresses"),
                 ("192.0.2.77:0", 1, "cannot listen on 192.0.2.77:0: not an address of this machine")]
        for serve, want, text in cases:
            status, out = self.serve(serve).finish()
            self.assertEqual(status, want, out)
            self.assertIn(text, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
