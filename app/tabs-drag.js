// Placeholder until tabs can be dragged between windows: only the closing of
// this window after its last tab.

import { invokeNative, hasNativeBridge } from './native.js';

export function fecharJanelaAtual() {
  if (!hasNativeBridge()) return;
  Promise.resolve()
    .then(() => invokeNative('kl_close_window'))
    .catch(() => {});
}
