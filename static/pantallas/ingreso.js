// The login door of the staff screens that keep their own form instead of
// sending to /login (the stations' /cocina, the stock count's /conteo): the
// form's fields by their fixed ids (formIngreso, ingresoNombre, ingresoPin,
// ingresoError), POST /api/login, the frame's role picker when the answer
// lists roles, and the session stored on success.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };

  function decirError(texto) { $("ingresoError").textContent = texto || ""; }

  // opciones: alEntrar(datos) once the session is stored; completar(cuerpo)
  // adds the screen's own fields to the login; rechazo(datos, decirError)
  // answers true when the screen dealt with a refusal itself; pantalla is
  // setAuth's chosen screen (the current path when absent).
  function abrir(opciones) {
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
          mostrarPickerRol($("formIngreso"), datos.roles, nombre);
          decirError("Elegí con qué rol entrás y tocá Entrar.");
          return;
        }
        if (opciones.rechazo && opciones.rechazo(datos, decirError)) return;
        decirError(typeof datos.error === "string" && datos.error ? datos.error : "Error");
        return;
      }
      $("ingresoPin").value = "";
      setAuth(datos.token, datos.rol, opciones.pantalla);
      opciones.alEntrar(datos);
    });
  }

  window.PuertaIngreso = { abrir: abrir };
})();
