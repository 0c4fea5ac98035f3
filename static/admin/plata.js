// The money tabs of the local section (admin only): the payment accounts
// with the ones whose commission is missing (#local/cuentas), the expenses
// and their categories (#local/gastos), and the recent cash-shift closings
// with their stored documents (#local/cierres). Each tab reads its lists
// each time it opens, all at once; the checks of what is typed are the
// server's but for the numbers, which the frame's readers turn into what
// the server takes. Texts from the server or from a person go in as text.
(function () {
  "use strict";
  var A = window.Admin, L = window.AdminLocal, K = window.CuentasCobro;
  var $ = function (id) { return document.getElementById(id); };
  var el = A.el, boton = A.boton;

  var FALTA = "Falta configurar";
  var TIPOS = [["efectivo", "Efectivo"], ["banco", "Banco"], ["tarjeta", "Tarjeta"], ["pasarela", "Pasarela"], ["otro", "Otro"]];
  var MEDIOS_TARJETA = [["debito", "Débito"], ["credito", "Crédito"]];
  var NOMBRE_MEDIO = { efectivo: "Efectivo", transferencia: "Transferencia", debito: "Débito", credito: "Crédito",
                       pasarela: "Pasarela", otro: "Otro" };
  // Accounts whose commission is never asked for: the drawer and the bank.
  var SIN_COMISION = ["efectivo", "banco"];
  var SIN_RESPUESTA_GASTO = "No hubo respuesta y no sabemos si el gasto se guardó: fijate en la lista antes de cargarlo de nuevo.";

  var generacion = { cuentas: 0, gastos: 0, cierres: 0 };
  function nueva(tab) { return ++generacion[tab]; }
  function vigente(tab, g) { return generacion[tab] === g; }

  function texto(v) { return v === null || v === undefined ? "" : String(v); }
  function nombreDe(pares, clave) {
    var p = pares.filter(function (x) { return x[0] === clave; })[0];
    return p ? p[1] : texto(clave);
  }
  function selector(pares, valor) {
    var s = el("select", "input");
    pares.forEach(function (p) { s.appendChild(A.opcion(p[0], p[1])); });
    if (valor !== undefined) s.value = valor;
    return s;
  }
  function marca(etiqueta, id) {
    var l = el("label", "inline-flex items-center gap-2");
    var c = el("input");
    c.type = "checkbox";
    if (id) c.id = id;
    l.appendChild(c);
    l.appendChild(document.createTextNode(etiqueta));
    return { nodo: l, caja: c };
  }

  // ---- payment accounts

  function comisionTexto(c) {
    return c.comision_porcentaje === null || c.comision_porcentaje === undefined ? FALTA
      : K.comisionACampo(c.comision_porcentaje) + " %";
  }
  function diasTexto(c) {
    if (c.dias_liquidacion === null || c.dias_liquidacion === undefined) return FALTA;
    return c.dias_liquidacion === 1 ? "1 día" : c.dias_liquidacion + " días";
  }

  // The box of the active accounts that take a commission and have none:
  // a switched-off account takes no sale.
  function pintarFaltantes(cuentas) {
    var caja = $("comision-falta-configurar");
    var faltan = cuentas.filter(function (c) {
      return c.activo === 1 && SIN_COMISION.indexOf(c.tipo) < 0 && c.comision_porcentaje === null;
    });
    caja.replaceChildren.apply(caja, faltan.map(function (c) {
      return el("p", "", "Falta configurar la comisión de " + texto(c.nombre) + ": mientras tanto no se descuenta nada.");
    }));
    caja.hidden = !faltan.length;
  }

  function filaCuenta(c) {
    var activa = c.activo === 1;
    var r = L.fila("cuenta", c.id, c.nombre, [A.insignia(nombreDe(TIPOS, c.tipo)), activa ? null : A.insignia("Apagada"),
                                             c.configuracion_confirmada === 0 ? A.insignia("Sin revisar", "badge-warning") : null]);
    var f = r.fila, t = r.texto;
    var detalle = el("span", "adm-fila-detalle");
    var partes = [["Medio", NOMBRE_MEDIO[c.metodo_pago] || texto(c.metodo_pago)], ["Comisión", comisionTexto(c)],
                  ["Acreditación", diasTexto(c)]];
    partes.forEach(function (p, i) {
      if (i) detalle.appendChild(document.createTextNode(" · "));
      var s = el("span", "", p[0] + ": " + p[1]);
      s.setAttribute("data-dato", p[0].toLowerCase());
      detalle.appendChild(s);
    });
    t.appendChild(detalle);
    f.appendChild(el("span", "adm-precio", gs(c.saldo_total)));
    f.appendChild(boton("Editar", "btn-ghost", function () { editarCuenta(c); }));
    var conmutar = boton(activa ? "Apagar" : "Encender", "btn-ghost", function () {
      A.ocupado(conmutar, async function () {
        var res = await A.escribir("/api/admin/cuentas/" + c.id, "PUT", { activo: !activa });
        if (!res.ok) return;
        toast(activa ? "«" + c.nombre + "» quedó apagada." : "«" + c.nombre + "» volvió a cobrar.");
        await cargarCuentas();
      });
    });
    if (activa) conmutar.setAttribute("data-apagar", "");
    f.appendChild(conmutar);
    return f;
  }

  async function cargarCuentas() {
    var g = nueva("cuentas");
    var res = await A.pedir("/api/admin/cuentas?incluir_inactivas=1");
    if (!vigente("cuentas", g)) return;
    var hay = A.pintarLista($("listaCuentas"), res, {
      falla: "No se pudieron cargar las cuentas.", reintentar: cargarCuentas,
      vacia: A.vacio("Todavía no hay cuentas de cobro."), fila: filaCuenta
    });
    pintarFaltantes(hay ? res.datos : []);
  }

  // The commission and days fields, with what an empty one means.
  function camposDeMontos(c, nota) {
    var comision = A.entrada(c ? K.comisionACampo(c.comision_porcentaje) : "", { inputMode: "decimal", placeholder: FALTA });
    var dias = A.entrada(c ? K.diasACampo(c.dias_liquidacion) : "", { inputMode: "numeric", placeholder: FALTA });
    var nodo = el("div");
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Comisión (%)", comision));
    campos.appendChild(A.campo("Días hasta que llega la plata", dias));
    nodo.appendChild(campos);
    nodo.appendChild(el("p", "adm-nota", nota));
    return { nodo: nodo, leer: function () { return K.leerComisionYDias(comision.value, dias.value); } };
  }

  function nuevaCuenta() {
    var nombre = A.entrada("", { id: "ctaNombre" });
    var tipo = selector(TIPOS, "tarjeta");
    tipo.id = "ctaTipo";
    var medio = selector(MEDIOS_TARJETA);
    medio.id = "ctaMedio";
    var cuerpo = el("div");
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Nombre", nombre));
    campos.appendChild(A.campo("Tipo", tipo));
    var campoMedio = A.campo("Medio de pago", medio);
    campos.appendChild(campoMedio);
    cuerpo.appendChild(campos);
    var montos = camposDeMontos(null, "Si todavía no sabés la comisión o los días, dejalos vacíos: quedan «Falta configurar» y no se descuenta nada.");
    cuerpo.appendChild(montos.nodo);
    function segunTipo() { campoMedio.hidden = tipo.value !== "tarjeta"; }
    tipo.addEventListener("change", segunTipo);
    segunTipo();
    abrirModal({
      eyebrow: "Cuenta de cobro", titulo: "Nueva cuenta", cuerpo: cuerpo,
      acciones: [{
        texto: "Agregar cuenta", id: "ctaGuardar",
        alTocar: async function (modal) {
          var m = montos.leer();
          if (m.error) return toast(m.error, true);
          var c = { nombre: nombre.value.trim(), tipo: tipo.value, comision_porcentaje: m.comision, dias_liquidacion: m.dias };
          if (tipo.value === "tarjeta") c.metodo_pago = medio.value;
          var res = await A.escribir("/api/admin/cuentas", "POST", c);
          if (!res.ok) return;
          toast("Cuenta agregada: " + c.nombre);
          modal.cerrar();
          await cargarCuentas();
        }
      }]
    });
  }
  $("btnNuevaCuenta").addEventListener("click", nuevaCuenta);

  // An edit sends what changed; an account nobody reviewed yet is marked
  // reviewed by it.
  function editarCuenta(c) {
    var nombre = A.entrada(c.nombre, { id: "ctaNombre" });
    var cuerpo = el("div");
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Nombre", nombre));
    cuerpo.appendChild(campos);
    var montos = camposDeMontos(c, "Vacío es «Falta configurar»: no se descuenta comisión ni se estima cuándo llega la plata.");
    cuerpo.appendChild(montos.nodo);
    abrirModal({
      eyebrow: "Cuenta de cobro", titulo: c.nombre, cuerpo: cuerpo,
      acciones: [{
        texto: "Guardar", id: "ctaGuardar",
        alTocar: async function (modal) {
          var m = montos.leer();
          if (m.error) return toast(m.error, true);
          var cambios = {};
          if (nombre.value.trim() !== texto(c.nombre)) cambios.nombre = nombre.value.trim();
          if (m.comision !== c.comision_porcentaje) cambios.comision_porcentaje = m.comision;
          if (m.dias !== c.dias_liquidacion) cambios.dias_liquidacion = m.dias;
          if (c.configuracion_confirmada === 0) cambios.configuracion_confirmada = true;
          if (!Object.keys(cambios).length) return modal.cerrar();
          var res = await A.escribir("/api/admin/cuentas/" + c.id, "PUT", cambios);
          if (!res.ok) return;
          toast("Cuenta guardada.");
          modal.cerrar();
          await cargarCuentas();
        }
      }]
    });
  }

  // ---- expenses and their categories

  var gastos = { categorias: [], cuentas: [] };

  function opcionesDeCategoria(sel, primera, valor) {
    A.llenarSelect(sel, primera, gastos.categorias, function (c) { return c.id; }, function (c) {
      return texto(c.nombre) + " (" + texto(c.tipo) + ")";
    });
    sel.value = valor === null || valor === undefined ? "" : String(valor);
  }

  function filaGasto(g) {
    var f = el("div", "adm-tarjeta adm-linea");
    f.setAttribute("data-gasto", g.puerta + ":" + g.id);
    var t = el("div", "adm-fila-texto");
    t.appendChild(el("span", "adm-fila-nombre", texto(g.detalle) || "Sin detalle"));
    var datos = [fmtFechaHora(g.fecha), g.puerta === "caja" ? "Salió del cajón" : "Cargado en administración",
                 texto(g.usuario)].filter(Boolean);
    t.appendChild(el("span", "adm-fila-detalle", datos.join(" · ")));
    f.appendChild(t);
    if (g.puerta === "caja") {
      // The cashier took it out of the drawer: its category is set here.
      var sel = el("select", "input");
      sel.setAttribute("aria-label", "Categoría del gasto");
      opcionesDeCategoria(sel, g.id_categoria === null ? "Sin categoría" : null, g.id_categoria);
      sel.addEventListener("change", function () {
        A.ocupado(sel, async function () {
          var res = await A.escribir("/api/admin/gastos/caja/" + g.id + "/categoria", "PUT", { id_categoria: Number(sel.value) });
          if (!res.ok) {
            sel.value = g.id_categoria === null ? "" : String(g.id_categoria);
            return;
          }
          toast("Categoría guardada.");
          await cargarGastos();
        });
      });
      f.appendChild(sel);
    } else {
      f.appendChild(A.insignia(texto(g.categoria) || "Sin categoría"));
    }
    f.appendChild(el("span", "adm-precio", gs(g.monto)));
    return f;
  }

  function pintarCategorias() {
    var caja = $("listaCategoriasGasto");
    if (!gastos.categorias.length) {
      caja.replaceChildren(el("p", "adm-nota", "Todavía no hay categorías de gasto."));
      return;
    }
    caja.replaceChildren.apply(caja, gastos.categorias.map(function (c) {
      return A.insignia(texto(c.nombre) + " · " + texto(c.tipo));
    }));
  }

  async function cargarGastos() {
    var g = nueva("gastos");
    var r = await Promise.all([A.pedir("/api/admin/gastos?dias=30"), A.pedir("/api/admin/categorias-gastos"),
                               A.pedir("/api/admin/cuentas")]);
    if (!vigente("gastos", g)) return;
    gastos.categorias = A.filas(r[1]) || [];
    gastos.cuentas = A.filas(r[2]) || [];
    pintarCategorias();
    var caja = $("listaGastos");
    var falla = [r[1], r[2]].filter(function (x) { return !A.filas(x); })[0];
    if (A.filas(r[0]) && falla) A.fallaDeCarga(caja, "No se pudieron cargar las categorías o las cuentas.", falla, cargarGastos);
    else A.pintarLista(caja, r[0], {
      falla: "No se pudieron cargar los gastos.", reintentar: cargarGastos,
      vacia: A.vacio("Ningún gasto en los últimos 30 días."), fila: filaGasto
    });
  }

  function nuevoGasto() {
    var categoria = el("select", "input");
    categoria.id = "gasCategoria";
    opcionesDeCategoria(categoria, "Elegí…", null);
    var cuenta = el("select", "input");
    cuenta.id = "gasCuenta";
    A.llenarSelect(cuenta, "Elegí…", gastos.cuentas, function (c) { return c.id; }, function (c) { return texto(c.nombre); });
    var monto = A.entrada("", { id: "gasMonto", inputMode: "numeric", placeholder: "Gs." });
    var descripcion = A.entrada("", { id: "gasDescripcion", maxLength: 200 });
    var recurrente = marca(" Se repite todos los meses", "gasRecurrente");
    var cajon = marca(" Salió del cajón de la caja (del turno abierto)", "gasCajon");
    var cuerpo = el("div");
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Categoría", categoria));
    campos.appendChild(A.campo("Cuenta de donde sale", cuenta));
    campos.appendChild(A.campo("Monto (Gs.)", monto));
    campos.appendChild(A.campo("Detalle", descripcion));
    cuerpo.appendChild(campos);
    var marcas = el("div", "adm-marcas mt-3");
    marcas.appendChild(recurrente.nodo);
    marcas.appendChild(cajon.nodo);
    cuerpo.appendChild(marcas);
    function id(sel) { return sel.value ? Number(sel.value) : null; }
    abrirModal({
      eyebrow: "Gasto", titulo: "Nuevo gasto", cuerpo: cuerpo,
      acciones: [{
        texto: "Guardar gasto", id: "gasGuardar",
        alTocar: async function (modal) {
          var m = leerMontoPY(monto.value);
          if (m.vacio) return toast("Escribí el monto del gasto.", true);
          if (m.error) return toast(m.error, true);
          var res = await A.enviar("/api/admin/gastos", "POST", {
            id_categoria: id(categoria), id_cuenta_origen: id(cuenta), monto: m.valor,
            descripcion: descripcion.value.trim(), recurrente: recurrente.caja.checked, salio_del_cajon: cajon.caja.checked
          });
          // Without an answer the expense may be stored: sending it again
          // could record it twice, so the list is shown to look first.
          if (res.red) {
            modal.cerrar();
            toast(SIN_RESPUESTA_GASTO, true);
            return cargarGastos();
          }
          if (!res.ok) return toast(A.motivo(res), true);
          toast("Gasto guardado.");
          modal.cerrar();
          await cargarGastos();
        }
      }]
    });
  }
  $("btnNuevoGasto").addEventListener("click", nuevoGasto);

  function nuevaCategoria() {
    var nombre = A.entrada("", { id: "catGastoNombre" });
    var tipo = selector([["variable", "Variable (cambia con las ventas)"], ["fijo", "Fijo (alquiler, sueldos…)"]]);
    tipo.id = "catTipo";
    var campos = el("div", "adm-campos");
    campos.appendChild(A.campo("Nombre", nombre));
    campos.appendChild(A.campo("Tipo", tipo));
    abrirModal({
      eyebrow: "Gastos", titulo: "Nueva categoría de gasto", cuerpo: campos,
      acciones: [{
        texto: "Agregar categoría", id: "catGuardar",
        alTocar: async function (modal) {
          var res = await A.escribir("/api/admin/categorias-gastos", "POST", { nombre: nombre.value.trim(), tipo: tipo.value });
          if (!res.ok) return;
          toast("Categoría agregada: " + nombre.value.trim());
          modal.cerrar();
          await cargarGastos();
        }
      }]
    });
  }
  $("btnNuevaCategoria").addEventListener("click", nuevaCategoria);

  // ---- closings

  function diferencia(n) {
    var s = el("span", "adm-num");
    if (typeof n !== "number" || !isFinite(n)) s.textContent = "—";
    else if (n === 0) s.textContent = "Exacto";
    else {
      s.append(el("span", n < 0 ? "adm-peligro" : "adm-aviso", n < 0 ? "Faltante" : "Sobrante"),
               document.createTextNode(" " + gs(Math.abs(n))));
    }
    s.setAttribute("data-diferencia", String(n));
    return s;
  }

  function celda(fila, contenido, clase) {
    var td = el("td", clase || "");
    if (contenido instanceof Node) td.appendChild(contenido);
    else td.textContent = contenido;
    fila.appendChild(td);
  }

  async function verCierre(c) {
    var res = await A.pedir("/api/turno/" + c.id + "/cierre");
    if (!res.ok || !res.datos) return toast(A.motivo(res), true);
    var doc = el("div", "caj-documento");
    doc.id = "docCierre";
    CierreCaja.mostrar(doc, res.datos);
    abrirModal({ eyebrow: "Cierre de caja", titulo: "Turno #" + c.id + " · " + texto(c.caja), cuerpo: doc });
  }

  function filaCierre(c) {
    var tr = el("tr");
    tr.setAttribute("data-cierre", String(c.id));
    celda(tr, "#" + c.id);
    celda(tr, texto(c.caja));
    celda(tr, texto(c.cajero) || "—");
    celda(tr, texto(c.cerro) || "—");
    celda(tr, fmtFechaHora(c.fecha_apertura));
    celda(tr, fmtFechaHora(c.fecha_cierre));
    celda(tr, diferencia(c.diferencia), "adm-num");
    celda(tr, texto(c.nota));
    if (c.tiene_documento) {
      var b = boton("Ver cierre", "btn-ghost", function () { A.ocupado(b, function () { return verCierre(c); }); });
      celda(tr, b);
    } else celda(tr, "Sin documento", "adm-nota");
    return tr;
  }

  // The answer is {"cierres": [...]}.
  function pintarCierres(res) {
    var caja = $("listaCierres");
    var cierres = res.ok && res.datos && Array.isArray(res.datos.cierres) ? res.datos.cierres : null;
    if (!cierres) return A.noCargo(caja, "No se pudieron cargar los cierres.", res, cargarCierres);
    if (!cierres.length) return caja.replaceChildren(A.vacio("Todavía no se cerró ningún turno de caja."));
    var tabla = el("table", "adm-tabla");
    var cabeza = el("tr");
    ["Turno", "Caja", "Abrió", "Cerró", "Apertura", "Cierre", "Diferencia", "Nota", ""].forEach(function (t) {
      cabeza.appendChild(el("th", t === "Diferencia" ? "adm-num" : "", t));
    });
    var thead = el("thead"), tbody = el("tbody");
    thead.appendChild(cabeza);
    tbody.replaceChildren.apply(tbody, cierres.map(filaCierre));
    tabla.append(thead, tbody);
    caja.replaceChildren(tabla);
  }

  async function cargarCierres() {
    var g = nueva("cierres");
    var r = await Promise.all([A.pedir("/api/admin/cierres"), A.pedir("/api/config")]);
    if (!vigente("cierres", g)) return;
    pintarCierres(r[0]);
    verCompleto.mostrar(r[1]);
  }
  var verCompleto = L.interruptores([$("swCajeroVeCierre")], $("cajeroCierreError"),
                                    "No se pudo leer si el cajero ve el cierre completo.");

  var CARGAS = { cuentas: cargarCuentas, gastos: cargarGastos, cierres: cargarCierres };
  A.registrar("local", {
    abrir: function (pestana) {
      if (CARGAS[pestana]) CARGAS[pestana]();
    }
  });
})();
