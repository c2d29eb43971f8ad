import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
const { tr } = await import(urlDoModulo('nucleo/i18n.js'));
const { estadoMaisNovo, conteudoDaFaixa, acaoDaFaixa, textoDaUltimaVerificacao } = await import(
  urlDoModulo('bibliotecas/atualizacao-regras.js')
);

const SITE = 'https://kelvaro.app';

function estado(seq, aviso, extra = {}) {
  return {
    versao_atual: '1.68.0',
    status: { tipo: 'desconhecido' },
    ultima_verificacao_ms: null,
    verificar: true,
    automatico: true,
    avisar: true,
    pode_instalar: true,
    instala_ao_encerrar: true,
    aviso,
    site: SITE,
    seq,
    ...extra,
  };
}

const faixa = () => document.getElementById('klUpdate');
const nota = () => document.getElementById('klNote');
const textoDaFaixa = () => faixa().querySelector('.kl-update-txt').textContent;
const botao = () => faixa().querySelector('.kl-update-acao');

test('a snapshot is kept only when its number is higher than the last one kept', () => {
  const casos = [
    [null, { seq: 0 }, true],
    [undefined, { seq: 3 }, true],
    [4, { seq: 5 }, true],
    [5, { seq: 5 }, false],
    [5, { seq: 4 }, false],
    [null, {}, false],
    [null, { seq: '7' }, false],
    [null, { seq: Number.NaN }, false],
    [null, { seq: Infinity }, false],
    [null, null, false],
    [null, [1], false],
    [null, 'texto', false],
  ];
  for (const [ultimo, e, esperado] of casos) {
    assert.equal(estadoMaisNovo(ultimo, e), esperado, JSON.stringify([ultimo, e]));
  }
});

test('the banner says and offers what the notice and the ability to install call for', () => {
  const casos = [
    [estado(1, null), null, null],
    [null, null, null],
    [estado(1, 'disponivel'), null, null],
    [
      estado(1, { tipo: 'disponivel', versao: '1.69.0' }),
      { texto: 'A versão 1.69.0 do Kelvaro está disponível.', acao: 'Instalar' },
      'instalar',
    ],
    [
      estado(1, { tipo: 'disponivel', versao: '1.69.0' }, { pode_instalar: false }),
      { texto: 'A versão 1.69.0 do Kelvaro está disponível.', acao: 'Baixar no site' },
      'site',
    ],
    [
      estado(1, { tipo: 'instalada', versao: '1.69.0' }, { pode_instalar: false }),
      { texto: 'A versão 1.69.0 foi baixada e será instalada ao fechar o Kelvaro.', acao: 'Reiniciar agora' },
      'reiniciar',
    ],
    [estado(1, { tipo: 'atualizado', versao: '1.68.0' }), { texto: 'Atualizado para a versão 1.68.0.', acao: null }, null],
    // A version that is not text is not shown as "undefined" or "{v}".
    [estado(1, { tipo: 'atualizado' }), { texto: 'Atualizado para a versão .', acao: null }, null],
  ];
  for (const [e, conteudo, acao] of casos) {
    assert.deepEqual(conteudoDaFaixa(e, tr), conteudo, JSON.stringify(e && e.aviso));
    assert.equal(acaoDaFaixa(e), acao, JSON.stringify(e && e.aviso));
  }
});

test('a last-check time the date formatter cannot take reads as never checked', () => {
  const fmt = (ms, locale) =>
    new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(ms));
  const ms = Date.UTC(2026, 0, 2, 15, 30);
  assert.equal(textoDaUltimaVerificacao(ms, 'pt-BR', tr), 'Última verificação: ' + fmt(ms, 'pt-BR'));
  assert.equal(textoDaUltimaVerificacao(ms, 'en-US', tr), 'Última verificação: ' + fmt(ms, 'en-US'));
  // The host saturates at the largest unsigned 64-bit value; 8.64e15 is the
  // last instant a Date holds.
  for (const nunca of [null, undefined, 0, 18446744073709551615, 8.64e15 + 1, Number.NaN, Infinity, '1700000000000']) {
    assert.equal(textoDaUltimaVerificacao(nunca, 'pt-BR', tr), 'Ainda não verificado', String(nunca));
  }
  assert.notEqual(textoDaUltimaVerificacao(8.64e15, 'pt-BR', tr), 'Ainda não verificado');
});

test('the banner follows the newest state: drawn at start, older broadcasts dropped, hidden without a notice', async () => {
  let ouvintesNaLeitura = null;
  const ponte = instalarPonte({
    kl_update_state: () => {
      ouvintesNaLeitura = ponte.ouvintes.map((o) => o.event);
      return Promise.resolve(estado(5, { tipo: 'disponivel', versao: '1.69.0' }));
    },
  });
  const m = await import(urlDoModulo('funcionalidades/atualizacao-aviso/atualizacao-aviso.js'));
  await m.setupAvisoDeAtualizacao();
  // Subscribed before the read, to every window's broadcast.
  assert.deepEqual(ouvintesNaLeitura, ['kl://update']);
  assert.equal(ponte.ouvintes[0].options, undefined);
  const enviar = (payload) => ponte.ouvintes[0].handler({ payload });

  assert.equal(faixa().hidden, false);
  assert.equal(faixa().getAttribute('role'), 'status');
  assert.equal(faixa().getAttribute('aria-label'), 'Atualização do Kelvaro');
  const x = faixa().querySelector('.kl-update-x');
  assert.equal(x.getAttribute('aria-label'), 'Fechar aviso');
  assert.equal(x.title, 'Fechar aviso');
  assert.equal(textoDaFaixa(), 'A versão 1.69.0 do Kelvaro está disponível.');
  assert.equal(botao().textContent, 'Instalar');

  enviar(estado(4, null));
  enviar(estado(5, null));
  enviar({ ...estado(9, null), seq: undefined });
  assert.equal(faixa().hidden, false, 'an older or unnumbered state hid the banner');

  enviar(estado(6, { tipo: 'atualizado', versao: '1.69.0' }));
  assert.equal(textoDaFaixa(), 'Atualizado para a versão 1.69.0.');
  assert.equal(botao().hidden, true);

  enviar(estado(7, null));
  assert.equal(faixa().hidden, true);
  enviar(estado(8, { tipo: 'instalada', versao: '1.69.0' }));
  assert.equal(faixa().hidden, false);
  assert.equal(botao().hidden, false);
  assert.equal(botao().textContent, 'Reiniciar agora');
  assert.equal(document.querySelectorAll('#klUpdate').length, 1, 'the banner is built once');
});

test('the banner’s buttons: install, restart refused with the host’s words, the site, dismiss', async () => {
  const m = await import(urlDoModulo('funcionalidades/atualizacao-aviso/atualizacao-aviso.js'));
  const respostas = {};
  const ponte = instalarPonte(respostas);
  let seq = 100;
  const mostrar = (aviso, extra) => assert.ok(m.aplicarEstadoDeAtualizacao(estado(++seq, aviso, extra)));
  const clicar = async (el) => {
    el.click();
    await assentar();
  };
  const depois = (n) => ponte.chamadas.slice(n).map((c) => [c.cmd, c.args]);

  // Restart with unsaved edits: the host's refusal, word for word, as an error.
  respostas.kl_update_restart = () => Promise.reject('Salve ou descarte as alterações antes de reiniciar.');
  mostrar({ tipo: 'instalada', versao: '1.69.0' });
  let n = ponte.chamadas.length;
  await clicar(botao());
  assert.deepEqual(depois(n), [['kl_update_restart', undefined]]);
  assert.equal(nota().textContent, 'Salve ou descarte as alterações antes de reiniciar.');
  assert.ok(nota().classList.contains('is-erro'));

  // Install refused: the host's text inside the page's sentence.
  respostas.kl_update_install = () => Promise.reject('Já há uma verificação ou instalação em andamento.');
  mostrar({ tipo: 'disponivel', versao: '1.69.0' });
  n = ponte.chamadas.length;
  await clicar(botao());
  assert.deepEqual(depois(n), [['kl_update_install', undefined]]);
  assert.equal(
    nota().textContent,
    'Não deu para instalar a atualização: Já há uma verificação ou instalação em andamento.',
  );

  // A copy that cannot install: the site opens, then the notice goes.
  respostas.kl_open_external = null;
  respostas.kl_update_dismiss = null;
  mostrar({ tipo: 'disponivel', versao: '1.69.0' }, { pode_instalar: false });
  assert.equal(botao().textContent, 'Baixar no site');
  n = ponte.chamadas.length;
  await clicar(botao());
  assert.deepEqual(depois(n), [
    ['kl_open_external', { url: SITE }],
    ['kl_update_dismiss', undefined],
  ]);

  // The site failed to open: the error, and the notice stays to try again.
  respostas.kl_open_external = () => Promise.reject({ message: 'sem navegador' });
  n = ponte.chamadas.length;
  await clicar(botao());
  assert.deepEqual(depois(n), [['kl_open_external', { url: SITE }]]);
  assert.equal(nota().textContent, 'sem navegador');

  // The close button asks the host; a refusal is silent.
  n = ponte.chamadas.length;
  nota().textContent = '';
  respostas.kl_update_dismiss = () => Promise.reject('x');
  await clicar(faixa().querySelector('.kl-update-x'));
  assert.deepEqual(depois(n), [['kl_update_dismiss', undefined]]);
  assert.equal(nota().textContent, '');
});

test('no banner in the preferences window, and nothing at all without the host', async () => {
  montarPagina({ idioma: 'pt-BR', url: 'http://localhost/index.html?prefs=1' });
  const ponte = instalarPonte({ kl_update_state: estado(1, { tipo: 'disponivel', versao: '1.69.0' }) });
  const prefs = await import(urlDoModulo('funcionalidades/atualizacao-aviso/atualizacao-aviso.js', 'prefs'));
  await prefs.setupAvisoDeAtualizacao();
  assert.deepEqual(ponte.comandos(), ['kl_update_state']);
  assert.equal(prefs.estadoDaAtualizacao().seq, 1);
  assert.equal(faixa(), null);

  montarPagina({ idioma: 'pt-BR' });
  delete window.__VITRAL__;
  const sem = await import(urlDoModulo('funcionalidades/atualizacao-aviso/atualizacao-aviso.js', 'sem-ponte'));
  await sem.setupAvisoDeAtualizacao();
  assert.equal(sem.estadoDaAtualizacao(), null);
  assert.equal(faixa(), null);
});
