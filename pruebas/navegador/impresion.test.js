// A kitchen ticket whose printer refuses the connection becomes a notice on
// /cajero; "Reimprimir" sends the copy to the printer configured now and
// the notice goes away. Chromium against velmo-rs on its own folder and
// port, with a receipt printer stand-in of the test's own on loopback.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { conSesion } = require("./personal");
const v = require("./velmora");
const { arrancar, abrirNavegador, puertoLibre, primerAdmin, impresoraFalsa } = v;

let servidor;
let navegador;
let admin;
let impresora;

const api = (ruta, cuerpo, token, metodo) => v.pedirApi(servidor, ruta, cuerpo, token, metodo);

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  admin = await primerAdmin(servidor);
  impresora = await impresoraFalsa();
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
  if (impresora) impresora.servidor.close();
});

describe("avisos de impresión", () => {
  it("un ticket que no salió se reimprime desde la caja", async () => {
    const alta = await api("/api/usuarios", { nombre: "Caro", roles: ["cajero"], pin: "Clave1" }, admin);
    assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
    const cajero = (await api("/api/login", { nombre: "Caro", pin: "Clave1" })).datos.token;

    // The grill's printer: nobody listens on its port.
    const cerrado = await puertoLibre();
    // The menu and the station, as the catalogue's pages would set them up.
    v.sql(servidor, "INSERT INTO estaciones (id, nombre_interno, nombre_impresora, ip, puerto) VALUES " +
        "(3, 'Parrilla', 'Parrilla', '127.0.0.1', " + cerrado + ");" +
        "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, id_estacion, activo) VALUES " +
        "(1, 'Lomito', 45000, 'unidad', 3, 1);" +
        "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, " +
        "stock_base) VALUES (1, 'Carne', 'carne', 'kg', 5, 2, 100000000);" +
        "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000)");
    const mesa = await api("/api/mesa/4/abrir", {}, cajero);
    assert.strictEqual(mesa.estado, 201, JSON.stringify(mesa.datos));
    const pedido = await api("/api/sesion/" + mesa.datos.id_sesion + "/pedido",
      { idempotency_key: "ticket-1", items: [{ id_producto: 1, cantidad: 1 }] }, cajero);
    assert.strictEqual(pedido.estado, 201, JSON.stringify(pedido.datos));

    const p = await conSesion(navegador, servidor.url, cajero, "cajero", "/cajero");
    await p.waitForFunction(() => /Comanda #/.test(document.getElementById("listaAvisos").textContent),
      null, { timeout: 30000 });
    const aviso = await p.textContent("#listaAvisos li");
    assert.match(aviso, /^Comanda #\d+ · Parrilla · Mesa 4: /);
    assert.doesNotMatch(aviso, /127\.0\.0\.1/);  // the address is for the administrator
    assert.strictEqual(await p.isVisible("#avisosImpresion"), true);

    // The printer is back, somewhere else: the copy goes there.
    const cambio = await api("/api/admin/estaciones/3/impresora",
      { ip: "127.0.0.1", puerto: impresora.puerto }, admin, "PUT");
    assert.strictEqual(cambio.estado, 200, JSON.stringify(cambio.datos));
    await p.click("#listaAvisos li >> text=Reimprimir");
    await p.waitForFunction(() => document.getElementById("avisosImpresion").hidden);
    assert.strictEqual(await p.locator("#listaAvisos li").count(), 0);
    const avisos = await api("/api/impresion/avisos", undefined, cajero);
    assert.deepStrictEqual(avisos.datos, []);
    for (let i = 0; i < 100 && impresora.recibido.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(Buffer.concat(impresora.recibido).includes("Lomito"), "la copia llegó a la impresora");
    assert.deepStrictEqual(p.errores, []);
  });
});
