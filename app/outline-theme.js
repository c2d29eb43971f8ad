// stand-in until outline-theme lands.

export let outlinePref = true;

export function buildOutline() {}
export function initTheme() {}
export function themeEfetivo() {
  return 'dark';
}
export function applyTheme() {}
export function setThemePref() {}
export function setCodeTheme() {}
export function setOutlinePref(v) {
  outlinePref = !!v;
}
export function setOpenTarget() {}
export async function despachouParaJanelaNova() {
  return false;
}
