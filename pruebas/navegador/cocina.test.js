// The station screen /cocina in Debian's chromium against velmo-rs on its
// own folder and port: the page and its inline login, leaving, and the
// board drawn from what the kitchen routes answer. The page's timers run on
// Playwright's clock, so nothing here waits in real time.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

let servidor;
let navegador;
let admin;
const estaciones = {};

async function api(ruta, cuerpo, token, metodo) {
  const cabeceras = { "Content-Type": "application/json" };
  if (token) cabeceras["X-Auth-Token"] = token;
  const r = await fetch(servidor.url + ruta, {
    method: metodo || (cuerpo === undefined ? "GET" : "POST"), headers: cabeceras,
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  const texto = await r.text();
  let datos = null;
  try { datos = JSON.parse(texto); } catch (e) { datos = texto; }
  return { estado: r.status, datos, tipo: r.headers.get("content-type") };
}

async function persona(nombre, roles) {
  const alta = await api("/api/usuarios", { nombre, roles, pin: "Clave1" }, admin);
  assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
}

async function entrar(nombre, extra = {}) {
  const r = await api("/api/login", Object.assign({ nombre, pin: "Clave1" }, extra));
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.token;
}

// A page of its own whose storage holds a session; with `reloj` the page's
// timers run on Playwright's clock from a fixed moment.
async function conSesion(token, rol, { reloj = true, antes } = {}) {
  const p = await abrirPagina(navegador, null);
  if (token) {
    // Once per tab: a later page of the test must see what the page left.
    await p.context().addInitScript(([t, r]) => {
      if (sessionStorage.getItem("sembrada")) return;
      sessionStorage.setItem("sembrada", "1");
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", r);
    }, [token, rol]);
  }
  if (reloj) await p.clock.install({ time: new Date("2026-12-27T12:00:00Z") });
  if (antes) await antes(p);
  await p.goto(servidor.url + "/cocina");
  return p;
}

const texto = async (p, s) => (await p.textContent(s)).trim();
const visible = (p, s) => p.locator(s).isVisible();

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  const r = await api("/api/bootstrap-admin", { nombre: "admin", pin: "Clave1" });
  assert.strictEqual(r.estado, 201);
  admin = r.datos.token;
  for (const nombre of ["Frío", "Parrilla"]) {
    const e = await api("/api/admin/estaciones", { nombre_interno: nombre }, admin);
    assert.strictEqual(e.estado, 201, JSON.stringify(e.datos));
    estaciones[nombre] = e.datos.id;
  }
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

describe("la página y el ingreso", () => {
  it("se sirve con su título y, sin sesión, pide entrar en la misma página", async () => {
    const r = await api("/cocina");
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.tipo, "text/html; charset=utf-8");
    assert.match(r.datos, /<title>Estaciones — Velmo-lab<\/title>/);
    assert.match(r.datos, /Velmo-lab · se actualiza cada 5 s/);

    const p = await conSesion(null, null, { reloj: false });
    assert.ok(await visible(p, "#ingreso"));
    assert.ok(!(await visible(p, "#pantallaCocina")));
    assert.strictEqual(await texto(p, "#tituloIngreso"), "Ingreso a tu estación");
    assert.strictEqual(await texto(p, "label[for=ingresoNombre]"), "Usuario");
    assert.strictEqual(await texto(p, "label[for=ingresoPin]"), "Contraseña");
    assert.strictEqual(await texto(p, "#ingresoEntrar"), "Entrar");
    assert.strictEqual(p.url(), servidor.url + "/cocina", "no move to /login");
    await p.context().close();
  });

  it("con dos roles pregunta el rol, después la estación, y entra con los dos elegidos", async () => {
    await persona("Lu", ["mozo", "produccion"]);
    const p = await conSesion(null, null, { reloj: false });
    const ingresos = [];
    p.on("request", (q) => { if (q.url().endsWith("/api/login")) ingresos.push(q.postDataJSON()); });

    await p.fill("#ingresoNombre", "Lu");
    await p.fill("#ingresoPin", "mala");
    await p.click("#ingresoEntrar");
    await p.waitForFunction(() => document.getElementById("ingresoError").textContent !== "");
    assert.notStrictEqual(await texto(p, "#ingresoError"), "Error", "the server's own sentence");

    await p.fill("#ingresoPin", " Clave1 ");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pickerRolSel");
    assert.strictEqual(await texto(p, "#ingresoError"), "Elegí con qué rol entrás y tocá Entrar.");
    await p.selectOption("#pickerRolSel", "produccion");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#ingresoEstacion:not([hidden])");
    assert.strictEqual(await texto(p, "label[for=ingresoEstacionSel]"), "¿En qué estación entrás?");
    assert.deepStrictEqual(await p.$$eval("#ingresoEstacionSel option", (o) => o.map((x) => [x.value, x.textContent])),
      [["1", "Cocina"], [String(estaciones["Frío"]), "Frío"], [String(estaciones.Parrilla), "Parrilla"]]);
    await p.selectOption("#ingresoEstacionSel", String(estaciones["Frío"]));
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pantallaCocina:not([hidden])");
    await p.waitForFunction(() => document.getElementById("tituloMia").textContent === "Mi estación · Frío");

    assert.deepStrictEqual(ingresos.slice(1), [
      { nombre: "Lu", pin: "Clave1" },
      { nombre: "Lu", pin: "Clave1", rol: "produccion" },
      { nombre: "Lu", pin: "Clave1", id_estacion: estaciones["Frío"], rol: "produccion" },
    ]);
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_rol")), "produccion");
    const yo = await api("/api/mi-estacion", undefined, await p.evaluate(() => localStorage.getItem("velmo_token")));
    assert.strictEqual(yo.datos.id_estacion, estaciones["Frío"]);
    assert.ok(!(await visible(p, "#ingreso")));
    await p.context().close();
  });

  it("Salir cierra la sesión en el servidor antes de olvidarla en la tablet", async () => {
    await persona("Sal", ["produccion"]);
    const token = await entrar("Sal", { id_estacion: estaciones.Parrilla });
    const p = await conSesion(token, "produccion", { reloj: false });
    await p.waitForFunction(() => document.getElementById("tituloMia").textContent === "Mi estación · Parrilla");
    const orden = [];
    p.on("request", (q) => {
      if (q.url().endsWith("/api/logout")) orden.push(["logout", q.headers()["x-auth-token"]]);
      if (q.url().endsWith("/login")) orden.push(["login", null]);
    });
    await p.click("#botonMas");
    await p.click("#botonSalir");
    await p.waitForSelector("#dialogoConfirmar[open]");
    assert.strictEqual(await texto(p, "#dialogoTitulo"), "Salir de tu estación");
    assert.strictEqual(await texto(p, "#dialogoTexto"), "Vas a necesitar tu contraseña para volver a entrar.");
    await p.click("#dialogoAceptar");
    await p.waitForURL(servidor.url + "/login");
    assert.deepStrictEqual(orden, [["logout", token], ["login", null]]);
    assert.deepStrictEqual(await p.evaluate(() => [localStorage.getItem("velmo_token"), localStorage.getItem("velmo_rol")]),
      [null, null]);
    assert.strictEqual((await api("/api/mi-estacion", undefined, token)).estado, 401);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
