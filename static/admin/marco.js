// The frame of /admin: who may see it, which section and tab the address
// "#seccion/pestaña" opens, the tab bars, the toast, the page's modal, the
// requests of every section and leaving. Each section is a
// <section id="sec-{nombre}" data-seccion="{nombre}"> of the template with
// its tab bar ([data-pestana] buttons) and panels ([data-panel]); its own
// script registers what to do when one of its tabs opens:
//
//   Admin.registrar("menu", { abrir: function (pestana, detalle, primeraVez) {} });
//
// Elements carrying data-roles="admin" (a list of roles) are drawn only for
// those roles: a section, a tab, a form. Server texts go in through
// textContent only.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };

  var ROLES_DEL_PANEL = ["admin", "gerencia"];
  // The shape irAlLogin keeps: a section and up to two further parts.
  var DIRECCION = /^#([a-z_]+)(?:\/([a-z_]+))?(?:\/([a-z_]+))?$/;
  var DURACION_TOAST_MS = 2600;
  var SIN_COSTOS = "El dueño no habilitó ver costos";

  var registradas = {};      // seccion -> {abrir}
  var abiertas = new Set();  // "seccion/pestana" already opened once
  var miRol = null;

  // ---- small pieces every section uses

  function el(etiqueta, clase, texto) {
    var e = document.createElement(etiqueta);
    if (clase) e.className = clase;
    if (texto !== undefined && texto !== null) e.textContent = texto;
    return e;
  }

  function boton(texto, clase, alTocar) {
    var b = el("button", clase || "btn-ghost", texto);
    b.type = "button";
    if (alTocar) b.addEventListener("click", alTocar);
    return b;
  }

  // One request at a time per control: a double tap sends once.
  async function ocupado(control, trabajo) {
    if (!control) return trabajo();
    if (control.getAttribute("aria-busy") === "true") return null;
    control.setAttribute("aria-busy", "true");
    control.disabled = true;
    try {
      return await trabajo();
    } finally {
      control.removeAttribute("aria-busy");
      control.disabled = false;
    }
  }

  function permitido(elemento) {
    var roles = elemento.getAttribute("data-roles");
    return !roles || roles.split(/\s+/).indexOf(miRol) >= 0;
  }

  function esAdmin() { return miRol === "admin"; }

  // ---- requests

  // The answer read once: {ok, estado, red, falla, respuesta, datos}.
  async function pedir(ruta, opciones) {
    var r;
    try {
      r = await api(ruta, Object.assign({ timeoutMs: 20000 }, opciones || {}));
    } catch (e) {
      return { ok: false, red: true, falla: e, estado: 0, datos: null };
    }
    var datos = null;
    try { datos = await r.json(); } catch (e) {}
    return { ok: r.ok, red: false, estado: r.status, respuesta: r, datos: datos };
  }

  function enviar(ruta, metodo, cuerpo) {
    var o = { method: metodo };
    if (cuerpo !== undefined) o.body = JSON.stringify(cuerpo);
    return pedir(ruta, o);
  }

  function errorDe(res) {
    return res && res.datos && typeof res.datos.error === "string" && res.datos.error ? res.datos.error : null;
  }

  // What went wrong, as the person can read it: the server's own sentence
  // when it sent one (a refusal of the gerencia rule among them, as is),
  // else the frame's description of the failure.
  function motivo(res) {
    if (res.red) return describirFalla(res.falla);
    return errorDe(res) || describirFalla(res.respuesta);
  }

  // A read that the server refuses to this role is no news: nothing is
  // said. Any other failure is.
  function callarLectura(res) {
    return !res.ok && res.estado === 403;
  }

  // A write: the failure is said in the toast, as the server wrote it.
  async function escribir(ruta, metodo, cuerpo) {
    var res = await enviar(ruta, metodo, cuerpo);
    if (!res.ok) toast(motivo(res), true);
    return res;
  }

  // A failed load in its place, with a retry; an empty answer is the
  // caller's to say: a failure never paints an empty list.
  function fallaDeCarga(contenedor, que, res, reintentar) {
    var caja = el("div", "adm-falla");
    caja.setAttribute("role", "alert");
    caja.appendChild(el("p", "", que + " " + motivo(res)));
    if (reintentar) caja.appendChild(boton("Reintentar", "btn-ghost", reintentar));
    contenedor.replaceChildren(caja);
  }

  // A cost of a row: "—" with the reason when the server withheld the key.
  function costo(fila, clave, calcular) {
    var s = el("span", "adm-costo");
    if (!fila || !Object.prototype.hasOwnProperty.call(fila, clave)) {
      s.textContent = "—";
      s.title = SIN_COSTOS;
      return s;
    }
    var v = calcular ? calcular(fila[clave]) : fila[clave];
    s.textContent = v === null || v === undefined || !isFinite(v) ? "—" : gs(v);
    return s;
  }

  // ---- toast and modal

  var relojToast = null;
  window.toast = function (texto, error) {
    var t = $("toast");
    if (!t) return;
    t.textContent = texto === undefined || texto === null ? "" : String(texto);
    t.classList.toggle("adm-toast-error", !!error);
    t.hidden = false;
    // Shown again, it goes above whatever dialog opened since.
    if (typeof t.showPopover === "function") {
      try {
        if (t.matches(":popover-open")) t.hidePopover();
        t.showPopover();
      } catch (e) {}
    }
    if (relojToast) clearTimeout(relojToast);
    relojToast = setTimeout(function () {
      relojToast = null;
      try { if (t.matches(":popover-open")) t.hidePopover(); } catch (e) {}
      t.hidden = true;
    }, DURACION_TOAST_MS);
  };

  // The page's one modal: a title, a body the caller builds and its
  // buttons. abrirModal({eyebrow, titulo, cuerpo: Node, acciones:
  // [{texto, clase, alTocar(modal)}], alCerrar}) -> {dialogo, cuerpo,
  // cerrar}. An action that answers a promise keeps its button busy until
  // it settles; opening another modal replaces this one.
  var modalActual = null;
  window.abrirModal = function (o) {
    var opciones = o || {};
    var d = $("modalAdmin");
    if (modalActual) modalActual.cerrar();
    var previo = document.activeElement;
    $("modalEyebrow").textContent = opciones.eyebrow || "";
    $("modalEyebrow").hidden = !opciones.eyebrow;
    $("modalTitulo").textContent = opciones.titulo || "";
    var cuerpo = $("modalCuerpo");
    cuerpo.replaceChildren();
    if (opciones.cuerpo) cuerpo.appendChild(opciones.cuerpo);
    var modal = {
      dialogo: d,
      cuerpo: cuerpo,
      cerrar: function () { if (d.open) d.close(); }
    };
    var acciones = $("modalAcciones");
    var volver = boton("", "kit-back");
    volver.innerHTML = ico("flecha-izquierda");
    volver.appendChild(document.createTextNode(" Volver"));
    volver.addEventListener("click", modal.cerrar);
    acciones.replaceChildren(volver);
    (opciones.acciones || []).forEach(function (a) {
      var b = boton(a.texto, a.clase || "btn-primary");
      b.addEventListener("click", function () { ocupado(b, function () { return a.alTocar(modal); }); });
      acciones.appendChild(b);
    });
    d.addEventListener("close", function alCerrar() {
      d.removeEventListener("close", alCerrar);
      if (modalActual === modal) modalActual = null;
      try { if (previo && typeof previo.focus === "function") previo.focus(); } catch (e) {}
      if (opciones.alCerrar) opciones.alCerrar();
    });
    modalActual = modal;
    d.showModal();
    var primero = cuerpo.querySelector("input, select, textarea");
    (primero || volver).focus();
    return modal;
  };

  // ---- sections and tabs

  function secciones() {
    return Array.prototype.filter.call(document.querySelectorAll("section[data-seccion]"), permitido);
  }

  function pestanas(seccion) {
    return Array.prototype.filter.call(seccion.querySelectorAll("[role=tablist] [data-pestana]"), permitido);
  }

  function dibujarMenu() {
    var lista = $("menuSecciones");
    lista.replaceChildren.apply(lista, secciones().map(function (s) {
      var li = el("li");
      var a = el("a", "adm-menu-item", s.getAttribute("data-titulo"));
      a.href = "#" + s.getAttribute("data-seccion");
      a.setAttribute("data-ir", s.getAttribute("data-seccion"));
      li.appendChild(a);
      return li;
    }));
  }

  // What the address asks for, made to what this role may see: with no
  // section named, or one that is not here, the first one; the same for
  // the tab.
  function mostrar() {
    var todas = secciones();
    if (!todas.length) return;
    var pedido = DIRECCION.exec(location.hash) || [];
    var pedida = todas.filter(function (s) { return s.getAttribute("data-seccion") === pedido[1]; })[0];
    var seccion = pedida || todas[0];
    var nombre = seccion.getAttribute("data-seccion");
    var suyas = pestanas(seccion);
    var pestana = (pedida && suyas.filter(function (b) { return b.getAttribute("data-pestana") === pedido[2]; })[0]) || suyas[0];
    var idPestana = pestana ? pestana.getAttribute("data-pestana") : "";
    var detalle = pedido[1] === nombre && pedido[2] === idPestana ? pedido[3] || "" : "";
    var direccion = "#" + nombre + (idPestana ? "/" + idPestana : "") + (detalle ? "/" + detalle : "");
    if (location.hash !== direccion) history.replaceState(null, "", location.pathname + location.search + direccion);

    todas.forEach(function (s) { s.hidden = s !== seccion; });
    Array.prototype.forEach.call(document.querySelectorAll("#menuSecciones [data-ir]"), function (a) {
      if (a.getAttribute("data-ir") === nombre) a.setAttribute("aria-current", "page");
      else a.removeAttribute("aria-current");
    });
    suyas.forEach(function (b) {
      var esta = b === pestana;
      b.setAttribute("aria-selected", esta ? "true" : "false");
      b.tabIndex = esta ? 0 : -1;
    });
    Array.prototype.forEach.call(seccion.querySelectorAll("[data-panel]"), function (p) {
      p.hidden = !pestana || p.getAttribute("data-panel") !== idPestana;
    });
    $("menuAdmin").classList.remove("adm-menu-abierto");
    $("btnMenuAdmin").setAttribute("aria-expanded", "false");

    var clave = nombre + "/" + idPestana;
    var primeraVez = !abiertas.has(clave);
    abiertas.add(clave);
    var r = registradas[nombre];
    if (r && typeof r.abrir === "function") {
      try {
        r.abrir(idPestana, detalle, primeraVez);
      } catch (e) {
        toast(describirFalla(e), true);
      }
    }
  }

  function ir(seccion, pestana, detalle) {
    location.hash = "#" + seccion + (pestana ? "/" + pestana : "") + (detalle ? "/" + detalle : "");
  }

  function registrar(nombre, ganchos) {
    registradas[nombre] = ganchos || {};
  }

  // Tabs move with the arrows as well, as a tab bar does.
  document.addEventListener("click", function (e) {
    var b = e.target.closest ? e.target.closest("[role=tablist] [data-pestana]") : null;
    if (!b) return;
    var s = b.closest("section[data-seccion]");
    ir(s.getAttribute("data-seccion"), b.getAttribute("data-pestana"));
  });
  document.addEventListener("keydown", function (e) {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    var b = e.target.closest ? e.target.closest("[role=tablist] [data-pestana]") : null;
    if (!b) return;
    var s = b.closest("section[data-seccion]");
    var suyas = pestanas(s);
    var i = suyas.indexOf(b) + (e.key === "ArrowRight" ? 1 : -1);
    var otra = suyas[(i + suyas.length) % suyas.length];
    ir(s.getAttribute("data-seccion"), otra.getAttribute("data-pestana"));
    otra.focus();
  });

  // ---- who is looking

  function iniciar() {
    if (!requiereLogin()) return;
    miRol = rol();
    $("adminRol").textContent = Object.prototype.hasOwnProperty.call(ROL_LINDO, miRol) ? ROL_LINDO[miRol] : miRol || "";
    if (ROLES_DEL_PANEL.indexOf(miRol) < 0) {
      $("sinAcceso").hidden = false;
      return;
    }
    Array.prototype.forEach.call(document.querySelectorAll("[data-roles]"), function (e) {
      if (!permitido(e)) e.hidden = true;
    });
    dibujarMenu();
    window.addEventListener("hashchange", mostrar);
    mostrar();
  }

  $("btnMenuAdmin").addEventListener("click", function () {
    var abierto = $("menuAdmin").classList.toggle("adm-menu-abierto");
    this.setAttribute("aria-expanded", abierto ? "true" : "false");
  });

  // clearAuth tells the server to close the session, with a request that
  // outlives the page.
  $("btnSalir").addEventListener("click", async function () {
    var si = await confirmarDialogoPY("Salir de Administración", {
      titulo: "Salir de Administración",
      cuerpo: "Vas a necesitar tu contraseña para volver a entrar.",
      boton: "Salir"
    });
    if (!si) return;
    clearAuth();
    location.href = "/login";
  });
  $("sinAccesoSalir").addEventListener("click", function () {
    clearAuth();
    location.href = "/login";
  });

  window.Admin = {
    el: el,
    boton: boton,
    ocupado: ocupado,
    pedir: pedir,
    enviar: enviar,
    escribir: escribir,
    errorDe: errorDe,
    motivo: motivo,
    callarLectura: callarLectura,
    fallaDeCarga: fallaDeCarga,
    costo: costo,
    registrar: registrar,
    ir: ir,
    esAdmin: esAdmin,
    rol: function () { return miRol; },
    SIN_COSTOS: SIN_COSTOS
  };

  // Sections register their hooks while their scripts load, after this
  // one; the first tab opens once they all have.
  document.addEventListener("DOMContentLoaded", iniciar);
})();
