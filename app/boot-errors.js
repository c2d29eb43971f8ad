// Load-time error recorder. A classic script that runs before anything else
// in the head: the packaged program has no visible console, so an error
// during loading must find a listener already in place, and the host log is
// where it can be read afterwards.
(function () {
  'use strict';

  // The first errors are the ones that diagnose; one repeated every frame
  // would otherwise grow the list without bound. Forwarding has no ceiling.
  var TETO_ERROS = 200;
  var erros = [];
  window.__klErros = erros;

  function registrar(origem, texto) {
    var registro = origem + ': ' + texto;
    if (erros.length < TETO_ERROS) erros.push(registro);
    var vitral = window.__VITRAL__;
    if (!vitral || !vitral.core || typeof vitral.core.invoke !== 'function') return;
    // A rejected or throwing kl_log must stay silent: left unhandled it would
    // raise another unhandledrejection, which would log again, forever.
    try {
      var p = vitral.core.invoke('kl_log', { level: 'error', message: registro });
      if (p && typeof p.then === 'function') p.then(undefined, function () {});
    } catch (e) {
      // nothing left to report it to
    }
  }

  function ehCargaDeRecurso(ev) {
    var alvo = ev.target;
    return !!alvo && alvo !== window && (alvo.tagName === 'SCRIPT' || alvo.tagName === 'LINK');
  }

  // Capturing, so that a script or style sheet that fails to load (those
  // error events do not bubble) is recorded too; other elements' load
  // failures, such as a document's broken image, are not errors of the page.
  window.addEventListener('error', function (ev) {
    var recurso = ehCargaDeRecurso(ev);
    if (ev.target && ev.target !== window && !recurso) return;
    var endereco = ev.filename || (recurso ? ev.target.src || ev.target.href : '') || '?';
    registrar('erro', (ev.message || 'sem mensagem') + ' @ ' + endereco + ':' + (ev.lineno || 0));
  }, true);

  window.addEventListener('unhandledrejection', function (ev) {
    var motivo = ev.reason;
    var texto = motivo && motivo.message ? motivo.message : motivo || 'sem motivo';
    registrar('promessa', String(texto));
  });
})();
