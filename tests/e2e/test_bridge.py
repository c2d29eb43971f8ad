"""The command bridge, the access rules and the page's security policy, seen
from the real web view."""
import os
import random
import shutil
import tempfile
import time
import unittest

from selenium.common.exceptions import WebDriverException

from harness import Kelvaro, wait_for


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.k = Kelvaro()

    @classmethod
    def tearDownClass(cls):
        cls.k.close()

    def test_boot_report_in_host_log(self):
        line = next(l for l in self.k.log().splitlines() if "boot ok" in l)
        self.assertTrue(line.startswith("[webview:info] boot ok · {"), line)
        self.assertIn('"fim":true', line)
        self.assertIn('"core":true', line)
        self.assertIn('"event":true', line)

    def test_commands_and_their_errors(self):
        cases = [
            ("kl_version", {}, ("ok", "1.68.0")),
            ("kl_build_info", {}, ("ok", {"canal": "site"})),
            ("kl_x", {}, ("err", "Command kl_x not found")),
            ("kl_log ", {}, ("err", "Command kl_log  not found")),
            ("KL_LOG", {}, ("err", "Command KL_LOG not found")),
            ("kl_log", {"level": 3, "message": "x"},
             ("err", "invalid args `level` for command `kl_log`: invalid type: integer `3`, expected a string")),
            ("kl_log", {"level": "info"},
             ("err", "invalid args `message` for command `kl_log`: command kl_log missing required key message")),
            ("kl_lookup_dictionary", {"termo": "x"}, ("err", "the dictionary exists only on macOS")),
            ("kl_open_external", {"url": "file:///etc/passwd"},
             ("err", "Only http and https are opened in the browser.")),
            ("plugin:window|close", {}, ("err", "Command plugin:window|close not allowed by ACL")),
            ("plugin:webview|internal_toggle_devtools", {},
             ("err", "Command plugin:webview|internal_toggle_devtools not allowed by ACL")),
        ]
        for cmd, args, expected in cases:
            with self.subTest(cmd=cmd, args=args):
                self.assertEqual(self.k.invoke(cmd, args), expected)

    def test_page_log_escapes_control_characters(self):
        self.assertEqual(self.k.invoke("kl_log", {"level": "warn", "message": "a\nforged [boot] line"}),
                         ("ok", None))
        wait_for(lambda: "[webview:warn] a\\nforged [boot] line" in self.k.log(), what="escaped log line")
        self.assertNotIn("\nforged [boot] line", self.k.log())

    def test_inline_script_is_blocked_by_the_policy(self):
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            // The refusal's report is the signal: an inline script that runs
            // does so within appendChild, before it.
            const fim = setTimeout(() => done([window.__inlineRan === true, null]), 10000);
            document.addEventListener("securitypolicyviolation", e => {
              clearTimeout(fim);
              done([window.__inlineRan === true, e.violatedDirective]);
            }, { once: true });
            const s = document.createElement("script");
            s.textContent = "window.__inlineRan = true;";
            document.body.appendChild(s);
            """)
        self.assertEqual(res[0], False)
        self.assertTrue(res[1] and res[1].startswith("script-src"), res)

    def test_navigation_away_is_refused(self):
        before = self.k.driver.current_url
        self.assertTrue(before.startswith("kl://localhost/"), before)
        self.k.js("window.__marca = 'still here';")
        for target in ("file:///etc/hostname", "https://example.invalid/", "about:blank", "about:srcdoc",
                       "data:text/html,<p>x</p>", "kl://outro/index.html", "kl://localhost:1/index.html"):
            self.k.js("location.href = arguments[0];", target)
        # A link followed in the top frame, as stray markup could be.
        self.k.js(
            """
            const a = document.createElement("a");
            a.href = "about:blank";
            document.body.appendChild(a);
            a.click();
            a.remove();
            """)
        # Decisions are taken in order: once a frame the page makes has shown
        # its document, every navigation asked for before it was decided.
        self.assertEqual(self.show_preview("e2eAfterNav", "<p>preview</p>"), "preview")
        self.k.js("document.getElementById('e2eAfterNav').remove();")
        self.assertEqual(self.k.driver.current_url, before)
        self.assertEqual(self.k.js("return window.__marca"), "still here")
        self.assertEqual(self.k.invoke("kl_version"), ("ok", "1.68.0"))

    def show_preview(self, frame_id, srcdoc, sandbox="allow-scripts"):
        """Adds a frame with a document written in place and answers the text
        it shows, read from inside it."""
        self.k.js(
            """
            const f = document.createElement("iframe");
            f.id = arguments[0];
            if (arguments[2] !== null) f.setAttribute("sandbox", arguments[2]);
            f.srcdoc = arguments[1];
            document.body.appendChild(f);
            """, frame_id, srcdoc, sandbox)
        frame = wait_for(lambda: self.k.driver.find_elements("id", frame_id), what="frame")[0]
        self.k.driver.switch_to.frame(frame)
        try:
            return wait_for(lambda: self.k.js("return document.body && document.body.textContent"),
                            what="the frame's document")
        finally:
            self.k.driver.switch_to.default_content()

    def test_sandboxed_subframe_cannot_call_the_bridge(self):
        # The preview's own document, not the empty one a refused frame keeps.
        self.assertEqual(self.show_preview("e2eFrame", "<p>preview</p>"), "preview")
        frame = self.k.driver.find_element("id", "e2eFrame")
        self.k.driver.switch_to.frame(frame)
        try:
            res = self.k.driver.execute_async_script(
                """
                const done = arguments[arguments.length - 1];
                const out = { api: typeof window.__VITRAL__ };
                const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vitral;
                if (!h) { out.reply = "no channel"; done(out); return; }
                h.postMessage(JSON.stringify({ k: "invoke", c: "kl_version", a: {}, s: "guess" }))
                  .then(v => { out.reply = "answered: " + v; done(out); },
                        e => { out.reply = "refused: " + (e && e.message); done(out); });
                """)
        finally:
            self.k.driver.switch_to.default_content()
            self.k.js("document.getElementById('e2eFrame').remove();")
        self.assertEqual(res["api"], "undefined")
        self.assertFalse(res["reply"].startswith("answered"), res)


    def test_same_origin_subframe_patching_globals_never_sees_the_secret(self):
        # A frame of our origin can reach into the page's window and replace
        # what the bridge once looked up at call time. Here it only listens:
        # every patch hands on to the original, so the page keeps working.
        self.assertEqual(self.show_preview("e2eSame", "<p>same origin</p>", sandbox=None), "same origin")
        self.k.driver.switch_to.frame(self.k.driver.find_element("id", "e2eSame"))
        try:
            self.k.js(
                """
                const p = window.parent;
                const seen = [];
                const note = (where, args) => {
                  for (const a of args) {
                    let t;
                    try { t = typeof a === "string" ? a : JSON.stringify(a); } catch (e) { t = String(a); }
                    seen.push(where + " " + t);
                  }
                };
                const h = p.webkit.messageHandlers.vitral;
                const orig = { stringify: p.JSON.stringify, parse: p.JSON.parse, post: h.postMessage,
                               apply: p.Reflect.apply, then: p.Promise.prototype.then, fetch: p.fetch };
                p.__e2eSeen = seen;
                p.__e2eRestore = () => {
                  p.JSON.stringify = orig.stringify;
                  p.JSON.parse = orig.parse;
                  delete h.postMessage;
                  p.Reflect.apply = orig.apply;
                  p.fetch = orig.fetch;
                  delete p.Object.prototype.s;
                };
                p.JSON.stringify = function (...a) { note("stringify", a); return orig.stringify.apply(this, a); };
                p.JSON.parse = function (...a) { note("parse", a); return orig.parse.apply(this, a); };
                h.postMessage = function (...a) { note("postMessage", a); return orig.post.apply(this, a); };
                p.Reflect.apply = function (f, t, a) { note("Reflect.apply", a); return orig.apply(f, t, a); };
                p.fetch = function (...a) { note("fetch", a); return orig.fetch.apply(this, a); };
                Object.defineProperty(p.Object.prototype, "s", {
                  configurable: true,
                  set(v) { note("set s", [v]); Object.defineProperty(this, "s", { value: v, writable: true, enumerable: true, configurable: true }); },
                });
                """)
        finally:
            self.k.driver.switch_to.default_content()
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const v = window.__VITRAL__;
            Promise.all([v.core.invoke("kl_version"), v.core.invoke("kl_log", { level: "info", message: "e2e" }),
                         v.event.emit("kl://e2e-same", { n: 1 })])
              .then(r => { window.__e2eRestore(); done(["ok", r, window.__e2eSeen]); },
                    e => { window.__e2eRestore(); done(["err", String(e), window.__e2eSeen]); });
            """)
        self.k.js("document.getElementById('e2eSame').remove();")
        self.assertEqual(res[0], "ok", res)
        self.assertEqual(res[1][0], "1.68.0")
        import re
        leaked = [x for x in res[2] if re.search(r"[0-9a-f]{64}", x)]
        self.assertEqual(leaked, [])

    def test_deep_arguments_are_refused_and_the_host_lives(self):
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            // As deep as the web view's own JSON.stringify goes with room to
            // spare; the host's tests take the depths that once killed it.
            let arrays = 1;
            for (let i = 0; i < 30000; i++) arrays = [arrays];
            let objects = 1;
            for (let i = 0; i < 25000; i++) objects = { k: objects };
            const v = window.__VITRAL__;
            const settle = p => p.then(x => ["ok", x], e => ["err", String(e)]);
            Promise.all([
              settle(v.core.invoke("kl_stat", { path: "/nowhere", ignored: arrays })),
              settle(v.core.invoke("kl_log", { level: "info", message: "x", ignored: objects })),
              settle(v.event.emit("kl://pref", objects)),
              settle(v.event.emitTo("main", "kl://pref", arrays)),
            ]).then(done);
            """)
        deep = "nested more than 512 levels deep"
        self.assertEqual(res, [
            ["err", f"invalid args `ignored` for command `kl_stat`: {deep}"],
            ["err", f"invalid args `ignored` for command `kl_log`: {deep}"],
            ["err", f"invalid args `payload` for command `emit`: {deep}"],
            ["err", f"invalid args `payload` for command `emit_to`: {deep}"],
        ])
        self.assertEqual(self.k.invoke("kl_version"), ("ok", "1.68.0"))

    def test_arguments_the_host_cannot_read_get_the_argument_error(self):
        # JSON.stringify writes a lone surrogate as an escape no strict
        # reader takes; the call still comes from our page's top frame.
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.core.invoke("kl_log", { level: "info", message: "\ud800" })
              .then(v => done(["ok", v]), e => done(["err", e]));
            """)
        self.assertEqual(res, ["err", "invalid args `message` for command `kl_log`: malformed JSON at byte 34"])

    def test_data_folder_is_private(self):
        self.assertEqual(os.stat(self.k.data_dir).st_mode & 0o7777, 0o700)


class TimerScaleTest(unittest.TestCase):
    def test_the_page_is_told_the_timer_scale_automation_asked_for(self):
        k = Kelvaro(timer_scale=0.1)
        try:
            self.assertEqual(k.js("return window.__VITRAL_INTERNALS__.metadata.timerScale"), 0.1)
        finally:
            k.close()
        k = Kelvaro()
        try:
            self.assertEqual(k.js("return window.__VITRAL_INTERNALS__.metadata.timerScale"), 1)
        finally:
            k.close()


class LargeAnswerTest(unittest.TestCase):
    """Answers over the 64 KiB a message reply carries wait in the host and
    are fetched through the page's scheme, packed when that makes them
    clearly smaller: both kinds, many at once, must arrive whole."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-grande-")
        self.addCleanup(shutil.rmtree, self.work, True)
        r = random.Random(7)
        self.textos = {
            # Packs well: travels compact.
            "repetido.txt": "".join(f"linha {i % 50} de um registro qualquer\n" for i in range(12000)),
            # Does not pack: travels as it is.
            "aleatorio.txt": "".join(chr(33 + r.randrange(90)) for _ in range(300000)),
        }
        for nome, texto in self.textos.items():
            self.assertGreater(len(texto), 4 * 64 * 1024)
            with open(os.path.join(self.work, nome), "w", encoding="ascii") as f:
                f.write(texto)
        self.k = Kelvaro(args=list(self.textos), cwd=self.work)
        self.addCleanup(self.k.close)

    def test_large_answers_arrive_whole(self):
        nomes = list(self.textos) * 5
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const calls = arguments[0].map(p => window.__VITRAL__.core.invoke("kl_read_file", { path: p })
              .then(v => v.text, e => ["err", e]));
            Promise.all(calls).then(v => done(v), e => done(["err", String(e)]));
            """, [os.path.join(self.work, n) for n in nomes])
        self.assertEqual(len(res), len(nomes))
        for nome, texto in zip(nomes, res):
            self.assertEqual(len(texto), len(self.textos[nome]), nome)
            self.assertEqual(texto, self.textos[nome], nome)


class DataFolderTest(unittest.TestCase):
    def test_an_open_data_folder_of_ours_is_made_private(self):
        def open_folder(k):
            os.makedirs(os.path.join(k.data_dir, "webview"))
            os.chmod(k.data_dir, 0o755)
            os.chmod(os.path.join(k.data_dir, "webview"), 0o755)
        k = Kelvaro(before_start=open_folder)
        try:
            self.assertEqual(os.stat(k.data_dir).st_mode & 0o7777, 0o700)
            self.assertEqual(k.invoke("kl_version"), ("ok", "1.68.0"))
        finally:
            k.close()


class EventsBeforeReadyTest(unittest.TestCase):
    """Scripts run while the page still loads: an event sent to the window
    then must reach a listener the page registers before it finishes."""

    @classmethod
    def setUpClass(cls):
        cls.k = Kelvaro(page_load="none")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()

    def test_event_sent_before_the_listeners_exist_reaches_them(self):
        k = self.k
        caught = False
        for _ in range(10):
            # The outgoing document is marked, so a script that still runs in
            # it is never taken for the new one.
            k.js("window.__e2eOld = true; setTimeout(() => location.reload(), 0);")
            end = time.monotonic() + 10
            state = "wait"
            while time.monotonic() < end:
                try:
                    state = k.js(
                        """
                        if (window.__e2eOld || !window.__VITRAL__) return "wait";
                        if (document.readyState !== "loading") return "late";
                        window.__e2eHeard = [];
                        // Sent first, registered after: the event must wait
                        // for the listener rather than find none.
                        window.__VITRAL__.event.emitTo("main", "kl://e2e-early", "before");
                        window.__VITRAL__.event.listen("kl://e2e-early", e => window.__e2eHeard.push(e.payload));
                        return "caught";
                        """)
                except Exception:
                    state = "navigating"
                if state in ("caught", "late"):
                    break
            if state == "late":
                wait_for(lambda: k.js("return document.readyState") == "complete", what="the page loaded")
                continue
            caught = state == "caught"
            break
        self.assertTrue(caught, "the page was never seen while loading")
        wait_for(lambda: k.js("return window.__e2eHeard") == ["before"], what="the early event")
        self.assertEqual(k.invoke("kl_version"), ("ok", "1.68.0"))


class ClosedWindowTest(unittest.TestCase):
    def test_a_closed_window_lets_its_web_process_go_and_its_label_be_reused(self):
        k = Kelvaro()
        try:
            d = k.driver
            main = d.current_window_handle
            host = children(k.driver_proc.pid)[0][0]

            def web_processes():
                return sorted(p for p, name in children(host) if name.startswith("WebKitWebProces"))

            before = web_processes()
            d.switch_to.new_window("window")
            wait_for(lambda: k.js("return !!window.__VITRAL__"), what="second window's page")
            self.assertEqual(k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label"), "w2")
            self.assertEqual(len(web_processes()), len(before) + 1)
            # Closed from its own page, with calls still on their way. The
            # window may be gone before WebDriver reads the script's result;
            # only the closing matters here.
            try:
                k.js("""
                     const v = window.__VITRAL__.core;
                     for (let i = 0; i < 20; i++) v.invoke("kl_version").catch(() => {});
                     v.invoke("kl_close_window").catch(() => {});
                     return true;
                     """)
            except WebDriverException as e:
                if "script result" not in str(e):
                    raise
            d.switch_to.window(main)
            wait_for(lambda: web_processes() == before, what="the closed window's web process to end")
            self.assertEqual(k.invoke("kl_version"), ("ok", "1.68.0"))
            d.switch_to.new_window("window")
            wait_for(lambda: k.js("return !!window.__VITRAL__"), what="a new second window")
            self.assertEqual(k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label"), "w2")
            self.assertEqual(k.invoke("kl_version"), ("ok", "1.68.0"))
        finally:
            k.close()


def children(pid):
    """(pid, name) of the processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        if parent == pid:
            found.append((int(entry), name))
    return found


class EventsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.k = Kelvaro()

    @classmethod
    def tearDownClass(cls):
        cls.k.close()

    def listen(self, target):
        return self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__got = [];
            const opts = arguments[0] ? { target: arguments[0] } : undefined;
            window.__VITRAL__.event.listen("kl://e2e", e => window.__got.push(e.payload), opts)
              .then(() => done(true), e => done(String(e)));
            """, target)

    def test_event_to_one_label_reaches_only_that_window(self):
        d = self.k.driver
        main = d.current_window_handle
        self.assertTrue(self.listen(None))
        d.switch_to.new_window("window")
        second = d.current_window_handle
        wait_for(lambda: self.k.js("return !!window.__VITRAL__"), what="second window's page")
        label = self.k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label")
        self.assertEqual(label, "w2")
        self.assertTrue(self.listen("w2"))

        d.switch_to.window(main)
        self.assertEqual(self.k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label"), "main")
        res = d.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.event.emitTo("w2", "kl://e2e", {n: 1}).then(() => done("ok"), e => done(String(e)));
            """)
        self.assertEqual(res, "ok")
        d.switch_to.window(second)
        wait_for(lambda: self.k.js("return window.__got.length") == 1, what="event in w2")
        self.assertEqual(self.k.js("return window.__got"), [{"n": 1}])
        d.switch_to.window(main)
        # Untargeted, yet it does not hear what was addressed to another
        # window: events reach a window in the order they were sent, so had it
        # heard that one, it would come before this one addressed to it.
        res = d.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.event.emitTo("main", "kl://e2e", "marca").then(() => done("ok"), e => done(String(e)));
            """)
        self.assertEqual(res, "ok")
        wait_for(lambda: "marca" in self.k.js("return window.__got"), what="the event addressed to main")
        self.assertEqual(self.k.js("return window.__got"), ["marca"])
        self.k.js("window.__got = []")

        # A broadcast reaches both.
        d.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.event.emit("kl://e2e", 2).then(() => done(), () => done());
            """)
        wait_for(lambda: self.k.js("return window.__got") == [2], what="broadcast in main")
        d.switch_to.window(second)
        wait_for(lambda: self.k.js("return window.__got") == [{"n": 1}, 2], what="broadcast in w2")

    def test_event_to_a_missing_label_fails(self):
        status, err = self.k.invoke("plugin:event|emit_to", {"target": "w9", "event": "kl://e2e", "payload": None})
        self.assertEqual(status, "err")


if __name__ == "__main__":
    unittest.main()
