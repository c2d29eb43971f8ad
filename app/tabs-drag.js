// stand-in until tabs-drag lands: closing this window after its last tab.

import { invokeNative, hasNativeBridge } from './native.js';

export function fecharJanelaAtual() {
  if (!hasNativeBridge()) return;
  Promise.resolve()
    .then(() => invokeNative('kl_close_window'))
    .catch(() => {});
}
