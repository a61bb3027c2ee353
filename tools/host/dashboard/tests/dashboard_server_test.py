"""The dashboard's HTTP endpoints against the host serving a gamesim
X-Plane flight: what they show, and every refusal that keeps another page
from driving the rig."""
import json
import re
import socket
import threading
import time
import unittest

from harness import PROFILE, WINE, Heartbeat, Rig, step_check, wait_until

# Every state-changing endpoint with a body it would accept.
ACTIONS = {
    "filter": {"profile": 0, "axis": 3, "text": "SETVALUE(VALUE;3)"},
    "axis": {"profile": 0, "axis": 3, "active": False},
    "input": {"axis": 3, "min": -1, "max": 1},
    "rig": {"axis": 3, "min": -1, "max": 1},
    "belt": {"profile": 0, "index": 4, "value": 2.5},
    "pose": {"axis": 3, "factor": -1},
    "ready": {"ready": False},
    "motion-cancel": {"on": True, "gain": 2, "filter": 0.5},
    "device-test/start": {"axis": 2, "amplitude": 1, "hz": 1, "page": "p1"},
    "device-test/stop": {},
    "profile/load": {"name": "x.profile", "text": "ready 0\n"},
}
# Bodies that are not JSON objects, or that have a field of the wrong kind.
MALFORMED = [b"{", b"[1,2]", b"\"text\"", b"{\"profile\": 0,}", b"\xff\xfe", b"{\"a\":1} trailing"]
WRONG_FIELDS = {
    "filter": [{"profile": "0", "axis": 3, "text": "VALUE"}, {"profile": 0, "axis": 23, "text": "VALUE"},
               {"profile": 2, "axis": 0, "text": "VALUE"}, {"profile": 0, "axis": 3, "text": 5},
               {"profile": 0, "axis": 3, "text": "VAL\u0000UE"}, {"profile": 0, "axis": 1.5, "text": "VALUE"}],
    "axis": [{"profile": 0, "axis": 3, "active": 1}, {"profile": 0, "axis": -1, "active": True}],
    "input": [{"axis": 8, "min": 0, "max": 1}, {"axis": 0, "min": 2, "max": 1}, {"axis": 0, "min": "a", "max": 1}],
    "rig": [{"axis": 6, "min": 0, "max": 1}, {"axis": 0, "min": 0}, {"axis": 0, "min": 1, "max": -1},
            {"axis": 0, "min": -1e39, "max": 1}, {"axis": 0, "min": -1, "max": 1e308}],
    "belt": [{"profile": 0, "index": 43, "value": 1}, {"profile": 0, "index": 1, "value": None}],
    "pose": [{"axis": 6, "factor": 1}, {"axis": 0, "factor": "1"}, {"axis": 0}, {"factor": 1}],
    "ready": [{"ready": "yes"}, {}],
    "motion-cancel": [{"on": True, "gain": "2", "filter": 0}],
    "device-test/start": [{"axis": 6, "amplitude": 1, "hz": 1, "page": "p"}, {"axis": 0, "amplitude": "1", "hz": 1, "page": "p"},
                          {"axis": 0, "amplitude": 1, "hz": 1}],
    "profile/load": [{"name": "x.profile"}, {"name": 1, "text": ""}],
}


def comparable(state):
    """The settings in a state: without the connected game's id and units,
    which follow the game (a loaded machine can drop it for a moment)."""
    return json.dumps({k: v for k, v in state.items() if k not in ("game", "units")}, sort_keys=True)


class DashboardServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = Rig().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def test_state_names_the_channels_and_the_applied_profile(self):
        s = self.rig.state()
        self.assertEqual(len(s["names"]), 43)
        self.assertEqual(s["names"][3], "lateral_accel_g")
        self.assertEqual(s["names"][19], "pitch_position")
        self.assertEqual(s["names"][0], "")
        # The units of the connected game (X-Plane: the speed in mph).
        self.assertEqual(len(s["units"]), 43)
        self.assertEqual(s["units"][3], "m/s^2")
        self.assertEqual(s["units"][14], "deg/s")
        self.assertEqual(s["units"][28], "mph" if s["game"] == 0 else "m/s")
        p = s["profile"]
        self.assertEqual(p["filters"][0][4], "CROP(VALUE;-30;30)")
        self.assertEqual(p["rig"][2], [-10, 10])
        self.assertEqual(p["input"][3], [-200, 200])
        self.assertTrue(p["ready"])

    def test_stream_shows_the_flight_live(self):
        frames = self.rig.frames(2.0)
        # Frames keep coming (60 a second by construction; no timed check here).
        self.assertGreaterEqual(len(frames), 10, "frames in 2 s")
        last = frames[-1]
        self.assertEqual(last["status"]["game"], "Xplane")
        self.assertEqual(last["status"]["word"], "running")
        self.assertGreaterEqual(last["status"]["id"], 0)
        self.assertGreater(last["loopMs"], 0)
        self.assertEqual(len(last["inputs"]), 43)
        for k in ("air", "ground", "out"):
            self.assertEqual(len(last["cues"][k]), 23)
        self.assertEqual(len(last["axes"]), 6)
        # The flight moves: pitch and altitude channels change across the frames.
        self.assertGreater(len({tuple(f["inputs"]) for f in frames}), 10)
        ts = [f["t"] for f in frames]
        self.assertEqual(ts, sorted(ts))
        # The controller frame stays inside the rig limits.
        for f in frames:
            for v in f["axes"]:
                self.assertLessEqual(abs(v), 10.0 + 1e-6)

    def test_every_state_change_needs_the_token_and_our_host_name(self):
        before = comparable(self.rig.state())
        port = self.rig.port
        refusals = [
            dict(token=None), dict(token="0" * 32), dict(token=self.rig.token[:-1]),
            dict(host="evil.example:%d" % port), dict(host="127.0.0.1:%d" % (port + 1)),
            dict(headers={"Origin": "http://evil.example"}),
        ]
        for name, body in ACTIONS.items():
            for how in refusals:
                status, reply = self.rig.post(name, body, **how)
                self.assertEqual(status, 403, "%s %s: %s" % (name, how, reply))
        for path in ("/api/state", "/api/stream", "/api/profile/save"):
            for how in refusals:
                status, _, _ = self.rig.request("GET", path, **how)
                self.assertEqual(status, 403, "%s %s" % (path, how))
        # The token in the query works as in the page's event stream...
        status, _, _ = self.rig.request("GET", "/api/state?token=" + self.rig.token, token=None)
        self.assertEqual(status, 200)
        # ...and nothing above changed anything.
        self.assertEqual(comparable(self.rig.state()), before)

    def test_page_is_served_without_token_but_only_to_our_host_name(self):
        status, headers, body = self.rig.request("GET", "/", token=None)
        self.assertEqual(status, 200)
        self.assertIn(b"<title>Vellorapid dashboard</title>", body)
        self.assertIn("frame-ancestors 'none'", headers.get("Content-Security-Policy", ""))
        for path in ("/app.js", "/uplot.js", "/uplot.css", "/style.css"):
            status, _, body = self.rig.request("GET", path, token=None)
            self.assertEqual(status, 200, path)
            self.assertGreater(len(body), 100, path)
        status, _, _ = self.rig.request("GET", "/", token=None, host="rebound.example:%d" % self.rig.port)
        self.assertEqual(status, 403)

    def test_no_cors_headers_ever(self):
        answers = [self.rig.request("OPTIONS", "/api/filter", headers={
            "Origin": "http://127.0.0.1:%d" % self.rig.port, "Access-Control-Request-Method": "POST"})]
        answers.append(self.rig.request("GET", "/api/state"))
        answers.append(self.rig.request("GET", "/api/state", headers={"Origin": "http://evil.example"}))
        for status, headers, _ in answers:
            self.assertFalse([h for h in headers if h.lower().startswith("access-control-")], (status, headers))

    def test_malformed_bodies_get_400_and_change_nothing(self):
        before = comparable(self.rig.state())
        for name in ACTIONS:
            if name == "device-test/stop":
                continue  # takes no fields: a stop is never refused
            for raw in MALFORMED:
                status, reply = self.rig.post(name, None, raw=raw)
                self.assertEqual(status, 400, "%s %r: %s" % (name, raw, reply))
            for body in WRONG_FIELDS.get(name, []):
                status, reply = self.rig.post(name, body)
                self.assertEqual(status, 400, "%s %s: %s" % (name, body, reply))
                self.assertIn("error", reply)
        self.assertEqual(comparable(self.rig.state()), before)

    def test_filter_edit_changes_its_cue_and_a_refused_one_keeps_the_chain(self):
        status, reply = self.rig.post("filter", {"profile": 0, "axis": 12, "text": "SETVALUE(VALUE;4)"})
        self.assertEqual((status, reply["installed"]), (200, True), reply)
        # Axis 12 runs in profile 0 with scale 1: its cue is the constant.
        frames = self.rig.frames(3.0, until=lambda f: abs(f["cues"]["air"][12] - 4) < 1e-9)
        self.assertAlmostEqual(frames[-1]["cues"]["air"][12], 4.0)
        status, reply = self.rig.post("filter", {"profile": 0, "axis": 12, "text": "SETVALUE(VALUE;"})
        self.assertEqual((status, reply["installed"]), (200, False), reply)
        self.assertIn("refused", reply["reason"])
        for f in self.rig.frames(0.5):
            self.assertAlmostEqual(f["cues"]["air"][12], 4.0)
        self.assertEqual(self.rig.state()["profile"]["filters"][0][12], "SETVALUE(VALUE;4)")
        # Put a good chain back (a refusal holds the rig output until one is installed).
        self.rig.post("filter", {"profile": 0, "axis": 12, "text": "VALUE"})

    def test_profile_load_is_strict_and_save_reads_back(self):
        before = comparable(self.rig.state())
        status, reply = self.rig.post("profile/load", {"name": "bad.profile",
                                                       "text": "rig 2 -1 1\ninput x -5 5\nbogus 1\n"})
        self.assertEqual(status, 400, reply)
        self.assertTrue(any(e.startswith("bad.profile:2:") for e in reply["errors"]), reply)
        self.assertTrue(any(e.startswith("bad.profile:3:") for e in reply["errors"]), reply)
        self.assertEqual(comparable(self.rig.state()), before, "a bad file applied nothing")
        # A file that reads cleanly but holds a filter the engine refuses
        # changes nothing either: not the rig limit before it.
        status, reply = self.rig.post("profile/load", {"name": "refused.profile",
                                                       "text": "rig 2 -1 1\nfilter 0 12 SETVALUE(VALUE;\n"})
        self.assertEqual(status, 400, reply)
        self.assertEqual(reply["errors"], ["refused.profile:2: filter 'SETVALUE(VALUE;' refused by the engine: "
                                           "at character 9: expected ')' closing this '('"], reply)
        self.assertEqual(comparable(self.rig.state()), before, "a refused filter applied nothing")

        status, reply = self.rig.post("profile/load", {"name": "good.profile",
                                                       "text": "belt 1 7 0.25\nfilter 1 9 GAIN(VALUE;2)\npose 4 -0.5\n"})
        self.assertEqual(status, 200, reply)
        self.assertTrue(reply["ok"], reply)
        status, _, saved = self.rig.request("GET", "/api/profile/save")
        self.assertEqual(status, 200)
        text = saved.decode()
        self.assertIn("filter 1 9 GAIN(VALUE;2)", text)
        rig2 = re.search(r"^rig 2 (\S+) (\S+)$", text, re.M)
        self.assertEqual((float(rig2.group(1)), float(rig2.group(2))), (-10.0, 10.0), text)
        self.assertRegex(text, r"belt 1 7 0\.25")
        self.assertRegex(text, r"(?m)^pose 4 -0\.5$")
        self.assertEqual(self.rig.state()["profile"]["pose"][4], -0.5)

    def test_stop_is_answered_with_every_stream_slot_taken(self):
        time.sleep(0.2)  # the streams of the tests before have ended
        pages = []
        try:
            for i in range(8):
                pages.append(self.rig.open_stream("tab%d" % i))
            # A ninth page is turned away, so the server keeps threads for commands.
            status, _, body = self.rig.request("GET", "/api/stream?page=tab9")
            self.assertEqual(status, 503, body)
            status, reply = self.rig.post("device-test/stop", {})
            self.assertEqual(status, 200, reply)
        finally:
            for p in pages:
                p.close()
        time.sleep(0.3)
        self.assertGreater(len(self.rig.frames(0.3)), 5, "streams again once the pages went")

    def test_stop_is_always_answered(self):
        for _ in range(3):
            status, reply = self.rig.post("device-test/stop", None, raw=b"not json at all")
            self.assertIn(status, (200, 400))
            status, reply = self.rig.post("device-test/stop", {})
            self.assertEqual(status, 200, reply)
            self.assertFalse(reply["running"])


class DashboardDeviceTest(unittest.TestCase):
    """The device test on rigsim, and its stop when the page's stream drops."""

    def test_moves_only_its_axis_and_stops_when_its_page_goes(self):
        with Rig(link=True) as rig:
            # A test needs its page's stream open, or nothing could stop it.
            status, reply = rig.post("device-test/start", {"axis": 2, "amplitude": 6, "hz": 2, "page": "nobody"})
            self.assertEqual(status, 409, reply)
            page = rig.open_stream("starter")
            beat = Heartbeat(rig, "starter")
            self.addCleanup(beat.stop)
            other = rig.open_stream("another-tab")
            self.addCleanup(other.close)
            # Past the axis's rig limit (+-10 in the harness's profile): a bad request.
            status, reply = rig.post("device-test/start", {"axis": 2, "amplitude": 12, "hz": 2, "page": "starter"})
            self.assertEqual(status, 400, reply)
            self.assertIn("exceeds the rig limits of axis 2 (-10 to 10)", reply["error"])
            self.assertFalse(rig.frames(0.3)[-1]["test"]["running"])
            started = time.monotonic()
            status, reply = rig.post("device-test/start", {"axis": 2, "amplitude": 6, "hz": 2, "page": "starter"})
            self.assertEqual(status, 200, reply)
            # First every output glides from the flight's pose to rest, then
            # the sine runs on heave alone.
            def resting():
                frames = rig.fc_frames(started)
                return next((i for i, (t, v) in enumerate(frames) if v == [0.0] * 6), None)
            deadline = time.monotonic() + 15
            while resting() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            rest = resting()
            self.assertIsNotNone(rest, "the rig reached rest before the sine")
            rested_at = rig.fc_frames(started)[rest][0]
            while len(rig.fc_frames(rested_at)) < 600 and time.monotonic() < deadline:
                time.sleep(0.05)
            moving = [v for t, v in rig.fc_frames(rested_at)]
            self.assertGreater(len(moving), 500, "frames of the sine")
            for v in moving:
                self.assertEqual([v[k] for k in (0, 1, 3, 4, 5)], [0.0] * 5, v)
            peak = max(abs(v[2]) for v in moving)
            self.assertGreater(peak, 3.0)
            self.assertLessEqual(peak, 6.0 + 1e-4)
            # The page goes away without a word: its stream socket closes
            # (another page stays open: the test belonged to this one).
            page.close()
            dropped = time.monotonic()
            wait_until(lambda: (rig.fc_frames(dropped) or [(0, None)])[-1][1] == [0.0] * 6, 30)
            after = rig.fc_frames(dropped)
            still = [t for t, v in after if v[2] != 0.0]
            # The stop within 1 s of the page going, its fade-out included.
            self.assertTrue(still == [] or still[-1] - dropped <= 1.0,
                            "axis 2 still moved %.2f s after the page went" % (still[-1] - dropped))
            self.assertTrue(after and after[-1][1] == [0.0] * 6, after[-1:] or "no frame after the drop")
            f = rig.frames(0.3)
            self.assertFalse(f[-1]["test"]["running"])
            # Every frame from the glide to rest through the stop keeps the
            # step bound: the glide over the fade time, on heave the sine's
            # slope and its 0.5 s stop fade over a frame up to 20 ms late.
            holds, printed = step_check(rig.fc_lines(started), {"heave": 6 * (6.2832 * 2 + 2) * 0.02})
            self.assertTrue(holds, printed)

    def start_test(self, rig, page):
        stream = rig.open_stream(page)
        self.addCleanup(stream.close)
        beat = Heartbeat(rig, page)
        self.addCleanup(beat.stop)
        status, reply = rig.post("device-test/start", {"axis": 2, "amplitude": 6, "hz": 2, "page": page})
        self.assertEqual(status, 200, reply)
        return beat

    def assert_moving(self, rig, seconds=0.5):
        # The test first glides the flight's pose to rest (4 s).
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if any(v[2] != 0 for _, v in rig.fc_frames(time.monotonic() - seconds)):
                return
            time.sleep(0.05)
        self.fail("axis 2 does not move")

    def rest_after(self, rig, since, within):
        """Waits for axis 2 to rest; how long after `since` it last moved."""
        deadline = time.monotonic() + within + 3
        while time.monotonic() < deadline:
            time.sleep(0.2)
            frames = rig.fc_frames(since)
            moving = [t for t, v in frames if v[2] != 0.0]
            if frames and frames[-1][1] == [0.0] * 6 and (not moving or time.monotonic() - moving[-1] > 0.5):
                return (moving[-1] - since) if moving else 0.0
        self.fail("axis 2 did not come to rest")

    def test_stops_when_the_pages_heartbeat_stops_with_its_stream_open(self):
        # A page that hangs (or a host that cannot hear it) keeps its stream
        # open: the missing heartbeat alone stops the test.
        with Rig(link=True) as rig:
            beat = self.start_test(rig, "hung-page")
            self.assert_moving(rig)
            beat.stop()
            silent = time.monotonic()
            moved = self.rest_after(rig, silent, 2.0)
            # One second without a beat, then the fade-out.
            self.assertLessEqual(moved, 2.0, "axis 2 moved %.2f s after the last heartbeat" % moved)
            self.assertGreater(moved, 0.5, "stopped before the heartbeat timed out")
            self.assertFalse(rig.frames(0.3)[-1]["test"]["running"])

    def test_stop_cuts_through_connections_that_trickle(self):
        # Connections that each send one byte of a request head a second,
        # more of them than the server keeps: Stop, the state and the
        # heartbeat are still answered, and the axis comes to rest.
        with Rig(link=True) as rig:
            self.start_test(rig, "page")
            done = threading.Event()
            opened = [0]

            def trickle():
                socks = []
                while not done.is_set():
                    while len(socks) < 100:
                        try:
                            socks.append(socket.create_connection(("127.0.0.1", rig.port), timeout=2))
                            opened[0] += 1
                        except OSError:
                            break
                    for c in list(socks):
                        try:
                            c.send(b"G")
                        except OSError:
                            c.close()
                            socks.remove(c)  # the server closed it: open another
                    done.wait(1.0)
                for c in socks:
                    c.close()

            t = threading.Thread(target=trickle, daemon=True)
            t.start()
            self.addCleanup(t.join)
            self.addCleanup(done.set)
            # Past the head deadline: the server closed the first ones, and
            # the trickle opened more.
            deadline = time.monotonic() + 20
            while opened[0] <= 100 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assert_moving(rig)  # the page's heartbeats got through
            t0 = time.monotonic()
            status, _, _ = rig.request("GET", "/api/state")
            state_s = time.monotonic() - t0
            self.assertEqual(status, 200)
            asked = time.monotonic()
            status, reply = rig.post("device-test/stop", {})
            stop_s = time.monotonic() - asked
            self.assertEqual(status, 200, reply)
            moved = self.rest_after(rig, asked, 1.0)
            print("trickle: %d connections opened; state in %.3f s, stop in %.3f s, at rest %.2f s after"
                  % (opened[0], state_s, stop_s, moved))
            self.assertLessEqual(moved, 1.0)
            self.assertGreater(opened[0], 100, "the server closed connections that sent no whole head")


class DashboardPort(unittest.TestCase):
    def test_a_second_host_on_the_port_fails(self):
        # Natively also in the binding test; here for the host under Wine,
        # where a Windows socket could otherwise share the port.
        with Rig() as first, Rig(serve_port=first.port) as second:
            self.assertEqual(second.hostproc.wait(timeout=60), 1)
            out = "\n".join(l for _, l in second.host.snapshot())
            self.assertIn("cannot listen on 127.0.0.1:%d: in use" % first.port, out)
            for _ in range(20):
                self.assertEqual(first.request("GET", "/api/state")[0], 200)


class DashboardHostile(unittest.TestCase):
    """Input meant to break the server or the JSON it writes."""

    def test_header_flood_is_cut_at_the_head_bound(self):
        with Rig() as rig:
            before = rig.rss_kb()
            line = b"X-Flood: " + b"a" * 8000 + b"\r\n"  # each line within a usual line bound
            sent_per_connection = []
            for _ in range(20):
                c = socket.create_connection(("127.0.0.1", rig.port), timeout=5)
                sent = 0
                try:
                    c.sendall(b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % rig.port)
                    while sent < 64 * 1024 * 1024:
                        c.sendall(line)
                        sent += len(line)
                except OSError:
                    pass  # closed by the server
                finally:
                    c.close()
                sent_per_connection.append(sent)
            # Answered after the floods: the server has dropped their buffers.
            self.assertEqual(rig.request("GET", "/api/state")[0], 200)
            after = rig.rss_kb()
            print("header flood: host %d kB before, %d kB after; at most %d bytes taken per connection"
                  % (before, after, max(sent_per_connection)))
            # The kernel's buffers take some before the close is seen.
            self.assertLess(max(sent_per_connection), 8 * 1024 * 1024)
            # Unbounded, the 20 connections would have left over a gigabyte
            # behind; the bound leaves room for a sanitizer's shadow memory.
            self.assertLess(after - before, 64 * 1024, "kB grown")
            self.assertEqual(rig.request("GET", "/api/state")[0], 200)

    @unittest.skipIf(WINE, "under Wine the port's identity is the prefix's registry entry, not rigsim's")
    @unittest.skipIf(WINE, "under Wine the port's identity is the prefix's registry entry, not rigsim's")
    def test_text_that_is_not_utf8_reaches_the_page_replaced(self):
        # A comment-like tail after a filter's closing parenthesis is
        # accepted by the filter syntax; its bytes are not UTF-8.
        profile = PROFILE.encode() + b"filter 0 7 GAIN(VALUE;2)\xff\xfe tail\n"
        with Rig(link=True, profile=profile, identity=b"VID_1A86&PID_7523\xff\xfe") as rig:
            status, _, body = rig.request("GET", "/api/state")
            self.assertEqual(status, 200, body)
            text = json.loads(body)["profile"]["filters"][0][7]
            self.assertTrue(text.startswith("GAIN(VALUE;2)\ufffd"), text)
            # The link's identity goes into every frame: the sampler lives on.
            frames = rig.frames(3.0, until=lambda f: "\ufffd" in (f["link"].get("identity") or ""))
            self.assertIn("\ufffd", frames[-1]["link"]["identity"])
            self.assertGreater(len(rig.frames(1.0)), 10)
            self.assertIsNone(rig.hostproc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
