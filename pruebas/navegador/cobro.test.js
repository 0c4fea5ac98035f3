// A cashier opens the shift on /cajero and charges a seated table into
// cash; the table's card then has nothing left to charge. In Debian's
// chromium against velmo-rs on its own folder and port.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

let servidor;
let navegador;
let admin;

async function api(ruta, cuerpo, token) {
  const cabeceras = { "Content-Type": "application/json" };
  if (token) cabeceras["X-Auth-Token"] = token;
  const r = await fetch(servidor.url + ruta, {
    method: cuerpo === undefined ? "GET" : "POST", headers: cabeceras,
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  return { estado: r.status, datos: await r.json() };
}

function buscarBase(carpeta) {
  for (const e of fs.readdirSync(carpeta, { withFileTypes: true })) {
    const p = path.join(carpeta, e.name);
    if (e.isDirectory()) {
      const h = buscarBase(p);
      if (h) return h;
    } else if (e.name === "pos.db") {
      return p;
    }
  }
  return null;
}

// The order the kitchen is still preparing, written straight into the
// business database (the page under test only charges it).
function pedidoEnCocina(idSesion, idComensal) {
  const base = buscarBase(path.join(servidor.carpeta, "data"));
  assert.ok(base, "pos.db");
  execFileSync("python3", ["-c",
    "import sqlite3, sys\n" +
    "c = sqlite3.connect(sys.argv[1], timeout=10)\n" +
    "c.executescript(sys.argv[2])\n" +
    "c.close()\n",
    base,
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (900, 'Sopa', 1500);" +
    `INSERT INTO pedidos (id, id_sesion) VALUES (900, ${idSesion});` +
    "INSERT INTO detalle_pedido (id_pedido, id_comensal, id_producto, cantidad_base, vendido_por, precio_cobrado) " +
    `VALUES (900, ${idComensal}, 900, 2000, 'unidad', 1500);`]);
}

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  const r = await api("/api/bootstrap-admin", { nombre: "admin", pin: "Clave1" });
  assert.strictEqual(r.estado, 201);
  admin = r.datos.token;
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
    pedidoEnCocina(mesa.datos.id_sesion, mesa.datos.comensales[0]);

    const p = await abrirPagina(navegador, null);
    await p.context().addInitScript((t) => {
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", "cajero");
    }, cajero);
    await p.goto(servidor.url + "/cajero");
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
    assert.match(await p.textContent("#faltaCuenta"), /Falta cobrar Gs\. 0$/);
    assert.deepStrictEqual(p.errores, []);

    const venta = await api("/api/turno", undefined, cajero);
    assert.strictEqual(venta.datos.abierto, true);
  });
});
