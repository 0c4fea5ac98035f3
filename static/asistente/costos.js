// The figures of the first product's previews, without touching the page:
// a line's cost, the total of the known costs, the profit and its margin.
// A preview only: what counts is what the server computes from purchases.
// Money is whole guaraníes; quantities are canonical texts ("0.25"); units
// come as the template's unidades_fisicas(): {unidad: [dimension, factor]}.
// Loaded by the product pages as the global CostosPrimerProducto and by
// node's tests as a module.
(function (raiz, fabrica) {
  var m = fabrica();
  if (typeof module === "object" && module.exports) module.exports = m;
  else raiz.CostosPrimerProducto = m;
})(this, function () {
  "use strict";

  // "0.25" → {mantisa: 25, escala: 100}; null for anything else.
  function decimal(canonico) {
    var m = /^(\d+)(?:\.(\d+))?$/.exec(String(canonico === undefined || canonico === null ? "" : canonico));
    if (!m) return null;
    var dec = m[2] || "";
    return { mantisa: Number(m[1] + dec), escala: Math.pow(10, dec.length) };
  }

  // Nearest integer, halves upward.
  function redondear(x) {
    return Math.floor(x + 0.5);
  }

  // The cost of `cantidad` of the line's unit at `costo` guaraníes per
  // `unidadCosto`, or null when something is missing or the units are of
  // two dimensions. Multiplied before dividing, so whole figures stay exact.
  function costoLinea(cantidad, unidad, costo, unidadCosto, unidades) {
    var q = decimal(cantidad);
    var u = unidades && unidades[unidad], uc = unidades && unidades[unidadCosto];
    if (!q || !u || !uc || u[0] !== uc[0] || typeof costo !== "number" || !isFinite(costo)) return null;
    return redondear(q.mantisa * u[1] * costo / (uc[1] * q.escala));
  }

  // Over the costs of the lines with content: how many are missing (never
  // taken as 0), the sum of the known ones and whether any is known.
  function totales(costos) {
    var r = { faltan: 0, total: 0, alguno: false };
    costos.forEach(function (c) {
      if (c === null || c === undefined) r.faltan++;
      else {
        r.total += c;
        r.alguno = true;
      }
    });
    return r;
  }

  // "Ganás N de cada 100 que vendés": N, or null when the profit is
  // negative, unknown, or there is no price to divide by.
  function margen(ganancia, precio) {
    if (ganancia === null || precio === null || ganancia < 0 || !(precio > 0)) return null;
    return Math.floor((200 * ganancia + precio) / (2 * precio));
  }

  // The profit as both previews show it, with the page's money format:
  // "—" when unknown, a minus sign before a loss.
  function textoGanancia(ganancia, formato) {
    return ganancia === null ? "—" : ganancia < 0 ? "−" + formato(-ganancia) : formato(ganancia);
  }

  function textoMargen(ganancia, precio) {
    var m = margen(ganancia, precio);
    return m === null ? "" : "Ganás " + m + " de cada 100 que vendés";
  }

  // The first two words' first characters ("Coca Cola" → "CC"), "·" for
  // an empty name.
  function iniciales(nombre) {
    var palabras = String(nombre || "").trim().split(/\s+/).filter(Boolean).slice(0, 2);
    var r = palabras.map(function (p) { return Array.from(p)[0]; }).join("");
    return r || "·";
  }

  return { costoLinea: costoLinea, totales: totales, margen: margen, textoGanancia: textoGanancia,
           textoMargen: textoMargen, iniciales: iniciales, decimal: decimal };
});
