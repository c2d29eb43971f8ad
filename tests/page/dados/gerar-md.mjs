// A deterministic document that mixes every kind of block, long enough to be
// cut into many chunks.
export function documentoGrande(alvo = 1 << 20) {
  let semente = 7;
  const aleatorio = (n) => {
    semente = (semente * 1103515245 + 12345) % 2147483648;
    return semente % n;
  };
  const palavras = ['alfa', 'beta', 'gama', 'delta', '*ênfase*', '**forte**', '`código`', '[elo](./a.md)',
    '[ref][r1]', 'https://exemplo.com/x', 'fim.', '~~riscado~~', '<span>x</span>', 'ação'];
  const frase = (n) => Array.from({ length: n }, () => palavras[aleatorio(palavras.length)]).join(' ');
  const blocos = [
    () => '# ' + frase(4),
    () => frase(12) + '\n' + frase(10),
    () => frase(6) + '\n' + '-'.repeat(3 + aleatorio(4)),
    () => '- ' + frase(5) + '\n- ' + frase(4) + '\n  - ' + frase(3),
    () => '1. ' + frase(5) + '\n\n2. ' + frase(6),
    () => '> ' + frase(8) + '\n' + frase(4),
    () => '```' + ['js', 'python', '', 'cpp'][aleatorio(4)] + '\nconst x = 1;\n\nfunction f() {}\n```',
    () => '| a | b |\n|---|:-:|\n| ' + frase(2) + ' | ' + frase(2) + ' |',
    () => '    codigo indentado\n\n    mais codigo',
    () => '<div>\n' + frase(3) + '\n</div>',
    () => '***',
    () => '[r' + aleatorio(5) + ']: https://exemplo.com/' + aleatorio(100),
    () => '- [ ] ' + frase(3) + '\n- [x] ' + frase(2) + '\n***',
  ];
  const partes = [];
  let tamanho = 0;
  while (tamanho < alvo) {
    const b = blocos[aleatorio(blocos.length)]();
    partes.push(b);
    tamanho += b.length + 2;
  }
  return partes.join('\n\n') + '\n';
}

