"""A page of the browser build in headless Chromium, driven over its DevTools
protocol: the test tier for what a player meets in a browser.

Everything stays on this machine: the page is served on 127.0.0.1 from a port
the system picks, Chromium resolves no names (every host maps to nothing but
the loopback address) and its background services are off. Each Browser has
its own profile folder; waits are for conditions, with generous deadlines.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DEADLINE_S = 180  # a shared, loaded machine: generous


class PageServer:
    """Serves folders on 127.0.0.1: the web build at /, others under prefixes."""

    def __init__(self, root, extra=None):
        extra = extra or {}

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".js": "text/javascript"})

            def translate_path(self, path):
                clean = path.split("?", 1)[0]
                for prefix, folder in extra.items():
                    if clean.startswith(prefix + "/"):
                        rest = clean[len(prefix) + 1:]
                        if "/" in rest or rest in ("", ".", ".."):
                            return os.path.join(folder, "\0missing")
                        return os.path.join(folder, rest)
                return super().translate_path(path)

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless Chromium with its own profile, and a websocket to its page."""

    def __init__(self, profile):
        self.profile = profile
        os.makedirs(profile, exist_ok=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.log = open(os.path.join(profile, "chromium.log"), "ab")
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
             "--enable-unsafe-swiftshader", "--user-data-dir=" + profile,
             "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
             "--window-size=800,600",
             # Nothing leaves the machine: no background services, no name lookups.
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--no-first-run", "--disable-quic",
             "--disable-default-apps", "--disable-extensions", "--no-default-browser-check",
             "--disable-domain-reliability", "--disable-client-side-phishing-detection",
             "--disable-breakpad", "--metrics-recording-only", "--no-pings",
             "--dns-prefetch-disable", "--disable-features=OptimizationHints,MediaRouter,Translate",
             "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
             "--autoplay-policy=no-user-gesture-required",
             "about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            # Its own process group: its helpers (renderer, GPU, zygote) end with it.
            start_new_session=True)
        self.ws = None
        self.next_id = 0
        self.events = []
        try:
            port = self._wait_port(port_file)
            self.ws = websocket.create_connection(self._page_socket(port), timeout=DEADLINE_S,
                                                  suppress_origin=True)
            self.call("Page.enable")
            self.call("Runtime.enable")
        except Exception:
            self.close()
            raise

    def _wait_port(self, port_file):
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                raise RuntimeError("chromium ended at start (see %s)" % self.log.name)
            try:
                with open(port_file) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise TimeoutError("chromium gave no DevTools port")

    def _page_socket(self, port):
        import urllib.request
        end = time.monotonic() + DEADLINE_S
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        while time.monotonic() < end:
            with opener.open("http://127.0.0.1:%d/json/list" % port, timeout=30) as r:
                targets = json.load(r)
            for t in targets:
                if t.get("type") == "page" and "webSocketDebuggerUrl" in t:
                    return t["webSocketDebuggerUrl"]
            time.sleep(0.05)
        raise TimeoutError("chromium shows no page")

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self._event(msg)

    def _event(self, msg):
        # A box the game shows (alert/confirm) would stop the page; it is
        # answered and remembered for the test to see.
        if msg["method"] == "Page.javascriptDialogOpening":
            self.events.append(msg)
            self.ws.send(json.dumps({"id": 0, "method": "Page.handleJavaScriptDialog",
                                     "params": {"accept": True}}))
        elif msg["method"] == "Runtime.exceptionThrown":
            self.events.append(msg)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page: %s" % json.dumps(result["exceptionDetails"])[:2000])
        return result["result"].get("value")

    def navigate(self, url):
        self._leave_document(lambda: self.call("Page.navigate", url=url))

    def reload(self):
        self._leave_document(lambda: self.call("Page.reload", ignoreCache=True))

    def _leave_document(self, go):
        # The old document answers until the new one replaces it: it is marked,
        # and only a document without the mark counts as the new one.
        self.evaluate("window.vellOldDocument = true")
        go()
        self.wait_for("!window.vellOldDocument && document.readyState !== 'loading'",
                      "the new document")

    def wait_for(self, expression, what, deadline_s=DEADLINE_S):
        """Polls a page expression until it is truthy; its value."""
        end = time.monotonic() + deadline_s
        while time.monotonic() < end:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is between documents
            if value:
                return value
            time.sleep(0.05)
        try:
            log = self.evaluate("window.vell ? vell.log.slice(-40).join('\\n') : ''")
        except RuntimeError as e:
            log = "(unreadable: %s)" % e
        raise TimeoutError("%s did not happen within %d s; page log:\n%s" % (what, deadline_s, log))

    def key(self, code, key, text="", alt=False):
        """A key pressed and released, as the keyboard sends it."""
        modifiers = 1 if alt else 0
        vk = {"Space": 32, "Enter": 13, "KeyQ": 81}.get(code, 0)
        down = dict(type="keyDown" if text else "rawKeyDown", code=code, key=key,
                    windowsVirtualKeyCode=vk, modifiers=modifiers)
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", code=code, key=key,
                  windowsVirtualKeyCode=vk, modifiers=modifiers)

    def canvas_rgb(self):
        """The canvas's pixels as (width, height, bytes R G B per pixel)."""
        data = self.evaluate("""(() => {
            const c = document.querySelector('#canvas');
            const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < px.length; i += 4) {
                rgb[j++] = px[i]; rgb[j++] = px[i + 1]; rgb[j++] = px[i + 2];
            }
            let s = '';
            for (let i = 0; i < rgb.length; i += 0x8000)
                s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];
        })()""")
        return data[0], data[1], base64.b64decode(data[2])

    def close(self):
        if self.ws is not None:
            try:
                self.ws.close()
            except Exception:
                pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)  # any helper left behind
        except ProcessLookupError:
            pass
        self.log.close()


def scratch(name):
    """A fresh folder of this test's own."""
    base = os.environ.get("VELL_WEB_TEST_OUT") or tempfile.gettempdir()
    folder = os.path.join(base, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder
