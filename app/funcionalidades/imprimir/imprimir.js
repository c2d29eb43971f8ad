// Printing the document on screen: the page asks the host to print this
// window with the paper, orientation and margins of the print preferences
// and the header texts, which the host draws on every page. Without the
// host, the browser's own print gets the page's paper header and footer
// once, as the engine draws no margin boxes.

import { tr } from '../../nucleo/i18n.js';
import { porId, shell } from '../../nucleo/dom.js';
import { currentDoc, edicaoSuja, textoDoEditor } from '../../nucleo/estado.js';
import { lerPref } from '../../nucleo/preferencias.js';
import { flashErro } from '../../nucleo/notas.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import {
  MARGEM_PADRAO,
  argumentosDeImprimir,
  dadosDaImpressao,
  lerPreferenciasDeImpressao,
  linhasDoPapel,
} from '../../bibliotecas/impressao.js';
import { registrarAcao } from '../../nucleo/acoes.js';

function linhaDoPapel(classe, texto) {
  const div = document.createElement('div');
  div.className = classe;
  div.textContent = texto;
  return div;
}

function escreverPapel({ nome, caminho, rodape }) {
  const cabeca = porId('printHead');
  if (cabeca) {
    cabeca.replaceChildren();
    if (nome !== null) cabeca.appendChild(linhaDoPapel('print-name', nome));
    if (caminho !== null) cabeca.appendChild(linhaDoPapel('print-path', caminho));
    cabeca.hidden = nome === null && caminho === null;
  }
  const pe = porId('printFoot');
  if (pe) {
    pe.textContent = rodape ?? '';
    pe.hidden = rodape === null;
  }
}

// The editor keeps only its visible lines in the page: paper gets the whole
// text from a block that only print shows.
function textoDaEdicaoNoPapel(texto) {
  if (!shell) return;
  let bloco = shell.querySelector(':scope > pre.edit-print');
  if (texto === null) {
    if (bloco) bloco.remove();
    return;
  }
  if (!bloco) {
    bloco = document.createElement('pre');
    bloco.className = 'edit-print';
    bloco.setAttribute('aria-hidden', 'true');
    shell.appendChild(bloco);
  }
  bloco.textContent = texto;
}

// A browser without the host has no page setup of ours: its paper gets the
// default margin. With the host this rule must not exist, as the engine
// would size every page by it rather than by the host's page setup.
function margemDoNavegador() {
  if (document.getElementById('printMargin')) return;
  const estilo = document.createElement('style');
  estilo.id = 'printMargin';
  estilo.textContent = `@page{margin:${MARGEM_PADRAO}mm}`;
  document.head.append(estilo);
}

export async function imprimirDocumento() {
  const doc = currentDoc;
  if (!doc) return false;
  const prefs = lerPreferenciasDeImpressao(lerPref);
  const aba = { nome: doc.name, caminho: doc.path };
  const naoSalvo = edicaoSuja(doc) === true;
  const texto = textoDoEditor(doc);
  const dados = dadosDaImpressao({ aba, naoSalvo, textoDoEditor: texto, prefs, agora: new Date(), tr });
  textoDaEdicaoNoPapel(texto);
  if (!hasNativeBridge()) {
    escreverPapel(linhasDoPapel({ aba, naoSalvo, prefs, dados }));
    margemDoNavegador();
    window.print();
    return true;
  }
  escreverPapel({ nome: null, caminho: null, rodape: null });
  try {
    await chamar('kl_print', argumentosDeImprimir(dados, prefs, doc.path));
    return true;
  } catch (e) {
    flashErro(tr('print.failed', { erro: mensagemDeErro(e) }));
    return false;
  }
}

export function setupImprimir() {
  registrarAcao('print', () => imprimirDocumento());
}
