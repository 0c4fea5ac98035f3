// What the start section and the inventory's summary ask for, and how
// long the summary takes with 200 incomplete ingredients: one proposal
// request per incomplete ingredient, all at once, and the time until the
// proposals are painted, recorded (not judged).
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { conRelojDeFilas } = require("./pagina");

const l = personal.local();
const sql = (t) => velmora.sql(l.servidor, t);

// The API requests of a page from now on, by path.
function pedidos(p) {
  const r = [];
  p.on("request", (q) => {
    const u = new URL(q.url());
    if (u.pathname.startsWith("/api/")) r.push(u.pathname);
  });
  return r;
}
const cuantas = (lista, ruta) => lista.filter((x) => x === ruta).length;

describe("carga del inicio y del resumen del inventario", () => {
  it("el inicio pide la bandeja, los motivos de hoy y la lista de puesta en marcha, una vez cada una", async () => {
    const p = await conRelojDeFilas(l.navegador, l.admin, "#bandejaVacia");
    const vistos = pedidos(p);
    await p.goto(l.servidor.url + "/admin");
    await p.waitForFunction(() => window.primerasFilas !== undefined);
    await p.waitForLoadState("networkidle");
    for (const r of ["/api/admin/bandeja", "/api/admin/motivos", "/api/admin/puesta-en-marcha"]) assert.strictEqual(cuantas(vistos, r), 1, r);
    await p.context().close();
  });

  it("con 200 ingredientes incompletos: una propuesta por cada uno y el tiempo hasta pintarlas", async (t) => {
    // 200 ingredients without category, supplier or minimum, each bought
    // once from a supplier: every one gets a proposed supplier.
    sql("INSERT INTO proveedores (nombre) VALUES ('Mayorista');" +
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) " +
        "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) SELECT 'Insumo ' || printf('%03d', i), 'insumo ' || printf('%03d', i), 'kg' FROM n;" +
        "INSERT INTO compras (id_proveedor) SELECT id FROM proveedores WHERE nombre = 'Mayorista';" +
        "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) " +
        "SELECT (SELECT max(id) FROM compras), id, 1000000, 5000, 1000000 FROM ingredientes");
    const p = await conRelojDeFilas(l.navegador, l.admin, "[data-tarjeta=propuestas] [data-propuesta]");
    const vistos = pedidos(p);
    await p.goto(l.servidor.url + "/admin#inventario/resumen");
    await p.waitForFunction(() => window.primerasFilas !== undefined, null, { timeout: 60000 });
    const ms = await p.evaluate(() => window.primerasFilas);
    const primeras = await p.evaluate(() => performance.getEntriesByType("resource")
      .filter((e) => new URL(e.name).pathname === "/api/admin/ingredientes/incompletos")[0].responseEnd);
    assert.strictEqual(await p.locator("[data-tarjeta=propuestas] [data-propuesta]").count(), 200);
    await p.waitForLoadState("networkidle");
    const propuestas = vistos.filter((r) => /^\/api\/admin\/ingredientes\/\d+\/propuestas$/.test(r));
    assert.strictEqual(propuestas.length, 200);
    assert.strictEqual(new Set(propuestas).size, 200);
    for (const r of ["/api/admin/ingredientes", "/api/admin/ingredientes/incompletos", "/api/admin/limpieza/sugerencias", "/api/admin/conteos"]) {
      assert.strictEqual(cuantas(vistos, r), 1, r);
    }
    t.diagnostic(`resumen del inventario con 200 incompletos: ${vistos.length} pedidos a la API (200 de propuestas); ` +
                 `incompletos recibidos a los ${primeras.toFixed(0)} ms, propuestas pintadas a los ${ms.toFixed(0)} ms`);
    await p.context().close();
  });
});
