// A waiter proposes to cancel a line on /mozo, the cashier approves it on
// /cajero, the kitchen's list shows the cancelled line until the kitchen
// acknowledges it, the cashier reconciles it and closes the shift; then a
// charged dish the kitchen cannot deliver is refunded from /cajero and its
// goods go back to stock. In Debian's chromium against velmo-rs on its own
// folder and port.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");

const l = personal.local();
const { persona, conSesion } = l;
const api = (...a) => l.api(...a);

// Rows no route of this test writes, straight into the business database.
const sql = (texto) => velmora.sql(l.servidor, texto);

describe("correcciones de líneas y cierre de caja", () => {
  it("el mozo propone, la caja aprueba, la cocina ve la cancelación, la caja reconcilia y cierra", async () => {
    const mozo = await persona("Ana", "mozo");
    const cajero = await persona("Caro", "cajero");
    const cocina = await persona("Coci", "produccion");
    const abierta = await api("/api/mesa/5/abrir", { etiqueta: "Luz" }, mozo);
    assert.strictEqual(abierta.estado, 201, JSON.stringify(abierta.datos));
    const sesion = abierta.datos.id_sesion;
    sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 20000);" +
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, " +
        "stock_base) VALUES (1, 'Carne', 'carne', 'kg', 5, 2, 1000000);" +
        "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000);" +
        "INSERT OR IGNORE INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo');");
    const caja = Number(sql("SELECT id FROM cuentas_financieras WHERE nombre = 'Caja'"));
    const turno = await api("/api/turno/abrir", { id_cuenta: caja, monto_apertura: 100000 }, cajero);
    assert.strictEqual(turno.estado, 201, JSON.stringify(turno.datos));
    const pedido = await api("/api/sesion/" + sesion + "/pedido",
      { items: [{ id_producto: 1, cantidad: 1, id_comensal: abierta.datos.comensales[0] }], idempotency_key: "p1" }, mozo);
    assert.strictEqual(pedido.estado, 201, JSON.stringify(pedido.datos));

    // The waiter proposes on /mozo.
    const m = await conSesion(mozo, "mozo", "/mozo");
    await m.fill("#mesaLineas", "5");
    await m.click("#verLineasMozo");
    await m.waitForSelector("#lineasMozo li");
    assert.match(await m.textContent("#lineasMozo"), /Milanesa × 1 · Luz/);
    const linea = Number(await m.getAttribute("#lineasMozo li", "data-linea"));
    await m.fill("#lineasMozo li input", "se equivocó de plato");
    await m.click("#lineasMozo li button");
    await m.waitForFunction(() => /Le pediste a la caja/.test(document.getElementById("avisoPropuesta").textContent));
    await m.click("#lineasMozo li button");  // again: the server's refusal
    await m.waitForFunction(() => /Ya hay una propuesta/.test(document.getElementById("avisoPropuesta").textContent));
    assert.deepStrictEqual(m.errores, []);

    // The cashier approves it on /cajero.
    const c = await conSesion(cajero, "cajero", "/cajero");
    await c.waitForFunction(() => /Mesa 5/.test(document.getElementById("propuestas").textContent));
    assert.match(await c.textContent("#propuestas"), /Mesa 5 · Milanesa × 1 · Ana · se equivocó de plato/);
    await c.click("#propuestas button:has-text('Aprobar')");
    await c.waitForFunction(() => /Milanesa/.test(document.getElementById("porReconciliar").textContent));
    assert.strictEqual(await c.textContent("#propuestas"), "");
    assert.match(await c.textContent("#porReconciliar"), /Mesa 5 · Milanesa × 1 · Luz · cocina dice: no se gastó/);

    // The kitchen's list keeps the cancelled line until it is acknowledged.
    const enCocina = async () => JSON.stringify((await api("/api/cocina/comandas", undefined, cocina)).datos);
    const lista = await api("/api/cocina/comandas", undefined, cocina);
    assert.strictEqual(lista.estado, 200, JSON.stringify(lista.datos));
    assert.ok(JSON.stringify(lista.datos).includes('"id_detalle":' + linea), JSON.stringify(lista.datos));
    const vista = await api("/api/linea/" + linea + "/cancelacion-vista", {}, cocina);
    assert.deepStrictEqual(vista.datos, { id_detalle: linea, nuevo: true, visto: true });
    assert.ok(!(await enCocina()).includes('"id_detalle":' + linea));
    assert.strictEqual((await api("/api/linea/" + linea + "/cancelacion-vista", {}, cocina)).datos.nuevo, false);

    // Closing first is refused by the server, with its own sentence; the
    // page names the line it means.
    const pendientes = (await api("/api/cajero/cancelaciones-pendientes", undefined, cajero)).datos;
    assert.deepStrictEqual(pendientes.map((x) => x.id_detalle), [linea]);
    await c.click("#abrirCierre");
    await c.fill("#montoContado", "100.000");
    await c.click("#confirmarCierre");
    await c.waitForSelector("#lineasSinReconciliar:not([hidden])");
    assert.strictEqual(await c.textContent("#errorCierre"), "No se puede cerrar la caja: 1 cancelación(es) sin reconciliar " +
      `(líneas [${linea}]). Resolvelas desde la pantalla del cajero, en la mesa de cada una.`);
    assert.deepStrictEqual(await c.$$eval("#lineasSinReconciliar li", (ls) => ls.map((x) => x.textContent)),
      pendientes.map((x) => `Línea ${x.id_detalle}: ${x.etiqueta} · 1 × Milanesa (Luz)`));
    await c.click("#cancelarCierre");

    // The cashier reconciles it and closes the shift.
    await c.click("#porReconciliar button:has-text('Se gastó')");
    await c.waitForFunction(() => /merma/.test(document.getElementById("avisoCorreccion").textContent));
    await c.waitForFunction(() => document.getElementById("porReconciliar").textContent === "");
    await c.click("#abrirCierre");
    await c.fill("#montoContado", "100.000");
    await c.click("#confirmarCierre");
    await c.waitForFunction(() => /Efectivo esperado/.test(document.getElementById("cierreDocumento").textContent));
    const documento = await c.textContent("#cierreDocumento");
    assert.match(documento, /Cajero responsable/);
    assert.match(documento, /Cerró y contó/);
    assert.match(await c.textContent("#avisoCaja"), /Caja cerrada: exacto/);
    const cierre = await api("/api/turno/" + turno.datos.id_turno + "/cierre", undefined, cajero);
    assert.strictEqual(cierre.estado, 200, JSON.stringify(cierre.datos));
    assert.strictEqual(cierre.datos.arqueo.contado, 100000);
    assert.deepStrictEqual(c.errores, []);
  });

  it("la cocina no entrega un plato cobrado y la caja lo reintegra y resuelve su stock", async () => {
    const mozo = await persona("Beto", "mozo");
    const cajero = await persona("Cora", "cajero");
    const cocina = await persona("Cata", "produccion");
    const caja = Number(sql("SELECT id FROM cuentas_financieras WHERE nombre = 'Caja'"));
    const turno = await api("/api/turno/abrir", { id_cuenta: caja, monto_apertura: 50000 }, cajero);
    assert.strictEqual(turno.estado, 201, JSON.stringify(turno.datos));
    const abierta = await api("/api/mesa/6/abrir", { etiqueta: "Sol" }, mozo);
    assert.strictEqual(abierta.estado, 201, JSON.stringify(abierta.datos));
    const sesion = abierta.datos.id_sesion;
    const pedido = await api("/api/sesion/" + sesion + "/pedido",
      { items: [{ id_producto: 1, cantidad: 1, id_comensal: abierta.datos.comensales[0] }], idempotency_key: "p2" }, mozo);
    assert.strictEqual(pedido.estado, 201, JSON.stringify(pedido.datos));
    const linea = Number(sql("SELECT max(id) FROM detalle_pedido"));
    const cobro = await api("/api/sesion/" + sesion + "/cobrar", { id_cuenta_destino: caja }, cajero);
    assert.strictEqual(cobro.estado, 200, JSON.stringify(cobro.datos));
    const agotado = await api("/api/linea/" + linea + "/agotado", {}, cocina);
    assert.strictEqual(agotado.datos.estado, "avisado", JSON.stringify(agotado.datos));

    const c = await conSesion(cajero, "cajero", "/cajero");
    await c.waitForFunction(() => /Milanesa/.test(document.getElementById("noEntregados").textContent));
    assert.match(await c.textContent("#noEntregados"), /Cocina no lo entrega: Mesa 6 · Milanesa × 1 · Sol/);
    await c.waitForFunction(() => /Se agotó: Milanesa/.test(document.getElementById("avisoAgotado").textContent));
    await c.click("#noEntregados button:has-text('Reintegrar')");
    await c.waitForFunction(() => /Reintegrado: Mesa 6/.test(document.getElementById("reintegrosAbiertos").textContent));
    assert.strictEqual(await c.textContent("#noEntregados"), "");
    assert.match(await c.textContent("#reintegrosAbiertos"), /Gs\. 20\.000 · cocina dice: volvió/);
    await c.click("#reintegrosAbiertos button:has-text('Volvió al stock')");
    await c.waitForFunction(() => document.getElementById("reintegrosAbiertos").textContent === "");
    assert.strictEqual(sql("SELECT monto || ' ' || resolucion_stock FROM reintegros_item"), "20000 devuelto");
    assert.strictEqual(sql("SELECT count(*) FROM movimientos_inventario WHERE nota LIKE 'Devolucion reintegro #%'"), "1");
    // The drawer holds the opening and the sale, less the refund.
    await c.click("#abrirCierre");
    await c.fill("#montoContado", "50.000");
    await c.click("#confirmarCierre");
    await c.waitForFunction(() => /Efectivo esperado/.test(document.getElementById("cierreDocumento").textContent));
    assert.match(await c.textContent("#avisoCaja"), /Caja cerrada: exacto/);
    assert.deepStrictEqual(c.errores, []);
  });
});
