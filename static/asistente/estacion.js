// The station choice of the first product's two pages: which kitchen or bar
// station gets the product's tickets and shows it on its screen. Offered are
// the active stations; one is chosen for the owner when it is the only one,
// or when the products whose names share a word with the typed name (the
// server's station suggestions) all go to the same one, until the owner
// picks by hand. Without a station the product's lines reach no ticket and
// no kitchen screen, and the note says so.
//
//   var e = EstacionPrimerProducto.montar(select, nota, campoNombre, {comanda});
//   e.valor()   // the chosen station's id, or null
//
// comanda false: the product never goes to a ticket (bought ready-made),
// so the note says nothing about tickets.
(function () {
  "use strict";
  var C = PantallaComun, el = C.elemento;

  var SIN_ESTACION = "Sin estación, sus pedidos no se imprimen en ninguna comanda ni salen en ninguna pantalla de cocina.";
  var SIN_NINGUNA = "Todavía no hay estaciones: sus pedidos no se imprimen ni salen en ninguna pantalla de cocina. " +
    "Se crean en Administración, en Menú › Estaciones.";

  function normalizar(s) {
    return String(s || "").normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  // The station the named groups agree on, or null: a group counts when
  // its word is in the typed name, and its products' stations must all be
  // one and the same active station.
  function sugerida(grupos, nombre, activas) {
    var n = normalizar(nombre).trim();
    if (!n) return null;
    var elegida = null;
    for (var i = 0; i < grupos.length; i++) {
      var g = grupos[i];
      if (!g || typeof g.patron !== "string" || !g.patron || n.indexOf(g.patron) < 0) continue;
      var productos = Array.isArray(g.productos) ? g.productos : [];
      for (var k = 0; k < productos.length; k++) {
        var id = productos[k].id_estacion;
        if (id === null || id === undefined) continue;
        if (elegida !== null && elegida !== id) return null;
        elegida = id;
      }
    }
    return elegida !== null && activas.some(function (e) { return e.id === elegida; }) ? elegida : null;
  }

  function montar(select, nota, campoNombre, opciones) {
    var activas = [], grupos = [], aMano = false;
    var comanda = !opciones || opciones.comanda !== false;

    function pintarNota() {
      nota.textContent = !comanda ? "" : !activas.length ? SIN_NINGUNA : select.value ? "" : SIN_ESTACION;
      nota.hidden = !nota.textContent;
    }

    function proponer() {
      if (aMano || !activas.length) return;
      var id = activas.length === 1 ? activas[0].id : sugerida(grupos, campoNombre.value, activas);
      select.value = id === null ? "" : String(id);
      pintarNota();
    }

    async function cargar() {
      var r = await Promise.all([C.pedir("/api/admin/estaciones"), C.pedir("/api/admin/estaciones/sugerencias")]);
      if (!r[0].ok || !Array.isArray(r[0].datos)) {
        nota.textContent = "No se pudieron consultar las estaciones. " + C.motivo(r[0]);
        nota.hidden = false;
        return;
      }
      activas = r[0].datos.filter(function (e) { return e.activo === 1; });
      grupos = r[1].ok && Array.isArray(r[1].datos) ? r[1].datos : [];
      var antes = select.value;
      select.replaceChildren.apply(select, [el("option", null, "Sin estación")].concat(activas.map(function (e) {
        var o = el("option", null, e.nombre_interno);
        o.value = String(e.id);
        return o;
      })));
      select.firstChild.value = "";
      select.disabled = !activas.length;
      if (aMano) select.value = antes;
      proponer();
      pintarNota();
    }

    select.addEventListener("change", function () {
      aMano = true;
      pintarNota();
    });
    campoNombre.addEventListener("input", proponer);
    cargar();

    return {
      valor: function () { return select.value ? Number(select.value) : null; }
    };
  }

  window.EstacionPrimerProducto = { montar: montar };
})();
