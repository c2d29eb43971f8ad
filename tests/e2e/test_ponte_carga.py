"""The bridge under load from its own page: bursts of concurrent calls of every
form a command runs in, and messages far larger than any the page needs,
while another window checks that the host's main thread stays free."""
import os
import shutil
import tempfile
import unittest

from harness import SONDA_LER, SONDA_LIGAR, Kelvaro, wait_for

# Fires `n` calls of one command, `em_voo` at a time, and answers how many
# resolved and how many failed, with the first failure.
RAJADA = """
const done = arguments[arguments.length - 1];
const [cmd, args, n, emVoo] = [arguments[0], arguments[1], arguments[2], arguments[3]];
const invoke = window.__VITRAL__.core.invoke;
let enviadas = 0, ok = 0, erros = 0, primeiro = null;
function proxima() {
  if (enviadas >= n) return Promise.resolve();
  enviadas++;
  return invoke(cmd, args).then(() => { ok++; }, (e) => { erros++; if (primeiro === null) primeiro = e; })
    .then(proxima);
}
const filas = [];
for (let i = 0; i < emVoo; i++) filas.push(proxima());
Promise.all(filas).then(() => done({ ok, erros, primeiro }));
"""


class RajadaTest(unittest.TestCase):
    """Each burst in a fresh process: the answers of thousands of calls go back
    through the main thread while pool threads finish others."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-rajada-")
        with open(os.path.join(self.work, "a.txt"), "w") as f:
            f.write("a\n")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_thousands_of_concurrent_calls_of_every_form_all_answer(self):
        dentro = os.path.join(self.work, "a.txt")
        casos = [
            # (command, arguments, expected to fail): immediate, task, blocking.
            ("kl_version", {}, False),
            ("kl_new_window", {"paths": 3}, True),
            ("kl_stat", {"path": dentro}, False),
            ("kl_stat", {"path": "/etc/hostname"}, True),
        ]
        k = Kelvaro(args=[self.work], cwd=self.work)
        try:
            pid = k.pid()
            for cmd, args, falha in casos:
                with self.subTest(cmd=cmd, args=args):
                    r = k.driver.execute_async_script(RAJADA, cmd, args, 3000, 8)
                    self.assertEqual(r["ok"] + r["erros"], 3000, r)
                    self.assertEqual(r["erros"], 3000 if falha else 0, r)
                    self.assertEqual(k.pid(), pid)
            # All forms at once.
            r = k.driver.execute_async_script(
                """
                const done = arguments[arguments.length - 1];
                const casos = arguments[0];
                const invoke = window.__VITRAL__.core.invoke;
                const todas = [];
                for (let i = 0; i < 6000; i++) {
                  const [cmd, args] = casos[i % casos.length];
                  todas.push(invoke(cmd, args).then(() => 1, () => 1));
                }
                Promise.all(todas).then((r) => done(r.length));
                """, [[c, a] for c, a, _ in casos])
            self.assertEqual(r, 6000)
            self.assertEqual(k.pid(), pid)
            self.assertNotIn("SIGSEGV", k.log())
        finally:
            k.close()


# Builds its hostile arguments in the page (a large text never crosses the
# driver), then calls and answers the outcome; the arguments' expression is
# put in the script's text. A long answer is cut: the driver carries a
# script's result through the host's main thread too.
HOSTIL = """
const done = arguments[arguments.length - 1];
const cmd = arguments[0];
const args = (ARGS);
const curto = (v) => (typeof v === "string" && v.length > 1000 ? v.slice(0, 1000) : v);
window.__VITRAL__.core.invoke(cmd, args).then((v) => done(["ok", curto(v)]), (e) => done(["err", curto(e)]));
"""


def hostis(raiz):
    """(name, command, arguments as a JS expression, what the answer must be)."""
    fundo = raiz + "/d/.." * 20000
    return [
        ("stat of a 30 MB path", "kl_stat", '{ path: "/" + "a".repeat(30e6) }', "err"),
        ("log of 10 MB", "kl_log", '{ level: "info", message: "x".repeat(10e6) }', "ok"),
        ("reveal of a deep path", "kl_reveal_path", "{ path: %r }" % fundo, None),
        ("draft of 30 MB", "kl_draft_save",
         '{ path: %r, texto: "x".repeat(30e6), base_hash: "" }' % (raiz + "/a.txt"), "err"),
        ("recent list of 10 MB", "kl_set_recent_files",
         '{ paths: Array.from({ length: 1000 }, (_, i) => %r + "/" + i + "x".repeat(10000)) }' % raiz, "ok"),
        # Only the page can send a name this long; the menu shows it cut.
        ("recent name of 20 MB", "kl_set_recent_files", '{ paths: ["/" + "x".repeat(20e6)] }', "ok"),
        ("dirty on a deep path", "kl_set_dirty", "{ path: %r, valor: false }" % fundo, "ok"),
        # Events carry small state between windows: a large one is refused.
        ("event of 10 MB", "plugin:event|emit", '{ event: "kl-carga", payload: "y".repeat(10e6) }', "err"),
    ]


class TravamentoTest(unittest.TestCase):
    """While each hostile call runs, another window's page keeps calling: the
    host's main thread must stay free. The bound is wide: it tells a held
    thread from a free one; bench/ponte_hostil.py measures."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-hostil-")
        with open(os.path.join(cls.work, "a.txt"), "w") as f:
            f.write("a\n")
        cls.k = Kelvaro(args=[cls.work], cwd=cls.work)
        d = cls.k.driver
        cls.principal = d.current_window_handle
        d.switch_to.new_window("window")
        cls.sonda = d.current_window_handle
        wait_for(lambda: cls.k.js("return window.__klBoot && window.__klBoot.fim"), what="the probe's page")
        d.switch_to.window(cls.principal)

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def medir(self, cmd, receita):
        d = self.k.driver
        d.switch_to.window(self.sonda)
        self.k.js(SONDA_LIGAR)
        d.switch_to.window(self.principal)
        resposta = d.execute_async_script(HOSTIL.replace("(ARGS)", "(" + receita + ")"), cmd)
        d.switch_to.window(self.sonda)
        sonda = self.k.js(SONDA_LER)
        d.switch_to.window(self.principal)
        return resposta, sonda

    def test_no_hostile_call_holds_the_main_thread(self):
        for nome, cmd, receita, esperado in hostis(self.work):
            with self.subTest(nome):
                resposta, sonda = self.medir(cmd, receita)
                if esperado:
                    self.assertEqual(resposta[0], esperado, str(resposta)[:300])
                self.assertGreater(sonda["n"], 0)
                # A held thread is held on every try; a busy machine can
                # starve either process once.
                if sonda["pior"] >= 1000:
                    _, sonda = self.medir(cmd, receita)
                self.assertLess(sonda["pior"], 1000, nome)

    def test_arguments_over_the_bound_are_refused_with_an_argument_error(self):
        limite = 6 * 26214400 + 1048576
        resposta, sonda = self.medir("kl_log", '{ level: "info", message: "z".repeat(%d) }' % limite)
        self.assertEqual(resposta, ["err", "invalid args `args` for command `kl_log`: longer than %d bytes"
                                    % limite])
        resposta = self.k.invoke("x" * 2000, {})
        self.assertEqual(resposta, ("err", "Command name longer than 1024 characters"))

    def test_a_full_size_text_of_control_characters_still_reaches_its_command(self):
        # JSON writes each of these as six characters: the largest text a
        # command takes, made only of them, is still read.
        texto = '"\\u0001".repeat(26214400)'
        # 150 MiB through the bridge: slow on a busy machine, and only its
        # arrival is asked here.
        self.k.driver.set_script_timeout(180)
        self.addCleanup(self.k.driver.set_script_timeout, 30)
        resposta, sonda = self.medir(
            "kl_draft_save", "{ path: %r, texto: %s, base_hash: \"\", descartado: false }" % (self.work + "/a.txt", texto))
        self.assertNotIn("invalid args", str(resposta)[:300])
        self.assertEqual(self.k.invoke("kl_version", {})[0], "ok")


if __name__ == "__main__":
    unittest.main()
