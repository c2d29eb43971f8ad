// Drag and drop from other programs: the toolkit takes the drop before the
// web view does and the host hands over the paths.

import { tr } from '../../nucleo/i18n.js';
import { EVENTOS, pedir } from '../../nucleo/estado.js';
import { abrirCaminhos } from '../../nucleo/ganchos.js';
import { ouvirNativo, vitral } from '../../ponte/ponte.js';

export function setupNativeDragDrop() {
  try {
    const v = vitral();
    if (!v || !v.event || typeof v.event.listen !== 'function') {
      pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: tr('err.dragBridge') });
      return;
    }
    const corpo = () => document.body;
    const ouvintes = [
      ['vitral://drag-enter', () => corpo().classList.add('dragging')],
      ['vitral://drag-leave', () => corpo().classList.remove('dragging')],
      [
        'vitral://drag-drop',
        (ev) => {
          corpo().classList.remove('dragging');
          const paths = ev && ev.payload && Array.isArray(ev.payload.paths) ? ev.payload.paths : [];
          abrirCaminhos(paths);
        },
      ],
    ];
    for (const [nome, fn] of ouvintes) {
      ouvirNativo(nome, fn, true).then((erro) => {
        if (erro) pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: tr('err.dragSetup', { erro: erro && erro.message ? erro.message : String(erro) }) });
      });
    }
  } catch (e) {
    console.error(e);
  }
}
