// Measures the bridge from the page's side and hands the figures to the host,
// which adds the worst stall it saw on its main thread.
const invoke = window.__VITRAL__.core.invoke;

async function main() {
  const rodadas = await invoke("bench_rodadas", {});
  // The page's clock is coarse (1 ms): time many calls together.
  const t = performance.now();
  for (let i = 0; i < rodadas.pequenas; i++) await invoke("bench_eco", { bytes: 16 });
  const pequeno = { media: (performance.now() - t) / rodadas.pequenas, chamadas: rodadas.pequenas };
  const grandes = [];
  for (let i = 0; i < rodadas.grandes; i++) {
    await invoke("bench_marca", { ligada: true });
    const t0 = performance.now();
    const texto = await invoke("bench_eco", { bytes: 25 * 1024 * 1024 });
    const ms = performance.now() - t0;
    const parada = await invoke("bench_marca", { ligada: false });
    if (texto.length !== 25 * 1024 * 1024) throw new Error("answer cut short: " + texto.length);
    grandes.push({ ms, parada_ms: parada });
  }
  await invoke("bench_fim", { pequeno, grandes });
}

main().catch((e) => invoke("bench_fim", { erro: String(e && e.message || e) }));
