// A cashier opens the shift on /cajero and charges a seated table into
// cash; the table's card then has nothing left to charge. In Debian's
// chromium against velmo-rs on its own folder and port.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { conSesion } = require("./personal");
const velmora = require("./velmora");
const { arrancar, abrirNavegador } = velmora;

let servidor;
let navegador;
let admin;

const api = (ruta, cuerpo, token) => velmora.pedirApi(servidor, ruta, cuerpo, token);
const sql = (texto) => velmora.sql(servidor, texto);

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  admin = await velmora.primerAdmin(servidor);
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

describe("cobro en la caja", () => {
  it("la caja abre el turno y cobra la mesa 5 en efectivo", async () => {
    const alta = await api("/api/usuarios", { nombre: "Caro", roles: ["cajero"], pin: "Clave1" }, admin);
    assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
    const cajero = (await api("/api/login", { nombre: "Caro", pin: "Clave1" })).datos.token;
    const mesa = await api("/api/mesa/5/abrir", { comensales: 1, etiqueta: "Ana" }, cajero);
    assert.strictEqual(mesa.estado, 201, JSON.stringify(mesa.datos));
    // Two soups the kitchen is still making: the table stays open once paid.
    sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, stock_base) " +
        "VALUES (900, 'Zapallo', 'zapallo', 'kg', 5, 2, 100000000);" +
        "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (900, 'Sopa', 1500);" +
        "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (900, 900, 150000, 1000)");
    const pedido = await api(`/api/sesion/${mesa.datos.id_sesion}/pedido`, {
      items: [{ id_producto: 900, cantidad: 2, id_comensal: mesa.datos.comensales[0] }], idempotency_key: "p1",
    }, cajero);
    assert.strictEqual(pedido.estado, 201, JSON.stringify(pedido.datos));

    const p = await conSesion(navegador, servidor.url, cajero, "cajero", "/cajero");
    await p.waitForFunction(() => document.getElementById("estadoTurno").textContent === "Caja cerrada");
    assert.ok((await p.locator("#cuentaTurno option").count()) >= 1);
    await p.fill("#montoApertura", "100000");
    await p.click("#abrirTurno");
    await p.waitForFunction(() => /^Caja abierta · /.test(document.getElementById("estadoTurno").textContent));

    const carta = p.locator(`#tablero li[data-sesion="${mesa.datos.id_sesion}"]`);
    await carta.waitFor();
    assert.match(await carta.textContent(), /falta cobrar Gs\. 3\.000/);
    await carta.click();
    await p.waitForFunction(() => /Falta cobrar Gs\. 3\.000/.test(document.getElementById("faltaCuenta").textContent));
    await p.click("#abrirCobro");
    await p.locator("#dialogoCobro[open]").waitFor();
    assert.strictEqual(await p.textContent("#montoCobro"), "A cobrar: Gs. 3.000");
    // Only the shift's own cash account is offered, and it is the default.
    const opciones = await p.locator("#opcionesPago input[type=radio]").count();
    assert.ok(opciones >= 1 && opciones <= 8);
    assert.strictEqual(await p.locator("#opcionesPago input[type=radio]:checked").count(), 1);
    await p.keyboard.press("9");
    assert.strictEqual(await p.textContent("#avisoCobro"), "No hay método #9");
    await p.click("#confirmarCobro");
    await p.waitForFunction(() => /^Cobrado Gs\. 3\.000 · /.test(document.getElementById("avisoCaja").textContent));
    assert.match(await p.textContent("#avisoCaja"), /impresora no configurada/);
    await p.waitForFunction((id) => {
      const li = document.querySelector(`#tablero li[data-sesion="${id}"]`);
      return li && /falta cobrar Gs\. 0(?!\.)/.test(li.textContent);
    }, mesa.datos.id_sesion);
    // The board and the bill reload apart after the charge: wait for both.
    await p.waitForFunction(() => /Falta cobrar Gs\. 0$/.test(document.getElementById("faltaCuenta").textContent));
    assert.deepStrictEqual(p.errores, []);

    assert.strictEqual(sql("SELECT estado || ' ' || total || ' ' || metodo_pago FROM ventas"), "pagada 3000 efectivo");
    assert.strictEqual(sql("SELECT estado FROM sesiones_mesa"), "abierta");
  });
});
