// Cancellation proposals on /mozo: the waiter asks the cash desk to cancel
// an unpaid line of a table, with a reason.
"use strict";

(function () {
  if (!token()) return;
  var $ = function (id) { return document.getElementById(id); };
  var P = PantallaComun;
  var aviso = $("avisoPropuesta");
  var lista = $("lineasMozo");

  async function mostrar(mesa) {
    var res = await P.pedir("/api/mesa/" + encodeURIComponent(mesa));
    if (!res.ok) { P.avisar(aviso, P.motivo(res), true); return; }
    var datos = res.datos || {};
    lista.replaceChildren();
    if (!datos.cuenta) { P.avisar(aviso, "La mesa " + mesa + " no tiene una sesión abierta.", true); return; }
    P.avisar(aviso, "");
    (datos.cuenta.comensales || []).forEach(function (c) {
      (c.lineas || []).forEach(function (l) {
        if (l.pagado) return;
        var li = P.elemento("li", "moz-fila flex-wrap");
        li.setAttribute("data-linea", String(l.id_detalle));
        var texto = P.elemento("span", "moz-texto", l.producto + " × " + cantPY(l.cantidad) + " · " + c.comensal);
        var motivo = P.elemento("input", "input");
        motivo.placeholder = "Motivo";
        motivo.setAttribute("aria-label", "Motivo de la cancelación de " + l.producto);
        var b = P.elemento("button", "btn-ghost px-3", "Proponer cancelación");
        b.type = "button";
        b.addEventListener("click", async function () {
          b.disabled = true;
          var r = await P.enviar("/api/linea/" + l.id_detalle + "/proponer-cancelacion", { motivo: motivo.value.trim() });
          b.disabled = false;
          if (r.ok) P.avisar(aviso, "Le pediste a la caja que cancele " + l.producto + ".");
          else P.avisar(aviso, P.motivo(r), true);
        });
        li.append(texto, motivo, b);
        lista.appendChild(li);
      });
    });
  }
  $("formLineasMozo").addEventListener("submit", function (e) {
    e.preventDefault();
    var mesa = $("mesaLineas").value.trim();
    if (mesa) mostrar(mesa);
  });
})();
