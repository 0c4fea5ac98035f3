// /puesta-en-marcha: one reading of the facts per load (and per return from
// the back-forward cache), drawn as HechosPuesta decides; nothing is ticked
// without a successful reading. The two exits ask first when the service
// mode is not chosen or something needed to sell is missing.
(function () {
  "use strict";
  if (!requiereLogin()) return;
  var H = HechosPuesta, el = PantallaComun.elemento;
  var $ = function (id) { return document.getElementById(id); };
  var hechos = null;   // the last successful reading
  var lectura = 0;

  function pintarPildoras() {
    $("pmPildoras").replaceChildren.apply($("pmPildoras"), H.pildoras(hechos).map(function (p) {
      var li = el("li");
      var pildora = el(p.enlace ? "a" : "span", "as-pildora" + (p.hecho ? " hecho" : ""));
      pildora.setAttribute("data-hecho", p.clave);
      if (p.enlace) pildora.href = p.enlace;
      if (p.hecho) pildora.appendChild(el("span", "as-pildora-marca", "✓"));
      pildora.appendChild(document.createTextNode(p.texto));
      if (p.enlace && !p.hecho) pildora.appendChild(el("span", "as-pildora-flecha", "→"));
      li.appendChild(pildora);
      return li;
    }));
  }

  function pintarGrande() {
    var t = H.tarjeta(hechos);
    $("pmGrandeEyebrow").textContent = t.eyebrow;
    $("pmGrandeTitulo").textContent = t.titulo;
    $("pmGrandeTexto").textContent = t.texto;
    var boton = $("pmGrandeBoton");
    boton.textContent = t.boton;
    boton.href = t.enlace;
    if (t.salida) boton.setAttribute("data-salida", "");
    else boton.removeAttribute("data-salida");
  }

  function pintarFilas() {
    $("pmFilas").replaceChildren.apply($("pmFilas"), H.filas(hechos).map(function (f) {
      var li = el("li", "as-pm-fila");
      li.setAttribute("data-estado", f.estado);
      if (f.clave) li.setAttribute("data-hecho", f.clave);
      var marca = el("span", "as-pm-numero", f.estado === "hecho" ? "✓" : String(f.numero));
      marca.setAttribute("aria-hidden", "true");
      var cuerpo = el("div", "as-pm-fila-cuerpo");
      cuerpo.appendChild(el("h3", "as-pm-fila-titulo", f.titulo));
      cuerpo.appendChild(el("p", null, f.texto));
      var boton = el("a", "as-boton as-boton-sec", f.boton);
      boton.href = f.enlace;
      li.appendChild(marca);
      li.appendChild(cuerpo);
      li.appendChild(boton);
      return li;
    }));
  }

  function pintar() {
    var t = H.titular(hechos);
    $("pmEyebrow").textContent = t.eyebrow;
    $("pmTitular").textContent = t.titulo;
    pintarPildoras();
    var dia = H.faltaParaElDia(hechos);
    $("pmFaltaDia").textContent = dia || "";
    $("pmFaltaDia").hidden = !dia;
    pintarGrande();
    pintarFilas();
    $("pmConfirmar").hidden = true;
    if (hechos && hechos.modalidad_elegida !== false) $("pmAvisoModalidad").hidden = true;
  }

  function fallar(texto) {
    hechos = null;
    var linea = $("pmFalla");
    linea.textContent = texto + " No se marca nada hasta poder leer el estado de tu local.";
    linea.hidden = false;
    pintar();
  }

  async function leer() {
    var esta = ++lectura;
    var r, d;
    try {
      r = await api("/api/admin/puesta-en-marcha", { timeoutMs: 15000 });
      d = await r.json();
    } catch (e) {
      if (esta === lectura) fallar(describirFalla(e));
      return;
    }
    if (esta !== lectura) return;
    if (r.status === 403) return fallar("Esta pantalla es del administrador. Entrá con su usuario.");
    if (!r.ok) return fallar(describirFalla(r));
    $("pmFalla").hidden = true;
    hechos = d && typeof d.hechos === "object" && d.hechos !== null ? d.hechos : {};
    pintar();
  }

  function alSalir(e) {
    var enlace = e.currentTarget;
    if (enlace.id === "pmGrandeBoton" && !enlace.hasAttribute("data-salida")) return;
    var que = H.alSalir(hechos);
    if (!que) return;
    e.preventDefault();
    if (que.tipo === "modalidad") {
      var aviso = $("pmAvisoModalidad");
      aviso.hidden = false;
      aviso.scrollIntoView({ block: "center" });
      return;
    }
    $("pmConfirmarTexto").textContent = que.texto;
    $("pmConfirmarSeguir").href = enlace.getAttribute("href");
    $("pmConfirmar").hidden = false;
    $("pmConfirmarVolver").focus();
  }

  $("pmListo").addEventListener("click", alSalir);
  $("pmGrandeBoton").addEventListener("click", alSalir);
  $("pmConfirmarVolver").addEventListener("click", function () { $("pmConfirmar").hidden = true; });
  window.addEventListener("pageshow", function (e) { if (e.persisted) leer(); });
  pintar();
  leer();
})();
