// The stock-count screen of /conteo: its own login, resuming the person's
// open count or starting one, the sheet with one field a line (each saved
// when it is left) and the sending for review. The address
// "/conteo?sesion=N" is the only tie between the requests. Readers,
// formats, dialogs and the session in the browser are the frame's, with the
// staff screens' shared helpers and login door (static/pantallas/);
// ingredient names and server texts go in through textContent only.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };
  var YA_ENVIADO = "Este conteo ya fue enviado a revisión";
  // The count routes' roles: a cook's session (or a station) leads only to
  // refusals here.
  var CUENTAN = ["mozo", "cajero", "admin", "gerencia"];
  var SOLO_ELLOS = "El conteo lo hacen mozo, cajero, gerencia o admin.";

  var conteo = null;     // {id, lineas: Map id_linea → line} of the sheet on screen
  var reintento = null;  // what the message line's button does

  // ---- requests

  var C = PantallaComun;
  var errorDe = C.errorDe, motivo = C.motivo, elemento = C.elemento;

  // The frame's api would leave for /login on an answer 401; this screen
  // has its own door, so it shows the form again instead.
  async function mandar(ruta, opciones) {
    var o = Object.assign({ signal: AbortSignal.timeout(10000) }, opciones || {});
    o.headers = { "Content-Type": "application/json" };
    var t = token();
    if (t) o.headers["X-Auth-Token"] = t;
    var r = await fetch(ruta, o);
    if (r.status === 401) volverAEntrar(describirFalla(r));
    return r;
  }
  function pedir(ruta, opciones) { return C.pedir(ruta, opciones, mandar); }
  function enviar(ruta, cuerpo) { return C.enviar(ruta, cuerpo, mandar); }

  // A refusal says what to change; anything else (no answer, a failure of
  // the server) may pass by itself and is offered again.
  function esRechazo(res) {
    return !res.red && res.estado >= 400 && res.estado < 500 && errorDe(res) !== null;
  }

  // ---- what is on screen

  function decir(texto, accion, etiqueta) {
    $("mensajeConteo").textContent = texto || "";
    reintento = accion || null;
    $("btnReintentar").textContent = etiqueta || "Reintentar";
    $("btnReintentar").hidden = !accion;
  }
  $("btnReintentar").addEventListener("click", function () {
    var accion = reintento;
    decir("");
    if (accion) accion();
  });

  function mostrar(seccion) {
    ["ingreso", "inicio", "hoja"].forEach(function (s) { $(s).hidden = s !== seccion; });
    $("btnSalir").hidden = seccion === "ingreso";
    $("btnComentario").hidden = seccion === "ingreso";
  }

  function direccion(id) {
    history.replaceState(history.state, "", id === null ? "/conteo" : "/conteo?sesion=" + id);
  }

  function sesionDeDireccion() {
    var s = new URLSearchParams(location.search).get("sesion");
    return s !== null && /^\d+$/.test(s) ? s : null;
  }

  // ---- starting or resuming

  async function iniciar() {
    var id = sesionDeDireccion();
    if (id !== null) return abrirConteo(id);
    return buscarConteo("");
  }

  // The start stays disabled until the server says whether the person has a
  // count open, which is resumed rather than a second one started.
  async function buscarConteo(mensaje) {
    mostrar("inicio");
    $("btnEmpezar").disabled = true;
    decir(mensaje);
    var res = await pedir("/api/conteo/en-curso");
    if (res.estado === 401) return;
    if (!res.ok || !res.datos || typeof res.datos !== "object") {
      if (esRechazo(res)) {
        mostrar(null);
        decir(errorDe(res));
      } else {
        decir("No pude saber si ya tenés un conteo empezado. " + motivo(res), function () { buscarConteo(mensaje); });
      }
      return;
    }
    var id = res.datos.id_sesion;
    if (id === null || id === undefined) {
      $("btnEmpezar").disabled = false;
      return;
    }
    decir("");
    direccion(id);
    return abrirConteo(String(id));
  }

  async function empezar() {
    $("btnEmpezar").disabled = true;
    decir("");
    var res = await enviar("/api/conteo", { nota: $("notaConteo").value.trim() });
    if (res.estado === 401) return;
    if (res.red) {
      // The count may have been made all the same: asking first keeps a
      // second tap from opening another one.
      return buscarConteo("No pude confirmar que el conteo empezó. " + describirFalla(res.falla));
    }
    if (res.estado !== 201 || !res.datos || res.datos.id_sesion === null || res.datos.id_sesion === undefined) {
      $("btnEmpezar").disabled = false;
      decir(motivo(res));
      return;
    }
    $("notaConteo").value = "";
    direccion(res.datos.id_sesion);
    return abrirConteo(String(res.datos.id_sesion));
  }
  $("btnEmpezar").addEventListener("click", empezar);

  function irAMiConteo() {
    direccion(null);
    buscarConteo("");
  }

  async function abrirConteo(id) {
    mostrar(null);
    decir("Trayendo la planilla del conteo #" + id + "…");
    var res = await pedir("/api/conteo/" + id + "/lineas");
    if (res.estado === 401) return;
    if (!res.ok || !Array.isArray(res.datos)) {
      if (esRechazo(res)) decir(errorDe(res), irAMiConteo, "Ir a mi conteo");
      else decir("No pude traer la planilla del conteo #" + id + ". " + motivo(res), function () { abrirConteo(id); });
      return;
    }
    decir("");
    armarPlanilla(id, res.datos);
    mostrar("hoja");
  }

  // ---- the sheet

  // Built apart and put in the page at once: a sheet of hundreds of lines
  // is one insertion, not one per line.
  function armarPlanilla(id, filas) {
    var c = { id: id, lineas: new Map() };
    var lista = elemento("ul", "cnt-lista");
    filas.forEach(function (f) {
      var clave = String(f.id_linea);
      var li = elemento("li", "cnt-linea");
      var nombre = elemento("div", "");
      var etiqueta = elemento("label", "cnt-nombre", f.ingrediente);
      etiqueta.htmlFor = "linea-" + clave;
      nombre.appendChild(etiqueta);
      nombre.appendChild(elemento("div", "cnt-unidad", f.unidad_medida));
      var campo = elemento("input", "input cnt-campo");
      campo.id = "linea-" + clave;
      campo.autocomplete = "off";
      campo.inputMode = f.unidad_medida === "unidad" ? "numeric" : "decimal";
      campo.setAttribute("data-linea", clave);
      campo.setAttribute("data-unidad", f.unidad_medida);
      campo.setAttribute("aria-describedby", "mensaje-" + clave);
      campo.value = aCampoPY(f.cantidad_observada);
      var mensaje = elemento("p", "cnt-mensaje");
      mensaje.id = "mensaje-" + clave;
      mensaje.setAttribute("data-mensaje-linea", clave);
      li.appendChild(nombre);
      li.appendChild(campo);
      li.appendChild(mensaje);
      lista.appendChild(li);
      c.lineas.set(clave, {
        id: clave, sesion: id, unidad: f.unidad_medida, campo: campo, mensaje: mensaje, boton: null,
        guardado: f.cantidad_observada === undefined ? null : f.cantidad_observada,
        version: 0, valor: null, porEnviar: false, enviando: null
      });
    });
    conteo = c;
    $("tituloHoja").textContent = "Conteo #" + id;
    $("planilla").replaceChildren(filas.length ? lista
      : elemento("p", "", "Este conteo no tiene ingredientes: no había ninguno activo cuando empezó."));
  }

  function marcar(l, estado, texto, conReintento) {
    if (estado) l.campo.setAttribute("data-estado", estado);
    else l.campo.removeAttribute("data-estado");
    l.mensaje.textContent = texto || "";
    if (estado) l.mensaje.setAttribute("data-estado", estado);
    else l.mensaje.removeAttribute("data-estado");
    if (conReintento && !l.boton) {
      l.boton = elemento("button", "btn-ghost cnt-reintentar", "Reintentar");
      l.boton.type = "button";
      l.boton.setAttribute("data-reintentar", l.id);
      l.mensaje.parentNode.appendChild(l.boton);
    }
    if (l.boton) l.boton.hidden = !conReintento;
  }

  function dejarLinea(l) {
    l.version++;
    var leido = leerCantidadPY(l.campo.value, l.unidad);
    l.porEnviar = leido.valor !== undefined;
    if (leido.vacio) {
      marcar(l, null, l.guardado === null ? ""
        : "Vacío no se guarda: queda lo último guardado, " + cantPY(l.guardado) + " " + l.unidad + ".");
      return;
    }
    if (leido.error) {
      marcar(l, "error", leido.error);
      return;
    }
    l.valor = leido.valor;
    guardar(l);
  }

  // One request of a line at a time and the newest value last, so the
  // server keeps what was typed last and an older answer never shows over
  // a newer typing.
  function guardar(l) {
    if (l.enviando) return l.enviando;
    l.enviando = (async function () {
      try {
        while (l.porEnviar) {
          l.porEnviar = false;
          var version = l.version;
          var valor = l.valor;
          marcar(l, "guardando", "Guardando…");
          // Decimal text: the server refuses a JSON number with a fraction.
          var res = await enviar("/api/conteo/" + l.sesion + "/linea/" + l.id, { cantidad: valor });
          if (res.ok && res.datos) l.guardado = res.datos.cantidad_observada;
          if (res.estado === 401 || l.version !== version) continue;
          mostrarGuardado(l, res);
        }
      } finally {
        l.enviando = null;
      }
    })();
    return l.enviando;
  }

  function mostrarGuardado(l, res) {
    if (res.ok && res.datos) {
      // What the server keeps, in the form a field reads back.
      if (document.activeElement !== l.campo) l.campo.value = aCampoPY(res.datos.cantidad_observada);
      marcar(l, "guardado", "Guardado");
    } else if (esRechazo(res)) {
      marcar(l, "error", errorDe(res));
    } else {
      marcar(l, "error", (res.red ? "No pude confirmar que se guardó. " : "No se guardó. ") + motivo(res), true);
    }
  }

  $("planilla").addEventListener("change", function (e) {
    var campo = e.target;
    if (!conteo || !campo.hasAttribute("data-linea")) return;
    var l = conteo.lineas.get(campo.getAttribute("data-linea"));
    if (l) dejarLinea(l);
  });
  $("planilla").addEventListener("click", function (e) {
    var b = e.target.closest("[data-reintentar]");
    var l = b && conteo ? conteo.lineas.get(b.getAttribute("data-reintentar")) : null;
    if (!l || l.valor === null) return;
    l.porEnviar = true;
    guardar(l);
  });

  // ---- sending for review

  var mandando = false;
  $("btnEnviar").addEventListener("click", async function () {
    var c = conteo;
    if (!c || mandando) return;
    mandando = true;
    $("btnEnviar").disabled = true;
    try {
      // A line left just before the tap is still on its way.
      await Promise.all(Array.from(c.lineas.values(), function (l) { return l.enviando; }).filter(Boolean));
      var errores = 0;
      c.lineas.forEach(function (l) { if (l.campo.getAttribute("data-estado") === "error") errores++; });
      var opciones = {};
      if (errores) {
        opciones.cuerpo = errores === 1 ? "Hay 1 línea con error: lo que escribiste ahí no se guardó."
          : "Hay " + errores + " líneas con error: lo que escribiste ahí no se guardó.";
      }
      if (await confirmarDialogoPY("¿Mandás el conteo a revisión? Después ya no se puede cambiar.", opciones)) await cerrar(c);
    } finally {
      mandando = false;
      $("btnEnviar").disabled = false;
    }
  });

  async function cerrar(c) {
    decir("Mandando el conteo #" + c.id + " a revisión…");
    var res = await enviar("/api/conteo/" + c.id + "/cerrar");
    if (res.estado === 401) return;
    if (res.ok && res.datos) return enviado(c, res.datos.contadas, res.datos.total);
    if (errorDe(res) === YA_ENVIADO) {
      // Sent already, by a request whose answer was lost or from another
      // tab: the sheet, readable in every state, says how it went.
      var hoja = await pedir("/api/conteo/" + c.id + "/lineas");
      if (hoja.estado === 401) return;
      if (hoja.ok && Array.isArray(hoja.datos)) {
        return enviado(c, hoja.datos.filter(function (f) {
          return f.cantidad_observada !== null && f.cantidad_observada !== undefined;
        }).length, hoja.datos.length);
      }
    }
    if (esRechazo(res)) decir(errorDe(res));
    else decir((res.red ? "No pude confirmar que el conteo se mandó. " : "No se mandó el conteo. ") + motivo(res),
               function () { cerrar(c); });
  }

  function enviado(c, contadas, total) {
    if (conteo === c) {
      conteo = null;
      $("planilla").replaceChildren();
    }
    direccion(null);
    mostrar("inicio");
    $("btnEmpezar").disabled = false;
    decir("Conteo #" + c.id + " enviado a revisión: " + contadas + " de " + total + " contadas.");
  }

  // ---- login and leaving

  function volverAEntrar(texto) {
    clearAuth();
    conteo = null;
    $("planilla").replaceChildren();
    mostrar("ingreso");
    decir(texto);
    $("ingresoNombre").focus();
  }

  // The count stays on the server; whoever enters next finds their own.
  $("btnSalir").addEventListener("click", function () {
    direccion(null);
    volverAEntrar("");
  });

  PuertaIngreso.abrir({
    // No chosen screen: the one an administrator chose at the login page
    // would otherwise become this one and send them here from the others.
    pantalla: null,
    roles: CUENTAN,
    sinRol: SOLO_ELLOS,
    alEntrar: function () {
      decir("");
      iniciar();
    }
  });

  if (token() && CUENTAN.indexOf(rol()) >= 0) {
    iniciar();
  } else {
    // A session of another role (a cook's, kept for the station screen
    // of this device) stays as it is: whoever counts enters here.
    mostrar("ingreso");
    if (token()) decir(SOLO_ELLOS);
    $("ingresoNombre").focus();
  }
})();
