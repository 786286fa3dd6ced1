"""Measures the browser build's three budgets against the desktop build on this
machine, and prints them as a table for the README:

- download size: the module, its data and the page, each compressed with
  gzip -9 (what a server sends), against the desktop program with its data and
  music libraries in one tar.gz;
- page load to first frame: navigation start to the first picture on the
  canvas (median of several loads, the browser's cache emptied each time),
  against process start to the first picture of the desktop game under Xvfb;
- frame time at 300 blots: whole frames of play on a field of 300 blots (the
  frame benchmark's GameFrame), in the page and on the desktop (null platform).

  /usr/bin/python3 tests/web/budgets.py --web build/web --native build/release-or-dev

Not a test: it prints figures and judges nothing.
"""

import argparse
import gzip
import io
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

LOADS = 5


def gz_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def native_package_size(native):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz", compresslevel=9) as tar:
        # Of a build's music/ folder only the songs: the music library is built there too.
        songs = [os.path.join("music", n) for n in sorted(os.listdir(os.path.join(native, "music")))
                 if n.endswith(".mod")] if os.path.isdir(os.path.join(native, "music")) else []
        for name in ["spattix", "libbass.so", "libfmod.so", "properties", "images", "fonts",
                     "sounds"] + songs:
            path = os.path.join(native, name)
            if os.path.exists(path):
                tar.add(path, arcname=name)
    return len(buf.getvalue())


def native_first_frame(native):
    """Process start to the first picture, under an Xvfb of its own."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None
    r, w = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(w), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                              stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        # The number and its newline may come in two writes; the server stops
        # when the second finds the pipe closed.
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 64)
            if not chunk:
                os.close(r)
                return None
            number += chunk
        os.close(r)
        display = number.decode().strip()
        env = dict(os.environ, DISPLAY=":" + display, SDL_AUDIODRIVER="dummy")
        times = []
        for _ in range(LOADS):
            start = time.monotonic()
            proc = subprocess.Popen([os.path.join(native, "web-reference"), "first-frame", native],
                                    stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env,
                                    text=True)
            for line in proc.stderr:
                if line.startswith("first frame"):
                    times.append((time.monotonic() - start) * 1000)
                    break
            proc.stderr.close()
            proc.wait(timeout=120)
        return statistics.median(times) if times else None
    finally:
        server.terminate()
        server.wait()


def page_first_frame(server, work):
    times = []
    for i in range(LOADS):
        browser = devtools.Browser(os.path.join(work, "profile%d" % i))
        try:
            browser.call("Network.enable")
            browser.call("Network.setCacheDisabled", cacheDisabled=True)
            browser.navigate(server.url("/index.html"))
            times.append(browser.wait_for("window.vell && vell.firstFrameMs", "the first frame"))
        finally:
            browser.close()
    return statistics.median(times)


def frame_times(server, native, work):
    demo = os.path.join(work, "full.dmo")
    subprocess.run([os.path.join(native, "web-reference"), "record-full", native, demo],
                   check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([os.path.join(native, "spattix-replay"), "--checksums",
                          os.path.join(work, "full.sums"), demo], check=True,
                         stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "full.sums")) as f:
        last = int(f.read().split()[-2])
    tick = last - 5
    res = subprocess.run([os.path.join(native, "web-reference"), "frame", native, demo, str(tick),
                          os.path.join(work, "full.ppm"), "300"], check=True,
                         stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    native_line = [l for l in res.stderr.splitlines() if l.startswith("frame ms:")][0]
    browser = devtools.Browser(os.path.join(work, "profile-frames"))
    try:
        browser.navigate(server.url("/index.html?demo=/work/full.dmo&arg=--freeze-at&arg=%d"
                                    "&arg=--time-frames&arg=300" % tick))
        browser.wait_for("window.vell && vell.log.some(l => l.startsWith('frame ms:'))",
                         "the timed frames", deadline_s=600)
        web_line = browser.evaluate("vell.log.find(l => l.startsWith('frame ms:'))")
    finally:
        browser.close()
    return web_line, native_line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--native", required=True)
    args = parser.parse_args()
    web, native = os.path.abspath(args.web), os.path.abspath(args.native)
    work = tempfile.mkdtemp(prefix="web-budgets-")
    server = devtools.PageServer(web, {"/work": work})
    try:
        files = ["index.html", "spattix.js", "spattix.wasm", "spattix.data"]
        sizes = {f: gz_size(os.path.join(web, f)) for f in files}
        print("download (gzip -9): " + ", ".join("%s %d" % (f, sizes[f]) for f in files) +
              "; total %d bytes" % sum(sizes.values()))
        print("desktop program, data and music libraries (tar.gz -9): %d bytes"
              % native_package_size(native))
        print("page load to first frame (median of %d): %.0f ms" % (LOADS,
                                                                    page_first_frame(server, work)))
        nf = native_first_frame(native)
        print("desktop start to first frame (median of %d): %s" % (
            LOADS, "%.0f ms" % nf if nf is not None else "no Xvfb"))
        web_line, native_line = frame_times(server, native, work)
        print("frame time at 300 blots, browser: " + web_line)
        print("frame time at 300 blots, desktop: " + native_line)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
