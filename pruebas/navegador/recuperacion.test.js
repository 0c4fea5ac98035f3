// The recovery screen in Debian's chromium, on a server started with a
// database of a newer program and a safety copy this program opens: the
// screen offers that copy alone, and "Restaurar la copia" needs a second
// press within 3 s (one press followed by the wait sends nothing).
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");

const sqlEn = (archivo, texto) => execFileSync(process.env.VELMORA_SQL, [archivo, texto]).toString("utf8").trim();

describe("pantalla de recuperación", () => {
  let servidor, navegador, modelo;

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
  });

  after(async () => {
    if (navegador) await navegador.close();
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
});
