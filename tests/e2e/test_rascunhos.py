"""Drafts on a forced close and a forced quit: the page is frozen (it never
acknowledges), the user confirms the native question, and the last draft the
page sent reaches the disk before the window goes; the next start offers
exactly what the page sent."""
import hashlib
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import Kelvaro, allow_editing, close_from_the_menu, confirm_question, end_frozen, freeze_page, wait_for


def draft_file(data_dir, path):
    return os.path.join(data_dir, "rascunhos", hashlib.sha256(path.encode()).hexdigest()[:16] + ".json")


class ForcedCloseDraftsTest(unittest.TestCase):
    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="kl-e2e-files-")
        self.edited = os.path.join(self.files, "editado.txt")
        self.other = os.path.join(self.files, "sem-rascunho.txt")
        for p in (self.edited, self.other):
            with open(p, "w") as f:
                f.write("no disco\n")
        self.kept = tempfile.mkdtemp(prefix="kl-e2e-kept-")
        self.frozen = None

    def tearDown(self):
        if self.frozen:
            end_frozen(self.frozen)
        shutil.rmtree(self.files, ignore_errors=True)
        shutil.rmtree(self.kept, ignore_errors=True)

    def edit_with_pending_draft(self, k):
        """What the page's edit mode does: the claim (the user allows it),
        a draft after typing, both tabs reported unsaved; the second tab never
        sent a draft."""
        k.js("window.__VITRAL__.core.invoke('kl_edit_begin', {path: arguments[0], raiz: null})"
             ".then(v => window.__begin = ['ok', v], e => window.__begin = ['err', e]); return true;", self.edited)
        allow_editing(k)
        wait_for(lambda: k.js("return window.__begin || null;") is not None, what="edit claim")
        self.assertEqual(k.js("return window.__begin;"), ["ok", None])
        self.assertEqual(k.invoke("kl_draft_save", {"path": self.edited, "texto": "texto não salvo\n",
                                                     "base_hash": "", "descartado": False}), ("ok", None))
        for p in (self.edited, self.other):
            self.assertEqual(k.invoke("kl_set_dirty", {"path": p, "valor": True}), ("ok", None))
        # The file written by the save is set aside: what comes back must be
        # the handshake's own write of the pending draft.
        os.remove(draft_file(k.data_dir, self.edited))
        self.frozen = freeze_page(k)

    def keep_drafts(self, k):
        shutil.copytree(os.path.join(k.data_dir, "rascunhos"), os.path.join(self.kept, "rascunhos"))

    def next_start_offers(self, descartado):
        def lay_out(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            shutil.copytree(os.path.join(self.kept, "rascunhos"), os.path.join(k.data_dir, "rascunhos"))
        k = Kelvaro(args=(self.edited, self.other), before_start=lay_out)
        try:
            status, draft = k.invoke("kl_draft_get", {"path": self.edited})
            self.assertEqual(status, "ok")
            self.assertEqual(draft["texto"], "texto não salvo\n")
            self.assertEqual(draft["path"], self.edited)
            self.assertEqual(draft["descartado"], descartado)
            self.assertEqual(k.invoke("kl_draft_get", {"path": self.other}), ("ok", None))
        finally:
            k.close()

    def test_forced_close_writes_the_pending_draft_before_the_window_goes(self):
        k = Kelvaro(args=(self.edited, self.other))
        try:
            self.edit_with_pending_draft(k)
            close_from_the_menu(k)
            confirm_question(k, "Unsaved changes")
            wait_for(lambda: "[escrita] main: 1 rascunho(s) gravado(s) antes do Fechar sem resposta" in k.log(),
                     what="drafts line")
            self.assertTrue(os.path.exists(draft_file(k.data_dir, self.edited)))
            self.assertFalse(os.path.exists(draft_file(k.data_dir, self.other)))
            self.keep_drafts(k)
        finally:
            k.close()
        self.next_start_offers(descartado=False)

    def test_forced_quit_writes_the_pending_draft_before_the_program_ends(self):
        k = Kelvaro(args=(self.edited, self.other))
        try:
            self.edit_with_pending_draft(k)
            os.kill(k.pid(), signal.SIGTERM)
            wait_for(lambda: "[escrita] sair: 2 aba(s) suja(s), perguntando a main" in k.log(), what="quit request")
            confirm_question(k, "Unsaved changes")
            wait_for(lambda: "[escrita] main: 1 rascunho(s) gravado(s) antes do Sair sem resposta" in k.log(),
                     what="drafts line")
            wait_for(lambda: "[escrita] saída confirmada com abas sujas" in k.log(), what="quit confirmed")
            self.assertTrue(os.path.exists(draft_file(k.data_dir, self.edited)))
            self.keep_drafts(k)
        finally:
            k.close()
        self.next_start_offers(descartado=False)


if __name__ == "__main__":
    unittest.main()
