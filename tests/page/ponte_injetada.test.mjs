// The scripts the framework puts into every page (src/framework/gtk/), run in
// a fresh document with a stand-in for the web view's message channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';

const FRAMEWORK = new URL('../../src/framework/gtk/', import.meta.url);
const ler = (nome) => readFileSync(fileURLToPath(new URL(nome, FRAMEWORK)), 'utf8');
const PONTE = ler('ponte.js');
const GUARDA = ler('guarda.js');
const SEGREDO = 'f00dfeedf00dfeedf00dfeedf00dfeedf00dfeedf00dfeedf00dfeedf00dfeed';
// The bound the host puts in the script, made small here.
const LIMITE = 64;

// Values of the page's realm, as plain values of this one.
const simples = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));

// One turn of the timers: later than anything the page scheduled before.
const turno = () => new Promise((r) => setTimeout(r, 1));
async function assentar() {
  for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
}

// A document as it is while it loads, the bridge injected as the host does.
// `responder(msg)` answers each invoke with the host's reply text, or a
// promise of it; the messages the channel received collect in `mensagens`.
function pagina({ responder, parte = 1 << 20 } = {}) {
  const dom = new JSDOM('<!DOCTYPE html><body></body>', { runScripts: 'outside-only', url: 'kl://localhost/index.html' });
  const { window } = dom;
  const mensagens = [];
  let proximoId = 0;
  const canal = {
    postMessage(m) {
      // What crosses to the host is a structured clone: own data only, no
      // toJSON, no getters.
      const copia = structuredClone(m);
      mensagens.push(copia);
      if (copia.k !== 'invoke') return window.Promise.resolve(null);
      if (copia.c === 'plugin:event|listen' && !responder) {
        return window.Promise.resolve(JSON.stringify({ ok: true, v: ++proximoId }));
      }
      return window.Promise.resolve(responder ? responder(copia) : JSON.stringify({ ok: true, v: null }));
    },
  };
  window.webkit = { messageHandlers: { vitral: canal } };
  // What jsdom lacks of the web view: the large answers' fetch, whose body
  // arrives in pieces of 8 KiB as the web view's does.
  window.ReadableStream = ReadableStream;
  window.ReadableStreamDefaultReader = ReadableStreamDefaultReader;
  window.__Utf8 = TextDecoder;
  window.eval(`
    window.Response = class Response {
      constructor(corpo) { this.corpo = corpo; }
      text() {
        return Promise.resolve(typeof this.corpo === 'string' ? this.corpo : new window.__Utf8().decode(this.corpo));
      }
      get body() {
        const c = this.corpo;
        return new window.ReadableStream({
          start(ctl) {
            for (let i = 0; i < c.length; i += 8192) ctl.enqueue(c.slice(i, i + 8192));
            ctl.close();
          },
        });
      }
    };
    window.fetch = (url) => Promise.resolve(new Response(window.__corpos[url]));
    window.__corpos = {};
  `);
  window.eval(PONTE.replace('@SEGREDO@', JSON.stringify(SEGREDO)).replace('@ROTULO@', JSON.stringify('main')).replace('@ORIGEM@', JSON.stringify('kl://localhost')).replace('@LIMITE_DO_NOME@', '1024').replace('@PARTE@', String(parte)).replace('@LIMITE@', String(LIMITE)).replace('@ESCALA@', '1'));
  return { dom, window, canal, mensagens, prontos: () => mensagens.filter((m) => m.k === 'pronto').length };
}

test('calls carry the secret beside the arguments, which travel as JSON text of their own', async () => {
  const p = pagina({
    responder: (m) => {
      if (m.c === 'kl_grande') return JSON.stringify({ g: 'abc' });
      if (m.c === 'kl_falha') return JSON.stringify({ ok: false, e: 'não' });
      return JSON.stringify({ ok: true, v: JSON.parse(m.a) });
    },
  });
  const core = p.window.__VITRAL__.core;
  assert.deepEqual(simples(await core.invoke('kl_eco', { a: [1, 'x'] })), { a: [1, 'x'] });
  assert.deepEqual(p.mensagens.at(-1), { s: SEGREDO, k: 'invoke', c: 'kl_eco', a: '{"a":[1,"x"]}' });
  // No arguments, or none JSON can write, send an empty object.
  await core.invoke('kl_eco');
  assert.equal(p.mensagens.at(-1).a, '{}');
  await core.invoke('kl_eco', () => 1);
  assert.equal(p.mensagens.at(-1).a, '{}');
  // A lone surrogate stays in the text for the host to refuse with an
  // argument error: the sender is still known.
  await core.invoke('kl_eco', { m: '\ud800' });
  assert.equal(p.mensagens.at(-1).a, '{"m":"\\ud800"}');
  assert.equal(p.mensagens.at(-1).s, SEGREDO);
  await assert.rejects(core.invoke('kl_falha'), (e) => e === 'não');
  p.window.__corpos['kl://localhost/__vitral/resposta/abc'] = JSON.stringify({ ok: true, v: 'grande' });
  assert.equal(await core.invoke('kl_grande'), 'grande');
  // Arguments JSON cannot write reject the call without sending it.
  const ciclo = {};
  ciclo.eu = ciclo;
  const antes = p.mensagens.length;
  await assert.rejects(core.invoke('kl_eco', ciclo));
  assert.equal(p.mensagens.length, antes);
});

// The host's compact form (framework/compacto.hpp), written here the slow
// way: blocks of `bloco` bytes, greedy longest matches within a block.
function empacotar(texto, bloco) {
  const bytes = new TextEncoder().encode(texto);
  const out = [];
  const u32 = (v) => out.push(v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255);
  const comprimento = (resto, alvo) => {
    for (; resto >= 255; resto -= 255) alvo.push(255);
    alvo.push(resto);
  };
  u32(bytes.length);
  u32(Math.ceil(bytes.length / bloco));
  for (let ini = 0; ini < bytes.length; ini += bloco) {
    const b = bytes.subarray(ini, Math.min(bytes.length, ini + bloco));
    const corpo = [];
    let ancora = 0;
    const sequencia = (fimLit, dist, m) => {
      const nlit = fimLit - ancora;
      corpo.push((Math.min(nlit, 15) << 4) | (m ? Math.min(m - 4, 15) : 0));
      if (nlit >= 15) comprimento(nlit - 15, corpo);
      for (let k = ancora; k < fimLit; k++) corpo.push(b[k]);
      if (!m) return;
      corpo.push(dist & 255, dist >> 8);
      if (m - 4 >= 15) comprimento(m - 19, corpo);
    };
    let i = 0;
    while (i < b.length) {
      let melhor = 0;
      let dist = 0;
      for (let j = Math.max(0, i - 65535); j < i; j++) {
        let m = 0;
        while (i + m < b.length && b[j + m] === b[i + m]) m++;
        if (m > melhor) [melhor, dist] = [m, i - j];
      }
      if (melhor >= 4) {
        sequencia(i, dist, melhor);
        i += melhor;
        ancora = i;
      } else i++;
    }
    if (ancora < b.length) sequencia(b.length, 0, 0);
    u32(b.length);
    u32(corpo.length);
    out.push(...corpo);
  }
  return Uint8Array.from(out);
}

test('arguments or a name longer than the host reads are refused without being sent', async () => {
  const p = pagina({ responder: (m) => JSON.stringify({ ok: true, v: m.a.length }) });
  const core = p.window.__VITRAL__.core;
  // Exactly at the bound the text still goes.
  const cabe = 'x'.repeat(LIMITE - '{"m":""}'.length);
  assert.equal(await core.invoke('kl_eco', { m: cabe }), LIMITE);
  const enviadas = p.mensagens.length;
  await assert.rejects(core.invoke('kl_eco', { m: cabe + 'x' }),
    (e) => e === 'invalid args `args` for command `kl_eco`: longer than 64 bytes');
  await assert.rejects(core.invoke('k'.repeat(1025), {}), (e) => e === 'Command name longer than 1024 characters');
  assert.equal(p.mensagens.length, enviadas);
});

// The host converts each message's text on its main thread: a long one goes
// in pieces, one message at a time, never cutting a pair in two, and the
// call carries the last piece and the pieces' id.
test('a long argument text travels in pieces, never cutting a pair, the call carrying the last one', async () => {
  const p = pagina({ parte: 8, responder: () => JSON.stringify({ ok: true, v: null }) });
  const core = p.window.__VITRAL__.core;
  const texto = { m: 'abcd\u{1F600}efgh\u{1F600}ij' };
  await core.invoke('kl_eco', texto);
  const enviadas = p.mensagens.filter((m) => m.c === 'kl_eco' || m.k === 'parte');
  const partes = enviadas.filter((m) => m.k === 'parte');
  const chamada = enviadas.at(-1);
  assert.ok(partes.length >= 2);
  assert.equal(chamada.k, 'invoke');
  assert.ok(partes.every((m) => m.s === SEGREDO && m.i === chamada.p && m.a.length <= 8));
  // No piece ends in the first half of a pair.
  for (const m of partes) {
    const u = m.a.charCodeAt(m.a.length - 1);
    assert.ok(!(u >= 0xd800 && u <= 0xdbff), JSON.stringify(m.a));
  }
  assert.equal(partes.map((m) => m.a).join('') + chamada.a, JSON.stringify(texto));
  // A short text is one message, as before.
  await core.invoke('kl_eco', { m: 1 });
  assert.equal(p.mensagens.at(-1).p, undefined);
});

test('a packed large answer is unpacked as it arrives; a damaged one fails the call', async () => {
  const grande = (nome) => JSON.stringify({ g: nome, z: pacotes[nome].length });
  const pacotes = {};
  const p = pagina({ responder: (m) => grande(JSON.parse(m.a).nome) });
  const core = p.window.__VITRAL__.core;
  const valor = {
    // Characters of several bytes cut by the small blocks, runs copied from
    // one byte back (overlapping), lengths past 15 + 255, a block of one byte.
    texto: 'ação ✓ 😀 日本 '.repeat(40) + 'a'.repeat(1000) + 'xy'.repeat(300) + 'fim',
    n: [1, 2, 3],
  };
  const resposta = JSON.stringify({ ok: true, v: valor });
  for (const bloco of [37, 1000, 1 << 20]) {
    pacotes['b' + bloco] = empacotar(resposta, bloco);
    p.window.__corpos['kl://localhost/__vitral/resposta/b' + bloco] = pacotes['b' + bloco];
    assert.deepEqual(simples(await core.invoke('kl_ler', { nome: 'b' + bloco })), valor, 'blocos de ' + bloco);
  }
  assert.ok(pacotes.b1000.length < resposta.length / 2);

  const danificados = {
    cortado: pacotes.b1000.slice(0, -1),
    sobrando: Uint8Array.from([...pacotes.b1000, 0]),
    total: Uint8Array.from(pacotes.b1000, (x, i) => (i === 0 ? x + 1 : x)),
    // A copy from before the block's start: the last block's first match
    // made to reach one byte too far.
    distancia: (() => {
      const d = empacotar('abcd'.repeat(10), 40).slice();
      d[8 + 8 + 1 + 4] += 4;
      return d;
    })(),
  };
  for (const [nome, corpo] of Object.entries(danificados)) {
    pacotes[nome] = corpo;
    p.window.__corpos['kl://localhost/__vitral/resposta/' + nome] = corpo;
    await assert.rejects(core.invoke('kl_ler', { nome }), /inválida/, nome);
  }
});

test('globals replaced after injection never see the secret nor run for the bridge', async () => {
  const p = pagina({ responder: (m) => (m.c === 'kl_grande' ? '{"g":"x1"}' : '{"ok":true,"v":7}') });
  const w = p.window;
  w.__corpos['kl://localhost/__vitral/resposta/x1'] = '{"ok":true,"v":8}';
  // Promises of the page, awaited here without the page's own `then`.
  const entao = w.Promise.prototype.then;
  const esperar = (promessa) => new Promise((ok, falha) => Reflect.apply(entao, promessa, [ok, falha]));
  // What a same-origin frame could do to this window before the page's next
  // call: every function the bridge used to reach for at call time.
  w.eval(`
    // Noted without push: the index setter below would catch it.
    const vistos = [];
    let n = 0;
    const S = String, mapa = Array.prototype.map, juntar = Array.prototype.join, ap = Reflect.apply;
    const definir = Object.defineProperty;
    const notar = (x) => definir(vistos, n++, { value: x, enumerable: true, writable: true, configurable: true });
    window.__vistos = vistos;
    const ver = (onde) => function (...a) {
      notar([onde, ap(juntar, ap(mapa, a, [(x) => S(x)]), [' '])]);
    };
    JSON.stringify = ver('JSON.stringify');
    JSON.parse = ver('JSON.parse');
    Reflect.apply = ver('Reflect.apply');
    Function.prototype.call = ver('call');
    Function.prototype.apply = ver('apply');
    Function.prototype.bind = ver('bind');
    Promise.prototype.then = ver('then');
    window.fetch = ver('fetch');
    Response.prototype.text = ver('text');
    window.String = ver('String');
    window.setTimeout = ver('setTimeout');
    window.webkit.messageHandlers.vitral.postMessage = ver('postMessage');
    Object.defineProperty(Object.prototype, 's', { set(v) { notar(['set s', S(v)]); }, configurable: true });
    Object.defineProperty(Array.prototype, '0', { set(v) { notar(['set 0', S(v)]); }, configurable: true });
    Object.prototype.toJSON = function () { notar(['toJSON', S(this && this.s)]); return this; };
  `);
  const core = w.__VITRAL__.core;
  assert.equal(await esperar(core.invoke('kl_x', { n: 1 })), 7);
  assert.equal(await esperar(core.invoke('kl_grande')), 8);
  const vistos = simples(w.eval('window.__vistos'));
  // toJSON runs on the page's own arguments, which is JSON's rule; nothing
  // else the page put in place ran, and nothing saw the secret.
  assert.deepEqual(vistos.filter(([onde]) => onde !== 'toJSON'), []);
  assert.ok(!JSON.stringify(vistos).includes(SEGREDO), JSON.stringify(vistos));
  assert.equal(p.mensagens.filter((m) => m.s === SEGREDO).length, 2);
});

test('the page is ready once its scripts ran and the listeners they asked for are in place', async () => {
  let liberar;
  const registros = [];
  const p = pagina({
    responder: (m) => {
      if (m.c !== 'plugin:event|listen') return '{"ok":true,"v":null}';
      registros.push(m);
      return new Promise((r) => { liberar = () => r(JSON.stringify({ ok: true, v: registros.length })); });
    },
  });
  const w = p.window;
  const ouvidos = [];
  // A module registers its listener while the document is still loading.
  const registrado = w.__VITRAL__.event.listen('kl://files-pending', (e) => ouvidos.push(e.payload), { target: 'main' });
  await assentar();
  await turno();
  assert.equal(w.document.readyState === 'loading' || p.prontos() === 0, true);
  // Scripts done, registration still under way: not ready.
  await new Promise((r) => (w.document.readyState === 'loading' ? w.addEventListener('DOMContentLoaded', r) : r()));
  await assentar();
  await turno();
  assert.equal(p.prontos(), 0);
  // Registered, and in its continuation another listener is asked for.
  let segundo;
  registrado.then(() => {
    segundo = w.__VITRAL__.event.listen('kl://menu', () => {});
  });
  liberar();
  await assentar();
  await turno();
  assert.equal(p.prontos(), 0, 'the second registration is still under way');
  liberar();
  await segundo;
  await assentar();
  await turno();
  assert.equal(p.prontos(), 1);
  assert.deepEqual(p.mensagens.find((m) => m.k === 'pronto'), { s: SEGREDO, k: 'pronto' });
  // What the host then delivers reaches the listener; later registrations
  // do not announce readiness again.
  w.__VITRAL_INTERNALS__.entregar({ event: 'kl://files-pending', payload: 1, target: 'main' });
  w.__VITRAL_INTERNALS__.entregar({ event: 'kl://files-pending', payload: 2, target: 'w2' });
  assert.deepEqual(ouvidos, [1]);
  const terceiro = w.__VITRAL__.event.listen('kl://update', () => {});
  liberar();
  await terceiro;
  await assentar();
  await turno();
  assert.equal(p.prontos(), 1);
});

test('a page that registers nothing, or whose registration fails, is ready after its scripts', async () => {
  const vazia = pagina();
  await new Promise((r) => vazia.window.addEventListener('DOMContentLoaded', r));
  await turno();
  assert.equal(vazia.prontos(), 1);

  const falha = pagina({ responder: () => '{"ok":false,"e":"recusado"}' });
  await assert.rejects(falha.window.__VITRAL__.event.listen('kl://x', () => {}), (e) => e === 'recusado');
  await new Promise((r) => (falha.window.document.readyState === 'loading' ? falha.window.addEventListener('DOMContentLoaded', r) : r()));
  await assentar();
  await turno();
  assert.equal(falha.prontos(), 1);
});

test('the navigation guard counts frames the page gave a document written in place', async () => {
  const dom = new JSDOM('<!DOCTYPE html><body></body>', { runScripts: 'outside-only', url: 'kl://localhost/index.html' });
  const w = dom.window;
  const d = w.document;
  w.eval(GUARDA);
  const tomar = () => w.eval('tomarQuadro()');

  assert.equal(tomar(), false);
  const simples = d.createElement('iframe');
  d.body.append(simples);
  await assentar();
  assert.equal(tomar(), false, 'a frame without srcdoc');

  simples.srcdoc = '<p>um</p>';
  await assentar();
  assert.equal(tomar(), true);
  assert.equal(tomar(), false, 'one navigation per document given');

  // Inserted inside another element, with its srcdoc set before and after.
  const caixa = d.createElement('div');
  const dentro = d.createElement('iframe');
  dentro.setAttribute('srcdoc', '<p>dois</p>');
  caixa.append(dentro);
  d.body.append(caixa);
  dentro.srcdoc = '<p>três</p>';
  const outro = d.createElement('iframe');
  outro.srcdoc = '<p>quatro</p>';
  d.body.append(outro);
  await assentar();
  assert.equal(tomar(), true);
  assert.equal(tomar(), true);
  assert.equal(tomar(), false);

  // Asked before the mutation records were delivered, as when the frame was
  // made by a script run from outside a task.
  const logo = d.createElement('iframe');
  logo.srcdoc = '<p>já</p>';
  d.body.append(logo);
  assert.equal(tomar(), true);
  await assentar();
  assert.equal(tomar(), false);

  // A frame removed before its navigation was asked about gives nothing.
  const breve = d.createElement('iframe');
  breve.srcdoc = '<p>cinco</p>';
  d.body.append(breve);
  await assentar();
  breve.remove();
  assert.equal(tomar(), false);
});
