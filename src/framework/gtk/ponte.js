// The framework's half of the command bridge: injected into the top frame of
// our own page before any page script runs. The secret stays in this closure:
// a frame without it (a preview document, say) reaches the message channel
// but is never answered. The host fills in the secret and the window label.
(function () {
  "use strict";
  var canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vitral;
  if (!canal || window.__VITRAL__) return;
  var SEGREDO = @SEGREDO@;
  var ROTULO = @ROTULO@;
  var ORIGEM = @ORIGEM@;
  // The longest argument text the host reads (framework/mensagem.hpp).
  var LIMITE = @LIMITE@;
  var LIMITE_DO_NOME = @LIMITE_DO_NOME@;
  // Longer argument texts travel in pieces of this many UTF-16 units: the
  // host converts each message's text on its main thread, and a whole large
  // one in one step would hold the window.
  var PARTE = @PARTE@;
  // The factor the page's polls run at: 1 except under automation.
  var ESCALA = @ESCALA@;

  // Everything this script calls is taken now, while nothing else has run:
  // page code, or a same-origin frame reaching into this window, may replace
  // globals and prototype methods later. The secret only ever goes into
  // object literals handed to the captured postMessage, so no setter, toJSON
  // or replaced function gets to see it.
  var aplicar = Reflect.apply;
  var postar = canal.postMessage;
  var paraJson = JSON.stringify;
  var deJson = JSON.parse;
  var Texto = String;
  var Promessa = Promise;
  var entao = Promise.prototype.then;
  var buscar = window.fetch;
  var textoDe = Response.prototype.text;
  var corpoDe = Object.getOwnPropertyDescriptor(Response.prototype, "body").get;
  var leitorDe = ReadableStream.prototype.getReader;
  var lerDoLeitor = ReadableStreamDefaultReader.prototype.read;
  var cancelarLeitor = ReadableStreamDefaultReader.prototype.cancel;
  var Bytes = Uint8Array;
  var fatiar = String.prototype.slice;
  var codigoEm = String.prototype.charCodeAt;

  var Visao = DataView;
  var ler32 = DataView.prototype.getUint32;
  var pedaco = Uint8Array.prototype.subarray;
  var copiarBytes = Uint8Array.prototype.set;
  var copiarDentro = Uint8Array.prototype.copyWithin;
  var Resposta = Response;
  var Falha = Error;
  var temProprio = Object.prototype.hasOwnProperty;
  var criar = Object.create;
  var congelar = Object.freeze;
  var definir = Object.defineProperty;
  var adiar = window.setTimeout;
  var ouvirEvento = EventTarget.prototype.addEventListener;

  function enviar(mensagem) {
    return aplicar(postar, canal, [mensagem]);
  }
  function depois(promessa, ok, falha) {
    return aplicar(entao, promessa, [ok, falha]);
  }
  function relancar(e) {
    aplicar(adiar, window, [function () { throw e; }, 0]);
  }
  function ignorar() {}

  // The host's compact form of a large answer (framework/compacto.hpp) of
  // `tamanho` bytes, read as it arrives: each block is unpacked while the next
  // ones are still on their way. Every length and distance is checked, so a
  // damaged body fails instead of answering a wrong text. The text is made by
  // a response's own reader: a TextDecoder's text makes JSON.parse twice as
  // slow on a large answer.
  function lerCompacta(resposta, tamanho) {
    return new Promessa(function (resolver, rejeitar) {
      var leitor = aplicar(leitorDe, aplicar(corpoDe, resposta, []), []);
      var entrada = new Bytes(tamanho);
      var visao = new Visao(entrada.buffer);
      var recebidos = 0;
      var saida = null;
      var total = 0;
      var blocos = 0;
      var b = 0;
      var p = 8;
      var o = 0;
      function invalida() {
        return new Falha("resposta compacta inválida");
      }
      function u32(q) {
        return aplicar(ler32, visao, [q, true]);
      }
      function bloco(fim, fimDoBloco) {
        var inicioDoBloco = o;
        var x;
        while (p < fim) {
          var token = entrada[p++];
          var n = token >> 4;
          if (n === 15) {
            do {
              if (p >= fim) throw invalida();
              x = entrada[p++];
              n += x;
            } while (x === 255);
          }
          if (p + n > fim || o + n > fimDoBloco) throw invalida();
          if (n < 32) {
            for (var k = 0; k < n; k++) saida[o + k] = entrada[p + k];
          } else {
            aplicar(copiarBytes, saida, [aplicar(pedaco, entrada, [p, p + n]), o]);
          }
          p += n;
          o += n;
          if (p === fim) break;
          if (fim - p < 2) throw invalida();
          var distancia = entrada[p] | (entrada[p + 1] << 8);
          p += 2;
          var m = (token & 15) + 4;
          if ((token & 15) === 15) {
            do {
              if (p >= fim) throw invalida();
              x = entrada[p++];
              m += x;
            } while (x === 255);
          }
          if (distancia === 0 || distancia > o - inicioDoBloco || o + m > fimDoBloco) throw invalida();
          var de = o - distancia;
          if (m >= 32 && distancia >= m) {
            aplicar(copiarDentro, saida, [o, de, de + m]);
          } else {
            // An overlapping copy repeats what it has just written.
            for (var j = 0; j < m; j++) saida[o + j] = saida[de + j];
          }
          o += m;
        }
        if (o !== fimDoBloco) throw invalida();
      }
      function avancar() {
        if (saida === null) {
          if (recebidos < 8) return;
          total = u32(0);
          blocos = u32(4);
          saida = new Bytes(total);
        }
        while (b < blocos && recebidos - p >= 8) {
          var bruto = u32(p);
          var empacotado = u32(p + 4);
          if (p + 8 + empacotado > tamanho || o + bruto > total) throw invalida();
          if (recebidos - (p + 8) < empacotado) return;
          p += 8;
          bloco(p + empacotado, o + bruto);
          b++;
        }
      }
      function falhar(e) {
        depois(aplicar(cancelarLeitor, leitor, []), undefined, ignorar);
        rejeitar(e);
      }
      function ler() {
        depois(aplicar(lerDoLeitor, leitor, []), function (r) {
          try {
            if (r.done) {
              avancar();
              if (recebidos !== tamanho || saida === null || b !== blocos || p !== tamanho || o !== total) {
                throw invalida();
              }
              resolver(aplicar(textoDe, new Resposta(saida), []));
              return;
            }
            var pedacoRecebido = r.value;
            if (pedacoRecebido.length > tamanho - recebidos) throw invalida();
            aplicar(copiarBytes, entrada, [pedacoRecebido, recebidos]);
            recebidos += pedacoRecebido.length;
            avancar();
          } catch (e) {
            falhar(e);
            return;
          }
          ler();
        }, rejeitar);
      }
      ler();
    });
  }

  function concluir(env, resolver, rejeitar) {
    if (env.ok) resolver(env.v);
    else rejeitar(env.e);
  }

  // A long text goes piece by piece, each sent once the host took the one
  // before, and the call itself carries the last piece. A piece never ends
  // between the two halves of a pair: each is converted on its own.
  var partesEnviadas = 0;
  function enviarChamada(nome, texto) {
    if (texto.length <= PARTE) return enviar({ s: SEGREDO, k: "invoke", c: nome, a: texto });
    var id = "p" + ++partesEnviadas;
    var inicio = 0;
    function proxima() {
      var fim = inicio + PARTE;
      if (fim >= texto.length) {
        return enviar({ s: SEGREDO, k: "invoke", c: nome, p: id, a: aplicar(fatiar, texto, [inicio]) });
      }
      var u = aplicar(codigoEm, texto, [fim - 1]);
      if (u >= 0xd800 && u <= 0xdbff) fim--;
      var pedacoDoTexto = aplicar(fatiar, texto, [inicio, fim]);
      inicio = fim;
      return depois(enviar({ s: SEGREDO, k: "parte", i: id, a: pedacoDoTexto }), proxima);
    }
    return proxima();
  }

  // The arguments travel as JSON text of their own, so that text the host
  // cannot read is still known to come from this frame.
  function invoke(cmd, args) {
    return new Promessa(function (resolver, rejeitar) {
      var texto = args === undefined ? "{}" : paraJson(args);
      // A value JSON has no text for (a function, say) sends no arguments.
      if (typeof texto !== "string") texto = "{}";
      // Refused here, in the page's own process: a text the host would refuse
      // is not carried to it first.
      var nome = Texto(cmd);
      if (nome.length > LIMITE_DO_NOME) {
        rejeitar("Command name longer than " + LIMITE_DO_NOME + " characters");
        return;
      }
      // Measured in UTF-16 units, never more than the UTF-8 bytes the host
      // counts: what passes here may still be refused there.
      if (texto.length > LIMITE) {
        rejeitar("invalid args `args` for command `" + nome + "`: longer than " + LIMITE + " bytes");
        return;
      }
      depois(enviarChamada(nome, texto), function (resposta) {
        try {
          var env = deJson(resposta);
          if (!aplicar(temProprio, env, ["g"])) {
            concluir(env, resolver, rejeitar);
            return;
          }
          // A large answer waits in the host, to be fetched once.
          var endereco = ORIGEM + "/__vitral/resposta/" + env.g;
          var compacta = typeof env.z === "number" ? env.z : -1;
          depois(aplicar(buscar, window, [endereco, { cache: "no-store" }]), function (r) {
            var corpo = compacta >= 0 ? lerCompacta(r, compacta) : aplicar(textoDe, r, []);
            depois(corpo, function (t) {
              try {
                concluir(deJson(t), resolver, rejeitar);
              } catch (e) {
                rejeitar(e);
              }
            }, rejeitar);
          }, rejeitar);
        } catch (e) {
          rejeitar(e);
        }
      }, rejeitar);
    });
  }

  // Events sent to this window before its listeners exist wait in the host
  // until the page is ready: its scripts have all run (DOMContentLoaded comes
  // after the last module) and the listeners they registered are in place.
  var ouvintes = criar(null);
  var pendentes = 0;
  var carregada = false;
  var agendada = false;
  var avisada = false;

  function avisarSePronta() {
    if (avisada || agendada || !carregada || pendentes > 0) return;
    agendada = true;
    // One turn later: a listener registered in the continuation of another
    // one, or of the last module, counts too.
    aplicar(adiar, window, [function () {
      agendada = false;
      if (avisada || pendentes > 0) return;
      avisada = true;
      depois(enviar({ s: SEGREDO, k: "pronto" }), undefined, ignorar);
    }, 0]);
  }

  function alvoDe(opcoes) {
    if (!opcoes || opcoes.target == null) return null;
    return typeof opcoes.target === "string" ? opcoes.target : opcoes.target.label;
  }

  function listen(evento, fn, opcoes) {
    var alvo = alvoDe(opcoes);
    pendentes++;
    function registrada() {
      pendentes--;
      avisarSePronta();
    }
    return depois(invoke("plugin:event|listen", { event: evento, target: alvo }), function (id) {
      ouvintes[id] = { id: id, evento: evento, alvo: alvo, fn: fn };
      registrada();
      return function () {
        delete ouvintes[id];
        depois(invoke("plugin:event|unlisten", { event: evento, eventId: id }), undefined, ignorar);
      };
    }, function (e) {
      registrada();
      throw e;
    });
  }

  function emit(evento, payload) {
    return invoke("plugin:event|emit", { event: evento, payload: payload === undefined ? null : payload });
  }

  function emitTo(alvo, evento, payload) {
    var rotulo = typeof alvo === "string" ? alvo : alvo && alvo.label;
    return invoke("plugin:event|emit_to", { target: rotulo, event: evento, payload: payload === undefined ? null : payload });
  }

  function entregar(reg) {
    for (var id in ouvintes) {
      var o = ouvintes[id];
      if (o.evento !== reg.event) continue;
      if (o.alvo !== null && reg.target !== null && o.alvo !== reg.target) continue;
      try {
        var r = o.fn({ event: reg.event, payload: reg.payload, id: o.id });
        if (r && typeof r.then === "function") r.then(null, relancar);
      } catch (e) {
        relancar(e);
      }
    }
  }

  definir(window, "__VITRAL__", {
    value: congelar({
      core: congelar({ invoke: invoke }),
      event: congelar({ listen: listen, emit: emit, emitTo: emitTo }),
    }),
    writable: false, configurable: false, enumerable: false,
  });
  definir(window, "__VITRAL_INTERNALS__", {
    value: congelar({
      metadata: congelar({
        currentWindow: congelar({ label: ROTULO }),
        currentWebview: congelar({ label: ROTULO }),
        timerScale: ESCALA,
      }),
      entregar: entregar,
    }),
    writable: false, configurable: false, enumerable: false,
  });

  function aoCarregar() {
    carregada = true;
    avisarSePronta();
  }
  // On the window, capturing, and first: no listener of the page runs before
  // it to stop the event.
  if (document.readyState === "loading") aplicar(ouvirEvento, window, ["DOMContentLoaded", aoCarregar, true]);
  else aoCarregar();
})();
