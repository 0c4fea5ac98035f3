// Análisis of /admin in Debian's chromium against velmo-rs: the requests
// each tab and dimension makes (against the routes' own answers), the
// header's readiness and query, how compared values are written, the
// comparing summary's texts, answers of an older load that arrive late,
// the export, the menu summary's "Margen en baja" card, and the discount
// links that open the start section's discounts on period A. Answers a new
// server cannot give (changes, margins that fell) are served by the test.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const personal = require("./personal");
const velmora = require("./velmora");
const { texto, esperar, toastEs, perderRespuestas, pc } = require("./pagina");

const l = personal.local();

const json = (cuerpo, status = 200) => ({ status, contentType: "application/json", body: JSON.stringify(cuerpo) });
const PERIODOS = { a: { desde: "01/03/2025", hasta: "10/03/2025", dias: 10, en_curso: true }, b: { desde: "01/02/2025", hasta: "10/02/2025", dias: 10 },
                   tipo: "mes", modo: "espejo", recortado: false, nota: null, largo_distinto: false, aviso: null };

// The page's API requests (path and query) from now on.
function pedidos(p) {
  const lista = [];
  p.on("request", (q) => {
    const u = new URL(q.url());
    if (u.pathname.startsWith("/api/")) lista.push(u.pathname + (u.search ? u.search : ""));
  });
  return lista;
}

// Answers of the test for the paths given ({ruta: cuerpo or fn(url)}),
// the rest through to the server.
async function servir(p, respuestas) {
  await p.route((u) => Object.prototype.hasOwnProperty.call(respuestas, u.pathname), async (r) => {
    const u = new URL(r.request().url());
    const x = respuestas[u.pathname];
    const dada = typeof x === "function" ? await x(u) : json(x);
    return r.fulfill(dada);
  });
}

const listo = (p, panel) => p.waitForSelector("#" + panel + ":not([hidden]):not([aria-busy])");
const sinQuery = (r) => r.split("?")[0];

describe("valores y consulta", () => {
  it("los valores por unidad, la variación y el orden de la consulta", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/resumen");
    await listo(p, "panelAnResumen");
    assert.match(await texto(p, "#anEyebrow"), /^ANÁLISIS · \d\d\/\d\d\/\d{4}$/);
    assert.strictEqual(await texto(p, "#tituloAnalisis"), "¿Cómo voy?");
    const valores = await p.evaluate(() => [
      [null, "Gs."], [undefined, "%"], [1234567.6, "Gs."], [5000, "Gs./día"], [35, "%"], [12.0833, "min"], [0.5, "min"], [1234.567, "u"], [3, ""],
    ].map((c) => _anFmtValor(c[0], c[1])));
    assert.deepStrictEqual(valores, ["—", "—", "Gs. 1.234.568", "Gs. 5.000", "35,0%", "12 min 05 s", "0 min 30 s", "1.234,57", "3"]);
    const variaciones = await p.evaluate(() => [
      { dif_pp: 1.5, var_pct: null, dif: 1.5 }, { dif_pp: -0.25 }, { dif_pp: 0 }, { var_pct: 0.12 }, { var_pct: -0.5 },
      { var_pct: null, motivo_sin_pct: "sin ventas en el período de comparación" }, {}, null,
    ].map(_anVarTexto));
    assert.deepStrictEqual(variaciones, ["+1,5 p.p.", "-0,3 p.p.", "+0,0 p.p.", "+12,0%", "-50,0%", "sin ventas en el período de comparación", "—", "—"]);
    const consultas = await p.evaluate(() => {
      const r = [];
      _anTipo = "rango"; _anDesde = "2025-03-01"; _anHasta = "2025-03-09"; _anComparar = true; _anModo = "elegido";
      _anCDesde = "2025-02-01"; _anCHasta = "2025-02-09";
      r.push(_anQS({ pestana: "ventas", corte: "", x: null }));
      _anComparar = false;
      r.push(_anQS());
      _anTipo = "mes"; _anDesde = ""; _anComparar = true; _anModo = "anio_anterior";
      r.push(_anQS(null, "espejo"));
      _anComparar = false;
      return r;
    });
    assert.deepStrictEqual(consultas, [
      "tipo=rango&desde=2025-03-01&hasta=2025-03-09&modo=elegido&c_desde=2025-02-01&c_hasta=2025-02-09&pestana=ventas",
      "tipo=rango&desde=2025-03-01&hasta=2025-03-09&modo=espejo",
      "tipo=mes&modo=espejo"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("sin las dos fechas no se pide nada; con ellas la pestaña vuelve a cargar con el modo elegido", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/rendimiento");
    await listo(p, "panelAnRendimiento");
    const hechos = pedidos(p);
    await p.click("[data-an-tipo=rango]");
    await p.fill("#anDesde", "2025-03-01");
    assert.strictEqual(await texto(p, "#panelAnRendimiento"), "Elegí las dos fechas para comparar.");
    await p.fill("#anHasta", "2025-03-07");
    await listo(p, "panelAnRendimiento");
    await p.click("[data-an-modo=elegido]");
    assert.strictEqual(await texto(p, "#panelAnRendimiento"), "Elegí las dos fechas para comparar.");
    await p.fill("#anCDesde", "2025-02-01");
    assert.strictEqual(await texto(p, "#panelAnRendimiento"), "Elegí las dos fechas para comparar.");
    await p.fill("#anCHasta", "2025-02-07");
    await listo(p, "panelAnRendimiento");
    assert.deepStrictEqual(hechos, [
      "/api/admin/comparacion/corte/llamado-atendido?tipo=rango&desde=2025-03-01&hasta=2025-03-07&modo=espejo",
      "/api/admin/comparacion/corte/listo-entregado?tipo=rango&desde=2025-03-01&hasta=2025-03-07&modo=espejo",
      "/api/admin/comparacion/corte/llamado-atendido?tipo=rango&desde=2025-03-01&hasta=2025-03-07&modo=elegido&c_desde=2025-02-01&c_hasta=2025-02-07",
      "/api/admin/comparacion/corte/listo-entregado?tipo=rango&desde=2025-03-01&hasta=2025-03-07&modo=elegido&c_desde=2025-02-01&c_hasta=2025-02-07"]);
    assert.strictEqual(await texto(p, "#anComparacionTexto"), "vs 01/02/2025 – 07/02/2025");
    assert.strictEqual(await texto(p, "#anRangoTexto"), "01/03/2025 – 07/03/2025");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("pedidos de cada pestaña", () => {
  it("cada pestaña y cada «Ver por» piden lo suyo y nada más, y muestran lo que contestan las rutas", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/resumen");
    await listo(p, "panelAnResumen");
    const hechos = pedidos(p);
    const q = "tipo=mes&modo=espejo";
    const periodos = (await l.api("/api/admin/comparacion/ganancia?" + q, undefined, l.admin)).datos.periodos;
    const fechas = (x) => "desde=" + encodeURIComponent(periodos[x].desde) + "&hasta=" + encodeURIComponent(periodos[x].hasta);
    const c = (r) => "/api/admin/comparacion/" + r + "?" + q;
    const ventasBase = [c("corte/ticket-por-cobro"), "/api/admin/ventas-por-dia?" + fechas("a"), "/api/admin/ventas-por-dia?" + fechas("b"),
      "/api/admin/reporte-descuentos?" + fechas("a"), "/api/admin/reporte-descuentos?" + fechas("b"),
      "/api/admin/reporte-anulaciones?" + fechas("a"), "/api/admin/reporte-anulaciones?" + fechas("b")];
    const costoBase = [c("ganancia"), "/api/admin/compras-periodo?" + fechas("a"), "/api/admin/compras-periodo?" + fechas("b"),
      "/api/admin/metricas/inflacion?" + fechas("a")];
    const casos = [
      ["ventas", null, [...ventasBase, c("corte/ventas-semanal")]],
      ["ventas", "mesa", [...ventasBase, c("corte/ventas-mesa")]],
      ["ventas", "persona", [...ventasBase, c("corte/ventas-persona")]],
      ["ventas", "plato", [...ventasBase, c("plato")]],
      ["ventas", "estacion", [...ventasBase, c("corte/ventas-estacion")]],
      ["ventas", "turno", [...ventasBase, c("corte/ventas-turno")]],
      ["costo", null, [...costoBase, c("costo-ingrediente")]],
      ["costo", "tiempo", [...costoBase, c("corte/costo-semanal")]],
      ["costo", "plato", [...costoBase, c("plato")]],
      ["costo", "estacion", [...costoBase, c("corte/costo-estacion")]],
      ["ganancia", null, [c("ganancia"), "/api/admin/menu/margen-en-baja?" + q, c("plato")]],
      ["ganancia", "estacion", [c("ganancia"), "/api/admin/menu/margen-en-baja?" + q, c("corte/ganancia-estacion")]],
      ["ganancia", "turno", [c("ganancia"), "/api/admin/menu/margen-en-baja?" + q, c("corte/ganancia-turno")]],
      ["rendimiento", null, [c("corte/llamado-atendido"), c("corte/listo-entregado")]],
      ["rendimiento", "estacion", [c("corte/rendimiento-estacion")]],
      ["rendimiento", "turno", [c("corte/rendimiento-turno")]],
      ["rendimiento", "mesa", [c("corte/permanencia-mesa"), c("corte/llamados-mesa")]],
      ["rendimiento", "plato", [c("corte/agotados"), c("corte/tardanza"), c("corte/apuros")]],
      ["rendimiento", "persona", [c("corte/llamado-atendido"), c("corte/listo-entregado")]],
      ["resumen", null, [c("ganancia"), c("corte/ticket-por-cobro"), "/api/admin/reporte-descuentos?" + fechas("a"), c("corte/ventas-semanal")]],
    ];
    const panel = (t) => "panelAn" + t[0].toUpperCase() + t.slice(1);
    for (const [tab, dim, esperados] of casos) {
      hechos.length = 0;
      if (dim) await p.click("#" + panel(tab) + " [data-ver-por] [data-dim=" + dim + "]");
      else await p.click("#sec-analisis [data-pestana=" + tab + "]");
      await esperar(p, (n) => !document.querySelector("#" + n + "[aria-busy]") && !document.getElementById(n).hidden, panel(tab));
      await p.waitForTimeout(50);
      assert.deepStrictEqual([...hechos].sort(), [...esperados].sort(), tab + "/" + dim);
      if (dim === null) {
        // The first answer goes first; the rest wait for its periods.
        assert.strictEqual(hechos[0], esperados[0], tab);
      }
    }

    // What the cards show is what the routes answer.
    await p.click("#sec-analisis [data-pestana=ventas]");
    await listo(p, "panelAnVentas");
    const ticket = (await l.api(c("corte/ticket-por-cobro"), undefined, l.admin)).datos;
    const fila = ticket.filas[0];
    const vendido = await p.evaluate((f) => _anFmtValor(f ? f.total.a : null, "Gs."), fila || null);
    assert.strictEqual(await texto(p, "[data-cifra=vendido] .an-valor"), vendido);
    const ganancia = (await l.api(c("ganancia"), undefined, l.admin)).datos;
    await p.click("#sec-analisis [data-pestana=ganancia]");
    await listo(p, "panelAnGanancia");
    const bruta = ganancia.filas.filter((x) => x.clave === "utilidad_bruta_teorica")[0];
    assert.strictEqual(await texto(p, "[data-cifra=utilidad_bruta_teorica] .an-valor"),
      await p.evaluate((v) => _anFmtValor(v, "Gs."), bruta ? bruta.a : null));
    assert.deepStrictEqual(await p.$$eval("[data-bloque=estado-resultados] tr[data-linea]", (ts) => ts.map((t) => t.getAttribute("data-linea"))),
      ganancia.filas.map((x) => x.clave));
    const margen = (await l.api("/api/admin/menu/margen-en-baja?" + q, undefined, l.admin)).datos;
    assert.strictEqual(await texto(p, "[data-bloque=margen-en-baja] .badge"), margen.cantidad + " plato(s)");

    // A new server has sold nothing: the empty texts.
    await p.click("#sec-analisis [data-pestana=resumen]");
    await listo(p, "panelAnResumen");
    assert.strictEqual(await texto(p, "[data-grafico=semanal] .adm-vacio"), "Todavía no hay semanas con ventas en este período.");
    await p.click("#sec-analisis [data-pestana=costo]");
    await listo(p, "panelAnCosto");
    await p.click("#panelAnCosto [data-dim=ingrediente]");
    await listo(p, "panelAnCosto");
    assert.strictEqual(await texto(p, "[data-tabla=ingrediente] .adm-vacio"), "Sin ingredientes usados en este período.");
    await p.click("#panelAnCosto [data-dim=plato]");
    await listo(p, "panelAnCosto");
    assert.strictEqual(await texto(p, "[data-tabla=plato] .adm-vacio"), "Sin ventas en este período.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("lo que se muestra", () => {
  it("el resumen comparando: sin cambios, con cambios y lo que quedó dentro del ruido", async () => {
    let respuesta;
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/resumen", { antes: (x) => servir(x, {
      "/api/admin/comparacion/resumen": () => json(respuesta),
    }) });
    await listo(p, "panelAnResumen");
    const vacio = { periodos: PERIODOS, observados: [], estimaciones: [], otras: [], regla: {} };
    for (const [ruido, dice] of [[3, "Nada cambió más que el ruido habitual del local en este período."],
      [0, "Sin historia suficiente para comparar este período."]]) {
      respuesta = Object.assign({}, vacio, { dentro_del_ruido: ruido });
      await p.click("[data-an-modo=espejo]");
      await listo(p, "panelAnResumen");
      assert.strictEqual(await texto(p, "#panelAnResumen .adm-bloque .adm-vacio"), dice);
      await p.click("[data-an-modo='']");
      await listo(p, "panelAnResumen");
    }
    respuesta = Object.assign({}, vacio, { dentro_del_ruido: 2, observados: [{
      clave: "margen:7", etiqueta: "<b>Milanesa</b> · margen", grupo: "observados", a: 59.5, b: 61, dif: -1.5, var_pct: null,
      motivo_sin_pct: "un margen se compara en puntos porcentuales, no en %", unidad: "%", dif_pp: -1.5, impacto_gs: -120000,
      ruido: 0.4, ventanas_con_datos: 4, marca: null, ver_en_detalle: { pestana: "ganancia", corte: "plato" } }] });
    await p.click("[data-an-modo=espejo]");
    await listo(p, "panelAnResumen");
    const tarjeta = "[data-cambio='margen:7']";
    assert.deepStrictEqual(await p.$$eval(tarjeta + " .adm-linea", (fs) => fs.map((f) => f.textContent)),
      ["Este período59,5%", "Antes61,0%", "Variación-1,5 p.p.", "ImpactoGs. -120.000"]);
    assert.strictEqual(await texto(p, tarjeta + " strong"), "<b>Milanesa</b> · margen");
    assert.strictEqual(await p.locator("#panelAnResumen b").count(), 0);
    assert.strictEqual(await texto(p, tarjeta + " .badge"), "Bajó");
    assert.strictEqual(await texto(p, "#panelAnResumen .adm-bloque > p.adm-nota:last-child"), "2 métrica(s) más se mantuvieron dentro del ruido habitual.");
    assert.strictEqual(await texto(p, "#anAviso"), "período en curso (hasta hoy)");
    await p.click(tarjeta + " >> text=Ver en detalle");
    await p.waitForFunction(() => location.hash === "#analisis/ganancia/plato");
    await listo(p, "panelAnGanancia");
    assert.strictEqual(await p.getAttribute("#panelAnGanancia [data-dim=plato]", "aria-pressed"), "true");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("Ganancia por plato: margen en puntos, motivos en la variación, «—» y no 0, y el margen en baja siempre contra el período anterior", async () => {
    const margenes = [];
    const plato = { periodos: PERIODOS, filas: [
      { plato: "Milanesa", estado: "vendido en ambos", vendido: { a: 100000, b: 90000, dif: 10000, var_pct: 0.1111, unidad: "Gs." },
        utilidad_bruta: { a: 61000, b: null, motivo_sin_pct: "sin datos en el período de comparación", unidad: "Gs." },
        utilidad_bruta_real: { a: null, b: null, motivo_sin_pct: "sin datos en el período de comparación", unidad: "Gs." },
        margen_pct: { a: 61, b: 59.5, dif: 1.5, dif_pp: 1.5, var_pct: null, motivo_sin_pct: "un margen se compara en puntos porcentuales, no en %", unidad: "%" } },
      { plato: "Sopa", estado: "nuevo", vendido: { a: 5000, b: 0, dif: 5000, var_pct: null, motivo_sin_pct: "sin ventas en el período de comparación", unidad: "Gs." },
        utilidad_bruta: { oculto: true }, utilidad_bruta_real: { oculto: true }, margen_pct: { oculto: true } }] };
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/ganancia", { antes: (x) => servir(x, {
      "/api/admin/comparacion/plato": plato,
      "/api/admin/menu/margen-en-baja": (u) => { margenes.push(u.search); return json({ periodos: PERIODOS, cantidad: 1, filas: [plato.filas[0]] }); },
    }) });
    await listo(p, "panelAnGanancia");
    await p.click("[data-an-modo=anio_anterior]");
    await listo(p, "panelAnGanancia");
    assert.deepStrictEqual(margenes, ["?tipo=mes&modo=espejo", "?tipo=mes&modo=espejo"]);
    const celdas = await p.$$eval("[data-tabla=plato] tbody tr", (ts) => ts.map((t) => [...t.cells].map((c) => c.textContent)));
    assert.deepStrictEqual(celdas[0], ["Milanesa", "vendido en ambos", "Gs. 61.000", "—", "—", "sin datos en el período de comparación",
      "—", "—", "—", "sin datos en el período de comparación", "61,0%", "59,5%", "1,5%", "+1,5 p.p."]);
    assert.deepStrictEqual(celdas[1], ["Sopa", "nuevo", "Oculto para Gerencia", "Oculto para Gerencia", "Oculto para Gerencia"]);
    assert.ok(!(await texto(p, "[data-tabla=plato]")).includes("150,0%"));
    assert.deepStrictEqual(await p.$$eval("[data-bloque=margen-en-baja] [data-plato]", (fs) => fs.map((f) => f.textContent)), ["Milanesa59,5% a 61,0%"]);
    // Ventas por plato: the variation's reason.
    await p.click("#sec-analisis [data-pestana=ventas]");
    await listo(p, "panelAnVentas");
    await p.click("#panelAnVentas [data-dim=plato]");
    await listo(p, "panelAnVentas");
    const sopa = await p.$$eval("[data-tabla=plato] tbody tr:nth-child(2) td", (ts) => ts.map((t) => t.textContent));
    assert.strictEqual(sopa[5], "sin ventas en el período de comparación");
    assert.strictEqual(sopa[4], "Gs. 5.000");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una respuesta lenta de una carga anterior no pisa la nueva; una falla avisa y deja reintentar", async () => {
    let primera = true, soltar;
    const retenida = new Promise((r) => { soltar = r; });
    let falla = false;
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/rendimiento", { antes: (x) => servir(x, {
      "/api/admin/comparacion/corte/rendimiento-estacion": async () => {
        if (primera) {
          primera = false;
          await retenida;
          return json({ periodos: PERIODOS, filas: [{ fila_a: { estacion: "Vieja" }, fila_b: null, lineas: { a: 1, unidad: "" } }] });
        }
        return json({ periodos: PERIODOS, filas: [{ fila_a: { estacion: "Nueva" }, fila_b: null, lineas: { a: 2, unidad: "" } }] });
      },
      "/api/admin/comparacion/corte/rendimiento-turno": () => falla ? json({ error: "x" }, 500) : json({ periodos: PERIODOS, filas: [] }),
    }) });
    await listo(p, "panelAnRendimiento");
    await p.click("#panelAnRendimiento [data-dim=estacion]");
    await p.waitForTimeout(100);
    await p.click("[data-an-tipo=semana]");
    await esperar(p, () => document.querySelector("#panelAnRendimiento td") !== null);
    soltar();
    await p.waitForTimeout(300);
    assert.strictEqual(await texto(p, "#panelAnRendimiento tbody td"), "Nueva");

    falla = true;
    await p.click("#panelAnRendimiento [data-dim=turno]");
    await toastEs(p, "No se pudo consultar el rendimiento");
    await listo(p, "panelAnRendimiento");
    assert.match(await texto(p, "#panelAnRendimiento .adm-falla"), /^No se pudo consultar el rendimiento\.Reintentar$/);
    falla = false;
    await p.click("#panelAnRendimiento .adm-falla >> text=Reintentar");
    await esperar(p, () => document.querySelector("#panelAnRendimiento [data-corte=rendimiento-turno] .adm-vacio") !== null);
    assert.strictEqual(await texto(p, "[data-corte=rendimiento-turno] .adm-vacio"), "Sin datos en este período.");
    await p.context().close();
  });

  it("Exportar vista: el nombre de la respuesta, «exportar.csv» sin nombre, y el aviso si falla", async () => {
    let modo = "real";
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/costo", { antes: (x) => servir(x, {
      "/api/admin/comparacion/exportar": async (u) => {
        if (modo === "falla") return json({ error: "no" }, 500);
        if (modo === "sin-nombre") return { status: 200, contentType: "text/csv", body: "a;b\n" };
        const r = await fetch(l.servidor.url + u.pathname + u.search, { headers: { "X-Auth-Token": l.admin } });
        return { status: r.status, headers: Object.fromEntries(r.headers), body: Buffer.from(await r.arrayBuffer()) };
      },
    }) });
    await listo(p, "panelAnCosto");
    const pedida = p.waitForRequest((q) => new URL(q.url()).pathname === "/api/admin/comparacion/exportar");
    let descarga = p.waitForEvent("download");
    await p.click("#anExportar");
    assert.strictEqual(new URL((await pedida).url()).search, "?tipo=mes&modo=espejo&pestana=costo&corte=ingrediente");
    const real = await fetch(l.servidor.url + "/api/admin/comparacion/exportar?tipo=mes&modo=espejo&pestana=costo&corte=ingrediente",
      { headers: { "X-Auth-Token": l.admin } });
    const nombre = /filename=([^;]*)/.exec(real.headers.get("content-disposition"))[1].replace(/"/g, "");
    assert.strictEqual((await descarga).suggestedFilename(), nombre);
    modo = "sin-nombre";
    descarga = p.waitForEvent("download");
    await p.click("#anExportar");
    assert.strictEqual((await descarga).suggestedFilename(), "exportar.csv");
    modo = "falla";
    await p.click("#anExportar");
    await toastEs(p, "No se pudo exportar la vista");
    await p.context().close();
  });
});

describe("Margen en baja en el resumen del menú", () => {
  it("sin platos no hay tarjeta; con platos, cuatro filas y «Ver en Análisis»; una negativa 403 no avisa", async () => {
    let respuesta = json({ periodos: PERIODOS, cantidad: 0, filas: [] });
    const filaDe = (n, a, b, pp) => ({ plato: n, margen_pct: { a, b, dif: pp, dif_pp: pp, unidad: "%" } });
    const p = await l.conSesion(l.admin, "admin", "/admin#menu/resumen", { antes: (x) => servir(x, {
      "/api/admin/menu/margen-en-baja": () => respuesta,
    }) });
    const casos = [
      [json({ periodos: PERIODOS, cantidad: 0, filas: [] }), null, ""],
      [json({ error: "no" }, 403), null, ""],
      [json({ error: "no" }, 500), null, "No se pudo consultar el margen en baja"],
      [json({ periodos: PERIODOS, cantidad: 5, filas: [filaDe("Milanesa", 59.5, 61, -1.5), filaDe("<i>Sopa</i>", 40, 45.25, -5.25),
        filaDe("C", 1, 2, -1), filaDe("D", 1, 2, -1), filaDe("E", 1, 2, -1)] }),
        ["Milanesa: del 61,0% al 59,5% (-1,5 p.p.)", "<i>Sopa</i>: del 45,3% al 40,0% (-5,3 p.p.)", "C: del 2,0% al 1,0% (-1,0 p.p.)",
         "D: del 2,0% al 1,0% (-1,0 p.p.)"], ""],
    ];
    for (const [r, filas, aviso] of casos) {
      respuesta = r;
      await p.evaluate(() => { document.getElementById("toast").textContent = ""; location.hash = "#menu/productos"; });
      await p.waitForFunction(() => location.hash === "#menu/productos");
      const llega = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/menu/margen-en-baja");
      await p.evaluate(() => { location.hash = "#menu/resumen"; });
      await llega;
      // The page draws after it has read the body: wait for what it must
      // show, and give the cases that show nothing a moment to go wrong.
      await p.waitForFunction(([oculta, n, t]) => document.getElementById("menuMargenBaja").hidden === oculta &&
        document.querySelectorAll("#menuMargenBajaFilas .adm-fila-texto").length >= n &&
        document.getElementById("toast").textContent === t, [filas === null, filas ? filas.length : 0, aviso]);
      await p.waitForTimeout(100);
      assert.strictEqual(await p.locator("#menuMargenBaja").isHidden(), filas === null);
      if (filas) assert.deepStrictEqual(await p.$$eval("#menuMargenBajaFilas .adm-fila-texto", (fs) => fs.map((f) => f.textContent)), filas);
      assert.strictEqual(await p.textContent("#toast"), aviso);
    }
    await p.click("#menuMargenBajaFilas >> text=Ver en Análisis >> nth=0");
    await p.waitForFunction(() => location.hash === "#analisis/ganancia/plato");
    await listo(p, "panelAnGanancia");
    assert.strictEqual(await p.locator("#menuSecciones [data-ir=analisis]").count(), 1);
    await p.context().close();

    // Gerencia is not offered the section, but its address opens it.
    const gerente = await l.persona("Gema", "gerencia");
    const g = await l.conSesion(gerente, "gerencia", "/admin#analisis/costo");
    await g.waitForSelector("#panelAnCosto [data-banda=gerencia]");
    assert.strictEqual(await g.locator("#menuSecciones [data-ir=analisis]").count(), 0);
    assert.strictEqual(await texto(g, "#panelAnCosto [data-banda=gerencia] strong"), "Los montos de costo no se muestran en esta vista");
    assert.deepStrictEqual(await g.$$eval("#panelAnCosto [data-cifra] .an-valor", (vs) => vs.map((v) => v.textContent)),
      Array(4).fill("Oculto para Gerencia"));
    await g.context().close();
  });
});

describe("gerencia con permiso de ver costos", () => {
  it("con «Gerencia puede ver costos» encendido ve los costos que le contesta la API, y apagado ve la banda", async () => {
    const gerente = await l.persona("Geno", "gerencia");
    for (const [puede, banda] of [[true, false], [false, true]]) {
      assert.strictEqual((await l.api("/api/config", { gerencia_ve_costos: puede }, l.admin)).estado, 200);
      const g = await l.conSesion(gerente, "gerencia", "/admin#analisis/costo", { antes: pc });
      await listo(g, "panelAnCosto");
      assert.strictEqual(await g.locator("#panelAnCosto [data-banda=gerencia]").count(), banda ? 1 : 0, String(puede));
      const vistos = await g.$$eval("#panelAnCosto [data-cifra=compras] .an-valor, #panelAnCosto [data-cifra=costo_teorico] .an-valor",
        (vs) => vs.map((v) => v.textContent));
      if (banda) {
        assert.deepStrictEqual(vistos, ["Oculto para Gerencia", "Oculto para Gerencia"]);
      } else {
        // What the manager's own routes answer for the last 30 days.
        const compras = (await l.api("/api/admin/compras-periodo?dias=30", undefined, gerente)).datos;
        const semanas = (await l.api("/api/admin/metricas/costo-semanal?dias=30", undefined, gerente)).datos;
        assert.ok("total" in compras, JSON.stringify(compras));
        const teorico = semanas.filas.reduce((t, f) => t + f.costo_teorico, 0);
        assert.deepStrictEqual(vistos, await g.evaluate(([a, b]) => [_anFmtValor(a, "Gs."), _anFmtValor(b, "Gs.")], [compras.total, teorico]));
        assert.strictEqual(await g.locator("#panelAnCosto [data-bloque=inflacion]").count(), 1);
        assert.doesNotMatch(await g.textContent("#panelAnCosto"), /dejó apagado/);
      }
      assert.deepStrictEqual(g.errores, []);
      await g.context().close();
    }
  });

  it("«Cuentas cobradas» es una cantidad de cuentas, sin unidad", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/resumen", { antes: pc });
    await listo(p, "panelAnResumen");
    const ticket = (await l.api("/api/admin/comparacion/corte/ticket-por-cobro?tipo=mes&modo=espejo", undefined, l.admin)).datos;
    const cobros = ticket.filas[0].cobros;
    assert.strictEqual(cobros.unidad, "u");
    const apoyo = await p.$eval("#panelAnResumen [data-cifra=ventas]", (t) => Array.from(t.querySelectorAll(".adm-linea"),
      (x) => x.textContent).find((x) => x.startsWith("Cuentas cobradas")));
    assert.strictEqual(apoyo, "Cuentas cobradas" + new Intl.NumberFormat("es-PY").format(cobros.a));
    await p.context().close();
  });
});

describe("los descuentos del período en el inicio", () => {
  // Today's paid sale with a line of two units charged 500 instead of 1500.
  before(() => velmora.sql(l.servidor,
    "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Pizza', 1500);" +
    "INSERT INTO ventas (fecha_venta, total, estado) VALUES (datetime('now'), 1000, 'pagada');" +
    "INSERT INTO sesiones_mesa (mesa) VALUES ('4'); INSERT INTO pedidos (id_sesion) SELECT max(id) FROM sesiones_mesa;" +
    "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, precio_lista, " +
    "costo_total_linea, id_venta) SELECT (SELECT max(id) FROM pedidos), id, 2000, 'unidad', 500, 1500, 0, " +
    "(SELECT max(id) FROM ventas) FROM productos WHERE nombre_plato = 'Pizza';" +
    "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, bajo_costo, fecha) " +
    "SELECT max(id), 'aplicar', 1000, 1, 'Cumpleaños', 0, datetime('now') FROM detalle_pedido"));

  it("«Ver descuentos» y «Ver quién, dónde y por qué» abren la pestaña con el informe del período A; sin período, el del turno abierto", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#analisis/resumen");
    await listo(p, "panelAnResumen");
    const a = (await l.api("/api/admin/comparacion/ganancia?tipo=mes&modo=espejo", undefined, l.admin)).datos.periodos.a;
    const consulta = "desde=" + encodeURIComponent(a.desde) + "&hasta=" + encodeURIComponent(a.hasta);
    const informe = (await l.api("/api/admin/reporte-descuentos?" + consulta, undefined, l.admin)).datos;
    assert.deepStrictEqual(informe.map((x) => [x.usuario, x.nombre_plato, x.lineas, x.bajo_costo_cantidad, x.monto_descuento]),
      [["admin", "Pizza", 1, 0, 2000]]);
    const filas = await p.evaluate((xs) => xs.map((x) => [x.usuario, x.nombre_plato, String(x.lineas), String(x.bajo_costo_cantidad),
      gs(x.monto_descuento)]), informe);
    assert.strictEqual(await texto(p, "[data-cifra=descuentos] .an-valor"), filas[0][4]);
    const hechos = pedidos(p);
    const abierta = async (periodo, ruta) => {
      await p.waitForFunction(() => location.hash === "#inicio/descuentos");
      await p.waitForSelector("#descuentosCaja:not([aria-busy]) > *");
      assert.strictEqual(await texto(p, "#descuentosPeriodo"), periodo);
      assert.deepStrictEqual(hechos.filter((h) => h.startsWith("/api/admin/reporte-descuentos")), [ruta]);
      hechos.length = 0;
    };
    const periodoA = "Del " + a.desde + " al " + a.hasta;
    const deA = "/api/admin/reporte-descuentos?" + consulta;

    hechos.length = 0;
    await p.click("[data-cifra=descuentos] >> text=Ver descuentos");
    await abierta(periodoA, deA);
    assert.deepStrictEqual(await p.$$eval("#descuentosCaja tr[data-descuento]", (ts) => ts.map((t) => [...t.cells].map((c) => c.textContent))), filas);

    // From Ventas, with the answer lost on the way: the failure, and the retry.
    await p.evaluate(() => { location.hash = "#analisis/ventas"; });
    await listo(p, "panelAnVentas");
    assert.deepStrictEqual(await p.$$eval("[data-bloque=descuentos] tr[data-descuento]", (ts) => ts.map((t) => [...t.cells].map((c) => c.textContent))), filas);
    await perderRespuestas(p, /\/api\/admin\/reporte-descuentos/, 1);
    hechos.length = 0;
    await p.click("[data-cifra=descuentos_anulaciones] >> text=Ver quién, dónde y por qué");
    await toastEs(p, "No se pudieron consultar los descuentos");
    await abierta(periodoA, deA);
    assert.match(await texto(p, "#descuentosCaja .adm-falla"), /^No se pudieron consultar los descuentos\. .+Reintentar$/);
    assert.strictEqual(await p.locator("#descuentosCaja tr").count(), 0);
    await p.click("#descuentosCaja .adm-falla >> text=Reintentar");
    await p.waitForSelector("#descuentosCaja tr[data-descuento]");
    assert.deepStrictEqual(await p.$$eval("#descuentosCaja tr[data-descuento]", (ts) => ts.map((t) => [...t.cells].map((c) => c.textContent))), filas);
    assert.deepStrictEqual(hechos.filter((h) => h.startsWith("/api/admin/reporte-descuentos")), [deA]);
    await p.context().close();

    // Opened by its address, no period is handed over: the report's own,
    // the open shift's (there is none).
    const q = await l.conSesion(l.admin, "admin", "/admin#inicio/descuentos");
    await q.waitForSelector("#descuentosCaja:not([aria-busy]) > *");
    assert.strictEqual(await texto(q, "#descuentosPeriodo"), "Turno de caja abierto");
    assert.strictEqual(await texto(q, "#descuentosCaja"), "Sin descuentos en este período.");
    assert.deepStrictEqual(q.errores, []);
    await q.context().close();
  });
});
