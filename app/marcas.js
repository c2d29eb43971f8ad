// Placeholder until marks exist: tabs carry none.

export async function carregarMarcas() {}
export function pintarMarcas() {}
export function sincronizarPopoverMarca() {}
export function reancorarNivel1() {
  return false;
}
