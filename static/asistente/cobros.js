// /asistente/cobros: one row per payment account, every field saved when it
// changes. Each row has its own chain of writes, so that creating a new
// account and editing it never overlap; rows do not wait for each other.
// A switch or a field shows a change only once the server accepted it.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun, K = CuentasCobro, el = C.elemento;
  var contenedor = $("cobrosFilas"), estado = $("cobrosEstado"), reintentar = $("cobrosReintentar");
  var agregar = $("cobrosAgregar"), error = $("cobrosError");
  var filas = [];
  var saliendo = false;

  function nuevaFila(c) {
    return {
      id: c ? c.id : null,
      nombre: c ? String(c.nombre === undefined || c.nombre === null ? "" : c.nombre) : "",
      tipo: c ? c.tipo : "otro",
      medio: c ? c.metodo_pago : "otro",
      activo: c ? !(c.activo === 0 || c.activo === false) : true,
      comision: c ? K.comisionACampo(c.comision_porcentaje) : "",
      dias: c ? K.diasACampo(c.dias_liquidacion) : "",
      confirmada: c ? !!c.configuracion_confirmada : false,
      cola: Promise.resolve(),
      msg: null,
      error: false,
      dom: null
    };
  }

  function encolar(fila, tarea) {
    fila.cola = fila.cola.then(tarea).catch(function () {});
    return fila.cola;
  }

  function esEfectivo(fila) { return fila.tipo === "efectivo"; }

  // ---- drawing

  function celdaNombre(fila) {
    var celda = el("div", "as-cobro-nombre");
    if (fila.id === null) {
      celda.appendChild(el("span", "as-eyebrow", "Nueva"));
      var campo = el("input", "input as-cobro-campo-nombre");
      campo.type = "text";
      campo.placeholder = "Ej: PedidosYa";
      campo.autocomplete = "off";
      campo.setAttribute("aria-label", "Nombre de la forma de cobro");
      campo.value = fila.nombre;
      campo.addEventListener("change", function () { fila.nombre = campo.value; cambiado(fila); });
      celda.appendChild(campo);
      fila.dom.nombre = campo;
      return celda;
    }
    fila.dom.nombre = null;
    celda.appendChild(el("strong", null, fila.nombre));
    var linea = esEfectivo(fila) ? "Siempre activo: sin efectivo no se puede abrir la caja." : K.lineaDeMetodo(fila.medio);
    if (linea) celda.appendChild(el("span", "as-nota", linea));
    return celda;
  }

  function celdaCantidad(fila, clave, sufijo, etiqueta) {
    var celda = el("div", "as-cobro-cantidad");
    if (esEfectivo(fila)) {
      celda.appendChild(el("span", "as-nota", "No se pregunta"));
      return { celda: celda, campo: null };
    }
    var campo = el("input", "input as-cobro-" + clave);
    campo.type = "text";
    campo.inputMode = clave === "comision" ? "decimal" : "numeric";
    campo.autocomplete = "off";
    campo.placeholder = "Falta configurar";
    campo.value = fila[clave];
    campo.setAttribute("aria-label", etiqueta);
    campo.addEventListener("change", function () { fila[clave] = campo.value; cambiado(fila); });
    celda.appendChild(campo);
    celda.appendChild(el("span", "as-sufijo", sufijo));
    return { celda: celda, campo: campo };
  }

  function armar(fila) {
    fila.dom = {};
    var nodo = el("div", "as-cobro");
    var interruptor = el("button", "as-interruptor");
    interruptor.type = "button";
    interruptor.setAttribute("role", "switch");
    interruptor.addEventListener("click", function () { conmutar(fila); });
    var nombre = celdaNombre(fila);
    var comision = celdaCantidad(fila, "comision", "%", "Comisión");
    var dias = celdaCantidad(fila, "dias", "días", "Días hasta que llega");
    var aviso = el("p", "as-cobro-aviso");
    aviso.setAttribute("role", "status");
    nodo.appendChild(interruptor);
    nodo.appendChild(nombre);
    nodo.appendChild(comision.celda);
    nodo.appendChild(dias.celda);
    nodo.appendChild(aviso);
    Object.assign(fila.dom, { nodo: nodo, interruptor: interruptor, celdaNombre: nombre,
                              comision: comision.campo, dias: dias.campo, aviso: aviso });
    pintar(fila);
    return nodo;
  }

  function pintar(fila) {
    var d = fila.dom;
    d.nodo.setAttribute("data-cuenta", fila.id === null ? "nueva" : String(fila.id));
    d.interruptor.setAttribute("aria-checked", fila.activo ? "true" : "false");
    d.interruptor.setAttribute("aria-label", "Usar " + (fila.nombre.trim() || "esta forma de cobro"));
    d.interruptor.disabled = esEfectivo(fila) && fila.activo;
    [d.comision, d.dias].forEach(function (campo) {
      if (!campo) return;
      campo.disabled = !fila.activo;
      campo.classList.toggle("as-mal", fila.error);
      if (fila.error) campo.setAttribute("aria-invalid", "true");
      else campo.removeAttribute("aria-invalid");
    });
    d.aviso.textContent = fila.msg ? fila.msg.texto : "";
    d.aviso.hidden = !fila.msg;
    if (fila.msg && fila.msg.ok) d.aviso.setAttribute("data-ok", "");
    else d.aviso.removeAttribute("data-ok");
  }

  function avisar(fila, texto, ok) {
    fila.msg = texto ? { texto: texto, ok: !!ok } : null;
    fila.error = !!texto && !ok;
    pintar(fila);
  }

  // ---- writes

  function conmutar(fila) {
    if (fila.dom.interruptor.disabled) return;
    if (fila.id === null) {
      fila.activo = !fila.activo;
      return pintar(fila);
    }
    var nuevo = !fila.activo;
    encolar(fila, async function () {
      var res = await C.pedir("/api/admin/cuentas/" + fila.id, { method: "PUT", body: JSON.stringify({ activo: nuevo }) });
      if (!res.ok) return avisar(fila, C.motivo(res), false);
      fila.activo = nuevo;
      avisar(fila, null);
    });
  }

  function cambiado(fila) {
    encolar(fila, async function () {
      // What the row's amounts send, or the reason nothing is sent.
      var m = K.leerComisionYDias(fila.comision, fila.dias);
      if (m.error) return avisar(fila, m.error, false);
      var nombre = fila.nombre.trim();
      var res;
      if (fila.id === null) {
        if (!nombre) return;
        res = await C.enviar("/api/admin/cuentas", { nombre: nombre, tipo: "otro", comision_porcentaje: m.comision,
                                                     dias_liquidacion: m.dias });
        var id = res.ok && res.datos ? res.datos.id : res.red ? await creadaSinRespuesta(nombre) : null;
        if (id === null || id === undefined) return avisar(fila, C.motivo(res), false);
        fila.id = id;
        fila.nombre = nombre;
        fila.medio = "otro";
        var celda = celdaNombre(fila);
        fila.dom.celdaNombre.replaceWith(celda);
        fila.dom.celdaNombre = celda;
      } else {
        res = await C.pedir("/api/admin/cuentas/" + fila.id, { method: "PUT", body: JSON.stringify({
          configuracion_confirmada: true, comision_porcentaje: m.comision, dias_liquidacion: m.dias }) });
        if (!res.ok) return avisar(fila, C.motivo(res), false);
      }
      fila.confirmada = true;
      avisar(fila, "Guardado.", true);
    });
  }

  // A creation whose answer was lost may have happened: an account of that
  // name that no row holds is this row's, so that sending again never meets
  // its own creation as a duplicate name.
  async function creadaSinRespuesta(nombre) {
    var res = await C.pedir("/api/admin/cuentas?incluir_inactivas=1");
    if (!res.ok || !Array.isArray(res.datos)) return null;
    var hallada = res.datos.filter(function (c) {
      return String(c.nombre).trim() === nombre && !filas.some(function (f) { return f.id === c.id; });
    })[0];
    return hallada ? hallada.id : null;
  }

  function confirmar(fila) {
    return encolar(fila, async function () {
      var res = await C.pedir("/api/admin/cuentas/" + fila.id, { method: "PUT",
                                                                body: JSON.stringify({ configuracion_confirmada: true }) });
      if (!res.ok) return avisar(fila, C.motivo(res), false);
      fila.confirmada = true;
    });
  }

  function esperarTodo() {
    return Promise.all(filas.map(function (f) { return f.cola; }));
  }

  async function volver(e) {
    e.preventDefault();
    if (saliendo) return;
    saliendo = true;
    Asistente.decir(error, "");
    try {
      await esperarTodo();
      filas.forEach(function (f) {
        if (f.id === null && !f.nombre.trim() && (f.comision.trim() || f.dias.trim())) {
          avisar(f, "Poné un nombre para esta forma de cobro.", false);
        }
      });
      var fallida = function (f) { return f.error; };
      if (!filas.some(fallida)) {
        filas.forEach(function (f) { if (f.id !== null && f.activo && !f.confirmada) confirmar(f); });
        await esperarTodo();
      }
      if (filas.some(fallida)) {
        Asistente.decir(error, "Hay formas de cobro que no se guardaron: revisá los avisos de arriba antes de seguir.", true);
        return;
      }
      location.href = "/puesta-en-marcha";
    } finally {
      saliendo = false;
    }
  }

  // ---- loading

  async function cargar() {
    reintentar.hidden = true;
    Asistente.decir(estado, "Cargando tus formas de cobro…");
    var res = await C.pedir("/api/admin/cuentas?incluir_inactivas=1");
    if (!res.ok || !Array.isArray(res.datos)) {
      Asistente.decir(estado, C.motivo(res), true);
      reintentar.hidden = false;
      return;
    }
    filas = K.ordenar(res.datos).map(nuevaFila);
    contenedor.replaceChildren.apply(contenedor, filas.map(armar));
    Asistente.decir(estado, "");
    agregar.disabled = false;
  }

  agregar.addEventListener("click", function () {
    var fila = nuevaFila(null);
    filas.push(fila);
    contenedor.appendChild(armar(fila));
    fila.dom.nombre.focus();
  });
  reintentar.addEventListener("click", cargar);
  $("cobrosVolver").addEventListener("click", volver);
  cargar();
})();
