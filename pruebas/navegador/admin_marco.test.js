// The frame of /admin in Debian's chromium against velmo-rs: who gets in,
// the "#seccion/pestaña" addresses, the tabs each role sees, the brand
// mark, the toast and the modal, and leaving.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { abrirPagina } = require("./velmora");
const personal = require("./personal");
const { pararReloj } = require("./pagina");

const l = personal.local();

const texto = async (p, s) => (await p.textContent(s)).trim();
// The logout request outlives the page: the session ends a moment later.
async function cerrada(p, token) {
  const estado = async () => (await l.api("/api/admin/productos", undefined, token)).estado;
  for (let i = 0; i < 100 && (await estado()) !== 401; i++) await p.waitForTimeout(20);
  assert.strictEqual(await estado(), 401);
}
const hash = (p) => p.evaluate(() => location.hash);
// The tabs drawn for this role, and the one open.
const pestanas = (p) => p.$$eval("#sec-menu [role=tab]", (bs) => bs.filter((b) => !b.hidden).map((b) => b.getAttribute("data-pestana")));
const abierta = (p) => p.$eval("#sec-menu [role=tab][aria-selected=true]", (b) => b.getAttribute("data-pestana"));
const panelVisible = (p) => p.$$eval("#sec-menu [data-panel]", (ps) => ps.filter((x) => !x.hidden).map((x) => x.getAttribute("data-panel")));

describe("entrada", () => {
  it("sin sesión va al login y guarda la dirección para volver", async () => {
    const p = await abrirPagina(l.navegador, l.servidor.url + "/admin#menu/productos");
    await p.waitForURL(l.servidor.url + "/login");
    assert.strictEqual(await p.evaluate(() => sessionStorage.getItem("velmo_destino")), "/admin#menu/productos");
    await p.context().close();
  });

  it("la página se sirve con su marca: el ícono del programa en la barra y en el menú", async () => {
    const r = await l.api("/admin");
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.tipo, "text/html; charset=utf-8");
    assert.match(r.datos, /<title>Administración — Velmo-lab<\/title>/);
    const p = await l.conSesion(l.admin, "admin", "/admin");
    await p.waitForSelector("#sec-inicio:not([hidden])");
    const marcas = await p.$$eval("img[src$='velmora.ico']", (is) => is.map((i) => [i.getAttribute("src"), i.getAttribute("alt"), i.className]));
    assert.deepStrictEqual(marcas, [["/static/img/velmora.ico", "", "w-9 h-9 shrink-0"], ["/static/img/velmora.ico", "", "w-9 h-9 shrink-0"]]);
    const icono = await fetch(l.servidor.url + "/static/img/velmora.ico");
    assert.strictEqual(icono.status, 200);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un rol que no es de administración ve por qué y puede entrar con otro usuario", async () => {
    const cajero = await l.persona("Caro", "cajero");
    const p = await l.conSesion(cajero, "cajero", "/admin#menu/productos");
    await p.waitForSelector("#sinAcceso:not([hidden])");
    assert.strictEqual(await texto(p, "#sinAcceso h1"), "Administración es para el dueño y gerencia");
    assert.ok(await p.locator("#sec-menu").isHidden());
    const salidas = [];
    p.on("request", (q) => { if (q.url().endsWith("/api/logout")) salidas.push(q.headers()["x-auth-token"]); });
    await p.click("#sinAccesoSalir");
    await p.waitForURL(l.servidor.url + "/login");
    await cerrada(p, cajero);
    // (The harness puts the token back on every page it opens: only the first logout is the page's.)
    assert.strictEqual(salidas[0], cajero);
    await p.context().close();
  });
});

describe("direcciones y pestañas", () => {
  it("la dirección abre su sección y su pestaña; lo que no existe abre la primera", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin");
    await p.waitForFunction(() => location.hash === "#inicio/bandeja");
    assert.deepStrictEqual(await p.$$eval("#menuSecciones [data-ir]", (as) => as.map((a) => a.getAttribute("data-ir"))),
                           ["inicio", "menu", "analisis", "inventario", "local"]);
    assert.strictEqual(await p.getAttribute("#menuSecciones [data-ir=inicio]", "aria-current"), "page");
    await p.evaluate(() => { location.hash = "#menu"; });
    await p.waitForFunction(() => location.hash === "#menu/resumen");
    assert.deepStrictEqual(await pestanas(p), ["resumen", "productos", "categorias", "etiquetas", "canales", "estaciones", "proveedores", "archivados"]);
    assert.deepStrictEqual(await panelVisible(p), ["resumen"]);
    assert.strictEqual(await p.getAttribute("#menuSecciones [data-ir=menu]", "aria-current"), "page");

    for (const [pedida, queda] of [["#menu/canales", "#menu/canales"], ["#menu/nada", "#menu/resumen"],
      ["#nada/canales", "#inicio/bandeja"], ["#Menu", "#inicio/bandeja"], ["#menu/estaciones/x", "#menu/estaciones/x"]]) {
      await p.evaluate((h) => { location.hash = h; }, pedida);
      await p.waitForFunction((h) => location.hash === h, queda);
      if (queda.startsWith("#menu")) assert.deepStrictEqual(await panelVisible(p), [queda.split("/")[1]], pedida);
      else assert.ok(await p.locator("#panelInicioBandeja").isVisible(), pedida);
    }
    // A tap on a tab and the arrows move the address.
    await p.click("#pestMenuProveedores");
    await p.waitForFunction(() => location.hash === "#menu/proveedores");
    await p.keyboard.press("ArrowRight");
    await p.waitForFunction(() => location.hash === "#menu/archivados");
    assert.strictEqual(await abierta(p), "archivados");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia no ve las pestañas ni los controles que sólo usa el dueño", async () => {
    const gerente = await l.persona("Gema", "gerencia");
    const p = await l.conSesion(gerente, "gerencia", "/admin#menu/canales");
    await p.waitForFunction(() => location.hash === "#menu/productos");
    assert.deepStrictEqual(await pestanas(p), ["productos", "categorias", "etiquetas", "estaciones", "proveedores"]);
    assert.strictEqual(await texto(p, "#adminRol"), "Gerencia");
    for (const id of ["#formCategoria", "#formEtiqueta", "#formEstacion", "#formProveedor", "#bloqueSugerenciasEstacion", "#bloqueSugeridos"]) {
      assert.ok(await p.locator(id).isHidden(), id);
    }
    await p.evaluate(() => { location.hash = "#menu/archivados"; });
    await p.waitForFunction(() => location.hash === "#menu/productos");
    // Its reads are all its own: nothing was refused.
    await p.click("#pestMenuEstaciones");
    await p.waitForSelector("#listaEstaciones [data-estacion='1']");
    assert.strictEqual(await p.locator("#listaEstaciones button").count(), 0);
    assert.ok(await p.locator("#toast").isHidden());
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("piezas del marco", () => {
  it("toast dura 2,6 s y se ve encima de un diálogo; abrirModal arma, espera su acción y cierra", async () => {
    const p = await abrirPagina(l.navegador, null);
    await p.clock.install();
    await p.context().addInitScript(([t]) => {
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", "admin");
    }, [l.admin]);
    await p.goto(l.servidor.url + "/admin#menu/productos");
    await p.waitForSelector("#sec-menu:not([hidden])");

    await p.evaluate(() => {
      window.hechas = 0;
      const campo = document.createElement("input");
      campo.id = "campoDePrueba";
      window.modal = abrirModal({
        eyebrow: "Prueba", titulo: "Un título <b>", cuerpo: campo,
        acciones: [{ texto: "Hacer", alTocar: () => new Promise((listo) => { window.hechas++; window.terminar = listo; }) }],
      });
    });
    assert.strictEqual(await texto(p, "#modalTitulo"), "Un título <b>");
    assert.strictEqual(await p.evaluate(() => document.activeElement.id), "campoDePrueba");
    const hacer = p.locator("#modalAcciones button", { hasText: "Hacer" });
    await hacer.click();
    assert.ok(await hacer.isDisabled(), "busy while its promise runs");
    await hacer.click({ force: true });
    assert.strictEqual(await p.evaluate(() => window.hechas), 1);
    // The toast's 2.6 s are counted on a paused clock: left running, the
    // installed clock adds whatever a loaded machine takes between steps.
    await pararReloj(p);
    await p.evaluate(() => { window.terminar(); window.toast("Guardado.", false); });
    assert.ok(await p.locator("#toast").isVisible());
    assert.strictEqual(await p.evaluate(() => document.getElementById("toast").matches(":popover-open")), true);
    await p.clock.runFor(2500);
    assert.ok(await p.locator("#toast").isVisible());
    await p.clock.runFor(200);
    assert.ok(await p.locator("#toast").isHidden());
    await p.evaluate(() => window.toast("No se pudo", true));
    assert.ok(await p.evaluate(() => document.getElementById("toast").classList.contains("adm-toast-error")));
    await p.click("#modalAcciones .kit-back");
    assert.strictEqual(await p.evaluate(() => document.getElementById("modalAdmin").open), false);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("Salir cierra la sesión en el servidor antes de olvidarla", async () => {
    const r = await l.api("/api/login", { nombre: "admin", pin: "Clave1" });
    const token = r.datos.token;
    const p = await l.conSesion(token, "admin", "/admin");
    await p.waitForSelector("#sec-inicio:not([hidden])");
    await p.click("#btnSalir");
    await p.waitForSelector("#dialogoConfirmar[open]");
    assert.strictEqual(await texto(p, "#dialogoTitulo"), "Salir de Administración");
    await p.click("#dialogoAceptar");
    await p.waitForURL(l.servidor.url + "/login");
    await cerrada(p, token);
    await p.context().close();
  });
});
