// What the setup checklist shows for the facts the server measured, without
// touching the page: the headline, the large card, the rows and what an
// exit asks first. `hechos` is the answer's object, or null without a
// reading (then nothing is ticked and nothing is claimed missing).
// Loaded by /puesta-en-marcha as the global HechosPuesta and by node's
// tests as a module.
(function (raiz, fabrica) {
  var m = fabrica();
  if (typeof module === "object" && module.exports) module.exports = m;
  else raiz.HechosPuesta = m;
})(this, function () {
  "use strict";

  function si(hechos, clave) {
    return !!hechos && hechos[clave] === true;
  }

  var PILDORAS = [
    { clave: "usuario_y_local", texto: "Usuario y local", enlace: null, cuenta: true },
    { clave: "formas_de_cobro", texto: "Formas de cobro", enlace: "/asistente/cobros", cuenta: true },
    { clave: "plato_vendible", texto: "Primer producto", enlace: "/asistente/producto", cuenta: true },
    { clave: "equipo", texto: "Tu equipo", enlace: "/asistente/equipo", cuenta: false }
  ];

  var PASOS = [
    { clave: "formas_de_cobro", titulo: "Revisá cómo cobrás",
      texto: "Efectivo, tarjeta, transferencia: dejá las que usás en tu local. Se hace en un minuto.",
      boton: "Revisar las formas de cobro", enlace: "/asistente/cobros" },
    { clave: "plato_vendible", titulo: "Cargá tu primer producto",
      texto: "Sin un producto no hay qué vender. Con uno alcanza para empezar; el resto lo sumás después.",
      boton: "Cargar mi primer producto", enlace: "/asistente/producto" }
  ];

  var FILAS = [
    { clave: "modalidad_elegida", titulo: "Elegí cómo atiende tu local",
      pendiente: "En mostrador o en mesa. Hace falta antes de empezar; lo podés cambiar después en Administración.",
      hecho: "Ya elegiste cómo atiende tu local. Lo podés cambiar en Administración.",
      boton: "Elegir", enlace: "/asistente/modalidad" },
    { clave: "cliente_por_qr", titulo: "Probá con tu celular",
      pendiente: "Un minuto. Hacelo antes de imprimir los QR.",
      hecho: "Ya entró un cliente desde su celular.",
      boton: "Probar", enlace: "/probar-celular" },
    { clave: "qr_origen", titulo: "Imprimí los QR de las mesas",
      pendiente: "Pegá uno en cada mesa: el cliente pide desde el celular.",
      hecho: "Ya guardaste la dirección de los QR. No podemos saber si ya los imprimiste.",
      boton: "Ver mesas", enlace: "/admin?desde=puesta-en-marcha#local/salon" },
    { clave: null, titulo: "Que tu personal entre fácil",
      pendiente: "Cada celular lee un QR una sola vez y entra, sin tipear direcciones.",
      hecho: null,
      boton: "Vincular celulares", enlace: "/admin/aparatos" },
    { clave: "respaldo_escribible", titulo: "Guardá una copia fuera de la PC",
      pendiente: "Un pendrive alcanza. Si la PC se rompe, lo salva todo.",
      hecho: "La carpeta de copias está elegida y se puede escribir en ella.",
      boton: "Elegir carpeta", enlace: "/admin?desde=puesta-en-marcha#local/datos" }
  ];

  function titular(hechos) {
    var listo = si(hechos, "usuario_y_local") && si(hechos, "formas_de_cobro") && si(hechos, "plato_vendible");
    return listo ? { eyebrow: "Tu local está listo", titulo: "Ya podés vender" }
      : { eyebrow: "Tu local se está armando", titulo: "Falta poco para vender" };
  }

  // The first missing step, or the cash drawer's card (`salida`: its button
  // is an exit, checked before it navigates).
  function tarjeta(hechos) {
    if (hechos) {
      for (var i = 0; i < PASOS.length; i++) {
        var p = PASOS[i];
        if (!si(hechos, p.clave)) {
          return { eyebrow: "Lo que sigue", titulo: p.titulo, texto: p.texto, boton: p.boton, enlace: p.enlace,
                   salida: false };
        }
      }
    }
    if (si(hechos, "caja_abierta")) {
      return { eyebrow: "Caja abierta", titulo: "La caja de hoy está abierta",
               texto: "Ya podés cobrar. Cuando termines el día, la cerrás desde la caja.", boton: "Ir a vender",
               enlace: "/cajero", salida: true };
    }
    return { eyebrow: "Lo único que falta para cobrar", titulo: "Abrí la caja de hoy",
             texto: "Contás el efectivo con el que empezás y ya podés cobrar. Se hace en un minuto.",
             boton: "Abrir la caja y vender", enlace: "/cajero", salida: true };
  }

  function pildoras(hechos) {
    return PILDORAS.map(function (p) {
      return { clave: p.clave, texto: p.texto, enlace: p.enlace, hecho: si(hechos, p.clave) };
    });
  }

  // Each row with its state: 'hecho', 'pendiente', or 'consejo' for the one
  // no fact measures.
  function filas(hechos) {
    return FILAS.map(function (f, i) {
      var estado = f.clave === null ? "consejo" : si(hechos, f.clave) ? "hecho" : "pendiente";
      return { numero: i + 1, clave: f.clave, titulo: f.titulo, texto: estado === "hecho" ? f.hecho : f.pendiente,
               boton: f.boton, enlace: f.enlace, estado: estado };
    });
  }

  // What a click on an exit does first: 'modalidad' (the mode is not chosen:
  // stay and say so), 'confirmar' with the confirmation's text, or nothing.
  // Without a reading nothing blocks.
  function alSalir(hechos) {
    if (!hechos) return null;
    if (hechos.modalidad_elegida === false) return { tipo: "modalidad" };
    var faltan = PILDORAS.filter(function (p) { return p.cuenta && !si(hechos, p.clave); })
      .map(function (p) { return p.texto.toLowerCase(); });
    if (!faltan.length) return null;
    return { tipo: "confirmar",
             texto: "Todavía te falta para vender: " + faltan.join(", ") + ". Podés seguir igual y completarlo después." };
  }

  // The facts that the server counts for "what is missing for the first
  // day" (the administration page's notice), named as the page shows
  // them: pills first, then rows.
  var DEL_PRIMER_DIA = [
    ["usuario_y_local", "usuario y local"], ["formas_de_cobro", "formas de cobro"], ["plato_vendible", "primer producto"],
    ["equipo", "tu equipo"], ["modalidad_elegida", "cómo atiende tu local"], ["cliente_por_qr", "probar con tu celular"],
    ["qr_origen", "la dirección de los QR"], ["respaldo_escribible", "la carpeta de copias"]
  ];

  // "Para el primer día todavía falta: …", or null when nothing counted is
  // missing or there is no reading.
  function faltaParaElDia(hechos) {
    if (!hechos) return null;
    var faltan = DEL_PRIMER_DIA.filter(function (f) { return !si(hechos, f[0]); }).map(function (f) { return f[1]; });
    if (!faltan.length) return null;
    var lista = faltan.length === 1 ? faltan[0] : faltan.slice(0, -1).join(", ") + " y " + faltan[faltan.length - 1];
    return "Para el primer día todavía falta: " + lista + ".";
  }

  return { titular: titular, tarjeta: tarjeta, pildoras: pildoras, filas: filas, alSalir: alSalir, faltaParaElDia: faltaParaElDia };
});
