// The page's own drag and drop. With the host, the toolkit hands the dropped
// paths over through its own events (soltar.js); the web view still sees
// the drop, so here it only keeps the overlay in step and never opens the
// files a second time.

import { hasNativeBridge } from '../../ponte/ponte.js';
import { ingestFiles } from '../../nucleo/ganchos.js';

let profundidade = 0;

export function setupArrastoDaPagina() {
  window.addEventListener('dragenter', (e) => {
    e.preventDefault();
    profundidade += 1;
    if (profundidade === 1) document.body.classList.add('dragging');
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('dragleave', (e) => {
    e.preventDefault();
    profundidade -= 1;
    if (profundidade <= 0) {
      profundidade = 0;
      document.body.classList.remove('dragging');
    }
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    profundidade = 0;
    document.body.classList.remove('dragging');
    if (hasNativeBridge()) return;
    // The transfer is emptied as soon as this listener yields.
    const dados = e.dataTransfer;
    if (!dados) return;
    const arquivos = Array.from(dados.files || []);
    const itens = Array.from(dados.items || []).filter((i) => i.kind === 'file');
    if (itens.length && typeof itens[0].getAsFileSystemHandle === 'function') {
      const pedidos = itens.map((i) => i.getAsFileSystemHandle());
      const planos = itens.map((i) => i.getAsFile());
      Promise.all(pedidos.map((p) => Promise.resolve(p).catch(() => null))).then((alcas) => {
        const entradas = [];
        for (let i = 0; i < itens.length; i++) {
          const alca = alcas[i];
          if (alca && alca.kind === 'file') entradas.push({ handle: alca });
          else if (planos[i]) entradas.push(planos[i]);
        }
        return ingestFiles(entradas);
      });
      return;
    }
    ingestFiles(arquivos);
  });
}
