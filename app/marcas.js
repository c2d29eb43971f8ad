// stand-in until marcas lands: tabs carry no marks yet.

export async function carregarMarcas() {}
export function pintarMarcas() {}
export function sincronizarPopoverMarca() {}
export function reancorarNivel1() {
  return false;
}
