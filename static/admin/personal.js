// The Personal tab of the local section (#local/personal, admin only): the
// staff with their roles, retired people brought back, the user form, and
// the two switches of what gerencia may do. Every rule about names,
// passwords and the last administrator is the server's: the page sends what
// was typed and says the server's refusal as it came. The tab reads the
// list and the settings once each time it opens, both at once.
(function () {
  "use strict";
  var A = window.Admin, L = window.AdminLocal;
  var $ = function (id) { return document.getElementById(id); };
  var el = A.el, boton = A.boton;

  // The role boxes of the form, in the order the screens are offered.
  var ROLES = ["mozo", "cajero", "produccion", "gerencia", "admin"];
  var NOTA_CLAVE = "Mínimo 6 caracteres, con al menos una letra, un número y una mayúscula.";
  var SEGUNDO_ADMIN = "Si se pierde esa contraseña y no preparaste cómo recuperarla, nadie puede configurar el local: conviene un segundo.";

  var generacion = 0;
  var usuarios = [];

  function nombreDeRol(r) {
    return Object.prototype.hasOwnProperty.call(ROL_LINDO, r) ? ROL_LINDO[r] : String(r);
  }

  function texto(v) { return v === null || v === undefined ? "" : String(v); }

  function rolesDe(u) { return Array.isArray(u.roles) ? u.roles : []; }

  function adminsActivos() {
    return usuarios.filter(function (u) { return u.activo === 1 && rolesDe(u).indexOf("admin") >= 0; });
  }

  // ---- the list

  function fila(u) {
    var activo = u.activo === 1;
    var r = L.fila("usuario", u.id, u.nombre, [activo ? null : A.insignia("De baja")]);
    var f = r.fila, t = r.texto;
    t.appendChild(el("span", "adm-fila-detalle", rolesDe(u).map(nombreDeRol).join(" · ")));
    var datos = [texto(u.cargo), u.mesas_asignadas ? "Mesas " + u.mesas_asignadas : ""].filter(Boolean).join(" · ");
    if (datos) t.appendChild(el("span", "adm-fila-detalle", datos));
    if (!activo) {
      var volver = boton("Reactivar", "btn-ghost", function () {
        A.ocupado(volver, function () { return cambiarActivo(u, true); });
      });
      f.appendChild(volver);
      return f;
    }
    var editar = boton("Editar", "btn-ghost", function () { abrirForm(u); });
    editar.setAttribute("data-editar", "");
    var baja = boton("Dar de baja", "btn-ghost", function () {
      A.ocupado(baja, function () { return darDeBaja(u); });
    });
    baja.setAttribute("data-baja", "");
    f.appendChild(editar);
    f.appendChild(baja);
    return f;
  }

  function pintarUsuarios(res) {
    var hay = A.pintarLista($("listaUsuarios"), res, {
      falla: "No se pudo cargar el personal.",
      reintentar: cargar,
      vacia: A.vacio("Todavía no hay nadie cargado."),
      fila: fila
    });
    usuarios = hay ? res.datos : [];
    $("unicoAdmin").hidden = adminsActivos().length !== 1;
  }

  async function cambiarActivo(u, activo) {
    var res = await A.escribir("/api/usuarios/" + u.id, "PUT", { activo: activo });
    if (!res.ok) return;
    toast(activo ? "«" + u.nombre + "» volvió al equipo." : "«" + u.nombre + "» quedó de baja.");
    await cargarLista();
  }

  async function darDeBaja(u) {
    var si = await confirmarDialogoPY("¿Dar de baja a «" + u.nombre + "»?", {
      cuerpo: "Ya no puede entrar y se le cierran las sesiones abiertas. Su historia (ventas, cierres) queda, y la podés reactivar desde acá.",
      boton: "Dar de baja",
      peligro: true
    });
    if (si) await cambiarActivo(u, false);
  }

  // ---- the form: a new person, or one being edited (whose name stays)

  function abrirForm(u) {
    var editando = !!u;
    var nombre = A.entrada(editando ? u.nombre : "", { id: "usrNombre", autocapitalize: "off", spellcheck: false });
    nombre.readOnly = editando;
    var clave = A.entrada("", { id: "usrClave", type: "password", autocomplete: "new-password" });
    if (editando) clave.placeholder = "Vacía: no se cambia";
    var cargo = A.entrada(editando ? u.cargo : "", { id: "usrCargo" });
    var mesas = A.entrada(editando ? u.mesas_asignadas : "", { id: "usrMesas", placeholder: "Ej: 1,5,10-20" });
    var cuerpo = el("div");
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Usuario", nombre));
    campos.appendChild(A.campo("Contraseña", clave));
    cuerpo.appendChild(campos);
    var nota = el("p", "adm-nota", NOTA_CLAVE + (editando ? " El nombre no se cambia." : ""));
    nota.id = "usrNota";
    cuerpo.appendChild(nota);
    var marcas = el("fieldset", "adm-marcas mt-3");
    marcas.appendChild(el("legend", "font-semibold text-sm", "Roles"));
    var cajas = ROLES.map(function (r) {
      var l = el("label");
      var c = el("input");
      c.type = "checkbox";
      c.setAttribute("data-rol", r);
      c.checked = editando && rolesDe(u).indexOf(r) >= 0;
      l.appendChild(c);
      l.appendChild(document.createTextNode(" " + nombreDeRol(r)));
      marcas.appendChild(l);
      return c;
    });
    cuerpo.appendChild(marcas);
    var extra = el("div", "adm-campos mt-3");
    extra.appendChild(A.campo("Cargo", cargo));
    extra.appendChild(A.campo("Mesas que atiende", mesas));
    cuerpo.appendChild(extra);
    var admins = adminsActivos();
    if (editando && admins.length === 1 && admins[0].id === u.id) cuerpo.appendChild(el("p", "adm-alerta mt-3", SEGUNDO_ADMIN));

    function elegidos() {
      return ROLES.filter(function (r, i) { return cajas[i].checked; });
    }
    // A new person: what was typed, the optional fields only when written.
    function alta() {
      var c = { nombre: nombre.value.trim(), roles: elegidos(), pin: clave.value };
      if (cargo.value.trim()) c.cargo = cargo.value.trim();
      if (mesas.value.trim()) c.mesas_asignadas = mesas.value.trim();
      return c;
    }
    // An edit: only what changed; a cleared field clears its column.
    function cambios() {
      var c = {};
      var roles = elegidos();
      var antes = ROLES.filter(function (r) { return rolesDe(u).indexOf(r) >= 0; });
      if (roles.join(",") !== antes.join(",")) c.roles = roles;
      if (clave.value) c.pin = clave.value;
      [["cargo", cargo], ["mesas_asignadas", mesas]].forEach(function (x) {
        var v = x[1].value.trim();
        if (v !== texto(u[x[0]])) c[x[0]] = v || null;
      });
      return c;
    }

    abrirModal({
      eyebrow: "Personal",
      titulo: editando ? u.nombre : "Nuevo usuario",
      cuerpo: cuerpo,
      acciones: [{
        texto: "Guardar",
        id: "usrGuardar",
        alTocar: async function (modal) {
          var res;
          if (!editando) res = await A.escribir("/api/usuarios", "POST", alta());
          else {
            var c = cambios();
            if (!Object.keys(c).length) return modal.cerrar();
            res = await A.escribir("/api/usuarios/" + u.id, "PUT", c);
          }
          if (!res.ok) {
            // Without an answer the change may have happened: the list says.
            if (res.red) await cargarLista();
            return;
          }
          toast(editando ? "Usuario guardado." : "Usuario creado: " + nombre.value.trim());
          modal.cerrar();
          await cargarLista();
        }
      }]
    });
  }

  $("btnNuevoUsuario").addEventListener("click", function () { abrirForm(null); });

  // ---- what gerencia may do: each switch posts its one key

  var gerencia = L.interruptores([$("swGerenciaCostos"), $("swGerenciaModificar")], $("gerenciaError"),
                                 "No se pudo leer lo que puede gerencia.");

  // ---- loading

  async function cargarLista() {
    var g = generacion;
    var res = await A.pedir("/api/admin/usuarios?inactivos=1");
    if (g === generacion) pintarUsuarios(res);
  }

  async function cargar() {
    var g = ++generacion;
    var r = await Promise.all([A.pedir("/api/admin/usuarios?inactivos=1"), A.pedir("/api/config")]);
    if (g !== generacion) return;
    pintarUsuarios(r[0]);
    gerencia.mostrar(r[1]);
  }

  A.registrar("local", {
    abrir: function (pestana) {
      if (pestana === "personal") cargar();
    }
  });
})();
