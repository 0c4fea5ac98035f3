// The login door of the staff screens that keep their own form instead of
// sending to /login (the stations' /cocina, the stock count's /conteo): the
// form's fields by their fixed ids (formIngreso, ingresoNombre, ingresoPin,
// ingresoError), POST /api/login, the frame's role picker when the answer
// lists roles, and the session stored on success.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };

  function decirError(texto) { $("ingresoError").textContent = texto || ""; }

  // The session a login just opened, forgotten again by the server: it was
  // opened in a role this screen cannot use.
  function olvidar(t) {
    return fetch("/api/logout", { method: "POST", headers: { "Content-Type": "application/json", "X-Auth-Token": t },
                                  body: "{}" }).catch(function () {});
  }

  // opciones: alEntrar(datos) once the session is stored; completar(cuerpo)
  // adds the screen's own fields to the login; rechazo(datos, decirError)
  // answers true when the screen dealt with a refusal itself; pantalla is
  // setAuth's chosen screen (the current path when absent). roles, when
  // given, are the roles the screen's routes admit: the role choice offers
  // only those, no station is asked for unless "produccion" is one, and a
  // person with none of them is told sinRol and gets no session.
  function abrir(opciones) {
    var admitidos = Array.isArray(opciones.roles) ? opciones.roles : null;
    function sirve(r) { return !admitidos || admitidos.indexOf(r) >= 0; }
    $("formIngreso").addEventListener("submit", async function (ev) {
      ev.preventDefault();
      var nombre = $("ingresoNombre").value.trim();
      var cuerpo = { nombre: nombre, pin: $("ingresoPin").value.trim() };
      if (opciones.completar) opciones.completar(cuerpo);
      var elegido = rolElegido(nombre);
      if (elegido) cuerpo.rol = elegido;
      decirError("");
      var r, datos = null;
      try {
        r = await fetch("/api/login", { method: "POST", headers: { "Content-Type": "application/json" },
                                        body: JSON.stringify(cuerpo) });
      } catch (e) {
        decirError(describirFalla(e));
        return;
      }
      try { datos = await r.json(); } catch (e) {}
      if (!datos || typeof datos !== "object") datos = {};
      if (!r.ok) {
        if (Array.isArray(datos.roles)) {
          var roles = datos.roles.filter(sirve);
          if (!roles.length) return decirError(opciones.sinRol);
          mostrarPickerRol($("formIngreso"), roles, nombre);
          decirError("Elegí con qué rol entrás y tocá Entrar.");
          return;
        }
        // Only the kitchen role is asked for a station: here it leads
        // nowhere.
        if (Array.isArray(datos.estaciones) && !sirve("produccion")) return decirError(opciones.sinRol);
        if (opciones.rechazo && opciones.rechazo(datos, decirError)) return;
        decirError(typeof datos.error === "string" && datos.error ? datos.error : "Error");
        return;
      }
      if (!sirve(datos.rol)) {
        if (typeof datos.token === "string" && datos.token) await olvidar(datos.token);
        $("ingresoPin").value = "";
        return decirError(opciones.sinRol);
      }
      $("ingresoPin").value = "";
      setAuth(datos.token, datos.rol, opciones.pantalla);
      opciones.alEntrar(datos);
    });
  }

  window.PuertaIngreso = { abrir: abrir };
})();
