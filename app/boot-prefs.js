// Marks the preferences window before any module runs, so that the style
// sheet keeps the body invisible on the system background and the viewer's
// start screen never flashes there while the modules load. The preferences
// module removes the class once it has taken over the page.
(function () {
  'use strict';
  try {
    if (new URLSearchParams(window.location.search).has('prefs')) {
      document.documentElement.classList.add('prefs-carregando');
    }
  } catch (e) {
    // An unreadable address leaves the page in viewer mode.
  }
})();
