// The file and folder pickers.

import { EXT_MAP, EXT_BINARIAS } from './catalog.js';
import { showError, abrirPasta, abrirCaminhos, ingestFiles } from './ganchos.js';
import { hasNativeBridge, invokeNative, mensagemDeErro } from './ponte.js';

export async function openViaNative() {
  let escolhidos;
  try {
    escolhidos = await invokeNative('kl_pick_files', { blocked: [...EXT_BINARIAS] });
  } catch (e) {
    showError(mensagemDeErro(e));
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

export async function openFolderViaNative() {
  let pasta;
  try {
    pasta = await invokeNative('kl_pick_folder', {});
  } catch (e) {
    showError(mensagemDeErro(e));
    return;
  }
  if (typeof pasta === 'string' && pasta !== '') await abrirPasta(pasta);
}

export function setupBotoesDeAbrir() {
  const abrir = document.getElementById('btnOpen');
  if (abrir) abrir.addEventListener('click', () => openViaPicker());
  const abrirPastaBtn = document.getElementById('btnOpenFolder');
  if (abrirPastaBtn) {
    abrirPastaBtn.hidden = !hasNativeBridge();
    abrirPastaBtn.addEventListener('click', () => openFolderViaNative());
  }
}
