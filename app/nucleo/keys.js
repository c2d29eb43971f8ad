// Local-storage keys shared between modules. The preferences panel builds
// its table from these while it loads, so they live in a module that imports
// nothing and is therefore evaluated before any module that reads it.
//
// The host's preferences as the page knows them, one row each, in the order
// of their switches in the preferences window. The host declares the same
// ones in its own table (src/prefs/registro.hpp), and a page test holds the
// two together. Never written to local storage: the host's prefs.json is their
// truth, and the page only mirrors them.
// - `chave`: the store's key and the panel's data-pref; `nome`, its name in
//   KL_KEYS. The editor's record and its two switches are parts (`parte`) of
//   one store key (`loja`), since the host sets the three together.
// - `comando` sets it; `padrao` is the host's default.
// - `resposta` and `campo`: where the host's answer carries it, a field of
//   kl_get_system_prefs ('sistema') or of the update state ('atualizador'),
//   or its own reading command ('propria', `campo` naming it).
// - `linha`: its switch in the preferences window, added to the section
//   `secao` with the texts `rotulo` and `dica` (i18n keys); `sub` indents
//   it, `depende` names the switch it is greyed out without, and `nota` is the
//   hint under it (an id, with its fixed text or empty for its feature).
// - `recusa`: the text of a refusal, when the host's own is not enough.
// - `dono`: the feature that keeps and draws it instead of the store.
export const PREFS_DO_HOST = Object.freeze(
  [
    {
      nome: 'QUIT',
      chave: 'kl-quit-on-last-close',
      comando: 'kl_set_quit_on_last_close',
      padrao: false,
      resposta: 'propria',
      campo: 'kl_get_quit_on_last_close',
      recusa: 'settings.quitOnLastClose.failed',
      linha: { id: 'setQuitOnLastClose', secao: 'setQuitSec', rotulo: 'settings.quitOnLastClose', dica: 'settings.quitOnLastClose.title' },
    },
    {
      nome: 'LOGIN',
      chave: 'kl-login',
      comando: 'kl_set_login',
      padrao: false,
      resposta: 'sistema',
      campo: 'login',
      linha: { id: 'setLogin', secao: 'setSystemSec', rotulo: 'settings.login', dica: 'settings.login.title' },
    },
    {
      nome: 'LOGIN_MIN',
      chave: 'kl-login-minimizado',
      comando: 'kl_set_login_minimizado',
      padrao: false,
      resposta: 'sistema',
      campo: 'login_minimizado',
      linha: {
        id: 'setLoginMin',
        secao: 'setSystemSec',
        rotulo: 'settings.loginMinimized',
        dica: 'settings.loginMinimized.title',
        sub: true,
        depende: 'kl-login',
      },
    },
    {
      nome: 'DOCK',
      chave: 'kl-dock',
      comando: 'kl_set_dock',
      padrao: true,
      resposta: 'sistema',
      campo: 'dock',
      linha: { id: 'setDock', secao: 'setSystemSec', rotulo: 'settings.dock', dica: 'settings.dock.title' },
    },
    {
      nome: 'MENUBAR',
      chave: 'kl-menubar',
      comando: 'kl_set_menubar',
      padrao: true,
      resposta: 'sistema',
      campo: 'barra',
      linha: { id: 'setMenubar', secao: 'setSystemSec', rotulo: 'settings.menubar', dica: 'settings.menubar.title' },
    },
    {
      nome: 'UPDATE_CHECK',
      chave: 'kl-update-check',
      comando: 'kl_set_update_check',
      padrao: true,
      resposta: 'atualizador',
      campo: 'verificar',
      linha: {
        id: 'setUpdateCheck',
        secao: 'setUpdatePrefsSec',
        rotulo: 'settings.updateCheck',
        nota: { id: 'updCheckHint', texto: 'settings.updateCheck.hint' },
      },
    },
    {
      nome: 'UPDATE_AUTO',
      chave: 'kl-update-auto',
      comando: 'kl_set_update_auto',
      padrao: true,
      resposta: 'atualizador',
      campo: 'automatico',
      linha: { id: 'setUpdateAuto', secao: 'setUpdatePrefsSec', rotulo: 'settings.updateAuto', nota: { id: 'updAutoHint' } },
    },
    {
      nome: 'UPDATE_NOTIFY',
      chave: 'kl-update-notify',
      comando: 'kl_set_update_notify',
      padrao: true,
      resposta: 'atualizador',
      campo: 'avisar',
      linha: { id: 'setUpdateNotify', secao: 'setUpdatePrefsSec', rotulo: 'settings.updateNotify', nota: { id: 'updNotifyHint' } },
    },
    { loja: 'kl-editor', parte: 'editor', comando: 'kl_set_editor_prefs', padrao: null, resposta: 'sistema', campo: 'editor' },
    {
      nome: 'EDITOR_ASK',
      chave: 'kl-editor-ask',
      loja: 'kl-editor',
      parte: 'perguntar',
      comando: 'kl_set_editor_prefs',
      padrao: false,
      resposta: 'sistema',
      campo: 'editor_perguntar',
      linha: { id: 'setEditorAsk', secao: 'setEditorSec', rotulo: 'settings.editor.ask' },
    },
    {
      nome: 'EDITOR_PROJECT',
      chave: 'kl-editor-project',
      loja: 'kl-editor',
      parte: 'projeto',
      comando: 'kl_set_editor_prefs',
      padrao: false,
      resposta: 'sistema',
      campo: 'abrir_projeto',
      linha: { id: 'setEditorProject', secao: 'setEditorSec', rotulo: 'settings.editor.project' },
    },
    { dono: 'edicao', comando: 'kl_set_edit_enabled', padrao: false, resposta: 'sistema', campo: 'editar_habilitado' },
  ].map((p) => Object.freeze(p)),
);

export const KL_KEYS = Object.freeze({
  WRAP: 'kl-wrap',
  IMAGES: 'kl-images',
  URL_LINKS: 'kl-link-url',
  FILE_LINKS: 'kl-link-file',
  CLOSE_ON_LAST_TAB: 'kl-close-on-last-tab',
  THEME: 'kl-theme',
  CODE_THEME: 'kl-code-theme',
  OUTLINE: 'kl-outline-v2',
  OPEN_TARGET: 'kl-open-target',
  TREE_FILES: 'kl-tree-files',
  TREE_OPEN: 'kl-tree-open',
  PRINT_MARGIN: 'kl-print-margin',
  PRINT_SIZE: 'kl-print-size',
  PRINT_ORIENT: 'kl-print-orient',
  PRINT_NAME: 'kl-print-name',
  PRINT_PATH: 'kl-print-path',
  PRINT_STAMP: 'kl-print-stamp',
  PRINT_PAGE: 'kl-print-page',
  ...Object.fromEntries(PREFS_DO_HOST.filter((p) => p.nome).map((p) => [p.nome, p.chave])),
});
