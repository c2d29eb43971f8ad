// Where an activated link goes. No link ever navigates the web view: a
// followed link would replace the whole program by the target page, with no
// way back. Every link is cancelled and routed.

import { revelarTudo } from '../../bibliotecas/primeira-tela.js';
import { tr } from '../../nucleo/i18n.js';
import { shell, scroller } from '../../nucleo/dom.js';
import { currentDoc } from '../../nucleo/estado.js';
import { showFile } from '../../nucleo/ganchos.js';
import { payloadDeArquivo, metaDoPayload } from '../../bibliotecas/resposta-de-leitura.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { destinoDoLink, linkAtivo, ehRemoto, URL_WEB, refPathOf, isViewableRef, decodificar } from '../../bibliotecas/documento-links.js';
import { flashErro } from '../../nucleo/notas.js';

const COM_ESQUEMA = /^[a-z][a-z0-9+.-]*:/i;

// A reference that is not valid percent-encoding is taken as written.
export function decodificarRef(texto) {
  return decodificar(texto) ?? texto;
}

function rolarParaAncora(bruto) {
  revelarTudo();
  const id = decodificarRef(bruto);
  if (id === '') {
    if (scroller) scroller.scrollTo({ top: 0, behavior: 'smooth' });
    return true;
  }
  let alvo = document.getElementById(id);
  if (!alvo && shell) {
    alvo = Array.from(shell.querySelectorAll('[name]')).find((el) => el.getAttribute('name') === id) || null;
  }
  if (!alvo) return false;
  alvo.scrollIntoView({ block: 'start', behavior: 'smooth' });
  return true;
}

export async function rotearLink(href) {
  try {
    const alvo = String(href ?? '').trim();
    if (alvo === '') return;
    // Switched off: the link already looks inactive; saying so again for the
    // Enter key would only repeat it.
    if (!linkAtivo(destinoDoLink(alvo))) return;
    if (alvo.startsWith('#')) {
      if (!rolarParaAncora(alvo.slice(1))) flashErro(tr('link.noAnchor', { alvo }));
      return;
    }
    if (ehRemoto(alvo)) {
      // Handing a network path to the system would authenticate to the
      // server of whoever wrote the link.
      if (!URL_WEB.test(alvo)) {
        flashErro(tr('link.unsupported', { alvo }));
        return;
      }
      const url = alvo.startsWith('//') ? 'https:' + alvo : alvo;
      try {
        await chamar('kl_open_external', { url });
      } catch (e) {
        flashErro(tr('link.failed', { erro: mensagemDeErro(e) }));
      }
      return;
    }
    if (COM_ESQUEMA.test(alvo)) {
      flashErro(tr('link.unsupported', { alvo }));
      return;
    }
    const doc = currentDoc;
    if (!hasNativeBridge() || !doc || !doc.path) {
      flashErro(tr('link.needsDesktop'));
      return;
    }
    const src = decodificarRef(refPathOf(alvo));
    const comando = isViewableRef(alvo) ? 'kl_read_linked_file' : 'kl_open_with_system';
    try {
      const resposta = await chamar(comando, { base: doc.path, src });
      if (comando === 'kl_read_linked_file') {
        if (!payloadDeArquivo(resposta)) throw new Error(tr('err.readEmpty'));
        await showFile(resposta.name, resposta.text, metaDoPayload(resposta));
      }
    } catch (e) {
      flashErro(tr('link.failed', { erro: mensagemDeErro(e) }));
    }
  } catch (e) {
    console.error(e);
  }
}
