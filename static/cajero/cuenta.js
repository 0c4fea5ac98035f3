// The selected table's bill on /cajero, titled as its card: each diner with
// the lines and what is still to charge; from here the cashier charges
// (cobro.js), prints the bill, and corrects lines: cancels or discounts an
// unpaid one, refunds a paid one. Beside the board on a desktop, below it on
// a narrow screen, where it is scrolled into view when a card is tapped.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var estado = Caja.estado;
  var aviso = $("avisoCuenta");
  var corrigiendo = false;

  function pendienteDe(c) { return _numero(c && c.pendiente) || 0; }

  function mostrar(c, desdeCarta) {
    var nueva = !estado.cuenta || estado.cuenta.id_sesion !== c.id_sesion;
    estado.cuenta = c;
    estado.etiquetaCuenta = Caja.tituloDe(c);
    if (nueva) { corrigiendo = false; P.avisar(aviso, ""); }
    pintar();
    var panel = $("cuentaSesion");
    panel.hidden = false;
    $("cuentaVacia").hidden = true;
    Caja.anunciar("cuenta", c);
    if (desdeCarta) panel.scrollIntoView({ block: "nearest" });
  }

  function pintar() {
    var c = estado.cuenta;
    if (!c) return;
    $("tituloCuenta").textContent = estado.etiquetaCuenta;
    var numeros = (c.comensales || []).map(function (d) { return d.numero_cuenta; }).filter(Boolean);
    $("numerosCuenta").textContent = numeros.length ? "Cuenta " + numeros.map(function (n) { return "#" + n; }).join(", ") : "";
    var cont = $("detalleCuenta");
    var grupos = (c.comensales || []).filter(function (d) { return (d.lineas || []).length; });
    cont.replaceChildren.apply(cont, grupos.map(function (d) {
      var div = P.elemento("div", "caj-comensal");
      var h = P.elemento("h3", "caj-fila font-semibold");
      h.append(P.elemento("span", "caj-texto", d.comensal), P.elemento("span", "caj-monto", gs(d.pendiente) + " pendiente"));
      var ul = P.elemento("ul", "caj-lineas");
      (d.lineas || []).forEach(function (l) { ul.appendChild(linea(l, d)); });
      div.append(h, ul);
      return div;
    }));
    $("cuentaSinLineas").hidden = grupos.length > 0;
    $("faltaCuenta").textContent = "Falta cobrar " + gs(pendienteDe(c));
    $("abrirCobro").disabled = !(pendienteDe(c) > 0 || _numero(c.renglones_sin_cobrar) > 0);
    $("corregirLineas").setAttribute("aria-pressed", String(corrigiendo));
  }

  function linea(l, d) {
    var li = P.elemento("li", "caj-linea" + (l.pagado ? " caj-pagada" : ""));
    li.setAttribute("data-linea", String(l.id_detalle));
    var fila = P.elemento("div", "caj-fila");
    fila.append(P.elemento("span", "caj-texto", cantPY(l.cantidad) + " × " + l.producto + (l.pagado ? " (pagado)" : "")),
                P.elemento("span", "caj-monto", gs(l.importe)));
    li.appendChild(fila);
    if (corrigiendo) li.appendChild(correcciones(l, d));
    return li;
  }

  // ---- corrections of one line
  async function hecho(r, texto) {
    if (!r) return;
    P.avisar(aviso, texto);
    Caja.anunciar("cambio");
  }
  async function descontar(l, precio, confirmar) {
    var res = await P.enviar("/api/linea/" + l.id_detalle + "/descuento", { precio_final: precio, confirmar_bajo_costo: !!confirmar });
    if (res.estado === 409 && res.datos && res.datos.requiere_confirmacion) {
      var si = await confirmarDialogoPY("Ese precio queda por debajo del costo. ¿Lo aplicás igual?", { boton: "Aplicar igual" });
      if (si) return descontar(l, precio, true);
      return;
    }
    if (!res.ok) { P.avisar(aviso, P.motivo(res), true); return; }
    hecho(res.datos, "Descuento aplicado: " + gs(res.datos.monto_descuento) + ".");
  }
  function cantidadParaEnviar(l) {
    return l.vendido_por === "kg" ? aCampoPY(l.cantidad).replace(",", ".") : l.cantidad;
  }
  function correcciones(l) {
    var cont = P.elemento("div", "caj-acciones");
    if (!l.pagado) {
      cont.appendChild(Caja.boton("Cancelar", "btn-ghost px-2", async function () {
        var motivo = window.prompt("Motivo de la cancelación");
        if (motivo === null) return;
        hecho(await Caja.pedir("/api/linea/" + l.id_detalle + "/cancelar", { motivo: motivo }, aviso), "Cancelaste " + l.producto + ".");
      }));
      cont.appendChild(Caja.boton("Descuento", "btn-ghost px-2", function () {
        var t = window.prompt("Precio final de " + l.producto);
        if (t === null) return;
        var leido = leerMontoPY(t);
        if (leido.vacio) return;
        if (leido.error) { P.avisar(aviso, leido.error, true); return; }
        descontar(l, leido.valor);
      }));
      cont.appendChild(Caja.boton("Quitar descuento", "btn-ghost px-2", async function () {
        hecho(await Caja.pedir("/api/linea/" + l.id_detalle + "/descuento/eliminar", {}, aviso), "Volvió al precio de lista.");
      }));
    } else {
      cont.appendChild(Caja.boton("Reintegrar", "btn-ghost px-2", async function () {
        var motivo = window.prompt("Motivo del reintegro");
        if (motivo === null) return;
        hecho(await Caja.pedir("/api/linea/" + l.id_detalle + "/reintegro",
          { cantidad: cantidadParaEnviar(l), motivo: motivo, idempotency_key: nuevaIdempotencyKey() }, aviso),
          "Reintegraste " + l.producto + ": sacalo de la caja.");
      }));
    }
    return cont;
  }

  async function elegir(id) {
    var c = await Caja.pedir("/api/sesion/" + id + "/cuenta", undefined, aviso);
    if (c) mostrar(c, true);
  }
  async function recargar() {
    if (!estado.cuenta) return;
    var id = estado.cuenta.id_sesion;
    var c = await Caja.pedir("/api/sesion/" + id + "/cuenta", undefined, aviso);
    if (c && estado.cuenta && estado.cuenta.id_sesion === id) mostrar(c, false);
  }

  $("corregirLineas").addEventListener("click", function () { corrigiendo = !corrigiendo; pintar(); });
  $("imprimirCuenta").addEventListener("click", async function () {
    if (!estado.cuenta) return;
    var r = await Caja.pedir("/api/sesion/" + estado.cuenta.id_sesion + "/imprimir-cuenta", {}, aviso);
    if (r) P.avisar(aviso, "Cuenta: " + r.impresion.motivo);
  });
  // The board's card may have a better title than a bill found by number.
  Caja.al("tablero", function () {
    if (!estado.cuenta) return;
    var t = Caja.tituloDe(estado.cuenta);
    if (t !== estado.etiquetaCuenta) { estado.etiquetaCuenta = t; pintar(); }
  });
  Caja.al("cambio", recargar);

  window.CajaCuenta = { elegir: elegir, mostrar: function (c) { mostrar(c, true); }, recargar: recargar, pendienteDe: pendienteDe };
})();
