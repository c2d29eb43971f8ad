// Runs beside the top frame of our page in a script world of its own, which
// page code can neither see nor change. The host cannot tell a frame's
// navigation from the main frame's, and both may ask for about:srcdoc; only
// a frame the page itself gave a document written in place (an iframe with
// srcdoc) may have it. This script notes those frames as the page makes
// them; the host asks `tomarQuadro()` once per about:srcdoc navigation, and
// refuses the navigation when no such frame is waiting.
(function () {
  "use strict";
  var esperando = new Set();

  function notar(no) {
    if (no.nodeType !== 1) return;
    if (no.localName === "iframe" && no.hasAttribute("srcdoc")) esperando.add(no);
    var dentro = no.querySelectorAll("iframe[srcdoc]");
    for (var i = 0; i < dentro.length; i++) esperando.add(dentro[i]);
  }

  function ler(registros) {
    for (var i = 0; i < registros.length; i++) {
      var r = registros[i];
      if (r.type === "attributes") notar(r.target);
      else for (var j = 0; j < r.addedNodes.length; j++) notar(r.addedNodes[j]);
    }
  }
  var observador = new MutationObserver(ler);
  observador.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ["srcdoc"] });

  window.tomarQuadro = function () {
    // The mutation that caused the navigation may not have been delivered
    // yet: a script run from outside a task leaves its records pending.
    ler(observador.takeRecords());
    var achado = null;
    esperando.forEach(function (quadro) {
      if (!quadro.isConnected) esperando.delete(quadro);
      else if (!achado) achado = quadro;
    });
    if (!achado) return false;
    esperando.delete(achado);
    return true;
  };
})();
