// What the replenishment list and the supplier order decide without the
// page, under node: the shortfall and the suggestion with the float's own
// arithmetic, the line's text, the links the page accepts and the newest
// sold-out notice of each dish.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const R = require(path.join(__dirname, "..", "..", "static", "admin", "reposicion.js"));

const item = (stock_minimo, stock_actual, unidad) => ({ ingrediente: "X", stock_minimo, stock_actual, unidad });

describe("faltante y sugerencia", () => {
  it("mínimo menos stock (negativo como 0), a 6 decimales, hacia arriba en unidad", () => {
    const casos = [
      // minimum, stock, unit, shortfall, suggestion, rounded up, line text
      [2.2, 1.2, "unidad", 1, 1, false, "faltan 1 unidad"],
      [5, 2, "unidad", 3, 3, false, "faltan 3 unidades"],
      [2.5, 0.4, "unidad", 3, 3, true, "faltan 3 unidades"],
      [3, -2, "unidad", 3, 3, false, "faltan 3 unidades"],
      [1.5, 0.3, "kg", 1.2, 1.2, false, "faltan 1,2 kg"],
      [0.3, 0.1, "litro", 0.2, 0.2, false, "faltan 0,2 litro"],
      [2, 2, "kg", 0, null, false, "faltan 0 kg"],
      [0, -3, "unidad", 3, null, false,
       "déficit de 3 unidad respecto de lo estimado — sin cantidad para pedir hasta revisar el stock"],
      [0, -0.25, "kg", 0.25, null, false,
       "déficit de 0,25 kg respecto de lo estimado — sin cantidad para pedir hasta revisar el stock"],
    ];
    for (const [min, stock, u, falta, sug, arriba, texto] of casos) {
      const i = item(min, stock, u);
      if (min > 0) assert.strictEqual(R.faltante(i), falta, JSON.stringify(i));
      const s = R.sugerida(i);
      assert.deepStrictEqual(s, sug === null ? null : { cantidad: sug, redondeada: arriba }, JSON.stringify(i));
      assert.strictEqual(R.textoFaltante(i), texto, JSON.stringify(i));
    }
  });

  it("redondea a 6 decimales como Python: lo más cercano al valor exacto, los empates al par", () => {
    const casos = [
      [2.2 - 1.2, 1], [0.1 + 0.2, 0.3], [1.0000004, 1], [1.0000006, 1.000001],
      // 1/128 and 3/128 are exact ties at the seventh decimal.
      [0.0078125, 0.007812], [0.0234375, 0.023438], [-0.0078125, -0.007812], [1e-7, 0], [123456.1234565, 123456.123457],
    ];
    for (const [x, r] of casos) assert.strictEqual(R.redondear6(x), r, String(x));
  });
});

describe("enlaces", () => {
  it("WhatsApp sólo con la dirección de chat; Llamar con dígitos y un + adelante", () => {
    for (const [url, si] of [["https://wa.me/595981123456?text=hola", true], ["https://wa.me/", false], [null, false],
      ["http://wa.me/595", false], ["javascript:alert(1)//https://wa.me/", false], ["https://wa.me.otro.sitio/1", false]]) {
      assert.strictEqual(R.esWhatsapp(url), si, String(url));
    }
    for (const [tel, numero] of [["(0981) 123-456", "0981123456"], ["+595 981.123.456", "+595981123456"], ["0981 abc", null],
      ["", null], ["++595", null], [null, null], ["595+1", null]]) {
      assert.strictEqual(R.telefonoParaLlamar(tel), numero, String(tel));
    }
  });
});

describe("agotados", () => {
  it("queda el aviso más nuevo de cada plato, en el orden que llegaron", () => {
    const avisos = [{ id_producto: 2, fecha: "c" }, { id_producto: 1, fecha: "b" }, { id_producto: 2, fecha: "a" }];
    assert.deepStrictEqual(R.ultimoAgotadoPorPlato(avisos), [avisos[0], avisos[1]]);
    assert.deepStrictEqual(R.ultimoAgotadoPorPlato(undefined), []);
  });
});
