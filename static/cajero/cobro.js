// Charging the selected bill on /cajero: the whole bill or one diner, into
// one account or split among several, with the tip when the local charges
// one and the invoice's receiver. The accounts offered are every active one,
// except that while a shift is open the only cash account is the shift's
// own; at most eight, chosen also by their position's key.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var estado = Caja.estado;
  var aviso = $("avisoCobro");
  var pendienteDe = CajaCuenta.pendienteDe;

  function opcionesDePago() {
    var t = estado.turno;
    return estado.cuentas.filter(function (c) {
      return !(t && c.tipo === "efectivo" && c.id !== t.id_cuenta);
    }).slice(0, 8);
  }
  function seleccionActual() {
    var v = $("quienPaga").value;
    var c = estado.cuenta;
    if (v === "") return { pendiente: pendienteDe(c), propina: _numero(c.propina_a_cobrar) || 0 };
    var d = (c.comensales || []).filter(function (x) { return String(x.id_comensal) === v; })[0];
    return { id_comensal: Number(v), pendiente: pendienteDe(d), propina: _numero(d.propina_a_cobrar) || 0 };
  }
  function actualizarMonto() {
    var s = seleccionActual();
    var propina = estado.cuenta.propina_activa ? (leerMontoPY($("propinaCobro").value).valor || 0) : 0;
    $("montoCobro").textContent = "A cobrar: " + gs(s.pendiente + propina);
  }
  function opcion(c) {
    var o = P.elemento("option", null, c.nombre);
    o.value = String(c.id);
    return o;
  }
  function lineaDePago(opciones) {
    var div = P.elemento("div", "caj-fila");
    var sel = P.elemento("select", "input cuentaLinea");
    sel.setAttribute("aria-label", "Cuenta del pago");
    opciones.forEach(function (c) { sel.append(opcion(c)); });
    var inp = P.elemento("input", "input caj-campo-monto montoLinea");
    inp.inputMode = "numeric";
    inp.setAttribute("aria-label", "Monto del pago");
    div.append(sel, inp);
    return div;
  }
  function elegirOpcion(i) {
    var radios = $("opcionesPago").querySelectorAll("input[type=radio]");
    if (i < 1 || i > radios.length) { P.avisar(aviso, "No hay método #" + i, true); return; }
    radios[i - 1].checked = true;
    P.avisar(aviso, "");
  }

  $("abrirCobro").addEventListener("click", async function () {
    await CajaTurno.refrescar();
    var c = estado.cuenta;
    if (!c) return;
    var quien = $("quienPaga");
    var partes = [{ v: "", t: "Toda la cuenta" }].concat((c.comensales || []).filter(function (d) {
      return d.id_comensal !== null && pendienteDe(d) > 0;
    }).map(function (d) { return { v: String(d.id_comensal), t: d.comensal }; }));
    quien.replaceChildren.apply(quien, partes.map(function (p) {
      var o = P.elemento("option", null, p.t);
      o.value = p.v;
      return o;
    }));
    var opciones = opcionesDePago();
    var cont = $("opcionesPago");
    var hayEfectivo = opciones.some(function (x) { return x.tipo === "efectivo"; });
    cont.replaceChildren.apply(cont, opciones.map(function (o, i) {
      var l = P.elemento("label", "caj-opcion");
      var r = document.createElement("input");
      r.type = "radio";
      r.name = "cuentaCobro";
      r.value = String(o.id);
      // Cash is the default.
      r.checked = o.tipo === "efectivo" || (i === 0 && !hayEfectivo);
      l.append(r, " " + (i + 1) + ". " + o.nombre);
      return l;
    }));
    var lineas = $("lineasPago");
    lineas.replaceChildren(lineaDePago(opciones), lineaDePago(opciones));
    $("dividirPago").checked = false;
    lineas.hidden = true;
    $("propinaFila").hidden = !c.propina_activa;
    $("propinaCobro").value = c.propina_activa ? String(seleccionActual().propina) : "";
    $("tituloCobro").textContent = "Cobrar · " + estado.etiquetaCuenta;
    P.avisar(aviso, "");
    actualizarMonto();
    $("dialogoCobro").showModal();
  });
  $("quienPaga").addEventListener("change", function () {
    if (estado.cuenta.propina_activa) $("propinaCobro").value = String(seleccionActual().propina);
    actualizarMonto();
  });
  $("propinaCobro").addEventListener("input", actualizarMonto);
  $("dividirPago").addEventListener("change", function (e) { $("lineasPago").hidden = !e.target.checked; });
  $("dialogoCobro").addEventListener("keydown", function (e) {
    if (/^[1-9]$/.test(e.key) && e.target.tagName !== "INPUT") { e.preventDefault(); elegirOpcion(Number(e.key)); }
  });
  $("cancelarCobro").addEventListener("click", function () { $("dialogoCobro").close(); });
  $("confirmarCobro").addEventListener("click", async function () {
    var c = estado.cuenta;
    var s = seleccionActual();
    var cuerpo = { consumo_esperado: s.pendiente };
    if (estado.turno) cuerpo.id_turno_caja = estado.turno.id;
    if (s.id_comensal !== undefined) cuerpo.id_comensal = s.id_comensal;
    if (c.propina_activa) {
      var p = Caja.monto($("propinaCobro").value, aviso);
      if (p === null) return;
      cuerpo.propina = p;
    }
    if ($("dividirPago").checked) {
      var pagos = [];
      var filas = $("lineasPago").children;
      for (var i = 0; i < filas.length; i++) {
        var texto = filas[i].querySelector(".montoLinea").value;
        if (!texto.trim()) continue;
        var m = Caja.monto(texto, aviso);
        if (m === null) return;
        pagos.push({ id_cuenta_destino: Number(filas[i].querySelector(".cuentaLinea").value), monto: m });
      }
      cuerpo.pagos = pagos;
    } else {
      var elegido = $("opcionesPago").querySelector("input[type=radio]:checked");
      if (!elegido) { P.avisar(aviso, "Elegí dónde entra la plata", true); return; }
      cuerpo.id_cuenta_destino = Number(elegido.value);
    }
    var documento = $("documentoCobro").value.trim();
    if (documento) cuerpo.receptor = { documento: documento, razon_social: $("razonCobro").value.trim() || null };
    var boton = $("confirmarCobro");
    boton.disabled = true;
    try {
      var r = await Caja.pedir("/api/sesion/" + c.id_sesion + "/cobrar", cuerpo, aviso);
      if (!r) return;
      $("dialogoCobro").close();
      $("documentoCobro").value = "";
      $("razonCobro").value = "";
      P.avisar($("avisoCuenta"), "Cobrado " + gs(r.venta.total_bruto + r.venta.propina) + " · " + r.impresion.motivo);
      Caja.anunciar("cambio");
    } finally {
      boton.disabled = false;
    }
  });
})();
