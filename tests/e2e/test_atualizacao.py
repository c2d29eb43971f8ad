"""The updater's whole cycle against an HTTPS server on 127.0.0.1: the feed,
the download, the signature, and the hand-over to the installer at exit.
Nothing here reaches beyond loopback."""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives import serialization

from harness import Kelvaro, allow_editing, wait_for
from servidor_de_atualizacoes import Servidor, fazer_certificados

VERSAO = "1.69.0"


class Chave:
    """A minisign key pair made for the test."""

    def __init__(self):
        self.sk = Ed25519PrivateKey.generate()
        self.id = os.urandom(8)
        pk = self.sk.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        linha = base64.b64encode(b"Ed" + self.id + pk).decode()
        self.publica = base64.b64encode(
            f"untrusted comment: minisign public key {self.id[::-1].hex().upper()}\n{linha}\n".encode()).decode()

    def assinar(self, dados, comentario):
        sig = self.sk.sign(hashlib.blake2b(dados, digest_size=64).digest())
        glob = self.sk.sign(sig + comentario.encode())
        arquivo = ("untrusted comment: signature from minisign secret key\n"
                   + base64.b64encode(b"ED" + self.id + sig).decode() + "\n"
                   + "trusted comment: " + comentario + "\n"
                   + base64.b64encode(glob).decode() + "\n")
        return base64.b64encode(arquivo.encode()).decode()


FAKE = r'''#!/usr/bin/env python3
import hashlib, json, os, sys
reg = {"argv": sys.argv[1:]}
if sys.argv[1:] and sys.argv[1] != "--relaunch":
    with open(sys.argv[1], "rb") as f:
        reg["sha256"] = hashlib.sha256(f.read()).hexdigest()
with open(os.environ["KL_FAKE_LOG"], "a") as f:
    f.write(json.dumps(reg) + "\n")
'''


def fazer_deb(pasta, nome, versao=VERSAO, depends="libc6"):
    """A real package for the updater's dpkg checks: its control names
    `depends`, and a random file makes each one's bytes its own."""
    raiz = os.path.join(pasta, f"deb-{nome}")
    os.makedirs(os.path.join(raiz, "DEBIAN"))
    os.makedirs(os.path.join(raiz, "usr/share/kelvaro-teste"))
    with open(os.path.join(raiz, "usr/share/kelvaro-teste", nome), "wb") as f:
        f.write(os.urandom(2048))
    arquitetura = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                                 text=True).stdout.strip()
    with open(os.path.join(raiz, "DEBIAN/control"), "w") as f:
        f.write(f"Package: kelvaro\nVersion: {versao}\nArchitecture: {arquitetura}\n"
                f"Maintainer: Test <test@example.org>\nDepends: {depends}\nDescription: test release\n")
    deb = os.path.join(pasta, f"{nome}.deb")
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", raiz, deb], check=True, capture_output=True)
    with open(deb, "rb") as f:
        return f.read()


class AtualizacaoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pasta = tempfile.mkdtemp(prefix="kl-upd-")
        cls.ca, cert, key = fazer_certificados(cls.pasta)
        cls.srv = Servidor(cert, key)
        cls.chave = Chave()
        cls.fake = os.path.join(cls.pasta, "fake-installer")
        with open(cls.fake, "w") as f:
            f.write(FAKE)
        os.chmod(cls.fake, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.srv.close()
        shutil.rmtree(cls.pasta, ignore_errors=True)

    def iniciar(self, endpoint="/latest.json", ca=True, chave=None, args=(), prefs=None,
                primeira_passada_ms=3600000, env=None):
        """`prefs` is written as the profile's prefs.json; the background pass,
        whose check is the scheduled one, starts after `primeira_passada_ms`;
        `env` adds variables of the test's own."""
        fake_log = os.path.join(self.pasta, f"fake-{self.id().split('.')[-1]}.log")
        if os.path.exists(fake_log):
            os.remove(fake_log)

        def preparar(k):
            if prefs is not None:
                os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
                with open(os.path.join(k.data_dir, "prefs.json"), "w") as f:
                    json.dump(prefs, f)
            k.env["KELVARO_UPDATE_ENDPOINT"] = self.srv.url(endpoint)
            k.env["KELVARO_UPDATE_PUBKEY"] = (chave or self.chave).publica
            if ca:
                k.env["KELVARO_UPDATE_CA"] = self.ca
            k.env["KELVARO_UPDATE_INSTALLER"] = self.fake
            # By default the background pass stays out of the way: the test asks.
            k.env["KELVARO_UPDATE_FIRST_PASS_MS"] = str(primeira_passada_ms)
            k.env["KL_FAKE_LOG"] = fake_log
            k.env["TMPDIR"] = k.home
            k.env.update(env or {})
        k = Kelvaro(args=list(args), before_start=preparar)
        self.addCleanup(k.close)
        return k, fake_log

    def publicar(self, nome, pacote, comentario=None, url=None, chave=None, versao=VERSAO):
        assinatura = (chave or self.chave).assinar(pacote, comentario or f"timestamp:1 version:{versao}")
        feed = {"version": versao, "notes": "n", "pub_date": "2026-01-01T00:00:00Z",
                "platforms": {"linux-x86_64-deb": {"url": url or self.srv.url(f"/{nome}.deb"),
                                                   "signature": assinatura}}}
        self.srv.answers[f"/{nome}.json"] = (200, {"Content-Type": "application/json"}, json.dumps(feed).encode())
        self.srv.answers[f"/{nome}.deb"] = (200, {}, pacote)
        return f"/{nome}.json"

    def estado_final(self, k):
        """Asks for a check and waits for a status that ends it."""
        self.assertEqual(k.invoke("kl_update_check", {}), ("ok", None))
        fim = {}

        def terminou():
            ok, e = k.invoke("kl_update_state", {})
            fim["e"] = e
            # "disponivel" is no end: a download follows it at once, and a
            # poll that lands between the two would end the wait early.
            return e["status"]["tipo"] in ("atualizado", "instalada", "falhou")
        wait_for(terminou, timeout=60, what="the end of the check")
        return fim["e"]

    def reiniciar(self, k, fake_log):
        """Restarts to apply the held package; answers what the fake installer
        and the relaunch recorded."""
        try:
            k.invoke("kl_update_restart", {})
        except Exception:
            pass  # the program may end before it answers
        wait_for(lambda: os.path.exists(fake_log) and len(open(fake_log).readlines()) >= 2, timeout=30,
                 what="the installer and the relaunch")
        return [json.loads(l) for l in open(fake_log)]

    def test_ciclo_completo_ate_o_instalador_com_reinicio(self):
        pacote = fazer_deb(self.pasta, "bom", depends="libc6 (>= 2.17), kelvaro-teste-nenhum | dpkg")
        k, fake_log = self.iniciar(self.publicar("bom", pacote))
        e = self.estado_final(k)
        self.assertEqual(e["status"], {"tipo": "instalada", "versao": VERSAO})
        self.assertEqual(e["aviso"], {"tipo": "instalada", "versao": VERSAO})
        self.assertTrue(e["pode_instalar"])
        self.assertIn(f"[updater] versão {VERSAO} baixada", k.log())
        self.assertFalse(os.path.exists(fake_log))  # nothing runs before the exit
        linhas = self.reiniciar(k, fake_log)
        arquivo = linhas[0]["argv"][0]
        self.assertEqual(len(linhas[0]["argv"]), 1)
        self.assertRegex(os.path.basename(os.path.dirname(arquivo)), r"^Kelvaro-1\.69\.0-updater-[A-Za-z0-9]{6}$")
        self.assertEqual(os.path.basename(arquivo), "Kelvaro-1.69.0-installer.deb")
        self.assertEqual(linhas[0]["sha256"], hashlib.sha256(pacote).hexdigest())
        self.assertEqual(linhas[1]["argv"][0], "--relaunch")
        self.assertIn("--automation", linhas[1]["argv"][2:])
        self.assertFalse(os.path.exists(os.path.dirname(arquivo)))  # removed after installing

    def test_faixa_na_janela_de_documento_e_reiniciar_com_edicao_por_salvar(self):
        doc = os.path.join(self.pasta, "nota.txt")
        with open(doc, "w") as f:
            f.write("uma nota\n")
        # Without automatic installation the scheduled check announces the
        # version instead of fetching it.
        k, fake_log = self.iniciar(self.publicar("faixa", fazer_deb(self.pasta, "faixa")), args=[doc],
                                   prefs={"instalar_atualizacoes": False, "editar_habilitado": True},
                                   primeira_passada_ms=500)
        faixa = """
            const b = document.getElementById('klUpdate');
            if (!b || b.hidden) return null;
            const acao = b.querySelector('.kl-update-acao');
            return [b.querySelector('.kl-update-txt').textContent, acao.hidden ? null : acao.textContent];"""
        wait_for(lambda: k.js(faixa) == ["Kelvaro 1.69.0 is available.", "Install"], timeout=60,
                 what="the banner of the version found")
        self.assertEqual(k.invoke("kl_update_state", {})[1]["aviso"], {"tipo": "disponivel", "versao": VERSAO})

        k.js("document.querySelector('#klUpdate .kl-update-acao').click()")
        wait_for(lambda: k.js(faixa) == ["Version 1.69.0 was downloaded and will be installed when Kelvaro closes.",
                                         "Restart now"], timeout=60, what="the banner of the downloaded version")

        # An unsaved edit in the document.
        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return !!b && !b.hidden"),
                 timeout=15, what="the Edit button")
        k.js("document.getElementById('editBtn').click()")
        allow_editing(k, enabled=True)
        wait_for(lambda: k.js("return !!document.querySelector('#shell .cm-editor .cm-content')"), timeout=10,
                 what="the editor")
        k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then((t) => {
              const v = t.activeTab.editor.view;
              v.dispatch({ changes: { from: v.state.doc.length, insert: 'mais\\n' }, userEvent: 'input.type' });
              done(true);
            });""")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="the edit marked unsaved")

        k.js("document.querySelector('#klUpdate .kl-update-acao').click()")
        nota = "const n = document.getElementById('klNote'); return n && [n.textContent, n.classList.contains('is-erro')]"
        wait_for(lambda: k.js(nota) == ["Save or discard your changes before restarting.", True],
                 what="the refusal to restart")
        self.assertIsNotNone(k.pid())
        self.assertEqual(k.invoke("kl_update_state", {})[1]["aviso"], {"tipo": "instalada", "versao": VERSAO})
        self.assertNotIn("reiniciando para aplicar", k.log())

        k.js("document.querySelector('#klUpdate .kl-update-x').click()")
        wait_for(lambda: k.js(faixa) is None, what="the banner dismissed")
        self.assertIsNone(k.invoke("kl_update_state", {})[1]["aviso"])
        self.assertFalse(os.path.exists(fake_log))

    def test_dependencia_que_o_sistema_nao_tem_recusa_a_versao(self):
        """dpkg would unpack such a package and leave it unconfigured: it is
        refused before the exit, with the missing package named, and nothing
        is held for the installer."""
        pacote = fazer_deb(self.pasta, "sem-dependencia", depends="libc6, kelvaro-teste-ausente (>= 1.0)")
        k, fake_log = self.iniciar(self.publicar("sem-dependencia", pacote))
        e = self.estado_final(k)
        self.assertEqual(e["status"], {
            "tipo": "falhou",
            "detalhe": "version 1.69.0 needs packages this system does not have: kelvaro-teste-ausente (>= 1.0). "
                       "Install them and update again."})
        self.assertIn("[updater] instalação de 1.69.0 falhou: version 1.69.0 needs packages", k.log())
        self.assertEqual(k.invoke("kl_update_restart", {}), ("err", "No installed update to apply."))
        # The package written for the check is gone from the temporary folder.
        self.assertEqual([n for n in os.listdir(k.home) if "-updater-" in n], [])
        k.close()
        self.assertFalse(os.path.exists(fake_log))

    def test_falhas_nao_guardam_nada(self):
        outra = Chave()
        http_url = f"http://127.0.0.1:{self.srv.port}/x.deb"
        self.srv.answers["/redireciona.deb"] = (302, {"Location": http_url}, b"")
        casos = [
            ("bytes alterados", dict(endpoint=self.publicar("alterado", b"a" * 100)), "alterado",
             "does not match"),
            ("outra chave", dict(endpoint=self.publicar("outra", b"b" * 100, chave=outra)), None,
             "signed with another key"),
            ("versão antiga", dict(endpoint=self.publicar("antiga", b"c" * 100, comentario="version:1.67.0")), None,
             "not for version 1.69.0"),
            ("pacote em http", dict(endpoint=self.publicar("http", b"d", url=http_url)), None, "only uses https"),
            ("redirecionado para http", dict(endpoint=self.publicar("redir", b"e", url=self.srv.url("/redireciona.deb"))),
             None, "only uses https"),
            ("CA desconhecida", dict(endpoint=self.publicar("ca", b"f"), ca=False), None, "network failure"),
        ]
        for nome, kw, adulterar, erro in casos:
            with self.subTest(nome):
                if adulterar:
                    self.srv.answers[f"/{adulterar}.deb"] = (200, {}, b"a" * 99 + b"X")
                k, fake_log = self.iniciar(**kw)
                e = self.estado_final(k)
                self.assertEqual(e["status"]["tipo"], "falhou", e)
                self.assertIn(erro, e["status"]["detalhe"])
                k.close()
                self.assertFalse(os.path.exists(fake_log))

    def test_respostas_do_feed(self):
        self.srv.answers["/vazio.json"] = (204, {}, b"")
        self.srv.answers["/erro.json"] = (503, {}, b"fora")
        grande = b'{"version":"1.69.0","notes":"' + b"x" * (1 << 20) + b'"}'
        self.srv.answers["/grande.json"] = (200, {}, grande)

        def sem_tamanho(h):
            h.send_response(200)
            h.send_header("Connection", "close")
            h.end_headers()
            h.wfile.write(grande)
        self.srv.answers["/grande-sem-tamanho.json"] = sem_tamanho
        casos = [("/vazio.json", {"tipo": "atualizado"}),
                 ("/erro.json", {"tipo": "falhou", "detalhe": "update check failed with status: 503"}),
                 ("/grande.json", {"tipo": "falhou", "detalhe": "the answer is larger than 1048576 bytes"}),
                 ("/grande-sem-tamanho.json",
                  {"tipo": "falhou", "detalhe": "the answer is larger than 1048576 bytes"})]
        for endpoint, status in casos:
            with self.subTest(endpoint):
                k, _ = self.iniciar(endpoint)
                self.assertEqual(self.estado_final(k)["status"], status)
                k.close()

    def test_textos_do_feed_sao_limitados_e_escapados_no_log(self):
        longa = "1.69.0-" + "a" * 1_000_000
        self.srv.answers["/versao-longa.json"] = (200, {}, json.dumps({"version": longa}).encode())
        falsa = "9.9.9\n[updater] versão 9.9.9 baixada"
        self.srv.answers["/linha-falsa.json"] = (200, {}, json.dumps({"version": falsa}).encode())
        # The escaped form is what the log shows.
        casos = [("/versao-longa.json", "the release description's \"version\" field is longer than 256 bytes",
                  "longer than 256 bytes"),
                 ("/linha-falsa.json", "the announced version is not valid: " + falsa,
                  "9.9.9\\n[updater] versão 9.9.9 baixada")]
        for endpoint, detalhe, no_log in casos:
            with self.subTest(endpoint):
                k, _ = self.iniciar(endpoint)
                e = self.estado_final(k)
                self.assertEqual(e["status"], {"tipo": "falhou", "detalhe": detalhe})
                self.assertIsNone(e["aviso"])
                log = k.log()
                self.assertLess(len(log), 100_000)
                self.assertNotIn("\n[updater] versão 9.9.9 baixada", log)
                self.assertIn(no_log, log)
                registro = os.path.join(k.data_dir, "atualizacao.json")
                self.assertLess(os.path.getsize(registro), 4096)
                k.close()

    def test_versao_guardada_so_cede_a_uma_posterior(self):
        novo, velho = fazer_deb(self.pasta, "v170", "1.70.0"), fazer_deb(self.pasta, "v169")
        self.publicar("v170", novo, versao="1.70.0")
        self.publicar("v169", velho)
        k, fake_log = self.iniciar("/corrente.json")
        self.srv.answers["/corrente.json"] = self.srv.answers["/v170.json"]
        self.assertEqual(self.estado_final(k)["status"], {"tipo": "instalada", "versao": "1.70.0"})
        # The older feed, replayed with its valid signature.
        self.srv.answers["/corrente.json"] = self.srv.answers["/v169.json"]
        self.assertEqual(self.estado_final(k)["status"], {"tipo": "instalada", "versao": "1.70.0"})
        self.assertIn("[updater] versão 1.69.0 ignorada: a 1.70.0 já está baixada", k.log())
        self.assertNotIn("/v169.deb", self.srv.requests)
        linha = self.reiniciar(k, fake_log)[0]
        self.assertEqual(os.path.basename(linha["argv"][0]), "Kelvaro-1.70.0-installer.deb")
        self.assertEqual(linha["sha256"], hashlib.sha256(novo).hexdigest())

    def test_download_lento_acaba_no_prazo_do_seu_tamanho(self):
        pacote = b"!<arch>\n" + os.urandom(256 * 1024 - 8)
        self.publicar("lento", pacote)

        def aos_poucos(h):
            # 20 KiB/s, well above any speed floor: the whole would take 13 s.
            h.send_response(200)
            h.send_header("Content-Length", str(len(pacote)))
            h.end_headers()
            try:
                for i in range(0, len(pacote), 1024):
                    h.wfile.write(pacote[i:i + 1024])
                    time.sleep(0.05)
            except OSError:
                pass  # the client gave up
        self.srv.answers["/lento.deb"] = aos_poucos
        # 0.5 s plus the announced size at 1 MiB/s: 0.75 s.
        k, fake_log = self.iniciar("/lento.json", env={"KELVARO_UPDATE_DEADLINE_MS": "500",
                                                      "KELVARO_UPDATE_DEADLINE_RATE": str(1 << 20)})
        e = self.estado_final(k)
        self.assertEqual(e["status"], {"tipo": "falhou", "detalhe": "the download did not finish within 1 s"})
        self.assertFalse(os.path.exists(fake_log))
        # The updater is free again: a new check reaches the server.
        antes = self.srv.requests.count("/lento.json")
        self.assertEqual(k.invoke("kl_update_check", {}), ("ok", None))
        wait_for(lambda: self.srv.requests.count("/lento.json") > antes, timeout=30, what="a new check")

    def test_sob_automacao_sem_endereco_nada_vai_para_a_rede(self):
        k = Kelvaro()
        self.addCleanup(k.close)
        antes = len(self.srv.requests)
        self.assertEqual(k.invoke("kl_update_check", {}), ("ok", None))
        wait_for(lambda: k.invoke("kl_update_state", {})[1]["status"]["tipo"] == "falhou", what="the refusal")
        e = k.invoke("kl_update_state", {})[1]
        self.assertEqual(e["status"]["detalhe"], "the updater does not use the network under automation")
        self.assertFalse(e["pode_instalar"])
        self.assertEqual(len(self.srv.requests), antes)
        self.assertEqual(k.invoke("kl_update_install", {}),
                         ("err", "Install the new version from the website: https://kelvaro.app"))
        self.assertEqual(k.invoke("kl_update_restart", {}), ("err", "No installed update to apply."))
        self.assertEqual(k.invoke("kl_update_dismiss", {}), ("ok", None))


if __name__ == "__main__":
    unittest.main()
