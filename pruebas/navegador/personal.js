// The staff of a page test: JSON requests to the server, people with a
// role and their own session, and a page opened with that session stored
// as the login screen stores it.
"use strict";

const { before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina, primerAdmin, pedirApi } = require("./velmora");

// api(ruta, cuerpo, token, metodo): GET without a body, POST with one (or
// `metodo`); velmora.js's pedirApi on this server.
function clienteApi(url) {
  return (ruta, cuerpo, token, metodo) => pedirApi({ url }, ruta, cuerpo, token, metodo);
}

// A new person with one role, logged in: the session's token.
async function persona(api, admin, nombre, rol) {
  const alta = await api("/api/usuarios", { nombre, roles: [rol], pin: "Clave1" }, admin);
  assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
  const r = await api("/api/login", { nombre, pin: "Clave1" });
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.token;
}

// A page of a new context opened at `ruta`; with a token, its storage holds
// that session once per tab, so a later page load sees what the page left
// (a session it cleared stays cleared). `antes` runs before the page opens:
// the routes a test serves itself, a clock. `contexto`: the new context's
// options (a browser in another time zone, say).
async function conSesion(navegador, url, token, rol, ruta, { antes, contexto } = {}) {
  const p = await abrirPagina(navegador, null, contexto);
  if (token) {
    await p.context().addInitScript(([t, r]) => {
      if (sessionStorage.getItem("sembrada")) return;
      sessionStorage.setItem("sembrada", "1");
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", r);
    }, [token, rol]);
  }
  if (antes) await antes(p);
  await p.goto(url + ruta);
  return p;
}

// The test file's server and browser, started before its tests and stopped
// after them, with its first administrator: {servidor, navegador, api,
// admin, persona(nombre, rol), conSesion(token, rol, ruta, opciones)},
// filled once the tests run.
function local() {
  const l = {};
  before(async () => {
    l.servidor = await arrancar();
    l.api = clienteApi(l.servidor.url);
    l.navegador = await abrirNavegador();
    l.admin = await primerAdmin(l.servidor);
  });
  after(async () => {
    if (l.navegador) await l.navegador.close();
    if (l.servidor) await l.servidor.parar();
  });
  l.persona = (nombre, rol) => persona(l.api, l.admin, nombre, rol);
  l.conSesion = (token, rol, ruta, opciones) => conSesion(l.navegador, l.servidor.url, token, rol, ruta, opciones);
  return l;
}

module.exports = { clienteApi, persona, conSesion, local };
