// What waits for the cashier on /cajero: the waiters' cancellation
// proposals, the cancellations to reconcile with the stock, the dishes the
// kitchen could not deliver (refund or not) and the refunds whose goods are
// still to decide, and the dishes sold out in the last seconds. Each list
// shows only while it has something.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var aviso = $("avisoCorreccion");

  function renglon(texto, botones) {
    var li = P.elemento("li", "caj-fila caj-pendiente");
    li.appendChild(P.elemento("span", "caj-texto", texto));
    botones.forEach(function (b) { li.appendChild(b); });
    return li;
  }
  function pintar(id, filas) {
    var ul = $(id);
    ul.replaceChildren.apply(ul, filas);
    var seccion = ul.closest("section");
    if (seccion) seccion.hidden = !seccion.querySelector("li");
  }
  async function hecho(r, texto) {
    if (!r) return;
    P.avisar(aviso, texto);
    Caja.anunciar("cambio");
  }
  function mandar(ruta, cuerpo) { return Caja.pedir(ruta, cuerpo, aviso); }

  async function refrescar() {
    var propuestas = await mandar("/api/cajero/solicitudes-cancelacion");
    if (propuestas) pintar("propuestas", propuestas.map(function (p) {
      return renglon([p.etiqueta, p.nombre_plato + " × " + cantPY(p.cantidad), p.mozo || "—", p.motivo || "sin motivo"].join(" · "), [
        Caja.boton("Aprobar", "btn-ghost px-2", async function () {
          hecho(await mandar("/api/solicitud-cancelacion/" + p.id_solicitud + "/resolver", { aprobar: true }), "Cancelaste " + p.nombre_plato + ".");
        }),
        Caja.boton("Rechazar", "btn-ghost px-2", async function () {
          hecho(await mandar("/api/solicitud-cancelacion/" + p.id_solicitud + "/resolver", { aprobar: false }), "Rechazaste la propuesta.");
        })]);
    }));
    var cancelaciones = await mandar("/api/cajero/cancelaciones-pendientes");
    if (cancelaciones) pintar("porReconciliar", cancelaciones.map(function (c) {
      var partes = [c.etiqueta, c.nombre_plato + " × " + cantPY(c.cantidad)];
      if (c.comensal) partes.push(c.comensal);
      partes.push(c.gasto_insumo_sugerido ? "cocina dice: se gastó" : "cocina dice: no se gastó");
      return renglon(partes.join(" · "), [
        Caja.boton("Se gastó (merma)", "btn-ghost px-2", async function () {
          hecho(await mandar("/api/linea/" + c.id_detalle + "/reconciliar", { gasto_insumo: true }), "Reconciliada como merma.");
        }),
        Caja.boton("Volvió al stock", "btn-ghost px-2", async function () {
          hecho(await mandar("/api/linea/" + c.id_detalle + "/reconciliar", { gasto_insumo: false }), "El insumo volvió al stock.");
        })]);
    }));
    var pendientes = await mandar("/api/cajero/reintegros-pendientes");
    if (pendientes) {
      pintar("noEntregados", pendientes.avisados.map(function (a) {
        var texto = [a.etiqueta, a.producto + " × " + cantPY(a.cantidad)];
        if (a.comensal) texto.push(a.comensal);
        return renglon("Cocina no lo entrega: " + texto.join(" · "), [
          Caja.boton("Reintegrar", "btn-ghost px-2", async function () {
            var cantidad = a.vendido_por === "kg" ? aCampoPY(a.cantidad).replace(",", ".") : a.cantidad;
            hecho(await mandar("/api/linea/" + a.id_detalle + "/reintegro", { cantidad: cantidad, idempotency_key: nuevaIdempotencyKey() }),
                  "Reintegraste " + a.producto + ": sacalo de la caja.");
          }),
          Caja.boton("No reintegrar", "btn-ghost px-2", async function () {
            var motivo = window.prompt("¿Por qué no se reintegra?");
            if (motivo === null) return;
            hecho(await mandar("/api/linea/" + a.id_detalle + "/no-reintegro", { motivo: motivo, idempotency_key: nuevaIdempotencyKey() }),
                  "Quedó anotado que no se reintegra.");
          })]);
      }));
      pintar("reintegrosAbiertos", pendientes.reintegros_sin_resolver.map(function (x) {
        var texto = [x.etiqueta, x.producto + " × " + cantPY(x.cantidad), gs(x.monto)];
        if (x.sugerencia_devuelto !== null) texto.push(x.sugerencia_devuelto ? "cocina dice: volvió" : "cocina dice: se gastó");
        return renglon("Reintegrado: " + texto.join(" · "), [
          Caja.boton("Volvió al stock", "btn-ghost px-2", async function () {
            hecho(await mandar("/api/reintegro/" + x.id_reintegro + "/resolver", { devuelto: true }), "Volvió al stock.");
          }),
          Caja.boton("Se perdió", "btn-ghost px-2", async function () {
            hecho(await mandar("/api/reintegro/" + x.id_reintegro + "/resolver", { devuelto: false }), "Anotado como merma.");
          })]);
      }));
    }
  }

  async function agotados() {
    var lista = await Caja.pedir("/api/cajero/avisos-agotado");
    var p = $("avisoAgotado");
    if (!lista) return;
    p.hidden = lista.length === 0;
    p.textContent = lista.length ? "Se agotó: " + lista.map(function (a) { return a.nombre_plato; }).join(", ") : "";
  }

  Caja.al("cambio", refrescar);
  refrescar();
  agotados();
  setInterval(refrescar, 10000);
  setInterval(agotados, 5000);
})();
