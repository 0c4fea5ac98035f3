// The setup checklist in Debian's chromium against a running server: what
// it ticks is what GET /api/admin/puesta-en-marcha measured on that load,
// the exits ask for the service mode and for what is missing to sell, a
// cajero reads nothing, a lost answer ticks nothing, and a load reads once.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { local } = require("./personal");
const { sql } = require("./velmora");
const { pc } = require("./pagina");

const l = local();
const RUTA_API = "/api/admin/puesta-en-marcha";

// The page opened with a session, once its reading (or failure) is drawn;
// p.lecturas counts the checklist's requests.
async function abrir(token, rol, opciones = {}) {
  const p = await l.conSesion(token, rol, "/puesta-en-marcha", {
    antes: async (pag) => {
      pag.lecturas = 0;
      pag.on("request", (r) => { if (r.url().endsWith(RUTA_API)) pag.lecturas++; });
      if (opciones.antes) await opciones.antes(pag);
    },
  });
  await p.waitForFunction(() => document.querySelectorAll("#pmFilas li").length === 5);
  await p.waitForLoadState("networkidle");
  return p;
}

// What the page shows: the headline, each pill and row with its state, the
// large card.
function leer(p) {
  return p.evaluate(() => ({
    eyebrow: document.getElementById("pmEyebrow").textContent,
    titular: document.getElementById("pmTitular").textContent,
    pildoras: Array.from(document.querySelectorAll("#pmPildoras .as-pildora"),
      (e) => [e.getAttribute("data-hecho"), e.classList.contains("hecho"), e.getAttribute("href")]),
    filas: Array.from(document.querySelectorAll("#pmFilas li"),
      (e) => [e.getAttribute("data-hecho"), e.getAttribute("data-estado"), e.querySelector(".as-pm-numero").textContent,
              e.querySelector("p").textContent, e.querySelector("a").textContent, e.querySelector("a").getAttribute("href")]),
    grande: [document.getElementById("pmGrandeEyebrow").textContent, document.getElementById("pmGrandeTitulo").textContent,
             document.getElementById("pmGrandeBoton").textContent, document.getElementById("pmGrandeBoton").getAttribute("href")],
    falla: document.getElementById("pmFalla").hidden ? null : document.getElementById("pmFalla").textContent,
  }));
}

async function hechosDelServidor() {
  const r = await l.api(RUTA_API, undefined, l.admin);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.hechos;
}

// Every pill and every measured row in the state the server's facts give.
function coincideConElServidor(vista, hechos) {
  for (const [clave, hecho] of vista.pildoras) assert.strictEqual(hecho, hechos[clave] === true, clave);
  for (const [clave, estado] of vista.filas) {
    assert.strictEqual(estado, clave === null ? "consejo" : hechos[clave] ? "hecho" : "pendiente", String(clave));
  }
}

const visible = (p, id) => p.evaluate((i) => !document.getElementById(i).hidden, id);

describe("la lista de puesta en marcha", () => {
  it("una base nueva: marca lo que midió el servidor, y sin modalidad ninguna salida sale", async () => {
    const p = await abrir(l.admin, "admin");
    const vista = await leer(p);
    assert.strictEqual(vista.eyebrow, "Tu local se está armando");
    assert.strictEqual(vista.titular, "Falta poco para vender");
    assert.deepStrictEqual(vista.grande, ["Lo que sigue", "Revisá cómo cobrás", "Revisar las formas de cobro", "/asistente/cobros"]);
    assert.strictEqual(vista.falla, null);
    const hechos = await hechosDelServidor();
    assert.strictEqual(hechos.modalidad_elegida, false);
    coincideConElServidor(vista, hechos);
    assert.deepStrictEqual(vista.pildoras.map((x) => x[2]), [null, "/asistente/cobros", "/asistente/producto", "/asistente/equipo"]);
    assert.deepStrictEqual(vista.filas.map((f) => [f[2], f[4], f[5]]), [
      ["1", "Elegir", "/asistente/modalidad"], ["2", "Probar", "/probar-celular"],
      ["3", "Ver mesas", "/admin?desde=puesta-en-marcha#local/salon"], ["4", "Vincular celulares", "/admin/aparatos"],
      ["5", "Elegir carpeta", "/admin?desde=puesta-en-marcha#local/datos"]]);
    assert.strictEqual(vista.filas[3][3], "Cada celular lee un QR una sola vez y entra, sin tipear direcciones.");

    const aqui = p.url();
    await p.click("#pmListo");
    assert.strictEqual(p.url(), aqui);
    assert.ok(await visible(p, "pmAvisoModalidad"));
    assert.strictEqual(await p.textContent("#pmAvisoModalidad"),
      "Antes de empezar, elegí cómo atiende tu local (la primera fila de la lista).");
    assert.ok(!(await visible(p, "pmConfirmar")));
    // The large card names a missing step: its button simply goes there.
    await Promise.all([p.waitForURL("**/asistente/cobros"), p.click("#pmGrandeBoton")]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con la modalidad elegida confirma lo que falta; con lo básico listo sale derecho a la caja", async () => {
    assert.strictEqual((await l.api("/api/config", { modalidad_atencion: "mesa" }, l.admin)).estado, 200);
    let p = await abrir(l.admin, "admin");
    assert.strictEqual((await leer(p)).filas[0][1], "hecho");
    await p.click("#pmListo");
    assert.ok(await visible(p, "pmConfirmar"));
    assert.ok(!(await visible(p, "pmAvisoModalidad")));
    assert.strictEqual(await p.textContent("#pmConfirmarTexto"),
      "Todavía te falta para vender: usuario y local, formas de cobro, primer producto. Podés seguir igual y completarlo después.");
    assert.strictEqual(await p.getAttribute("#pmConfirmarSeguir", "href"), "/admin");
    assert.strictEqual(await p.evaluate(() => document.activeElement.id), "pmConfirmarVolver");
    await p.click("#pmConfirmarVolver");
    assert.ok(!(await visible(p, "pmConfirmar")));
    await p.context().close();

    // What the three pills stand for, through the routes the assistant uses.
    assert.strictEqual((await l.api("/api/config", { nombre_local: "La Esquina" }, l.admin)).estado, 200);
    assert.strictEqual((await l.api("/api/admin/cuentas/1", { configuracion_confirmada: true }, l.admin, "PUT")).estado, 200);
    const venta = await l.api("/api/admin/productos/reventa", { nombre: "Agua", precio_venta: 5000, costo: 2000 }, l.admin);
    assert.strictEqual(venta.estado, 201, JSON.stringify(venta.datos));
    p = await abrir(l.admin, "admin");
    let vista = await leer(p);
    assert.deepStrictEqual([vista.eyebrow, vista.titular], ["Tu local está listo", "Ya podés vender"]);
    assert.deepStrictEqual(vista.grande, ["Lo único que falta para cobrar", "Abrí la caja de hoy", "Abrir la caja y vender", "/cajero"]);
    coincideConElServidor(vista, await hechosDelServidor());
    assert.deepStrictEqual(vista.pildoras.map((x) => x[1]), [true, true, true, false]);
    await Promise.all([p.waitForURL("**/cajero"), p.click("#pmGrandeBoton")]);
    // Coming back reads again, once.
    await p.goBack();
    await p.waitForFunction(() => document.getElementById("pmTitular").textContent === "Ya podés vender");
    await p.waitForLoadState("networkidle");
    assert.strictEqual(p.lecturas, 2);
    await p.context().close();

    const cajero = await l.persona("Caro", "cajero");
    const turno = await l.api("/api/turno/abrir", { id_cuenta: 1, monto_apertura: 100000 }, cajero);
    assert.strictEqual(turno.estado, 201, JSON.stringify(turno.datos));
    p = await abrir(l.admin, "admin");
    vista = await leer(p);
    assert.deepStrictEqual(vista.grande, ["Caja abierta", "La caja de hoy está abierta", "Ir a vender", "/cajero"]);
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM turnos_caja WHERE estado = 'abierto'"), "1");
    coincideConElServidor(vista, await hechosDelServidor());
    await Promise.all([p.waitForURL("**/admin"), p.click("#pmListo")]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un cajero no lee nada, no ve nada marcado y las salidas no frenan", async () => {
    const cajero = await l.persona("Cata", "cajero");
    const p = await abrir(cajero, "cajero");
    const vista = await leer(p);
    assert.strictEqual(vista.falla, "Esta pantalla es del administrador. Entrá con su usuario. " +
      "No se marca nada hasta poder leer el estado de tu local.");
    assert.ok(vista.pildoras.every((x) => !x[1]));
    assert.ok(vista.filas.every((f) => f[1] !== "hecho"));
    assert.strictEqual(vista.grande[1], "Abrí la caja de hoy");
    await Promise.all([p.waitForURL("**/admin"), p.click("#pmListo")]);
    await p.context().close();
  });

  it("una respuesta perdida no marca nada; cada carga lee una sola vez en 30 s", async () => {
    let perdidas = 1;
    const p = await abrir(l.admin, "admin", {
      antes: async (pag) => {
        await pag.clock.install();
        await pag.route("**" + RUTA_API, (r) => (perdidas-- > 0 ? r.abort("connectionreset") : r.continue()));
      },
    });
    let vista = await leer(p);
    assert.strictEqual(vista.falla, "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto? " +
      "No se marca nada hasta poder leer el estado de tu local.");
    assert.ok(vista.pildoras.every((x) => !x[1]) && vista.filas.every((f) => f[1] !== "hecho"));
    // Without a reading nothing blocks an exit.
    assert.strictEqual(vista.grande[1], "Abrí la caja de hoy");

    // Read again by loading again; then nothing more for 30 s.
    await p.reload();
    await p.waitForFunction(() => document.getElementById("pmFalla").hidden);
    for (let s = 0; s < 30; s++) {
      await p.clock.runFor(1000);
      await p.waitForTimeout(10);
    }
    assert.strictEqual(p.lecturas, 2);
    vista = await leer(p);
    coincideConElServidor(vista, await hechosDelServidor());

    // An answer that is not JSON (the 500 page) is a failure, whatever its status.
    await p.route("**" + RUTA_API, (r) => r.fulfill({ status: 500, contentType: "text/html", body: "<h1>error</h1>" }));
    await p.reload();
    await p.waitForFunction(() => !document.getElementById("pmFalla").hidden);
    assert.strictEqual((await leer(p)).falla, "La PC de la caja contestó algo que no se pudo leer. Probá de nuevo en un momento. " +
      "No se marca nada hasta poder leer el estado de tu local.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("lo que falta para el primer día", () => {
  it("la lista nombra los hechos que cuentan y siguen pendientes, como el aviso del inicio los cuenta", async () => {
    const NOMBRES = [["usuario_y_local", "usuario y local"], ["formas_de_cobro", "formas de cobro"], ["plato_vendible", "primer producto"],
      ["equipo", "tu equipo"], ["modalidad_elegida", "cómo atiende tu local"], ["cliente_por_qr", "probar con tu celular"],
      ["qr_origen", "la dirección de los QR"], ["respaldo_escribible", "la carpeta de copias"]];
    const esperado = (hechos) => {
      const faltan = NOMBRES.filter(([k]) => hechos[k] !== true).map((x) => x[1]);
      if (!faltan.length) return null;
      return "Para el primer día todavía falta: " + (faltan.length === 1 ? faltan[0]
        : faltan.slice(0, -1).join(", ") + " y " + faltan[faltan.length - 1]) + ".";
    };
    const leerAmbas = async () => {
      const p = await abrir(l.admin, "admin", { antes: pc });
      const lista = await p.evaluate(() => document.getElementById("pmFaltaDia").hidden ? null
        : document.getElementById("pmFaltaDia").textContent);
      await p.goto(l.servidor.url + "/admin#inicio/bandeja");
      await p.waitForFunction(() => document.getElementById("avisoPuesta").hidden ||
        document.getElementById("avisoPuestaTexto").textContent !== "");
      await p.waitForLoadState("networkidle");
      const aviso = await p.evaluate(() => document.getElementById("avisoPuesta").hidden ? null
        : document.getElementById("avisoPuestaTexto").textContent);
      await p.context().close();
      return [lista, aviso];
    };
    // The three facts of "Tu local está listo" are true by now; others not.
    let r = await l.api(RUTA_API, undefined, l.admin);
    assert.strictEqual(r.datos.falta, true);
    assert.deepStrictEqual(await leerAmbas(), [esperado(r.datos.hechos), "Todavía te faltan cosas para el primer día. Mirá cuáles, sin apuro."]);
    assert.notStrictEqual(esperado(r.datos.hechos), null);

    // Everything the summary counts, made true: both say nothing is missing.
    const carpeta = require("node:path").join(l.servidor.carpeta, "copias");
    require("node:fs").mkdirSync(carpeta, { recursive: true });
    assert.strictEqual((await l.api("/api/config", { origen_cliente: "http://192.168.0.10:8080", backup_dir: carpeta,
                                                      modalidad_atencion: "mesa" }, l.admin)).estado, 200);
    const abierta = await l.api("/api/mesa/1/abrir", { comensales: 1 }, l.admin);
    assert.strictEqual(abierta.estado, 201, JSON.stringify(abierta.datos));
    sql(l.servidor, "UPDATE comensales SET token = 'de-un-celular' WHERE id_sesion = " + abierta.datos.id_sesion);
    r = await l.api(RUTA_API, undefined, l.admin);
    assert.deepStrictEqual(Object.entries(r.datos.hechos).filter(([k, v]) => k !== "caja_abierta" && !v), []);
    assert.strictEqual(r.datos.falta, false);
    assert.deepStrictEqual(await leerAmbas(), [null, null]);
  });
});
