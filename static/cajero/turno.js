// The shift bar of /cajero, always in view: whether the cash desk is open,
// on which account and since when, what went in and out of the drawer;
// opening the shift, recording a drawer movement, and closing the shift
// (offered only while one is open), after which the closing document is
// shown as the server lets this cashier see it.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var estado = Caja.estado;
  var aviso = $("avisoCaja");
  var claveMovimiento = null;
  var TIPOS = { retiro: "Retiros", ingreso: "Ingresos", gasto: "Gastos", reintegro: "Reintegros" };

  async function refrescar() {
    var t = await Caja.pedir("/api/turno", undefined, aviso);
    if (!t) return;
    estado.turno = t.turno;
    estado.cajasAbiertas = t.cajas_abiertas || 0;
    estado.abrioOtraPersona = t.abrio_otra_persona || null;
    if (!estado.cuentas.length) {
      var cuentas = await Caja.pedir("/api/cajero/cuentas", undefined, aviso);
      if (cuentas) estado.cuentas = cuentas;
    }
    dibujar();
    await refrescarMovimientos();
  }

  function dibujar() {
    var t = estado.turno;
    $("estadoTurno").textContent = t ? "Caja abierta" : "Caja cerrada";
    $("estadoTurno").setAttribute("data-abierta", t ? "si" : "no");
    $("detalleTurno").textContent = t ? t.cuenta + " · desde las " + fmtHoraDe(t.fecha_apertura) + " · fondo " + gs(t.monto_apertura) : "";
    $("cajasDeAntes").hidden = !(estado.cajasAbiertas > 1);
    $("abrirTurnoForm").hidden = !!t;
    $("movimientoForm").hidden = !t;
    $("mostrarMovimiento").hidden = !t;
    $("abrirCierre").hidden = !t;
    if (!t) $("movimientosTurno").textContent = "";
    var sel = $("cuentaTurno");
    var elegida = sel.value;
    sel.replaceChildren.apply(sel, estado.cuentas.filter(function (c) { return c.tipo === "efectivo"; }).map(function (c) {
      var o = P.elemento("option", null, c.nombre);
      o.value = String(c.id);
      return o;
    }));
    if (elegida) sel.value = elegida;
  }

  // The drawer's movements of the open shift, summed by kind.
  async function refrescarMovimientos() {
    if (!estado.turno) return;
    var m = await Caja.pedir("/api/turno/movimientos", undefined, aviso);
    if (!m) return;
    var suma = {};
    (m.movimientos || []).forEach(function (x) { suma[x.tipo] = (suma[x.tipo] || 0) + Number(x.monto || 0); });
    $("movimientosTurno").textContent = Object.keys(TIPOS).filter(function (k) { return suma[k]; })
      .map(function (k) { return TIPOS[k] + " " + gs(suma[k]); }).join(" · ");
  }

  $("abrirTurnoForm").addEventListener("submit", async function (e) {
    e.preventDefault();
    var m = Caja.monto($("montoApertura").value, aviso);
    if (m === null) return;
    var r = await Caja.pedir("/api/turno/abrir", { id_cuenta: Number($("cuentaTurno").value), monto_apertura: m }, aviso, "Caja abierta");
    if (!r) return;
    $("montoApertura").value = "";
    await refrescar();
  });

  $("movimientoForm").addEventListener("submit", async function (e) {
    e.preventDefault();
    var m = Caja.monto($("montoMovimiento").value, aviso);
    if (m === null) return;
    // One key per movement: a retry after a lost answer records it once.
    if (!claveMovimiento) claveMovimiento = nuevaIdempotencyKey();
    var r = await Caja.pedir("/api/turno/movimientos", {
      tipo: $("tipoMovimiento").value, monto: m, motivo: $("motivoMovimiento").value, idempotency_key: claveMovimiento
    }, aviso);
    if (!r) return;
    claveMovimiento = null;
    $("montoMovimiento").value = "";
    $("motivoMovimiento").value = "";
    P.avisar(aviso, "Movimiento registrado: " + r.tipo + " " + gs(r.monto));
    await refrescarMovimientos();
  });
  // On a narrow screen the movement form opens from the bar, so the bar
  // stays short.
  $("mostrarMovimiento").addEventListener("click", function () {
    var f = $("movimientoForm");
    var abrir = !f.hasAttribute("data-abierto");
    if (abrir) f.setAttribute("data-abierto", ""); else f.removeAttribute("data-abierto");
    this.setAttribute("aria-expanded", String(abrir));
    if (abrir) $("montoMovimiento").focus();
  });
  // A changed movement is another movement: it takes its own key.
  ["tipoMovimiento", "montoMovimiento", "motivoMovimiento"].forEach(function (id) {
    $(id).addEventListener("input", function () { claveMovimiento = null; });
  });

  // ---- closing
  var dialogo = $("dialogoCierre");
  var errorCierre = $("errorCierre");
  // A closing refused for cancellations still to reconcile names them by
  // line number only: beside the server's sentence, which lines they are.
  async function nombrarSinReconciliar() {
    var lista = $("lineasSinReconciliar");
    lista.hidden = true;
    lista.replaceChildren();
    var res = await P.pedir("/api/cajero/cancelaciones-pendientes");
    if (!res.ok || !Array.isArray(res.datos) || !res.datos.length) return;
    lista.replaceChildren.apply(lista, res.datos.map(function (c) {
      return P.elemento("li", null, "Línea " + c.id_detalle + ": " + (c.etiqueta || (c.mesa ? "Mesa " + c.mesa : "Sin mesa")) +
        " · " + cantPY(c.cantidad) + " × " + c.nombre_plato + (c.comensal ? " (" + c.comensal + ")" : ""));
    }));
    lista.hidden = false;
  }

  $("abrirCierre").addEventListener("click", async function () {
    P.avisar(errorCierre, "");
    $("lineasSinReconciliar").hidden = true;
    var otro = $("cierreAbrioOtro");
    otro.hidden = true;
    await refrescar();
    if (!estado.turno) { P.avisar(aviso, "No hay turno de caja abierto", true); return; }
    var abrio = estado.abrioOtraPersona;
    if (abrio) {
      otro.hidden = false;
      otro.textContent = "Esta caja la abrió " + (abrio.nombre || "—") + " a las " + (abrio.hora || "—") + ". El arqueo queda a tu nombre.";
    }
    if (dialogo.showModal) dialogo.showModal(); else dialogo.setAttribute("open", "");
    $("montoContado").focus();
  });
  $("cancelarCierre").addEventListener("click", function () { dialogo.close(); });
  $("formCierre").addEventListener("submit", async function (e) {
    e.preventDefault();
    var leido = leerMontoPY($("montoContado").value);
    if (leido.vacio) { P.avisar(errorCierre, "Escribí lo que contaste en la caja.", true); return; }
    if (leido.error) { P.avisar(errorCierre, leido.error, true); return; }
    var boton = $("confirmarCierre");
    boton.disabled = true;
    $("lineasSinReconciliar").hidden = true;
    var r = await Caja.pedir("/api/turno/cerrar", { monto_contado: leido.valor, nota: $("notaCierre").value }, errorCierre);
    boton.disabled = false;
    if (!r) {
      await nombrarSinReconciliar();
      return;
    }
    dialogo.close();
    $("formCierre").reset();
    P.avisar(aviso, "Caja cerrada: " + (r.estado || "") + ".");
    var seccion = $("seccionCierre");
    seccion.hidden = false;
    CierreCaja.mostrar($("cierreDocumento"), r.cierre);
    await refrescar();
    Caja.anunciar("cambio");
    seccion.scrollIntoView({ block: "start" });
  });
  $("cerrarDocumento").addEventListener("click", function () { $("seccionCierre").hidden = true; });

  window.CajaTurno = { refrescar: refrescar };
  refrescar();
  setInterval(refrescar, 30000);
})();
