// The factor the page's polls run at. Under automation the host may shorten
// them (so that a test of "nothing happens" can wait many polls and still be
// quick) and says so in the bridge's metadata; everywhere else it is 1.
export function escalaDosRelogios() {
  const meta = globalThis.window?.__VITRAL_INTERNALS__?.metadata;
  const e = meta ? meta.timerScale : undefined;
  return typeof e === 'number' && e > 0 && e <= 1 ? e : 1;
}

// A period at that factor, never below one millisecond.
export function escalar(ms, escala = escalaDosRelogios()) {
  return Math.max(1, Math.round(ms * escala));
}
