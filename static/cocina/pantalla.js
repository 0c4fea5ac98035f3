// The station screen of /cocina: its login, the board drawn every 5 s, and
// the taps that finish, mark sold out, acknowledge and undo. What to show
// is decided by TableroCocina (tablero.js); requests, session, dialogs,
// number readers and formats are the frame's, with the staff screens'
// shared helpers and login door (static/pantallas/). Server texts go in
// through textContent only: diner labels, notes and product names are typed
// by customers and staff.
(function () {
  "use strict";
  var T = window.TableroCocina;
  var reloj = T.reloj;
  var $ = function (id) { return document.getElementById(id); };

  var estado = {
    miEstacion: null,
    puedeVista: false,
    nombres: {},
    rojasDesde: new Map(),
    inicioCancelada: new Map(),
    sonadas: new Set(),
    vistasEnCurso: new Set(),
    terminando: new Set(),
    tablero: null,          // the last board that loaded
    bannerDelTablero: false // the banner says the board failed
  };
  var agotadoAbierto = null; // {linea, plan} while the sold-out dialog is open
  var temporizadores = { ciclo: null, cancelada: null, parpadeo: null };

  // ---- banner and requests

  // With nothing else to say, the banner keeps saying what stays true (a
  // station that could not be read).
  var avisoFijo = "";
  function decir(texto) {
    $("banner").textContent = texto || avisoFijo;
    estado.bannerDelTablero = false;
  }

  var C = PantallaComun;
  var pedir = C.pedir, enviar = C.enviar, errorDe = C.errorDe, motivo = C.motivo, elemento = C.elemento;

  function boton(texto, clase, alTocar) {
    var b = elemento("button", clase || "btn-ghost", texto);
    b.type = "button";
    b.addEventListener("click", alTocar);
    return b;
  }

  // ---- the tone of a new cancellation

  var contextoAudio = null;
  function audio() {
    if (contextoAudio) return contextoAudio;
    var Contexto = window.AudioContext || window.webkitAudioContext;
    if (!Contexto) return null;
    try { contextoAudio = new Contexto(); } catch (e) { return null; }
    return contextoAudio;
  }
  // Browsers keep audio suspended until the first touch.
  document.addEventListener("pointerdown", function () {
    try {
      var c = audio();
      if (c && c.state === "suspended") c.resume().catch(function () {});
    } catch (e) {}
  });
  function sonar() {
    try {
      var c = audio();
      if (!c) return;
      var t = c.currentTime;
      var oscilador = c.createOscillator();
      var volumen = c.createGain();
      oscilador.type = "sine";
      oscilador.frequency.setValueAtTime(880, t);
      volumen.gain.setValueAtTime(0.0001, t);
      volumen.gain.exponentialRampToValueAtTime(0.25, t + 0.03);
      volumen.gain.exponentialRampToValueAtTime(0.0001, t + 0.4);
      oscilador.connect(volumen);
      volumen.connect(c.destination);
      oscilador.start(t);
      oscilador.stop(t + 0.45);
    } catch (e) {}
  }

  // ---- drawing the board

  function insignia(texto, clase) {
    return elemento("span", "badge " + (clase || "badge-muted"), texto);
  }

  function detalleDeLinea(l, conEstacion) {
    var d = elemento("div", "coc-detalle");
    d.appendChild(elemento("span", "", l.comensal));
    d.appendChild(elemento("span", "", l.minutos + " min"));
    var modo = T.insigniaModo(l.modo_preparacion);
    if (modo) d.appendChild(insignia(modo, "badge-primary"));
    if (l.apurado === true) {
      var apuro = elemento("span", "coc-apurado");
      apuro.title = "Apurado por el mozo";
      apuro.innerHTML = ico("reloj", { etiqueta: "Apurado por el mozo" });
      d.appendChild(apuro);
    }
    if (conEstacion && l.id_estacion !== null && l.id_estacion !== undefined &&
        Object.prototype.hasOwnProperty.call(estado.nombres, l.id_estacion)) {
      d.appendChild(insignia(estado.nombres[l.id_estacion], "badge-muted coc-estacion"));
    }
    return d;
  }

  function lineaDeTarjeta(l, grupo, otra) {
    var li = elemento("li", "coc-linea");
    li.setAttribute("data-linea", String(l.id_detalle));
    var cuerpo;
    if (l.agotada === true) {
      cuerpo = elemento("div", "coc-plato coc-agotada");
      cuerpo.title = "Agotado · Avisado a caja";
    } else {
      cuerpo = elemento("button", "coc-plato");
      cuerpo.type = "button";
      cuerpo.title = "Tocá el plato para terminarlo";
      cuerpo.addEventListener("click", function () { terminar(l); });
    }
    cuerpo.setAttribute("data-estado", String(l.estado));
    cuerpo.appendChild(elemento("div", "coc-nombre", T.textoLinea(l, cantPY)));
    cuerpo.appendChild(detalleDeLinea(l, otra));
    if (l.notas) cuerpo.appendChild(elemento("div", "coc-notas", l.notas));
    if (T.avisado(l)) cuerpo.appendChild(elemento("div", "coc-avisado", cantPY(l.avisado) + " avisado a caja: no se entrega"));
    li.appendChild(cuerpo);
    var acciones = elemento("div", "grid gap-1 content-start");
    if (l.agotada !== true) acciones.appendChild(boton("Agotado", "btn-ghost", function () { abrirAgotado(l, grupo); }));
    if (T.avisado(l)) acciones.appendChild(boton("Deshacer aviso", "btn-ghost", function () { deshacerAviso(l); }));
    if (acciones.childNodes.length) li.appendChild(acciones);
    return li;
  }

  function tarjetaElemento(t, otra, ahora) {
    var a = elemento("article", "coc-tarjeta" + (otra ? " coc-otra" : ""));
    a.setAttribute("data-color", t.color);
    a.setAttribute("data-sesion", String(t.grupo.id_sesion));
    if (T.parpadea(t.lineas, estado.rojasDesde, ahora)) a.classList.add("coc-parpadea");
    var cabeza = elemento("div", "coc-cabeza");
    var titulo = elemento("h3", "coc-titulo");
    titulo.appendChild(document.createTextNode(t.titulo));
    if (t.canal) {
      titulo.appendChild(document.createTextNode(" "));
      titulo.appendChild(insignia(t.canal, "badge-warning coc-canal"));
    }
    if (t.sufijo) titulo.appendChild(document.createTextNode(t.sufijo));
    cabeza.appendChild(titulo);
    cabeza.appendChild(elemento("span", "coc-reloj", t.reloj));
    a.appendChild(cabeza);
    a.appendChild(elemento("div", "coc-leyenda", t.leyenda));
    var ul = elemento("ul", "coc-lineas");
    t.lineas.forEach(function (l) { ul.appendChild(lineaDeTarjeta(l, t.grupo, otra)); });
    a.appendChild(ul);
    return a;
  }

  function tarjetasDe(grupos) {
    var r = [];
    grupos.forEach(function (g) { r = r.concat(T.tarjetas(g)); });
    return r;
  }

  function dibujarCanceladas(canceladas, ahora) {
    var caja = $("canceladas");
    caja.replaceChildren();
    canceladas.forEach(function (c) {
      var l = c.linea;
      var id = l.id_detalle;
      var d = elemento("div", "coc-cancelada");
      d.setAttribute("data-linea", String(id));
      if (T.enVentana(estado.inicioCancelada, id, ahora)) d.classList.add("coc-parpadea");
      d.appendChild(elemento("div", "kit-eyebrow", "Cancelado · No preparar"));
      d.appendChild(elemento("div", "coc-nombre coc-tachado", T.textoLinea(l, cantPY)));
      var donde = detalleDeLinea(l, !c.mia);
      donde.insertBefore(elemento("span", "font-bold", c.grupo.etiqueta), donde.firstChild);
      d.appendChild(donde);
      if (l.notas) d.appendChild(elemento("div", "coc-notas coc-tachado", l.notas));
      d.appendChild(elemento("p", "mt-2", "¿Qué pasó con el insumo? Propuesta para caja."));
      var botones = elemento("div", "flex flex-wrap gap-2 mt-1");
      [["Se gastó", true], ["Volvió", false]].forEach(function (par) {
        var b = boton(par[0], "btn-ghost", function (e) {
          e.stopPropagation();
          sugerir(l, par[1]);
        });
        b.setAttribute("aria-pressed", l.gasto_insumo_sugerido === par[1] ? "true" : "false");
        botones.appendChild(b);
      });
      if (estado.puedeVista) {
        botones.appendChild(boton("Visto", "btn-ghost", function (e) {
          e.stopPropagation();
          marcarVista(id);
        }));
        d.setAttribute("data-vista", "si");
        d.addEventListener("click", function () { marcarVista(id); });
      }
      d.appendChild(botones);
      caja.appendChild(d);
    });
  }

  function dibujarSecciones(r, ahora) {
    $("tituloMia").textContent = T.tituloMia(estado.miEstacion, estado.nombres);
    var mias = tarjetasDe(r.mias);
    var caja = $("tarjetasMias");
    if (!mias.length) {
      var vacio = elemento("div", "coc-vacio");
      vacio.appendChild(elemento("p", "text-2xl font-display font-bold", "Todo al día"));
      vacio.appendChild(elemento("p", "", "No hay platos pendientes en esta estación."));
      caja.className = "";
      caja.replaceChildren(vacio);
    } else {
      caja.className = "coc-tarjetas";
      caja.replaceChildren.apply(caja, mias.map(function (t) { return tarjetaElemento(t, false, ahora); }));
    }
    var otras = tarjetasDe(r.otras);
    $("seccionOtras").hidden = !otras.length;
    $("tituloOtras").textContent = T.tituloOtras(T.contarLineas(r.otras));
    var cajaOtras = $("tarjetasOtras");
    cajaOtras.replaceChildren.apply(cajaOtras, otras.map(function (t) { return tarjetaElemento(t, true, ahora); }));
  }

  function tarjetasDebajo() {
    var alto = window.innerHeight || document.documentElement.clientHeight;
    return Array.prototype.filter.call(document.querySelectorAll(".coc-tarjeta"), function (el) {
      return el.getBoundingClientRect().top >= alto;
    });
  }

  function actualizarCola() {
    var total = document.querySelectorAll(".coc-tarjeta").length;
    var abajo = tarjetasDebajo().length;
    $("textoCola").textContent = T.textoCola(total, abajo);
    $("verSiguientes").disabled = abajo === 0;
  }

  function programar(nombre, ms, fn) {
    if (temporizadores[nombre] !== null) reloj.cancelar(temporizadores[nombre]);
    temporizadores[nombre] = ms === null ? null : reloj.despues(ms, function () {
      temporizadores[nombre] = null;
      fn();
    });
  }

  function dibujar() {
    var tablero = estado.tablero;
    var ahora = reloj.ahora();
    var r = T.repartir(tablero, estado.miEstacion);
    var vivas = [];
    r.mias.concat(r.otras).forEach(function (g) { vivas = vivas.concat(g.lineas); });
    T.seguirRojas(estado.rojasDesde, vivas, ahora);
    var c = T.seguirCanceladas(estado.inicioCancelada, r.canceladas.map(function (x) { return x.linea.id_detalle; }), ahora);
    c.nuevas.forEach(function (id) {
      if (estado.sonadas.has(id)) return;
      estado.sonadas.add(id);
      sonar();
    });
    dibujarCanceladas(r.canceladas, ahora);
    var conteos = $("conteos");
    conteos.replaceChildren.apply(conteos, T.textosDeConteo(T.contar(tablero)).map(function (t) {
      return insignia(t, "badge-muted");
    }));
    dibujarSecciones(r, ahora);
    actualizarCola();
    // The board is loaded again when the longest announcement ends, and
    // drawn again when the first blinking card must stop.
    programar("cancelada", c.recarga, cargarTablero);
    programar("parpadeo", T.finDeParpadeo(estado.rojasDesde, ahora), dibujar);
    marcarVistasSolas(r.canceladas, ahora);
  }

  // ---- loading

  var cargaEnCurso = null;
  var otraCarga = false;
  // One load at a time, so an older answer never draws over a newer one;
  // a load asked meanwhile runs right after.
  function cargarTablero() {
    if (cargaEnCurso) {
      otraCarga = true;
      return cargaEnCurso;
    }
    cargaEnCurso = (async function () {
      try {
        do {
          otraCarga = false;
          await unaCarga();
        } while (otraCarga);
      } finally {
        cargaEnCurso = null;
      }
    })();
    return cargaEnCurso;
  }

  async function unaCarga() {
    var res = await pedir("/api/cocina/comandas", { timeoutMs: 10000 });
    if (!res.ok || !Array.isArray(res.datos)) {
      var m = describirFalla(res.red ? res.falla : res.ok ? null : res.respuesta);
      decir("No pude traer las comandas. " + m + " Lo que ves puede estar desactualizado; reintento en 5 s.");
      estado.bannerDelTablero = true;
      if (!estado.tablero) $("tarjetasMias").replaceChildren(elemento("p", "coc-vacio", "No pude traer las comandas. " + m));
      return;
    }
    if (estado.bannerDelTablero) decir("");
    estado.tablero = res.datos;
    dibujar();
    await leerUltimaAccion();
  }

  async function leerUltimaAccion() {
    var res = await pedir("/api/mozo/ultima-accion");
    if (!res.ok || !res.datos || typeof res.datos !== "object") {
      decir("No pude consultar qué se puede deshacer. Probá de nuevo en unos segundos.");
      return;
    }
    var texto = T.textoDeAccion(res.datos.ultima, cantPY);
    $("textoDeshacer").textContent = texto || "";
    $("barraDeshacer").hidden = !texto;
  }

  async function cargarAvisos() {
    var caja = $("avisosImpresion");
    var res = await pedir("/api/impresion/avisos");
    if (!res.ok || !Array.isArray(res.datos)) {
      caja.replaceChildren(elemento("p", "coc-aviso", "No se pudo consultar si hay comandas sin imprimir."));
      return;
    }
    caja.replaceChildren.apply(caja, T.avisosDeMiEstacion(res.datos, estado.miEstacion).map(function (a) {
      var t = T.textoDeAviso(a);
      if (!t) return document.createComment("");
      var d = elemento("div", "coc-aviso");
      d.setAttribute("data-trabajo", String(a.id));
      var textos = elemento("div", "");
      textos.appendChild(elemento("div", "font-bold", t.titulo));
      if (t.detalle) textos.appendChild(elemento("div", "text-sm", t.detalle));
      d.appendChild(textos);
      var botones = elemento("div", "flex gap-2");
      if (t.botones.indexOf("reimprimir") >= 0) {
        botones.appendChild(boton("Reimprimir", "btn-ghost", function () {
          atenderAviso(a.id, "reimprimir", "Reimprimiendo con la marca REIMPRESION");
        }));
      }
      if (t.botones.indexOf("ya_salio") >= 0) {
        botones.appendChild(boton("Ya salió", "btn-ghost", function () { atenderAviso(a.id, "ya-salio", ""); }));
      }
      d.appendChild(botones);
      return d;
    }));
  }

  function ciclo() {
    programar("ciclo", 5000, ciclo);
    cargarTablero();
    cargarAvisos();
  }

  async function leerMiEstacion() {
    var res = await pedir("/api/mi-estacion");
    if (!res.ok || !res.datos || typeof res.datos !== "object") {
      estado.miEstacion = null;
      avisoFijo = "No pude leer en qué estación entraste: por ahora ves TODAS las comandas juntas.";
      decir("");
      return;
    }
    var d = res.datos;
    estado.miEstacion = typeof d.id_estacion === "number" ? d.id_estacion : null;
    estado.puedeVista = d.puede_marcar_cancelada_vista === true;
    estado.nombres = {};
    (Array.isArray(d.estaciones) ? d.estaciones : []).forEach(function (e) {
      if (e && e.id !== undefined && e.id !== null) estado.nombres[e.id] = e.nombre_interno;
    });
  }

  async function iniciar() {
    $("ingreso").hidden = true;
    $("pantallaCocina").hidden = false;
    $("cajaMas").hidden = false;
    await leerMiEstacion();
    $("tituloMia").textContent = T.tituloMia(estado.miEstacion, estado.nombres);
    ciclo();
  }

  // ---- actions

  async function terminar(l) {
    var id = l.id_detalle;
    if (estado.terminando.has(id)) return;
    estado.terminando.add(id);
    var res = await enviar("/api/linea/" + id + "/estado", { estado: "terminado" });
    estado.terminando.delete(id);
    if (res.ok) {
      decir("");
      cargarTablero();
      return;
    }
    decir(res.red ? "No pude confirmar que el plato quedó terminado. " + describirFalla(res.falla)
                  : "No pude marcar el plato como terminado. " + motivo(res));
  }

  function abrirAgotado(l, grupo) {
    var plan = T.planAgotado(l);
    var d = $("dialogoAgotado");
    if (!d || typeof d.showModal !== "function") {
      if (window.confirm("¿\"" + l.producto + "\" está agotado? " + plan.texto)) enviarAgotado(l, {}, null);
      return;
    }
    agotadoAbierto = { linea: l, plan: plan };
    $("agotadoCuenta").textContent = grupo.etiqueta;
    $("agotadoProducto").textContent = l.producto;
    $("agotadoTexto").textContent = plan.texto;
    $("agotadoPregunta").hidden = !plan.pregunta;
    $("agotadoCantidad").value = plan.pregunta ? aCampoPY(l.cantidad) : "";
    $("agotadoError").textContent = "";
    d.showModal();
    if (plan.pregunta) $("agotadoCantidad").focus();
    else $("agotadoVolver").focus();
  }

  async function enviarAgotado(l, cuerpo, lineaError) {
    var res = await enviar("/api/linea/" + l.id_detalle + "/agotado", cuerpo);
    if (res.ok) {
      if (lineaError) $("dialogoAgotado").close();
      decir("");
      cargarTablero();
      return;
    }
    var texto = res.red ? describirFalla(res.falla) : errorDe(res) || "No se pudo marcar agotado";
    if (lineaError && $("dialogoAgotado").open) lineaError.textContent = texto;
    else decir(texto);
  }

  $("formAgotado").addEventListener("submit", function (e) {
    e.preventDefault();
    var abierto = agotadoAbierto;
    if (!abierto) return;
    var cuerpo = {};
    if (abierto.plan.pregunta) {
      var leido = leerCantidadPY($("agotadoCantidad").value, abierto.linea.unidad);
      if (leido.valor === undefined) {
        $("agotadoError").textContent = leido.error || "Escribí cuántas no se pueden entregar";
        return;
      }
      // The server reads quantities from decimal text only: a JSON number
      // such as 0.2 would be refused.
      cuerpo.cantidad = leido.valor;
    }
    enviarAgotado(abierto.linea, cuerpo, $("agotadoError"));
  });
  $("agotadoVolver").addEventListener("click", function () { $("dialogoAgotado").close(); });
  // Volver, Escape and closing all forget the line.
  $("dialogoAgotado").addEventListener("close", function () { agotadoAbierto = null; });

  async function deshacerAviso(l) {
    var res = await enviar("/api/linea/" + l.id_detalle + "/agotado/deshacer");
    if (res.ok) {
      decir("");
      cargarTablero();
      return;
    }
    decir(res.red ? describirFalla(res.falla) : errorDe(res) || "No se pudo deshacer el aviso");
  }

  async function sugerir(l, gasto) {
    var res = await enviar("/api/linea/" + l.id_detalle + "/sugerencia-cancelacion", { gasto_insumo: gasto });
    if (res.ok) {
      cargarTablero();
      return;
    }
    decir(motivo(res));
  }

  async function marcarVista(id) {
    if (!estado.puedeVista || estado.vistasEnCurso.has(id)) return;
    estado.vistasEnCurso.add(id);
    var res = await enviar("/api/linea/" + id + "/cancelacion-vista");
    estado.vistasEnCurso.delete(id);
    if (res.ok) {
      cargarTablero();
      return;
    }
    decir(res.red ? "Sin conexión: la cancelación sigue en pantalla. Probá de nuevo."
                  : errorDe(res) || "No se pudo marcar como vista");
  }

  // Once a cancellation's window ends, this tablet acknowledges its own
  // station's by itself, each once until its answer arrives.
  async function marcarVistasSolas(canceladas, ahora) {
    var ids = T.porMarcarVistas(canceladas, estado.inicioCancelada, estado.vistasEnCurso, ahora, estado.puedeVista);
    if (!ids.length) return;
    ids.forEach(function (id) { estado.vistasEnCurso.add(id); });
    var respuestas = await Promise.all(ids.map(function (id) {
      return enviar("/api/linea/" + id + "/cancelacion-vista").then(function (res) {
        estado.vistasEnCurso.delete(id);
        return res.ok;
      });
    }));
    if (respuestas.some(Boolean)) cargarTablero();
  }

  // "reimprimir" or "ya-salio" on a print notice.
  async function atenderAviso(idTrabajo, que, exito) {
    var res = await enviar("/api/impresion/" + idTrabajo + "/" + que);
    decir(res.ok ? exito : motivo(res));
    if (!res.ok) return;
    cargarTablero();
    cargarAvisos();
  }

  $("botonDeshacer").addEventListener("click", async function () {
    var res = await enviar("/api/mozo/deshacer");
    if (res.ok) {
      decir("Deshecho: " + (T.textoDeAccion(res.datos, cantPY) || ""));
      cargarTablero();
      return;
    }
    decir(res.red ? describirFalla(res.falla) : errorDe(res) || "No se pudo deshacer");
  });

  $("verSiguientes").addEventListener("click", function () {
    var abajo = tarjetasDebajo();
    if (abajo.length) abajo[0].scrollIntoView({ block: "start" });
  });
  window.addEventListener("scroll", actualizarCola, { passive: true });
  window.addEventListener("resize", actualizarCola);

  // ---- the "Más" menu: theme and leaving

  function marcarTema() {
    Array.prototype.forEach.call(document.querySelectorAll("#menuMas [data-tema]"), function (b) {
      b.setAttribute("aria-checked", b.getAttribute("data-tema") === temaActual() ? "true" : "false");
    });
  }
  function abrirMenu(abrir) {
    $("menuMas").hidden = !abrir;
    $("botonMas").setAttribute("aria-expanded", abrir ? "true" : "false");
  }
  $("botonMas").addEventListener("click", function () {
    marcarTema();
    abrirMenu($("menuMas").hidden);
  });
  Array.prototype.forEach.call(document.querySelectorAll("#menuMas [data-tema]"), function (b) {
    b.addEventListener("click", function () {
      elegirTema(b.getAttribute("data-tema"));
      marcarTema();
      abrirMenu(false);
    });
  });
  $("btnSalir").addEventListener("click", async function () {
    abrirMenu(false);
    var si = await confirmarDialogoPY("Salir de tu estación", {
      titulo: "Salir de tu estación",
      cuerpo: "Vas a necesitar tu contraseña para volver a entrar.",
      boton: "Salir"
    });
    if (si) await C.salir();
  });

  // ---- login: the shared door, with this screen's choice of station

  var estacionElegida = $("ingresoEstacionSel");
  PuertaIngreso.abrir({
    completar: function (cuerpo) {
      if (!$("ingresoEstacion").hidden && estacionElegida.value !== "") cuerpo.id_estacion = Number(estacionElegida.value);
    },
    rechazo: function (datos, decirError) {
      if (!Array.isArray(datos.estaciones)) return false;
      estacionElegida.replaceChildren.apply(estacionElegida, datos.estaciones.map(function (e) {
        var o = elemento("option", "", e.nombre_interno);
        o.value = String(e.id);
        return o;
      }));
      $("ingresoEstacion").hidden = false;
      estacionElegida.focus();
      decirError(typeof datos.error === "string" ? datos.error : "");
      return true;
    },
    alEntrar: iniciar
  });

  if (token()) {
    iniciar();
  } else {
    $("ingreso").hidden = false;
    $("ingresoNombre").focus();
  }
})();
