// Writes the user manual as the Linux package installs it for reading
// outside the program: version filled in, platform markers resolved for
// Linux, shortcuts spelled the way Linux writes them.
//
// Usage: node manual-instalado.mjs VERSION OUTDIR
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

const app = new URL('../app/', import.meta.url);
const { resolverMarcadoresDoManual } = await import(new URL('bibliotecas/manual-marcadores.js', app));
const { teclasDaPlataforma } = await import(new URL('nucleo/i18n.js', app));

const [versao, saida] = process.argv.slice(2);
if (!versao || !saida) {
  console.error('uso: manual-instalado.mjs VERSAO PASTA');
  process.exit(2);
}
mkdirSync(saida, { recursive: true });
for (const lingua of ['pt', 'en']) {
  const nome = `manual.${lingua}.md`;
  const texto = readFileSync(fileURLToPath(new URL(`docs/${nome}`, app)), 'utf8');
  const pronto = resolverMarcadoresDoManual(texto.replaceAll('{{versao}}', versao), {
    plataforma: 'linux',
    rotular: teclasDaPlataforma,
  });
  writeFileSync(join(saida, nome), pronto);
}
