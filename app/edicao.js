// Placeholder until quick edit exists: no tab is ever in edit mode.

export function estaEmEdicao(tab) {
  return !!(tab && tab.editor);
}
export function edicaoSuja() {
  return false;
}
export async function confirmarDescarte() {
  return true;
}
export function encerrarEdicaoDaAba() {}
export async function ofertarRascunho() {
  return false;
}
export function recargaComEditor() {
  return false;
}
export async function avisarMovido() {
  return false;
}
