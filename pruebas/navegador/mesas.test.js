// The waiter seats a table on /mozo and the cash desk sees it on /cajero,
// in Debian's chromium against velmo-rs on its own folder and port.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const personal = require("./personal");

const l = personal.local();
const { persona, conSesion } = l;

describe("servicio de mesas", () => {
  it("el mozo sienta la mesa 5 y la caja ve su tarjeta", async () => {
    const mozo = await persona("Ana", "mozo");
    const cajero = await persona("Caro", "cajero");
    const p = await conSesion(mozo, "mozo", "/mozo");
    await p.fill("#mesa", "5");
    await p.fill("#comensales", "2");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => /Mesa 5/.test(document.getElementById("misMesas").textContent));
    assert.match(await p.textContent("#misMesas"), /Mesa 5 · Ana/);
    assert.strictEqual(await p.textContent("#aviso"), "Mesa 5 abierta");
    // Seating it again shows the server's refusal.
    await p.fill("#mesa", "5");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => /ya tiene una sesión abierta/.test(document.getElementById("aviso").textContent));
    // The channels fill the account form.
    assert.ok((await p.locator("#canal option").count()) >= 1);
    assert.deepStrictEqual(p.errores, []);

    const c = await conSesion(cajero, "cajero", "/cajero");
    await c.waitForFunction(() => /Mesa 5/.test(document.getElementById("tablero").textContent));
    assert.match(await c.textContent("#tablero"), /Mesa 5.*Ana/);
    assert.deepStrictEqual(c.errores, []);
  });
});
