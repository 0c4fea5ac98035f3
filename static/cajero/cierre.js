// A cash shift's closing document drawn inside a container:
// CierreCaja.mostrar(contenedor, documento). Every line comes from the key
// the stored document has (the drawer's figures under "movimientos_caja",
// the count under "arqueo"), each figure once and with its label; a value
// the document lacks shows as missing, never as zero. A viewer who may not
// see the detail gets the reduced document (the drawer and the count only),
// and sees exactly that. Each figure's cell names its key in data-campo.
// Every text of the document goes through textContent.
"use strict";

(function () {
  var MEDIOS = { efectivo: "Efectivo", debito: "Débito", credito: "Crédito", transferencia: "Transferencia",
                 pasarela: "Pasarela", otro: "Otro" };
  var INCIDENCIAS = [["descuentos", "Descuentos"], ["anulaciones", "Anulaciones"],
    ["anulaciones_fuera_de_turno", "Anulaciones de fuera del turno"], ["retiros", "Retiros"], ["ingresos", "Ingresos"],
    ["gastos", "Gastos"], ["reintegros", "Reintegros"], ["no_reintegrados", "No entregados sin reintegro"]];

  function el(tag, texto, clase) {
    var e = document.createElement(tag);
    if (texto !== undefined && texto !== null) e.textContent = texto;
    if (clase) e.className = clase;
    return e;
  }
  function esNumero(v) { return typeof v === "number" && isFinite(v); }
  function monto(v) { return esNumero(v) ? gs(v) : "—"; }
  function cuenta(v) { return esNumero(v) ? cantPY(v) : "—"; }

  function tabla(clase) { return el("table", null, "caj-doc-tabla" + (clase ? " " + clase : "")); }
  // One labelled line; `campo` names the figure's key when it is one.
  function fila(t, etiqueta, valor, campo) {
    var tr = document.createElement("tr");
    var td = el("td", valor, "caj-monto");
    if (campo) td.setAttribute("data-campo", campo);
    tr.append(el("th", etiqueta, "caj-doc-etiqueta"), td);
    t.appendChild(tr);
    return tr;
  }
  function persona(p) {
    if (!p || !p.usuario) return "—";
    return p.usuario + (p.rol ? " (" + p.rol + ")" : "");
  }
  // Where an incident happened: the server's title, else the table or "Sin
  // mesa", and the diner.
  function lugar(d) {
    var l = d.titulo ? d.titulo : (d.mesa === null || d.mesa === undefined ? "Sin mesa" : "Mesa " + d.mesa);
    return d.comensal ? l + " · " + d.comensal : l;
  }
  function esObjeto(x) { return !!x && typeof x === "object" && !Array.isArray(x); }

  function encabezado(cont, enc) {
    cont.appendChild(el("h3", "Cierre de caja" + (enc.turno ? " #" + enc.turno : ""), "caj-doc-titulo"));
    var t = tabla();
    if (enc.local) fila(t, "Local", enc.local);
    fila(t, "Caja", enc.caja || "—");
    fila(t, "Cajero responsable", persona(enc.cerro));
    fila(t, "Abrió", persona(enc.abrio));
    fila(t, "Cerró y contó", persona(enc.cerro));
    fila(t, "Apertura", fmtFechaHora(enc.apertura));
    fila(t, "Cierre", fmtFechaHora(enc.cierre));
    if (esNumero(enc.duracion_minutos)) fila(t, "Duración", cantPY(enc.duracion_minutos) + " min", "encabezado.duracion_minutos");
    cont.appendChild(t);
  }

  function ventas(cont, v) {
    cont.appendChild(el("h4", "Ventas", "caj-doc-sub"));
    var t = tabla();
    [["Ventas brutas", "brutas"], ["Descuentos", "descuentos"], ["Anulaciones", "anulaciones"], ["Ventas netas", "netas"],
     ["Propinas", "propinas"], ["Total cobrado", "total_cobrado"]].forEach(function (p) {
      fila(t, p[0], monto(v[p[1]]), "ventas." + p[1]);
    });
    fila(t, "Tickets", cuenta(v.tickets), "ventas.tickets");
    fila(t, "Ticket promedio", monto(v.ticket_promedio), "ventas.ticket_promedio");
    fila(t, "Mesas atendidas", cuenta(v.mesas_atendidas), "ventas.mesas_atendidas");
    // The checks are zero when the figures agree: only a difference is news.
    var cuadre = esObjeto(v.cuadre) ? v.cuadre : {};
    [["netas", "No cuadran las ventas netas por"], ["total_cobrado", "No cuadra lo cobrado por"],
     ["medios", "No cuadran los medios de pago por"]].forEach(function (p) {
      if (esNumero(cuadre[p[0]]) && cuadre[p[0]] !== 0) fila(t, p[1], monto(cuadre[p[0]]), "ventas.cuadre." + p[0]).className = "caj-doc-alerta";
    });
    cont.appendChild(t);
  }

  function medios(cont, lista) {
    var usados = [];
    lista.forEach(function (m, i) { if (esObjeto(m) && m.transacciones) usados.push([m, i]); });
    cont.appendChild(el("h4", "Cobros por medio de pago", "caj-doc-sub"));
    if (!usados.length) { cont.appendChild(el("p", "Ningún cobro en el turno.", "caj-sub")); return; }
    var t = tabla();
    usados.forEach(function (x) {
      var m = x[0];
      var tr = fila(t, (MEDIOS[m.medio] || m.medio) + " (" + m.transacciones + ")", monto(m.total), "medios." + x[1] + ".total");
      tr.querySelector("th").setAttribute("data-campo", "medios." + x[1] + ".transacciones");
      tr.querySelector("th").setAttribute("data-cuenta", String(m.transacciones));
    });
    cont.appendChild(t);
  }

  function caja(cont, mc, a) {
    cont.appendChild(el("h4", "Arqueo de caja", "caj-doc-sub"));
    var t = tabla("caj-doc-arqueo");
    t.setAttribute("data-arqueo", "");
    [["Fondo inicial", "fondo_inicial"], ["Cobros en efectivo", "cobros_efectivo"], ["Ingresos", "ingresos"],
     ["Retiros", "retiros"], ["Gastos", "gastos"], ["Reintegros", "reembolsos"]].forEach(function (p) {
      fila(t, p[0], monto(mc[p[1]]), "movimientos_caja." + p[1]);
    });
    fila(t, "Efectivo esperado", monto(a.esperado), "arqueo.esperado").className = "caj-doc-total";
    fila(t, "Contado", monto(a.contado), "arqueo.contado");
    var dif = fila(t, "Diferencia", monto(a.diferencia) + (a.estado ? " (" + a.estado + ")" : ""), "arqueo.diferencia");
    dif.className = "caj-doc-total";
    if (a.estado) dif.setAttribute("data-estado", String(a.estado));
    if (a.nota !== null && a.nota !== undefined && a.nota !== "") fila(t, "Nota", String(a.nota));
    cont.appendChild(t);
  }

  function incidencias(cont, inc) {
    INCIDENCIAS.forEach(function (k) {
      var g = inc[k[0]];
      if (!esObjeto(g) || !g.cantidad) return;
      var h = el("h4", null, "caj-doc-sub caj-fila");
      var n = el("span", k[1] + ": " + g.cantidad, "caj-texto");
      n.setAttribute("data-campo", "incidencias." + k[0] + ".cantidad");
      n.setAttribute("data-cuenta", String(g.cantidad));
      var m = el("span", monto(g.monto), "caj-monto");
      m.setAttribute("data-campo", "incidencias." + k[0] + ".monto");
      h.append(n, m);
      cont.appendChild(h);
      var ul = el("ul", null, "caj-doc-detalle");
      (Array.isArray(g.detalle) ? g.detalle : []).forEach(function (d) {
        var texto = [d.mesa !== undefined || d.titulo ? lugar(d) : null, d.producto, d.usuario, d.motivo].filter(Boolean).join(" · ");
        var li = el("li", null, "caj-fila");
        li.append(el("span", texto || "—", "caj-texto"), el("span", monto(d.monto), "caj-monto"));
        ul.appendChild(li);
      });
      cont.appendChild(ul);
    });
  }

  function mostrar(contenedor, doc) {
    contenedor.replaceChildren();
    if (!esObjeto(doc)) return;
    if (esObjeto(doc.encabezado)) encabezado(contenedor, doc.encabezado);
    if (doc.detalle_oculto) contenedor.appendChild(el("p", "El resto del cierre lo ve el administrador.", "caj-sub"));
    if (esObjeto(doc.ventas)) ventas(contenedor, doc.ventas);
    if (Array.isArray(doc.medios)) medios(contenedor, doc.medios);
    caja(contenedor, esObjeto(doc.movimientos_caja) ? doc.movimientos_caja : {}, esObjeto(doc.arqueo) ? doc.arqueo : {});
    if (esObjeto(doc.incidencias)) incidencias(contenedor, doc.incidencias);
  }

  window.CierreCaja = { mostrar: mostrar };
})();
