// What the administration page tests do with a page: read a text, wait for
// a condition in the page, record what the page writes to a path, open a
// page that times its first painted rows, restore a copy, wait for a list
// to load, stop the page's clock, and give the page an old ICU's date
// layouts; and today's date in Paraguay.
"use strict";

const { abrirPagina } = require("./velmora");

const texto = async (p, s) => (await p.textContent(s)).trim();

// Waits until fn(arg), run in the page, holds.
const esperar = (p, fn, arg) => p.waitForFunction(fn, arg, { polling: 20, timeout: 15000 });

const toastEs = (p, t) => esperar(p, (x) => document.getElementById("toast").textContent === x, t);

// The page's writes to a path, as [method, body] pairs, from now on.
function grabar(p, ruta) {
  const pedidos = [];
  p.on("request", (q) => {
    if (q.method() !== "GET" && new URL(q.url()).pathname === ruta) {
      let cuerpo = null;
      try { cuerpo = q.postDataJSON(); } catch (e) { cuerpo = q.postData(); }
      pedidos.push([q.method(), cuerpo]);
    }
  });
  return pedidos;
}

// The bodies the page sends with `metodo` to a path matching `patron`, in
// order, as {ruta, cuerpo}, from now on.
function anotar(p, metodo, patron) {
  const enviados = [];
  p.on("request", (r) => {
    const ruta = new URL(r.url()).pathname;
    if (r.method() === metodo && patron.test(ruta)) enviados.push({ ruta, cuerpo: r.postData() ? JSON.parse(r.postData()) : null });
  });
  return enviados;
}

// One route on `patron` for the rest of the page's life, through which the
// test decides what happens to the page's next requests to it (of `metodo`,
// when given); the others pass untouched. perder(): the next one reaches
// the server and its answer is lost on the way back (the write happened,
// the page never hears of it); cortar(): the next one never reaches the
// server; responder(respuesta): the next one gets `respuesta` (route.fulfill's
// options) and never reaches the server; retener(): the next one waits
// until the function it answers is called, then reaches the server (what
// the page shows while a request is under way, read before it ends). Each
// of the others answers a promise that
// settles once that request has been dealt with (perder's with the
// server's answer), so that the test waits for that, however long the
// server takes, and bounds only what the page does next.
// The route stays on: a route of one use ends by turning the page's
// interception off (playwright-core 1.61), and while that is under way a
// route added meanwhile can be dropped, so that its request reaches the
// server, and a request the page sends meanwhile (its read-back of what
// happened, a millisecond later) can be held for ever.
async function desviar(p, patron, metodo) {
  const turnos = [];
  await p.route(patron, async (r) => {
    const turno = !metodo || r.request().method() === metodo ? turnos.shift() : undefined;
    if (!turno) return r.continue();
    try {
      if (turno.suelta) {
        await turno.suelta;
        await r.continue();
        turno.listo(null);
        return;
      }
      if (turno.respuesta) {
        await r.fulfill(turno.respuesta);
        turno.listo(null);
        return;
      }
      const respuesta = turno.perder ? await r.fetch() : null;
      await r.abort("connectionreset");
      turno.listo(respuesta);
    } catch (e) {
      turno.fallo(e);
    }
  });
  const pedir = (turno) => new Promise((listo, fallo) => turnos.push({ ...turno, listo, fallo }));
  return {
    perder: () => pedir({ perder: true }),
    cortar: () => pedir({}),
    responder: (respuesta) => pedir({ respuesta }),
    retener: () => {
      let soltar;
      const suelta = new Promise((s) => { soltar = s; });
      pedir({ suelta });
      return soltar;
    },
  };
}

// The next `n` requests to `patron` (of `metodo`, when given) have their
// answers lost on the way back (desviar's perder).
async function perderRespuestas(p, patron, n, metodo) {
  const desvio = await desviar(p, patron, metodo);
  for (let i = 0; i < n; i++) desvio.perder();
}

// A page with an administrator's session stored that keeps in
// window.primerasFilas the moment of the first frame painted after an
// element matching `selector` appeared. Not yet opened at any address.
async function conRelojDeFilas(navegador, token, selector) {
  const p = await abrirPagina(navegador, null);
  await p.context().addInitScript(([t, s]) => {
    localStorage.setItem("velmo_token", t);
    localStorage.setItem("velmo_rol", "admin");
    new MutationObserver((cambios, yo) => {
      if (!document.querySelector(s)) return;
      yo.disconnect();
      requestAnimationFrame(() => { window.primerasFilas = performance.now(); });
    }).observe(document, { childList: true, subtree: true });
  }, [token, selector]);
  return p;
}

// Chooses `copia` ({name, mimeType, buffer}) in the restore card of an open
// "Datos y respaldo" tab and confirms it: the server's answer.
async function restaurarCopia(p, copia) {
  const [selector] = await Promise.all([p.waitForEvent("filechooser"), p.click("#restaurarZona")]);
  await selector.setFiles(copia);
  const respuesta = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/backup/restaurar");
  await p.click("#restaurarBoton");
  await p.click("#dialogoAceptar");
  return respuesta;
}

// A selector for a list of the administration page once it has loaded: a
// row matching `fila`, when given, or the list's empty line, which is not
// the line it shows while it loads ("Cargando …", also an .adm-vacio).
const listaCargada = (lista, fila) =>
  (fila ? `${lista} ${fila}, ` : "") + `${lista} .adm-vacio:not(:has-text('Cargando'))`;

// The page's clock stopped at `momento` (ms), for a page about to open: its
// time then moves only when the test says. Installed a minute before, as
// the installed clock runs until the pause, and a pause it has already
// passed fails.
async function relojParado(p, momento) {
  await p.clock.install({ time: momento - 60000 });
  await p.clock.pauseAt(momento);
}

// An installed clock that runs stopped from now on, a few seconds ahead of
// the page's time: ahead, as a pause already passed fails; only a few, well
// short of the page's request timeouts (a timer due by then fires once).
async function pararReloj(p) {
  const ahora = await p.evaluate(() => Date.now());
  await p.clock.pauseAt(ahora + 5000);
}

// The owner's PC screen, for a page about to open (an `antes` hook).
const pc = (p) => p.setViewportSize({ width: 1366, height: 768 });

// Paraguay's clock: a Date whose UTC fields read the time in Asunción.
// The country keeps UTC-3 all year, as the server's zone tables and the
// fixtures' own '-3 hours' have it; the local node's zone data may be older
// (Debian 12's ICU 72 still moves Asunción to UTC-4 in winter), and its
// locale layouts differ (below), so neither is asked.
const relojPY = () => new Date(Date.now() - 3 * 3600 * 1000);

// Today in Paraguay as aaaa-mm-dd.
const hoyPY = () => relojPY().toISOString().slice(0, 10);

// Run in a realm before its scripts: Intl.DateTimeFormat writes "en-CA" as
// month/day/year (12/28/2026), as ICU 72 did, where a newer ICU writes
// 2026-12-28.
function comoICU72() {
  const Real = Intl.DateTimeFormat;
  const cambiar = (l) => (String(l).toLowerCase() === "en-ca" ? "en-US" : l);
  function DateTimeFormat(locales, opciones) {
    const l = locales === undefined ? locales : Array.isArray(locales) ? locales.map(cambiar) : cambiar(locales);
    return new Real(l, opciones);
  }
  DateTimeFormat.prototype = Real.prototype;
  DateTimeFormat.supportedLocalesOf = Real.supportedLocalesOf;
  Intl.DateTimeFormat = DateTimeFormat;
}

// A page about to open with comoICU72 in every document (an `antes` hook).
const icu72 = (p) => p.context().addInitScript(comoICU72);

module.exports = {
  texto, esperar, toastEs, grabar, anotar, desviar, perderRespuestas, conRelojDeFilas, restaurarCopia, listaCargada, relojParado,
  pararReloj, pc, relojPY, hoyPY, comoICU72, icu72,
};
