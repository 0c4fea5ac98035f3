// The ingredient list of /admin with a big inventory: one list request
// whatever the number of ingredients, and the time until the rows are
// painted, recorded (not judged) beside the same figure for a small one;
// and the name lookup of a purchase line, which asks once per pause in
// typing, recorded for real keystrokes.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { conRelojDeFilas } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);

// Ingredients numbered desde..hasta, with stock, minimum and cost.
function sembrar(desde, hasta) {
  sql(`WITH RECURSIVE n(i) AS (SELECT ${desde} UNION ALL SELECT i + 1 FROM n WHERE i < ${hasta}) ` +
      "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_base, stock_minimo_base, costo_valor, costo_por_base) " +
      "SELECT 'Ingrediente ' || printf('%04d', i), 'ingrediente ' || printf('%04d', i), 'kg', 1000 * i, 500000, 5000 * i, 1000000 FROM n");
}

// Opens the tab: ms from the start of navigation to the first frame after
// the rows were put in, when the list arrived, and the requests the page
// made to the API.
async function medir(cuantos) {
  const p = await conRelojDeFilas(l.navegador, l.admin, "#listaIngredientes [data-ingrediente]");
  const pedidos = [];
  p.on("request", (q) => {
    const u = new URL(q.url());
    if (u.pathname.startsWith("/api/")) pedidos.push(q.method() + " " + u.pathname + u.search);
  });
  await p.goto(l.servidor.url + "/admin#inventario/lista");
  await p.waitForFunction(() => window.primerasFilas !== undefined);
  const ms = await p.evaluate(() => window.primerasFilas);
  const lista = await p.evaluate(() => performance.getEntriesByType("resource")
    .filter((e) => new URL(e.name).pathname === "/api/admin/ingredientes")[0].responseEnd);
  assert.strictEqual(await p.locator("#listaIngredientes [data-ingrediente]").count(), cuantos);
  await p.waitForLoadState("networkidle");
  assert.deepStrictEqual(pedidos.filter((x) => x.startsWith("GET /api/admin/ingredientes")), ["GET /api/admin/ingredientes"], "one list request");
  await p.context().close();
  return { ms, lista, pedidos };
}

describe("carga de Ingredientes", () => {
  it("con 1.000 ingredientes: una sola lista y el tiempo hasta las filas pintadas", async (t) => {
    sembrar(1, 10);
    const chico = await medir(10);
    sembrar(11, 1000);
    const grande = await medir(1000);
    t.diagnostic(`filas pintadas: ${chico.ms.toFixed(0)} ms con 10 ingredientes, ${grande.ms.toFixed(0)} ms con 1.000 ` +
                 `(lista recibida a los ${chico.lista.toFixed(0)} y ${grande.lista.toFixed(0)} ms); ` +
                 `pedidos al abrir: ${grande.pedidos.join(", ")}`);
  });

  it("el nombre de un renglón de compra se pregunta una vez por pausa al tipear", async (t) => {
    const p = await l.conSesion(l.admin, "admin", "/admin#inventario/agregar");
    await p.waitForSelector("#renglonesCompra [data-renglon]");
    const preguntas = [];
    p.on("request", (q) => {
      const u = new URL(q.url());
      if (u.pathname === "/api/admin/ingredientes/resolver") preguntas.push(u.searchParams.get("nombre"));
    });
    // The moments of the keystrokes, taken in the page.
    await p.evaluate(() => {
      window.teclas = [];
      document.querySelector("#renglonesCompra [data-campo=nombre]").addEventListener("input", () => window.teclas.push(performance.now()));
    });
    const campo = p.locator("#renglonesCompra [data-campo=nombre]").first();
    await campo.pressSequentially("Ingrediente 05", { delay: 40 });
    await p.waitForTimeout(800);
    await campo.pressSequentially("00", { delay: 40 });
    await p.locator("#renglonesCompra [data-resolucion] .badge").first().waitFor();
    await p.waitForTimeout(800);
    const teclas = await p.evaluate(() => window.teclas);
    const pausas = teclas.slice(1).filter((x, i) => x - teclas[i] > 300).length;
    // A timer of 350 ms cannot fire within a shorter gap: never more
    // questions than pauses, and the last one is the whole name.
    assert.ok(preguntas.length >= 2 && preguntas.length <= 1 + pausas, `${preguntas.length} preguntas, ${pausas} pausas`);
    assert.strictEqual(preguntas[preguntas.length - 1], "Ingrediente 0500");
    assert.match(await p.locator("#renglonesCompra [data-resolucion]").first().textContent(), /^exacto«Ingrediente 0500»/);
    t.diagnostic(`${teclas.length} teclas con ${pausas} pausa(s) de más de 300 ms: ${preguntas.length} pedidos al resolver (${preguntas.join(" | ")})`);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
