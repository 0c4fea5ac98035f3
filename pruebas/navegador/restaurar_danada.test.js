// A pos.db that SQLite cannot read, put right from both screens in Debian's
// chromium against velmo-rs: text where the database was (the start goes to
// the recovery screen), a damaged table that the login meets (the server
// goes to the recovery screen from that very request), and one damaged page
// the server starts over (the administration page restores a copy the owner
// downloaded). Each time the copy goes in, the files it replaced are kept as
// they were, under a name that says they could not be read, and the next
// start opens the restored data.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { arrancar, reabrir, abrirNavegador, abrirPagina, primerAdmin, pedirApi } = require("./velmora");
const personal = require("./personal");
const { texto, esperar, restaurarCopia } = require("./pagina");
const { sqlEn, tomarModelo, danar, TEXTO } = require("./datos_danados");

const NOMBRE = "Bar de la copia";

// The folders of the backups folder that keep replaced files as they were.
function ilegibles(servidor) {
  const backups = path.join(servidor.carpeta, "data", "backups");
  return fs.readdirSync(backups).filter((n) => n.endsWith("_base_ilegible") && fs.statSync(path.join(backups, n)).isDirectory());
}

let navegador, modelo, paquete;

before(async () => {
  navegador = await abrirNavegador();
  // A day's data of this program, as a stopped server leaves them, and the
  // copy its owner downloaded that day.
  const primero = await arrancar();
  const admin = await primerAdmin(primero);
  assert.strictEqual((await pedirApi(primero, "/api/config", { nombre_local: NOMBRE }, admin)).estado, 200);
  const r = await fetch(primero.url + "/api/admin/datos/descargar", { headers: { "X-Auth-Token": admin } });
  assert.strictEqual(r.status, 200);
  paquete = { name: "copia.tar", mimeType: "application/x-tar", buffer: Buffer.from(await r.arrayBuffer()) };
  modelo = await tomarModelo(primero);
});

after(async () => {
  if (navegador) await navegador.close();
  if (modelo) fs.rmSync(modelo, { recursive: true, force: true });
});

// A server on the model's files, changed by `preparar` (given the new
// server's data folder) before it starts.
function arrancarSobreElModelo(preparar, listo) {
  return arrancar({
    listo,
    preparar: (carpeta) => {
      for (const f of ["data", "host"]) fs.cpSync(path.join(modelo, f), path.join(carpeta, f), { recursive: true });
      preparar(path.join(carpeta, "data"));
    },
  });
}

// The safety copy an earlier restore kept: the model's own pos.db.
function conCopiaGuardada(datos) {
  fs.mkdirSync(path.join(datos, "backups"), { recursive: true });
  fs.copyFileSync(path.join(modelo, "data", "pos.db"), path.join(datos, "backups", "pre_destructiva_2026-01-02_103000.db"));
}

// Presses "Restaurar la copia" twice on the recovery screen; the answer.
async function restaurarDesdeLaPantalla(p) {
  const boton = p.locator("#btnRestaurar");
  assert.strictEqual(await boton.textContent(), "Restaurar la copia");
  await boton.click();
  const respuesta = p.waitForResponse((r) => r.url().endsWith("/recuperacion/restaurar"));
  await boton.click();
  const r = await respuesta;
  assert.strictEqual(r.status(), 200, await r.text());
  await p.waitForFunction(() => !document.getElementById("resultado").hidden);
  assert.match(await p.locator("#resultado").textContent(), /^Listo\. Tu base volvió a la que el POS guardó aparte/);
  return r.json();
}

// Closed and opened again: the restored data, sound, with the model's name.
async function abreLoRestaurado(servidor) {
  const reabierto = await reabrir(servidor);
  try {
    assert.strictEqual(sqlEn(path.join(reabierto.carpeta, "data", "pos.db"), "PRAGMA integrity_check"), "ok");
    assert.strictEqual((await pedirApi(reabierto, "/api/config")).datos.nombre_local, NOMBRE);
    const entrada = await pedirApi(reabierto, "/api/login", { nombre: "admin", pin: "Clave1" });
    assert.strictEqual(entrada.estado, 200, JSON.stringify(entrada.datos));
  } finally {
    await reabierto.parar();
  }
}

describe("desde la pantalla de recuperación", () => {
  it("con texto en lugar de la base, la copia guardada vuelve y el texto queda aparte tal cual", async () => {
    const servidor = await arrancarSobreElModelo((datos) => {
      conCopiaGuardada(datos);
      danar(path.join(datos, "pos.db"));
    }, "/recuperacion");
    try {
      const p = await abrirPagina(navegador, servidor.url + "/recuperacion");
      assert.match(await p.locator("section").first().textContent(), /no es una base de SQLite/);
      await restaurarDesdeLaPantalla(p);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
      const guardadas = ilegibles(servidor);
      assert.strictEqual(guardadas.length, 1, JSON.stringify(guardadas));
      assert.match(guardadas[0], /^pre_destructiva_recuperacion_\d{4}-\d\d-\d\d_\d{6}_base_ilegible$/);
      const backups = path.join(servidor.carpeta, "data", "backups");
      assert.strictEqual(fs.readFileSync(path.join(backups, guardadas[0], "pos.db"), "utf8"), TEXTO);
      assert.strictEqual(fs.readFileSync(path.join(backups, "descartadas-por-recuperacion.txt"), "utf8"), guardadas[0] + "\n");
    } catch (e) {
      await servidor.parar();
      throw e;
    }
    await abreLoRestaurado(servidor);
  });

  it("una tabla dañada que encuentra la entrada lleva a la pantalla, y de ahí se restaura", async () => {
    const servidor = await arrancarSobreElModelo((datos) => {
      conCopiaGuardada(datos);
      // The sessions' table: the start never reads it, every login writes it.
      danar(path.join(datos, "pos.db"), "sesiones_usuario");
    });
    try {
      const p = await abrirPagina(navegador, servidor.url + "/login");
      const entrada = p.waitForResponse((r) => r.url().endsWith("/api/login"));
      await p.fill("#nombre", "admin");
      await p.fill("#pin", "Clave1");
      await p.click("#entrar");
      const r = await entrada;
      // Not a failure to log in: the server stopped serving, and says so.
      assert.strictEqual(r.status(), 503, await r.text());
      const dicho = await r.json();
      assert.strictEqual(dicho.recuperacion, "/recuperacion");
      await esperar(p, (e) => document.body.textContent.includes(e), dicho.error);
      await p.goto(servidor.url + "/admin");
      assert.strictEqual(new URL(p.url()).pathname, "/recuperacion");
      assert.match(await p.locator("section").first().textContent(), /La base está dañada: SQLite no la puede leer entera/);
      await restaurarDesdeLaPantalla(p);
      await p.context().close();
      assert.strictEqual(ilegibles(servidor).length, 1);
    } catch (e) {
      await servidor.parar();
      throw e;
    }
    await abreLoRestaurado(servidor);
  });
});

describe("desde la página de administración", () => {
  it("con una página dañada, la copia descargada se restaura y lo dañado queda aparte", async () => {
    // A table the administration page never reads: the server starts and
    // serves, and only its own backup fails the check.
    let danada;
    const servidor = await arrancarSobreElModelo((datos) => { danada = danar(path.join(datos, "pos.db"), "alias_ingredientes"); });
    try {
      const admin = (await pedirApi(servidor, "/api/login", { nombre: "admin", pin: "Clave1" })).datos.token;
      assert.ok(admin);
      const p = await personal.conSesion(navegador, servidor.url, admin, "admin", "/admin#local/datos");
      await p.waitForSelector("#datosTarjetas:not([hidden])");
      const r = await restaurarCopia(p, paquete);
      assert.strictEqual(r.status(), 200, await r.text());
      const hecho = await r.json();
      assert.strictEqual(hecho.integridad, "ok");
      assert.match(path.basename(hecho.backup_previo), /^pre_destructiva_\d{4}-\d\d-\d\d_\d{6}_base_ilegible$/);
      await esperar(p, () => document.getElementById("restaurarMensaje").className === "adm-ok");
      assert.strictEqual(await texto(p, "#restaurarMensaje"), "Base restaurada. Recargá la página (puede pedirte iniciar sesión de nuevo).");
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
      assert.deepStrictEqual(ilegibles(servidor), [path.basename(hecho.backup_previo)]);
      const guardada = fs.readFileSync(path.join(hecho.backup_previo, "pos.db")).subarray(...danada);
      assert.ok(guardada.length > 0 && guardada.every((b) => b === 0xa5), "kept as it was, its damage included");
    } catch (e) {
      await servidor.parar();
      throw e;
    }
    await abreLoRestaurado(servidor);
  });
});
