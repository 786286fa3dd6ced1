"""The browser build in a real browser (headless Chromium over DevTools),
against the desktop build on the null platform:

- a recorded demo replays in the page to the same stage lines and the same
  state after every tick as spattix-replay, and the frame drawn at a fixed tick
  is the desktop's pixel for pixel;
- a key pressed on the page reaches the game (the title gives way to the menu);
- a setting changed in the game (Alt+Enter's screen mode) is there again after
  the page is reloaded, the saved full screen entered at the player's first key
  (a page cannot enter it before) with the game in its window until then;
- a song played through the music library linked into the module comes out of
  the page's audio output, and falls silent while the game is muted (the page
  loses the focus) and comes back with it.

Environment: VELL_WEB_BUILD (the web build folder: index.html, spattix.*),
VELL_NATIVE_BUILD (a desktop build with spattix-replay, web-reference and the
game data), VELL_WEB_TEST_OUT (a folder for scratch files).
"""

import math
import os
import struct
import subprocess
import sys
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

WEB = os.environ.get("VELL_WEB_BUILD", "")
NATIVE = os.environ.get("VELL_NATIVE_BUILD", "")


def run(args, what):
    """A program's standard output (its diagnostics, on standard error, show
    only when it fails: the game repeats some lines there)."""
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=600)
    if proc.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (what, proc.returncode, proc.stdout,
                                                         proc.stderr))
    return proc.stdout


def read_sums(text):
    sums = []
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2:
            sums.append((int(parts[0]), parts[1]))
    return sums


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(b"\n", 3)
    width, height = (int(v) for v in fields[1].split())
    return width, height, fields[3]


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(rgb)


def write_tone(path, seconds=1.0, hz=440, amplitude=12000, rate=44100):
    """A stereo 16-bit WAV of a sine tone (a song that loops without a gap)."""
    frames = int(seconds * rate)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(
            struct.pack("<hh", v, v) for v in
            (int(amplitude * math.sin(2 * math.pi * hz * i / rate)) for i in range(frames))))


class PageTest(unittest.TestCase):
    def setUp(self):
        if not (WEB and NATIVE):
            self.skipTest("VELL_WEB_BUILD and VELL_NATIVE_BUILD name the builds")
        self.work = devtools.scratch("web-" + self.id().rsplit(".", 1)[-1])
        self.server = devtools.PageServer(WEB, {"/work": self.work})
        self.addCleanup(self.server.close)

    def open_browser(self, profile="profile"):
        browser = devtools.Browser(os.path.join(self.work, profile))
        self.addCleanup(browser.close)
        return browser

    def first_frame(self, browser):
        browser.wait_for("window.vell && (vell.state === 'failed' || vell.frames > 0)",
                         "the first frame")
        self.assertNotEqual(browser.evaluate("vell.state"), "failed",
                            browser.evaluate("vell.log.join('\\n')"))

    def test_demo_replays_tick_for_tick_with_the_desktops_frame(self):
        data = NATIVE
        demo = os.path.join(self.work, "game.dmo")
        run([os.path.join(NATIVE, "web-reference"), "record", data, demo], "recording the demo")
        native_sums_path = os.path.join(self.work, "native.sums")
        out = run([os.path.join(NATIVE, "spattix-replay"), "--checksums", native_sums_path, demo],
                  "spattix-replay")
        native_stages = [l for l in out.splitlines() if l.startswith("stage ")]
        with open(native_sums_path) as f:
            native_sums = read_sums(f.read())
        self.assertTrue(native_stages, out)
        self.assertGreater(len(native_sums), 1000)
        # Late in the demo, past the stage's report: one run shows everything.
        freeze = native_sums[-1][0] - 5
        native_ppm = os.path.join(self.work, "native.ppm")
        frozen = run([os.path.join(NATIVE, "web-reference"), "frame", data, demo, str(freeze),
                      native_ppm], "the desktop frame")
        native_tick = int(frozen.split()[-1])

        browser = self.open_browser()
        browser.navigate(self.server.url(
            "/index.html?demo=/work/game.dmo&arg=--checksums&arg=/sums.txt"
            "&arg=--freeze-at&arg=%d" % freeze))
        log = browser.wait_for(
            "window.vell && (vell.state === 'failed' || vell.state === 'ended' ||"
            " vell.log.some(l => l.startsWith('frozen at tick'))) && vell.log",
            "the replay reaching tick %d" % freeze, deadline_s=600)
        self.assertNotEqual(browser.evaluate("vell.state"), "failed", "\n".join(log))
        frozen_lines = [l for l in log if l.startswith("frozen at tick")]
        self.assertEqual(frozen_lines, ["frozen at tick %d" % native_tick], "\n".join(log))

        web_stages = [l for l in log if l.startswith("stage ")]
        self.assertEqual(web_stages, native_stages)
        web_sums = read_sums(browser.evaluate(
            "Module.FS.readFile('/sums.txt', {encoding: 'utf8'})"))
        expected = [s for s in native_sums if s[0] <= native_tick]
        for i, (want, got) in enumerate(zip(expected, web_sums)):
            if want != got:
                self.fail("first differing tick %d: desktop %s, browser %s (tick %d)"
                          % (want[0], want[1], got[1], got[0]))
        self.assertEqual(len(web_sums), len(expected))

        width, height, rgb = browser.canvas_rgb()
        nw, nh, native_rgb = read_ppm(native_ppm)
        if (width, height, rgb) != (nw, nh, native_rgb):
            actual = os.path.join(self.work, "browser.ppm")
            write_ppm(actual, width, height, rgb)
            differing = sum(1 for i in range(0, min(len(rgb), len(native_rgb)), 3)
                            if rgb[i:i + 3] != native_rgb[i:i + 3])
            self.fail("the browser's frame at tick %d differs from the desktop's in %d pixels "
                      "(%s against %s)" % (native_tick, differing, actual, native_ppm))

    def test_key_press_reaches_the_game(self):
        browser = self.open_browser()
        browser.navigate(self.server.url("/index.html"))
        self.first_frame(browser)
        # The title takes the space bar once its loading is done and its
        # "click to continue" is up; the picture from then is kept.
        browser.wait_for("vell.log.includes('loading complete')", "the end of loading")
        frames = browser.evaluate("vell.frames")
        browser.wait_for("vell.frames > %d" % frames, "the title's next picture")
        self.assertNotIn("menu shown", browser.evaluate("vell.log"))
        browser.evaluate("""(() => {
            const c = document.querySelector('#canvas');
            window.vellBefore = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            return true; })()""")
        browser.key("Space", " ", text=" ")
        browser.wait_for("vell.log.includes('menu shown')", "the menu after the space bar")
        # The player sees it: the loading bar and its link give way to the
        # menu's buttons (thousands of pixels; the logo stays).
        changed = """(() => {
            const c = document.querySelector('#canvas');
            const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let n = 0;
            for (let i = 0; i < now.length; i += 4)
                if (now[i] !== vellBefore[i] || now[i + 1] !== vellBefore[i + 1] ||
                    now[i + 2] !== vellBefore[i + 2]) n++;
            return n; })()"""
        browser.wait_for("(%s) > 5000" % changed, "the menu on the canvas")

    def test_setting_survives_a_reload(self):
        browser = self.open_browser()
        browser.navigate(self.server.url("/index.html"))
        self.first_frame(browser)
        self.assertIs(browser.evaluate("vell.windowed"), True, "a new profile plays in the page")
        # Alt+Enter switches the screen mode; the game keeps it as a setting.
        browser.key("Enter", "Enter", alt=True)
        browser.wait_for("vell.windowed === false", "full screen after Alt+Enter")
        browser.wait_for("!!document.fullscreenElement", "the page in full screen")
        browser.reload()
        browser.wait_for("window.vell && vell.frames > 0", "the first frame after the reload")
        stored = "localStorage.getItem('FernwoodWorks/Spattix/settings.reg') || ''"
        self.assertIn('"ScreenMode"=dword:1', browser.evaluate(stored))
        # A page enters full screen only after the player's key or click: until
        # then the game plays in the page's box and knows it, keeping the setting.
        self.assertIs(browser.evaluate("vell.windowed"), True,
                      "the game believes it is in full screen")
        self.assertFalse(browser.evaluate("!!document.fullscreenElement"))
        browser.key("KeyQ", "q", text="q")
        browser.wait_for("vell.windowed === false && !!document.fullscreenElement",
                         "full screen, as saved, after the first key")
        self.assertIn('"ScreenMode"=dword:1', browser.evaluate(stored))
        # The player leaves the page's full screen (Escape): the game follows.
        browser.evaluate("document.exitFullscreen().then(() => true)")
        browser.wait_for("vell.windowed === true", "the game in its window after Escape")

    def test_music_plays_and_follows_the_mute(self):
        # Each music player with its own library, both linked into the module;
        # the FMOD-style player takes a sample song by its name without extension.
        for player, file, song, args in (
                ("BASS-style", "song.wav", "/song.wav", ""),
                ("FMOD-style", "cached_song.wav", "/song", "&arg=--prefer-fmod")):
            with self.subTest(player=player):
                write_tone(os.path.join(self.work, file))
                browser = self.open_browser("profile-" + player)
                browser.navigate(self.server.url(
                    "/index.html?file=/work/%s&arg=--music&arg=%s%s" % (file, song, args)))
                self.first_frame(browser)
                log = browser.wait_for(
                    "vell.log.some(l => l.startsWith('music')) && vell.log", "the song starting")
                self.assertIn("music playing", log)
                # The output's periods carry the tone (the title plays no sound of its own).
                audible = "Module.vellAudio && Module.vellAudio.peak > 2000"
                browser.wait_for(audible, "the song in the page's audio output")
                # The page losing the focus mutes the game, music included, until it
                # comes back.
                browser.evaluate("window.dispatchEvent(new FocusEvent('blur')), true")
                periods = browser.evaluate("Module.vellAudio.periods")
                browser.wait_for("Module.vellAudio.periods > %d && Module.vellAudio.peak === 0"
                                 % periods, "silence while muted")
                browser.evaluate("window.dispatchEvent(new FocusEvent('focus')), true")
                browser.wait_for(audible, "the song again after the mute")
                browser.close()

if __name__ == "__main__":
    unittest.main()
