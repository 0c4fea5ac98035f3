// Sending a cart as an order, for the waiter's cart and the customer's alike.
// An idempotency key belongs to the lines it was made for: when an answer is
// lost, those lines are sent again with their own key (the server then says
// whether they had arrived) and only what was added since goes under a new
// key, so a lost answer neither loses a dish nor doubles one. Until that is
// settled, the lines of the unanswered send cannot be taken out of the cart:
// they may already be in the kitchen.
//
//   var envio = EnvioPedido.nuevo();
//   var r = await EnvioPedido.enviar(envio, items, mandar);
//
// items: [{id_producto, cantidad, id_comensal?, modo_preparacion?}], the
// cantidad a whole number or a canonical decimal text ("0.5"); mandar(items,
// clave) sends one order and resolves to {ok, red, datos, ...} (the shape of
// PantallaComun.pedir) without throwing. The result:
//   {estado: "enviado" | "red" | "rechazo", res, llegaron, resto, reenviado}
// llegaron: the lines now known to be in the order (both sends); resto: what
// is still to send (the cart once the page takes llegaron out of it);
// reenviado: the lines of the earlier, unanswered send had already arrived.
"use strict";

(function () {
  var ESCALA = 1000000;  // quantities compared in millionths: kg takes 6 decimals

  function identidad(l) {
    return [l.id_producto, l.id_comensal === undefined || l.id_comensal === null ? "" : l.id_comensal,
            l.modo_preparacion || ""].join("|");
  }
  function aEscala(c) {
    var t = String(c).split(".");
    return Number(t[0]) * ESCALA + Number(((t[1] || "") + "000000").slice(0, 6));
  }
  // Back to the form the cart holds: an integer stays an integer, a decimal
  // text stays canonical text.
  function deEscala(n, comoTexto) {
    if (!comoTexto) return n / ESCALA;
    var entero = Math.floor(n / ESCALA), resto = String(n % ESCALA).padStart(6, "0").replace(/0+$/, "");
    return resto ? entero + "." + resto : String(entero);
  }

  function copia(items) {
    return items.map(function (l) { return Object.assign({}, l); });
  }

  // The lines of `items` beyond what `quitar` holds, in the order of items.
  function restar(items, quitar) {
    var quedan = {};
    quitar.forEach(function (l) { quedan[identidad(l)] = (quedan[identidad(l)] || 0) + aEscala(l.cantidad); });
    var resto = [];
    items.forEach(function (l) {
      var k = identidad(l), n = aEscala(l.cantidad) - (quedan[k] || 0);
      quedan[k] = Math.max(0, (quedan[k] || 0) - aEscala(l.cantidad));
      if (n > 0) resto.push(Object.assign({}, l, { cantidad: deEscala(n, typeof l.cantidad === "string") }));
    });
    return resto;
  }

  function nuevo() {
    return { clave: null, lineas: null };
  }

  // Whether the unanswered send holds a line of this product (and diner).
  function sinConfirmar(envio, idProducto, idComensal) {
    return !!envio.lineas && envio.lineas.some(function (l) {
      return l.id_producto === idProducto && (idComensal === undefined || (l.id_comensal === undefined ? null : l.id_comensal) === idComensal);
    });
  }

  async function enviar(envio, items, mandar) {
    var llegaron = [], reenviado = false;
    if (envio.lineas) {
      var res = await mandar(copia(envio.lineas), envio.clave);
      if (res.red) return { estado: "red", res: res, llegaron: [], resto: items, reenviado: false };
      var antes = envio.lineas;
      envio.clave = null;
      envio.lineas = null;
      // Refused, the earlier lines were never written: the whole cart is still to send.
      if (!res.ok) return { estado: "rechazo", res: res, llegaron: [], resto: items, reenviado: false };
      llegaron = antes;
      reenviado = !!(res.datos && res.datos.comanda && res.datos.comanda.reenviado);
      items = restar(items, antes);
      if (!items.length) return { estado: "enviado", res: res, llegaron: llegaron, resto: [], reenviado: reenviado };
    }
    envio.clave = nuevaIdempotencyKey();
    envio.lineas = copia(items);
    var r = await mandar(copia(items), envio.clave);
    if (r.red) return { estado: "red", res: r, llegaron: llegaron, resto: items, reenviado: reenviado };
    envio.clave = null;
    envio.lineas = null;
    if (!r.ok) return { estado: "rechazo", res: r, llegaron: llegaron, resto: items, reenviado: reenviado };
    return { estado: "enviado", res: r, llegaron: llegaron.concat(items), resto: [], reenviado: reenviado };
  }

  window.EnvioPedido = { nuevo: nuevo, enviar: enviar, restar: restar, sinConfirmar: sinConfirmar, identidad: identidad };
})();
