"""The dashboard in a real browser: Debian's headless Chromium, driven by
chromedriver through python3-selenium, on the host serving gamesim's
X-Plane flight with rigsim as the rig.

Skips loudly (exit 77, which CTest reports as skipped) when the browser or
its driver is missing; ./x installs both, so in CI this runs."""
import os
import shutil
import sys
import tempfile
import time
import unittest

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not os.access(p, os.X_OK)]
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    missing.append("python3-selenium")
if missing:
    print("SKIPPED: the browser test needs %s (./x test installs them)" % ", ".join(missing), file=sys.stderr)
    sys.exit(77)

from harness import Rig, example_profile, step_check, stop_process  # noqa: E402

OUT = os.environ.get("VR_TEST_OUT", tempfile.gettempdir())


def descendants(pid):
    """Every process below `pid`, from /proc (the browser's many processes)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


class Browser:
    """Chromium under chromedriver, each ended by its pid at the end."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="vr-chromium-")
        o = webdriver.ChromeOptions()
        o.binary_location = CHROMIUM
        for arg in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--disable-dev-shm-usage", "--window-size=1440,1200",
                    # WebGL for the 3D view on the CPU (no GPU here).
                    "--enable-unsafe-swiftshader", "--user-data-dir=" + self.profile):
            o.add_argument(arg)
        if os.geteuid() == 0:
            o.add_argument("--no-sandbox")  # Chromium refuses to run its sandbox as root
        o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.service = Service(executable_path=CHROMEDRIVER, log_path=os.path.join(OUT, "chromedriver.log"))
        self.driver = None
        self.service.start()
        try:
            self.driver = webdriver.Chrome(service=self.service, options=o)
        except BaseException:
            self.close()
            raise

    def close(self):
        pid = self.service.process.pid if self.service.process else None
        below = descendants(pid) if pid else []
        try:
            if self.driver:
                self.driver.quit()
        except Exception:
            pass
        if self.service.process:
            stop_process(self.service.process)
        for p in below:  # anything of the browser's still there
            try:
                os.kill(p, 9)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


class DashboardInBrowser(unittest.TestCase):
    def setUp(self):
        os.makedirs(OUT, exist_ok=True)
        # The example profile of the README, in the banked turn by the time
        # the screenshot is taken.
        self.rig = Rig(link=True, profile=example_profile(), start=27).__enter__()
        self.addCleanup(self.rig.close)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.d = self.browser.driver

    def wait(self, what, cond, timeout=15):
        # An element the page redrew between two looks is looked at again.
        return WebDriverWait(self.d, timeout, poll_frequency=0.05,
                             ignored_exceptions=(StaleElementReferenceException,)).until(
                                 lambda d: cond(), what)

    def text(self, css):
        return self.d.find_element(By.CSS_SELECTOR, css).text

    def points(self):
        return self.d.execute_script("return window.dashboard && window.dashboard.points()")

    def axis_frames(self, since):
        return [v for t, v in self.rig.fc_frames(since)]

    def test_watch_tune_and_test_the_rig(self):
        d = self.d
        d.get(self.rig.url)
        # The status bar names the game the engine found, live.
        self.wait("the game in the status bar", lambda: self.text("#st-game") == "Xplane")
        self.wait("status running", lambda: self.text("#st-word") == "running")
        self.assertNotEqual(self.text("#st-id"), "-1")
        # The page counts the frames it gets each second (60 by construction).
        self.wait("frames counted", lambda: self.text("#st-rate").isdigit() and int(self.text("#st-rate")) > 0, 5)

        # The plots gain points.
        first = self.wait("plots", self.points)
        self.wait("the plots gain points",
                  lambda: all(self.points()[k] > first[k] for k in ("inputs", "cues", "axes")), 30)
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#plot-inputs canvas")), 1)

        # A valid filter text changes that cue: yaw of the AIR profile to a
        # constant; airborne, its cue is the constant times the AIR weight 100 %.
        row = d.find_element(By.CSS_SELECTOR, '#axes tr[data-axis="3"]')
        field = row.find_element(By.CSS_SELECTOR, "input.filter")
        original = self.rig.state()["profile"]["filters"][0][3]
        self.assertEqual(field.get_attribute("value"), original)
        field.clear()
        field.send_keys("SETVALUE(VALUE;7)" + Keys.ENTER)
        result = row.find_element(By.CSS_SELECTOR, "td.result")
        self.wait("installed", lambda: result.text.startswith("valid"))
        cue = row.find_element(By.CSS_SELECTOR, "td.cue")
        # The page shows the new cue at its next frame after the install; on a
        # loaded two-core machine that can take seconds.
        self.wait("cue 3 at 7", lambda: cue.text == "7.000", 30)

        # An invalid text is refused, kept for editing, and the chain stays.
        field.clear()
        field.send_keys("SETVALUE(VALUE;" + Keys.ENTER)
        self.wait("refused", lambda: result.text.startswith("refused"))
        self.assertEqual(field.get_attribute("value"), "SETVALUE(VALUE;")
        self.assertIn("refused", field.get_attribute("class"))
        # The engine's reason, not only the word.
        self.assertIn("at character 9: expected ')' closing this '('", result.text)
        # The layout holds from a tablet upright to a wide screen, the long
        # refusal included: no sideways scrolling, the status bar on screen.
        for width in (800, 2560):
            d.set_window_size(width, 1200)
            self.wait("the page at %d px" % width, lambda: d.execute_script("return window.innerWidth") <= width)
            time.sleep(0.5)  # the plots follow the resize
            over = d.execute_script(
                "const r = document.getElementById('status').getBoundingClientRect();"
                "return [document.documentElement.scrollWidth, window.innerWidth, r.right];")
            self.assertLessEqual(over[0], over[1], "sideways scrolling at %d px: %s" % (width, over))
            self.assertLessEqual(over[2], over[1], "the status bar leaves the screen at %d px" % width)
            d.save_screenshot(os.path.join(OUT, "dashboard-%d.png" % width))
        d.set_window_size(1440, 1200)
        # The refusal leaves the installed chain: the engine keeps it, and the
        # page, once it has drawn the frames after the refusal, still shows its
        # cue.
        state = self.rig.state()
        self.wait("cue 3 still at 7 after the refusal", lambda: cue.text == "7.000", 30)
        self.assertEqual(state["profile"]["filters"][0][3], "SETVALUE(VALUE;7)")
        field.clear()
        field.send_keys(original + Keys.ENTER)  # a chain again, so the rig output runs
        self.wait("installed again", lambda: result.text.startswith("valid"))

        # The channels are named with their units; the profile's pose
        # factors are shown and edited (the example sets yaw, roll and
        # pitch to -1).
        options = [o.text for o in d.find_elements(By.CSS_SELECTOR, "#input-pick option")]
        self.assertIn("11 vertica_accel_g (m/s^2)", options)
        self.assertIn("17 roll_speed (deg/s)", options)
        def factor(axis):
            return d.find_element(By.CSS_SELECTOR, '#axes tr[data-axis="%d"] input.pose-factor' % axis)
        self.assertEqual([float(factor(a).get_attribute("value")) for a in range(6)], [1, 1, 1, -1, -1, -1])
        for value in (2, 1):
            f = factor(0)
            f.clear()
            f.send_keys(str(value) + Keys.TAB)
            self.wait("pose factor %d taken" % value, lambda: self.rig.state()["profile"]["pose"][0] == value)

        # Load takes a profile file through the host's strict parser: a bad
        # line is shown as FILE:LINE and nothing changes; a good file applies.
        bad = os.path.join(self.rig.dir, "bad.profile")
        with open(bad, "w") as f:
            f.write("filter 0 12 SETVALUE(VALUE;2)\ninput x -5 5\n")
        before = self.rig.state()["profile"]
        d.find_element(By.ID, "load-file").send_keys(bad)
        self.wait("load refused", lambda: "bad.profile:2:" in self.text("#file-result"))
        self.assertEqual(self.rig.state()["profile"], before)
        good = os.path.join(self.rig.dir, "good.profile")
        with open(good, "w") as f:
            f.write("filter 0 12 SETVALUE(VALUE;2)\n")
        d.find_element(By.ID, "load-file").send_keys(good)
        self.wait("load applied", lambda: self.text("#file-result") == "good.profile: applied")
        # A load redraws the editor's rows, so each look finds the row anew.
        def row12(css):
            return d.find_element(By.CSS_SELECTOR, '#axes tr[data-axis="12"] ' + css)
        self.wait("row 12 shows the loaded filter",
                  lambda: row12("input.filter").get_attribute("value") == "SETVALUE(VALUE;2)", 5)
        self.wait("cue 12 at 2", lambda: row12("td.cue").text == "2.000", 5)

        time.sleep(2)  # ten seconds of plot are not needed for the picture, two are
        shot = os.path.join(OUT, "dashboard.png")
        d.save_screenshot(shot)
        print("screenshot:", shot)

        # Gran Turismo 7's console address: a name is refused with the
        # engine's reason, a dotted address taken.
        gt7 = d.find_element(By.ID, "gt7-address")
        for value, shown in (("ps5.local", "refused: not an IPv4 address"), ("127.0.0.1", "asking the console at 127.0.0.1")):
            gt7.clear()
            gt7.send_keys(value)
            d.find_element(By.ID, "gt7-apply").click()
            self.wait("gt7 " + value, lambda: self.text("#gt7-result").startswith(shown))

        # The device test moves only its axis, and stops with the button...
        Select(d.find_element(By.ID, "dt-axis")).select_by_value("2")
        for fid, value in (("dt-amp", "6"), ("dt-hz", "2")):
            f = d.find_element(By.ID, fid)
            f.clear()
            f.send_keys(value)
        d.find_element(By.ID, "dt-start").click()
        started = time.monotonic()
        self.wait("test running", lambda: self.text("#dt-state").startswith("running"), 5)
        # Every output first glides from the flight's pose to rest (over the
        # 4 s fade time), then the sine runs on heave alone.
        self.wait("rest before the sine", lambda: any(v == [0.0] * 6 for v in self.axis_frames(started)), 15)
        rested = next(t for t, v in self.rig.fc_frames(started) if v == [0.0] * 6)
        self.wait("two seconds of sine", lambda: len(self.axis_frames(rested)) >= 700, 10)
        moving = self.axis_frames(rested)
        self.assertGreater(len(moving), 50)
        for v in moving:
            self.assertEqual([v[k] for k in (0, 1, 3, 4, 5)], [0.0] * 5, v)
        peak = max(abs(v[2]) for v in moving)
        self.assertGreater(peak, 3.0)
        self.assertLessEqual(peak, 6.0 + 1e-4)
        self.assertFalse(d.find_element(By.ID, "ready").is_selected(), "the test switched the motion system off")
        # The 3D view moves with the axis: its pixels change from one look to
        # the next while the test runs (and stand still at rest, below).
        self.assertGreater(len(self.rig_view_pictures()), 1, "the 3D view does not move with heave")
        # A refusal (a second start while one runs: 409) stays on screen
        # while the frames keep redrawing the test's state.
        d.find_element(By.ID, "dt-start").click()
        self.wait("refusal shown", lambda: self.text("#dt-result").startswith("refused: a device test is running"), 5)
        time.sleep(1.0)
        self.assertTrue(self.text("#dt-result").startswith("refused: a device test is running"))
        self.assertTrue(self.text("#dt-state").startswith("running"))
        d.find_element(By.ID, "dt-stop").click()
        stopped = time.monotonic()
        self.wait("test stopped", lambda: self.text("#dt-state") == "stopped", 3)
        self.assert_rests(stopped)
        self.assertEqual(len(self.rig_view_pictures()), 1, "the 3D view changes with the rig at rest")

        # ...and when its page closes.
        d.find_element(By.ID, "dt-start").click()
        self.wait("test running again", lambda: self.text("#dt-state").startswith("running"), 30)
        self.wait("the axis moves again", lambda: any(v[2] != 0 for v in self.axis_frames(time.monotonic() - 0.5)), 30)
        page = d.current_window_handle
        d.switch_to.new_window("tab")
        other = d.current_window_handle
        d.switch_to.window(page)
        d.close()
        closed = time.monotonic()
        d.switch_to.window(other)
        self.assert_rests(closed)
        # Both tests, their glide to rest and their stops keep the step
        # bound: on heave the sine's slope and its 0.5 s stop fade over a
        # frame up to 20 ms late.
        holds, printed = step_check(self.rig.fc_lines(started), {"heave": 6 * (6.2832 * 2 + 2) * 0.02})
        self.assertTrue(holds, printed)

        # The controller goes away: the link is an alarm, in colour and word,
        # and the status word is not green beside it.
        d.get(self.rig.url)
        self.wait("link up", lambda: self.text("#st-link").endswith("connected"), 10)
        stop_process(self.rig.rigsim_proc)
        self.wait("link down", lambda: self.text("#st-link").startswith("LINK DOWN"), 10)
        self.assertIn("alarm", d.find_element(By.ID, "st-link").get_attribute("class"))
        self.assertNotIn("running", d.find_element(By.ID, "st-word").get_attribute("class").split())

        # No script error; the failed requests are the bad profile's 400 and
        # the second start's 409.
        expected = (("/api/profile/load", " 400 "), ("/api/device-test/start", " 409 "))
        errors = [e for e in d.get_log("browser") if e["level"] == "SEVERE"
                  and not (e.get("source") == "network" and any(p in e["message"] and c in e["message"]
                                                                 for p, c in expected))]
        self.assertEqual(errors, [])

    def rig_view_pictures(self, looks=6):
        """The distinct pictures of the 3D view's canvas over looks 120 ms apart."""
        seen = set()
        for _ in range(looks):
            pic = self.d.execute_script("const c = document.querySelector('#rig3d canvas');"
                                        "return c ? c.toDataURL() : null")
            self.assertIsNotNone(pic, "no 3D view")
            seen.add(pic)
            time.sleep(0.12)
        return seen

    def assert_rests(self, since):
        """Axis 2 comes to rest within 1 s and the last frame is all zeros."""
        # The frames end with the rest frame; then their times are looked at.
        self.wait("the rest frame", lambda: (self.rig.fc_frames(since) or [(0, None)])[-1][1] == [0.0] * 6, 30)
        time.sleep(0.5)  # frames that should not come would come by now
        after = self.rig.fc_frames(since)
        moved = [t - since for t, v in after if v[2] != 0.0]
        self.assertTrue(not moved or moved[-1] <= 1.0, "axis 2 moved %.2f s after the stop" % (moved or [0])[-1])
        self.assertTrue(after, "no frame after the stop")
        self.assertEqual(after[-1][1], [0.0] * 6)
        time.sleep(0.3)
        self.assertEqual(len(self.rig.fc_frames(since)), len(after), "frames after the test's end")


if __name__ == "__main__":
    unittest.main(verbosity=2)
