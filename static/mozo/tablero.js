// The waiter's board on /mozo: his tables, the tables to take and the
// others, the diners' calls (in words), the undo of his last action,
// seating a table or an account without one, and the search. One reading of
// the board feeds every part of the screen (the order view listens through
// Mozo.alLeerTablero), and every action reads it again at once, so what it
// changed shows without waiting for the next poll.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var P = PantallaComun;
  var aviso = $("aviso");
  var oyentes = [];

  var MOTIVOS = { pedido_nuevo: "Quiere pedir", cobro: "Pide la cuenta", consulta: "Tiene una consulta" };
  var DESHACER = { atendido: "el llamado", entregado: "la entrega", terminado_cocina: "el plato terminado" };

  // A request reporting to the screen's status line (PantallaComun.conAviso).
  function pedir(ruta, cuerpo, exito) { return P.conAviso(aviso, ruta, cuerpo, exito); }

  function tarjeta(t, boton) {
    var li = P.elemento("li", "moz-tarjeta moz-fila");
    li.setAttribute("data-sesion", t.id_sesion === null ? "" : String(t.id_sesion));
    if (t.requiere_atencion) li.setAttribute("data-llama", "");
    var texto = P.elemento("div", "moz-texto");
    var partes = [t.etiqueta];
    if (t.responsable) partes.push(t.responsable);
    texto.appendChild(P.elemento("div", "font-semibold", partes.join(" · ")));
    if (t.abierta) {
      var sub = [gs(t.total), "falta cobrar " + gs(t.falta_cobrar)];
      if (t.requiere_atencion) sub.push(MOTIVOS[t.motivo_atencion] || "Llama");
      texto.appendChild(P.elemento("div", "moz-sub", sub.join(" · ")));
    }
    li.appendChild(texto);
    if (boton && t.id_sesion !== null) {
      var b = P.elemento("button", "btn-ghost px-3", boton === "tomar" ? "Tomar" : "Soltar");
      b.type = "button";
      b.addEventListener("click", async function () {
        b.disabled = true;
        if (await pedir("/api/sesion/" + t.id_sesion + "/" + boton, {}, "")) await refrescar();
        b.disabled = false;
      });
      li.appendChild(b);
    }
    return li;
  }

  // A list without cards leaves the screen, except the waiter's own.
  function pintar(id, cartas, boton) {
    var ul = $(id);
    ul.replaceChildren.apply(ul, cartas.map(function (t) {
      return tarjeta(t, boton && (boton !== "soltar" || t.mia) ? boton : null);
    }));
    if (id === "misMesas") { if (!cartas.length) ul.appendChild(P.elemento("li", "moz-sub", "Todavía no tenés mesas.")); }
    else ul.closest("section").hidden = cartas.length === 0;
  }

  function llamado(l) {
    var li = P.elemento("li", "moz-llamado moz-fila");
    li.setAttribute("data-llamado", String(l.id_llamado));
    var texto = P.elemento("div", "moz-texto");
    texto.appendChild(P.elemento("div", "moz-motivo", MOTIVOS[l.motivo_atencion] || "Tiene una consulta"));
    texto.appendChild(P.elemento("div", "moz-sub",
      [l.etiqueta].concat(l.comensal ? [l.comensal] : []).concat(["hace " + l.minutos + " min"]).join(" · ")));
    var b = P.elemento("button", "btn-primary px-3", "Atendido");
    b.type = "button";
    b.addEventListener("click", async function () {
      b.disabled = true;
      if (await pedir("/api/llamado/" + l.id_llamado + "/atendido", {}, "")) await refrescar();
      b.disabled = false;
    });
    li.append(texto, b);
    return li;
  }

  async function refrescar() {
    var tablero = await pedir("/api/mozo/mesas");
    if (tablero) {
      pintar("misMesas", tablero.mis_mesas || [], "soltar");
      pintar("aTomar", tablero.a_tomar || [], "tomar");
      pintar("otrasMesas", tablero.otras_mesas || [], null);
      oyentes.forEach(function (f) { f(tablero); });
    }
    var llamados = await pedir("/api/mozo/llamados");
    if (llamados) {
      var ul = $("llamados");
      ul.replaceChildren.apply(ul, llamados.map(llamado));
      $("bloqueLlamados").hidden = llamados.length === 0;
    }
    var ultima = await pedir("/api/mozo/ultima-accion");
    var boton = $("deshacer");
    if (ultima && ultima.ultima) {
      var u = ultima.ultima;
      boton.textContent = "Deshacer " + (DESHACER[u.accion] || "la acción") + " · " + u.etiqueta;
      boton.hidden = false;
    } else if (ultima) {
      boton.hidden = true;
    }
  }

  $("deshacer").addEventListener("click", async function () {
    if (await pedir("/api/mozo/deshacer", {}, "Listo, se deshizo.")) await refrescar();
  });

  $("formMesa").addEventListener("submit", async function (e) {
    e.preventDefault();
    var mesa = $("mesa").value.trim();
    if (!mesa) { P.avisar(aviso, "Escribí el número de mesa", true); return; }
    var cuerpo = { comensales: parseInt($("comensales").value, 10) || 1 };
    var nombre = $("etiqueta").value.trim();
    if (nombre) cuerpo.etiqueta = nombre;
    var r = await pedir("/api/mesa/" + encodeURIComponent(mesa) + "/abrir", cuerpo, "Mesa " + mesa + " abierta");
    if (!r) return;
    e.target.reset();
    await refrescar();
    if (r.id_sesion !== undefined && window.MozoPedido) window.MozoPedido.elegir(r.id_sesion);
  });

  $("formCuenta").addEventListener("submit", async function (e) {
    e.preventDefault();
    var canal = $("canal").value;
    var cuerpo = { id_canal: canal ? parseInt(canal, 10) : null };
    var nombre = $("etiquetaCuenta").value.trim();
    if (nombre) cuerpo.etiqueta = nombre;
    var r = await pedir("/api/cuenta/abrir", cuerpo, "");
    if (!r) return;
    P.avisar(aviso, "Cuenta abierta: " + r.etiqueta);
    $("etiquetaCuenta").value = "";
    await refrescar();
    if (r.id_sesion !== undefined && window.MozoPedido) window.MozoPedido.elegir(r.id_sesion);
  });

  var espera = null;
  $("buscar").addEventListener("input", function (e) {
    clearTimeout(espera);
    espera = setTimeout(async function () {
      var r = await pedir("/api/mozo/buscar?q=" + encodeURIComponent(e.target.value));
      if (!r) return;
      var ul = $("resultados");
      ul.replaceChildren.apply(ul, r.map(function (x) {
        return P.elemento("li", "moz-fila", x.etiqueta + (x.comensal ? " · " + x.comensal : ""));
      }));
    }, 250);
  });

  (async function () {
    var canales = await pedir("/api/canales");
    var sel = $("canal");
    (canales || []).forEach(function (c) {
      if (c.activo === false || c.activo === 0) return;
      var o = P.elemento("option", null, c.nombre);
      o.value = String(c.id);
      sel.appendChild(o);
    });
  })();

  window.Mozo = { refrescar: refrescar, alLeerTablero: function (f) { oyentes.push(f); } };
  refrescar();
  setInterval(refrescar, 10000);
})();
