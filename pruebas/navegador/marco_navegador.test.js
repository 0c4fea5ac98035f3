// The frame in Debian's chromium: the dialogs' focus, the session notice's
// priority and the return to an administrator's chosen screen.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

let servidor;
let navegador;
let marco;  // the rendered not-found page: the frame with a card
before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  marco = await (await fetch(servidor.url + "/nada")).text();
});
after(async () => {
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

const enfocado = (p) => p.evaluate(() => {
  const e = document.activeElement;
  return e ? (e.id || e.textContent.trim()) : null;
});

describe("diálogo de confirmación", () => {
  it("enfoca Volver, cicla entre sus botones y devuelve el foco al responder", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/nada");
    await p.focus("a[href='/']");
    await p.evaluate(() => { window.respuesta = confirmarDialogoPY("¿Borrar la mesa 4?", { cuerpo: "No se puede deshacer." }); });
    assert.strictEqual(await enfocado(p), "Volver");
    assert.strictEqual(await p.textContent("#dialogoTitulo"), "¿Borrar la mesa 4?");
    assert.strictEqual(await p.textContent("#dialogoTexto"), "No se puede deshacer.");
    assert.strictEqual(await p.textContent("#dialogoEyebrow"), "Confirmar");
    // Only one confirmation at a time.
    assert.strictEqual(await p.evaluate(() => confirmarDialogoPY("otra")), false);
    const recorrido = [];
    for (const tecla of ["Tab", "Tab", "Tab", "Shift+Tab"]) {
      await p.keyboard.press(tecla);
      recorrido.push(await enfocado(p));
    }
    assert.deepStrictEqual(recorrido, ["Cancelar", "dialogoAceptar", "Volver", "dialogoAceptar"]);
    await p.keyboard.press("Enter");
    assert.strictEqual(await p.evaluate(() => window.respuesta), true);
    assert.strictEqual(await p.evaluate(() => document.getElementById("dialogoConfirmar").open), false);
    assert.strictEqual(await enfocado(p), "Ir al inicio");

    // Escape answers no; the danger look and the texts of the options.
    await p.evaluate(() => {
      window.respuesta = confirmarDialogoPY("¿Anular?", { peligro: true, boton: "Anular", eyebrow: "Cuidado" });
    });
    assert.strictEqual(await p.textContent("#dialogoAceptar"), "Anular");
    assert.strictEqual(await p.textContent("#dialogoEyebrow"), "Cuidado");
    assert.ok(await p.evaluate(() => document.getElementById("dialogoConfirmar").classList.contains("kit-peligro")));
    await p.keyboard.press("Escape");
    assert.strictEqual(await p.evaluate(() => window.respuesta), false);
    assert.strictEqual(await enfocado(p), "Ir al inicio");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("aviso del sistema", () => {
  it("el aviso de sesión conserva su lugar y junta las fallas que vienen después", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/nada");
    await p.evaluate(() => {
      window.acciones = 0;
      mostrarAvisoSistema("sesion", "", () => { window.acciones++; });
    });
    assert.strictEqual(await p.textContent("#avisoSistemaTitulo"), "Tu sesión venció");
    assert.strictEqual(await enfocado(p), "avisoSistemaCerrar");
    assert.strictEqual(await p.textContent("#avisoSistemaCerrar"), "Ahora no");
    assert.ok(await p.isVisible("#avisoSistemaAccion"));
    assert.ok(!(await p.isVisible("#avisoSistemaDetalle")));

    await p.evaluate(() => mostrarAvisoSistema("conexion", "La caja no contestó al cobrar."));
    assert.strictEqual(await p.textContent("#avisoSistemaTitulo"), "Tu sesión venció");
    assert.strictEqual(await p.textContent("#avisoSistemaDetalle"), "La caja no contestó al cobrar.");
    assert.ok(await p.isVisible("#avisoSistemaDetalle"));
    await p.evaluate(() => mostrarAvisoSistema("servidor"));
    assert.strictEqual(await p.textContent("#avisoSistemaDetalle"), "Hubo un error en el servidor");
    // Closing another kind leaves the session notice open.
    await p.evaluate(() => cerrarAvisoSistema("conexion"));
    assert.ok(await p.evaluate(() => document.getElementById("avisoSistema").open));

    await p.click("#avisoSistemaAccion");
    assert.strictEqual(await p.evaluate(() => window.acciones), 1);
    assert.strictEqual(await p.evaluate(() => document.getElementById("avisoSistema").open), false);

    // Without an action there is no action button; Escape closes.
    await p.evaluate(() => mostrarAvisoSistema());
    assert.strictEqual(await p.textContent("#avisoSistemaTitulo"), "No encuentro la PC de la caja.");
    assert.ok(!(await p.isVisible("#avisoSistemaAccion")));
    await p.keyboard.press("Escape");
    assert.strictEqual(await p.evaluate(() => document.getElementById("avisoSistema").open), false);
    await p.context().close();
  });
});

describe("pantalla elegida", () => {
  // The four screens do not exist yet: each serves the frame itself.
  async function conPantallas(local) {
    const p = await abrirPagina(navegador, null);
    for (const ruta of ["/admin", "/cajero", "/mozo", "/cocina", "/conteo"]) {
      await p.route(servidor.url + ruta, (r) => r.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: marco }));
    }
    await p.goto(servidor.url + "/nada");
    await p.evaluate((l) => { for (const [k, v] of Object.entries(l)) localStorage.setItem(k, v); }, local);
    return p;
  }

  it("un administrador vuelve a su pantalla; otras páginas y otros roles no se mueven", async () => {
    const admin = await conPantallas({ velmo_token: "t", velmo_rol: "admin", velmo_pantalla: "/mozo" });
    await admin.goto(servidor.url + "/cajero");
    await admin.waitForURL(servidor.url + "/mozo");
    await admin.goto(servidor.url + "/conteo");
    await admin.waitForLoadState("load");
    assert.strictEqual(admin.url(), servidor.url + "/conteo");
    await admin.context().close();

    const cajero = await conPantallas({ velmo_token: "t", velmo_rol: "cajero", velmo_pantalla: "/mozo" });
    await cajero.goto(servidor.url + "/cajero");
    await cajero.waitForLoadState("load");
    assert.strictEqual(cajero.url(), servidor.url + "/cajero");
    await cajero.context().close();
  });
});
