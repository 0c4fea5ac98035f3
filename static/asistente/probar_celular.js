// /probar-celular: one test per attempt. The test's state is polled every
// 2 s while the phone has not arrived; after the test's wait the PC's own
// explanation is asked once, and polling goes on, so that a phone arriving
// later still turns the screen. Answers of an older attempt are ignored.
(function () {
  "use strict";
  if (!requiereLogin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun;
  var SONDEO_MS = 2000;
  var intento = 0;
  var nonce = null;
  var relojes = { sondeo: null, explicacion: null };

  function texto(id, t) {
    $(id).textContent = t || "";
  }
  function linea(id, t) {
    texto(id, t);
    $(id).hidden = !t;
  }

  function parar() {
    clearTimeout(relojes.sondeo);
    clearTimeout(relojes.explicacion);
    relojes.sondeo = relojes.explicacion = null;
  }

  function mostrar(cual) {
    ["pcEsperando", "pcLlego", "pcNoLlego"].forEach(function (id) { $(id).hidden = id !== cual; });
  }

  // The server's picture, its view box set to its own size so that it
  // scales to the box it is drawn in.
  function ponerQr(svgTexto) {
    var t = document.createElement("template");
    t.innerHTML = String(svgTexto || "");
    var svg = t.content.querySelector("svg");
    var caja = $("pcQr");
    if (!svg) return caja.replaceChildren();
    var ancho = parseFloat(svg.getAttribute("width")), alto = parseFloat(svg.getAttribute("height"));
    if (ancho > 0 && alto > 0) svg.setAttribute("viewBox", "0 0 " + ancho + " " + alto);
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", "Código QR de la página de prueba");
    caja.replaceChildren(svg);
  }

  function llego(datos) {
    parar();
    var l = datos && datos.llego ? datos.llego : {};
    texto("pcLlegoDetalle", "Llegó desde " + l.ip + " a las " + l.hora + ".");
    mostrar("pcLlego");
  }

  function lista(id, elementos) {
    $(id).replaceChildren.apply($(id), (Array.isArray(elementos) ? elementos : []).map(function (x) {
      var li = document.createElement("li");
      li.textContent = x === null || x === undefined ? "" : String(x);
      return li;
    }));
  }

  function noLlego(d) {
    texto("pcTitular", d.titular);
    linea("pcDetalle", d.detalle);
    texto("pcRotulo", d.rotulo);
    lista("pcNombres", d.nombres);
    $("pcNombresCaja").hidden = !(Array.isArray(d.nombres) && d.nombres.length);
    lista("pcPasos", d.pasos);
    lista("pcPosibilidades", d.posibilidades);
    linea("pcNota", d.nota);
    $("pcReparar").hidden = d.reparar !== true;
    texto("pcRepararEstado", "");
    mostrar("pcNoLlego");
  }

  function ruta(sufijo) {
    return "/api/admin/probar-celular/" + encodeURIComponent(nonce) + (sufijo || "");
  }

  async function sondear(mio) {
    var res = await C.pedir(ruta(), { timeoutMs: 8000 });
    if (mio !== intento) return;
    if (res.red) {
      linea("pcAdvertencia", describirFalla(res.falla));
      return seguir(mio);
    }
    if (res.estado === 404) {
      $("pcVencio").hidden = false;
      relojes.sondeo = null;
      return;
    }
    linea("pcAdvertencia", res.ok ? "" : describirFalla(res.respuesta));
    if (res.ok && res.datos && res.datos.estado === "llego") return llego(res.datos);
    seguir(mio);
  }

  function seguir(mio) {
    relojes.sondeo = setTimeout(function () { sondear(mio); }, SONDEO_MS);
  }

  async function explicar(mio) {
    relojes.explicacion = null;
    var res = await C.pedir(ruta("/explicacion"), { timeoutMs: 30000 });
    if (mio !== intento) return;
    if (res.estado === 404) {
      $("pcVencio").hidden = false;
      return;
    }
    if (!res.ok || !res.datos) return texto("pcEstado", C.motivo(res));
    if (res.datos.caso !== "llego") return noLlego(res.datos);
    var estado = await C.pedir(ruta(), { timeoutMs: 8000 });
    if (mio === intento && estado.ok && estado.datos) llego(estado.datos);
  }

  function reiniciarBarra() {
    var barra = $("pcBarra");
    barra.classList.remove("as-llenando");
    void barra.offsetWidth;
    barra.classList.add("as-llenando");
  }

  async function nueva() {
    parar();
    var mio = ++intento;
    nonce = null;
    ["pcAdvertencia", "pcVencio"].forEach(function (id) { $(id).hidden = true; });
    texto("pcEstado", "");
    texto("pcDireccion", "");
    $("pcQr").replaceChildren();
    reiniciarBarra();
    mostrar("pcEsperando");
    var res = await C.pedir("/api/admin/probar-celular", { method: "POST", timeoutMs: 15000 });
    if (mio !== intento) return;
    if (!res.ok || !res.datos) return texto("pcEstado", C.motivo(res));
    var d = res.datos;
    nonce = d.nonce;
    texto("pcEstado", "Esperando que tu celular abra el código…");
    ponerQr(d.svg);
    texto("pcDireccion", d.url_visible);
    var espera = typeof d.espera_s === "number" ? d.espera_s : 30;
    relojes.explicacion = setTimeout(function () { explicar(mio); }, espera * 1000);
    sondear(mio);
  }

  $("pcOtraVez").addEventListener("click", nueva);
  $("pcRepararBoton").addEventListener("click", async function () {
    var boton = this;
    boton.disabled = true;
    texto("pcRepararEstado", "Esperando tu autorización en la ventana de Windows…");
    var res = await C.pedir("/api/admin/probar-celular/reparar", { method: "POST", timeoutMs: 130000 });
    var resultado = res.ok && res.datos ? res.datos.resultado : null;
    if (!res.ok) texto("pcRepararEstado", C.motivo(res));
    else if (resultado === "ok") texto("pcRepararEstado", "Listo: la regla quedó instalada. Apretá «Probar de nuevo».");
    else if (resultado === "cancelado") {
      texto("pcRepararEstado", "No autorizaste el cambio en Windows, así que la regla sigue como estaba.");
    } else {
      texto("pcRepararEstado", "No se pudo instalar la regla. Probá de nuevo, o pedile ayuda a quien administra esta PC.");
    }
    boton.disabled = false;
  });
  nueva();
})();
