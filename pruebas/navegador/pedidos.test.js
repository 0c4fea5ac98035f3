// A guest orders from the table's QR page and reads "Mi cuenta"; a waiter
// orders on /mozo, the station finishes the line and the waiter delivers
// the ready dish. Debian's chromium against velmo-rs on its own folder.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const { arrancar, abrirNavegador, abrirPagina } = velmora;

let servidor;
let navegador;
let admin;

function sql(texto) {
  return velmora.sql(servidor, texto);
}

async function api(ruta, cuerpo, cabeceras = {}) {
  const r = await fetch(servidor.url + ruta, {
    method: cuerpo === undefined ? "GET" : "POST",
    headers: Object.assign({ "Content-Type": "application/json" }, cabeceras),
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  return { estado: r.status, datos: await r.json() };
}

async function persona(nombre, rol, extra = {}) {
  const alta = await api("/api/usuarios", { nombre, roles: [rol], pin: "Clave1" }, { "X-Auth-Token": admin });
  assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
  const r = await api("/api/login", Object.assign({ nombre, pin: "Clave1" }, extra));
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.token;
}

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  admin = await velmora.primerAdmin(servidor);
  // A small menu: Milanesa by unit (station 3), Queso by kilogram.
  sql("INSERT INTO estaciones (id, nombre_interno) VALUES (3, 'Parrilla');" +
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, stock_base) " +
      "VALUES (1, 'Harina', 'harina', 'kg', 5, 2, 100000000);" +
      "INSERT INTO categorias_productos (id, nombre) VALUES (1, 'Platos'), (2, 'Para picar');" +
      "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, id_estacion, id_categoria, activo) VALUES " +
      "(1, 'Milanesa', 45000, 'unidad', 3, 1, 1), (2, 'Queso', 30000, 'kg', NULL, 2, 1);" +
      "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000), " +
      "(2, 1, 1000000, 1000000)");
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

describe("pedidos", () => {
  it("un comensal entra por el QR de la mesa 9, pide, reenvía sin duplicar y ve su cuenta", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/mesa/9");
    assert.strictEqual(await p.title(), "Mesa 9 — Velmo-lab");
    await p.fill("#nombre", "Luz");
    await p.click("#comerAqui");
    await p.waitForSelector('.producto[data-producto="1"]');
    assert.match(await p.textContent("#cabecera"), /Mesa 9 · Luz/);
    await p.click('[aria-label="Agregar Milanesa"]');
    await p.fill('[aria-label="Kilos de Queso"]', "0,5");
    await p.locator('[aria-label="Kilos de Queso"]').blur();
    assert.strictEqual(await p.textContent("#verCarrito"), "Ver carrito (2) — Gs. 60.000");
    await p.click("#verCarrito");
    await p.click("#enviarPedido");
    await p.waitForFunction(() => document.getElementById("mensaje").textContent === "¡Pedido enviado a cocina!");
    assert.strictEqual(sql("SELECT group_concat(cantidad_base, ' ') FROM detalle_pedido"), "1000 500000");

    // The answer of the next send is lost on the way back: the order is taken, the phone sees no answer.
    await p.click('[aria-label="Agregar Milanesa"]');
    await p.route("**/pedido", async (ruta) => {
      await ruta.fetch();
      await ruta.abort();
    });
    await p.click("#verCarrito");
    await p.click("#enviarPedido");
    await p.waitForFunction(() => document.getElementById("mensaje").textContent === "Sin conexión");
    await p.unroute("**/pedido");
    // Another milanesa meanwhile: the first goes again under its own key, the
    // second under a new one, and neither is lost nor doubled.
    await p.click("#seguirPidiendo");
    await p.click('[aria-label="Agregar Milanesa"]');
    await p.click("#verCarrito");
    await p.click("#enviarPedido");
    await p.waitForFunction(() => document.getElementById("mensaje").textContent.startsWith("¡Pedido enviado a cocina!"));
    assert.strictEqual(sql("SELECT count(*) FROM pedidos"), "3");
    assert.strictEqual(sql("SELECT group_concat(cantidad_base, ' ') FROM detalle_pedido"), "1000 500000 1000 1000");
    assert.strictEqual(await p.textContent("#verCarrito"), "Ver carrito — Gs. 0");

    // "Mi cuenta" by the account number, read with the stored token.
    sql("UPDATE comensales SET numero_cuenta = 31 WHERE etiqueta = 'Luz'");
    await p.goto(servidor.url + "/cuenta/31");
    await p.waitForFunction(() => /Tu consumo, Luz/.test(document.getElementById("area").textContent));
    assert.match(await p.textContent("#area"), /Milanesa/);
    assert.strictEqual(await p.title(), "Cuenta #31 — Velmo-lab");
    assert.deepStrictEqual(p.errores, []);

    // With a live token the table's page goes straight to the menu; another table's page welcomes.
    await p.goto(servidor.url + "/mesa/9");
    await p.waitForSelector('.producto[data-producto="1"]');
    assert.strictEqual(await p.isHidden("#bienvenida"), true);
    await p.goto(servidor.url + "/mesa/5");
    await p.waitForSelector("#bienvenida:not([hidden])");
    assert.strictEqual(await p.textContent("#chipMesa"), "Estás en la Mesa 5");
    assert.strictEqual(await p.inputValue("#nombre"), "Luz");
    // Once the table is closed the page says goodbye once and forgets the diner.
    sql("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE mesa = '9'");
    await p.goto(servidor.url + "/mesa/9");
    await p.waitForSelector("#despedida:not([hidden])");
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_cliente")), null);

    // Another phone at the same address sees only the not-mine card.
    const otra = await abrirPagina(navegador, servidor.url + "/cuenta/31");
    await otra.waitForFunction(() => /consumo de cada comensal/.test(document.getElementById("area").textContent));
    assert.strictEqual(await otra.isHidden("#pieCuenta"), true);
  });

  it("el mozo pide en /mozo, la cocina lo termina y el mozo lo entrega", async () => {
    const mozo = await persona("Ana", "mozo");
    const cocina = await persona("Pia", "produccion", { id_estacion: 3 });
    const abierta = await api("/api/mesa/13/abrir", { comensales: 1 }, { "X-Auth-Token": mozo });
    assert.strictEqual(abierta.estado, 201, JSON.stringify(abierta.datos));
    const idSesion = abierta.datos.id_sesion;

    const p = await abrirPagina(navegador, null);
    await p.context().addInitScript(([t]) => {
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", "mozo");
    }, [mozo]);
    await p.goto(servidor.url + "/mozo");
    await p.waitForSelector(`#pedidoSesion option[value="${idSesion}"]`, { state: "attached" });
    await p.selectOption("#pedidoSesion", String(idSesion));
    await p.waitForSelector('#pedidoCatalogo [aria-label="Agregar Milanesa"]');
    await p.click('#pedidoCatalogo [aria-label="Agregar Milanesa"]');
    await p.click("#pedidoEnviar");
    await p.waitForFunction(() => document.getElementById("pedidoAviso").textContent === "Pedido enviado a cocina");

    const tablero = await api("/api/cocina/comandas", undefined, { "X-Auth-Token": cocina });
    assert.strictEqual(tablero.estado, 200);
    const grupo = tablero.datos.find((g) => g.id_sesion === idSesion);
    assert.ok(grupo, JSON.stringify(tablero.datos));
    assert.strictEqual(grupo.etiqueta, "Mesa 13");
    const linea = grupo.lineas[0];
    assert.strictEqual(linea.producto, "Milanesa");
    const listo = await api(`/api/linea/${linea.id_detalle}/estado`, { estado: "terminado" }, { "X-Auth-Token": cocina });
    assert.deepStrictEqual(listo, { estado: 200, datos: { id_detalle: linea.id_detalle, estado: "terminado" } });

    await p.reload();
    await p.waitForSelector("#platosListos [data-plato] button");
    assert.match(await p.textContent("#platosListos"), /Mesa 13 · Milanesa/);
    await p.click("#platosListos [data-plato] button");
    await p.waitForFunction(() => document.getElementById("listosAviso").textContent === "Entregado: Milanesa");
    await p.waitForFunction(() => !document.querySelector("#platosListos [data-plato]"));
    assert.strictEqual(sql("SELECT estado FROM platos_listos"), "entregado");
    assert.deepStrictEqual(p.errores, []);
  });
});
