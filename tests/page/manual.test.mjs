import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lerApp, montarPagina, urlDoModulo } from './ambiente.mjs';

const { resolverMarcadoresDoManual, PLATAFORMAS_DO_MANUAL } = await import(urlDoModulo('bibliotecas/manual-marcadores.js'));
montarPagina({ idioma: 'pt-BR' });
const { teclasDaPlataforma } = await import(urlDoModulo('nucleo/i18n.js'));

const resolver = (texto, plataforma) =>
  resolverMarcadoresDoManual(texto, { plataforma, rotular: teclasDaPlataforma });

test('markers resolve per platform', () => {
  // [text, mac, win, linux]
  const casos = [
    ['{{⌘⇧V}}', '`⌘⇧V`', '`Ctrl+Shift+V`', '`Ctrl+Shift+V`'],
    ['{{⌫|Delete}}', '`⌫`', '`Delete`', '`Delete`'],
    ['{{ ⌥← | Alt+Seta }}', '`⌥←`', '`Alt+Seta`', '`Alt+Seta`'],
    ['{{⌘1…9}} e {{⇧Enter}}', '`⌘1…9` e `⇧Enter`', '`Ctrl+1…9` e `Shift+Enter`', '`Ctrl+1…9` e `Shift+Enter`'],
    ['{{mac:A|pc:B}}', 'A', 'B', 'B'],
    ['{{mac:A}}', 'A', '', ''],
    ['{{win:W|linux:L|pc:P}}', '', 'W', 'L'],
    ['{{pc:A|pc:B}}', '', 'B', 'B'],
    ['{{pc: com espaços }}', '', ' com espaços ', ' com espaços '],
    ['app padrão{{linux: (só pelo .deb)|*: (no Linux, só pelo .deb)}}.', 'app padrão.', 'app padrão.', 'app padrão (só pelo .deb).'],
    // The first piece alone decides the kind: this is a shortcut with a literal form.
    ['{{⌘S|win:x}}', '`⌘S`', '`win:x`', '`win:x`'],
    ['{{versao}}', '{{versao}}', '{{versao}}', '{{versao}}'],
    ['{{⌘S', '{{⌘S', '{{⌘S', '{{⌘S'],
    ['{{⌘\nS}}', '{{⌘\nS}}', '{{⌘\nS}}', '{{⌘\nS}}'],
    ['{{{⌘S}}}', '{`⌘S`}', '{`Ctrl+S`}', '{`Ctrl+S`}'],
    ['sem marcadores', 'sem marcadores', 'sem marcadores', 'sem marcadores'],
  ];
  for (const [texto, mac, win, linux] of casos) {
    assert.equal(resolver(texto, 'mac'), mac, `mac ${texto}`);
    assert.equal(resolver(texto, 'win'), win, `win ${texto}`);
    assert.equal(resolver(texto, 'linux'), linux, `linux ${texto}`);
  }
});

test('the published copy shows the "*" variants, which the program never shows', () => {
  assert.equal(resolver('x{{linux: L|*: S}}', 'site'), 'x S');
  assert.equal(resolver('{{mac:A|pc:B}}', 'site'), 'B');
  assert.ok(Object.isFrozen(PLATAFORMAS_DO_MANUAL));
  assert.deepEqual([...PLATAFORMAS_DO_MANUAL].sort(), ['linux', 'mac', 'site', 'win']);
});

test('malformed variants and unknown platforms fail the whole resolution', () => {
  const falhas = [
    ['{{win:A|B}} e {{⌘S}}', 'linux', 'manual: variante sem sistema em {{win:A|B}}'],
    ['{{pc:A|android:B}}', 'win', 'manual: variante sem sistema em {{pc:A|android:B}}'],
    ['{{⌘S}}', 'bsd', 'manual: plataforma desconhecida: bsd'],
    ['texto', undefined, 'manual: plataforma desconhecida: undefined'],
  ];
  for (const [texto, plataforma, mensagem] of falhas) {
    assert.throws(() => resolver(texto, plataforma), { message: mensagem }, texto);
  }
});

const MANUAIS = { pt: lerApp('docs/manual.pt.md'), en: lerApp('docs/manual.en.md') };

const SECOES = {
  pt: [
    'Abrir arquivos e pastas', 'Abas', 'Ler com conforto', 'Encontrar o que interessa', 'Selecionar e copiar',
    'Imagens e links', 'Visualizar', 'Abrir no editor', 'Marcações', 'Edição rápida', 'O arquivo mudou no disco',
    'Imprimir', 'Várias janelas', 'Limites conhecidos', 'Solução de problemas', 'Privacidade', 'Atalhos de teclado',
  ],
  en: [
    'Opening files and folders', 'Tabs', 'Reading comfortably', 'Finding what matters', 'Selecting and copying',
    'Images and links', 'Preview', 'Open in editor', 'Marks', 'Quick editing', 'The file changed on disk',
    'Printing', 'Multiple windows', 'Known limits', 'Troubleshooting', 'Privacy', 'Keyboard shortcuts',
  ],
};

const PERGUNTAS = {
  pt: [
    'Uma imagem do meu Markdown não aparece', 'Meu arquivo enorme abriu sem cores nem números de linha',
    'A busca não encontra um texto que eu estou vendo', 'Digitei :200 e não foi para a linha',
    'O arquivo sumiu e o app parou de atualizar', 'Abri um arquivo e apareceu ‘formato que o Kelvaro não exibe’',
    'O app não abre um arquivo sem extensão', 'Um atalho meu conflita com outro app',
  ],
  en: [
    "An image in my Markdown doesn't show", 'My huge file opened with no colours and no line numbers',
    "Search can't find text I can see on screen", "I typed :200 and it didn't jump",
    'The file vanished and the app stopped updating', "I opened a file and got ‘format Kelvaro doesn't display’",
    "The app won't open a file without an extension", 'One of my shortcuts clashes with another app',
  ],
};

const marcadores = (texto) => [...texto.matchAll(/\{\{[^{}\r\n]+\}\}/g)].map((m) => m[0]);

test('both manuals have the same seventeen sections, in order, and the eight questions', () => {
  const inicio = {
    pt: ['# Manual do Kelvaro', 'Este manual corresponde ao Kelvaro **{{versao}}**.'],
    en: ['# Kelvaro Manual', 'This manual corresponds to Kelvaro **{{versao}}**.'],
  };
  for (const [lingua, texto] of Object.entries(MANUAIS)) {
    const linhas = texto.split('\n');
    assert.equal(linhas[0], inicio[lingua][0]);
    assert.equal(linhas[2], inicio[lingua][1]);
    const secoes = linhas.filter((l) => l.startsWith('## '));
    assert.deepEqual(secoes, SECOES[lingua].map((t, i) => `## ${i + 1}. ${t}`), lingua);
    const resolucao = texto.slice(texto.indexOf('## 15.'), texto.indexOf('## 16.'));
    const perguntas = resolucao.split('\n').filter((l) => l.startsWith('### '));
    assert.deepEqual(perguntas, PERGUNTAS[lingua].map((p) => `### “${p}”`), lingua);
    // A rule separates every section from what comes before it.
    assert.equal(texto.split('\n---\n').length, 18, lingua);
  }
});

test('both manuals hold the same 37 markers in the same places', () => {
  const pt = marcadores(MANUAIS.pt);
  const en = marcadores(MANUAIS.en);
  assert.equal(pt.length, 37);
  const tipo = (m) => (m === '{{versao}}' ? 'versao' : /^\{\{(mac|win|linux|pc|\*):/.test(m) ? 'variante' : m);
  assert.deepEqual(pt.map(tipo), en.map(tipo));
  const contagem = {};
  for (const m of pt.map(tipo)) contagem[m] = (contagem[m] || 0) + 1;
  assert.deepEqual(contagem, {
    versao: 1, variante: 6, '{{⌘F}}': 2, '{{⌘P}}': 2, '{{⌘⇧I}}': 2,
    '{{⌘O}}': 1, '{{⌘1…9}}': 1, '{{⌥←}}': 1, '{{⌥→}}': 1, '{{⌘W}}': 1, '{{⌘+}}': 1, '{{⌘−}}': 1,
    '{{⌘0}}': 1, '{{⌘⇧L}}': 1, '{{⌘⇧B}}': 1, '{{⇧Enter}}': 1, '{{⌘⇧S}}': 1, '{{⌘⇧E}}': 1, '{{⌘C}}': 1,
    '{{⌘⇧U}}': 1, '{{⌘⇧K}}': 1, '{{⌘⇧V}}': 1, '{{⌘E}}': 1, '{{⌘⇧M}}': 1, '{{⌫|Delete}}': 1, '{{⌘⇧D}}': 1,
    '{{⌘S}}': 1, '{{⌘R}}': 1, '{{⌘N}}': 1,
  });
});

test('the manuals resolve on every platform, and on Linux they name Linux things', () => {
  for (const [lingua, texto] of Object.entries(MANUAIS)) {
    for (const plataforma of PLATAFORMAS_DO_MANUAL) {
      const pronto = resolver(texto, plataforma);
      assert.deepEqual(marcadores(pronto), ['{{versao}}'], `${lingua} ${plataforma}`);
    }
  }
  const linux = { pt: resolver(MANUAIS.pt, 'linux'), en: resolver(MANUAIS.en, 'linux') };
  assert.match(linux.pt, /Abrir com\*\* do gerenciador de arquivos/);
  assert.match(linux.pt, /pacote \.deb\)\./);
  assert.match(linux.pt, /`Ctrl\+Shift\+M`/);
  assert.match(linux.en, /Open With\*\* in the file manager/);
  assert.match(linux.en, /show in file manager/);
  assert.match(linux.en, /`Delete` to delete/);
  for (const t of Object.values(linux)) assert.doesNotMatch(t, /Explor|Windows|Finder|⌘|⌥|⇧|⌫/);
  // On Windows the Linux-only note leaves no trace in its sentence.
  assert.match(resolver(MANUAIS.pt, 'win'), /app padrão daquele tipo de arquivo\.\n/);
  assert.match(resolver(MANUAIS.en, 'win'), /default app for that file type\.\n/);
});

test('the manuals hold no image, no link, and the same numbers', () => {
  const numeros = (texto) =>
    [...texto.replace(/`[^`\n]*`/g, '').matchAll(/\d+(?:[ ,.]\d+)*/g)]
      .map((m) => m[0].replace(/[ ,.]/g, ''))
      .sort();
  for (const texto of Object.values(MANUAIS)) {
    const fora = texto.replace(/`[^`\n]*`/g, '');
    assert.doesNotMatch(fora, /\]\(|<a\b|<img\b|https?:/);
  }
  assert.deepEqual(numeros(MANUAIS.pt), numeros(MANUAIS.en));
});
