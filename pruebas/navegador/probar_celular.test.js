// The PC's screen «Probá con tu celular» in Debian's chromium, with a phone
// of its own: the test file runs in a network namespace of its own, where
// the server has the LAN address 10.77.0.1 and a phone in a second
// namespace (10.77.0.2, over a veth pair) opens the test address the screen
// got. What the screen shows is checked against the test's endpoints; a
// lost answer, an expired code, the explanation after the wait, and how
// often the screen asks.
"use strict";

// The namespace is made before anything else: as root a plain one, else a
// user namespace with it (as the C++ network tests do).
if (!process.env.VELMORA_RED_PROPIA) {
  const { spawnSync } = require("node:child_process");
  const raiz = typeof process.getuid === "function" && process.getuid() === 0;
  const r = spawnSync("unshare", (raiz ? ["-n"] : ["-rn"]).concat([process.execPath], process.execArgv, [__filename]), {
    stdio: "inherit", env: Object.assign({}, process.env, { VELMORA_RED_PROPIA: "1" }),
  });
  if (r.error) throw r.error;
  process.exit(r.status === null ? 1 : r.status);
}

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const { arrancar, abrirNavegador, primerAdmin, pedirApi } = require("./velmora");
const { conSesion } = require("./personal");

const PC = "10.77.0.1", CELULAR = "10.77.0.2";
const ip = (orden) => execFileSync("sh", ["-c", orden], { stdio: ["ignore", "ignore", "inherit"] });
const SIN_CONEXION = "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?";

// The phone: a namespace of its own joined by the veth's other end, which
// opens `url` once and says what it got.
function celularAbre(url) {
  return new Promise((resolver, rechazar) => {
    const script = `ip link set lo up && ip addr add ${CELULAR}/24 dev d1 && ip link set d1 up && ` +
      `exec "${process.execPath}" -e 'fetch(process.argv[1]).then(async (r) => console.log(r.status + " " + await r.text()),` +
      ` (e) => { console.log("falla " + e.message); })' "$1"`;
    const hijo = spawn("unshare", ["-n", "sh", "-c", "read listo && " + script, "celular", url],
                       { stdio: ["pipe", "pipe", "inherit"] });
    let salida = "";
    hijo.stdout.on("data", (d) => { salida += d; });
    hijo.on("error", rechazar);
    hijo.on("exit", (codigo) => (codigo === 0 ? resolver(salida) : rechazar(new Error("el celular terminó con " + codigo))));
    // Its end of the cable goes into its namespace before it uses it.
    setTimeout(() => {
      try {
        ip("ip link add d0 type veth peer name d1 2>/dev/null || true; ip link set d1 netns " + hijo.pid);
        hijo.stdin.end("listo\n");
      } catch (e) {
        hijo.kill();
        rechazar(e);
      }
    }, 100);
  });
}

let servidor, navegador, admin;
before(async () => {
  ip("ip link set lo up");
  servidor = await arrancar({ entorno: { POS_ESCUCHA_SOLO_LOCAL: "" } });
  navegador = await abrirNavegador();
  admin = await primerAdmin(servidor);
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

function conLan() {
  ip("ip link show d0 >/dev/null 2>&1 || ip link add d0 type veth peer name d1; " +
     `ip addr replace ${PC}/24 dev d0 && ip link set d0 up && ip route replace 10.0.0.0/8 dev d0`);
}

// The screen with its requests counted; `nueva` is the answer of its POST.
async function abrir(antes) {
  const p = await conSesion(navegador, servidor.url, admin, "admin", "/probar-celular", {
    antes: async (pag) => {
      pag.pedidos = [];
      pag.enVuelo = 0;
      const propio = (r) => new URL(r.url()).pathname.startsWith("/api/admin/probar-celular");
      pag.on("request", (r) => {
        if (!propio(r)) return;
        pag.pedidos.push(r.method() + " " + new URL(r.url()).pathname);
        pag.enVuelo++;
      });
      for (const fin of ["requestfinished", "requestfailed"]) pag.on(fin, (r) => { if (propio(r)) pag.enVuelo--; });
      pag.nueva = pag.waitForResponse((r) => r.request().method() === "POST" && r.url().endsWith("/api/admin/probar-celular"))
        .then(async (r) => ({ estado: r.status(), datos: await r.json() }));
      if (antes) await antes(pag);
    },
  });
  return p;
}
// The page's clock moved on by `ms` in small steps, each one once the
// screen's requests are answered, so that what the screen does after an
// answer happens at the time it would.
async function pasar(p, ms, paso = 50) {
  for (let t = 0; t < ms; t += paso) {
    await p.clock.runFor(paso);
    while (p.enVuelo > 0) await p.waitForTimeout(5);
    await p.waitForTimeout(1);
  }
}
// Longer than a poll's wait, no request of the screen's.
async function noPideMas(p) {
  const pedidos = p.pedidos.length;
  await p.waitForTimeout(2500);
  assert.strictEqual(p.pedidos.length, pedidos);
}
const texto = (p, id) => p.evaluate((i) => document.getElementById(i).textContent, id);
const visible = (p, id) => p.evaluate((i) => !document.getElementById(i).hidden, id);
const estadoDe = async (nonce) => pedirApi(servidor, "/api/admin/probar-celular/" + encodeURIComponent(nonce), undefined, admin);

describe("probá con tu celular", () => {
  it("sin dirección en la red lo dice y no muestra código", async () => {
    ip("ip route del 10.0.0.0/8 2>/dev/null || true");
    const p = await abrir();
    const nueva = await p.nueva;
    assert.strictEqual(nueva.estado, 409);
    await p.waitForFunction(() => document.getElementById("pcEstado").textContent !== "");
    assert.strictEqual(await texto(p, "pcEstado"), nueva.datos.error);
    assert.strictEqual(nueva.datos.error,
      "No pude averiguar la dirección de esta PC en la red. ¿Está conectada al Wi-Fi o al cable del local?");
    assert.strictEqual(await p.evaluate(() => document.querySelectorAll("#pcQr svg").length), 0);
    assert.deepStrictEqual(p.pedidos, ["POST /api/admin/probar-celular"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("espera con el código del servidor, y otro código nuevo vence al de esta pantalla", async () => {
    conLan();
    const p = await abrir();
    const { estado, datos } = await p.nueva;
    assert.strictEqual(estado, 200, JSON.stringify(datos));
    assert.ok(datos.url.startsWith(`http://${PC}:${servidor.puerto}/probar/`), datos.url);
    await p.waitForFunction(() => document.getElementById("pcEstado").textContent === "Esperando que tu celular abra el código…");
    assert.strictEqual(await texto(p, "pcDireccion"), datos.url_visible);
    assert.strictEqual(datos.url_visible, `${PC}:${servidor.puerto}/probar`);
    const qr = await p.evaluate(() => {
      const svg = document.querySelector("#pcQr svg");
      return { caja: svg.getAttribute("viewBox"), ancho: svg.getAttribute("width"), alto: svg.getAttribute("height"),
               pintado: Math.round(svg.getBoundingClientRect().width), caminos: svg.querySelectorAll("path").length };
    });
    assert.deepStrictEqual(qr, { caja: `0 0 ${qr.ancho} ${qr.alto}`, ancho: datos.svg.match(/width="(\d+)"/)[1],
                                 alto: datos.svg.match(/height="(\d+)"/)[1], pintado: 280, caminos: 2 });
    assert.ok(await visible(p, "pcEsperando"));
    assert.strictEqual((await estadoDe(datos.nonce)).datos.estado, "esperando");

    // Another test, from another tab: this screen's code is over, and it stops asking.
    const otra = await pedirApi(servidor, "/api/admin/probar-celular", {}, admin);
    assert.strictEqual(otra.estado, 200);
    await p.waitForFunction(() => !document.getElementById("pcVencio").hidden, null, { timeout: 5000 });
    assert.strictEqual(await texto(p, "pcVencio"), "Este código venció.");
    assert.strictEqual((await estadoDe(datos.nonce)).estado, 404);
    await noPideMas(p);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el celular llega desde la otra red y la pantalla lo dice con la hora del servidor", async () => {
    conLan();
    const p = await abrir();
    const { datos } = await p.nueva;
    await p.waitForFunction(() => document.getElementById("pcEstado").textContent === "Esperando que tu celular abra el código…");
    const respuesta = await celularAbre(datos.url);
    assert.match(respuesta, /^200 /);
    assert.ok(respuesta.includes("Tu celular llegó"), respuesta);
    await p.waitForFunction(() => !document.getElementById("pcLlego").hidden, null, { timeout: 5000 });
    const enElServidor = (await estadoDe(datos.nonce)).datos;
    assert.strictEqual(enElServidor.estado, "llego");
    assert.strictEqual(enElServidor.llego.ip, CELULAR);
    assert.strictEqual(await texto(p, "pcLlegoDetalle"), `Llegó desde ${CELULAR} a las ${enElServidor.llego.hora}.`);
    assert.match(enElServidor.llego.hora, /^\d\d:\d\d$/);
    assert.deepStrictEqual([await visible(p, "pcEsperando"), await visible(p, "pcNoLlego")], [false, false]);
    assert.strictEqual(await p.getAttribute("#pcLlego a", "href"), "/admin?desde=puesta-en-marcha#local/salon");
    // Arrived, the screen asks nothing more.
    await noPideMas(p);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("en 30 s: un sondeo cada 2 s, una explicación, y una respuesta perdida no corta la espera", async () => {
    conLan();
    let perdidas = 1;
    const p = await abrir(async (pag) => {
      await pag.clock.install();
      // When, on the page's clock, each state request left and when its
      // answer (or its failure) came back.
      await pag.addInitScript(() => {
        window.sondeos = [];
        const propio = window.fetch;
        window.fetch = function (ruta) {
          const r = propio.apply(this, arguments);
          if (/^\/api\/admin\/probar-celular\/[^/]+$/.test(String(ruta))) {
            const s = { ida: Date.now(), vuelta: null };
            window.sondeos.push(s);
            r.then(() => { s.vuelta = Date.now(); }, () => { s.vuelta = Date.now(); });
          }
          return r;
        };
      });
      await pag.route(/\/api\/admin\/probar-celular\/[^/]+$/, (r) => (perdidas-- > 0 ? r.abort("connectionreset") : r.continue()));
    });
    const { datos } = await p.nueva;
    await p.waitForFunction(() => document.getElementById("pcEstado").textContent === "Esperando que tu celular abra el código…");
    await p.waitForFunction(() => !document.getElementById("pcAdvertencia").hidden);
    assert.strictEqual(await texto(p, "pcAdvertencia"), SIN_CONEXION);
    await pasar(p, 2100);
    assert.ok(!(await visible(p, "pcAdvertencia")), "the next poll clears the notice");
    await pasar(p, 27900);
    await p.waitForFunction(() => !document.getElementById("pcNoLlego").hidden);
    // Each poll leaves 2,000 ms after the previous answer, the lost one
    // included, never before it came back; this clock also moves a little
    // on its own while the steps wait, so the pause is bounded loosely above.
    const sondeos = await p.evaluate(() => window.sondeos);
    assert.strictEqual(sondeos.length, p.pedidos.filter((x) => x === "GET /api/admin/probar-celular/" + datos.nonce).length);
    const pausas = sondeos.slice(1).map((s, i) => s.ida - sondeos[i].vuelta);
    assert.ok(pausas.every((ms) => ms >= 2000 && ms < 2500), JSON.stringify(pausas));
    // Counted within the 30 s the page waits before asking why: it goes on
    // polling while the explanation is on its way, which on a loaded
    // machine adds polls after the window.
    const ventana = sondeos.filter((s) => s.ida - sondeos[0].ida < 30000);
    assert.ok(ventana.length >= 12 && ventana.length <= 16, String(ventana.length));
    assert.deepStrictEqual(p.pedidos.filter((x) => !x.endsWith("/" + datos.nonce)),
      ["POST /api/admin/probar-celular", `GET /api/admin/probar-celular/${datos.nonce}/explicacion`]);

    // What the PC can tell, as the server tells it, all of it as text.
    const e = (await pedirApi(servidor, `/api/admin/probar-celular/${datos.nonce}/explicacion`, undefined, admin)).datos;
    assert.notStrictEqual(e.caso, "llego");
    const vista = await p.evaluate(() => ({
      titular: document.getElementById("pcTitular").textContent, rotulo: document.getElementById("pcRotulo").textContent,
      nombres: Array.from(document.querySelectorAll("#pcNombres li"), (li) => li.textContent),
      pasos: Array.from(document.querySelectorAll("#pcPasos li"), (li) => li.textContent),
      posibilidades: Array.from(document.querySelectorAll("#pcPosibilidades li"), (li) => li.textContent),
      nota: document.getElementById("pcNota").textContent, reparar: !document.getElementById("pcReparar").hidden,
      detalle: document.getElementById("pcDetalle").hidden ? "" : document.getElementById("pcDetalle").textContent,
    }));
    assert.deepStrictEqual(vista, { titular: e.titular, rotulo: e.rotulo, nombres: e.nombres, pasos: e.pasos,
                                    posibilidades: e.posibilidades, nota: e.nota, reparar: e.reparar === true, detalle: e.detalle });
    // Polling goes on while it has not arrived. The page's clock also runs
    // on its own between the steps, which on a loaded machine can reach a
    // second poll in the same stretch.
    const antes = p.pedidos.length;
    await pasar(p, 2100);
    assert.ok(p.pedidos.length >= antes + 1, `${p.pedidos.length} pedidos, antes ${antes}`);

    // "Probar de nuevo": a new code, the old one forgotten.
    const otra = p.waitForResponse((r) => r.request().method() === "POST" && r.url().endsWith("/api/admin/probar-celular"));
    await p.click("#pcOtraVez");
    const nuevo = await (await otra).json();
    assert.notStrictEqual(nuevo.nonce, datos.nonce);
    await p.waitForFunction((d) => document.getElementById("pcDireccion").textContent === d, nuevo.url_visible);
    assert.ok(await visible(p, "pcEsperando"));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("«Reparar» espera a Windows y dice lo que contestó el servidor", async () => {
    conLan();
    // An explanation that offers the repair, whatever this PC's firewall says.
    const p = await abrir(async (pag) => {
      await pag.clock.install();
      await pag.route(/\/explicacion$/, (r) => r.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({
        caso: "regla_ausente", titular: "<b>Falta la regla</b>", detalle: "", rotulo: "", nombres: [], pasos: ["Uno"],
        posibilidades: [], nota: "", reparar: true }) }));
    });
    await p.nueva;
    await p.waitForFunction(() => document.getElementById("pcEstado").textContent !== "");
    await pasar(p, 30000, 1000);
    await p.waitForFunction(() => !document.getElementById("pcNoLlego").hidden);
    assert.strictEqual(await texto(p, "pcTitular"), "<b>Falta la regla</b>");
    assert.deepStrictEqual([await visible(p, "pcDetalle"), await visible(p, "pcNombresCaja")], [false, false]);
    const directo = await pedirApi(servidor, "/api/admin/probar-celular/reparar", {}, admin);
    assert.strictEqual(directo.estado, 200);
    const textos = { ok: "Listo: la regla quedó instalada. Apretá «Probar de nuevo».",
                     cancelado: "No autorizaste el cambio en Windows, así que la regla sigue como estaba.",
                     error: "No se pudo instalar la regla. Probá de nuevo, o pedile ayuda a quien administra esta PC." };
    await p.click("#pcRepararBoton");
    await p.waitForFunction(() => !document.getElementById("pcRepararBoton").disabled);
    assert.strictEqual(await texto(p, "pcRepararEstado"), textos[directo.datos.resultado]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
