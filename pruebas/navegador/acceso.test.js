// The access screens in Debian's chromium, one installation from the first
// administrator on: the assistant with both options, the security settings
// outside the installation hour, recovery by the code and by the answers,
// and the waiting screen after five wrong codes.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

const PREGUNTAS = [
  [1, "¿Mi primera mascota?", "Tobías "], [2, "¿Calle de la escuela?", "Mcal. López"], [3, "¿Comida favorita?", "Chipa"],
];
const FORMA_CODIGO = /^([0-9A-HJKMNP-TV-Z]{4}-){7}[0-9A-HJKMNP-TV-Z]{4}$/;

let servidor;
let navegador;
let token;
let codigo;  // the administrator's active code, as shown

async function api(ruta, cuerpo, conToken = true) {
  const cabeceras = { "Content-Type": "application/json" };
  if (conToken) cabeceras["X-Auth-Token"] = token;
  const r = await fetch(servidor.url + ruta, {
    method: cuerpo === undefined ? "GET" : "POST", headers: cabeceras,
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  return { estado: r.status, datos: await r.json() };
}
const entrar = async (pin) => (await api("/api/login", { nombre: "admin", pin }, false)).estado;

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  const r = await api("/api/bootstrap-admin", { nombre: "admin", pin: "Clave1" }, false);
  assert.strictEqual(r.estado, 201);
  token = r.datos.token;
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

// A page whose storage holds the administrator's session, as after /instalar.
async function conSesion(ruta) {
  const p = await abrirPagina(navegador, null);
  await p.context().addInitScript((t) => localStorage.setItem("velmo_token", t), token);
  if (ruta) await p.goto(servidor.url + ruta);
  return p;
}
const texto = async (p, s) => (await p.textContent(s)).trim();
const codigoEnPantalla = async (p) => {
  await p.waitForFunction(() => document.querySelector("[data-code]").textContent.length === 39);
  return (await p.textContent("[data-code]")).trim();
};

describe("pantallas de acceso", () => {
  it("el asistente con las dos opciones: código sin pedir la clave, preguntas, resumen", async () => {
    const p = await conSesion("/asistente/acceso");
    await p.click("button[type=submit]");
    assert.ok(await p.locator("#dialogo-sin-recuperacion").isVisible(), "nothing chosen opens the dialog");
    await p.click("#dialogo-sin-recuperacion >> text=Cancelar");
    await p.check("input[value=codigo]");
    await p.check("input[value=preguntas]");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/asistente/acceso/codigo?sigue=codigo%2Cpreguntas");

    codigo = await codigoEnPantalla(p);
    assert.match(codigo, FORMA_CODIGO);
    assert.strictEqual(await p.locator("#pinactual").count(), 0, "no password within the installation hour");
    assert.strictEqual(await texto(p, "[data-context]"), "Protegé tu acceso · Código");
    const otros = codigo.endsWith("0000") ? "1111" : "0000";
    await p.fill("#last4", otros);
    await p.click("button[type=submit]");
    await p.waitForFunction(() => document.getElementById("last4-error").textContent !== "");
    assert.strictEqual(await p.textContent("#last4-error"), "Los cuatro caracteres no coinciden. Revisá tu copia.");
    assert.strictEqual(await p.getAttribute("#last4", "aria-invalid"), "true");
    // What every code box holds when the page is left, kept for the next page.
    await p.evaluate(() => addEventListener("pagehide", () => sessionStorage.setItem("al_salir",
      Array.from(document.querySelectorAll("[data-code]"), (e) => e.textContent).join("|"))));
    await p.fill("#last4", codigo.slice(-4).toLowerCase());
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/asistente/acceso/preguntas");
    assert.strictEqual(await p.evaluate(() => sessionStorage.getItem("al_salir")), "|", "the code is wiped before leaving");

    // An answer repeated with a capital, an accent and a trailing blank.
    const otras = ["tobias", "mcal.lopez", "chipa"];
    for (const [n, pregunta, respuesta] of PREGUNTAS) {
      const otra = otras[n - 1];
      await p.fill("#question" + n, pregunta);
      await p.fill("#response" + n, respuesta);
      await p.fill("#confirm" + n, otra);
    }
    await p.locator("#question1").focus();
    assert.strictEqual(await p.textContent("#confirm1-error"), "");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/asistente/acceso/listo");
    await p.locator("#resumen").waitFor();
    assert.strictEqual(await texto(p, "#resumen"), "Guardaste tu código y tus tres preguntas de seguridad.");
    assert.ok(await p.locator("#sin-proteccion").isHidden());
    // The screen ended the installation hour's privilege.
    assert.strictEqual((await api("/api/acceso/estado")).datos.pide_clave, true);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("Seguridad del acceso pide la contraseña actual para reemplazar el código", async () => {
    const p = await conSesion("/admin/seguridad");
    await p.waitForFunction(() => document.getElementById("badge-codigo").textContent === "Activo");
    assert.strictEqual(await p.textContent("#badge-preguntas"), "Activas · 3 preguntas");
    assert.ok(await p.locator("#sin-opciones").isHidden());
    await p.click("#boton-codigo");
    await p.waitForURL(servidor.url + "/admin/seguridad/codigo");
    assert.ok(await p.locator("#dialogo-reemplazar").isVisible());
    await p.click("text=Generar y reemplazar");
    await p.waitForURL(servidor.url + "/admin/seguridad/codigo/nuevo");

    await p.locator("#pinactual").waitFor();
    assert.strictEqual(await p.textContent("[data-code]"), "", "nothing generated before the password");
    assert.strictEqual(await texto(p, "[data-context]"), "Administración · Código nuevo");
    await p.fill("#pinactual", "Clave9");
    await p.click("#pinactual-confirmar");
    await p.waitForFunction(() => (document.getElementById("pinactual-error") || {}).textContent);
    assert.strictEqual(await p.textContent("#pinactual-error"), "La contraseña actual no es correcta.");
    await p.fill("#pinactual", "Clave1");
    await p.click("#pinactual-confirmar");
    const nuevo = await codigoEnPantalla(p);
    assert.notStrictEqual(nuevo, codigo);
    assert.strictEqual(await p.locator("#pinactual").count(), 0);
    await p.fill("#last4", nuevo.slice(-4));
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/admin/seguridad?ok=codigo");
    await p.locator("#guardado").waitFor();
    assert.strictEqual(await texto(p, "#guardado"), "Código nuevo guardado. El anterior ya no sirve.");
    codigo = nuevo;

    // The questions: the current password goes with them, wrong or right.
    await p.goto(servidor.url + "/admin/seguridad/preguntas");
    await p.locator("#pinactual").waitFor();
    assert.strictEqual(await p.locator("#pinactual-confirmar").count(), 0);
    for (const [n, pregunta, respuesta] of PREGUNTAS) {
      await p.fill("#question" + n, pregunta);
      await p.fill("#response" + n, respuesta);
      await p.fill("#confirm" + n, respuesta);
    }
    await p.fill("#pinactual", "Clave9");
    await p.click("button[type=submit]");
    await p.waitForFunction(() => document.getElementById("pinactual-error").textContent !== "");
    assert.strictEqual(await p.textContent("#pinactual-error"), "La contraseña actual no es correcta.");
    await p.fill("#pinactual", "Clave1");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/admin/seguridad?ok=preguntas");
    await p.locator("#guardado").waitFor();
    assert.strictEqual(await texto(p, "#guardado"), "Las tres preguntas se guardaron.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("recuperar con el código, elegir la contraseña nueva y generar otro código", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/recuperar?usuario=admin");
    assert.strictEqual(await p.getAttribute("body", "data-page"), "05");
    await p.click("text=Usar mi código");
    await p.waitForURL(servidor.url + "/recuperar/codigo?usuario=admin");
    await p.fill("#recovery-code", "AAAA-AAAA");
    await p.click("button[type=submit]");
    await p.locator("[data-failure]").waitFor();
    assert.strictEqual(await p.getAttribute("#recovery-code", "aria-invalid"), "true");

    await p.fill("#recovery-code", " " + codigo.toLowerCase().replaceAll("-", " ") + " ");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/recuperar/nueva");
    assert.strictEqual(await p.getAttribute("body", "data-page"), "08");
    await p.fill("#newpass", "nueva12");
    await p.locator("#repeatpass").focus();
    assert.strictEqual(await p.textContent("#newpass-error"), "Usá al menos 6 caracteres, una letra, un número y una mayúscula.");
    // Typed with a trailing blank, as the login page will trim it.
    await p.fill("#newpass", "Nueva12 ");
    await p.fill("#repeatpass", "Nueva12 ");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/recuperar/listo");
    assert.ok(await p.locator("#con-codigo").isVisible());
    assert.ok(await p.locator("#unica-opcion").isHidden(), "the questions are still there");
    assert.strictEqual(await entrar("Nueva12"), 200);
    assert.strictEqual(await entrar("Clave1"), 400);
    assert.strictEqual((await api("/api/recuperacion/codigo", { usuario: "admin", codigo }, false)).estado, 400);

    await p.click("text=Generar un código nuevo");
    await p.waitForURL(servidor.url + "/recuperar/codigo-nuevo");
    assert.strictEqual(await texto(p, "[data-context]"), "Acceso recuperado · Código nuevo");
    codigo = await codigoEnPantalla(p);
    await p.fill("#last4", codigo.slice(-4));
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/login");
    assert.strictEqual((await api("/api/recuperacion/codigo", { usuario: "admin", codigo }, false)).estado, 200);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("recuperar con las tres respuestas deja el código", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/recuperar/preguntas?usuario=admin");
    assert.strictEqual(await p.textContent("label[for=answer1]"), "¿Mi primera mascota?");
    await p.fill("#answer1", "TOBIAS");
    await p.fill("#answer2", "MCAL. LOPEZ");
    await p.fill("#answer3", "sopa");
    await p.click("button[type=submit]");
    await p.locator("[data-failure]").waitFor();
    await p.fill("#answer3", " CHIPÁ ");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/recuperar/nueva");
    await p.fill("#newpass", "Otra123");
    await p.fill("#repeatpass", "Otra12");
    await p.click("button[type=submit]");
    assert.strictEqual(await p.textContent("#repeatpass-error"), "Las contraseñas no coinciden. Revisalas.");
    await p.fill("#repeatpass", "Otra123");
    await p.click("button[type=submit]");
    await p.waitForURL(servidor.url + "/recuperar/listo");
    assert.ok(await p.locator("#sin-codigo").isVisible());
    assert.ok(await p.locator("#con-codigo").isHidden());
    assert.strictEqual(await entrar("Otra123"), 200);
    assert.strictEqual((await api("/api/recuperacion/codigo", { usuario: "admin", codigo }, false)).estado, 200);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el quinto código errado lleva a la espera, que cuenta hacia atrás", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/recuperar/codigo?usuario=admin");
    const intentar = async (texto) => {
      await p.fill("#recovery-code", texto);
      await Promise.all([p.waitForResponse((r) => r.url().endsWith("/api/recuperacion/codigo")), p.click("button[type=submit]")]);
    };
    for (let i = 0; i < 4; i++) {
      await intentar("AAAA" + i);
      await p.locator("button[type=submit]:enabled").waitFor();
      assert.ok(await p.locator("[data-failure]").isVisible());
    }
    // The waiting screen counts on the page's clock, which the test moves.
    await p.clock.install();
    await intentar("AAAA4");
    await p.waitForURL(servidor.url + "/recuperar/espera?usuario=admin&via=codigo");
    assert.strictEqual(await p.textContent("#cuenta-regresiva"), "Esperá 15 minutos");
    assert.ok(await p.locator("#reintentar").isDisabled());
    await p.clock.runFor("14:01");
    assert.strictEqual(await p.textContent("#cuenta-regresiva"), "Esperá 1 minuto");
    await p.clock.runFor("01:00");
    assert.strictEqual(await p.textContent("#cuenta-regresiva"), "Ya podés intentar de nuevo");
    assert.ok(await p.locator("#reintentar").isEnabled());
    await p.click("#reintentar");
    await p.waitForURL(servidor.url + "/recuperar/codigo?usuario=admin");
    // The server keeps its own time: the pause is still on.
    assert.strictEqual(await p.getAttribute("body", "data-page"), "10");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
