// stand-in until tree lands: folders handed to the tree are only remembered
// as recent entries by the real tree; here nothing shows them.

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
