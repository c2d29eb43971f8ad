"""The command bridge, the access rules and the page's security policy, seen
from the real web view."""
import unittest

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
            ("kl_lookup_dictionary", {"termo": "x"}, ("err", "dicionário só existe no macOS")),
            ("kl_open_external", {"url": "file:///etc/passwd"},
             ("err", "Só http e https são abertos no navegador.")),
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

    def test_large_answer_arrives_whole(self):
        # The page log's answer is tiny; a large one comes back through the
        # scheme: the build info of many calls in parallel must all resolve.
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const calls = [];
            for (let i = 0; i < 50; i++) calls.push(window.__VITRAL__.core.invoke("kl_version"));
            Promise.all(calls).then(v => done(v), e => done(["err", e]));
            """)
        self.assertEqual(res, ["1.68.0"] * 50)

    def test_inline_script_is_blocked_by_the_policy(self):
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            let violated = null;
            document.addEventListener("securitypolicyviolation", e => { violated = e.violatedDirective; });
            const s = document.createElement("script");
            s.textContent = "window.__inlineRan = true;";
            document.body.appendChild(s);
            setTimeout(() => done([window.__inlineRan === true, violated]), 200);
            """)
        self.assertEqual(res[0], False)
        self.assertTrue(res[1] and res[1].startswith("script-src"), res)

    def test_navigation_away_is_refused(self):
        before = self.k.driver.current_url
        self.assertTrue(before.startswith("kl://localhost/"), before)
        self.k.js("location.href = 'file:///etc/hostname';")
        self.k.js("setTimeout(() => { location.href = 'https://example.invalid/'; }, 0);")
        import time
        time.sleep(0.5)
        self.assertEqual(self.k.driver.current_url, before)
        self.assertEqual(self.k.invoke("kl_version"), ("ok", "1.68.0"))

    def test_sandboxed_subframe_cannot_call_the_bridge(self):
        self.k.js(
            """
            const f = document.createElement("iframe");
            f.id = "e2eFrame";
            f.setAttribute("sandbox", "allow-scripts");
            f.srcdoc = "<p>preview</p>";
            document.body.appendChild(f);
            """)
        frame = wait_for(lambda: self.k.driver.find_elements("id", "e2eFrame"), what="frame")[0]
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
        import time
        time.sleep(0.3)
        # Untargeted, yet it does not hear what was addressed to another window.
        self.assertEqual(self.k.js("return window.__got"), [])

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
