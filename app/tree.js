// Placeholder until the folder tree exists: a folder handed to it is only
// logged, and no file is ever inside one of its roots.

export function treeMandaNaExibicao() {
  return false;
}
export function treeRoots() {
  return [];
}
export function treeCaminhoAtual() {
  return null;
}
export function dentroDeAlgumaRaiz() {
  return false;
}
export function mostrarTree() {}
export function treeArquivosFechados() {}
export async function abrirPasta(path) {
  console.info('[tree] pasta sem árvore ainda:', path);
}
