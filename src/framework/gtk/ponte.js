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

  function concluir(env, resolver, rejeitar) {
    if (env.ok) resolver(env.v);
    else rejeitar(env.e);
  }

  // The arguments travel as JSON text of their own, so that text the host
  // cannot read is still known to come from this frame.
  function invoke(cmd, args) {
    return new Promessa(function (resolver, rejeitar) {
      var texto = args === undefined ? "{}" : paraJson(args);
      // A value JSON has no text for (a function, say) sends no arguments.
      if (typeof texto !== "string") texto = "{}";
      depois(enviar({ s: SEGREDO, k: "invoke", c: Texto(cmd), a: texto }), function (resposta) {
        try {
          var env = deJson(resposta);
          if (!aplicar(temProprio, env, ["g"])) {
            concluir(env, resolver, rejeitar);
            return;
          }
          // A large answer waits in the host, to be fetched once.
          var endereco = ORIGEM + "/__vitral/resposta/" + env.g;
          depois(aplicar(buscar, window, [endereco, { cache: "no-store" }]), function (r) {
            depois(aplicar(textoDe, r, []), function (t) {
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
