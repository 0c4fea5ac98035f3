// The tables board of /cajero: one card for every table of the local and
// every open account, with what each owes and what it waits for; a card
// tapped opens its bill (cuenta.js). Also the search by table, account
// number or name, and the bill by its account number. The board is one
// request, read every 10 s and again at once after any change.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var estado = Caja.estado;
  var aviso = $("avisoCaja");

  var TEXTOS = {
    sinCuenta: "Libre",
    faltaCobrar: function (n) { return "Falta cobrar " + gs(n); },
    faltaEntregar: function (n) { return n + (n === 1 ? " plato por entregar" : " platos por entregar"); },
    llama: "Llama al mozo",
    pidioCuenta: "Pidió la cuenta",
    abiertaSinPendientes: "Al día"
  };

  function carta(t) {
    var c = circuloMesa(t);
    var li = P.elemento("li", "caj-carta");
    li.setAttribute("data-sesion", t.id_sesion === null ? "" : String(t.id_sesion));
    li.setAttribute("data-estado", c.estado);
    li.setAttribute("data-urgencia", String(c.urgencia));
    if (t.id_sesion !== null && estado.cuenta && estado.cuenta.id_sesion === t.id_sesion) li.setAttribute("aria-current", "true");
    li.appendChild(P.elemento("div", "caj-carta-titulo", t.etiqueta));
    if (t.abierta) {
      var quien = [t.responsable || "sin mozo"];
      if (t.minutos_abierta) quien.push(t.minutos_abierta + " min");
      var fila = P.elemento("div", "caj-fila caj-sub");
      fila.append(P.elemento("span", "caj-texto", quien.join(" · ")), P.elemento("span", "caj-monto caj-carta-total", gs(t.total)));
      li.appendChild(fila);
    }
    var ul = P.elemento("ul", "caj-carta-lineas");
    lineasCirculo(c, TEXTOS).forEach(function (l) {
      var x = P.elemento("li", null, l.texto);
      x.setAttribute("data-clave", l.clave);
      ul.appendChild(x);
    });
    li.appendChild(ul);
    if (t.id_sesion !== null) {
      li.tabIndex = 0;
      li.setAttribute("role", "button");
      li.setAttribute("aria-label", "Ver la cuenta de " + t.etiqueta);
    }
    return li;
  }

  function pintar() {
    var ul = $("tablero");
    ul.replaceChildren.apply(ul, estado.cartas.map(carta));
    $("tableroVacio").hidden = estado.cartas.length > 0;
  }

  // A change during a reading reads once more when it ends: that reading
  // may have started before the change was written.
  var leyendo = null, otraVez = false;
  function refrescar() {
    if (leyendo) { otraVez = true; return leyendo; }
    leyendo = (async function () {
      do {
        otraVez = false;
        var cartas = await Caja.pedir("/api/cajero/mesas", undefined, aviso);
        if (cartas) {
          estado.cartas = cartas;
          pintar();
          Caja.anunciar("tablero", cartas);
        }
      } while (otraVez);
    })().finally(function () { leyendo = null; });
    return leyendo;
  }

  function abrir(e) {
    var li = e.target.closest("li[data-sesion]");
    if (!li || !li.getAttribute("data-sesion")) return;
    if (e.type === "keydown" && e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    CajaCuenta.elegir(Number(li.getAttribute("data-sesion")));
  }
  $("tablero").addEventListener("click", abrir);
  $("tablero").addEventListener("keydown", abrir);
  // The selected card shows as such.
  Caja.al("cuenta", function () { pintar(); });
  Caja.al("cambio", refrescar);

  var espera = null;
  $("buscar").addEventListener("input", function (e) {
    clearTimeout(espera);
    espera = setTimeout(async function () {
      var r = await Caja.pedir("/api/cajero/buscar?q=" + encodeURIComponent(e.target.value), undefined, aviso);
      if (!r) return;
      var ul = $("resultados");
      ul.replaceChildren.apply(ul, r.map(function (x) {
        var li = P.elemento("li", "caj-resultado", x.etiqueta + (x.comensal ? " · " + x.comensal : ""));
        if (x.id_sesion !== null) {
          li.appendChild(Caja.boton("Ver cuenta", "btn-ghost px-2", function () { CajaCuenta.elegir(x.id_sesion); }));
        }
        return li;
      }));
    }, 250);
  });

  $("formNumeroCuenta").addEventListener("submit", async function (e) {
    e.preventDefault();
    var n = $("numeroCuenta").value.trim();
    if (!/^\d+$/.test(n)) { P.avisar(aviso, "Escribí el número de la cuenta", true); return; }
    var c = await Caja.pedir("/api/cuenta/" + n, undefined, aviso, "");
    if (c) CajaCuenta.mostrar(c);
  });

  window.CajaTablero = { refrescar: refrescar };
  refrescar();
  setInterval(refrescar, 10000);
})();
