// The recovery screen in Debian's chromium with two older versions
// installed that work with the refused database (one at schema 114, from a
// versioned installation): the version is chosen with a radio before the
// button can be pressed, and an answer lost after the server wrote the
// active version is not applied twice when pressed again.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { arrancar, abrirNavegador, abrirPagina } = require("./velmora");
const { desviar } = require("./pagina");

describe("pantalla de recuperación con versiones anteriores", () => {
  let servidor, navegador, activa;

  before(async () => {
    servidor = await arrancar({
      listo: "/recuperacion",
      preparar: (carpeta) => {
        const instalacion = path.join(carpeta, "instalacion");
        fs.mkdirSync(path.join(instalacion, "v1.4.2"), { recursive: true });
        fs.mkdirSync(path.join(instalacion, "activa"));
        fs.writeFileSync(path.join(instalacion, "activa", "version_activa.txt"), "1.4.2");
        for (const v of ["v1.3.0", "v1.2.9"]) {
          fs.mkdirSync(path.join(instalacion, v));
          fs.writeFileSync(path.join(instalacion, v, "velmo-rs"), "#!/bin/sh\necho 114\n", { mode: 0o755 });
        }
        execFileSync(process.env.VELMORA_SQL, [path.join(carpeta, "data", "pos.db"),
          "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, descripcion TEXT); " +
          "INSERT INTO schema_version VALUES (114, 'la de antes')"]);
      },
      argumentos: ["--raiz", "instalacion/v1.4.2"],
    });
    activa = path.join(servidor.carpeta, "instalacion", "activa", "version_activa.txt");
    navegador = await abrirNavegador();
  });

  after(async () => {
    if (navegador) await navegador.close();
    if (servidor) await servidor.parar();
  });

  it("elige la versión con un radio y un reenvío tras la respuesta perdida no vuelve a aplicarla", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/recuperacion");
    assert.equal(await p.title(), "No pudimos actualizar la base — Velmo-lab");
    assert.deepEqual(await p.locator("[data-salida]").evaluateAll((l) => l.map((e) => e.dataset.salida)), ["volver"]);
    const boton = p.locator("#btnVolver");
    assert.equal(await boton.textContent(), "Elegí una versión para volver");
    assert.ok(await boton.isDisabled());
    const radios = p.locator("input[type=radio][data-boton=btnVolver]");
    assert.deepEqual(await radios.evaluateAll((l) => l.map((e) => e.value)), ["1.3.0", "1.2.9"]);
    assert.deepEqual(await radios.evaluateAll((l) => l.map((e) => e.checked)), [false, false]);
    assert.equal((await p.locator("fieldset label").first().textContent()).trim().replace(/\s+/g, " "),
                 "Versión 1.3.0 (la más nueva de las que sirven)");

    await radios.nth(1).check();
    assert.equal(await boton.textContent(), "Volver a la versión 1.2.9");
    await radios.nth(0).check();
    assert.equal(await boton.textContent(), "Volver a la versión 1.3.0");
    assert.ok(await boton.isEnabled());

    // The server writes the version, and its answer is lost on the way back.
    const enviados = [];
    p.on("request", (r) => { if (r.url().endsWith("/recuperacion/volver")) enviados.push(r.postData()); });
    const perdida = (await desviar(p, servidor.url + "/recuperacion/volver", "POST")).perder();
    await boton.click();
    const respondida = await perdida;
    assert.deepEqual({ estado: respondida.status(), datos: await respondida.json() }, { estado: 200, datos: { version: "1.3.0" } });
    await p.waitForFunction(() => !document.getElementById("resultado").hidden);
    assert.equal(fs.readFileSync(activa, "utf8"), "1.3.0");
    assert.equal(await p.locator("#resultado").textContent(), "El POS dejó de responder. Cerrá Velmora y volvé a abrirlo.");
    assert.equal(await boton.textContent(), "Volver a la versión 1.3.0");
    assert.ok(await boton.isEnabled());

    // Sent again: the server says a way out was already applied, and nothing changes.
    const segunda = p.waitForResponse((r) => r.url().endsWith("/recuperacion/volver"));
    await boton.click();
    const r = await segunda;
    assert.equal(r.status(), 409);
    const { error } = await r.json();
    assert.match(error, /^Ya se aplicó una salida desde esta pantalla\./);
    await p.waitForFunction((t) => document.getElementById("resultado").textContent === t, error);
    assert.deepEqual(enviados, ['{"version":"1.3.0"}', '{"version":"1.3.0"}']);
    assert.equal(fs.readFileSync(activa, "utf8"), "1.3.0");
    assert.ok(await boton.isEnabled());
    assert.deepEqual(p.errores, []);
  });
});
