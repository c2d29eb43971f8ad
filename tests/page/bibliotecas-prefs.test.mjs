// The preferences window shows no document, so it does not load the
// renderers' libraries after its first frame as a viewer window does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar } from './ambiente.mjs';

test('the preferences window boots without loading the libraries', async (t) => {
  montarPagina({ url: 'http://localhost/index.html?prefs' });
  const ponte = instalarPonte({
    kl_show_window: null, kl_log: null, kl_take_pending_action: null,
    kl_take_pending_files: [], kl_take_open_refusals: [], kl_set_recent_files: null,
  });
  // The whole page, wired by the boot: the window as it starts is the subject.
  const boot = await import(urlDoModulo('topo/boot.js'));
  t.after(boot.pararSondagens);
  await assentar();
  assert.ok(ponte.comandos().includes('kl_show_window'));
  // Well past the frames after which a viewer window asks for them.
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual([...document.head.querySelectorAll('script[src^="vendor/"]')], []);
});
