// What the user reads when a command fails, for each form the host answers
// with (a plain text, a reading error, a tagged error with or without its own
// text, an argument error) and a bridge that throws at once: every place that
// turns a refusal into a note shows the same words whatever path the error
// took through the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });

const ponte = await import(urlDoModulo('ponte/ponte.js'));
const { erroDoPatch } = await import(urlDoModulo('bibliotecas/marcas-exportar.js'));
const { avisarFalhaDeGravacao } = await import(urlDoModulo('funcionalidades/marcas/marcas-dados.js'));
const { mensagemDeGravacao, reacaoDeEntrada } = await import(urlDoModulo('bibliotecas/edicao-regras.js'));
const { textoDoErro: textoDoEditor } = await import(urlDoModulo('funcionalidades/editor-externo/editor-externo.js'));
const { pedirPasta } = await import(urlDoModulo('funcionalidades/seletores/seletores.js'));
const { setupMarcas } = await import(urlDoModulo('funcionalidades/marcas/marcas.js'));

// The answers, as tests/host/despacho_respostas.txt records them.
const TEXTO = 'Só http e https são abertos no navegador.';
const LEITURA = { codigo: 'io', mensagem: 'Não deu para ler a.txt.', pasta: null };
const COM_MSG = { tipo: 'io', msg: 'No such file or directory (os error 2)' };
const COM_MOTIVO = { tipo: 'teto', motivo: '5000 marcas (máximo 4000)' };
const SO_TIPO = { tipo: 'path_diverge' };
const ARGUMENTO = 'invalid args `path` for command `kl_marks_patch`: invalid type: integer `1`, expected a string';

// The rejection a page call gets for an answer, as the page's callers see it.
async function rejeicaoDe(resposta) {
  instalarPonte({ kl_x: () => Promise.reject(resposta) });
  try {
    await ponte.chamar('kl_x', {});
  } catch (e) {
    return e;
  }
  assert.fail('the call did not reject');
}

function nota() {
  return document.getElementById('klNote').textContent;
}

test('a plain text, a reading error, a text in msg and an argument error reach the general note as sent', async () => {
  for (const [resposta, esperado] of [
    [TEXTO, TEXTO],
    [LEITURA, LEITURA.mensagem],
    [COM_MSG, COM_MSG.msg],
    [ARGUMENTO, ARGUMENTO],
  ]) {
    assert.equal(ponte.mensagemDeErro(await rejeicaoDe(resposta)), esperado);
    instalarPonte({ kl_pick_folder: () => Promise.reject(resposta) });
    assert.equal(await pedirPasta('/r'), null);
    assert.equal(nota(), esperado);
  }
});

test('a bridge that throws at once still rejects, with the thrown message', async () => {
  window.__VITRAL__ = { core: { invoke: () => { throw new Error('sem ponte'); } } };
  const p = ponte.chamar('kl_version');
  assert.ok(p instanceof Promise);
  await assert.rejects(p, (e) => ponte.mensagemDeErro(e) === 'sem ponte');
  delete window.__VITRAL__;
  await assert.rejects(ponte.chamar('kl_version'), (e) => typeof ponte.mensagemDeErro(e) === 'string');
});

test('the marks and the patch name a tagged error by its text, else by its kind', async () => {
  for (const [resposta, erro] of [
    [TEXTO, TEXTO],
    [COM_MSG, COM_MSG.msg],
    [COM_MOTIVO, COM_MOTIVO.motivo],
    [SO_TIPO, 'path_diverge'],
    [ARGUMENTO, ARGUMENTO],
  ]) {
    const e = await rejeicaoDe(resposta);
    assert.equal(erroDoPatch(e), `Não foi possível exportar o .patch: ${erro}`);
    assert.equal(avisarFalhaDeGravacao({ marcas: { marksErro: e } }), true);
    assert.equal(nota(), `Não foi possível guardar a marcação (${erro}).`);
  }
  assert.match(erroDoPatch(await rejeicaoDe({ tipo: 'codificacao', msg: 'x' })), /^O \.patch/);
  assert.equal(avisarFalhaDeGravacao({ marcas: { marksErro: await rejeicaoDe({ tipo: 'disco_cheio', msg: 'x' }) } }), true);
  assert.equal(nota(), 'Não foi possível guardar a marcação (disco cheio). Ela some ao fechar o app.');
});

test('clearing every mark names the refusal by its text, else by its kind', async () => {
  await ligarFuncionalidades(['marcas']);
  setupMarcas();
  for (const [resposta, erro] of [
    [TEXTO, TEXTO],
    [COM_MSG, COM_MSG.msg],
    [SO_TIPO, 'path_diverge'],
    [ARGUMENTO, ARGUMENTO],
  ]) {
    instalarPonte({ kl_marks_clear_all: () => Promise.reject(resposta) });
    document.getElementById('setMarksClearAll').click();
    await assentar();
    assert.equal(nota(), `Não foi possível guardar a marcação (${erro}).`);
  }
});

test('the edit mode names a refusal by its text, else by its kind', async () => {
  for (const [resposta, erro] of [
    [TEXTO, TEXTO],
    [COM_MSG, COM_MSG.msg],
    [{ tipo: 'edicao_desligada' }, 'edicao_desligada'],
    [ARGUMENTO, ARGUMENTO],
  ]) {
    const e = await rejeicaoDe(resposta);
    assert.deepEqual(mensagemDeGravacao(e), { acao: 'nota', chave: 'edit.saveFailed', params: { erro } });
    assert.deepEqual(reacaoDeEntrada(e), { acao: 'nota', chave: 'edit.failed', params: { erro } });
  }
  assert.deepEqual(mensagemDeGravacao(await rejeicaoDe({ tipo: 'limite', segundos: 3 })), {
    acao: 'nota',
    chave: 'edit.limit',
    params: { n: 3 },
  });
  assert.deepEqual(reacaoDeEntrada(await rejeicaoDe({ tipo: 'ja_em_edicao', label: 'main' })), { acao: 'outraJanela' });
});

test('the code editor names a refusal by its kind and fields, and its own text only for an unusable editor', async () => {
  for (const [resposta, texto] of [
    [TEXTO, 'Não foi possível abrir no editor.'],
    [ARGUMENTO, 'Não foi possível abrir no editor.'],
    [COM_MSG, 'Não foi possível abrir no editor.'],
    [{ tipo: 'outro', msg: 'A leitura não chegou ao fim.' }, 'Não foi possível abrir no editor.'],
    [{ tipo: 'nao_encontrado', nome: 'x' }, 'O x não foi encontrado neste computador.'],
    [{ tipo: 'editor_invalido', motivo: 'Escolha o programa.' }, 'Escolha o programa.'],
    [{ tipo: 'editor_invalido', motivo: '' }, 'Não foi possível abrir no editor.'],
    [LEITURA, 'Não foi possível abrir no editor.'],
  ]) {
    assert.equal(textoDoEditor(await rejeicaoDe(resposta)).texto, texto, JSON.stringify(resposta));
  }
});
