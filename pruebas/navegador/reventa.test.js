// The resale form in Debian's chromium, inside two pages of the test's own
// (rendered by the program's template environment): the checks before
// posting, the similar-names question and its two answers, reusing an exact
// match, one post at a time, stale name answers dropped, names shown as text.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

const CON_PIE = '{% extends "base.html" %}{% block content %}<main class="p-4">' +
  '{% set rv_pie %}<a id="cancelar" href="/puesta-en-marcha">Cancelar</a>{% endset %}' +
  '{% include "_form_reventa.html" %}</main>{% endblock %}';
const SIN_PIE = '{% extends "base.html" %}{% block content %}<section><h1>Otra página</h1>' +
  '{% with rv_boton = "Crear" %}{% include "_form_reventa.html" %}{% endwith %}</section>{% endblock %}';

function renderizar(plantilla) {
  if (!process.env.VELMORA_RENDERIZAR) throw new Error("falta VELMORA_RENDERIZAR");
  return execFileSync(process.env.VELMORA_RENDERIZAR, { input: plantilla }).toString("utf8");
}

let servidor, navegador, token;
const paginas = {};
before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  paginas.conPie = renderizar(CON_PIE);
  paginas.sinPie = renderizar(SIN_PIE);
  const r = await fetch(servidor.url + "/api/bootstrap-admin", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ nombre: "Ana", pin: "Clave1" }),
  });
  token = (await r.json()).token;
  assert.ok(token);
  for (const cuerpo of [{ nombre: "Coca Cola", unidad_medida: "unidad", cantidad: "5", precio_unitario: 4000 },
                        { nombre: "Fanta <b>Naranja</b>", unidad_medida: "unidad" }]) {
    const c = await apiAdmin("/api/admin/ingredientes", { method: "POST", body: JSON.stringify(cuerpo) });
    assert.strictEqual(c.status, 201, await c.text());
  }
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

function apiAdmin(ruta, opciones = {}) {
  return fetch(servidor.url + ruta, Object.assign({}, opciones, {
    headers: { "Content-Type": "application/json", "X-Auth-Token": token },
  }));
}

// The page served at /prueba on the server's own address, with a session.
async function abrirForm(cual) {
  const p = await abrirPagina(navegador, null);
  await p.context().addInitScript((t) => { localStorage.setItem("velmo_token", t); localStorage.setItem("velmo_rol", "admin"); }, token);
  await p.route(servidor.url + "/prueba", (r) => r.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: paginas[cual] }));
  p.posts = [];
  p.on("request", (r) => { if (r.method() === "POST" && r.url().endsWith("/api/admin/productos/reventa")) p.posts.push(JSON.parse(r.postData())); });
  await p.goto(servidor.url + "/prueba");
  await p.evaluate(() => {
    window.guardados = [];
    document.addEventListener("reventa-guardada", (e) => window.guardados.push(e.detail));
  });
  return p;
}

async function llenar(p, campos) {
  for (const [id, valor] of Object.entries(campos)) await p.fill("#" + id, valor);
}
const texto = (p, sel) => p.evaluate((s) => document.querySelector(s).textContent, sel);
const visible = (p, sel) => p.evaluate((s) => !document.querySelector(s).hidden, sel);

describe("formulario de reventa", () => {
  it("revisa precio, costo y cantidad antes de mandar nada", async () => {
    const p = await abrirForm("conPie");
    assert.strictEqual((await texto(p, "#rvGuardar")).trim(), "Guardar y ya vender");
    assert.strictEqual(await p.evaluate(() => document.getElementById("rvGuardar").nextElementSibling.id), "cancelar");
    const casos = [
      [{ rvNombre: "Agua", rvPrecio: "", rvCosto: "" }, "Escribí el precio de venta."],
      [{ rvPrecio: "8.00" }, "Precio de venta: Un punto de miles va seguido de exactamente 3 dígitos."],
      [{ rvPrecio: "8.000" }, "Escribí cuánto te cuesta."],
      [{ rvCosto: "abc" }, "Cuánto te cuesta: «abc» no es un monto: sólo números, en positivo."],
      [{ rvCosto: "3500", rvCantidad: "1,5" }, "Cuántos tenés: En unidad se cuenta entero: sin coma ni decimales."],
    ];
    for (const [campos, mensaje] of casos) {
      await llenar(p, campos);
      await p.click("#rvGuardar");
      assert.strictEqual(await texto(p, "#rvError"), mensaje);
    }
    assert.deepStrictEqual(p.posts, []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("pregunta por los parecidos y crea otro igual si se lo pide", async () => {
    const p = await abrirForm("sinPie");
    assert.strictEqual((await texto(p, "#rvGuardar")).trim(), "Crear");
    await llenar(p, { rvNombre: "  Coca ", rvPrecio: "8.000", rvCosto: "5000", rvCantidad: "12" });
    await p.click("#rvGuardar");
    await p.waitForSelector("#rvParecidos:not([hidden])");
    assert.deepStrictEqual(p.posts, [{ nombre: "  Coca ", precio_venta: 8000, costo: 5000, cantidad: "12" }]);
    assert.strictEqual(await p.evaluate(() => document.querySelector("#rvParecidos p").textContent),
      "«Coca» se parece a algo que ya tenés. ¿Usar éste?");
    assert.strictEqual(await p.evaluate(() => document.querySelector("#rvParecidos [data-candidato] span").textContent),
      "Coca Cola · hay 5 unidad");
    assert.deepStrictEqual(await p.evaluate(() => Array.from(document.querySelectorAll("#rvForm [data-accion]"),
      (b) => b.getAttribute("data-accion") + (b.hasAttribute("data-modifica") ? "+" : ""))),
    ["reventa-usar+", "reventa-crear-igual+", "reventa-guardar+"]);
    await p.click("text=No, es otro: crear «Coca»");
    await p.waitForSelector("#rvListo:not([hidden])");
    assert.deepStrictEqual(p.posts[1], { nombre: "  Coca ", precio_venta: 8000, costo: 5000, cantidad: "12", crear_igual: true });
    assert.strictEqual(await texto(p, "#rvListo"), "Listo: «Coca» ya se puede vender.");
    assert.ok(!(await visible(p, "#rvParecidos")));
    const [guardado] = await p.evaluate(() => window.guardados);
    assert.strictEqual(guardado.ingrediente_creado, true);
    assert.strictEqual(guardado.nombre_ingrediente, "Coca");
    assert.deepStrictEqual(await p.evaluate(() => ["rvNombre", "rvPrecio", "rvCosto", "rvCantidad"].map((id) => document.getElementById(id).value)),
      ["", "", "", ""]);
    const lista = await (await apiAdmin("/api/admin/ingredientes")).json();
    assert.strictEqual(lista.find((i) => i.nombre === "Coca").stock_actual, 12);
    // Typing again hides the done box.
    await p.type("#rvNombre", "x");
    assert.ok(!(await visible(p, "#rvListo")));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("usa el que ya existe: por nombre exacto sin preguntar, o el elegido entre los parecidos", async () => {
    const p = await abrirForm("conPie");
    await p.fill("#rvNombre", "coca cola");
    await p.dispatchEvent("#rvNombre", "change");
    await p.waitForSelector("#rvReuso:not([hidden])");
    assert.strictEqual(await texto(p, "#rvReuso"), "Ya tenés «Coca Cola» en tu inventario: usamos ese y no creamos otro. " +
      "No cambiamos cuántos hay ni cuánto te cuesta; para decir cuántos hay, usá Contar.");
    assert.ok(!(await visible(p, "#rvCantidadCaja")));
    await llenar(p, { rvPrecio: "9000", rvCosto: "4000" });
    await p.click("#rvGuardar");
    await p.waitForSelector("#rvListo:not([hidden])");
    assert.deepStrictEqual(p.posts, [{ nombre: "coca cola", precio_venta: 9000, costo: 4000 }]);
    assert.strictEqual(await texto(p, "#rvListo"), "Listo: «coca cola» ya se puede vender.Usamos «Coca Cola», que ya tenías en el " +
      "inventario: no cambiamos cuántos hay ni cuánto te cuesta. Para decirle al sistema cuántos hay, contá el depósito. Contar");
    assert.strictEqual(await p.getAttribute("#rvListo a", "href"), "/conteo");
    assert.ok(await visible(p, "#rvCantidadCaja"));

    // A name shown as the person typed it, never as markup.
    await llenar(p, { rvNombre: "Fanta", rvPrecio: "7000", rvCosto: "3000" });
    await p.click("#rvGuardar");
    await p.waitForSelector("#rvParecidos:not([hidden])");
    assert.strictEqual(await p.evaluate(() => document.querySelector("#rvParecidos [data-candidato] span").textContent),
      "Fanta <b>Naranja</b> · hay 0 unidad");
    assert.strictEqual(await p.evaluate(() => document.querySelectorAll("#rvParecidos b").length), 0);
    const id = Number(await p.getAttribute("#rvParecidos [data-candidato]", "data-candidato"));
    assert.strictEqual(await texto(p, "[data-accion=reventa-usar]"), "Usar éste");
    await p.click("[data-accion=reventa-usar]");
    await p.waitForSelector("#rvListo:not([hidden])");
    assert.deepStrictEqual(p.posts[2], { nombre: "Fanta", precio_venta: 7000, costo: 3000, id_ingrediente: id });
    const guardados = await p.evaluate(() => window.guardados);
    assert.deepStrictEqual(guardados.map((g) => [g.ingrediente_creado, g.nombre_ingrediente]),
      [[false, "Coca Cola"], [false, "Fanta <b>Naranja</b>"]]);
    assert.strictEqual(await p.evaluate(() => document.querySelectorAll("#rvListo b").length), 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("manda una sola vez aunque se apriete dos, deja de lado respuestas viejas y muestra el error del servidor", async () => {
    const p = await abrirForm("conPie");
    // The first name's answer (an exact match) arrives after the second's.
    await p.route(/\/api\/admin\/ingredientes\/resolver\?nombre=Coca%20Cola/, async (r) => {
      await new Promise((listo) => setTimeout(listo, 400));
      await r.continue();
    });
    await p.fill("#rvNombre", "Coca Cola");
    await p.dispatchEvent("#rvNombre", "change");
    await p.fill("#rvNombre", "Pomelo");
    await p.dispatchEvent("#rvNombre", "change");
    await p.waitForTimeout(700);
    assert.ok(!(await visible(p, "#rvReuso")));
    assert.ok(await visible(p, "#rvCantidadCaja"));

    await p.route(servidor.url + "/api/admin/productos/reventa", async (r) => {
      await new Promise((listo) => setTimeout(listo, 300));
      await r.continue();
    });
    await llenar(p, { rvPrecio: "6000", rvCosto: "2500" });
    await p.click("#rvGuardar");
    await p.click("#rvGuardar");
    await p.waitForSelector("#rvListo:not([hidden])");
    assert.strictEqual(p.posts.length, 1);
    // The same product again: the server's refusal is shown.
    await llenar(p, { rvNombre: "POMELO", rvPrecio: "6000", rvCosto: "2500" });
    await p.click("#rvGuardar");
    await p.waitForFunction(() => !document.getElementById("rvError").hidden);
    assert.strictEqual(await texto(p, "#rvError"), "Ya existe el producto 'Pomelo'");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
