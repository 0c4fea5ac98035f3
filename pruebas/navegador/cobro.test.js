// A cashier's shift on /cajero: opening it, a table's bill from its card,
// the charge, a withdrawal and the closing, every figure of the closing
// document checked against the stored one. The page's clock stands still,
// so no poll runs: whatever the page shows after an action, the action
// itself repainted. In Debian's chromium against velmo-rs on its own folder
// and port.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { perderRespuestas, relojParado } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (texto) => velmora.sql(l.servidor, texto);

// The page's clock, stopped before it loads: the polls never fire.
const quieto = (p) => relojParado(p, new Date("2026-06-01T15:00:01Z").getTime());

// Every figure the closing document shows, checked against `doc` (the
// stored document as the viewer sees it): a cell naming its key shows that
// key's value as the page formats money, a count its number. The keys
// shown, in the page's order.
async function figurasIguales(p, doc) {
  const r = await p.evaluate((d) => {
    const valor = (campo) => campo.split(".").reduce((x, k) => (x === undefined || x === null ? undefined : x[k]), d);
    const malas = [], campos = [];
    document.querySelectorAll("#cierreDocumento [data-campo]").forEach((e) => {
      const campo = e.getAttribute("data-campo");
      const v = valor(campo);
      campos.push(campo);
      if (typeof v !== "number") { malas.push(campo + ": no está en el documento"); return; }
      if (e.hasAttribute("data-cuenta")) {
        if (Number(e.getAttribute("data-cuenta")) !== v) malas.push(campo + ": " + e.getAttribute("data-cuenta") + " ≠ " + v);
      } else if (!e.textContent.startsWith(/duracion|tickets|mesas/.test(campo) ? cantPY(v) : gs(v))) {
        malas.push(campo + ": «" + e.textContent + "» ≠ " + gs(v));
      }
    });
    return { malas, campos };
  }, doc);
  assert.deepStrictEqual(r.malas, []);
  return r.campos;
}

const enVista = async (p, selector) => {
  const caja = await p.locator(selector).boundingBox();
  const vista = p.viewportSize();
  return caja !== null && caja.y >= 0 && caja.y + caja.height <= vista.height && caja.x >= 0 && caja.x + caja.width <= vista.width;
};

describe("turno de caja en /cajero", () => {
  it("abre con 100.000, cobra 48.000, retira 10.000 y cierra contando 138.000: el cierre muestra lo guardado", async () => {
    const cajero = await l.persona("Caro", "cajero");
    // A local of 40 tables; table 5 ate two soups the kitchen still owes.
    sql("UPDATE configuracion_local SET mesas_del_local = '1-40';" +
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, stock_base) " +
        "VALUES (900, 'Zapallo', 'zapallo', 'kg', 5, 2, 100000000);" +
        "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (900, 'Sopa', 24000);" +
        "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (900, 900, 150000, 1000)");
    const mesa = await api("/api/mesa/5/abrir", { comensales: 1, etiqueta: "Ana" }, cajero);
    assert.strictEqual(mesa.estado, 201, JSON.stringify(mesa.datos));
    const sesion = mesa.datos.id_sesion;
    const pedido = await api(`/api/sesion/${sesion}/pedido`, {
      items: [{ id_producto: 900, cantidad: 2, id_comensal: mesa.datos.comensales[0] }], idempotency_key: "p1",
    }, cajero);
    assert.strictEqual(pedido.estado, 201, JSON.stringify(pedido.datos));

    const p = await l.conSesion(cajero, "cajero", "/cajero", { antes: async (q) => { await q.setViewportSize({ width: 1366, height: 768 }); await quieto(q); } });
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja cerrada");
    assert.strictEqual(await p.isHidden("#abrirCierre"), true, "no closing without a shift");
    // The board is a load of its own beside the shift's.
    await p.waitForFunction(() => document.querySelectorAll("#tablero > li").length === 40);
    assert.strictEqual((await p.locator("#barraTurno").boundingBox()).y, 0);

    await p.fill("#montoApertura", "100.000");
    await p.click("#abrirTurno");
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja abierta");
    assert.match(await p.textContent("#detalleTurno"), /^Efectivo · desde las \d\d:\d\d · fondo Gs\. 100\.000$/);
    assert.strictEqual(await p.isVisible("#abrirCierre"), true);
    const turno = (await api("/api/turno", undefined, cajero)).datos.turno;

    // The card's bill, titled as the card, in view beside the board.
    const carta = p.locator(`#tablero li[data-sesion="${sesion}"]`);
    assert.match(await carta.textContent(), /^Mesa 5.*Gs\. 48\.000/);
    assert.match(await carta.textContent(), /Falta cobrar Gs\. 48\.000/);
    await carta.click();
    await p.waitForFunction(() => document.getElementById("tituloCuenta").textContent === "Mesa 5");
    assert.strictEqual(await enVista(p, "#tituloCuenta"), true);
    assert.strictEqual(await enVista(p, "#abrirCobro"), true);
    assert.strictEqual(await p.textContent("#faltaCuenta"), "Falta cobrar Gs. 48.000");
    assert.strictEqual(await carta.getAttribute("aria-current"), "true");

    await p.click("#abrirCobro");
    await p.locator("#dialogoCobro[open]").waitFor();
    assert.strictEqual(await p.textContent("#tituloCobro"), "Cobrar · Mesa 5");
    assert.strictEqual(await p.textContent("#montoCobro"), "A cobrar: Gs. 48.000");
    // Only the shift's own cash account is offered, and it is the default.
    const opciones = await p.locator("#opcionesPago input[type=radio]").count();
    assert.ok(opciones >= 1 && opciones <= 8);
    assert.strictEqual(await p.locator("#opcionesPago input[type=radio]:checked").count(), 1);
    await p.keyboard.press("9");
    assert.strictEqual(await p.textContent("#avisoCobro"), "No hay método #9");
    await p.click("#confirmarCobro");
    await p.waitForFunction(() => /^Cobrado Gs\. 48\.000 · impresora no configurada$/.test(document.getElementById("avisoCuenta").textContent));
    // The bill and the card repaint from the charge itself.
    await p.waitForFunction(() => document.getElementById("faltaCuenta").textContent === "Falta cobrar Gs. 0");
    await p.waitForFunction((id) => {
      const li = document.querySelector(`#tablero li[data-sesion="${id}"]`);
      return li && !/Falta cobrar/.test(li.textContent) && /1 plato por entregar/.test(li.textContent);
    }, sesion);

    await p.selectOption("#tipoMovimiento", "retiro");
    await p.fill("#montoMovimiento", "10.000");
    await p.fill("#motivoMovimiento", "cambio para el banco");
    // Its answer is lost: the resend goes with the same key and records it once.
    await perderRespuestas(p, "**/api/turno/movimientos", 1, "POST");
    await p.click("#registrarMovimiento");
    await p.waitForFunction(() => document.getElementById("avisoCaja").textContent === "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    await p.click("#registrarMovimiento");
    await p.waitForFunction(() => document.getElementById("movimientosTurno").textContent === "Retiros Gs. 10.000");
    assert.strictEqual(sql("SELECT count(*) || ' ' || sum(monto) FROM movimientos_caja"), "1 10000");
    assert.strictEqual(await p.textContent("#avisoCaja"), "Movimiento registrado: retiro Gs. 10.000");

    await p.click("#abrirCierre");
    await p.fill("#montoContado", "138.000");
    await p.click("#confirmarCierre");
    await p.waitForFunction(() => document.querySelector("#cierreDocumento [data-arqueo]"));
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja cerrada");
    assert.strictEqual(await p.isHidden("#abrirCierre"), true);
    assert.strictEqual(await p.textContent("#avisoCaja"), "Caja cerrada: exacto.");

    const guardado = await api(`/api/turno/${turno.id}/cierre`, undefined, cajero);
    assert.strictEqual(guardado.estado, 200, JSON.stringify(guardado.datos));
    const doc = guardado.datos;
    assert.deepStrictEqual([doc.movimientos_caja.fondo_inicial, doc.movimientos_caja.cobros_efectivo, doc.movimientos_caja.retiros,
      doc.arqueo.esperado, doc.arqueo.contado, doc.arqueo.diferencia], [100000, 48000, 10000, 138000, 138000, 0]);
    const campos = await figurasIguales(p, doc);
    for (const k of ["movimientos_caja.fondo_inicial", "movimientos_caja.cobros_efectivo", "movimientos_caja.ingresos",
      "movimientos_caja.retiros", "movimientos_caja.gastos", "movimientos_caja.reembolsos", "arqueo.esperado", "arqueo.contado",
      "arqueo.diferencia", "ventas.brutas", "ventas.netas", "ventas.total_cobrado", "ventas.tickets", "medios.0.total",
      "incidencias.retiros.monto"]) {
      assert.ok(campos.includes(k), k + " no se muestra");
    }
    assert.strictEqual(new Set(campos).size, campos.length, "each figure once");
    const texto = await p.textContent("#cierreDocumento");
    assert.doesNotMatch(texto, /cobros efectivo|reembolsos|efectivo esperado/, "no raw keys");
    assert.match(texto, /Cerró y contó/);
    assert.deepStrictEqual(p.errores, []);
  });

  it("sin permiso para ver el detalle, el cierre muestra sólo el arqueo; en el celular la cuenta se trae a la vista", async () => {
    const cajero = await l.persona("Cora", "cajero");
    sql("UPDATE configuracion_local SET cajero_ve_cierre = 0");
    const caja = Number(sql("SELECT id FROM cuentas_financieras WHERE tipo = 'efectivo' ORDER BY id LIMIT 1"));
    const abierto = await api("/api/turno/abrir", { id_cuenta: caja, monto_apertura: 50000 }, cajero);
    assert.strictEqual(abierto.estado, 201, JSON.stringify(abierto.datos));
    const mesa = await api("/api/mesa/33/abrir", { comensales: 1 }, cajero);
    assert.strictEqual(mesa.estado, 201, JSON.stringify(mesa.datos));

    const p = await l.conSesion(cajero, "cajero", "/cajero", { antes: async (q) => { await q.setViewportSize({ width: 390, height: 844 }); await quieto(q); } });
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja abierta");
    const carta = p.locator(`#tablero li[data-sesion="${mesa.datos.id_sesion}"]`);
    await carta.click();
    await p.waitForFunction(() => document.getElementById("tituloCuenta").textContent === "Mesa 33");
    await p.waitForFunction(() => {
      const r = document.getElementById("tituloCuenta").getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    });
    assert.strictEqual(await p.textContent("#cuentaSinLineas"), "Todavía no pidió nada.");

    await p.click("#abrirCierre");
    await p.fill("#montoContado", "49.000");
    await p.click("#confirmarCierre");
    await p.waitForFunction(() => document.querySelector("#cierreDocumento [data-arqueo]"));
    const guardado = await api(`/api/turno/${abierto.datos.id_turno}/cierre`, undefined, cajero);
    assert.strictEqual(guardado.datos.detalle_oculto, true, JSON.stringify(guardado.datos));
    const campos = await figurasIguales(p, guardado.datos);
    assert.deepStrictEqual(campos, ["movimientos_caja.fondo_inicial", "movimientos_caja.cobros_efectivo", "movimientos_caja.ingresos",
      "movimientos_caja.retiros", "movimientos_caja.gastos", "movimientos_caja.reembolsos", "arqueo.esperado", "arqueo.contado",
      "arqueo.diferencia"]);
    assert.match(await p.textContent("#cierreDocumento"), /Diferencia-Gs\. 1\.000 \(faltante\)|DiferenciaGs\. -1\.000 \(faltante\)/);
    assert.match(await p.textContent("#cierreDocumento"), /El resto del cierre lo ve el administrador\./);
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja cerrada");
    assert.deepStrictEqual(p.errores, []);
  });
});
