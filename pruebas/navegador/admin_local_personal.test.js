// The Personal tab of /admin's local section in Debian's chromium against
// velmo-rs: the staff list as the server answers it, the user form with
// what it sends, retiring and bringing people back with the server's own
// refusals (the last administrator, oneself), gerencia's two switches, and
// the requests and time of opening the tab with 200 people.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, perderRespuestas, conRelojDeFilas } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (t) => velmora.sql(l.servidor, t);

const CLAVE = "La contraseña debe tener al menos 6 caracteres, con al menos una letra, un número y una mayúscula.";
const UNICO = "Si se pierde esa contraseña y no preparaste cómo recuperarla, nadie puede configurar el local. Conviene un segundo administrador.";

async function abrir() {
  const p = await l.conSesion(l.admin, "admin", "/admin#local/personal");
  await p.waitForSelector("#listaUsuarios [data-usuario]");
  return p;
}

async function usuarios() {
  return (await api("/api/admin/usuarios?inactivos=1", undefined, l.admin)).datos;
}

const fila = (p, id) => p.locator(`#listaUsuarios [data-usuario="${id}"]`);

async function confirmar(p) {
  await esperar(p, () => document.getElementById("dialogoConfirmar").open);
  await p.click("#dialogoAceptar");
}

describe("personal", () => {
  it("sin sesión va al login y guarda la dirección; gerencia no ve la sección ni pide nada de ella", async () => {
    const p = await velmora.abrirPagina(l.navegador, l.servidor.url + "/admin#local/personal");
    await p.waitForURL(l.servidor.url + "/login");
    assert.strictEqual(await p.evaluate(() => sessionStorage.getItem("velmo_destino")), "/admin#local/personal");
    await p.context().close();

    const gerente = await l.persona("Gero", "gerencia");
    const pedidos = [];
    const q = await l.conSesion(gerente, "gerencia", "/admin#local/personal", {
      antes: (x) => x.on("request", (r) => pedidos.push(new URL(r.url()).pathname)),
    });
    await q.waitForSelector("#sec-menu:not([hidden])");
    await q.waitForLoadState("networkidle");
    assert.ok(await q.locator("#sec-local").isHidden());
    assert.ok(!(await q.$$eval("#menuSecciones [data-ir]", (as) => as.map((a) => a.getAttribute("data-ir")))).includes("local"));
    assert.deepStrictEqual(pedidos.filter((r) => /^\/api\/(admin\/(usuarios|cuentas|gastos|cierres|categorias-gastos)|usuarios)/.test(r)), []);
    await q.context().close();
    const id = (await usuarios()).find((u) => u.nombre === "Gero").id;
    assert.strictEqual((await api("/api/usuarios/" + id, { activo: false }, l.admin, "PUT")).estado, 200);
  });

  it("con un solo admin: los enlaces, los dos avisos y la baja del único admin que el servidor no deja", async () => {
    const p = await abrir();
    const lista = await usuarios();
    const filas = await p.$$eval("#listaUsuarios [data-usuario]", (fs) => fs.map((f) => [Number(f.getAttribute("data-usuario")),
      f.querySelector(".adm-fila-nombre").textContent, f.querySelectorAll(".adm-fila-detalle")[0].textContent,
      f.querySelector(".badge") ? f.querySelector(".badge").textContent : null]));
    const lindo = { mozo: "Mozo", cajero: "Cajero", admin: "Administración", produccion: "Producción", gerencia: "Gerencia" };
    assert.deepStrictEqual(filas, lista.map((u) => [u.id, u.nombre, u.roles.map((r) => lindo[r]).join(" · "), u.activo ? null : "De baja"]));
    assert.deepStrictEqual(await p.$$eval("#panelLocalPersonal a", (as) => as.map((a) => [a.textContent, a.getAttribute("href")])),
      [["Vincular celulares", "/admin/aparatos"], ["Seguridad del acceso", "/admin/seguridad"]]);
    assert.strictEqual(await texto(p, "#unicoAdmin"), UNICO);
    assert.ok(await p.isVisible("#unicoAdmin"));
    const yo = lista.find((u) => u.nombre === "admin");
    // Gero, retired by the test before, shows as such with its way back.
    const gero = lista.find((u) => u.nombre === "Gero");
    assert.deepStrictEqual(await fila(p, gero.id).locator("button").allTextContents(), ["Reactivar"]);

    await fila(p, yo.id).locator("[data-editar]").click();
    await esperar(p, () => document.getElementById("modalAdmin").open);
    assert.ok(await p.$eval("#usrNombre", (i) => i.readOnly));
    assert.strictEqual(await p.inputValue("#usrNombre"), "admin");
    assert.strictEqual(await texto(p, "#usrNota"), "Mínimo 6 caracteres, con al menos una letra, un número y una mayúscula. El nombre no se cambia.");
    assert.match(await texto(p, "#modalCuerpo"), /nadie puede configurar el local: conviene un segundo\./);
    await p.click("#modalAcciones .kit-back");

    const escritos = grabar(p, "/api/usuarios/" + yo.id);
    await fila(p, yo.id).locator("[data-baja]").click();
    await confirmar(p);
    await toastEs(p, "Es el único admin activo que queda: si lo dás de baja o le sacás el rol de admin, nadie va a poder configurar el local. Creá o reactivá otro admin primero.");
    assert.deepStrictEqual(escritos, [["PUT", { activo: false }]]);
    assert.strictEqual((await usuarios()).find((u) => u.id === yo.id).activo, 1);
    assert.deepStrictEqual(await fila(p, yo.id).locator("button").allTextContents(), ["Editar", "Dar de baja"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un usuario nuevo: la contraseña floja la rechaza el servidor, la buena manda nombre, roles y contraseña; editar cambia sólo lo tocado", async () => {
    const p = await abrir();
    const altas = grabar(p, "/api/usuarios");
    await p.click("#btnNuevoUsuario");
    await esperar(p, () => document.getElementById("modalAdmin").open);
    assert.strictEqual(await texto(p, "#usrNota"), "Mínimo 6 caracteres, con al menos una letra, un número y una mayúscula.");
    // Nobody is a waiter by default: the roles are the owner's choice.
    assert.deepStrictEqual(await p.$$eval("#modalCuerpo [data-rol]", (cs) => cs.map((c) => [c.getAttribute("data-rol"), c.checked])),
      [["mozo", false], ["cajero", false], ["produccion", false], ["gerencia", false], ["admin", false]]);
    await p.fill("#usrNombre", "Beto");
    await p.fill("#usrClave", "Clave123");
    await p.click("#usrGuardar");
    await toastEs(p, "Falta el rol");
    await p.check('#modalCuerpo [data-rol="mozo"]');
    await p.fill("#usrClave", "abc");
    await p.click("#usrGuardar");
    await toastEs(p, CLAVE);
    assert.ok(!(await usuarios()).some((u) => u.nombre === "Beto"));
    await p.fill("#usrClave", "Clave123");
    await p.click("#usrGuardar");
    await toastEs(p, "Usuario creado: Beto");
    assert.deepStrictEqual(altas.map((a) => a[1]).slice(0, 3), [{ nombre: "Beto", roles: [], pin: "Clave123" },
                                                                { nombre: "Beto", roles: ["mozo"], pin: "abc" },
                                                                { nombre: "Beto", roles: ["mozo"], pin: "Clave123" }]);
    const beto = (await usuarios()).find((u) => u.nombre === "Beto");
    assert.deepStrictEqual(beto.roles, ["mozo"]);
    // A lost answer: the list shows the person made; sending again gets the
    // server's duplicate-name refusal, never a second person.
    await perderRespuestas(p, l.servidor.url + "/api/usuarios", 1, "POST");
    await p.click("#btnNuevoUsuario");
    await esperar(p, () => document.getElementById("modalAdmin").open);
    await p.fill("#usrNombre", "Lucho");
    await p.fill("#usrClave", "Clave123");
    await p.check('#modalCuerpo [data-rol="mozo"]');
    await p.click("#usrGuardar");
    const lucho = async () => (await usuarios()).filter((u) => u.nombre === "Lucho");
    await esperar(p, () => document.getElementById("toast").textContent !== "Usuario creado: Beto");
    const [hecho] = await lucho();
    await p.waitForSelector(`#listaUsuarios [data-usuario="${hecho.id}"]`);
    await p.click("#usrGuardar");
    await toastEs(p, "Ya hay alguien activo que se llama 'Lucho'. Si es la misma persona, reactivala; si es otra, usá un nombre distinto (nunca reuses la ficha de alguien: su historial quedaría a nombre del nuevo).");
    assert.strictEqual((await lucho()).length, 1);
    await p.click("#modalAcciones .kit-back");
    await p.unroute(l.servidor.url + "/api/usuarios");
    await fila(p, beto.id).waitFor();
    assert.strictEqual(await fila(p, beto.id).locator(".adm-fila-detalle").first().textContent(), "Mozo");
    assert.strictEqual((await api("/api/login", { nombre: "Beto", pin: "Clave123" })).estado, 200);

    // Editing: the name is not sent, an empty password is not sent, the
    // optional fields only when they change.
    const cambios = grabar(p, "/api/usuarios/" + beto.id);
    await fila(p, beto.id).locator("[data-editar]").click();
    await esperar(p, () => document.getElementById("modalAdmin").open);
    assert.strictEqual(await p.inputValue("#usrClave"), "");
    await p.check("#modalCuerpo [data-rol=cajero]");
    await p.fill("#usrCargo", "Encargado");
    await p.fill("#usrMesas", "1-5");
    await p.click("#usrGuardar");
    await toastEs(p, "Usuario guardado.");
    assert.deepStrictEqual(cambios, [["PUT", { roles: ["mozo", "cajero"], cargo: "Encargado", mesas_asignadas: "1-5" }]]);
    await esperar(p, (id) => document.querySelector(`#listaUsuarios [data-usuario="${id}"]`).textContent.includes("Encargado"), beto.id);
    assert.strictEqual(await fila(p, beto.id).locator(".adm-fila-detalle").nth(1).textContent(), "Encargado · Mesas 1-5");
    // Nothing changed: nothing sent.
    await fila(p, beto.id).locator("[data-editar]").click();
    await esperar(p, () => document.getElementById("modalAdmin").open);
    await p.click("#usrGuardar");
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    // A cleared title clears its column.
    await fila(p, beto.id).locator("[data-editar]").click();
    await esperar(p, () => document.getElementById("modalAdmin").open);
    await p.fill("#usrCargo", "");
    await p.click("#usrGuardar");
    // The toast may still be the last save's: the form closes once the
    // server has taken this one.
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    await toastEs(p, "Usuario guardado.");
    assert.deepStrictEqual(cambios.slice(1), [["PUT", { cargo: null }]]);
    assert.strictEqual((await usuarios()).find((u) => u.id === beto.id).cargo, null);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con dos admins: la baja propia la explica el servidor, la de otro pide confirmación y se reactiva", async () => {
    const ana = await api("/api/usuarios", { nombre: "Ana", roles: ["admin"], pin: "Clave123" }, l.admin);
    assert.strictEqual(ana.estado, 201);
    const p = await abrir();
    assert.ok(await p.isHidden("#unicoAdmin"));
    const lista = await usuarios();
    const yo = lista.find((u) => u.nombre === "admin"), beto = lista.find((u) => u.nombre === "Beto");
    await fila(p, yo.id).locator("[data-baja]").click();
    await confirmar(p);
    await toastEs(p, "No podés darte de baja a vos mismo: pedíselo a otro administrador.");

    // Declining sends nothing; confirming retires and the row says so.
    const escritos = grabar(p, "/api/usuarios/" + beto.id);
    await fila(p, beto.id).locator("[data-baja]").click();
    await esperar(p, () => document.getElementById("dialogoConfirmar").open);
    assert.strictEqual(await texto(p, "#dialogoTitulo"), "¿Dar de baja a «Beto»?");
    await p.click('#dialogoConfirmar [data-confirmar="no"]');
    assert.deepStrictEqual(escritos, []);
    await fila(p, beto.id).locator("[data-baja]").click();
    await confirmar(p);
    await toastEs(p, "«Beto» quedó de baja.");
    await fila(p, beto.id).locator(".badge").waitFor();
    assert.strictEqual(await fila(p, beto.id).locator(".badge").textContent(), "De baja");
    assert.strictEqual((await usuarios()).find((u) => u.id === beto.id).activo, 0);
    assert.strictEqual((await api("/api/login", { nombre: "Beto", pin: "Clave123" })).estado, 400);
    await fila(p, beto.id).locator("button", { hasText: "Reactivar" }).click();
    await toastEs(p, "«Beto» volvió al equipo.");
    assert.deepStrictEqual(escritos, [["PUT", { activo: false }], ["PUT", { activo: true }]]);
    assert.strictEqual((await usuarios()).find((u) => u.id === beto.id).activo, 1);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("los interruptores de gerencia mandan su clave sola; un rechazo vuelve el interruptor atrás", async () => {
    await api("/api/config", { gerencia_ve_costos: false, gerencia_puede_modificar: false }, l.admin);
    const p = await abrir();
    await esperar(p, () => !document.getElementById("swGerenciaModificar").disabled);
    assert.deepStrictEqual([await p.isChecked("#swGerenciaCostos"), await p.isChecked("#swGerenciaModificar")], [false, false]);
    const envios = grabar(p, "/api/config");
    await p.click("#swGerenciaModificar");
    await esperar(p, () => !document.getElementById("swGerenciaModificar").disabled);
    assert.deepStrictEqual(envios, [["POST", { gerencia_puede_modificar: true }]]);
    let config = (await api("/api/config")).datos;
    assert.deepStrictEqual([config.gerencia_ve_costos, config.gerencia_puede_modificar], [0, 1]);

    await p.route(l.servidor.url + "/api/config", (r) => r.request().method() === "POST"
      ? r.fulfill({ status: 403, contentType: "application/json", body: '{"error": "requiere rol: admin"}' }) : r.continue());
    await p.click("#swGerenciaCostos");
    await esperar(p, () => document.getElementById("gerenciaError").textContent !== "");
    assert.strictEqual(await texto(p, "#gerenciaError"), "requiere rol: admin");
    assert.strictEqual(await p.isChecked("#swGerenciaCostos"), false);
    config = (await api("/api/config")).datos;
    assert.strictEqual(config.gerencia_ve_costos, 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un nombre con marcas se ve como texto", async () => {
    const nombre = "<img src=x onerror=alert(1)>";
    assert.strictEqual((await api("/api/usuarios", { nombre, roles: ["mozo"], pin: "Clave123" }, l.admin)).estado, 201);
    const p = await abrir();
    const id = (await usuarios()).find((u) => u.nombre === nombre).id;
    assert.strictEqual(await fila(p, id).locator(".adm-fila-nombre").textContent(), nombre);
    assert.strictEqual(await p.locator("#listaUsuarios img").count(), 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("carga de Personal", () => {
  it("con 200 personas: una lista y una lectura de la configuración, y el tiempo hasta las filas", async (t) => {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) " +
        "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) SELECT 'Persona ' || printf('%03d', i), 'mozo', zeroblob(32), zeroblob(16) FROM n;" +
        "INSERT INTO usuario_roles (id_usuario, rol) SELECT id, 'mozo' FROM usuarios WHERE nombre LIKE 'Persona %'");
    const total = (await usuarios()).length;
    assert.ok(total >= 200, String(total));
    const p = await conRelojDeFilas(l.navegador, l.admin, "#listaUsuarios [data-usuario]");
    const pedidos = [];
    p.on("request", (q) => { if (new URL(q.url()).pathname.startsWith("/api/")) pedidos.push(q.method() + " " + new URL(q.url()).pathname + new URL(q.url()).search); });
    await p.goto(l.servidor.url + "/admin#local/personal");
    await p.waitForFunction(() => window.primerasFilas !== undefined);
    const ms = await p.evaluate(() => window.primerasFilas);
    assert.strictEqual(await p.locator("#listaUsuarios [data-usuario]").count(), total);
    await p.waitForLoadState("networkidle");
    // (The fiscal notice of the frame reads its own two.)
    assert.deepStrictEqual(pedidos.filter((r) => !r.startsWith("GET /api/facturacion/")).sort(),
      ["GET /api/admin/usuarios?inactivos=1", "GET /api/config"]);
    t.diagnostic(`Personal con ${total} personas: filas pintadas a los ${ms.toFixed(0)} ms`);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
