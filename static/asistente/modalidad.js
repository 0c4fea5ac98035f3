// The service-mode chooser of _modalidad.html: the two cards drawn from the
// fragment's template, the confirmation a change of mode asks for, and the
// one write of the setting. A card is marked only with a value the server
// answered: the caller marks it after saving.
(function () {
  "use strict";

  var AVISOS = {
    mostrador: "Vas a pasar a «En mostrador». Los platos que estaban listos sin entregar se dan por entregados a tu " +
      "nombre, y se cierran las cuentas que ya estaban cobradas. Eso no se deshace volviendo a «En mesa».",
    mesa: "Vas a pasar a «En mesa». Desde ahora un mozo tiene que confirmar cada entrega; hasta que lo haga, las " +
      "cuentas quedan abiertas. Lo que ya figura entregado queda entregado."
  };

  function valida(v) {
    return v === "mostrador" || v === "mesa" ? v : null;
  }

  function montar(contenedor, valor, alElegir) {
    var copia = document.getElementById("modalidadPlantilla").content.cloneNode(true);
    var tarjetas = Array.prototype.slice.call(copia.querySelectorAll("[data-modalidad]"));
    var caja = copia.querySelector(".mod-confirmar");
    var texto = caja.querySelector(".mod-confirmar-texto");
    var si = caja.querySelector('[data-confirmar-modalidad="si"]');
    var no = caja.querySelector('[data-confirmar-modalidad="no"]');
    contenedor.replaceChildren(copia);

    var actual = valida(valor);
    var esperando = null;
    var ocupada = false;

    function cerrar() {
      esperando = null;
      caja.hidden = true;
    }
    function pintar() {
      tarjetas.forEach(function (t) {
        var marcada = t.getAttribute("data-modalidad") === actual;
        t.setAttribute("aria-checked", marcada ? "true" : "false");
        t.querySelector(".mod-elegida").hidden = !marcada;
      });
    }
    function elegir(v) {
      if (ocupada || typeof alElegir !== "function") return;
      if (v === actual) return cerrar();
      if (actual === null) {
        cerrar();
        alElegir(v);
        return;
      }
      esperando = v;
      texto.textContent = AVISOS[v];
      caja.hidden = false;
      si.focus();
    }

    tarjetas.forEach(function (t) {
      var v = t.getAttribute("data-modalidad");
      t.addEventListener("click", function () { elegir(v); });
      t.addEventListener("keydown", function (e) {
        if (e.key !== "Enter" && e.key !== " ") return;
        e.preventDefault();
        elegir(v);
      });
    });
    si.addEventListener("click", function () {
      var v = esperando;
      cerrar();
      if (v && typeof alElegir === "function") alElegir(v);
    });
    no.addEventListener("click", cerrar);
    pintar();

    return {
      marcar: function (v) {
        actual = valida(v);
        cerrar();
        pintar();
      },
      ocupado: function (si) {
        ocupada = !!si;
        tarjetas.forEach(function (t) {
          if (ocupada) t.setAttribute("aria-disabled", "true");
          else t.removeAttribute("aria-disabled");
        });
      }
    };
  }

  async function guardar(valor) {
    try {
      var r = await api("/api/config", { method: "POST", body: JSON.stringify({ modalidad_atencion: valor }) });
      var d = {};
      try { d = (await r.json()) || {}; } catch (e) {}
      if (r.ok) return { ok: true, error: "", valor: d.modalidad_atencion === undefined ? null : d.modalidad_atencion };
      return { ok: false, error: typeof d.error === "string" && d.error ? d.error : describirFalla(r), valor: null };
    } catch (e) {
      var t = describirFalla(e);
      mostrarAvisoSistema("conexion", t);
      return { ok: false, error: t, valor: null };
    }
  }

  window.Modalidad = { montar: montar, guardar: guardar };
})();
