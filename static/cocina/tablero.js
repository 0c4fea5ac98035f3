// What the station screen decides from the kitchen board, without touching
// the page: whose lines go where, how the cards are cut and coloured, when a
// card blinks, what the counts, the undo bar and the print notices say.
// Loaded by /cocina as the global TableroCocina and by node's tests as a
// module. Quantities are written by the `cant` function the caller passes
// (the page passes the frame's cantPY).
(function (raiz, fabrica) {
  var m = fabrica();
  if (typeof module === "object" && module.exports) module.exports = m;
  else raiz.TableroCocina = m;
})(this, function () {
  "use strict";

  var UMBRAL_ATENCION = 10;     // minutes: green below
  var UMBRAL_DEMORA = 20;       // minutes: red, "con demora" and blinking from here on
  var PARPADEO_MS = 25000;      // how long a card blinks once a line turns red
  var VENTANA_CANCELADA_MS = 15000;
  var MARGEN_RECARGA_MS = 50;
  var LINEAS_POR_TARJETA = 4;

  function plural(n, uno, varios) {
    return n + " " + (n === 1 ? uno : varios);
  }

  function nulo(v) {
    return v === undefined || v === null;
  }

  function minutosDe(linea) {
    var n = Number(linea && linea.minutos);
    return isFinite(n) ? n : 0;
  }

  function esCancelada(linea) {
    return linea.estado === "cancelado";
  }

  // A tablet without a station, and a dish of a product without one, take
  // every line as their own.
  function esMia(linea, miEstacion) {
    return nulo(miEstacion) || nulo(linea.id_estacion) || linea.id_estacion === miEstacion;
  }

  // The board split line by line: each account in my section with its lines
  // that are mine and in the other section with the rest, both in the
  // board's order; cancelled lines apart, each with its account.
  function repartir(comandas, miEstacion) {
    var mias = [], otras = [], canceladas = [];
    (comandas || []).forEach(function (grupo) {
      var mioS = [], otroS = [];
      (grupo.lineas || []).forEach(function (l) {
        if (esCancelada(l)) canceladas.push({ grupo: grupo, linea: l, mia: esMia(l, miEstacion) });
        else if (esMia(l, miEstacion)) mioS.push(l);
        else otroS.push(l);
      });
      if (mioS.length) mias.push(Object.assign({}, grupo, { lineas: mioS }));
      if (otroS.length) otras.push(Object.assign({}, grupo, { lineas: otroS }));
    });
    return { mias: mias, otras: otras, canceladas: canceladas };
  }

  function contarLineas(grupos) {
    return grupos.reduce(function (n, g) { return n + g.lineas.length; }, 0);
  }

  // Over the whole answer, whatever the station.
  function contar(comandas) {
    var c = { cuentas: 0, lineas: 0, demora: 0, canceladas: 0 };
    (comandas || []).forEach(function (grupo) {
      var lineas = grupo.lineas || [];
      if (lineas.length) c.cuentas++;
      lineas.forEach(function (l) {
        if (esCancelada(l) || l.agotada === true) {
          c.canceladas++;
          return;
        }
        c.lineas++;
        if (minutosDe(l) >= UMBRAL_DEMORA) c.demora++;
      });
    });
    return c;
  }

  function textosDeConteo(c) {
    var t = [plural(c.cuentas, "cuenta", "cuentas"),
             plural(c.lineas, "línea por preparar", "líneas por preparar")];
    if (c.demora > 0) t.push(c.demora + " con demora");
    if (c.canceladas > 0) t.push(plural(c.canceladas, "cancelada", "canceladas"));
    return t;
  }

  function tituloOtras(n) {
    return "Otras estaciones · " + plural(n, "línea", "líneas");
  }

  function tituloMia(miEstacion, nombres) {
    if (nulo(miEstacion)) return "Comandas";
    var n = nombres && Object.prototype.hasOwnProperty.call(nombres, miEstacion) ? nombres[miEstacion] : null;
    return "Mi estación · " + (n ? n : "sin nombre");
  }

  // The bottom bar: how many cards are queued and how many lie below what
  // the screen shows.
  function textoCola(tarjetas, abajo) {
    if (!tarjetas) return "Sin comandas pendientes";
    return plural(tarjetas, "tarjeta", "tarjetas") + " en la cola · " + abajo + " más abajo";
  }

  function color(minutos) {
    if (minutos >= UMBRAL_DEMORA) return "rojo";
    if (minutos >= UMBRAL_ATENCION) return "ambar";
    return "verde";
  }

  // The channel's name in capitals, left out when the label already begins
  // with it (an account without a table is already titled by its channel).
  function canalDeTarjeta(grupo) {
    if (nulo(grupo.canal) || grupo.canal === "") return null;
    var canal = String(grupo.canal);
    var etiqueta = String(nulo(grupo.etiqueta) ? "" : grupo.etiqueta);
    if (etiqueta.toUpperCase().indexOf(canal.toUpperCase()) === 0) return null;
    return canal.toUpperCase();
  }

  // An account cut into cards of at most four lines, in board order.
  function tarjetas(grupo) {
    var lineas = grupo.lineas || [];
    var total = Math.ceil(lineas.length / LINEAS_POR_TARJETA);
    var r = [];
    for (var i = 0; i < total; i++) {
      var suyas = lineas.slice(i * LINEAS_POR_TARJETA, (i + 1) * LINEAS_POR_TARJETA);
      var mayor = suyas.reduce(function (m, l) { return Math.max(m, minutosDe(l)); }, 0);
      r.push({
        grupo: grupo,
        lineas: suyas,
        titulo: String(nulo(grupo.etiqueta) ? "" : grupo.etiqueta),
        canal: canalDeTarjeta(grupo),
        sufijo: total > 1 ? " · " + (i + 1) + "/" + total : "",
        minutos: mayor,
        reloj: mayor + " min",
        leyenda: "Espera del plato más antiguo · " + plural(suyas.length, "línea", "líneas"),
        color: color(mayor)
      });
    }
    return r;
  }

  // Keeps, per line id, when this tablet first saw it red; a line that is
  // no longer red (or no longer on the board) forgets its start.
  function seguirRojas(rojasDesde, lineas, ahora) {
    var vistas = new Set();
    lineas.forEach(function (l) {
      if (minutosDe(l) < UMBRAL_DEMORA) return;
      vistas.add(l.id_detalle);
      if (!rojasDesde.has(l.id_detalle)) rojasDesde.set(l.id_detalle, ahora);
    });
    Array.from(rojasDesde.keys()).forEach(function (id) {
      if (!vistas.has(id)) rojasDesde.delete(id);
    });
  }

  function parpadea(lineas, rojasDesde, ahora) {
    return lineas.some(function (l) {
      return rojasDesde.has(l.id_detalle) && ahora - rojasDesde.get(l.id_detalle) < PARPADEO_MS;
    });
  }

  // How long until the first blinking card stops, or null.
  function finDeParpadeo(rojasDesde, ahora) {
    var menor = null;
    rojasDesde.forEach(function (desde) {
      var resta = desde + PARPADEO_MS - ahora;
      if (resta > 0 && (menor === null || resta < menor)) menor = resta;
    });
    return menor;
  }

  // Keeps when this tablet first showed each cancelled line; answers the
  // lines first shown now (whose tone is due) and the wait until the
  // longest open window ends plus the margin, or null.
  function seguirCanceladas(inicios, ids, ahora) {
    var nuevas = [];
    var presentes = new Set(ids);
    ids.forEach(function (id) {
      if (!inicios.has(id)) {
        inicios.set(id, ahora);
        nuevas.push(id);
      }
    });
    Array.from(inicios.keys()).forEach(function (id) {
      if (!presentes.has(id)) inicios.delete(id);
    });
    var mayor = null;
    inicios.forEach(function (desde) {
      var resta = desde + VENTANA_CANCELADA_MS - ahora;
      if (resta > 0 && (mayor === null || resta > mayor)) mayor = resta;
    });
    return { nuevas: nuevas, recarga: mayor === null ? null : mayor + MARGEN_RECARGA_MS };
  }

  function enVentana(inicios, id, ahora) {
    return inicios.has(id) && ahora - inicios.get(id) < VENTANA_CANCELADA_MS;
  }

  // The cancelled lines this tablet acknowledges by itself: its own
  // station's, whose window has ended, not already being sent, and only
  // when the server lets this session acknowledge.
  function porMarcarVistas(canceladas, inicios, enCurso, ahora, puede) {
    if (!puede) return [];
    return canceladas.filter(function (c) {
      var id = c.linea.id_detalle;
      return c.mia && inicios.has(id) && !enVentana(inicios, id, ahora) && !enCurso.has(id);
    }).map(function (c) { return c.linea.id_detalle; });
  }

  function textoLinea(l, cant) {
    return cant(l.agotada === true ? l.avisado : l.cantidad) + " × " + l.producto;
  }

  function insigniaModo(modo) {
    if (modo === "llevar") return "PARA LLEVAR";
    if (modo === "local") return "COMER AQUÍ";
    return null;
  }

  function avisado(l) {
    var n = Number(l.avisado);
    return isFinite(n) && n > 0;
  }

  // What the sold-out dialog says and whether it asks how many.
  function planAgotado(l) {
    if (l.pagada !== true) {
      return {
        texto: "Se cancela este pedido y el plato sale del menú del cliente hasta que la caja lo reactive.",
        pregunta: false
      };
    }
    return {
      texto: "Ya está cobrado: no se cancela. Se avisa a la caja para que lo reintegre, y el plato sale del menú del cliente hasta que la caja lo reactive.",
      pregunta: l.unidad !== "unidad" || Number(l.cantidad) > 1
    };
  }

  // "Terminado · 2 × Milanesa · Mesa 4 · hace 3 min"; null for an action
  // this screen does not know.
  function textoDeAccion(u, cant) {
    if (!u || typeof u !== "object") return null;
    var t;
    if (u.accion === "terminado_cocina") t = "Terminado · " + cant(u.cantidad) + " × " + u.producto;
    else if (u.accion === "entregado") t = "Entregado · " + cant(u.cantidad) + " × " + u.producto;
    else if (u.accion === "atendido") t = "Atendido · " + (u.comensal ? u.comensal : "La mesa");
    else return null;
    if (!nulo(u.etiqueta) && u.etiqueta !== "") t += " · " + u.etiqueta;
    if (!nulo(u.minutos)) t += " · hace " + u.minutos + " min";
    return t;
  }

  // The kitchen tickets of my station (all of them without a station).
  function avisosDeMiEstacion(avisos, miEstacion) {
    return (Array.isArray(avisos) ? avisos : []).filter(function (a) {
      return a && a.tipo === "comanda" && (nulo(miEstacion) || a.id_estacion === miEstacion);
    });
  }

  function textoDeAviso(a) {
    var motivo = nulo(a.motivo) ? "" : String(a.motivo);
    if (a.estado === "retenido") {
      var t = "La comanda " + a.numero + " espera a la impresora";
      if (a.reimpresion === true) t += " (reimpresión)";
      if (!nulo(a.mesa) && a.mesa !== "") t += " · Mesa " + a.mesa;
      return { titulo: t, detalle: a.nombre + (motivo ? ": " + motivo : ""), botones: [] };
    }
    if (a.estado === "fallo") {
      return { titulo: "La comanda " + a.numero + " no se imprimió", detalle: motivo, botones: ["reimprimir"] };
    }
    if (a.estado === "desconocido") {
      return { titulo: "No se sabe si salió la comanda " + a.numero, detalle: motivo, botones: ["reimprimir", "ya_salio"] };
    }
    return null;
  }

  // Time for everything the screen waits on; the tests drive the page's
  // timers, so nothing here reads the time any other way.
  var reloj = {
    ahora: function () { return Date.now(); },
    despues: function (ms, fn) { return setTimeout(fn, ms); },
    cancelar: function (id) { clearTimeout(id); }
  };

  return {
    UMBRAL_ATENCION: UMBRAL_ATENCION,
    UMBRAL_DEMORA: UMBRAL_DEMORA,
    PARPADEO_MS: PARPADEO_MS,
    VENTANA_CANCELADA_MS: VENTANA_CANCELADA_MS,
    MARGEN_RECARGA_MS: MARGEN_RECARGA_MS,
    LINEAS_POR_TARJETA: LINEAS_POR_TARJETA,
    plural: plural,
    esMia: esMia,
    repartir: repartir,
    contarLineas: contarLineas,
    contar: contar,
    textosDeConteo: textosDeConteo,
    tituloOtras: tituloOtras,
    tituloMia: tituloMia,
    textoCola: textoCola,
    color: color,
    tarjetas: tarjetas,
    seguirRojas: seguirRojas,
    parpadea: parpadea,
    finDeParpadeo: finDeParpadeo,
    seguirCanceladas: seguirCanceladas,
    enVentana: enVentana,
    porMarcarVistas: porMarcarVistas,
    textoLinea: textoLinea,
    insigniaModo: insigniaModo,
    avisado: avisado,
    planAgotado: planAgotado,
    textoDeAccion: textoDeAccion,
    avisosDeMiEstacion: avisosDeMiEstacion,
    textoDeAviso: textoDeAviso,
    reloj: reloj
  };
});
