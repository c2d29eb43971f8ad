// Path helpers. Host paths are POSIX: "/" separates and "\" is an ordinary
// character of a name.

export function nomeDaPasta(path) {
  const texto = String(path ?? '');
  const partes = texto.split('/').filter((s) => s !== '');
  return partes.length ? partes[partes.length - 1] : texto;
}

export function pastaDoCaminho(path) {
  const texto = String(path ?? '');
  const i = texto.lastIndexOf('/');
  if (i === -1) return '';
  return i === 0 ? '/' : texto.slice(0, i);
}

export function pastaContem(pasta, path) {
  if (!pasta || !path) return false;
  if (path === pasta) return true;
  const prefixo = pasta.endsWith('/') ? pasta : pasta + '/';
  return path.startsWith(prefixo);
}
