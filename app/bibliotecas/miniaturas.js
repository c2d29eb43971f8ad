// Small drawings under the preferences that change what a document looks
// like, one per value, so the reader sees the effect before trying it. They
// use the page's colour variables and follow the theme, except the theme
// drawings, which always show light and dark.

const abrir = '<svg viewBox="0 0 76 52" width="76" height="52" role="presentation" focusable="false">';
const fechar = '</svg>';
const moldura = '<rect x="0.5" y="0.5" width="75" height="51" rx="5" fill="var(--card)" stroke="var(--line-strong)"/>';

function linha(x, y, w, cor = 'var(--txt-2)', opacidade = 0.55) {
  return `<rect x="${x}" y="${y}" width="${w}" height="3" rx="1.5" fill="${cor}" opacity="${opacidade}"/>`;
}

function paragrafo(x, y, larguras, cor, opacidade) {
  return larguras.map((w, i) => linha(x, y + i * 6, w, cor, opacidade)).join('');
}

const svg = (...partes) => abrir + partes.join('') + fechar;

const CLARO = { fundo: '#ffffff', borda: '#d8dee6', texto: '#3d444d', tokens: ['#cf222e', '#0550ae', '#116329'] };
const ESCURO = { fundo: '#1c2128', borda: '#39414a', texto: '#adbac7', tokens: ['#ff7b72', '#79c0ff', '#7ee787'] };

function documento(c) {
  return `<rect x="0.5" y="0.5" width="75" height="51" rx="5" fill="${c.fundo}" stroke="${c.borda}"/>` +
    linha(8, 8, 34, c.texto, 0.9) + paragrafo(8, 18, [58, 52, 60, 40], c.texto, 0.55);
}

function codigo(c) {
  const [a, b, d] = c.tokens;
  return `<rect x="0.5" y="0.5" width="75" height="51" rx="5" fill="${c.fundo}" stroke="${c.borda}"/>` +
    linha(8, 9, 12, a, 1) + linha(22, 9, 26, b, 1) +
    linha(14, 17, 18, d, 1) + linha(34, 17, 22, c.texto, 0.7) +
    linha(14, 25, 10, a, 1) + linha(26, 25, 30, b, 1) +
    linha(8, 33, 8, c.texto, 0.7) + linha(8, 41, 36, d, 1);
}

// Light whole, dark over the right half, and a divider between them.
function dividido(desenho, id) {
  return `<defs><clipPath id="${id}"><rect x="38" y="0" width="38" height="52"/></clipPath></defs>` +
    desenho(CLARO) + `<g clip-path="url(#${id})">${desenho(ESCURO)}</g>` +
    `<rect x="37.5" y="1" width="1" height="50" fill="${CLARO.borda}"/>`;
}

const barraLateral = (arquivosAvulsos) =>
  '<rect x="1" y="1" width="24" height="50" rx="4" fill="var(--card-2)"/>' +
  linha(5, 8, 14, 'var(--green-hi)', 0.9) + paragrafo(9, 15, [12, 10, 12], 'var(--txt-2)', 0.55) +
  (arquivosAvulsos ? paragrafo(5, 36, [14, 12], 'var(--blue)', 0.8) : '') +
  paragrafo(31, 9, [38, 34, 40, 30, 36, 26], 'var(--txt-2)', 0.55);

const texto = paragrafo(8, 10, [58, 52, 60, 46, 56, 38]);

export const THUMBS = Object.freeze({
  'kl-theme': [
    { valor: 'sistema', svg: svg(dividido(documento, 'klThumbTema')) },
    { valor: 'light', svg: svg(documento(CLARO)) },
    { valor: 'dark', svg: svg(documento(ESCURO)) },
  ],
  'kl-code-theme': [
    { valor: 'auto', svg: svg(dividido(codigo, 'klThumbCodigo')) },
    { valor: 'light', svg: svg(codigo(CLARO)) },
    { valor: 'dark', svg: svg(codigo(ESCURO)) },
  ],
  'kl-wrap': [
    {
      valor: 'off',
      svg: svg(moldura, '<svg x="0" y="0" width="75" height="52">', linha(8, 10, 90), '</svg>', linha(8, 16, 30),
        '<rect x="8" y="44" width="40" height="3" rx="1.5" fill="var(--txt-2)" opacity="0.35"/>'),
    },
    { valor: 'on', svg: svg(moldura, paragrafo(8, 10, [60, 60, 60, 36])) },
  ],
  'kl-images': [
    {
      valor: 'off',
      svg: svg(moldura, '<rect x="14" y="10" width="48" height="32" rx="3" fill="none" stroke="var(--txt-2)" stroke-dasharray="3 2" opacity="0.6"/>',
        linha(22, 25, 32, 'var(--txt-2)', 0.3)),
    },
    {
      valor: 'on',
      svg: svg(moldura, '<rect x="14" y="10" width="48" height="32" rx="3" fill="var(--card-2)" stroke="var(--line-strong)"/>',
        '<path d="M15 41 L32 24 L44 34 L50 29 L61 41 Z" fill="var(--green-line)"/>',
        '<circle cx="52" cy="18" r="4" fill="var(--green-hi)"/>'),
    },
  ],
  'kl-link-url': [
    { valor: 'off', svg: svg(moldura, texto) },
    {
      valor: 'on',
      svg: svg(moldura, texto, '<rect x="20" y="22" width="30" height="3" rx="1.5" fill="var(--blue)"/>',
        '<rect x="20" y="26" width="30" height="1" fill="var(--blue)"/>'),
    },
  ],
  'kl-link-file': [
    { valor: 'off', svg: svg(moldura, texto) },
    {
      valor: 'on',
      svg: svg(moldura, texto, '<rect x="17" y="19" width="36" height="9" rx="2" fill="var(--green-hi)" opacity="0.35" stroke="var(--green-line)"/>',
        '<rect x="20" y="22" width="30" height="3" rx="1.5" fill="var(--green-line)"/>'),
    },
  ],
  'kl-outline-v2': [
    { valor: 'off', svg: svg(moldura, texto) },
    {
      valor: 'on',
      svg: svg(moldura, '<rect x="1" y="1" width="22" height="50" rx="4" fill="var(--card-2)"/>',
        linha(5, 8, 14, 'var(--green-hi)', 0.9), paragrafo(7, 15, [12, 10, 12, 9]),
        paragrafo(29, 10, [40, 36, 42, 30, 38, 26])),
    },
  ],
  'kl-tree-files': [
    { valor: 'off', svg: svg(moldura, barraLateral(false)) },
    { valor: 'on', svg: svg(moldura, barraLateral(true)) },
  ],
  'kl-tree-open': [
    {
      valor: 'off',
      svg: svg(moldura, '<rect x="1" y="1" width="5" height="50" rx="2" fill="var(--card-2)"/>',
        paragrafo(12, 10, [56, 50, 58, 44, 54, 36])),
    },
    { valor: 'on', svg: svg(moldura, barraLateral(false)) },
  ],
  'kl-open-target': [
    {
      valor: 'tab',
      svg: svg(moldura, '<rect x="1" y="1" width="74" height="9" fill="var(--card-2)"/>',
        '<rect x="4" y="3" width="18" height="7" rx="2" fill="var(--txt-2)" opacity="0.3"/>',
        '<rect x="24" y="3" width="18" height="7" rx="2" fill="var(--green-hi)"/>', paragrafo(8, 17, [58, 52, 60, 40])),
    },
    {
      valor: 'window',
      svg: svg('<rect x="4" y="4" width="44" height="32" rx="4" fill="var(--card)" stroke="var(--line-strong)"/>',
        paragrafo(9, 12, [30, 26]),
        '<rect x="26" y="16" width="46" height="32" rx="4" fill="var(--card)" stroke="var(--green-line)"/>',
        '<rect x="26" y="16" width="46" height="6" rx="3" fill="var(--green-hi)" opacity="0.6"/>', paragrafo(31, 27, [34, 30, 36])),
    },
  ],
});
