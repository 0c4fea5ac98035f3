// The waiter's order view and ready dishes on /mozo. The catalogue is read
// again for every account with the account's channel, so the prices shown
// are the ones the order will be charged at; one idempotency key per order,
// kept through retries until an answer arrives.
"use strict";

(function () {
  if (!token()) return;
  var $ = function (id) { return document.getElementById(id); };
  var sesionElegida = null;
  var catalogo = [];
  var cantidades = {};
  var clave = null;
  var enviando = false;

  async function leer(ruta, opciones) {
    var r = await api(ruta, opciones);
    var d = null;
    try { d = await r.json(); } catch (e) {}
    if (!r.ok) throw new Error((d && d.error) || describirFalla(r));
    return d;
  }

  // ---- which account
  async function llenarSesiones() {
    var t;
    try { t = await leer("/api/mozo/mesas"); } catch (e) { return; }
    var sel = $("pedidoSesion");
    var vistas = {};
    var opciones = [];
    [].concat(t.mis_mesas || [], t.a_tomar || [], t.otras_mesas || []).forEach(function (c) {
      if (c.id_sesion === null || c.id_sesion === undefined || vistas[c.id_sesion]) return;
      vistas[c.id_sesion] = true;
      var o = document.createElement("option");
      o.value = String(c.id_sesion);
      o.textContent = c.etiqueta;
      opciones.push(o);
    });
    var actual = sel.value;
    sel.replaceChildren(sel.options[0] || document.createElement("option"));
    opciones.forEach(function (o) { sel.appendChild(o); });
    if (vistas[actual]) sel.value = actual;
  }

  async function canalDe(idSesion) {
    try {
      var c = await leer("/api/sesion/" + idSesion + "/cuenta");
      return c && c.id_canal !== undefined && c.id_canal !== null ? c.id_canal : null;
    } catch (e) {
      return null;
    }
  }

  $("pedidoSesion").addEventListener("change", async function (e) {
    var id = e.target.value;
    sesionElegida = id || null;
    catalogo = [];
    cantidades = {};
    clave = null;
    pintarCatalogo();
    if (!id) return;
    var canal = await canalDe(id);
    if (sesionElegida !== id) return;
    try {
      catalogo = await leer("/api/menu/personal" + (canal !== null ? "?id_canal=" + encodeURIComponent(canal) : ""));
    } catch (x) {
      $("pedidoAviso").textContent = x.message;
      return;
    }
    if (sesionElegida === id) pintarCatalogo();
  });

  // ---- the catalogue and the quantities
  function esKg(p) { return p.vendido_por === "kg"; }
  function pintarCatalogo() {
    var ul = $("pedidoCatalogo");
    ul.replaceChildren.apply(ul, catalogo.map(function (p) {
      var li = document.createElement("li");
      li.className = "flex justify-between gap-2 mt-1";
      li.setAttribute("data-producto", String(p.id));
      var t = document.createElement("span");
      t.textContent = p.nombre_plato + " · " + gs(p.precio_venta) + (esKg(p) ? " /kg" : "");
      li.appendChild(t);
      if (esKg(p)) {
        var campo = document.createElement("input");
        campo.className = "border rounded px-2 w-20";
        campo.inputMode = "decimal";
        campo.setAttribute("aria-label", "Kilos de " + p.nombre_plato);
        campo.addEventListener("change", function () {
          var l = leerCantidadPY(campo.value, "kg");
          if (l.vacio || (l.valor !== undefined && !(Number(l.valor) > 0))) delete cantidades[p.id];
          else if (l.valor !== undefined) cantidades[p.id] = l.valor;
          else { $("pedidoAviso").textContent = l.error; campo.value = aCampoPY(cantidades[p.id]); }
          pintarTotal();
        });
        li.appendChild(campo);
      } else {
        var cant = document.createElement("span");
        cant.className = "cantidad";
        cant.textContent = String(cantidades[p.id] || 0);
        var botones = document.createElement("span");
        [["−", -1], ["+", 1]].forEach(function (b) {
          var x = document.createElement("button");
          x.type = "button";
          x.className = "border rounded px-2";
          x.textContent = b[0];
          x.setAttribute("aria-label", (b[1] > 0 ? "Agregar " : "Quitar ") + p.nombre_plato);
          x.addEventListener("click", function () {
            if (enviando) return;
            var n = (cantidades[p.id] || 0) + b[1];
            if (n > 0) cantidades[p.id] = n; else delete cantidades[p.id];
            cant.textContent = String(n > 0 ? n : 0);
            pintarTotal();
          });
          botones.appendChild(x);
        });
        botones.insertBefore(cant, botones.lastChild);
        li.appendChild(botones);
      }
      return li;
    }));
    pintarTotal();
  }
  function pintarTotal() {
    var total = 0, lineas = 0;
    catalogo.forEach(function (p) {
      if (cantidades[p.id] === undefined) return;
      lineas++;
      total += Number(p.precio_venta) * Number(cantidades[p.id]);
    });
    $("pedidoTotal").textContent = lineas ? lineas + (lineas === 1 ? " línea · " : " líneas · ") + gs(Math.round(total)) : "";
    $("pedidoEnviar").disabled = !lineas || enviando;
  }

  $("pedidoEnviar").addEventListener("click", async function () {
    if (enviando || !sesionElegida) return;
    var items = catalogo.filter(function (p) { return cantidades[p.id] !== undefined; })
      .map(function (p) { return { id_producto: p.id, cantidad: cantidades[p.id] }; });
    if (!items.length) return;
    if (!clave) clave = nuevaIdempotencyKey();
    enviando = true;
    pintarTotal();
    var aviso = $("pedidoAviso");
    try {
      var d = await leer("/api/sesion/" + sesionElegida + "/pedido", {
        method: "POST", body: JSON.stringify({ items: items, idempotency_key: clave })
      });
      aviso.textContent = d && d.comanda && d.comanda.reenviado ? "Ese pedido ya había llegado" : "Pedido enviado a cocina";
      clave = null;
      cantidades = {};
      pintarCatalogo();
    } catch (e) {
      aviso.textContent = e.message || "No se pudo enviar";
    } finally {
      enviando = false;
      pintarTotal();
    }
  });

  // ---- ready dishes
  async function refrescarListos() {
    var lista;
    try { lista = await leer("/api/mozo/platos-listos"); } catch (e) { $("listosAviso").textContent = e.message; return; }
    var ul = $("platosListos");
    ul.replaceChildren.apply(ul, lista.map(function (d) {
      var li = document.createElement("li");
      li.className = "flex justify-between gap-2 mt-1" + (d.mia ? " font-semibold" : "");
      li.setAttribute("data-plato", String(d.id_plato));
      var s = document.createElement("span");
      s.textContent = d.etiqueta + " · " + d.producto + (d.comensal ? " · " + d.comensal : "") + " · " + d.minutos + " min";
      var b = document.createElement("button");
      b.type = "button";
      b.className = "border rounded px-2";
      b.textContent = "Entregado";
      b.addEventListener("click", async function () {
        b.disabled = true;
        try {
          await leer("/api/plato-listo/" + d.id_plato + "/entregado", { method: "POST", body: "{}" });
          $("listosAviso").textContent = "Entregado: " + d.producto;
        } catch (e) {
          $("listosAviso").textContent = e.message;
        }
        refrescarListos();
      });
      li.append(s, b);
      return li;
    }));
  }

  llenarSesiones();
  refrescarListos();
  setInterval(function () { llenarSesiones(); refrescarListos(); }, 10000);
})();
