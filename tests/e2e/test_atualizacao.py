"""The updater's whole cycle against an HTTPS server on 127.0.0.1: the feed,
the download, the signature, and the hand-over to the installer at exit.
Nothing here reaches beyond loopback."""
import base64
import hashlib
import json
import os
import shutil
import sys
import tempfile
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
                primeira_passada_ms=3600000):
        """`prefs` is written as the profile's prefs.json; the background pass,
        whose check is the scheduled one, starts after `primeira_passada_ms`."""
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
        k = Kelvaro(args=list(args), before_start=preparar)
        self.addCleanup(k.close)
        return k, fake_log

    def publicar(self, nome, pacote, comentario=None, url=None, chave=None):
        assinatura = (chave or self.chave).assinar(pacote, comentario or f"timestamp:1 version:{VERSAO}")
        feed = {"version": VERSAO, "notes": "n", "pub_date": "2026-01-01T00:00:00Z",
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

    def test_ciclo_completo_ate_o_instalador_com_reinicio(self):
        pacote = b"!<arch>\n" + os.urandom(4096)
        k, fake_log = self.iniciar(self.publicar("bom", pacote))
        e = self.estado_final(k)
        self.assertEqual(e["status"], {"tipo": "instalada", "versao": VERSAO})
        self.assertEqual(e["aviso"], {"tipo": "instalada", "versao": VERSAO})
        self.assertTrue(e["pode_instalar"])
        self.assertIn(f"[updater] versão {VERSAO} baixada", k.log())
        self.assertFalse(os.path.exists(fake_log))  # nothing runs before the exit
        try:
            k.invoke("kl_update_restart", {})
        except Exception:
            pass  # the program may end before it answers
        wait_for(lambda: os.path.exists(fake_log) and len(open(fake_log).readlines()) >= 2, timeout=30,
                 what="the installer and the relaunch")
        linhas = [json.loads(l) for l in open(fake_log)]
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
        k, fake_log = self.iniciar(self.publicar("faixa", b"!<arch>\n" + os.urandom(2048)), args=[doc],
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
