// What the payment-methods step decides about the accounts, without touching
// the page: their order, the commission as the field shows it and as it is
// sent, and the line under each name. Loaded by /asistente/cobros and by the
// accounts tab of /admin as the global CuentasCobro, and by node's tests as
// a module.
(function (raiz, fabrica) {
  var m = fabrica();
  if (typeof module === "object" && module.exports) module.exports = m;
  else raiz.CuentasCobro = m;
})(this, function () {
  "use strict";

  var ORDEN = ["efectivo", "transferencia", "debito", "credito"];
  var LINEAS = {
    transferencia: "Alias o cuenta del local.",
    debito: "Lo que te descuenta el banco por cada cobro.",
    credito: "Suele tardar más en llegarte que el débito."
  };

  function rango(medio) {
    var i = ORDEN.indexOf(medio);
    return i < 0 ? ORDEN.length : i;
  }

  // Efectivo, transferencia, débito, crédito, then the rest; accounts of
  // one rank keep the server's order.
  function ordenar(cuentas) {
    return (cuentas || []).map(function (c, i) { return { c: c, i: i }; })
      .sort(function (a, b) { return rango(a.c.metodo_pago) - rango(b.c.metodo_pago) || a.i - b.i; })
      .map(function (x) { return x.c; });
  }

  // The stored fraction as the field shows it: percent, two decimals at
  // most, decimal comma (0.025 → "2,5"); empty for no data.
  function comisionACampo(fraccion) {
    if (fraccion === null || fraccion === undefined || fraccion === "") return "";
    var n = Number(fraccion);
    if (!isFinite(n)) return "";
    return String(Number((n * 100).toFixed(2))).replace(".", ",");
  }

  // The percent typed, as canonical text ("2.5"), turned into the fraction
  // by moving the point two places on the text itself, so that no binary
  // rounding creeps in ("2.5" → 0.025, "100" → 1).
  function fraccionDeTexto(canonico) {
    var partes = String(canonico).split(".");
    var entero = partes[0];
    while (entero.length < 2) entero = "0" + entero;
    var arriba = entero.slice(0, -2).replace(/^0+(?=\d)/, "") || "0";
    return Number(arriba + "." + entero.slice(-2) + (partes[1] || ""));
  }

  // The commission and the days typed for an account, as they are sent:
  // the fraction and the whole number of days, null for an empty field; or
  // {error} with what is wrong. Uses the page frame's number readers.
  function leerComisionYDias(comision, dias) {
    var com = leerCantidadPY(comision, "decimal");
    if (com.error) return { error: com.error };
    var d = null;
    var t = String(dias || "").trim();
    if (t) {
      var l = leerNumeroPY(t, "gs");
      if (!l || l.valor === undefined) return { error: "Los días se escriben con un número entero (0 si llega en el acto)." };
      d = Number(l.valor);
    }
    return { comision: com.vacio ? null : fraccionDeTexto(com.valor), dias: d };
  }

  function lineaDeMetodo(medio) {
    return Object.prototype.hasOwnProperty.call(LINEAS, medio) ? LINEAS[medio] : "";
  }

  function diasACampo(dias) {
    return dias === null || dias === undefined ? "" : String(dias);
  }

  return { ordenar: ordenar, comisionACampo: comisionACampo, fraccionDeTexto: fraccionDeTexto,
           leerComisionYDias: leerComisionYDias, lineaDeMetodo: lineaDeMetodo, diasACampo: diasACampo };
});
