// Stock for the page tests of the replenishment: two suppliers, one with a
// phone and one without, and ingredients with a stock and a minimum written
// straight into the database of a test file's server (personal.local()).
"use strict";

const assert = require("node:assert/strict");
const velmora = require("./velmora");

// 'Don Pepe' with `telefono` and 'Sin Fono' without one: {pepe, sinFono}.
function dosProveedores(l, telefono) {
  const sql = (t) => velmora.sql(l.servidor, t);
  sql(`INSERT INTO proveedores (nombre, telefono) VALUES ('Don Pepe', '${telefono}'), ('Sin Fono', NULL)`);
  return {
    pepe: Number(sql("SELECT id FROM proveedores WHERE nombre = 'Don Pepe'")),
    sinFono: Number(sql("SELECT id FROM proveedores WHERE nombre = 'Sin Fono'")),
  };
}

// A new ingredient of the supplier (null: none) with its stock and minimum
// in base units; its id.
async function ingrediente(l, nombre, unidad, stock, minimo, proveedor) {
  const r = await l.api("/api/admin/ingredientes", { nombre, unidad_medida: unidad }, l.admin);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  velmora.sql(l.servidor, `UPDATE ingredientes SET stock_base = ${stock}, stock_minimo_base = ${minimo}, ` +
              `id_proveedor_preferido = ${proveedor ?? "NULL"} WHERE id = ${r.datos.id}`);
  return r.datos.id;
}

module.exports = { dosProveedores, ingrediente };
