// The waiter's order view and ready dishes on /mozo. The accounts to choose
// from come from the board's own reading (Mozo.alLeerTablero); the catalogue
// is read again for every account with the account's channel, so the prices
// shown are the ones the order will be charged at. A line goes to a diner of
// the table when the waiter picks one. The send is EnvioPedido's: a lost
// answer neither loses a dish added meanwhile nor doubles one.
"use strict";

(function () {
  if (!token()) return;
  var $ = function (id) { return document.getElementById(id); };
  var P = PantallaComun;
  var sesionElegida = null;
  var catalogo = [];
  var comensales = [];       // the table's diners: [{id_comensal, comensal}]
  var comensalElegido = null;
  var carrito = new Map();   // "producto|comensal" -> {producto, id_comensal, cantidad}
  var envio = EnvioPedido.nuevo();
  var enviando = false;

  function avisar(texto, esError) { P.avisar($("pedidoAviso"), texto, esError); }
  function esKg(p) { return p.vendido_por === "kg"; }
  function claveDe(idProducto, idComensal) { return idProducto + "|" + (idComensal === null ? "" : idComensal); }
  function nombreComensal(id) {
    var c = comensales.filter(function (x) { return x.id_comensal === id; })[0];
    return c ? c.comensal : null;
  }

  // ---- which account: the board's reading lists them
  Mozo.alLeerTablero(function (t) {
    var sel = $("pedidoSesion");
    var vistas = {};
    var opciones = [];
    [].concat(t.mis_mesas || [], t.a_tomar || [], t.otras_mesas || []).forEach(function (c) {
      if (c.id_sesion === null || c.id_sesion === undefined || vistas[c.id_sesion]) return;
      vistas[c.id_sesion] = true;
      var o = P.elemento("option", null, c.etiqueta);
      o.value = String(c.id_sesion);
      opciones.push(o);
    });
    sel.replaceChildren(sel.options[0] || document.createElement("option"));
    opciones.forEach(function (o) { sel.appendChild(o); });
    if (sesionElegida && vistas[sesionElegida]) sel.value = sesionElegida;
    // An account that closed leaves the order view, unless a send of its
    // own is still to settle.
    else if (sesionElegida && !enviando && !envio.lineas) elegir(null);
  });

  async function elegir(id) {
    id = id === null || id === undefined || id === "" ? null : String(id);
    if (id === sesionElegida) return;
    if (enviando || envio.lineas) {
      // An unanswered send belongs to its account: it is settled there first.
      $("pedidoSesion").value = sesionElegida || "";
      avisar("Primero terminá de enviar el pedido de esta mesa.", true);
      return;
    }
    $("pedidoSesion").value = id || "";
    sesionElegida = id;
    catalogo = [];
    comensales = [];
    comensalElegido = null;
    carrito.clear();
    pintarTodo();
    if (!id) return;
    var cuenta = await P.pedir("/api/sesion/" + id + "/cuenta");
    if (sesionElegida !== id) return;
    var canal = null;
    if (cuenta.ok && cuenta.datos) {
      if (cuenta.datos.id_canal !== undefined && cuenta.datos.id_canal !== null) canal = cuenta.datos.id_canal;
      comensales = (cuenta.datos.comensales || []).filter(function (c) { return c.id_comensal !== null && c.id_comensal !== undefined; })
        .map(function (c) { return { id_comensal: c.id_comensal, comensal: c.comensal }; });
    }
    var menu = await P.pedir("/api/menu/personal" + (canal !== null ? "?id_canal=" + encodeURIComponent(canal) : ""));
    if (sesionElegida !== id) return;
    if (!menu.ok) { avisar(P.motivo(menu), true); return; }
    catalogo = menu.datos || [];
    pintarTodo();
  }
  $("pedidoSesion").addEventListener("change", function (e) { elegir(e.target.value); });

  // ---- the diners, the catalogue and the quantities
  function pintarComensales() {
    var cont = $("pedidoComensales");
    cont.hidden = comensales.length === 0;
    var opciones = [{ id_comensal: null, comensal: "Sin asignar" }].concat(comensales);
    cont.replaceChildren.apply(cont, opciones.map(function (c) {
      var b = P.elemento("button", "btn-ghost px-3", c.comensal);
      b.type = "button";
      b.setAttribute("aria-pressed", String(c.id_comensal === comensalElegido));
      b.addEventListener("click", function () { comensalElegido = c.id_comensal; pintarTodo(); });
      return b;
    }));
  }

  function cantidadDe(p) {
    var l = carrito.get(claveDe(p.id, comensalElegido));
    return l ? l.cantidad : undefined;
  }
  // Lines of an unanswered send stay: they may already be in the kitchen.
  function fijo(p) {
    return EnvioPedido.sinConfirmar(envio, p.id, comensalElegido);
  }
  function poner(p, cantidad) {
    var k = claveDe(p.id, comensalElegido);
    if (cantidad === undefined) carrito.delete(k);
    else carrito.set(k, { producto: p, id_comensal: comensalElegido, cantidad: cantidad });
  }
  function bloqueado(p, baja) {
    if (enviando) return true;
    if (baja && fijo(p)) {
      avisar("Ese plato salió en el envío que no tuvo respuesta: tocá «Enviar pedido» para confirmarlo.", true);
      return true;
    }
    return false;
  }

  function filaProducto(p) {
    var li = P.elemento("li", "moz-fila");
    li.setAttribute("data-producto", String(p.id));
    var texto = P.elemento("span", "moz-texto");
    texto.appendChild(P.elemento("span", "font-semibold", p.nombre_plato));
    texto.appendChild(P.elemento("span", "moz-sub", " · " + gs(p.precio_venta) + (esKg(p) ? " /kg" : "")));
    li.appendChild(texto);
    if (esKg(p)) {
      var campo = P.elemento("input", "input w-24");
      campo.inputMode = "decimal";
      campo.value = aCampoPY(cantidadDe(p));
      campo.setAttribute("aria-label", "Kilos de " + p.nombre_plato);
      campo.addEventListener("change", function () {
        if (bloqueado(p, true)) { campo.value = aCampoPY(cantidadDe(p)); return; }
        var l = leerCantidadPY(campo.value, "kg");
        if (l.vacio || (l.valor !== undefined && !(Number(l.valor) > 0))) poner(p, undefined);
        else if (l.valor !== undefined) poner(p, l.valor);
        else { avisar(l.error, true); campo.value = aCampoPY(cantidadDe(p)); }
        pintarCarrito();
      });
      li.appendChild(campo);
      return li;
    }
    var botones = P.elemento("span", "moz-botones");
    var cant = P.elemento("span", "moz-cant cantidad", String(cantidadDe(p) || 0));
    [["−", -1], ["+", 1]].forEach(function (b) {
      var x = P.elemento("button", "btn-ghost", b[0]);
      x.type = "button";
      x.setAttribute("aria-label", (b[1] > 0 ? "Agregar " : "Quitar ") + p.nombre_plato);
      x.addEventListener("click", function () {
        if (bloqueado(p, b[1] < 0)) return;
        var n = (cantidadDe(p) || 0) + b[1];
        poner(p, n > 0 ? n : undefined);
        cant.textContent = String(n > 0 ? n : 0);
        pintarCarrito();
      });
      botones.appendChild(x);
    });
    botones.insertBefore(cant, botones.lastChild);
    li.appendChild(botones);
    return li;
  }

  function pintarCarrito() {
    var total = 0;
    var filas = [];
    carrito.forEach(function (l) {
      var importe = Number(l.producto.precio_venta) * Number(l.cantidad);
      total += importe;
      var li = P.elemento("li", "moz-fila");
      var nombre = l.id_comensal === null ? null : nombreComensal(l.id_comensal);
      li.appendChild(P.elemento("span", "moz-texto",
        (esKg(l.producto) ? cantPY(l.cantidad) + " kg" : l.cantidad) + " × " + l.producto.nombre_plato + (nombre ? " · " + nombre : "")));
      li.appendChild(P.elemento("span", "moz-monto", gs(Math.round(importe))));
      filas.push(li);
    });
    var ul = $("pedidoCarrito");
    ul.replaceChildren.apply(ul, filas);
    var n = carrito.size;
    $("pedidoTotal").textContent = n ? n + (n === 1 ? " línea · " : " líneas · ") + gs(Math.round(total)) : "";
    $("pedidoEnviar").disabled = !n || enviando;
    $("pedidoEnviar").textContent = enviando ? "Enviando…" : "Enviar pedido";
  }

  function pintarTodo() {
    pintarComensales();
    var ul = $("pedidoCatalogo");
    ul.replaceChildren.apply(ul, catalogo.map(filaProducto));
    pintarCarrito();
  }

  // ---- sending
  function items() {
    var lista = [];
    carrito.forEach(function (l) {
      var it = { id_producto: l.producto.id, cantidad: l.cantidad };
      if (l.id_comensal !== null) it.id_comensal = l.id_comensal;
      lista.push(it);
    });
    return lista;
  }
  function describir(lineas) {
    return lineas.map(function (it) {
      var p = catalogo.filter(function (x) { return x.id === it.id_producto; })[0];
      var nombre = it.id_comensal !== undefined ? nombreComensal(it.id_comensal) : null;
      return (p && esKg(p) ? cantPY(it.cantidad) + " kg" : it.cantidad) + " × " + (p ? p.nombre_plato : "#" + it.id_producto) +
        (nombre ? " (" + nombre + ")" : "");
    }).join(", ");
  }
  // The dishes of an answered order that go to the kitchen but to no
  // station: no ticket is printed for them and no station screen shows
  // them. Each name once.
  function sinEstacion(datos) {
    var lineas = datos && datos.comanda && Array.isArray(datos.comanda.lineas) ? datos.comanda.lineas : [];
    var nombres = [];
    lineas.forEach(function (l) {
      if (l && l.va_a_cocina === true && (l.id_estacion === null || l.id_estacion === undefined) &&
          nombres.indexOf(l.producto) < 0) nombres.push(l.producto);
    });
    return nombres;
  }

  // The cart becomes what is still to send.
  function quedarCon(resto) {
    var antes = carrito;
    carrito = new Map();
    resto.forEach(function (it) {
      var idc = it.id_comensal === undefined ? null : it.id_comensal;
      var l = antes.get(claveDe(it.id_producto, idc));
      if (l) carrito.set(claveDe(it.id_producto, idc), { producto: l.producto, id_comensal: idc, cantidad: it.cantidad });
    });
  }

  $("pedidoEnviar").addEventListener("click", async function () {
    if (enviando || !sesionElegida || !carrito.size) return;
    var id = sesionElegida;
    enviando = true;
    pintarCarrito();
    var r;
    try {
      r = await EnvioPedido.enviar(envio, items(), function (lineas, clave) {
        return P.enviar("/api/sesion/" + id + "/pedido", { items: lineas, idempotency_key: clave });
      });
    } finally {
      enviando = false;
    }
    quedarCon(r.resto);
    var previo = r.llegaron.length && r.resto.length ? "Llegó lo anterior; falta enviar: " + describir(r.resto) + ". " : "";
    if (r.estado === "enviado") {
      var soloLoAnterior = r.reenviado && r.res.datos && r.res.datos.comanda && r.res.datos.comanda.reenviado;
      var perdidas = sinEstacion(r.res.datos);
      if (soloLoAnterior) avisar("Ese pedido ya había llegado");
      else if (perdidas.length) {
        avisar("Pedido enviado, pero " + perdidas.join(", ") + (perdidas.length === 1 ? " no tiene" : " no tienen") +
               " estación: no se imprime ni sale en ninguna pantalla de cocina. Avisá vos en la cocina.", true);
      } else avisar("Pedido enviado a cocina");
    } else {
      avisar(previo + P.motivo(r.res), true);
    }
    pintarTodo();
    if (r.llegaron.length) Mozo.refrescar();
  });

  // ---- ready dishes
  async function refrescarListos() {
    var res = await P.pedir("/api/mozo/platos-listos");
    if (!res.ok) { P.avisar($("listosAviso"), P.motivo(res), true); return; }
    var ul = $("platosListos");
    ul.closest("section").hidden = !(res.datos || []).length && !$("listosAviso").textContent;
    ul.replaceChildren.apply(ul, (res.datos || []).map(function (d) {
      var li = P.elemento("li", "moz-tarjeta moz-fila" + (d.mia ? " font-semibold" : ""));
      li.setAttribute("data-plato", String(d.id_plato));
      var s = P.elemento("span", "moz-texto",
        d.etiqueta + " · " + d.producto + (d.comensal ? " · " + d.comensal : "") + " · " + d.minutos + " min");
      var b = P.elemento("button", "btn-primary px-3", "Entregado");
      b.type = "button";
      b.addEventListener("click", async function () {
        b.disabled = true;
        var r = await P.enviar("/api/plato-listo/" + d.id_plato + "/entregado", {});
        if (r.ok) P.avisar($("listosAviso"), "Entregado: " + d.producto);
        else P.avisar($("listosAviso"), P.motivo(r), true);
        await refrescarListos();
        if (r.ok) Mozo.refrescar();
      });
      li.append(s, b);
      return li;
    }));
  }

  window.MozoPedido = { elegir: elegir };
  refrescarListos();
  setInterval(refrescarListos, 10000);
})();
