// /asistente/producto/comprado: the preview beside the resale form, drawn
// again on every input and after a save, and where the page goes once the
// form saved. The form itself sends and checks everything.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var K = CostosPrimerProducto;

  function monto(campo) {
    var l = leerMontoPY(campo.value);
    return l.valor === undefined ? null : l.valor;
  }

  function pintar() {
    var nombre = $("rvNombre").value.trim();
    var p = monto($("rvPrecio")), c = monto($("rvCosto"));
    var g = p !== null && c !== null ? p - c : null;
    $("pbIniciales").textContent = K.iniciales(nombre);
    $("pbNombre").textContent = nombre || "Tu producto";
    $("pbPrecioGrande").textContent = gs(p === null ? 0 : p);
    $("pbPrecio").textContent = gs(p === null ? 0 : p);
    $("pbCosto").textContent = "− " + gs(c === null ? 0 : c);
    var ganancia = $("pbGanancia");
    ganancia.textContent = K.textoGanancia(g, gs);
    ganancia.classList.toggle("as-mal", g !== null && g < 0);
    $("pbMargen").textContent = K.textoMargen(g, p);
    $("pbPerdida").hidden = !(g !== null && g < 0);
  }

  var estacion = EstacionPrimerProducto.montar($("pbEstacion"), $("pbEstacionNota"), $("rvNombre"), { comanda: false });

  // The resale route takes no station: the chosen one is set once the
  // product exists. A refusal keeps the page here, saying so.
  async function ponerEstacion(idProducto) {
    var id = estacion.valor();
    if (id === null || idProducto === null || idProducto === undefined) return true;
    var res = await PantallaComun.pedir("/api/admin/productos/" + encodeURIComponent(idProducto),
                                        { method: "PUT", body: JSON.stringify({ id_estacion: id }) });
    if (res.ok) return true;
    Asistente.decir($("pbError"), "El producto quedó guardado, pero sin estación: " + PantallaComun.motivo(res) +
      " La elegís después en Administración, en Menú.", true);
    return false;
  }

  var form = $("rvForm");
  form.addEventListener("input", pintar);
  form.addEventListener("input", function () { Asistente.decir($("pbError"), ""); });
  form.addEventListener("reventa-guardada", async function (e) {
    pintar();
    var bien = await ponerEstacion(e.detail ? e.detail.id_producto : null);
    if (bien && e.detail && e.detail.ingrediente_creado === true) {
      location.href = "/puesta-en-marcha";
      return;
    }
    $("pbVolver").hidden = false;
  });
  pintar();
})();
