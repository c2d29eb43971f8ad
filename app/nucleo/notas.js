// The one status note every module uses for passing messages, with its
// timers and the actions it may carry.

let notaMs = 4000;
let temporizadorDeEsconder = 0;
let temporizadorDeLimpar = 0;
let seguradaPeloPonteiro = false;

function elementoDaNota() {
  let nota = document.getElementById('klNote');
  if (!nota) {
    nota = document.createElement('div');
    nota.id = 'klNote';
    nota.className = 'kl-note';
    nota.setAttribute('role', 'status');
    document.body.appendChild(nota);
  }
  if (!nota.dataset.prazoLigado) {
    nota.dataset.prazoLigado = '1';
    const segurando = () => seguradaPeloPonteiro || nota.contains(document.activeElement);
    const rearmar = () => {
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao') && !segurando()) armar(nota);
    };
    nota.addEventListener('pointerenter', () => {
      seguradaPeloPonteiro = true;
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao')) clearTimeout(temporizadorDeEsconder);
    });
    nota.addEventListener('pointerleave', () => {
      seguradaPeloPonteiro = false;
      rearmar();
    });
    nota.addEventListener('focusin', () => {
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao')) clearTimeout(temporizadorDeEsconder);
    });
    nota.addEventListener('focusout', (e) => {
      if (!nota.contains(e.relatedTarget)) rearmar();
    });
  }
  return nota;
}

function armar(nota) {
  clearTimeout(temporizadorDeEsconder);
  temporizadorDeEsconder = setTimeout(() => {
    const segura = nota.classList.contains('tem-acao') && (seguradaPeloPonteiro || nota.contains(document.activeElement));
    if (!segura) esconderNota();
  }, notaMs);
}

export function flashNote(texto, tipo, ms) {
  const nota = elementoDaNota();
  clearTimeout(temporizadorDeLimpar);
  nota.textContent = String(texto ?? '');
  nota.classList.toggle('is-erro', tipo === 'erro');
  nota.classList.remove('tem-acao');
  nota.classList.add('show');
  notaMs = ms || 4000;
  armar(nota);
}

export function flashErro(texto) {
  flashNote(texto, 'erro');
}

export function esconderNota() {
  const nota = document.getElementById('klNote');
  clearTimeout(temporizadorDeEsconder);
  clearTimeout(temporizadorDeLimpar);
  if (!nota) return;
  nota.classList.remove('show');
  // An old message must not be read out later by a screen reader.
  temporizadorDeLimpar = setTimeout(() => {
    if (nota.classList.contains('show')) return;
    nota.textContent = '';
    nota.classList.remove('tem-acao', 'is-erro');
  }, 250);
}

// A note the user can act on: it takes clicks, and it stays while the
// pointer or the focus is on it. Each button hides the note before acting.
export function notaComAcoes(texto, acoes, tipo, ms) {
  flashNote(texto, tipo, ms);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  nota.classList.add('tem-acao');
  for (const a of acoes) {
    const botao = document.createElement('button');
    botao.type = 'button';
    botao.className = 'kl-note-acao';
    botao.textContent = a.rotulo;
    botao.addEventListener('click', () => {
      esconderNota();
      a.fn();
    });
    nota.append(' ', botao);
  }
}
