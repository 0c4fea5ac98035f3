// The recovery screen in Debian's chromium, on a server started with a
// database of a newer program and a safety copy this program opens: the
// screen offers that copy alone, and "Restaurar la copia" needs a second
// press within 3 s (one press followed by the wait sends nothing); a phone
// sees the same texts and no button; the log's place follows the file; and
// the restore, pressed twice, puts the copy in place over the refused
// database, so that the next start opens it.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { arrancar, abrirNavegador, abrirPagina, abrirProxy, sql } = require("./velmora");

const sqlEn = (archivo, texto) => execFileSync(process.env.VELMORA_SQL, [archivo, texto]).toString("utf8").trim();

describe("pantalla de recuperación", () => {
  let servidor, navegador, modelo, proxy, reabierto;

  before(async () => {
    // A database of this program: made by a first server, taken once it stopped.
    modelo = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-modelo-"));
    const primero = await arrancar();
    const fin = new Promise((r) => primero.proceso.once("exit", r));
    primero.proceso.kill("SIGTERM");
    await fin;
    for (const f of ["pos.db", "pos.db-wal", "kelp.db", "kelp.db-wal"]) {
      const de = path.join(primero.carpeta, "data", f);
      if (fs.existsSync(de)) fs.copyFileSync(de, path.join(modelo, f));
    }
    // The last connection to close folds what is left of the log in.
    for (const f of ["pos.db", "kelp.db"]) sqlEn(path.join(modelo, f), "SELECT 1");
    await primero.parar();
    servidor = await arrancar({
      listo: "/recuperacion",
      preparar: (carpeta) => {
        const datos = path.join(carpeta, "data");
        fs.mkdirSync(path.join(datos, "backups"));
        fs.copyFileSync(path.join(modelo, "pos.db"), path.join(datos, "backups", "pre_destructiva_2026-01-02_103000.db"));
        fs.copyFileSync(path.join(modelo, "kelp.db"), path.join(datos, "kelp.db"));
        fs.copyFileSync(path.join(modelo, "pos.db"), path.join(datos, "pos.db"));
        sqlEn(path.join(datos, "pos.db"), "INSERT INTO schema_version (version, descripcion) VALUES (116, 'de un POS más nuevo')");
      },
    });
    navegador = await abrirNavegador();
    proxy = await abrirProxy(servidor.puerto);
  });

  after(async () => {
    if (proxy) proxy.close();
    if (navegador) await navegador.close();
    if (reabierto) await reabierto.parar();
    if (servidor) await servidor.parar();
    if (modelo) fs.rmSync(modelo, { recursive: true, force: true });
  });

  it("ofrece la copia que el servidor restauraría y pide un segundo toque dentro de 3 s", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/recuperacion");
    assert.equal(await p.title(), "Este POS es más viejo que tu base — Velmo-lab");
    const boton = p.locator("#btnRestaurar");
    assert.equal(await boton.textContent(), "Restaurar la copia");
    // The copy's date as the base template shows UTC times, not the dash.
    assert.match(await p.locator(".fecha-copia").textContent(), /^\d\d\/\d\d\/\d{4}/);
    assert.equal(await p.locator("[data-salida]").count(), 1, "only the restore is offered");

    assert.ok((await p.locator("#salidas").textContent()).includes("la que el POS guardó aparte antes de reemplazar tu base con otra copia, que este programa sí puede abrir."));
    const enviados = [];
    p.on("request", (r) => { if (r.url().includes("/recuperacion/")) enviados.push(r.url()); });
    await boton.click();
    assert.equal(await boton.textContent(), "Tocá otra vez para confirmar");
    await p.waitForFunction(() => document.getElementById("btnRestaurar").textContent === "Restaurar la copia",
                            null, { timeout: 5000 });
    assert.deepEqual(enviados, [], "one press sends nothing");

    assert.deepEqual(p.errores, []);
  });

  it("desde un celular muestra lo mismo sin botones y dice dónde se hace", async () => {
    const pc = await abrirPagina(navegador, servidor.url + "/recuperacion");
    const celular = await abrirPagina(navegador, "http://127.0.0.1:" + proxy.address().port + "/recuperacion");
    assert.equal(await celular.title(), await pc.title());
    assert.equal(await celular.locator("h1").textContent(), await pc.locator("h1").textContent());
    assert.equal(await celular.locator("button[data-accion]").count(), 0);
    assert.equal(await celular.locator("input[type=radio]").count(), 0);
    assert.equal(await celular.locator("#resultado").count(), 0);
    // The same way out, described the same way.
    const bloque = (p) => p.locator("[data-salida=restaurar] p").first().textContent();
    assert.equal(await bloque(celular), await bloque(pc));
    assert.equal(await celular.locator("#desdeOtra").textContent(),
                 "Esto se hace desde la computadora donde corre el POS, no desde un celular ni desde otra terminal. " +
                 "Andá a esa computadora, abrí el POS ahí y vas a ver el botón en esta misma pantalla.");
    assert.equal(await pc.locator("#desdeOtra").count(), 0);
    assert.deepEqual(celular.errores, []);
    await celular.context().close();
    await pc.context().close();
  });

  it("sin pos.log dice que no se pudo escribir el registro", async () => {
    const log = path.join(servidor.carpeta, "data", "pos.log");
    const p = await abrirPagina(navegador, servidor.url + "/recuperacion");
    assert.equal(await p.locator("#rutaLog").textContent(), log);
    fs.renameSync(log, log + ".aparte");
    try {
      await p.reload();
      assert.equal(await p.locator("#rutaLog").textContent(), "No se pudo escribir el archivo de registro en esta computadora.");
    } finally {
      fs.renameSync(log + ".aparte", log);
    }
    await p.context().close();
  });

  it("restaura la copia sobre la base rechazada y el próximo arranque la abre", async () => {
    const datos = path.join(servidor.carpeta, "data");
    const p = await abrirPagina(navegador, servidor.url + "/recuperacion");
    const boton = p.locator("#btnRestaurar");
    await boton.click();
    const respuesta = p.waitForResponse((r) => r.url().endsWith("/recuperacion/restaurar"));
    await boton.click();
    const r = await respuesta;
    assert.equal(r.status(), 200, await r.text());
    const hecho = await r.json();
    assert.deepEqual(hecho, { copia: path.join(datos, "backups", "pre_destructiva_2026-01-02_103000.db"), origen: 115, salvaguarda: true });
    await p.waitForFunction(() => !document.getElementById("resultado").hidden);
    assert.equal(await p.locator("#resultado").textContent(),
                 "Listo. Tu base volvió a la que el POS guardó aparte antes de reemplazarla con otra copia, y la que tenías " +
                 "quedó guardada aparte en la carpeta de copias.Cerrá la ventana de Velmora (la negra, la que abriste con " +
                 "POS.bat o con «python app.py»), y abrilo de nuevo desde POS.bat. El POS no se puede reiniciar solo.");
    assert.equal(await boton.textContent(), "Listo: cerrá y volvé a abrir Velmora");
    assert.ok(await boton.isDisabled());
    assert.deepEqual(p.errores, []);

    // The replaced database is kept aside and never offered back.
    const salvadas = fs.readdirSync(path.join(datos, "backups")).filter((n) => n.startsWith("pre_destructiva_recuperacion_"));
    assert.equal(salvadas.length, 1);
    assert.match(salvadas[0], /^pre_destructiva_recuperacion_\d{4}-\d\d-\d\d_\d{6}\.tar$/);
    assert.equal(fs.readFileSync(path.join(datos, "backups", "descartadas-por-recuperacion.txt"), "utf8"), salvadas[0] + "\n");
    assert.equal(fs.existsSync(path.join(datos, "restaurar-pendiente.json")), false);
    await p.reload();
    assert.match(await p.locator("#tomada").textContent(), /^Ya se aplicó una salida desde esta pantalla\./);
    assert.equal(await p.locator("button[data-accion]").count(), 0);
    await p.context().close();

    // Closed and opened again on the same folders, the server opens the restored base.
    const fin = new Promise((res) => servidor.proceso.once("exit", res));
    servidor.proceso.kill("SIGTERM");
    await fin;
    reabierto = await arrancar({
      preparar: (carpeta) => {
        for (const f of ["data", "host"]) fs.cpSync(path.join(servidor.carpeta, f), path.join(carpeta, f), { recursive: true });
      },
    });
    assert.equal(sql(reabierto, "SELECT MAX(version) FROM schema_version"), "115");
    const otra = await fetch(reabierto.url + "/recuperacion");
    assert.equal(otra.status, 404);
    assert.deepEqual(await otra.json(), { error: "no encontrado" });
  });
});
