// Quick edit on the page: the pure rules (language, refusals, draft timers,
// the texts), then the save, conflict, draft and close flows of a real
// editor against a fake host.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { montarPagina, instalarPonte, urlDoModulo, assentar, APP, ligarFuncionalidades, paraOEditor, modulosDaPagina } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
paraOEditor();

const menuNativo = await import(urlDoModulo('funcionalidades/menu-nativo/menu-nativo.js'));
const notas = await import(urlDoModulo('nucleo/notas.js'));
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const regras = await import(urlDoModulo('bibliotecas/edicao-regras.js'));
const { I18N } = await import(urlDoModulo('nucleo/i18n.js'));

// ---------------------------------------------------------------------------
// Pure rules

test('editor language: the extension decides first, then the catalogue language; the rest is plain text', () => {
  const casos = [
    [{ name: 'a.tsx', lang: 'typescript' }, { nome: 'javascript', opcoes: { jsx: true, typescript: true } }],
    [{ name: 'a.jsx', lang: 'javascript' }, { nome: 'javascript', opcoes: { jsx: true } }],
    [{ name: 'pagina.htm', lang: 'xml' }, { nome: 'html', opcoes: {} }],
    [{ name: 'a.XHTML', lang: 'xml' }, { nome: 'html', opcoes: {} }],
    [{ name: 'a.ts', lang: 'typescript' }, { nome: 'javascript', opcoes: { typescript: true } }],
    [{ name: 'a.scss', lang: 'scss' }, { nome: 'css', opcoes: {} }],
    [{ name: 'a.h', lang: 'c' }, { nome: 'cpp', opcoes: {} }],
    [{ name: 'README.md', lang: 'markdown' }, { nome: 'markdown', opcoes: {} }],
    [{ name: 'build.gradle', lang: 'groovy' }, null],
    [{ name: 'notas.txt' }, null],
  ];
  for (const [tab, esperado] of casos) assert.deepEqual(regras.linguagemDe(tab), esperado, tab.name);
});

test('refusals: what an entry shows, which save refusals ask and retry, and the message of every other', () => {
  const entrada = [
    ['nao_desbloqueado', 'nada'],
    ['edicao_indisponivel', 'indisponivel'],
    ['caminho_negado', 'negado'],
    ['ja_em_edicao', 'outraJanela'],
    ['somente_leitura', 'bloquear', 'edit.blocked.readonly'],
    ['decode_perda', 'bloquear', 'edit.blocked.decode'],
    ['muito_grande', 'bloquear', 'edit.blocked.size'],
    ['fora_da_cerca', 'nota', 'edit.failed'],
  ];
  for (const [tipo, acao, chave] of entrada) {
    const r = regras.reacaoDeEntrada({ tipo });
    assert.equal(r.acao, acao, tipo);
    if (chave) assert.equal(r.chave, chave, tipo);
  }
  assert.deepEqual(regras.reacaoDeEntrada({ tipo: 'io', msg: 'disco cheio' }).params, { erro: 'disco cheio' });
  assert.deepEqual(regras.reacaoDeEntrada('quebrou').params, { erro: 'quebrou' });

  // Asked once; the same refusal on the retry that carries its answer goes
  // to the messages.
  const perguntas = [
    ['conflito', 'sobrescrever', 'editConflictDialog'],
    ['eol_misto', 'aceitar_eol_misto', 'editEolDialog'],
    ['arquivo_sumiu', 'recriar', 'editDeletedDialog'],
    ['caractere_sem_mapa', 'salvar_como_utf8', 'editNoMapDialog'],
  ];
  for (const [tipo, opcao, id] of perguntas) {
    const p = regras.perguntaDoErro({ tipo }, {});
    assert.equal(p.id, id, tipo);
    assert.equal(p.opcao, opcao, tipo);
    const repete = p.botoes.map(([b]) => b).filter((b) => regras.RESPOSTA_QUE_REPETE[b] === opcao);
    assert.equal(repete.length, 1, `${tipo}: one button retries`);
    assert.equal(regras.perguntaDoErro({ tipo }, { [opcao]: true }), null, `${tipo} on the retry`);
  }
  assert.equal(regras.perguntaDoErro({ tipo: 'movido' }, { sobrescrever: true }), 'movido');

  const mensagens = [
    [{ tipo: 'nada_a_salvar' }, 'nota', 'edit.nothingToSave', true],
    [{ tipo: 'limite', segundos: 7 }, 'nota', 'edit.limit', false, { n: 7 }],
    [{ tipo: 'caminho_negado' }, 'negado'],
    [{ tipo: 'ja_em_edicao', label: 'w2' }, 'outraJanela'],
    [{ tipo: 'somente_leitura' }, 'bloquear', 'edit.blocked.readonly'],
    [{ tipo: 'decode_perda' }, 'nota', 'edit.blocked.decode', false],
    [{ tipo: 'nuvem' }, 'nota', 'edit.cloudNotDownloaded', false],
    [{ tipo: 'muito_grande' }, 'nota', 'edit.blocked.size', false],
    [{ tipo: 'prazo_salvar' }, 'nota', 'edit.saveTimeout', false, { n: 30 }],
    [{ tipo: 'caractere_sem_mapa' }, 'nota', 'edit.saveFailed', false, { erro: 'caractere_sem_mapa' }],
    [{ tipo: 'io', msg: 'sem espaço' }, 'nota', 'edit.saveFailed', false, { erro: 'sem espaço' }],
  ];
  for (const [err, acao, chave, simples, params] of mensagens) {
    const m = regras.mensagemDeGravacao(err);
    assert.equal(m.acao, acao, err.tipo);
    if (chave) assert.equal(m.chave, chave, err.tipo);
    if (simples !== undefined) assert.equal(!!m.simples, simples, err.tipo);
    if (params) assert.deepEqual(m.params, params, err.tipo);
  }
});

test('a save sends the format, the base and every answer; unknown line endings count as LF', () => {
  const tab = { encoding: 'windows-1252', bom: 0, eol: 'crlf', lastModified: 5.5, size: 9, hash: 'h' };
  assert.deepEqual(regras.formatoDaAba(tab), { encoding: 'windows-1252', bom: false, eol: 'crlf' });
  assert.deepEqual(regras.formatoDaAba({ eol: 'nel' }), { encoding: 'UTF-8', bom: false, eol: 'lf' });
  assert.deepEqual(regras.opcoesDaGravacao({}, tab), { aceitar_eol_misto: false, salvar_como_utf8: false, sobrescrever: false });
  assert.deepEqual(regras.opcoesDaGravacao({ recriar: true, sobrescrever: 1 }, tab).recriar, regras.formatoDaAba(tab));
  assert.deepEqual(regras.baseDaAba(tab), { modified: 5.5, size: 9, hash: 'h' });
});

test('draft timers: 5 s after the last change, at least every 30 s of typing, nothing once stopped', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const disparos = [];
    const rasc = regras.novoRasc();
    const disparar = () => {
      disparos.push(agora);
      regras.pararTimers(rasc);
    };
    let agora = 0;
    const andar = (ms) => {
      for (let i = 0; i < ms; i += 100) {
        agora += 100;
        mock.timers.tick(100);
      }
    };
    regras.agendarTimers(rasc, disparar);
    assert.equal(rasc.pendente, true);
    andar(6000);
    assert.deepEqual(disparos, [5000], 'one change: one draft 5 s later');

    disparos.length = 0;
    agora = 0;
    // A key every second for 65 s.
    for (let s = 0; s < 65; s++) {
      regras.agendarTimers(rasc, disparar);
      andar(1000);
    }
    andar(10000);
    assert.deepEqual(disparos, [30000, 60000, 69000]);

    disparos.length = 0;
    regras.agendarTimers(rasc, disparar);
    regras.pararTimers(rasc);
    andar(40000);
    assert.deepEqual(disparos, []);
    assert.equal(rasc.pendente, false);
  } finally {
    mock.timers.reset();
  }
});

test('a re-read replaces only the differing middle; a line range is clamped to the buffer', () => {
  const casos = [
    ['abcdef', 'abXYef', { from: 2, to: 4, insert: 'XY' }],
    ['aaa', 'aaaa', { from: 3, to: 3, insert: 'a' }],
    ['abc', 'abc', { from: 3, to: 3, insert: '' }],
    ['x\ny', '', { from: 0, to: 3, insert: '' }],
  ];
  for (const [a, b, esperado] of casos) {
    const m = regras.miolo(a, b);
    assert.deepEqual(m, esperado, `${a} → ${b}`);
    assert.equal(a.slice(0, m.from) + m.insert + a.slice(m.to), b);
  }
  assert.deepEqual(regras.faixaDeLinhas({ ini: 3, fim: 1 }, 10), { ini: 3, fim: 3 });
  assert.deepEqual(regras.faixaDeLinhas({ ini: 8, fim: 99 }, 10), { ini: 8, fim: 10 });
  assert.deepEqual(regras.faixaDeLinhas({ ini: 2.7, fim: 0 }, 10), { ini: 2, fim: 2 });
  assert.deepEqual(regras.faixaDeLinhas({ ini: 50 }, 10), { ini: 10, fim: 10 });
});

test('every text the edit mode shows exists in both languages', () => {
  const chaves = new Set();
  const arquivos = modulosDaPagina().filter((f) => /(^|\/)edicao(-[a-z]+)?\.js$/.test(f));
  assert.ok(arquivos.length >= 8, arquivos.join(' '));
  for (const arquivo of arquivos) {
    const fonte = readFileSync(fileURLToPath(new URL(arquivo, APP)), 'utf8');
    for (const m of fonte.matchAll(/'((?:edit|editor|marks|settings\.edit)\.[A-Za-z0-9.]+)'/g)) chaves.add(m[1]);
  }
  assert.ok(chaves.size > 60, `found ${chaves.size} keys`);
  for (const chave of chaves) {
    assert.ok(Object.hasOwn(I18N.pt, chave), `pt: ${chave}`);
    assert.ok(Object.hasOwn(I18N.en, chave), `en: ${chave}`);
  }
  assert.equal(I18N.en['edit.noMap'], 'The character “{c}” cannot be saved in {enc} without changing bytes.');
  assert.equal(I18N.pt['edit.quit.title'], '{n} arquivos têm alterações não salvas.');
});

// ---------------------------------------------------------------------------
// Flows against a fake host

const discos = new Map();
const respostas = {
  kl_get_system_prefs: { edicao_disponivel: true, editar_habilitado: true, escrita_negados: ['~/.bashrc'], pasta_backup: null },
  kl_edit_begin: null,
  kl_edit_end: null,
  kl_set_dirty: null,
  kl_set_recent_files: null,
  kl_close_ack: null,
  kl_close_cancelled: null,
  kl_close_confirmed: null,
  kl_quit_confirmed: null,
  kl_draft_save: null,
  kl_draft_discard: null,
  kl_draft_get: null,
  kl_stat: ({ path }) => Promise.resolve(discos.get(path)),
};
const ponte = instalarPonte(respostas);
const edicao = await import(urlDoModulo('funcionalidades/edicao/edicao.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'menu-de-contexto', 'doc-view',
  'leitura', 'abas', 'editor-externo', 'edicao', 'menu-nativo',
]);
edicao.setupEdicao();
await edicao.edicaoPronta();

const chamadas = (cmd) => ponte.chamadas.filter((c) => c.cmd === cmd).map((c) => c.args);
function limparChamadas() {
  ponte.chamadas.length = 0;
}
function responder(id, escolha) {
  const b = document.querySelector(`#${id} button[data-escolha="${escolha}"]`);
  assert.ok(b, `question ${id} with ${escolha}`);
  b.click();
}
function digitar(tab, texto) {
  const v = tab.editor.view;
  v.dispatch({ changes: { from: v.state.doc.length, insert: texto } });
}

async function abrirArquivo(path, texto, extra = {}) {
  const meta = { path, lastModified: 1000, size: texto.length, hash: 'h0', encoding: 'windows-1252', bom: false, eol: 'crlf', ...extra };
  await abas.showFile(path.split('/').pop(), texto, meta);
  await assentar();
  return estado.tabs.find((t) => t.path === path);
}

async function fecharTudo() {
  for (const t of [...estado.tabs]) edicao.encerrarEdicaoDaAba(t);
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
}

test('entering: the host is asked with the project folder, the editor mounts, typing reports dirty once', async () => {
  const tab = await abrirArquivo('/proj/src/app.py', 'x = 1\n', { repoRoot: '/proj' });
  limparChamadas();
  assert.equal(document.getElementById('editBtn').textContent, 'Editar');
  const entrada = edicao.entrarEmEdicao(tab);
  assert.equal(document.getElementById('editBtn').textContent, 'Abrindo…', 'busy while the host asks');
  assert.equal(await edicao.entrarEmEdicao(tab), false, 'a second entry meanwhile does nothing');
  assert.equal(await entrada, true);
  assert.deepEqual(chamadas('kl_edit_begin'), [{ path: '/proj/src/app.py', raiz: '/proj' }]);
  assert.ok(document.querySelector('#shell .cm-editor'), 'editor mounted');
  assert.equal(document.getElementById('editBtn').textContent, 'Concluir');

  digitar(tab, 'y');
  digitar(tab, 'z');
  await assentar();
  assert.deepEqual(chamadas('kl_set_dirty'), [{ path: '/proj/src/app.py', valor: true }], 'only the transition');
  assert.ok(document.getElementById('editSaveBtn') && document.getElementById('editCancelBtn'));
  assert.ok(document.querySelector('#tabbar .tab-dirty'));

  // Esc with unsaved text stays; undoing back to the disk text is clean.
  assert.equal(await edicao.sairDaEdicao(tab, false), false);
  assert.match(document.getElementById('klNote').textContent, /Ctrl\+S/);
  const v = tab.editor.view;
  v.dispatch({ changes: { from: 6, to: 8, insert: '' } });
  await assentar();
  assert.deepEqual(chamadas('kl_set_dirty').at(-1), { path: '/proj/src/app.py', valor: false });
  assert.equal(await edicao.sairDaEdicao(tab, false), true);
  assert.deepEqual(chamadas('kl_edit_end'), [{ path: '/proj/src/app.py' }]);
  assert.ok(tab.edicao.estadoGuardado, 'a clean exit keeps the state for re-entry');
  await fecharTudo();
});

test('the editor component loads once the page is idle and the document\'s own deferred work is done, once', async (t) => {
  // A module of its own, with nothing loaded yet; the page's frames, idle
  // periods and timers are driven by hand.
  const editor = await import(urlDoModulo('funcionalidades/edicao/edicao-editor.js', 'ocio'));
  const primeira = await import(urlDoModulo('bibliotecas/primeira-tela.js'));
  const quadros = [];
  const ociosos = [];
  const antes = { quadro: globalThis.requestAnimationFrame, ocio: globalThis.requestIdleCallback };
  globalThis.requestAnimationFrame = (fn) => quadros.push(fn);
  globalThis.requestIdleCallback = (fn) => ociosos.push(fn);
  t.mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => {
    globalThis.requestAnimationFrame = antes.quadro;
    globalThis.requestIdleCallback = antes.ocio;
  });
  const raiz = document.createElement('div');
  document.body.append(raiz);
  let colorido = false;
  primeira.emFatias(raiz, [() => { colorido = true; }]);

  editor.prepararCmNoOcio();
  editor.prepararCmNoOcio();
  assert.equal(quadros.length, 1, 'asked once');
  quadros.shift()();
  assert.equal(ociosos.length, 0, 'not before the first screen is painted');
  quadros.shift()();
  assert.equal(ociosos.length, 1);
  ociosos.shift()();
  assert.equal(editor.cmPronto(), false, 'the document\'s slices first');
  assert.equal(ociosos.length, 1, 'asked again at the next idle period');
  t.mock.timers.tick(0);
  assert.ok(colorido);
  ociosos.shift()();
  t.mock.timers.reset();
  for (let i = 0; i < 200 && !editor.cmPronto(); i++) await new Promise((r) => setTimeout(r, 10));
  assert.equal(editor.cmPronto(), true);
  assert.equal(quadros.length + ociosos.length, 0, 'nothing more scheduled');
  raiz.remove();
});

test('refused entries: a denied file never reaches the host; a declined permission shows nothing', async () => {
  const negado = await abrirArquivo('/home/u/.bashrc', 'x', { escritaNegada: true });
  negado.escritaNegada = true;
  limparChamadas();
  assert.equal(await edicao.entrarEmEdicao(negado), false);
  assert.deepEqual(chamadas('kl_edit_begin'), []);
  assert.ok(document.getElementById('klNote').classList.contains('tem-acao'), 'note with Open in editor and Why?');
  await fecharTudo();

  const tab = await abrirArquivo('/p/a.txt', 'a');
  respostas.kl_edit_begin = () => Promise.reject({ tipo: 'nao_desbloqueado' });
  try {
    document.getElementById('klNote').classList.remove('show');
    assert.equal(await edicao.entrarEmEdicao(tab), false);
    assert.ok(!tab.editor);
    assert.ok(!document.getElementById('klNote').classList.contains('show'));
    respostas.kl_edit_begin = () => Promise.reject({ tipo: 'ja_em_edicao', label: 'w2' });
    limparChamadas();
    const ida = edicao.entrarEmEdicao(tab);
    await ida;
    await assentar();
    responder('editElsewhereDialog', 'irParaLa');
    await assentar();
    assert.deepEqual(chamadas('kl_send_to_window'), [{ label: 'w2', paths: ['/p/a.txt'] }]);
  } finally {
    respostas.kl_edit_begin = null;
  }
  await fecharTudo();
});

test('saving: base and answers are sent; a conflict asks, shows the banner and Overwrite retries', async () => {
  const tab = await abrirArquivo('/p/win.txt', 'olá\r\n');
  await edicao.entrarEmEdicao(tab);
  digitar(tab, 'mais');
  limparChamadas();
  const gravacoes = [];
  respostas.kl_write_file = (args) => {
    gravacoes.push(args);
    if (!args.opcoes.sobrescrever) return Promise.reject({ tipo: 'conflito', modified: 2000, size: 12, hash: 'hd' });
    return Promise.resolve({ modified: 3000, size: 13, hash: 'h1', aviso: null });
  };
  try {
    const salvo = edicao.salvar(tab);
    assert.equal(await edicao.salvar(tab), false, 'a second save for the same press sends nothing');
    await assentar();
    assert.deepEqual(gravacoes[0], {
      path: '/p/win.txt',
      // The editor holds LF; the host writes the file's own endings.
      texto: 'olá\nmais',
      base: { modified: 1000, size: 5, hash: 'h0' },
      opcoes: { aceitar_eol_misto: false, salvar_como_utf8: false, sobrescrever: false },
    });
    assert.ok(document.getElementById('conflitoBanner'), 'banner under the header');
    assert.equal(document.querySelector('#editConflictDialog p').textContent, 'O arquivo mudou no disco.');
    responder('editConflictDialog', 'sobrescrever');
    assert.equal(await salvo, true);
    assert.equal(gravacoes.length, 2);
    assert.equal(gravacoes[1].opcoes.sobrescrever, true);
    assert.equal(tab.hash, 'h1');
    assert.equal(tab.lastModified, 3000);
    assert.equal(tab.text, 'olá\nmais');
    assert.equal(tab.editor.dirty, false);
    assert.equal(tab.edicao.conflito, null);
    assert.ok(!document.getElementById('conflitoBanner'));
    assert.deepEqual(chamadas('kl_set_dirty').at(-1), { path: '/p/win.txt', valor: false });
    assert.deepEqual(chamadas('kl_draft_discard').at(-1), { path: '/p/win.txt' });
    assert.equal(document.getElementById('klNote').textContent, 'Salvo');
    assert.equal(tab.encoding, 'windows-1252', 'the format stays');
  } finally {
    delete respostas.kl_write_file;
  }
  await fecharTudo();
});

test('File › Save saves the active tab\'s edits as Ctrl+S does, and sends nothing without them', async () => {
  const tab = await abrirArquivo('/p/menu.txt', 'um\n');
  await edicao.entrarEmEdicao(tab);
  const gravacoes = [];
  respostas.kl_write_file = (args) => {
    gravacoes.push(args);
    return Promise.resolve({ modified: 3000, size: 7, hash: 'h1', aviso: null });
  };
  try {
    assert.equal(await menuNativo.rodarAcaoDoMenu('save'), false, 'nothing to save yet');
    digitar(tab, 'dois');
    assert.equal(await menuNativo.rodarAcaoDoMenu('save'), true);
    assert.equal(gravacoes.length, 1);
    assert.equal(gravacoes[0].texto, 'um\ndois');
    assert.equal(tab.editor.dirty, false);
  } finally {
    delete respostas.kl_write_file;
  }
  await fecharTudo();
});

test('saving: mixed line endings ask with the count in the page language; an unmappable character offers UTF-8', async () => {
  const tab = await abrirArquivo('/p/m.txt', 'a');
  await edicao.entrarEmEdicao(tab);
  digitar(tab, '€');
  const gravacoes = [];
  respostas.kl_write_file = (args) => {
    gravacoes.push(args.opcoes);
    if (!args.opcoes.aceitar_eol_misto) return Promise.reject({ tipo: 'eol_misto', lf: 1, crlf: 1, cr: 0, mudam: 1234 });
    if (!args.opcoes.salvar_como_utf8) {
      return Promise.reject({ tipo: 'caractere_sem_mapa', caractere: '€', codificacao: 'ISO-8859-2' });
    }
    return Promise.resolve({ modified: 4, size: 4, hash: 'h2', aviso: 'Salvo sem cópia de segurança: a pasta não permite criar arquivos' });
  };
  try {
    const salvo = edicao.salvar(tab);
    await assentar();
    assert.match(document.querySelector('#editEolDialog p').textContent, /\(1\.234 linhas mudam\)/);
    responder('editEolDialog', 'salvarAssim');
    await assentar();
    assert.equal(document.querySelector('#editNoMapDialog p').textContent,
      'O caractere “€” não pode ser gravado em ISO-8859-2 sem alterar bytes.');
    responder('editNoMapDialog', 'utf8');
    assert.equal(await salvo, true);
    assert.deepEqual(gravacoes.at(-1), { aceitar_eol_misto: true, salvar_como_utf8: true, sobrescrever: false });
    assert.equal(tab.encoding, 'UTF-8');
    assert.equal(document.getElementById('klNote').textContent,
      'Salvo · Salvo sem cópia de segurança: a pasta não permite criar arquivos');
  } finally {
    delete respostas.kl_write_file;
  }
  await fecharTudo();
});

test('Save to…: an unmappable character offers UTF-8 as Ctrl+S does; the retry writes UTF-8 and the tab follows', async () => {
  const tab = await abrirArquivo('/p/latin.txt', 'a');
  await edicao.entrarEmEdicao(tab);
  digitar(tab, '日');
  const envios = [];
  respostas.kl_write_file_as = (args) => {
    envios.push([args.encoding, args.bom, args.eol]);
    if (args.encoding !== 'UTF-8') {
      return Promise.reject({ tipo: 'caractere_sem_mapa', caractere: '日', codificacao: 'windows-1252' });
    }
    return Promise.resolve({ path: '/p/novo.txt', modified: 5, size: 5, hash: 'h5', aviso: null, sensivel: false });
  };
  try {
    const salvo = edicao.salvarEm(tab);
    await assentar();
    assert.equal(document.querySelector('#editNoMapDialog p').textContent,
      'O caractere “日” não pode ser gravado em windows-1252 sem alterar bytes.');
    responder('editNoMapDialog', 'utf8');
    assert.equal(await salvo, true);
    assert.deepEqual(envios, [['windows-1252', false, 'crlf'], ['UTF-8', false, 'crlf']]);
    assert.equal(tab.path, '/p/novo.txt');
    assert.equal(tab.encoding, 'UTF-8');
    assert.equal(tab.editor.dirty, false);

    // Cancel leaves the tab as it was, and says nothing else.
    envios.length = 0;
    digitar(tab, 'x');
    tab.encoding = 'windows-1252';
    const cancelado = edicao.salvarEm(tab);
    await assentar();
    responder('editNoMapDialog', 'cancelar');
    assert.equal(await cancelado, false);
    assert.deepEqual(envios, [['windows-1252', false, 'crlf']]);
    assert.equal(tab.encoding, 'windows-1252');
    assert.equal(tab.editor.dirty, true);
  } finally {
    delete respostas.kl_write_file_as;
  }
  await fecharTudo();
});

test('the disk under the editor: a clean buffer follows it outside the undo history; a dirty one gets the banner once', async () => {
  const tab = await abrirArquivo('/p/d.txt', 'um\ndois\n');
  await edicao.entrarEmEdicao(tab);
  const v = tab.editor.view;
  v.dispatch({ selection: { anchor: 4 } });
  assert.equal(edicao.recargaComEditor(tab, { text: 'zero\num\ndois\n', modified: 5, size: 12, hash: 'hx' }), true);
  assert.equal(v.state.doc.toString(), 'zero\num\ndois\n');
  assert.equal(v.state.selection.main.head, 9, 'the cursor moved with its text');
  assert.equal(tab.editor.dirty, false);
  assert.equal(tab.hash, 'hx');
  const cm = await import(urlDoModulo('vendor/codemirror.bundle.mjs'));
  assert.equal(cm.undo(v), false, 'nothing to undo');

  digitar(tab, '!');
  assert.equal(edicao.recargaComEditor(tab, { text: 'outro', modified: 6, size: 5, hash: 'hy' }), false);
  assert.equal(v.state.doc.toString(), 'zero\num\ndois\n!');
  assert.equal(tab.hash, 'hx', 'the base stays for the save to be refused');
  assert.equal(tab.lastModified, 6);
  assert.ok(document.getElementById('conflitoBanner'));
  document.querySelector('#conflitoBanner [data-conflito="continuar"]').click();
  assert.ok(!document.getElementById('conflitoBanner'), 'Continue hides it');
  edicao.recargaComEditor(tab, { text: 'outro', modified: 7, size: 5, hash: 'hy' });
  assert.ok(!document.getElementById('conflitoBanner'), 'the same disk version does not bring it back');
  edicao.recargaComEditor(tab, { text: 'outro2', modified: 8, size: 6, hash: 'hz' });
  assert.ok(document.getElementById('conflitoBanner'), 'a new one does');

  // Reload and discard: the disk text, clean, and Undo brings the buffer back.
  respostas.kl_read_file = { text: 'outro2', modified: 8, size: 6, hash: 'hz' };
  limparChamadas();
  try {
    assert.equal(await edicao.recarregarEDescartar(tab), true);
  } finally {
    delete respostas.kl_read_file;
  }
  assert.deepEqual(chamadas('kl_draft_save')[0].descartado, true);
  assert.equal(v.state.doc.toString(), 'outro2');
  assert.equal(tab.editor.dirty, false);
  assert.equal(cm.undo(v), true);
  assert.equal(v.state.doc.toString(), 'zero\num\ndois\n!');
  assert.equal(tab.editor.dirty, true);
  await edicao.sairDaEdicao(tab, true);
  await fecharTudo();
});

// The buffer holds LF only: a disk text with CRLF or CR breaks is applied
// in that form, so an outside change to one line moves nothing else, the
// cursor keeps its line and column, and the buffer stays clean.
test('the disk under the editor with CRLF, CR or mixed breaks: the same buffer as for LF, cursor kept, clean', async () => {
  const casos = [
    { nome: 'crlf', antes: 'one\r\ntwo\r\nthree\r\n', depois: 'one\r\nTWO\r\nthree\r\n' },
    { nome: 'crlf, no final break', antes: 'one\r\ntwo\r\nthree', depois: 'one\r\nTWO\r\nthree' },
    { nome: 'cr', antes: 'one\rtwo\rthree\r', depois: 'one\rTWO\rthree\r' },
    { nome: 'mixed', antes: 'one\r\ntwo\nthree\r', depois: 'one\r\nTWO\nthree\r' },
  ];
  const lf = (t) => t.replace(/\r\n?/g, '\n');
  for (const c of casos) {
    const tab = await abrirArquivo(`/p/eol-${c.nome.replace(/\W/g, '')}.txt`, c.antes);
    await edicao.entrarEmEdicao(tab);
    const v = tab.editor.view;
    assert.equal(v.state.doc.toString(), lf(c.antes), c.nome);
    // On "three", column 2.
    const linha3 = v.state.doc.line(3).from;
    v.dispatch({ selection: { anchor: linha3 + 2 } });
    assert.equal(edicao.recargaComEditor(tab, { text: c.depois, modified: 5, size: c.depois.length, hash: 'h1' }), true, c.nome);
    assert.equal(v.state.doc.toString(), lf(c.depois), c.nome);
    assert.equal(tab.editor.dirty, false, c.nome);
    const cabeca = v.state.selection.main.head;
    assert.deepEqual([v.state.doc.lineAt(cabeca).number, cabeca - v.state.doc.lineAt(cabeca).from], [3, 2], c.nome);

    // Dirty, then Reload and discard: the disk's text, in the buffer's form.
    digitar(tab, '!');
    const outra = c.depois.replace('one', 'ONE');
    respostas.kl_read_file = { text: outra, modified: 6, size: outra.length, hash: 'h2' };
    try {
      assert.equal(await edicao.recarregarEDescartar(tab), true, c.nome);
    } finally {
      delete respostas.kl_read_file;
    }
    assert.equal(v.state.doc.toString(), lf(outra), c.nome);
    assert.equal(tab.editor.dirty, false, c.nome);
    await edicao.sairDaEdicao(tab, true);
  }
  await fecharTudo();
});

test('drafts: a draft that differs from the file only in its line breaks is deleted without asking', async () => {
  respostas.kl_draft_get = ({ path }) => Promise.resolve({ path, base_hash: 'h0', texto: 'a\nb\n', ts: 0, descartado: false });
  try {
    limparChamadas();
    const tab = await abrirArquivo('/p/crlf-igual.txt', 'a\r\nb\r\n');
    await tab.edicao.ofertaRascunho;
    assert.deepEqual(chamadas('kl_draft_discard'), [{ path: '/p/crlf-igual.txt' }]);
    assert.equal(document.getElementById('editDraftDialog'), null);
  } finally {
    respostas.kl_draft_get = null;
  }
  await fecharTudo();
});

test('drafts: an offer on open, equal text deleted without asking, recovery on another base opens the banner', async () => {
  respostas.kl_draft_get = ({ path }) =>
    Promise.resolve(path === '/p/igual.txt'
      ? { path, base_hash: 'h0', texto: 'igual', ts: 0, descartado: false }
      : { path, base_hash: 'velho', texto: 'rascunho', ts: 0, descartado: false });
  try {
    limparChamadas();
    const igual = await abrirArquivo('/p/igual.txt', 'igual');
    await igual.edicao.ofertaRascunho;
    assert.deepEqual(chamadas('kl_draft_discard'), [{ path: '/p/igual.txt' }]);
    assert.equal(document.getElementById('editDraftDialog'), null);

    const tab = await abrirArquivo('/p/r.txt', 'disco');
    await assentar();
    // Among other tabs, the question names its file.
    assert.match(document.querySelector('#editDraftDialog p').textContent, /^Há alterações não salvas em r\.txt, de /);
    assert.equal(estado.estaEmEdicao(tab), false, 'no editor before the answer');
    responder('editDraftDialog', 'recuperar');
    assert.equal(await tab.edicao.ofertaRascunho, true);
    assert.equal(tab.editor.view.state.doc.toString(), 'rascunho');
    assert.equal(tab.editor.dirty, true);
    assert.equal(tab.hash, 'velho', 'the draft base becomes the save base');
    assert.equal(tab.edicao.conflito.rascunho, true);
    assert.equal(document.querySelector('#conflitoBanner span').textContent, 'O arquivo mudou desde o rascunho');
    await edicao.sairDaEdicao(tab, true);
  } finally {
    respostas.kl_draft_get = null;
  }
  await fecharTudo();
});

test('drafts: offered on their own tab only, put away when it leaves the screen, asked again when it comes back', async () => {
  respostas.kl_draft_get = ({ path }) =>
    Promise.resolve(path === '/p/dois.md' ? { path, base_hash: 'h0', texto: 'rascunho', ts: 0, descartado: false } : null);
  try {
    const um = await abrirArquivo('/p/um.md', 'um');
    // Opened behind the screen, as a page loaded again reopens its tabs.
    await abas.showFile('dois.md', 'disco', { path: '/p/dois.md', lastModified: 1000, size: 5, hash: 'h0' }, { atras: true });
    await assentar();
    const dois = estado.tabs.find((t) => t.path === '/p/dois.md');
    assert.equal(estado.activeTab, um);
    assert.equal(document.getElementById('editDraftDialog'), null, 'never over another file');

    abas.activateTabById(dois.id);
    await assentar();
    assert.match(document.querySelector('#editDraftDialog p').textContent, /^Há alterações não salvas em dois\.md, de /);
    abas.activateTabById(um.id);
    await assentar();
    assert.equal(document.getElementById('editDraftDialog'), null, 'put away with its tab');
    assert.equal(dois.editor, null);

    abas.activateTabById(dois.id);
    await assentar();
    responder('editDraftDialog', 'recuperar');
    assert.equal(await dois.edicao.ofertaRascunho, true);
    assert.equal(dois.editor.view.state.doc.toString(), 'rascunho');
    await edicao.sairDaEdicao(dois, true);
  } finally {
    respostas.kl_draft_get = null;
  }
  await fecharTudo();

  // Alone in the window, the question keeps its short form.
  respostas.kl_draft_get = ({ path }) => Promise.resolve({ path, base_hash: 'h0', texto: 'outro', ts: 0, descartado: true });
  try {
    const so = await abrirArquivo('/p/so.md', 'disco');
    await assentar();
    assert.match(document.querySelector('#editDraftDialog p').textContent, /^Há um texto descartado de /);
    responder('editDraftDialog', 'apagar');
    assert.equal(await so.edicao.ofertaRascunho, false);
  } finally {
    respostas.kl_draft_get = null;
  }
  await fecharTudo();
});

test('drafts: a full drafts folder is said once on the tab, and again after a draft fit', async () => {
  const tab = await abrirArquivo('/p/cheio.txt', 'disco');
  await edicao.entrarEmEdicao(tab);
  const cheio = () => Promise.reject({ tipo: 'rascunhos_cheios', motivo: '64 arquivos na pasta (máximo 64)' });
  const escrever = async (texto) => {
    digitar(tab, texto);
    return edicao.flushRascunho(tab);
  };
  respostas.kl_draft_save = cheio;
  const erro = mock.method(console, 'error', () => {});
  try {
    assert.equal(await escrever('1'), false);
    const aviso = document.getElementById('klNote');
    assert.equal(aviso.textContent, I18N.pt['edit.draft.full']);
    assert.ok(aviso.classList.contains('is-erro'));
    aviso.classList.remove('show');
    assert.equal(await escrever('2'), false);
    assert.ok(!aviso.classList.contains('show'), 'not at every timer');

    respostas.kl_draft_save = null;
    assert.equal(await escrever('3'), true);
    respostas.kl_draft_save = cheio;
    assert.equal(await escrever('4'), false);
    assert.ok(aviso.classList.contains('show'), 'said again once it had fit');
    assert.equal(aviso.textContent, I18N.pt['edit.draft.full']);
  } finally {
    erro.mock.restore();
    respostas.kl_draft_save = null;
  }
  await edicao.sairDaEdicao(tab, true);
  await fecharTudo();
});

test('close and quit requests: acknowledged at once, one question per dirty tab, Cancel keeps the window', async () => {
  const a = await abrirArquivo('/p/a.md', 'a');
  const b = await abrirArquivo('/p/b.md', 'b');
  await edicao.entrarEmEdicao(a);
  digitar(a, '1');
  abas.activateTabById(b.id);
  await edicao.entrarEmEdicao(b);
  digitar(b, '2');
  limparChamadas();

  const pedido = edicao.aoPedirFechar();
  assert.deepEqual(ponte.comandos()[0], 'kl_close_ack');
  await assentar();
  assert.equal(estado.activeTab, a, 'the first dirty tab is shown');
  assert.equal(document.querySelector('#editCloseDialog p').textContent, 'Salvar as alterações em a.md?');
  // A second request during the questions only acknowledges.
  await edicao.aoPedirFechar();
  assert.deepEqual(ponte.comandos().filter((c) => c === 'kl_close_ack').length, 2);
  responder('editCloseDialog', 'descartar');
  await assentar();
  assert.equal(estado.activeTab, b);
  responder('editCloseDialog', 'cancelar');
  await pedido;
  assert.deepEqual(chamadas('kl_close_confirmed'), []);
  // The host hears that the question is over, once for both requests: it
  // no longer holds a close to carry out should the page die.
  assert.equal(chamadas('kl_close_cancelled').length, 1);
  assert.equal(a.editor, null, 'the discarded tab left edit mode');
  // Both were written before the first question opened; the Discard wrote
  // its tab again as discarded.
  assert.deepEqual(chamadas('kl_draft_save').map((d) => [d.path, d.descartado]),
    [['/p/a.md', false], ['/p/b.md', false], ['/p/a.md', true]]);

  limparChamadas();
  const saida = edicao.aoPedirSaida([{ label: 'main', path: '/p/b.md' }, { label: 'w2', path: '/q/c.md' }, { label: 3 }]);
  await assentar();
  assert.equal(document.querySelector('#editQuitDialog p').textContent, '2 arquivos têm alterações não salvas.');
  responder('editQuitDialog', 'descartarTodos');
  await saida;
  // The change poll may tick meanwhile; its stat is not part of the exchange.
  assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_stat'), ['kl_close_ack', 'kl_draft_save', 'kl_quit_confirmed']);

  // A quit the page does not go through, asked or not, is given up.
  for (const [lista, escolha] of [[[{ label: 'w2', path: '/q/c.md' }], 'cancelar'], [[{ label: 'main', path: '/p/b.md' }], 'revisar'], [[], null]]) {
    limparChamadas();
    const outra = edicao.aoPedirSaida(lista);
    await assentar();
    if (escolha) responder('editQuitDialog', escolha);
    await outra;
    assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_stat' && c !== 'kl_draft_save'), ['kl_close_ack', 'kl_close_cancelled'], String(escolha));
  }
  await edicao.sairDaEdicao(b, true);
  await fecharTudo();
});

test('the tabs and the reading road meet the edit through its guard: closing and a forced reload ask, a read goes to the editor, a lost file asks', async () => {
  const leitura = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
  const acoes = await import(urlDoModulo('nucleo/acoes.js'));
  const tab = await abrirArquivo('/p/guarda.txt', 'um\n');
  await edicao.entrarEmEdicao(tab);
  digitar(tab, 'dois');
  await assentar();

  const fechar = abas.closeTab(tab.id);
  await assentar();
  assert.equal(document.querySelector('#editCloseDialog p').textContent, 'Salvar as alterações em guarda.txt?');
  responder('editCloseDialog', 'cancelar');
  await fechar;
  assert.ok(estado.tabs.includes(tab) && tab.editor && tab.editor.dirty, 'Cancel keeps the tab and its edit');

  limparChamadas();
  const recarga = leitura.reloadTab(tab, true);
  await assentar();
  responder('editCloseDialog', 'cancelar');
  assert.equal(await recarga, false);
  assert.deepEqual(chamadas('kl_read_file'), [], 'nothing read over the edit');

  // A dirty buffer keeps its text; the banner says the disk moved on.
  assert.equal(leitura.applyReloadedText(tab, { text: 'fora\n', modified: 9, size: 5, hash: 'hf' }), false);
  assert.equal(tab.text, 'um\n');
  assert.equal(tab.editor.view.state.doc.toString(), 'um\ndois');
  assert.ok(document.getElementById('conflitoBanner'));

  // The file gone (the fake host reads nothing): the moved question, not a note.
  const perdida = leitura.reloadTabByPath(tab, true);
  await assentar();
  assert.ok(document.getElementById('editMovedDialog'), 'the moved question');
  responder('editMovedDialog', 'descartar');
  assert.equal(await perdida, false);
  await assentar();
  assert.equal(tab.editor, null, 'Discard left edit mode');
  tab.sondaParada = false;

  // A clean editor follows a read; Esc's action is Done; a closing tab takes its editor down unasked.
  await edicao.entrarEmEdicao(tab);
  assert.equal(leitura.applyReloadedText(tab, { text: 'tres\n', modified: 10, size: 5, hash: 'ht' }), true);
  assert.equal(tab.editor.view.state.doc.toString(), 'tres\n');
  assert.equal(acoes.acaoDisponivel('edit-done'), true);
  assert.equal(await acoes.rodarAcao('edit-done'), true);
  assert.equal(tab.editor, null);
  assert.equal(acoes.acaoDisponivel('edit-done'), false);
  await edicao.entrarEmEdicao(tab);
  limparChamadas();
  await abas.closeTab(tab.id);
  assert.equal(document.getElementById('editCloseDialog'), null);
  assert.ok(!estado.tabs.includes(tab));
  assert.equal(tab.editor, null);
  assert.deepEqual(chamadas('kl_edit_end'), [{ path: '/p/guarda.txt' }]);
  await fecharTudo();
});
