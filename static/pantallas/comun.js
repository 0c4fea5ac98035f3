// What the staff screens' own scripts share: a request whose answer comes
// back as a value and never as a throw ({ok, red, falla, respuesta,
// estado, datos}), the server's own error sentence, the reason to show for
// a failure, a status line and the requests that report to one, elements
// made with their text, and leaving the session.
(function () {
  "use strict";

  // `mandar` sends the request: the frame's api unless the screen brings
  // its own.
  async function pedir(ruta, opciones, mandar) {
    var r;
    try {
      r = await (mandar || api)(ruta, opciones);
    } catch (e) {
      return { ok: false, red: true, falla: e, estado: 0, datos: null };
    }
    var datos = null;
    try { datos = await r.json(); } catch (e) {}
    return { ok: r.ok, red: false, respuesta: r, estado: r.status, datos: datos };
  }

  function enviar(ruta, cuerpo, mandar) {
    var o = { method: "POST" };
    if (cuerpo !== undefined) o.body = JSON.stringify(cuerpo);
    return pedir(ruta, o, mandar);
  }

  function errorDe(res) {
    return res.datos && typeof res.datos.error === "string" && res.datos.error ? res.datos.error : null;
  }

  // What went wrong, as the person can read it: the server's own sentence
  // when it sent one, else the frame's description of the failure.
  function motivo(res) {
    if (res.red) return describirFalla(res.falla);
    return errorDe(res) || describirFalla(res.ok ? null : res.respuesta);
  }

  // The status line of a part of the screen: what the last action gave,
  // marked when it went wrong; an empty text clears it.
  function avisar(linea, texto, esError) {
    linea.textContent = texto || "";
    if (esError && texto) linea.setAttribute("data-error", ""); else linea.removeAttribute("data-error");
  }

  // A request whose outcome goes to a status line: the answer's data, or
  // null with the reason there. An action (`exito` given, maybe empty) puts
  // its own line there on success; a reading (a GET without `exito`) only
  // takes back the failure of an earlier reading, never what an action said.
  async function conAviso(linea, ruta, cuerpo, exito) {
    var res = cuerpo === undefined ? await pedir(ruta) : await enviar(ruta, cuerpo);
    if (!res.ok) {
      if (linea) {
        avisar(linea, motivo(res), true);
        if (exito === undefined && cuerpo === undefined) linea.setAttribute("data-lectura", "");
        else linea.removeAttribute("data-lectura");
      }
      return null;
    }
    if (linea && (exito !== undefined || linea.hasAttribute("data-lectura"))) {
      avisar(linea, exito);
      linea.removeAttribute("data-lectura");
    }
    return res.datos === null ? {} : res.datos;
  }

  function elemento(etiqueta, clase, texto) {
    var e = document.createElement(etiqueta);
    if (clase) e.className = clase;
    if (texto !== undefined && texto !== null) e.textContent = texto;
    return e;
  }

  // Leaving a shared device must not keep a live session behind: the
  // server forgets it first (5 s at most), then the browser, which then
  // opens the login.
  async function salir() {
    try { await api("/api/logout", { method: "POST", timeoutMs: 5000 }); } catch (e) {}
    // The server already forgot the token: clearAuth need not send it again.
    localStorage.removeItem("velmo_token");
    clearAuth();
    location.href = "/login";
  }

  window.PantallaComun = { pedir: pedir, enviar: enviar, errorDe: errorDe, motivo: motivo, avisar: avisar,
                           conAviso: conAviso, elemento: elemento,
                           salir: salir };
})();
