// stand-in until folding lands: the line at the reading edge.

import { shell } from './dom.js';
import { bordaDeLeitura } from './abrir-editor.js';

export const FOLGA_BORDA_PX = 1;

export function linhaVisivel() {
  if (!shell) return null;
  const borda = bordaDeLeitura();
  for (const el of shell.querySelectorAll('.render:not(.md) .code-line')) {
    if (el.getBoundingClientRect().bottom > borda + FOLGA_BORDA_PX) return Number(el.dataset.ln);
  }
  return null;
}

export function setAoAplicarDobras() {}
