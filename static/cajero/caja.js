// What the cash desk's modules on /cajero share: the page's state (the open
// shift, the accounts, the selected bill), requests whose failure goes to a
// status line in Spanish, and the news one module gives the others when it
// changed something, so every part that shows it repaints at once:
//   "tablero" the board was read again (the cards): the bill takes its title
//   "cuenta"  a bill was chosen or read again: the board marks its card
//   "cambio"  something was written: the board, the bill and the lists reload
// The modules: turno.js (the bar), tablero.js (the board), cuenta.js (the
// bill and its corrections), cobro.js (charging), correcciones.js (what waits
// for the cashier), avisos.js (printing and backups), cierre.js (the
// closing document).
"use strict";

(function () {
  var P = PantallaComun;
  var oyentes = {};

  var estado = {
    turno: null,            // the open shift's row, or null
    cajasAbiertas: 0,
    abrioOtraPersona: null,
    cuentas: [],            // the active financial accounts
    cartas: [],             // the board's last reading
    cuenta: null,           // the selected bill
    etiquetaCuenta: null    // its title, as its card reads
  };

  function al(evento, f) { (oyentes[evento] = oyentes[evento] || []).push(f); }
  function anunciar(evento, datos) { (oyentes[evento] || []).forEach(function (f) { f(datos); }); }

  // A request reporting to a status line (PantallaComun.conAviso).
  function pedir(ruta, cuerpo, linea, exito) { return P.conAviso(linea, ruta, cuerpo, exito); }

  // An amount typed by the cashier: the number, or null with the reason.
  function monto(texto, linea) {
    var m = leerMontoPY(texto);
    if (m.error) { P.avisar(linea, m.error, true); return null; }
    return m.vacio ? 0 : m.valor;
  }

  function boton(texto, clase, alTocar) {
    var b = P.elemento("button", clase || "btn-ghost px-3", texto);
    b.type = "button";
    if (alTocar) b.addEventListener("click", alTocar);
    return b;
  }

  // The bill's title: the card's label when the bill came from the board,
  // else the table, else the account.
  function tituloDe(c) {
    var carta = estado.cartas.filter(function (t) { return t.id_sesion === c.id_sesion; })[0];
    if (carta && carta.etiqueta) return carta.etiqueta;
    if (c.mesa !== undefined && c.mesa !== null && c.tipo !== "llevar") return "Mesa " + c.mesa;
    return c.numero_cuenta ? "Cuenta #" + c.numero_cuenta : "Cuenta";
  }

  // The bill beside the board stays in view under the bar, whatever the
  // bar's height (its forms come and go with the shift).
  var barra = document.getElementById("barraTurno");
  if (barra && window.ResizeObserver) {
    new ResizeObserver(function () {
      document.documentElement.style.setProperty("--caj-barra", barra.offsetHeight + "px");
    }).observe(barra);
  }

  window.Caja = {
    estado: estado, al: al, anunciar: anunciar, pedir: pedir, monto: monto, boton: boton, tituloDe: tituloDe,
    $: function (id) { return document.getElementById(id); }
  };
})();
