// The texts the marks panel copies: a plain list and a Markdown brief for an
// AI assistant, plus the suggestions a tab can send to the host's .patch
// builder. Built from the tabs' model (marks, text, paths), never from the
// rendered document; a sensitive file's exports hold no line of it.

import { tr } from '../nucleo/i18n.js';
import { classify } from './catalog.js';
import { linhasDe, inteiro, ehLonga } from './ancoras.js';
import { erroDaPonte } from '../ponte/ponte.js';

export function ehSensivel(tab) {
  return !!tab && tab.sensivel === true;
}

export function ordenarPorLinha(lista) {
  return [...lista].sort(
    (a, b) => inteiro(a.anchor.line) - inteiro(b.anchor.line) || inteiro(a.anchor.endLine) - inteiro(b.anchor.endLine),
  );
}

function comAncora(tab) {
  return (Array.isArray(tab && tab.marcas.marks) ? tab.marcas.marks : []).filter((m) => m && m.anchor && typeof m.anchor === 'object');
}

function localizadas(tab) {
  return ordenarPorLinha(comAncora(tab).filter((m) => m.orphan !== true));
}

function naoLocalizadas(tab) {
  return ordenarPorLinha(comAncora(tab).filter((m) => m.orphan === true));
}

function semBarrasNoFim(s) {
  return String(s).replace(/[\\/]+$/, '');
}

export function relDe(tab) {
  const caminho = String((tab && (tab.marcas.marksPath || tab.path)) || '');
  const raiz = tab && tab.repoRoot ? semBarrasNoFim(tab.repoRoot) : '';
  if (raiz && caminho.length > raiz.length + 1 && caminho.startsWith(raiz)) {
    const sep = caminho.charAt(raiz.length);
    if (sep === '/' || sep === '\\') return caminho.slice(raiz.length + 1).replace(/\\/g, '/');
  }
  return String((tab && tab.path) || '');
}

// One backtick longer than the longest run inside, at least three: nothing
// in the content can close it.
export function cerca(conteudo) {
  let maior = 0;
  for (const run of String(conteudo).match(/`+/g) || []) maior = Math.max(maior, run.length);
  return '`'.repeat(Math.max(3, maior + 1));
}

function faixaLista(a) {
  const ini = inteiro(a.line);
  const fim = inteiro(a.endLine);
  return ini === fim ? String(ini) : ini + '-' + fim;
}

function faixaBreve(a) {
  const ini = inteiro(a.line);
  const fim = inteiro(a.endLine);
  return ini === fim ? 'L' + ini : 'L' + ini + '–L' + fim;
}

const QUEBRA = /\r\n|\r|\n/;

export function copiarComoLista(abas) {
  const entradas = [];
  for (const tab of abas || []) {
    if (comAncora(tab).length === 0) continue;
    const nome = relDe(tab);
    const sens = ehSensivel(tab);
    for (const m of localizadas(tab)) {
      let e = nome + ':' + faixaLista(m.anchor);
      const nota = String(m.note ?? '');
      if (nota !== '') {
        const [primeira, ...resto] = nota.split(QUEBRA);
        e += ' — ' + primeira;
        for (const l of resto) e += '\n    ' + l;
      }
      if (typeof m.suggestion === 'string' && !sens) {
        e += '\n    ' + tr('marks.listSuggestion');
        for (const l of m.suggestion.split(QUEBRA)) e += '\n    | ' + l;
      }
      entradas.push(e);
    }
    for (const m of naoLocalizadas(tab)) {
      let e = tr('marks.listOrphan') + ' ' + nome + ':~' + inteiro(m.anchor.line) + ' — ';
      const exact = Array.isArray(m.anchor.exact) ? m.anchor.exact : [];
      if (!sens && exact.length > 0) e += tr('marks.listOriginal') + ': "' + exact[0] + '"';
      else e += String(m.note ?? '').split(QUEBRA).join(' ');
      entradas.push(e);
    }
  }
  return entradas.join('\n');
}

function textoGuardado(a) {
  const exact = Array.isArray(a.exact) ? a.exact : [];
  return (ehLonga(a) ? [exact[0], '…', exact[2]] : exact).join('\n');
}

function linguagemDe(tab) {
  const nome = (tab && tab.name) || String((tab && tab.path) || '').split(/[\\/]/).pop() || '';
  return classify(nome).lang || 'plaintext';
}

export function copiarParaIA(abas) {
  const partes = [tr('marks.aiHeader')];
  const orfas = [];
  for (const tab of abas || []) {
    if (comAncora(tab).length === 0) continue;
    const nome = relDe(tab);
    const sens = ehSensivel(tab);
    for (const m of naoLocalizadas(tab)) orfas.push({ m, nome, sens });
    const marcas = localizadas(tab);
    if (marcas.length === 0) continue;
    const titulo = '### ' + nome;
    if (sens) {
      const linhas = marcas.map((m) => {
        const nota = String(m.note ?? '');
        return nome + ':' + faixaLista(m.anchor) + (nota !== '' ? ' — ' + nota : '');
      });
      partes.push(titulo + '\n\n' + linhas.join('\n'));
      continue;
    }
    const L = linhasDe(typeof tab.text === 'string' ? tab.text : '');
    const lang = linguagemDe(tab);
    const blocos = marcas.map((m) => {
      const ini = inteiro(m.anchor.line);
      const fim = inteiro(m.anchor.endLine);
      const de = Math.max(1, ini - 2);
      const ate = Math.min(L.length, fim + 2);
      const largura = String(ate).length;
      const numeradas = [];
      for (let n = de; n <= ate; n++) {
        let l = String(n).padStart(largura, ' ') + ' | ' + (L[n - 1] ?? '');
        if (n >= ini && n <= fim) l += '  ' + tr('marks.aiMarked');
        numeradas.push(l);
      }
      const corpo = numeradas.join('\n');
      const c = cerca(corpo);
      const nota = String(m.note ?? '');
      let b = '**' + faixaBreve(m.anchor) + '**' + (nota !== '' ? ' — ' + nota : '') + '\n' + c + lang + '\n' + corpo + '\n' + c;
      if (typeof m.suggestion === 'string') {
        const atuais = [];
        for (let n = ini; n <= fim; n++) atuais.push('- ' + (L[n - 1] ?? ''));
        const diff = [...atuais, ...m.suggestion.split(QUEBRA).map((l) => '+ ' + l)].join('\n');
        const cd = cerca(diff);
        b += '\n' + tr('marks.aiSuggestion') + '\n' + cd + 'diff\n' + diff + '\n' + cd;
      }
      return b;
    });
    partes.push([titulo, ...blocos].join('\n\n'));
  }
  if (orfas.length > 0) {
    const itens = orfas.map(({ m, nome, sens }) => {
      const nota = String(m.note ?? '');
      let e = '- ' + nome + ':~' + inteiro(m.anchor.line) + (nota !== '' ? ' — ' + nota : '');
      const exact = Array.isArray(m.anchor.exact) ? m.anchor.exact : [];
      if (!sens && exact.length > 0) {
        const t = textoGuardado(m.anchor);
        const c = cerca(t);
        e += '\n\n' + c + '\n' + t + '\n' + c;
      }
      return e;
    });
    partes.push(['### ' + tr('marks.orphans.title'), ...itens].join('\n\n'));
  }
  return partes.length > 1 ? partes.join('\n\n') + '\n' : '';
}

export function sugestoesDoPatch(tab) {
  if (!tab || ehSensivel(tab)) return [];
  return localizadas(tab)
    .filter((m) => m.suggestion !== null && m.suggestion !== undefined)
    .map((m) => ({
      line: inteiro(m.anchor.line),
      endLine: inteiro(m.anchor.endLine),
      suggestion: String(m.suggestion),
      exact: Array.isArray(m.anchor.exact) ? [...m.anchor.exact] : [],
    }));
}

export function erroDoPatch(err) {
  const { tipo, mensagem } = erroDaPonte(err);
  if (tipo === 'codificacao') return tr('marks.patchEncoding');
  return tr('marks.patchFailed', { erro: mensagem });
}
