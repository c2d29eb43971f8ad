// What runs over a document once it is on screen, in one ordered list. Each
// feature registers its pass in its set-up under one of the orders below, so
// the whole sequence reads here; the document view runs them after every
// render, the tabs after a kept document comes back.
//
// A pass gets the context { momento, doc, raiz } and decides from `momento`
// whether it has work:
//   'novo'    the document was laid out afresh as text or code
//   'previa'  the document's preview was built (HTML, SVG, CSS)
//   'edicao'  the document's editor was put on screen
//   'cache'   the document's kept elements came back (nothing was rendered)
//   'juntar'  the lower part of a long document joined the page
// `raiz` is the element holding the document.

export const MOMENTOS = Object.freeze(['novo', 'previa', 'edicao', 'cache', 'juntar']);

export const ORDEM_DOS_PASSOS = Object.freeze({
  // copiar: the copy buttons of code blocks.
  botoesDeCopiar: 10,
  // folding: the fold markers of the gutter.
  dobras: 20,
  // edicao: the footer of a differences tab.
  rodapeDoDiff: 30,
  // doc-view: links follow the preferences (where they open, images).
  links: 40,
  // doc-view: the source / formatted switch of the bar.
  botaoDeVista: 50,
  // marcas: the marks painted on their lines.
  marcas: 60,
  // sumario: the outline of the headings.
  sumario: 70,
});

const passos = [];

// Two passes under one order would run in whichever order they registered,
// which is the hidden sequence this list exists to remove: a wiring fault,
// as is one name under two orders. The same pass registered again under its
// own order (a page wired a second time) takes the place of the first, so it
// never runs twice.
export function registrarPasso({ nome, ordem, rodar } = {}) {
  if (typeof nome !== 'string' || nome === '') throw new Error('passo de render sem nome');
  if (typeof ordem !== 'number' || !Number.isFinite(ordem)) throw new Error(`passo ${nome}: ordem inválida`);
  if (typeof rodar !== 'function') throw new Error(`passo ${nome}: rodar não é uma função`);
  const outro = passos.find((p) => p.ordem === ordem || p.nome === nome);
  if (outro && (outro.nome !== nome || outro.ordem !== ordem)) {
    throw new Error(`passo ${nome} (ordem ${ordem}) repete o passo ${outro.nome} (ordem ${outro.ordem})`);
  }
  if (outro) passos.splice(passos.indexOf(outro), 1);
  const passo = { nome, ordem, rodar };
  passos.push(passo);
  passos.sort((a, b) => a.ordem - b.ordem);
  return () => {
    const i = passos.indexOf(passo);
    if (i !== -1) passos.splice(i, 1);
  };
}

export function rodarPassos(contexto) {
  if (!contexto || !MOMENTOS.includes(contexto.momento)) {
    throw new Error(`momento de render desconhecido: ${contexto && contexto.momento}`);
  }
  for (const p of [...passos]) p.rodar(contexto);
}

export function passosRegistrados() {
  return passos.map((p) => p.nome);
}
