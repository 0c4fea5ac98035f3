// The staff screens' comment dialog, "Cambiar de pantalla", the cash desk's
// and the waiter's "Salir", and the invoicing alert boxes, in Debian's
// chromium against velmo-rs on its own folder and port. What the dialog
// sends is read back through the comments route.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const personal = require("./personal");

const l = personal.local();
const api = (...a) => l.api(...a);

const texto = async (p, s) => (await p.textContent(s)).trim();
const visible = (p, s) => p.locator(s).isVisible();
// The focused element's id, "opener" for a comment opener.
const enfocado = (p) => p.evaluate(() => {
  const e = document.activeElement;
  if (!e) return null;
  return e.hasAttribute("data-fb-abrir") ? "opener" : e.id || e.tagName;
});

// The five screens, with who opens each and how its opener is reached.
const PANTALLAS = [
  { ruta: "/admin", rol: "admin", nombre: "Admin" },
  { ruta: "/cajero", rol: "cajero", nombre: "Caja" },
  { ruta: "/mozo", rol: "mozo", nombre: "Mozo" },
  { ruta: "/cocina", rol: "produccion", nombre: "Cocina", menu: true },
  { ruta: "/conteo", rol: "mozo", nombre: "/conteo" },
];

async function abrirPantalla(token, rol, ruta, opciones) {
  const p = await l.conSesion(token, rol, ruta, opciones);
  await p.waitForLoadState("load");
  return p;
}

// Clicks the screen's own opener; on the kitchen it lives in "Más".
async function abrirDialogo(p, pantalla) {
  if (pantalla.menu) {
    await p.waitForSelector("#cajaMas:not([hidden])");
    await p.click("#botonMas");
  }
  const opener = p.locator("[data-fb-abrir]");
  await opener.waitFor({ state: "visible" });
  assert.strictEqual(await opener.count(), 1);
  assert.strictEqual((await opener.textContent()).trim(), "Comentario");
  await opener.click();
  await p.waitForSelector("#fbCapa:not([hidden])");
}

async function comentarios() {
  const r = await api("/api/admin/sugerencias?estado=todas&limite=200", undefined, l.admin);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos;
}

// One person of each role, made once; every group of tests asks for them
// first (the root hooks of personal.local() may not have run yet).
const tokens = {};
let preparado = null;
function preparar() {
  if (!preparado) {
    preparado = (async () => {
      tokens.admin = l.admin;
      tokens.cajero = await l.persona("Ceci", "cajero");
      tokens.mozo = await l.persona("Beto", "mozo");
      tokens.produccion = await l.persona("Pato", "produccion");
      tokens.gerencia = await l.persona("Gera", "gerencia");
    })();
  }
  return preparado;
}

describe("el diálogo de comentarios", () => {
  before(preparar);
  for (const pantalla of PANTALLAS) {
    it("desde " + pantalla.ruta + ": se abre aislado, Escape cierra sólo el diálogo y lo enviado queda guardado", async () => {
      const p = await abrirPantalla(tokens[pantalla.rol], pantalla.rol, pantalla.ruta);
      await abrirDialogo(p, pantalla);
      assert.strictEqual(await texto(p, "#fbTitulo"), "Enviar comentario");
      assert.strictEqual(await texto(p, "#fbPregunta"),
        "¿Qué te falta, qué te molesta o qué harías distinto? Lo lee el dueño.");
      assert.strictEqual(await texto(p, "#fbQuien"),
        "Se envía junto con tu usuario (" + pantalla.rol + ") y la pantalla (" + pantalla.nombre + ").");
      assert.strictEqual(await p.getAttribute("#fbTexto", "maxlength"), "1000");
      assert.strictEqual(await p.getAttribute("#fbTexto", "placeholder"), "Ej: me gustaría poder marcar una mesa como reservada");
      assert.strictEqual(await enfocado(p), "fbTexto");
      assert.ok(await p.isDisabled("#fbEnviar"));
      // The rest of the page cannot be reached while it is open.
      assert.ok(await p.evaluate(() => {
        const fuera = Array.prototype.filter.call(document.body.children, (e) => e.id !== "fbCapa");
        return fuera.length > 0 && fuera.every((e) => e.inert);
      }));

      // Tab and Shift+Tab stay inside; Escape closes only the dialog.
      await p.fill("#fbTexto", "   ");
      assert.ok(await p.isDisabled("#fbEnviar"));
      await p.fill("#fbTexto", "Falta algo");
      const vistos = [];
      for (let i = 0; i < 4; i++) {
        await p.keyboard.press("Tab");
        vistos.push(await enfocado(p));
      }
      assert.deepStrictEqual(vistos, ["fbCancelar", "fbEnviar", "fbTexto", "fbCancelar"]);
      await p.keyboard.press("Shift+Tab");
      assert.strictEqual(await enfocado(p), "fbTexto");
      await p.keyboard.press("Escape");
      assert.ok(!(await visible(p, "#fbCapa")));
      assert.strictEqual(await enfocado(p), "opener");
      assert.ok(await p.evaluate(() => Array.prototype.every.call(document.body.children, (e) => !e.inert)));
      if (pantalla.menu) assert.ok(await visible(p, "#menuMas"), "the kitchen's menu stays open");

      // Opening again starts empty; sending thanks and closes by itself.
      await p.locator("[data-fb-abrir]").click();
      assert.strictEqual(await p.inputValue("#fbTexto"), "");
      assert.strictEqual(await texto(p, "#fbEstado"), "");
      const escrito = "  Me gustaría ver las mesas reservadas <b>ya</b>  ";
      await p.fill("#fbTexto", escrito);
      const cerrado = Date.now();
      await p.click("#fbEnviar");
      await p.waitForFunction(() => document.getElementById("fbEstado").textContent === "¡Gracias! Tu comentario quedó guardado.");
      assert.match(await texto(p, "#fbEnviar"), /Enviado$/);
      assert.ok(await p.isDisabled("#fbCancelar"));
      await p.waitForSelector("#fbCapa", { state: "hidden" });
      assert.ok(Date.now() - cerrado >= 1400, "closes after 1500 ms");
      assert.strictEqual(await enfocado(p), "opener");

      const guardado = (await comentarios()).find((c) => JSON.parse(c.contexto).pantalla === pantalla.ruta &&
        c.texto === escrito.trim());
      assert.ok(guardado, "stored from " + pantalla.ruta);
      const contexto = JSON.parse(guardado.contexto);
      assert.strictEqual(contexto.rol, pantalla.rol);
      assert.strictEqual(guardado.estado, "nueva");
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  }

  it("una respuesta perdida deja reintentar y el reenvío se guarda una vez", async () => {
    const p = await abrirPantalla(tokens.mozo, "mozo", "/mozo");
    let cortar = true;
    await p.route("**/api/sugerencias", (r) => (cortar ? r.abort("connectionreset") : r.continue()));
    await abrirDialogo(p, { ruta: "/mozo" });
    await p.fill("#fbTexto", "reenviado");
    await p.click("#fbEnviar");
    await p.waitForFunction(() => document.getElementById("fbEstado").textContent === "No se pudo enviar. Probá de nuevo.");
    assert.strictEqual(await p.getAttribute("#fbEstado", "data-error"), "");
    assert.strictEqual(await texto(p, "#fbEnviar"), "Enviar");
    assert.ok(!(await p.isDisabled("#fbEnviar")) && !(await p.isDisabled("#fbCancelar")));
    assert.strictEqual((await comentarios()).filter((c) => c.texto === "reenviado").length, 0);

    cortar = false;
    await p.click("#fbEnviar");
    await p.waitForSelector("#fbCapa", { state: "hidden" });
    assert.strictEqual((await comentarios()).filter((c) => c.texto === "reenviado").length, 1);

    // A refusal of the server reads the same.
    await p.unroute("**/api/sugerencias");
    await p.route("**/api/sugerencias", (r) => r.fulfill({ status: 500, body: "500 Internal Server Error" }));
    await p.locator("[data-fb-abrir]").click();
    await p.fill("#fbTexto", "otra");
    await p.click("#fbEnviar");
    await p.waitForFunction(() => document.getElementById("fbEstado").textContent === "No se pudo enviar. Probá de nuevo.");
    // Clicking the backdrop closes it.
    await p.mouse.click(5, 5);
    assert.ok(!(await visible(p, "#fbCapa")));
    await p.context().close();
  });

  it("mientras está abierto ninguna tecla llega a los atajos de la pantalla", async () => {
    const p = await abrirPantalla(tokens.admin, "admin", "/admin");
    await p.evaluate(() => {
      window.teclasDeLaPagina = [];
      document.addEventListener("keydown", (e) => window.teclasDeLaPagina.push(e.key));
    });
    await p.keyboard.press("ArrowLeft");
    await abrirDialogo(p, { ruta: "/admin" });
    await p.keyboard.type("ab");
    await p.keyboard.press("ArrowRight");
    await p.keyboard.press("Escape");
    assert.deepStrictEqual(await p.evaluate(() => window.teclasDeLaPagina), ["ArrowLeft"]);
    await p.context().close();
  });

  it("escribe el nombre y el texto de la persona como texto", async () => {
    const nombre = "<img src=x onerror=window.roto=1>";
    const alta = await api("/api/usuarios", { nombre, roles: ["mozo"], pin: "Clave1" }, l.admin);
    assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
    const login = await api("/api/login", { nombre, pin: "Clave1" });
    const p = await abrirPantalla(login.datos.token, "<b>mozo</b>", "/mozo");
    await abrirDialogo(p, { ruta: "/mozo" });
    assert.strictEqual(await texto(p, "#fbQuien"), "Se envía junto con tu usuario (<b>mozo</b>) y la pantalla (Mozo).");
    assert.strictEqual(await p.locator("#fbPanel b, #fbPanel img").count(), 0);
    assert.strictEqual(await p.evaluate(() => window.roto), undefined);
    await p.context().close();
  });
});

describe("Cambiar de pantalla y Salir", () => {
  before(preparar);
  for (const ruta of ["/admin", "/cajero", "/mozo", "/cocina"]) {
    it("un administrador en " + ruta + " tiene «Cambiar de pantalla» justo antes de «Salir»", async () => {
      const p = await abrirPantalla(tokens.admin, "admin", ruta);
      if (ruta === "/cocina") {
        await p.waitForSelector("#cajaMas:not([hidden])");
        await p.click("#botonMas");
      }
      await p.waitForSelector("#btnCambiarPantalla");
      assert.deepStrictEqual(await p.evaluate(() => {
        const b = document.getElementById("btnCambiarPantalla");
        const s = document.getElementById("btnSalir");
        return [b.nextElementSibling === s, b.className === s.className, b.getAttribute("role") === s.getAttribute("role"),
                b.textContent, document.querySelectorAll("#btnCambiarPantalla").length];
      }), [true, true, true, "Cambiar de pantalla", 1]);
      await p.click("#btnCambiarPantalla");
      await p.waitForURL("**/login?cambiar=1");
      await p.context().close();
    });
  }

  it("no aparece para otros roles ni en el conteo, y aparece al entrar como administrador en la cocina", async () => {
    for (const [rol, ruta] of [["cajero", "/cajero"], ["mozo", "/mozo"], ["admin", "/conteo"]]) {
      const p = await abrirPantalla(tokens[rol], rol, ruta);
      await p.waitForSelector("#btnSalir", { state: "attached" });
      assert.strictEqual(await p.locator("#btnCambiarPantalla").count(), 0, rol + " " + ruta);
      await p.context().close();
    }
    // The kitchen's own login: the button comes with the administrator's session.
    const p = await abrirPantalla(null, null, "/cocina");
    await p.waitForSelector("#ingreso:not([hidden])");
    assert.strictEqual(await p.locator("#btnCambiarPantalla").count(), 0);
    await p.fill("#ingresoNombre", "admin");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#btnCambiarPantalla", { state: "attached" });
    await p.context().close();
  });

  for (const [rol, ruta] of [["cajero", "/cajero"], ["mozo", "/mozo"]]) {
    it("Salir en " + ruta + " cierra la sesión en el servidor, la olvida y abre el ingreso", async () => {
      const login = await api("/api/login", { nombre: rol === "cajero" ? "Ceci" : "Beto", pin: "Clave1" });
      const token = login.datos.token;
      const p = await abrirPantalla(token, rol, ruta);
      const salidas = [];
      p.on("request", (q) => { if (new URL(q.url()).pathname === "/api/logout") salidas.push(q.headers()["x-auth-token"]); });
      await p.click("#btnSalir");
      await p.waitForURL("**/login");
      assert.deepStrictEqual(salidas, [token]);
      assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_token")), null);
      assert.strictEqual((await api("/api/yo", undefined, token)).estado, 401);
      await p.context().close();
    });
  }
});

describe("los avisos de facturación", () => {
  before(preparar);
  // The invoicing requests the page made, as each one's answer arrives.
  const preguntas = (p) => {
    const r = [];
    p.on("requestfinished", (q) => {
      const ruta = new URL(q.url()).pathname;
      if (ruta.startsWith("/api/facturacion/")) r.push(ruta);
    });
    return r;
  };
  const hasta = async (condicion) => {
    for (let i = 0; i < 200 && !condicion(); i++) await new Promise((r) => setTimeout(r, 25));
    assert.ok(condicion());
  };
  const reloj = async (p) => {
    const inicio = new Date("2026-12-27T12:00:00Z");
    await p.clock.install({ time: inicio });
  };

  it("en una instalación limpia preguntan, no muestran nada y vuelven a preguntar cada minuto", async () => {
    for (const [rol, ruta] of [["cajero", "/cajero"], ["admin", "/admin"]]) {
      let q;
      const p = await abrirPantalla(tokens[rol], rol, ruta, { antes: async (x) => { q = preguntas(x); await reloj(x); } });
      await hasta(() => q.length === 2);
      assert.deepStrictEqual([...q].sort(), ["/api/facturacion/instalacion", "/api/facturacion/sin-conciliar"]);
      assert.ok(!(await visible(p, "#alertaFiscal")) && !(await visible(p, "#alertaInstalacion")));
      await p.clock.runFor(60000);
      await hasta(() => q.length === 4);
      assert.ok(!(await visible(p, "#alertaFiscal")) && !(await visible(p, "#alertaInstalacion")));
      await p.context().close();
    }
  });

  it("gerencia nunca pregunta", async () => {
    let q;
    const p = await abrirPantalla(tokens.gerencia, "gerencia", "/admin", { antes: async (x) => { q = preguntas(x); await reloj(x); } });
    await p.waitForSelector("#sec-menu:not([hidden])");
    await p.clock.runFor(120000);
    assert.deepStrictEqual(q, []);
    assert.ok(!(await visible(p, "#alertaFiscal")) && !(await visible(p, "#alertaInstalacion")));
    await p.context().close();
  });

  it("con historial de facturación las dos se ponen grises, y una respuesta con documentos los lista", async () => {
    const fiscal = path.join(l.servidor.carpeta, "data", "fiscal.db");
    fs.writeFileSync(fiscal, "");
    try {
      assert.deepStrictEqual(await api("/api/facturacion/sin-conciliar", undefined, tokens.cajero),
        { estado: 404, datos: { error: "no encontrado" }, tipo: "application/json" });
      const p = await abrirPantalla(tokens.cajero, "cajero", "/cajero");
      await p.waitForSelector("#alertaFiscal:not([hidden])");
      await p.waitForSelector("#alertaInstalacion:not([hidden])");
      assert.strictEqual(await texto(p, "#alertaFiscalInsignia"), "Sin verificar");
      assert.strictEqual(await texto(p, "#alertaFiscalTitulo"), "No se pudo verificar si hay facturas sin conciliar");
      assert.strictEqual(await texto(p, "#alertaFiscalTexto"),
        "Cobrar, imprimir y cerrar caja siguen funcionando normal. Se va a reintentar solo.");
      assert.match(await texto(p, "#alertaInstalacion"), /^Sin verificar\s+No se pudo verificar el estado fiscal\s+Cobrar, imprimir/);
      await p.context().close();
    } finally {
      fs.rmSync(fiscal);
    }

    // What a server with pending documents would answer, with its texts as text.
    const p = await abrirPantalla(tokens.admin, "admin", "/admin", {
      antes: (x) => x.route("**/api/facturacion/sin-conciliar", (r) => r.fulfill({
        contentType: "application/json",
        body: JSON.stringify({ cantidad: 2, mensajes: { operativo: "<b>Dos</b> sin confirmar", fiscal: "Se reintenta." },
          documentos: [{ numero: 15, fecha: "2026-12-27 15:30:00" }, { numero: null, fecha: "x" }] }),
      })),
    });
    await p.waitForSelector("#alertaFiscal:not([hidden])");
    assert.strictEqual(await texto(p, "#alertaFiscalInsignia"), "Atención");
    assert.strictEqual(await texto(p, "#alertaFiscalTitulo"), "<b>Dos</b> sin confirmar");
    assert.deepStrictEqual(await p.locator("#alertaFiscalLista li").allTextContents(),
      ["Factura N.º 15 · 27/12/2026, 12:30", "Factura N.º — · —"]);
    assert.strictEqual(await texto(p, "#alertaFiscalTexto"), "Se reintenta.");
    assert.ok(!(await visible(p, "#alertaInstalacion")));
    await p.context().close();
  });
});
