// The dishes tab of /admin with a big catalogue: one list request whatever
// the number of dishes, thumbnails from their versioned addresses loaded
// lazily, and the time until the first rows are painted, recorded (not
// judged) beside the same figure for a small catalogue.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { conRelojDeFilas } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);

// One WebP photo and thumbnail, made by the browser as the page makes them
// and stored through the routes; the other dishes share its bytes.
async function fotoDePrueba(p, id) {
  const subir = (lado, ruta) => p.evaluate(async ([n, r, t]) => {
    const c = document.createElement("canvas");
    c.width = n;
    c.height = n;
    c.getContext("2d").fillRect(0, 0, n / 2, n / 2);
    const blob = await new Promise((listo) => c.toBlob(listo, "image/webp", 0.82));
    const res = await fetch(r, { method: "POST", body: blob, headers: { "Content-Type": "image/webp", "X-Auth-Token": t } });
    return [res.status, await res.json()];
  }, [lado, ruta, l.admin]);
  const [e1, foto] = await subir(640, `/api/admin/productos/${id}/foto`);
  assert.strictEqual(e1, 201, JSON.stringify(foto));
  const [e2, mini] = await subir(288, `/api/admin/productos/${id}/foto/mini?version=${foto.version}`);
  assert.strictEqual(e2, 201, JSON.stringify(mini));
}

function sembrar(desde, hasta) {
  sql(`WITH RECURSIVE n(i) AS (SELECT ${desde} UNION ALL SELECT i + 1 FROM n WHERE i < ${hasta}) ` +
      "INSERT INTO productos (nombre_plato, precio_venta) SELECT 'Plato ' || printf('%04d', i), 1000 * i FROM n;" +
      "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) SELECT p.id, f.webp, f.ancho, f.alto, f.bytes, f.version " +
      "FROM productos p, fotos_producto f WHERE f.id_producto = 1 AND p.id <> 1 AND p.id NOT IN (SELECT id_producto FROM fotos_producto);" +
      "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) " +
      "SELECT p.id, m.webp, m.ancho, m.alto, m.bytes, m.version, m.version_foto FROM productos p, miniaturas_producto m " +
      "WHERE m.id_producto = 1 AND p.id <> 1 AND p.id NOT IN (SELECT id_producto FROM miniaturas_producto)");
}

// Opens the tab: ms from the start of navigation to the first frame after
// the rows were put in, when the list arrived, and what the page asked for.
async function medir(cuantos) {
  const p = await conRelojDeFilas(l.navegador, l.admin, "#listaProductos [data-producto]");
  const listas = [], miniaturas = [], subidas = [];
  p.on("request", (q) => {
    const u = new URL(q.url());
    if (u.pathname === "/api/admin/productos") listas.push(q.method());
    if (/^\/api\/productos\/\d+\/foto\/mini$/.test(u.pathname)) miniaturas.push(u.search);
    if (q.method() === "POST") subidas.push(u.pathname);
  });
  await p.goto(l.servidor.url + "/admin#menu/productos");
  await p.waitForFunction(() => window.primerasFilas !== undefined);
  const ms = await p.evaluate(() => window.primerasFilas);
  const lista = await p.evaluate(() => performance.getEntriesByType("resource")
    .filter((e) => new URL(e.name).pathname === "/api/admin/productos")[0].responseEnd);
  assert.strictEqual(await p.locator("#listaProductos [data-producto]").count(), cuantos);
  await p.waitForLoadState("networkidle");
  assert.deepStrictEqual(listas, ["GET"], "one list request");
  assert.deepStrictEqual(subidas, [], "every thumbnail is current: nothing to make");
  await p.context().close();
  return { ms, lista, miniaturas };
}

describe("carga de Platos", () => {
  it("con 1.000 platos con foto: una sola lista, miniaturas perezosas y el tiempo hasta las primeras filas", async (t) => {
    // The first dish gets its photo through the page's own route.
    sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Plato 0001', 1000)");
    const p = await velmora.abrirPagina(l.navegador, l.servidor.url + "/nada");
    await fotoDePrueba(p, 1);
    await p.context().close();
    // The big catalogue first: the server keeps what it read of the photos
    // and sees only its own photo writes, so the rows are written by hand
    // before it reads any; the dishes then deleted by hand take their
    // photos with them, and what it kept of those names no dish left.
    sembrar(2, 1000);
    const grande = await medir(1000);
    sql("PRAGMA foreign_keys = ON; DELETE FROM productos WHERE id > 10");
    const chico = await medir(10);
    const version = sql("SELECT version FROM miniaturas_producto WHERE id_producto = 1");
    assert.ok(grande.miniaturas.length > 0 && grande.miniaturas.length < 1000, String(grande.miniaturas.length));
    assert.ok(grande.miniaturas.every((s) => s === "?v=" + version), "versioned addresses only");
    // A versioned thumbnail is kept by the browser for a year.
    const r = await fetch(l.servidor.url + "/api/productos/1/foto/mini?v=" + version);
    assert.strictEqual(r.headers.get("cache-control"), "public, max-age=31536000, immutable");
    t.diagnostic(`primeras filas pintadas: ${chico.ms.toFixed(0)} ms con 10 platos, ${grande.ms.toFixed(0)} ms con 1.000 ` +
                 `(lista recibida a los ${chico.lista.toFixed(0)} y ${grande.lista.toFixed(0)} ms); ` +
                 `miniaturas pedidas al abrir: ${chico.miniaturas.length} y ${grande.miniaturas.length}`);
  });
});
