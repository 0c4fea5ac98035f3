// What the replenishment list and the supplier order decide without the
// page: how much is missing of an ingredient and how much to order, the
// line's text, which WhatsApp links and phones are used, and the newest
// sold-out notice of each dish. Items are the replenishment proposal's
// ({ingrediente, stock_actual, stock_minimo, unidad}). Loaded by /admin as
// the global ReposicionAdmin and by node's tests as a module.
(function (raiz, fabrica) {
  var m = fabrica();
  if (typeof module === "object" && module.exports) module.exports = m;
  else raiz.ReposicionAdmin = m;
})(this, function () {
  "use strict";

  // The only address the page opens as a WhatsApp link: the server builds
  // every chat link with this prefix.
  var CHAT_WHATSAPP = "https://wa.me/";
  // The order message of one supplier, and what a link from it that is
  // not a chat address says.
  var RUTA_MENSAJE = "/api/admin/reposicion/mensaje";
  var TXT_ENLACE = "No se pudo armar el enlace de WhatsApp.";
  var DECIMALES = 6;
  var ESCALA = 1000000;

  function esWhatsapp(url) {
    return typeof url === "string" && url.indexOf(CHAT_WHATSAPP) === 0 && url.length > CHAT_WHATSAPP.length;
  }

  // The number a tel: link dials: the phone without parentheses, dots,
  // blanks and hyphens, when what is left is digits after an optional "+";
  // else null.
  function telefonoParaLlamar(telefono) {
    if (typeof telefono !== "string") return null;
    var t = telefono.replace(/[().\s-]/g, "");
    return /^\+?\d+$/.test(t) ? t : null;
  }

  // x rounded to 6 decimals as the float it is: the decimal nearest to its
  // exact value, a tie to the even last digit, as Python's round(x, 6).
  function redondear6(x) {
    if (!isFinite(x)) return x;
    var exacto = Math.abs(x).toFixed(100).split(".");
    var cifras = exacto[0] + exacto[1].slice(0, DECIMALES);
    var resto = exacto[1].slice(DECIMALES);
    var n = BigInt(cifras);
    var mitad = /^50*$/.test(resto);
    if (resto.charAt(0) > "5" || (resto.charAt(0) === "5" && !mitad) || (mitad && n % 2n === 1n)) n += 1n;
    var r = Number(n) / ESCALA;
    return x < 0 ? -r : r;
  }

  function numero(v) {
    return typeof v === "number" && isFinite(v) ? v : 0;
  }

  // The minimum minus the stock (a negative stock counting as 0), rounded
  // to 6 decimals, before and after the unit's rounding: up to whole units
  // for "unidad".
  function faltantes(item) {
    var n = redondear6(numero(item.stock_minimo) - Math.max(numero(item.stock_actual), 0));
    return { antes: n, cantidad: item.unidad === "unidad" ? Math.ceil(n) : n };
  }

  function faltante(item) {
    return faltantes(item).cantidad;
  }

  // What to order of an item: {cantidad, redondeada} (redondeada: the unit
  // rounding changed it), or null without a minimum or without a shortfall.
  function sugerida(item) {
    if (!(numero(item.stock_minimo) > 0)) return null;
    var f = faltantes(item);
    if (!(f.cantidad > 0)) return null;
    return { cantidad: f.cantidad, redondeada: f.cantidad !== f.antes };
  }

  // A quantity as the page writes it: decimal comma, up to 6 decimals.
  function cantidad(n) {
    return n.toLocaleString("es-PY", { maximumFractionDigits: DECIMALES });
  }

  // The line's text after "• {ingrediente}: ".
  function textoFaltante(item) {
    var unidad = item.unidad;
    if (numero(item.stock_minimo) > 0) {
      var n = faltante(item);
      var nombreUnidad = unidad === "unidad" && n !== 1 ? "unidades" : unidad;
      return "faltan " + cantidad(n) + " " + nombreUnidad;
    }
    return "déficit de " + cantidad(Math.abs(numero(item.stock_actual))) + " " + unidad +
      " respecto de lo estimado — sin cantidad para pedir hasta revisar el stock";
  }

  // The sold-out notices (newest first) reduced to the newest of each dish.
  function ultimoAgotadoPorPlato(agotados) {
    var vistos = new Set();
    return (Array.isArray(agotados) ? agotados : []).filter(function (a) {
      if (!a || vistos.has(a.id_producto)) return false;
      vistos.add(a.id_producto);
      return true;
    });
  }

  return {
    CHAT_WHATSAPP: CHAT_WHATSAPP,
    RUTA_MENSAJE: RUTA_MENSAJE,
    TXT_ENLACE: TXT_ENLACE,
    esWhatsapp: esWhatsapp,
    telefonoParaLlamar: telefonoParaLlamar,
    redondear6: redondear6,
    faltante: faltante,
    sugerida: sugerida,
    cantidad: cantidad,
    textoFaltante: textoFaltante,
    ultimoAgotadoPorPlato: ultimoAgotadoPorPlato
  };
});
