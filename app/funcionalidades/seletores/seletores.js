// The file and folder pickers.

import { EXT_MAP, EXT_BINARIAS } from '../../bibliotecas/catalog.js';
import { pastaDoCaminho } from '../../bibliotecas/caminhos.js';
import { activeTab, EVENTOS, pedir, publicar } from '../../nucleo/estado.js';
import { abrirCaminhos, ingestFiles } from '../../nucleo/ganchos.js';
import { flashErro } from '../../nucleo/notas.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { registrarAcao } from '../../nucleo/acoes.js';

export async function openViaNative() {
  let escolhidos;
  try {
    escolhidos = await chamar('kl_pick_files', { blocked: [...EXT_BINARIAS] });
  } catch (e) {
    pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: mensagemDeErro(e) });
    return;
  }
  await abrirCaminhos(Array.isArray(escolhidos) ? escolhidos : []);
}

function seletorDoNavegador() {
  const entrada = document.getElementById('fileInput');
  if (!entrada) return;
  entrada.accept = Object.keys(EXT_MAP)
    .map((k) => '.' + k)
    .join(',');
  entrada.onchange = () => {
    const arquivos = Array.from(entrada.files || []);
    entrada.value = '';
    ingestFiles(arquivos);
  };
  entrada.click();
}

export async function openViaPicker() {
  if (hasNativeBridge()) return openViaNative();
  seletorDoNavegador();
}

// The folder dialog's answer: the chosen folder, or null when cancelled. The
// host starts it in `inicial` only when that folder is readable here, else
// in the home folder.
async function pedirAoHost(inicial) {
  const pasta = await chamar('kl_pick_folder', { inicial: typeof inicial === 'string' && inicial !== '' ? inicial : null });
  return typeof pasta === 'string' && pasta !== '' ? pasta : null;
}

// The folder of the document on screen, where Open folder starts.
function pastaDoDocumentoAtivo() {
  const path = activeTab?.path;
  return typeof path === 'string' && path.startsWith('/') ? pastaDoCaminho(path) : null;
}

export async function openFolderViaNative() {
  let pasta;
  try {
    pasta = await pedirAoHost(pastaDoDocumentoAtivo());
  } catch (e) {
    pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: mensagemDeErro(e) });
    return;
  }
  if (pasta !== null) publicar(EVENTOS.pastaPedida, { path: pasta });
}

// A folder asked for from `inicial` (none: the host's own start); null when
// cancelled or refused, the refusal told in the note.
export async function pedirPasta(inicial) {
  try {
    return await pedirAoHost(inicial);
  } catch (e) {
    flashErro(mensagemDeErro(e));
    return null;
  }
}

export function setupBotoesDeAbrir() {
  registrarAcao('open', () => openViaPicker());
  const abrir = document.getElementById('btnOpen');
  if (abrir) abrir.addEventListener('click', () => openViaPicker());
  const abrirPastaBtn = document.getElementById('btnOpenFolder');
  if (abrirPastaBtn) {
    abrirPastaBtn.hidden = !hasNativeBridge();
    abrirPastaBtn.addEventListener('click', () => openFolderViaNative());
  }
}
