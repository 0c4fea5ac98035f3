// The money tabs of /admin's local section in Debian's chromium against
// velmo-rs: the payment accounts and the box of those missing a
// commission, the expenses with their categories (the drawer's among
// them), and the recent closings with their stored documents, each checked
// against what the routes answer; and the requests and time of opening the
// closings with 60 of them.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, perderRespuestas, conRelojDeFilas, listaCargada } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (t) => velmora.sql(l.servidor, t);

async function abrir(pestana, listo) {
  const p = await l.conSesion(l.admin, "admin", "/admin#local/" + pestana);
  await p.waitForSelector(listo);
  return p;
}

const abierto = (p) => esperar(p, () => document.getElementById("modalAdmin").open);

async function cuentas() {
  return (await api("/api/admin/cuentas?incluir_inactivas=1", undefined, l.admin)).datos;
}

const lineasFaltantes = (p) => p.$$eval("#comision-falta-configurar p", (ps) => ps.map((x) => x.textContent));
const falta = (n) => "Falta configurar la comisión de " + n + ": mientras tanto no se descuenta nada.";

describe("cuentas de cobro", () => {
  it("las cuentas del primer arranque: las tarjetas sin comisión en el aviso, el efectivo que no se apaga y la tarjeta apagada fuera del aviso", async () => {
    const p = await abrir("cuentas", "#listaCuentas [data-cuenta]");
    const lista = await cuentas();
    assert.deepStrictEqual(await p.$$eval("#listaCuentas [data-cuenta]", (fs) => fs.map((f) => [Number(f.getAttribute("data-cuenta")),
      f.querySelector(".adm-fila-nombre").textContent, f.querySelector("[data-dato=comisión]").textContent,
      f.querySelector(".adm-precio").textContent])),
      lista.map((c) => [c.id, c.nombre, "Comisión: " + (c.comision_porcentaje === null ? "Falta configurar" : c.comision_porcentaje * 100 + " %"),
        "Gs. " + c.saldo_total]));
    assert.deepStrictEqual(await lineasFaltantes(p), [falta("Tarjeta de crédito"), falta("Tarjeta de débito")]);

    const efectivo = lista.find((c) => c.tipo === "efectivo");
    const escritos = grabar(p, "/api/admin/cuentas/" + efectivo.id);
    await p.click(`#listaCuentas [data-cuenta="${efectivo.id}"] [data-apagar]`);
    await toastEs(p, "Es la única cuenta de efectivo activa: sin ella no se puede abrir la caja. Activá o creá otra de efectivo antes de apagar ésta.");
    assert.deepStrictEqual(escritos, [["PUT", { activo: false }]]);
    assert.strictEqual((await cuentas()).find((c) => c.id === efectivo.id).activo, 1);

    // A switched-off card takes no sale: it leaves the box.
    const debito = lista.find((c) => c.nombre === "Tarjeta de débito");
    await p.click(`#listaCuentas [data-cuenta="${debito.id}"] [data-apagar]`);
    await toastEs(p, "«Tarjeta de débito» quedó apagada.");
    await esperar(p, () => document.querySelectorAll("#comision-falta-configurar p").length === 1);
    assert.deepStrictEqual(await lineasFaltantes(p), [falta("Tarjeta de crédito")]);
    await p.click(`#listaCuentas [data-cuenta="${debito.id}"] button:has-text("Encender")`);
    await toastEs(p, "«Tarjeta de débito» volvió a cobrar.");
    await esperar(p, () => document.querySelectorAll("#comision-falta-configurar p").length === 2);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una cuenta nueva lleva la comisión como fracción y los días enteros; editar una sin revisar la marca revisada", async () => {
    const p = await abrir("cuentas", "#listaCuentas [data-cuenta]");
    const altas = grabar(p, "/api/admin/cuentas");
    await p.click("#btnNuevaCuenta");
    await abierto(p);
    assert.match(await texto(p, "#modalCuerpo"), /Si todavía no sabés la comisión o los días, dejalos vacíos: quedan «Falta configurar» y no se descuenta nada\./);
    assert.ok(await p.isVisible("#ctaMedio"));
    assert.deepStrictEqual(await p.$$eval("#ctaMedio option", (os) => os.map((o) => o.textContent)), ["Débito", "Crédito"]);
    await p.fill("#ctaNombre", "Bancard");
    await p.selectOption("#ctaTipo", "pasarela");
    assert.ok(await p.isHidden("#ctaMedio"));
    await p.getByLabel("Comisión (%)").fill("abc");
    await p.getByLabel("Días hasta que llega la plata").fill("2");
    await p.click("#ctaGuardar");
    await toastEs(p, "«abc» no es una cantidad: sólo números, en positivo.");
    assert.deepStrictEqual(altas, []);
    await p.getByLabel("Comisión (%)").fill("3,5");
    await p.click("#ctaGuardar");
    await toastEs(p, "Cuenta agregada: Bancard");
    assert.deepStrictEqual(altas, [["POST", { nombre: "Bancard", tipo: "pasarela", comision_porcentaje: 0.035, dias_liquidacion: 2 }]]);
    const bancard = (await cuentas()).find((c) => c.nombre === "Bancard");
    assert.deepStrictEqual([bancard.comision_porcentaje, bancard.dias_liquidacion, bancard.metodo_pago], [0.035, 2, "pasarela"]);
    await p.locator(`#listaCuentas [data-cuenta="${bancard.id}"]`).waitFor();
    assert.strictEqual(await texto(p, `#listaCuentas [data-cuenta="${bancard.id}"] [data-dato=comisión]`), "Comisión: 3,5 %");

    const credito = (await cuentas()).find((c) => c.nombre === "Tarjeta de crédito");
    assert.strictEqual(credito.configuracion_confirmada, 0);
    const cambios = grabar(p, "/api/admin/cuentas/" + credito.id);
    await p.click(`#listaCuentas [data-cuenta="${credito.id}"] button:has-text("Editar")`);
    await abierto(p);
    assert.match(await texto(p, "#modalCuerpo"), /Vacío es «Falta configurar»: no se descuenta comisión ni se estima cuándo llega la plata\./);
    assert.strictEqual(await p.getByLabel("Comisión (%)").getAttribute("placeholder"), "Falta configurar");
    await p.getByLabel("Comisión (%)").fill("2,5");
    await p.click("#ctaGuardar");
    await toastEs(p, "Cuenta guardada.");
    assert.deepStrictEqual(cambios, [["PUT", { comision_porcentaje: 0.025, configuracion_confirmada: true }]]);
    await esperar(p, () => document.querySelectorAll("#comision-falta-configurar p").length === 1);
    assert.deepStrictEqual(await lineasFaltantes(p), [falta("Tarjeta de débito")]);
    const ahora = (await cuentas()).find((c) => c.id === credito.id);
    assert.deepStrictEqual([ahora.comision_porcentaje, ahora.configuracion_confirmada], [0.025, 1]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("gastos", () => {
  it("categorías y gastos: el nombre repetido, el monto con coma que no se manda, el bueno con sus seis claves, y el cajón sin turno", async () => {
    const p = await abrir("gastos", listaCargada("#listaGastos"));
    assert.strictEqual(await texto(p, "#listaGastos"), "Ningún gasto en los últimos 30 días.");
    for (const toast of ["Categoría agregada: Alquiler", "Ya existe una categoría de gasto llamada «Alquiler»"]) {
      await p.click("#btnNuevaCategoria");
      await abierto(p);
      // The form's fields beside the whole page's: no id twice.
      assert.deepStrictEqual(await p.evaluate(() => {
        const ids = Array.from(document.querySelectorAll("[id]"), (e) => e.id).filter(Boolean);
        return ids.filter((id, i) => ids.indexOf(id) !== i);
      }), []);
      await p.fill("#catGastoNombre", "Alquiler");
      await p.selectOption("#catTipo", "fijo");
      await p.click("#catGuardar");
      await toastEs(p, toast);
      if (toast.startsWith("Ya")) await p.click("#modalAcciones .kit-back");
    }
    const categorias = (await api("/api/admin/categorias-gastos", undefined, l.admin)).datos;
    assert.deepStrictEqual(categorias.map((c) => [c.nombre, c.tipo]), [["Alquiler", "fijo"]]);
    await esperar(p, () => document.getElementById("listaCategoriasGasto").textContent.includes("Alquiler"));

    const altas = grabar(p, "/api/admin/gastos");
    const efectivo = (await cuentas()).find((c) => c.tipo === "efectivo");
    await p.click("#btnNuevoGasto");
    await abierto(p);
    await p.selectOption("#gasCategoria", String(categorias[0].id));
    await p.selectOption("#gasCuenta", String(efectivo.id));
    await p.fill("#gasDescripcion", "Alquiler de diciembre");
    await p.fill("#gasMonto", "1,5");
    await p.click("#gasGuardar");
    await toastEs(p, "Los guaraníes no tienen decimales: no se usa coma.");
    assert.deepStrictEqual(altas, []);
    await p.fill("#gasMonto", "150.000");
    await p.click("#gasGuardar");
    await toastEs(p, "Gasto guardado.");
    assert.deepStrictEqual(altas, [["POST", { id_categoria: categorias[0].id, id_cuenta_origen: efectivo.id, monto: 150000,
      descripcion: "Alquiler de diciembre", recurrente: false, salio_del_cajon: false }]]);
    const gasto = (await api("/api/admin/gastos?dias=30", undefined, l.admin)).datos[0];
    const fila = `#listaGastos [data-gasto="admin:${gasto.id}"]`;
    await p.waitForSelector(fila);
    assert.deepStrictEqual([await texto(p, fila + " .adm-fila-nombre"), await texto(p, fila + " .adm-precio"), await texto(p, fila + " .badge")],
      [gasto.detalle, "Gs. 150.000", "Alquiler"]);

    // A lost answer: the expense was stored; the form closes and the list
    // shows it instead of inviting a second one.
    await perderRespuestas(p, l.servidor.url + "/api/admin/gastos", 1, "POST");
    await p.click("#btnNuevoGasto");
    await abierto(p);
    await p.selectOption("#gasCategoria", String(categorias[0].id));
    await p.selectOption("#gasCuenta", String(efectivo.id));
    await p.fill("#gasDescripcion", "Luz");
    await p.fill("#gasMonto", "90.000");
    await p.click("#gasGuardar");
    await toastEs(p, "No hubo respuesta y no sabemos si el gasto se guardó: fijate en la lista antes de cargarlo de nuevo.");
    assert.ok(!(await p.evaluate(() => document.getElementById("modalAdmin").open)));
    const luz = (await api("/api/admin/gastos?dias=30", undefined, l.admin)).datos.find((g) => g.detalle === "Luz");
    await p.waitForSelector(`#listaGastos [data-gasto="admin:${luz.id}"]`);
    await p.unroute(l.servidor.url + "/api/admin/gastos");

    // From the drawer with no shift open: the server's refusal, nothing stored.
    await p.click("#btnNuevoGasto");
    await abierto(p);
    await p.selectOption("#gasCategoria", String(categorias[0].id));
    await p.selectOption("#gasCuenta", String(efectivo.id));
    await p.fill("#gasMonto", "20.000");
    await p.check("#gasCajon");
    await p.click("#gasGuardar");
    await toastEs(p, "Esa cuenta ya no tiene un turno de caja abierto: revisá la operación.");
    assert.strictEqual(altas.at(-1)[1].salio_del_cajon, true);
    assert.strictEqual((await api("/api/admin/gastos?dias=30", undefined, l.admin)).datos.length, 2);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un gasto que salió del cajón se categoriza desde su fila", async () => {
    const efectivo = (await cuentas()).find((c) => c.tipo === "efectivo");
    assert.strictEqual((await api("/api/turno/abrir", { id_cuenta: efectivo.id, monto_apertura: 50000 }, l.admin)).estado, 201);
    const hielo = await api("/api/admin/categorias-gastos", { nombre: "Insumos", tipo: "variable" }, l.admin);
    const alquiler = (await api("/api/admin/categorias-gastos", undefined, l.admin)).datos.find((c) => c.nombre === "Alquiler");
    const mov = await api("/api/admin/gastos", { id_categoria: alquiler.id, id_cuenta_origen: efectivo.id, monto: 8000,
      descripcion: "Hielo", salio_del_cajon: true }, l.admin);
    assert.strictEqual(mov.estado, 201, JSON.stringify(mov.datos));
    const p = await abrir("gastos", `#listaGastos [data-gasto="caja:${mov.datos.id}"]`);
    const fila = `#listaGastos [data-gasto="caja:${mov.datos.id}"]`;
    assert.strictEqual(await p.inputValue(fila + " select"), String(alquiler.id));
    const cambios = grabar(p, `/api/admin/gastos/caja/${mov.datos.id}/categoria`);
    await p.selectOption(fila + " select", String(hielo.datos.id));
    await toastEs(p, "Categoría guardada.");
    assert.deepStrictEqual(cambios, [["PUT", { id_categoria: hielo.datos.id }]]);
    const ahora = (await api("/api/admin/gastos?dias=30", undefined, l.admin)).datos.find((g) => g.puerta === "caja");
    assert.strictEqual(ahora.id_categoria, hielo.datos.id);
    assert.strictEqual((await api("/api/turno/cerrar", { monto_contado: 42000 }, l.admin)).estado, 200);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("cierres", () => {
  it("quién abrió y quién cerró, la diferencia, el documento con su efectivo esperado y el lugar de cada incidencia", async () => {
    const caro = await l.persona("Caro", "cajero");
    const efectivo = (await cuentas()).find((c) => c.tipo === "efectivo");
    assert.strictEqual((await api("/api/turno/abrir", { id_cuenta: efectivo.id, monto_apertura: 100000 }, caro)).estado, 201);
    const cierre = await api("/api/turno/cerrar", { monto_contado: 95000, nota: "Faltó cambio" }, l.admin);
    assert.strictEqual(cierre.estado, 200, JSON.stringify(cierre.datos));
    const turno = cierre.datos.id_turno;
    // Another closed shift whose stored document lists incidents at three
    // kinds of place, and one closed before documents were kept.
    const doc = (await api(`/api/turno/${turno}/cierre`, undefined, l.admin)).datos;
    const detalle = (lugar) => Object.assign({ id_detalle: 1, producto: "Café", cantidad: 1, precio_lista: 10000, precio_cobrado: 9000,
      monto: 1000, mesa: null, comensal: null, usuario: "admin", motivo: "cortesía", fecha: "2026-12-01 12:00:00", titulo: null }, lugar);
    doc.incidencias.descuentos = { cantidad: 3, monto: 3000, detalle: [detalle({ titulo: "Mostrador 3" }), detalle({}),
      detalle({ mesa: 4, comensal: "Ana" })] };
    const json = JSON.stringify(doc).replace(/'/g, "''");
    sql(`INSERT INTO turnos_caja (id_cuenta, fecha_apertura, fecha_cierre, monto_apertura, monto_cierre_sistema, monto_cierre_real, estado) ` +
        `VALUES (${efectivo.id}, '2026-12-01 10:00:00', '2026-12-01 18:00:00', 0, 1000, 2000, 'cerrado');` +
        `INSERT INTO cierres_caja (id_turno_caja, version_formato, documento) VALUES (last_insert_rowid(), 1, '${json}');` +
        `INSERT INTO turnos_caja (id_cuenta, fecha_apertura, fecha_cierre, monto_apertura, monto_cierre_sistema, monto_cierre_real, estado) ` +
        `VALUES (${efectivo.id}, '2026-11-30 10:00:00', '2026-11-30 18:00:00', 0, 500, 500, 'cerrado')`);
    const otro = Number(sql("SELECT MAX(id_turno_caja) FROM cierres_caja"));

    const p = await abrir("cierres", "#listaCierres [data-cierre]");
    const lista = (await api("/api/admin/cierres", undefined, l.admin)).datos.cierres;
    const filas = await p.$$eval("#listaCierres [data-cierre]", (ts) => ts.map((t) => [Number(t.getAttribute("data-cierre")),
      ...Array.from(t.cells).map((c) => c.textContent)]));
    const difs = (n) => n === 0 ? "Exacto" : (n < 0 ? "Faltante" : "Sobrante") + " Gs. " + Math.abs(n).toLocaleString("es-PY");
    assert.deepStrictEqual(filas.map((f) => [f[0], f[2], f[3], f[4], f[7], f[8], f[9]]),
      lista.map((c) => [c.id, c.caja, c.cajero || "—", c.cerro || "—", difs(c.diferencia), c.nota || "", c.tiene_documento ? "Ver cierre" : "Sin documento"]));
    const nuestra = filas.find((f) => f[0] === turno);
    assert.deepStrictEqual([nuestra[3], nuestra[4], nuestra[7]], ["Caro", "admin", "Faltante Gs. 5.000"]);
    assert.ok(filas.some((f) => f[7] === "Sobrante Gs. 1.000") && filas.some((f) => f[7] === "Exacto"));

    await p.click(`#listaCierres [data-cierre="${turno}"] button`);
    await abierto(p);
    assert.strictEqual(await texto(p, '#docCierre [data-campo="arqueo.esperado"]'), "Gs. 100.000");
    assert.strictEqual(await texto(p, '#docCierre [data-campo="movimientos_caja.fondo_inicial"]'), "Gs. 100.000");
    assert.strictEqual(await texto(p, '#docCierre [data-campo="arqueo.contado"]'), "Gs. 95.000");
    await p.click("#modalAcciones .kit-back");
    await p.click(`#listaCierres [data-cierre="${otro}"] button`);
    await abierto(p);
    await esperar(p, () => document.querySelector("#docCierre .caj-doc-detalle") !== null);
    const lugares = await p.$$eval("#docCierre .caj-doc-detalle li .caj-texto", (ls) => ls.map((x) => x.textContent.split(" · Café")[0]));
    assert.deepStrictEqual(lugares, ["Mostrador 3", "Sin mesa", "Mesa 4 · Ana"]);
    await p.click("#modalAcciones .kit-back");

    // The switch sets cajero_ve_cierre.
    assert.strictEqual(await p.isChecked("#swCajeroVeCierre"), true);
    const envios = grabar(p, "/api/config");
    await p.click("#swCajeroVeCierre");
    await esperar(p, () => !document.getElementById("swCajeroVeCierre").disabled);
    assert.deepStrictEqual(envios, [["POST", { cajero_ve_cierre: false }]]);
    assert.strictEqual((await api("/api/config")).datos.cajero_ve_cierre, 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con 60 cierres: una lista y una lectura de la configuración, y el tiempo hasta las filas", async (t) => {
    const efectivo = (await cuentas()).find((c) => c.tipo === "efectivo");
    sql(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) ` +
        `INSERT INTO turnos_caja (id_cuenta, fecha_apertura, fecha_cierre, monto_apertura, monto_cierre_sistema, monto_cierre_real, estado, id_usuario, id_usuario_cierra) ` +
        `SELECT ${efectivo.id}, datetime('2026-10-01', '+' || i || ' days'), datetime('2026-10-01 08:00:00', '+' || i || ' days'), 0, 1000 * i, 1000 * i, ` +
        `'cerrado', 1, 1 FROM n`);
    const p = await conRelojDeFilas(l.navegador, l.admin, "#listaCierres [data-cierre]");
    const pedidos = [];
    p.on("request", (q) => {
      const u = new URL(q.url());
      if (u.pathname.startsWith("/api/") && !u.pathname.startsWith("/api/facturacion/")) pedidos.push(q.method() + " " + u.pathname + u.search);
    });
    await p.goto(l.servidor.url + "/admin#local/cierres");
    await p.waitForFunction(() => window.primerasFilas !== undefined);
    const ms = await p.evaluate(() => window.primerasFilas);
    assert.strictEqual(await p.locator("#listaCierres [data-cierre]").count(), 60);
    await p.waitForLoadState("networkidle");
    assert.deepStrictEqual(pedidos.sort(), ["GET /api/admin/cierres", "GET /api/config"]);
    t.diagnostic(`Cierres con 60 turnos: filas pintadas a los ${ms.toFixed(0)} ms`);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
