// /asistente/modalidad: reads how the restaurant serves and offers the two
// cards only once it knows; a choice is marked with what the server saved.
(function () {
  "use strict";
  if (!requiereLogin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun;
  var tarjetas = $("modalidadTarjetas"), estado = $("modalidadEstado"), reintentar = $("modalidadReintentar");
  var lectura = 0;
  var selector = null;

  async function elegir(valor) {
    selector.ocupado(true);
    var r = await Modalidad.guardar(valor);
    selector.ocupado(false);
    if (!r.ok) return Asistente.decir(estado, r.error + " No se guardó: probá de nuevo.", true);
    selector.marcar(r.valor);
    Asistente.decir(estado, "Listo: tu local atiende " + (r.valor === "mostrador" ? "en mostrador" : "en mesa") +
      ". Volvé a la lista cuando quieras.");
  }

  async function leer() {
    var esta = ++lectura;
    var res = await C.pedir("/api/config");
    if (esta !== lectura) return;
    if (!res.ok) {
      selector = null;
      tarjetas.replaceChildren();
      Asistente.decir(estado, C.motivo(res) + " No se puede elegir hasta poder leer cómo atiende tu local.", true);
      reintentar.hidden = false;
      return;
    }
    var d = res.datos && typeof res.datos === "object" ? res.datos : {};
    Asistente.decir(estado, "");
    reintentar.hidden = true;
    selector = Modalidad.montar(tarjetas, d.modalidad_atencion, elegir);
  }

  reintentar.addEventListener("click", leer);
  window.addEventListener("pageshow", function (e) { if (e.persisted) leer(); });
  leer();
})();
