"""Every change on a live rig glides: the host serves gamesim's flight with
rigsim as the rig, each transition is made as a rig owner makes it (the
dashboard's endpoints, or the game pausing), and the step bound
(link/testing/step_bound.h, through step_check) is applied to every
controller frame rigsim received from just before the change to the end of
its glide. Prints the largest step of each output per transition."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PROFILE, Heartbeat, Rig, largest_steps, step_check  # noqa: E402

# The harness's profile, plus the belt (from surge) and the wind (from the
# speed), so every output of the frame takes part, and a slow sine on surge
# (its effect layer), which goes on while the output is held.
GLIDE_PROFILE = PROFILE + """\
belt 0 1 1
filter 0 11 EMALP(VALUE;50)
filter 0 10 CROP(GAIN(VALUE;100);0;255)
filter 0 21 CROP(GAIN(VALUE;4);0;255)
filter 0 16 SINUS(VALUE;8;0,1)
"""


def wait(condition, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("no %s within %.0f s" % (what, timeout))


class Transitions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = Rig(link=True, profile=GLIDE_PROFILE)
        cls.rig.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def post(self, path, body):
        status, reply = self.rig.post(path, body)
        self.assertEqual(status, 200, "%s %s: %s" % (path, body, reply))
        return reply

    def stream_until(self, done, what, timeout=20.0):
        frames = self.rig.frames(timeout, until=done)
        self.assertTrue(frames and done(frames[-1]), "no %s within %.0f s" % (what, timeout))

    def glide_over(self):
        """Until a whole fade time has passed since the change and the
        output fade stands at 100 %."""
        first = {}

        def done(f):
            first.setdefault("t", f["t"])
            return f["t"] - first["t"] >= 4.2 and f["fade"] >= 100 and f["status"]["word"] == "running"
        self.stream_until(done, "glide to its end")

    # What the flight itself steps per frame through the profile's filters
    # (yaw follows the yaw rate unsmoothed: up to about 0.12 in the turns),
    # with a margin for slower ticks under the sanitizers; every jump of a
    # transition that does not glide is ten to a thousand times larger.
    LIVE = {"sway": 0.1, "surge": 0.1, "heave": 0.1, "yaw": 0.3, "roll": 0.3, "pitch": 0.3,
            "belt": 3.0, "wind": 3.0}

    def check(self, name, change, live_extra=None):
        self.stream_until(lambda f: f["fade"] >= 100 and f["status"]["word"] == "running", "running rig")
        live = dict(self.LIVE)
        live.update(live_extra or {})
        since = time.monotonic() - 0.2  # the last frames before the change too
        change()
        holds, printed = step_check(self.rig.fc_lines(since), live)
        sys.stderr.write("%-36s %s\n" % (name, printed.splitlines()[0]))
        sys.stderr.flush()
        self.assertTrue(holds, "%s: %s" % (name, printed))

    def held_for(self, seconds):
        """The game goes on while the rig is held: no frame reaches it."""
        since = time.monotonic()
        self.rig.frames(seconds)
        return self.rig.fc_lines(since + 0.1)

    def test_a_refused_filter_then_an_accepted_one(self):
        def change():
            reply = self.post("filter", {"profile": 0, "axis": 0, "text": "GAIN(EMALP(VALUE;20);1"})
            self.assertFalse(reply["installed"])
            self.assertEqual(self.held_for(1.5), [], "frames while the output is held")
            self.assertTrue(self.post("filter", {"profile": 0, "axis": 0, "text": "GAIN(EMALP(VALUE;20);2)"})["installed"])
            self.glide_over()
        self.check("refused, then accepted filter", change)

    def test_a_profile_load(self):
        def change():
            text = GLIDE_PROFILE.replace("GAIN(VALUE;0,5)", "GAIN(VALUE;2)").replace("GAIN(VALUE;4)", "GAIN(VALUE;2)")
            reply = self.post("profile/load", {"name": "firmer.profile", "text": text})
            self.assertTrue(reply["applied"], reply)
            self.glide_over()
        self.check("profile load", change)

    def test_motion_system_off_then_on(self):
        def change():
            self.post("ready", {"ready": False})
            self.assertEqual(self.held_for(1.5), [], "frames while the motion system is off")
            self.post("ready", {"ready": True})
            self.glide_over()
        self.check("ready off, then on", change)

    def test_a_device_test_started_stopped_and_handed_back(self):
        amplitude, hz = 3.0, 1.0
        page = self.rig.open_stream("glide-page")
        self.addCleanup(page.close)
        beat = Heartbeat(self.rig, "glide-page")
        self.addCleanup(beat.stop)

        def change():
            started = time.monotonic()
            self.post("device-test/start", {"axis": 2, "amplitude": amplitude, "hz": hz, "page": "glide-page"})

            def sine_runs():
                lines = self.rig.fc_lines(started)
                at_rest = [i for i, l in enumerate(lines) if " sway 0.0000 surge 0.0000 heave 0.0000 " in l]
                return at_rest and any(" heave 0.0000 " not in l for l in lines[at_rest[0]:])
            wait(sine_runs, "sine on heave after the glide to rest")
            self.post("device-test/stop", {})
            self.stream_until(lambda f: not f["test"]["running"], "device test's end")
            self.post("ready", {"ready": True})
            self.glide_over()
        # The sine's own slope and its 0.5 s stop fade, over a frame up to
        # 20 ms late.
        self.check("device test start, stop, motion on", change,
                   {"heave": amplitude * (6.2832 * hz + 2) * 0.02})

    def limit(self, low, high):
        self.post("rig", {"axis": 5, "min": low, "max": high})
        self.glide_over()

    def test_a_rig_limit_narrowed_past_the_output(self):
        self.addCleanup(self.limit, -10, 10)
        self.check("rig limit narrowed", lambda: self.limit(-10, -4))

    def test_a_rig_limit_widened_past_a_clipped_output(self):
        self.addCleanup(self.limit, -10, 10)
        self.limit(-10, -4)
        self.check("rig limit widened", lambda: self.limit(-10, 10))

    def test_the_game_paused_past_the_drop_and_back(self):
        game = self.rig.game()

        def change():
            os.kill(game.pid, signal.SIGSTOP)
            try:
                self.stream_until(lambda f: f["status"]["word"] in ("dropped", "searching"), "drop of the game")
            finally:
                os.kill(game.pid, signal.SIGCONT)
            self.glide_over()
        self.check("game dropped and found again", change)


if __name__ == "__main__":
    unittest.main(verbosity=2)
