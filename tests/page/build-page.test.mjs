// The served page: the shell's modules become one file in the place of the
// last module tag, and what the bundle holds is not served again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { paginaComPacote } from '../../scripts/build-page.mjs';

const RAIZ = fileURLToPath(new URL('../../', import.meta.url));
const SCRIPT = path.join(RAIZ, 'scripts', 'build-page.mjs');

test('module tags give way to one bundle tag where the last one was', () => {
  const html = [
    '<head>',
    '<script src="topo/boot.js"></script>',
    '<script type="module" src="a.js"></script>',
    '<script defer src="vendor/lib.js"></script>',
    '<script type="module" src="b-c.js"></script>',
    '<link rel="stylesheet" href="x.css">',
    '</head>',
    '',
  ].join('\n');
  const r = paginaComPacote(html);
  assert.deepEqual(r.modulos, ['a.js', 'b-c.js']);
  assert.equal(
    r.html,
    [
      '<head>',
      '<script src="topo/boot.js"></script>',
      '<script defer src="vendor/lib.js"></script>',
      '<script type="module" src="pagina.js"></script>',
      '<link rel="stylesheet" href="x.css">',
      '</head>',
      '',
    ].join('\n'),
  );
});

test('a shell without modules, or with a module outside the page folder, is refused', () => {
  assert.throws(() => paginaComPacote('<script src="a.js"></script>\n'), /no module script/);
  for (const src of ['../fora.js', 'vendor/x.js', 'https://exemplo.com/a.js', 'a.mjs']) {
    assert.throws(() => paginaComPacote(`<script type="module" src="${src}"></script>\n`), /unexpected module/, src);
  }
});

function construir(app, saida) {
  return execFileSync(process.execPath, [SCRIPT, app, saida], { cwd: RAIZ, encoding: 'utf8', stdio: 'pipe' });
}

test('a build keeps modules in order, serves the rest as written and clears leftovers', () => {
  const pasta = mkdtempSync(path.join(tmpdir(), 'kl-pagina-'));
  try {
    const app = path.join(pasta, 'app');
    const saida = path.join(pasta, 'saida');
    execFileSync('mkdir', ['-p', path.join(app, 'vendor'), path.join(saida, 'velho')]);
    writeFileSync(
      path.join(app, 'index.html'),
      '<script defer src="vendor/lib.js"></script>\n<script type="module" src="um.js"></script>\n' +
        '<script type="module" src="dois.js"></script>\n',
    );
    writeFileSync(path.join(app, 'comum.js'), 'export const ordem = [];\n');
    writeFileSync(path.join(app, 'um.js'), "import { ordem } from './comum.js';\nordem.push('um');\n");
    writeFileSync(
      path.join(app, 'dois.js'),
      "import { ordem } from './comum.js';\nordem.push('dois');\nglobalThis.__ordem = ordem;\n",
    );
    writeFileSync(path.join(app, 'vendor', 'lib.js'), 'globalThis.lib = 1;\n');
    writeFileSync(path.join(app, 'estilo.css'), 'body{}\n');
    writeFileSync(path.join(saida, 'velho', 'sobra.js'), '');
    construir(app, saida);

    const servidos = readdirSync(saida, { recursive: true }).filter((n) => n.includes('.')).sort();
    assert.deepEqual(servidos, ['estilo.css', 'index.html', 'pagina.js', 'vendor/lib.js']);
    assert.equal(readFileSync(path.join(saida, 'vendor', 'lib.js'), 'utf8'), 'globalThis.lib = 1;\n');
    assert.equal(
      readFileSync(path.join(saida, 'index.html'), 'utf8'),
      '<script defer src="vendor/lib.js"></script>\n<script type="module" src="pagina.js"></script>\n',
    );
    // The bundle runs the modules in the shell's order, once each.
    const codigo = readFileSync(path.join(saida, 'pagina.js'), 'utf8');
    delete globalThis.__ordem;
    new Function(codigo.replace(/^export\s*\{\s*\};?\s*$/m, ''))();
    assert.deepEqual(globalThis.__ordem, ['um', 'dois']);
    delete globalThis.__ordem;
    // The test seam exists only for a page driven by WebDriver.
    assert.match(codigo, /navigator\.webdriver/);
    assert.equal(globalThis.__klModulo, undefined);
  } finally {
    rmSync(pasta, { recursive: true, force: true });
  }
});

test('the real page builds, and none of its modules is served on its own', () => {
  const pasta = mkdtempSync(path.join(tmpdir(), 'kl-pagina-'));
  try {
    const saida = path.join(pasta, 'saida');
    const avisos = construir(path.join(RAIZ, 'app'), saida);
    assert.equal(avisos, '');
    const html = readFileSync(path.join(saida, 'index.html'), 'utf8');
    assert.deepEqual([...html.matchAll(/<script type="module" src="([^"]+)"/g)].map((m) => m[1]), ['pagina.js']);
    for (const nome of readdirSync(path.join(RAIZ, 'app'))) {
      if (!nome.endsWith('.js')) continue;
      const classico = nome === 'boot-errors.js' || nome === 'boot-prefs.js';
      assert.equal(existsSync(path.join(saida, nome)), classico, nome);
    }
  } finally {
    rmSync(pasta, { recursive: true, force: true });
  }
});
