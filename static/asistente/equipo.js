// /asistente/equipo: creates users with the screens chosen for them and
// lists the team, the session's own user first. The page checks none of
// the user rules: it sends what was typed and shows the server's answer.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun, el = C.elemento;
  var botones = Array.prototype.slice.call(document.querySelectorAll("#eqPantallas [data-rol]"));
  // The screens in their order, and the name each role is shown by.
  var ORDEN = botones.map(function (b) { return b.getAttribute("data-rol"); });
  var NOMBRES = {};
  botones.forEach(function (b) { NOMBRES[b.getAttribute("data-rol")] = b.querySelector("strong").textContent; });
  var creando = false, carga = 0;

  // ---- the form

  function elegirSolo(rol) {
    botones.forEach(function (b) { b.setAttribute("aria-pressed", b.getAttribute("data-rol") === rol ? "true" : "false"); });
  }
  botones.forEach(function (b) {
    b.addEventListener("click", function () {
      b.setAttribute("aria-pressed", b.getAttribute("aria-pressed") === "true" ? "false" : "true");
    });
  });
  Array.prototype.forEach.call(document.querySelectorAll("[data-atajo]"), function (a) {
    a.addEventListener("click", function () { elegirSolo(a.getAttribute("data-atajo")); });
  });
  $("eqMostrar").addEventListener("click", function () {
    var ver = $("eqClave").type === "password";
    $("eqClave").type = ver ? "text" : "password";
    this.textContent = ver ? "Ocultar" : "Mostrar";
    this.setAttribute("aria-pressed", ver ? "true" : "false");
  });

  $("eqForm").addEventListener("submit", async function (e) {
    e.preventDefault();
    if (creando) return;
    creando = true;
    var boton = $("eqCrear");
    Asistente.decir($("eqError"), "");
    boton.disabled = true;
    try {
      var roles = ORDEN.filter(function (r) {
        return botones[ORDEN.indexOf(r)].getAttribute("aria-pressed") === "true";
      });
      var res = await C.enviar("/api/usuarios", { nombre: $("eqNombre").value.trim(), pin: $("eqClave").value.trim(),
                                                  roles: roles });
      if (!res.ok) {
        Asistente.decir($("eqError"), C.motivo(res), true);
        // Without an answer the person may have been created: the list says.
        if (res.red) cargar();
        return;
      }
      $("eqNombre").value = "";
      $("eqClave").value = "";
      elegirSolo("mozo");
      cargar();
    } finally {
      boton.disabled = false;
      creando = false;
    }
  });

  // ---- the team

  function persona(u, esYo) {
    var nombre = u.nombre === undefined || u.nombre === null ? "" : String(u.nombre);
    var li = el("li", "as-persona");
    li.setAttribute("data-usuario", String(u.id));
    var inicial = el("span", "as-inicial", nombre ? Array.from(nombre)[0] : "·");
    inicial.setAttribute("aria-hidden", "true");
    var cuerpo = el("div", "as-persona-cuerpo");
    var titulo = el("strong", "as-persona-nombre", nombre);
    if (esYo) titulo.appendChild(el("span", "as-nota", " · vos"));
    cuerpo.appendChild(titulo);
    var roles = Array.isArray(u.roles) ? u.roles : [];
    cuerpo.appendChild(el("span", "as-nota as-persona-pantallas", roles.map(function (r) {
      return Object.prototype.hasOwnProperty.call(NOMBRES, r) ? NOMBRES[r] : String(r);
    }).join(" · ")));
    li.appendChild(inicial);
    li.appendChild(cuerpo);
    if (!esYo) {
      var quitar = el("button", "as-boton as-boton-sec", "Quitar");
      quitar.type = "button";
      quitar.addEventListener("click", function () { sacar(u, nombre); });
      li.appendChild(quitar);
    }
    return li;
  }

  async function sacar(u, nombre) {
    if (!window.confirm("¿Quitar a " + nombre + " de tu equipo? Ya no puede entrar y se le cierran las sesiones " +
      "abiertas. Su historia (ventas, cierres) queda, y la podés reactivar desde Local › Personal.")) return;
    Asistente.decir($("eqPanelError"), "");
    var res = await C.pedir("/api/usuarios/" + encodeURIComponent(u.id), { method: "PUT",
                                                                          body: JSON.stringify({ activo: false }) });
    if (!res.ok) return Asistente.decir($("eqPanelError"), C.motivo(res), true);
    cargar();
  }

  async function cargar() {
    var esta = ++carga;
    $("eqReintentar").hidden = true;
    Asistente.decir($("eqEstado"), "Cargando tu equipo…");
    var r = await Promise.all([C.pedir("/api/yo"), C.pedir("/api/admin/usuarios")]);
    if (esta !== carga) return;
    var falla = !r[0].ok || !r[0].datos ? r[0] : !r[1].ok || !Array.isArray(r[1].datos) ? r[1] : null;
    if (falla) {
      $("eqLista").replaceChildren();
      $("eqSolo").hidden = true;
      $("eqCuenta").textContent = "";
      Asistente.decir($("eqEstado"), C.motivo(falla), true);
      $("eqReintentar").hidden = false;
      return;
    }
    var yo = r[0].datos.id_usuario;
    var usuarios = r[1].datos;
    var propio = usuarios.filter(function (u) { return u.id === yo; });
    var otros = usuarios.filter(function (u) { return u.id !== yo; });
    var lista = propio.map(function (u) { return persona(u, true); })
      .concat(otros.map(function (u) { return persona(u, false); }));
    $("eqLista").replaceChildren.apply($("eqLista"), lista);
    $("eqCuenta").textContent = lista.length + (lista.length === 1 ? " persona" : " personas");
    $("eqSolo").hidden = otros.length > 0;
    Asistente.decir($("eqEstado"), "");
  }

  $("eqReintentar").addEventListener("click", cargar);
  cargar();
})();
