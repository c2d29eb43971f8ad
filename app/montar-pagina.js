// The page's own wiring, host aside: the translation pass and every
// feature's listeners, in one order. The boot runs it before anything that
// talks to the host; a page test runs it to get the page a reader gets.

import { applyI18n } from './i18n.js';
import { setupBotoesDeAbrir } from './native.js';
import { setupAbas } from './tabs.js';
import { setupArrastoDeAbas } from './tabs-drag.js';
import { setupDocView } from './doc-view.js';
import { setupChrome } from './chrome.js';
import { setupSumario } from './outline-theme.js';
import { setupLinksCtxCopy } from './links-ctx-copy.js';
import { setupPrefsDoArmazenamento } from './settings.js';
import { setupPainelDeMarcas } from './marcas.js';
import { setupDobras } from './folding.js';
import { setupBusca } from './find.js';
import { setupAtalhos } from './atalhos.js';
import { setupArvore } from './tree.js';

export function setupPagina() {
  // The static shell carries Portuguese; an English page must not show it
  // for even one frame, and the start screen is copied translated
  // (setupAbas).
  applyI18n();
  // Listeners of one event on one element run in the order they were added:
  // this is the order the features were written against.
  setupDobras();
  setupBusca();
  setupSumario();
  setupPrefsDoArmazenamento();
  setupPainelDeMarcas();
  setupAtalhos();
  setupChrome();
  setupArvore();
  setupArrastoDeAbas();
  setupLinksCtxCopy();
  setupDocView();
  setupAbas();
  setupBotoesDeAbrir();
}
