// The discounts tab of the start section (#inicio/descuentos), the owner's
// only: the discounts report, per person and dish, of the period that
// Análisis hands over with Admin.verDescuentos (the dates of its period A),
// or, opened without one, of the open cash shift, as the report does by
// itself. The report's table is shared with Análisis › Ventas
// (Admin.tablaDescuentos). Requests, toast and roles are the frame's
// (marco.js); texts from the server go in through textContent only.
(function () {
  "use strict";
  var A = window.Admin;
  var el = A.el;
  var $ = function (id) { return document.getElementById(id); };

  var RUTA = "/api/admin/reporte-descuentos";

  var periodo = null;  // {desde, hasta} as dd/mm/aaaa, the last one handed over
  var generacion = 0;

  function cantidad(v) { return typeof v === "number" && isFinite(v) ? A.miles(v) : "—"; }
  function plata(v) { return typeof v === "number" && isFinite(v) ? gs(v) : "—"; }

  // The report's rows as a table, or the empty text.
  function tablaDescuentos(filas) {
    if (!filas.length) return A.vacio("Sin descuentos en este período.");
    var t = el("table", "adm-tabla");
    var cab = el("tr");
    ["Usuario", "Producto", "Líneas", "Bajo costo", "Descuento"].forEach(function (h) { cab.appendChild(el("th", "", h)); });
    t.appendChild(cab);
    filas.forEach(function (x) {
      var tr = el("tr");
      tr.setAttribute("data-descuento", "");
      tr.appendChild(el("td", "", x.usuario || "—"));
      tr.appendChild(el("td", "", x.nombre_plato || "—"));
      tr.appendChild(el("td", "adm-num", cantidad(x.lineas)));
      tr.appendChild(el("td", "adm-num", cantidad(x.bajo_costo_cantidad)));
      tr.appendChild(el("td", "adm-num", plata(x.monto_descuento)));
      t.appendChild(tr);
    });
    var dz = el("div", "adm-desliza");
    dz.appendChild(t);
    return dz;
  }

  async function cargar() {
    var g = ++generacion;
    var caja = $("descuentosCaja");
    caja.setAttribute("aria-busy", "true");
    caja.replaceChildren(el("div", "adm-esqueleto"));
    $("descuentosPeriodo").textContent = periodo ? "Del " + periodo.desde + " al " + periodo.hasta : "Turno de caja abierto";
    var ruta = periodo ? RUTA + "?desde=" + encodeURIComponent(periodo.desde) + "&hasta=" + encodeURIComponent(periodo.hasta) : RUTA;
    var res = await A.pedir(ruta);
    if (g !== generacion) return;
    caja.removeAttribute("aria-busy");
    var filas = A.filas(res);
    if (!filas) {
      toast("No se pudieron consultar los descuentos", true);
      A.fallaDeCarga(caja, "No se pudieron consultar los descuentos.", res, cargar);
      return;
    }
    caja.replaceChildren(tablaDescuentos(filas));
  }

  // Opens the tab on the discounts of `fechas` ({desde, hasta}).
  function verDescuentos(fechas) {
    periodo = fechas && fechas.desde && fechas.hasta ? { desde: fechas.desde, hasta: fechas.hasta } : null;
    A.ir("inicio", "descuentos");
  }

  A.tablaDescuentos = tablaDescuentos;
  A.verDescuentos = verDescuentos;

  A.registrar("inicio", {
    abrir: function (pestana) {
      if (pestana === "descuentos") cargar();
    }
  });
})();
