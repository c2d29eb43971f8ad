// Word completion on a long file. The editor's completion list filters and
// sorts the words its source offers on every key while it is open, and the
// source offers every word of the document: on a 10,000-line file that is
// some 15,000 words scored, and those that match sorted by collation, per
// key. Here the filter is handed only the words that can match the typed
// text, narrowed again as the text grows, and the sort compares through one
// collator made once; what the list offers, and its order, stay the same.

// Each character of the typed text, as the code points a word's character
// may be to match it: itself and its other case (the filter ignores case at
// a cost in score, never excludes for it).
export function alvosDe(texto) {
  const alvos = [];
  for (const ch of texto) {
    alvos.push([ch.codePointAt(0), ch.toUpperCase().codePointAt(0), ch.toLowerCase().codePointAt(0)]);
  }
  return alvos;
}

function casa(c, a) {
  return c === a[0] || c === a[1] || c === a[2];
}

// Whether `palavra` can match: one typed character matches only at a word's
// start; more match wherever they appear in order, adjacent or not. Every
// word the filter accepts passes, and a word that fails cannot be accepted.
export function podeCasar(palavra, alvos) {
  if (alvos.length === 0) return true;
  if (alvos.length === 1) return palavra.length > 0 && casa(palavra.codePointAt(0), alvos[0]);
  let k = 0;
  for (let i = 0; i < palavra.length;) {
    const c = palavra.codePointAt(i);
    if (casa(c, alvos[k]) && ++k === alvos.length) return true;
    i += c > 0xffff ? 2 : 1;
  }
  return false;
}

// The options that can match `texto`. From two characters on, a longer text
// matches a subset of what its start matched: the last narrowing is reused
// while the text grows.
function candidatas(todas, texto, anterior) {
  const alvos = alvosDe(texto);
  if (alvos.length === 0) return { alvos, opcoes: todas };
  const base =
    anterior && anterior.alvos.length >= 2 && texto.startsWith(anterior.texto) ? anterior.opcoes : todas;
  const opcoes = [];
  for (const o of base) if (podeCasar(o.label, alvos)) opcoes.push(o);
  return { alvos, opcoes };
}

function resultado(todas, valido, from, to, texto, anterior) {
  const c = candidatas(todas, texto, anterior);
  const visto = { texto, alvos: c.alvos, opcoes: c.opcoes };
  const r = {
    from,
    options: c.opcoes,
    // Called on every key that types into or takes back from the word:
    // while it is still a word, the list is narrowed again; otherwise the
    // source is asked anew, as it would be when the word stops being valid.
    update(_atual, de, ate, ctx) {
      const t = ctx.state.sliceDoc(de, ate);
      if (!valido.test(t)) return null;
      return resultado(todas, valido, de, ate, t, visto);
    },
  };
  if (to !== undefined) r.to = to;
  return r;
}

// Wraps a synchronous word source whose result carries a `validFor` pattern
// (the editor's any-word source): its words stay the candidates, each key
// hands the filter only those that can match.
export function fonteEstreitada(fonte) {
  return (ctx) => {
    const r = fonte(ctx);
    if (!r || !(r.validFor instanceof RegExp) || r.filter === false || typeof r.then === 'function') return r;
    const v = r.validFor;
    const valido = new RegExp('(?:' + v.source + ')$', v.flags.replace(/[gy]/g, ''));
    return resultado(r.options, valido, r.from, undefined, ctx.state.sliceDoc(r.from, ctx.pos), null);
  };
}

// The list's order among options of equal score: the collation the list
// uses by default, through one collator instead of one per comparison.
let colacao = null;

export function compararOpcoes(a, b) {
  if (!colacao) colacao = new Intl.Collator();
  return colacao.compare(a.sortText || a.label, b.sortText || b.label);
}
