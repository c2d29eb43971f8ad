// Local-storage keys shared between modules. The preferences panel builds
// its table from these while it loads, so they live in a module that imports
// nothing and is therefore evaluated before any module that reads it.
//
// "Host" keys (from QUIT on) are never written to local storage: the host's
// prefs.json is their truth, the page only mirrors them, and the key is the
// preference's id in the panel (data-pref).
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
  QUIT: 'kl-quit-on-last-close',
  DOCK: 'kl-dock',
  MENUBAR: 'kl-menubar',
  LOGIN: 'kl-login',
  LOGIN_MIN: 'kl-login-minimizado',
  UPDATE_CHECK: 'kl-update-check',
  UPDATE_AUTO: 'kl-update-auto',
  UPDATE_NOTIFY: 'kl-update-notify',
  EDITOR_ASK: 'kl-editor-ask',
  EDITOR_PROJECT: 'kl-editor-project',
});
