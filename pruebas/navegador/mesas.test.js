// The waiter seats a table on /mozo and the cash desk sees it on /cajero,
// in Debian's chromium against velmo-rs on its own folder and port.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina, primerAdmin } = require("./velmora");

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

async function persona(nombre, rol) {
  const alta = await api("/api/usuarios", { nombre, roles: [rol], pin: "Clave1" }, admin);
  assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
  const r = await api("/api/login", { nombre, pin: "Clave1" });
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.token;
}

async function conSesion(token, rol, ruta) {
  const p = await abrirPagina(navegador, null);
  await p.context().addInitScript(([t, r]) => {
    localStorage.setItem("velmo_token", t);
    localStorage.setItem("velmo_rol", r);
  }, [token, rol]);
  await p.goto(servidor.url + ruta);
  return p;
}

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  admin = await primerAdmin(servidor);
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

describe("servicio de mesas", () => {
  it("el mozo sienta la mesa 5 y la caja ve su tarjeta", async () => {
    const mozo = await persona("Ana", "mozo");
    const cajero = await persona("Caro", "cajero");
    const p = await conSesion(mozo, "mozo", "/mozo");
    await p.fill("#mesa", "5");
    await p.fill("#comensales", "2");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => /Mesa 5/.test(document.getElementById("misMesas").textContent));
    assert.match(await p.textContent("#misMesas"), /Mesa 5 · Ana/);
    assert.strictEqual(await p.textContent("#aviso"), "Mesa 5 abierta");
    // Seating it again shows the server's refusal.
    await p.fill("#mesa", "5");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => /ya tiene una sesión abierta/.test(document.getElementById("aviso").textContent));
    // The channels fill the account form.
    assert.ok((await p.locator("#canal option").count()) >= 1);
    assert.deepStrictEqual(p.errores, []);

    const c = await conSesion(cajero, "cajero", "/cajero");
    await c.waitForFunction(() => /Mesa 5/.test(document.getElementById("tablero").textContent));
    assert.match(await c.textContent("#tablero"), /Mesa 5.*Ana/);
    assert.deepStrictEqual(c.errores, []);
  });
});
