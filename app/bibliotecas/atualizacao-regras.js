// What the page makes of the updater's state, apart from any element: which
// snapshot to keep, what the update banner says and what its button does,
// and how the time of the last check reads. The host decides everything
// else; these only read the snapshot it sends.

// Every snapshot the host builds carries a higher number than the one
// before. The answer to the first read may arrive after a broadcast built
// later, and the page must never go back to the older of the two; a value
// without a number cannot be placed, so it is dropped too.
export function estadoMaisNovo(ultimoSeq, e) {
  if (e === null || typeof e !== 'object' || Array.isArray(e)) return false;
  if (typeof e.seq !== 'number' || !Number.isFinite(e.seq)) return false;
  return ultimoSeq === null || ultimoSeq === undefined || e.seq > ultimoSeq;
}

function avisoDe(estado) {
  const aviso = estado && typeof estado === 'object' ? estado.aviso : null;
  return aviso !== null && typeof aviso === 'object' ? aviso : null;
}

// What the banner shows for the state's notice: {texto, acao} with acao the
// button's label, or null for a notice without a button; null when there is
// no notice at all.
export function conteudoDaFaixa(estado, tr) {
  const aviso = avisoDe(estado);
  if (!aviso) return null;
  const v = typeof aviso.versao === 'string' ? aviso.versao : '';
  if (aviso.tipo === 'disponivel') {
    return {
      texto: tr('updates.banner.available', { v }),
      acao: tr(estado.pode_instalar === true ? 'updates.install' : 'updates.download'),
    };
  }
  if (aviso.tipo === 'instalada') {
    return { texto: tr('updates.banner.ready', { v }), acao: tr('updates.restart') };
  }
  return { texto: tr('updates.banner.updated', { v }), acao: null };
}

// What a click on the banner's button does, read from the state at the
// moment of the click rather than when the banner was drawn: the ability to
// install may have gone in between. 'reiniciar' | 'instalar' | 'site' | null.
export function acaoDaFaixa(estado) {
  const aviso = avisoDe(estado);
  if (!aviso) return null;
  if (aviso.tipo === 'instalada') return 'reiniciar';
  if (aviso.tipo === 'disponivel') return estado.pode_instalar === true ? 'instalar' : 'site';
  return null;
}

// The host sends the time in milliseconds and saturates instead of
// overflowing, so it can be far past the last date a Date holds, and the
// formatter throws on such a date. A time that cannot be shown reads as no
// check at all.
export function textoDaUltimaVerificacao(ms, locale, tr) {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms === 0) return tr('updates.never');
  const data = new Date(ms);
  if (!Number.isFinite(data.getTime())) return tr('updates.never');
  const texto = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(data);
  return tr('updates.lastCheck', { data: texto });
}
