"""The Python binding against the built library, and the example host
against gamesim: run by CTest as

    python3 vellorapid_test.py --library DIR --gamesim PATH --header FILE

Each test class runs in this one process, so the engine is created once;
the example host runs as a child process of its own.
"""
import argparse
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import vellorapid  # noqa: E402

OPTIONS = None


def header_exports(path):
    """The plain export names the public header declares."""
    text = open(path).read()
    c_part = text[:text.index("} /* extern \"C\" */")]
    return set(re.findall(r"^VR_API\s+[^;(]*?\b(\w+)\s*\(", c_part, re.M))


class Binding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = vellorapid.load(OPTIONS.library)

    def test_every_export_of_the_header_is_bound_with_its_types(self):
        declared = header_exports(OPTIONS.header)
        self.assertGreaterEqual(len(declared), 49)
        self.assertEqual(declared, set(vellorapid._EXPORTS))
        for name in declared:
            method = getattr(self.engine, name)
            self.assertIn(name + "(", method.__doc__)
            self.assertIsNotNone(getattr(self.engine.library, name).argtypes, name)

    def test_the_tables_and_live_arrays(self):
        e = self.engine
        self.assertEqual(e.getGameDataCount(), 44)
        names = e.game_data_names()
        self.assertEqual(len(names), 41)
        self.assertEqual(names[0], "lateral_speed")
        self.assertEqual(names[40], "simtools_axis4b")
        values = e.game_data_values()
        self.assertEqual(len(values), 43)
        self.assertEqual(values[0], 0.0)
        self.assertEqual(set(e.game_data()), set(names))
        units = e.game_data_units()
        self.assertEqual(len(units), 41)
        self.assertEqual(units[names.index("vertica_accel_g")], "m/s^2")
        self.assertEqual(units[names.index("roll_speed")], "deg/s")
        self.assertEqual(units[names.index("stall")], "")
        self.assertEqual(e.setRigPoseAxisScale(3, -1.0), 1)
        self.assertEqual(e.setRigPoseAxisScale(6, 1.0), 0)
        self.assertEqual(e.setRigPoseAxisScale(4, float("nan")), 0)
        self.assertEqual(e.setRigPoseAxisScale(3, 1.0), 1)
        self.assertEqual(e.output_frame(), bytes(36))
        for which in range(4):
            self.assertEqual(len(e.cue_data(which)), 23)
        with self.assertRaises(ValueError):
            e.cue_data(4)
        self.assertEqual(len(e.position_snapshot()), 23)
        self.assertEqual(e.getGameID(), -1)
        self.assertEqual(e.game_name(), "No Game online")

    def test_filters_and_history(self):
        e = self.engine
        self.assertEqual(e.setcheckFilterstring(0, 0, b"GAIN(VALUE;2)"), 1)
        self.assertEqual(e.setcheckFilterstring(0, 0, b"GAIN(VALUE)"), 0)
        self.assertEqual(e.setcheckFilterstring(0, 23, b"VALUE"), 0)
        for records, width in ((e.calculation_snapshots(), 23), (e.acceleration_snapshots(), 43)):
            self.assertIsInstance(records, list)
            for record in records:
                self.assertEqual(len(record), width)
        self.assertEqual(e.read_message(), None)

    def test_version_and_the_reason_for_a_refused_filter(self):
        e = self.engine
        self.assertRegex(e.version(), r"^\d+\.\d+\.\d+$")
        self.assertIsNone(e.install_filter(0, 0, "GAIN(VALUE;2)"))
        self.assertEqual(e.getFilterError(), b"")
        self.assertEqual(e.install_filter(0, 0, "GAIN(EMALP(VALUE;10)"),
                         "at character 11: expected ')' closing this '('")
        self.assertEqual(e.install_filter(0, 23, "VALUE"), "no such axis: 0 to 22")

    def test_console_texts_reach_a_python_callback(self):
        # The idle loop's NoLimits 2 probe finds no server on loopback.
        e = self.engine
        heard = []
        e.set_log_callback(lambda level, text: heard.append((level, text)))
        try:
            e.startGamesource_Thread()
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not any(
                    t.startswith("Error connecting to server: ") for _, t in list(heard)):
                time.sleep(0.01)
            e.stopGamesource_Thread()
        finally:
            e.set_log_callback(None)
        refusals = [(l, t) for l, t in heard if t.startswith("Error connecting to server: ")]
        self.assertEqual(len(refusals), 1, heard)
        self.assertEqual(refusals[0][0], vellorapid.LOG_ERROR)

    def test_wrong_argument_types_stop_in_python(self):
        with self.assertRaises(ctypes.ArgumentError):
            self.engine.setcheckFilterstring(0, "zero", b"VALUE")
        with self.assertRaises(ctypes.ArgumentError):
            self.engine.setStandartPort(7)

    def test_loading_by_folder_and_a_clear_error(self):
        self.assertIsNotNone(vellorapid.load(OPTIONS.library).getGameDataCount)
        with self.assertRaises(OSError) as caught:
            vellorapid.load(os.path.join(OPTIONS.library, "no_such_folder", "libnothing.so"))
        self.assertIn("cannot load", str(caught.exception))


NUMBER = r"(-?\d+\.\d+)"


class ExampleHost(unittest.TestCase):
    def test_the_example_shows_what_gamesim_drives(self):
        # gamesim holds the middle of the lap's right-hander as DiRT Rally 2.
        with tempfile.TemporaryDirectory() as scratch:
            stop = os.path.join(scratch, "stop")
            ready = os.path.join(scratch, "ready")
            game = subprocess.Popen(
                [OPTIONS.gamesim, "--game", "dirtrally2", "--hold", "--start", "17", "--seconds",
                 "0", "--stop-file", stop, "--ready-file", ready],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                for _ in range(500):
                    if os.path.exists(ready):
                        break
                    time.sleep(0.01)
                host = subprocess.run(
                    [sys.executable, os.path.join(HERE, "example_host.py"), "--seconds", "3",
                     "--library", OPTIONS.library],
                    capture_output=True, text=True, timeout=60)
            finally:
                open(stop, "w").close()
                try:
                    game.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    game.kill()  # by its pid, our own child
                    game.wait()
            driven = game.stdout.read()
        self.assertEqual(host.returncode, 0, host.stderr)
        self.assertRegex(host.stdout, r"(?m)^game 5: \S+")
        # The lap's values as gamesim reports them, and the last ones the host printed.
        lap = re.search(r"lateral\s+%s\s+longitudinal\s+%s\s+vertical\s+%s m/s2 roll\s+%s\s+pitch\s+%s"
                        % ((NUMBER,) * 5), driven)
        self.assertIsNotNone(lap, driven)
        shown = re.findall(r"roll\s+%s pitch\s+%s yaw\s+%s deg  lateral\s+%s longitudinal\s+%s"
                           r" vertical\s+%s m/s2" % ((NUMBER,) * 6), host.stdout)
        self.assertGreater(len(shown), 2, host.stdout)
        roll, pitch, _, lateral, longitudinal, vertical = map(float, shown[-1])
        want = list(map(float, lap.groups()))
        for got, expected in zip((lateral, longitudinal, vertical, roll, pitch), want):
            self.assertAlmostEqual(got, expected, delta=0.011)
        self.assertGreater(lateral, 3, "a right-hander pulls to the right")
        self.assertLess(roll, -1, "and leans the car out of it")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--gamesim", required=True)
    parser.add_argument("--header", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
