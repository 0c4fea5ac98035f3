// Print notices and the backup warning on /cajero: the tickets that did not
// come out, each with "Ya salió" and "Reimprimir", and what needs attention
// in the backups.
"use strict";

(function () {
  if (!requiereLogin()) return;
  var $ = Caja.$;
  var P = PantallaComun;
  var seccion = $("avisosImpresion");
  var lista = $("listaAvisos");
  var TIPOS = { comanda: "Comanda", cuenta: "Cuenta", cobro: "Recibo", cierre: "Cierre" };

  function titulo(a) {
    var partes = [(TIPOS[a.tipo] || a.tipo) + (a.numero != null ? " #" + a.numero : "")];
    if (a.nombre) partes.push(a.nombre);
    if (a.mesa) partes.push("Mesa " + a.mesa);
    return partes.join(" · ");
  }
  async function accion(a, que, boton) {
    boton.disabled = true;
    await Caja.pedir("/api/impresion/" + a.id + "/" + que, {}, $("avisoImpresion"), "");
    refrescar();
  }
  async function refrescar() {
    var r = await Caja.pedir("/api/impresion/avisos");
    if (!Array.isArray(r)) return;
    seccion.hidden = r.length === 0;
    lista.replaceChildren.apply(lista, r.map(function (a) {
      var li = P.elemento("li", "caj-fila caj-pendiente");
      li.setAttribute("data-trabajo", String(a.id));
      li.append(P.elemento("span", "caj-texto", titulo(a) + (a.motivo ? ": " + a.motivo : "")));
      [["ya-salio", "Ya salió"], ["reimprimir", "Reimprimir"]].forEach(function (b) {
        if (b[0] === "ya-salio" && a.estado === "retenido") return;
        var boton = Caja.boton(b[1], "btn-ghost px-2");
        boton.addEventListener("click", function () { accion(a, b[0], boton); });
        li.append(boton);
      });
      return li;
    }));
  }
  async function revisarBackup() {
    var r = await Caja.pedir("/api/backup/estado");
    var p = $("avisoBackup");
    if (!r) return;
    var atencion = r.salud === "atencion";
    p.hidden = !atencion;
    p.textContent = atencion ? "Atención con las copias de seguridad: " + (r.salud_motivo || "revisalas.") : "";
  }
  refrescar();
  revisarBackup();
  setInterval(refrescar, 10000);
  setInterval(revisarBackup, 60000);
})();
