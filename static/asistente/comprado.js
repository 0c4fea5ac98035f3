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

  var form = $("rvForm");
  form.addEventListener("input", pintar);
  form.addEventListener("reventa-guardada", function (e) {
    pintar();
    if (e.detail && e.detail.ingrediente_creado === true) {
      location.href = "/puesta-en-marcha";
      return;
    }
    $("pbVolver").hidden = false;
  });
  pintar();
})();
