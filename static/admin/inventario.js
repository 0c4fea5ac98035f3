// The inventory section of /admin (#inventario/...): the ingredients with
// their stock, cost, category, supplier and stations (created, edited,
// archived and brought back, with their categories and the names learned
// from purchases); what comes in and goes out by hand (purchases typed or
// pasted, stock in, losses, the adjustment to a counted quantity, resale
// products); prepared items with their recipes and cost; the review of the
// stock counts and the comparison of a count with the stock. Requests,
// toast, modal, roles, the shared lists and the recipe editor are the
// frame's (marco.js); the purchase form is the one the invoice assistant
// uses too (asistente/compra.js). Quantities are typed in the ingredient's unit and
// sent as decimal text; money is sent as whole guaraníes. Names typed by
// people go in through textContent only.
(function () {
  "use strict";
  var A = window.Admin;
  var el = A.el;
  var boton = A.boton;
  var $ = function (id) { return document.getElementById(id); };

  var R = {
    ingredientes: "/api/admin/ingredientes",
    categorias: "/api/admin/categorias-ingredientes",
    proveedores: "/api/admin/proveedores",
    cuentas: "/api/admin/cuentas",
    preparados: "/api/admin/preparados",
    preparadosTodos: "/api/admin/preparados?todos=1",
    productos: "/api/admin/productos",
    compras: "/api/admin/compras",
    conteos: "/api/admin/conteos",
    usoTeorico: "/api/admin/metricas/uso-teorico"
  };
  var UNIDADES = ["kg", "g", "litro", "ml", "unidad"];
  var QUE_PASO = [["perdida", "Pérdida o merma"], ["correccion_conteo", "Corrección de conteo"], ["otro", "Otro ajuste"]];
  var TEXTO_QUE_PASO = { perdida: "pérdida o merma", correccion_conteo: "corrección de conteo", otro: "otro ajuste" };
  // The refusals of an adjustment made on a stock that changed since the
  // list was read.
  var STOCK_VIEJO = /^(El stock que se veía no es el de esa versión|La versión del stock que se veía no corresponde)/;

  // ---- small helpers

  function decir(caja, texto) { caja.textContent = texto || ""; }

  function conUnidad(v, unidad) { return v === null || v === undefined ? "—" : cantPY(v) + " " + unidad; }

  var textoDecimal = A.textoDecimal;

  function mismoNombre(a, b) {
    return A.normalizar(a).replace(/\s+/g, " ").trim() === A.normalizar(b).replace(/\s+/g, " ").trim();
  }

  // A select of the units, after an empty choice when one is given.
  function llenarUnidades(sel, primera) {
    A.llenarSelect(sel, primera, UNIDADES, function (u) { return u; }, function (u) { return u; });
    return sel;
  }
  llenarUnidades($("ingUnidad"), "Elegí…");
  llenarUnidades($("prepUnidad"));
  llenarUnidades($("prepEditUnidad"));

  function visible(panel) { return !$("sec-inventario").hidden && !$(panel).hidden; }

  function conDato(campo, nodo) {
    nodo.setAttribute("data-campo", campo);
    return nodo;
  }

  function porId(filas, id) { return (filas || []).filter(function (f) { return f.id === id; })[0] || null; }

  // A select of ingredients (name and unit), keeping what was chosen.
  function llenarIngredientes(sel, filas) {
    var antes = sel.value;
    A.llenarSelect(sel, "Elegí…", filas, function (i) { return i.id; }, function (i) { return i.nombre + " (" + i.unidad_medida + ")"; });
    if (porId(filas, Number(antes))) sel.value = antes;
  }

  // The ingredient list as it is now: the frame's shared list, read again.
  async function ingredientesAhora() {
    var res = await A.lista(R.ingredientes, true);
    return { filas: A.filas(res), res: res };
  }

  // After anything that moves stock: the lists on screen are read again.
  function stockCambio() {
    A.vieja(R.ingredientes);
    if (visible("panelInvLista")) cargarLista();
    if (visible("panelInvAgregar")) llenarSelectsAgregar();
    if (visible("panelInvConteos") && A.esAdmin()) llenarSelectConteos();
  }

  // ---- the ingredient list

  var ingredientes = null;   // the list the tab painted last
  var generacionLista = 0;

  async function cargarLista() {
    var g = ++generacionLista;
    var uso = A.esAdmin() ? A.pedir(R.usoTeorico) : null;
    var res = await A.lista(R.ingredientes, true);
    if (g !== generacionLista) return ingredientes;
    if (!A.filas(res)) {
      A.noCargo($("listaIngredientes"), "No se pudieron cargar los ingredientes.", res, cargarLista);
      return null;
    }
    ingredientes = res.datos;
    dibujarLista();
    if (uso) pintarUso(g, await uso);
    return ingredientes;
  }

  // The owner's metric of the theoretical use: each ingredient's use per
  // day on the days it was used, put into the rows once it arrives.
  function pintarUso(g, res) {
    if (g !== generacionLista) return;
    var filas = res.ok && res.datos && Array.isArray(res.datos.filas) ? res.datos.filas : null;
    if (!filas) {
      if (!A.callarLectura(res)) toast("No se pudo consultar el uso de cada ingrediente: " + A.motivo(res), true);
      return;
    }
    var porId = new Map(filas.map(function (f) { return [f.id_ingrediente, f.uso_por_dia_con_uso]; }));
    (ingredientes || []).forEach(function (i) {
      var v = porId.get(i.id);
      var s = $("listaIngredientes").querySelector('[data-ingrediente="' + i.id + '"] [data-campo="uso"]');
      if (s) s.textContent = typeof v === "number" && isFinite(v) ? "usa " + conUnidad(v, i.unidad_medida) + " por día" : "";
    });
  }

  function textoEstaciones(i) {
    if (i.todas === true) return "Todas las estaciones";
    var e = Array.isArray(i.estaciones) ? i.estaciones : [];
    if (!e.length) return "Ningún plato lo usa";
    return e.map(function (x) { return x.nombre_interno; }).join(", ");
  }

  function costoPorUnidad(i) {
    var s = conDato("costo", el("span", "adm-precio"));
    s.appendChild(A.costo(i, "costo_promedio"));
    var v = i.costo_promedio;
    if (typeof v === "number" && isFinite(v)) s.appendChild(document.createTextNode(" / " + i.unidad_medida));
    return s;
  }

  function filaIngrediente(i) {
    var u = i.unidad_medida;
    var f = el("div", "adm-fila");
    f.setAttribute("data-ingrediente", String(i.id));
    f.setAttribute("data-buscar", A.normalizar(i.nombre));
    var texto = el("div", "adm-fila-texto");
    texto.appendChild(el("span", "adm-fila-nombre", i.nombre));
    var detalle = el("span", "adm-fila-detalle");
    detalle.appendChild(conDato("categoria", el("span", "", i.categoria || "Sin categoría")));
    detalle.appendChild(document.createTextNode(" · "));
    detalle.appendChild(conDato("proveedor", el("span", "", i.proveedor || "Sin proveedor")));
    detalle.appendChild(document.createTextNode(" · "));
    detalle.appendChild(conDato("estaciones", el("span", "", textoEstaciones(i))));
    texto.appendChild(detalle);
    f.appendChild(texto);

    var marcas = el("span", "adm-insignias");
    if (i.stock_actual < 0) marcas.appendChild(A.insignia("Stock negativo", "badge-danger"));
    else if (i.stock_minimo > 0 && i.stock_actual < i.stock_minimo) marcas.appendChild(A.insignia("Bajo el mínimo", "badge-warning"));
    f.appendChild(marcas);

    var numeros = el("div", "adm-fila-texto adm-fila-cifras");
    numeros.appendChild(conDato("stock", el("span", "adm-precio", conUnidad(i.stock_actual, u))));
    numeros.appendChild(conDato("minimo", el("span", "adm-fila-detalle", i.stock_minimo > 0 ? "mínimo " + conUnidad(i.stock_minimo, u) : "sin mínimo")));
    numeros.appendChild(costoPorUnidad(i));
    numeros.appendChild(conDato("uso", el("span", "adm-fila-detalle")));
    f.appendChild(numeros);

    var acciones = el("span", "adm-linea");
    var ajustar = boton("Ajustar", "btn-ghost", function () { abrirAjuste(i); });
    ajustar.setAttribute("data-ajustar", String(i.id));
    acciones.appendChild(ajustar);
    if (A.esAdmin()) {
      acciones.appendChild(boton("Editar", "btn-ghost", function () { editarIngrediente(i); }));
      var archivar = boton("Archivar", "btn-ghost", function () {
        A.ocupado(archivar, function () { return archivarIngrediente(i); });
      });
      acciones.appendChild(archivar);
    }
    f.appendChild(acciones);
    return f;
  }

  function dibujarLista() {
    var caja = $("listaIngredientes");
    if (!ingredientes.length) {
      caja.replaceChildren(A.vacio(A.esAdmin() ? "Todavía no hay ingredientes. Tocá «Nuevo ingrediente» para cargar el primero."
                                               : "Todavía no hay ingredientes."));
      return;
    }
    var f = document.createDocumentFragment();
    ingredientes.forEach(function (i) { f.appendChild(filaIngrediente(i)); });
    caja.replaceChildren(f);
    filtrarLista();
  }

  function filtrarLista() {
    var q = A.normalizar($("buscarIngrediente").value.trim());
    Array.prototype.forEach.call($("listaIngredientes").children, function (e) {
      if (e.hasAttribute("data-ingrediente")) e.hidden = !!q && e.getAttribute("data-buscar").indexOf(q) < 0;
    });
  }
  $("buscarIngrediente").addEventListener("input", filtrarLista);

  // ---- a new ingredient, with what there is of it now

  function limpiarFormIngrediente() {
    ["ingNombre", "ingCantidad", "ingPrecio"].forEach(function (id) { $(id).value = ""; });
    $("ingUnidad").value = "";
    $("ingSinCargo").checked = false;
    decir($("ingError"), "");
    titularPrecio();
  }

  function titularPrecio() {
    $("ingPrecioTitulo").textContent = "Precio por " + ($("ingUnidad").value || "unidad") + " (Gs.)";
  }
  $("ingUnidad").addEventListener("change", titularPrecio);

  $("btnNuevoIngrediente").addEventListener("click", function () {
    $("formIngrediente").hidden = false;
    $("ingNombre").focus();
  });
  $("ingCancelar").addEventListener("click", function () {
    limpiarFormIngrediente();
    $("formIngrediente").hidden = true;
  });
  $("formIngrediente").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("ingGuardar"), crearIngrediente);
  });

  async function crearIngrediente() {
    var error = $("ingError");
    decir(error, "");
    var nombre = $("ingNombre").value.trim();
    if (!nombre) return decir(error, "Escribí el nombre del ingrediente.");
    var u = $("ingUnidad").value;
    if (!u) return decir(error, "Elegí en qué se mide.");
    var cantidad = leerCantidadPY($("ingCantidad").value, u);
    if (cantidad.error) return decir(error, "Cuánto hay: " + cantidad.error);
    var precio = leerMontoPY($("ingPrecio").value);
    if (precio.error) return decir(error, "Precio: " + precio.error);
    // Only what was typed: the server's refusals (a stock without its
    // price among them) are said as it writes them.
    var cuerpo = { nombre: nombre, unidad_medida: u };
    if (!cantidad.vacio) cuerpo.cantidad = cantidad.valor;
    if (!precio.vacio) cuerpo.precio_unitario = precio.valor;
    cuerpo.sin_cargo = $("ingSinCargo").checked;
    var antes = new Set((ingredientes || []).map(function (i) { return i.id; }));
    var res = await A.enviar(R.ingredientes, "POST", cuerpo);
    var hecho = res.ok && res.datos ? res.datos : null;
    A.vieja(R.ingredientes);
    if (res.red) {
      // The answer may have been lost after the ingredient was made: look
      // before saying it failed, so that a second tap does not meet "Ya existe".
      var ahora = await cargarLista();
      hecho = (ahora || []).filter(function (i) { return i.nombre === nombre && !antes.has(i.id); })[0] || null;
    }
    if (!hecho) return decir(error, A.motivo(res));
    toast("Ingrediente agregado: " + nombre);
    limpiarFormIngrediente();
    $("formIngrediente").hidden = true;
    if (!res.red) await cargarLista();
  }

  // ---- editing, archiving and bringing back (the owner's)

  // A select of a list with its "none" first; the record's own value stays
  // even when the list no longer has it, and a list that could not be read
  // leaves the select with that value only, disabled.
  function selectDe(primera, filas, actual, nombreActual) {
    var sel = el("select", "input");
    var todas = (filas || []).slice();
    if (actual !== null && actual !== undefined && !porId(todas, actual)) todas.push({ id: actual, nombre: nombreActual || "#" + actual });
    A.llenarSelect(sel, primera, todas, function (f) { return f.id; }, function (f) { return f.nombre; });
    sel.value = actual === null || actual === undefined ? "" : String(actual);
    sel.disabled = !filas;
    return sel;
  }

  async function editarIngrediente(i) {
    var r = await Promise.all([A.lista(R.categorias), A.lista(R.proveedores)]);
    var u = i.unidad_medida;
    var minimo = A.entrada(aCampoPY(i.stock_minimo), { inputMode: "decimal" });
    var categoria = selectDe("Sin categoría", A.filas(r[0]), i.id_categoria, i.categoria);
    var proveedor = selectDe("Sin proveedor", A.filas(r[1]), i.id_proveedor_preferido, i.proveedor);
    function leerMinimo() { return leerCantidadPY(minimo.value, u); }
    function idDe(sel) { return sel.value ? Number(sel.value) : null; }
    A.editarEnModal({
      eyebrow: "Ingrediente", titulo: i.nombre, ruta: R.ingredientes + "/" + i.id, hecho: "Ingrediente guardado.",
      campos: [
        {
          etiqueta: "Stock mínimo (" + u + ")", control: minimo, clave: "stock_minimo",
          revisar: function () { var l = leerMinimo(); return l.error ? "Stock mínimo: " + l.error : null; },
          valor: function () { var l = leerMinimo(); return l.vacio ? "0" : l.valor; }
        },
        { etiqueta: "Categoría", control: categoria, clave: "id_categoria", valor: function () { return idDe(categoria); } },
        { etiqueta: "Proveedor preferido", control: proveedor, clave: "id_proveedor_preferido", valor: function () { return idDe(proveedor); } }
      ],
      despues: function () {
        A.vieja(R.ingredientes);
        return cargarLista();
      }
    });
  }

  async function archivarIngrediente(i) {
    var si = await confirmarDialogoPY("¿Archivar «" + i.nombre + "»?", {
      cuerpo: "Si nada lo usa se borra; si ya tiene compras, movimientos o recetas, queda archivado y se vuelve a usar " +
              "desde «Ingredientes archivados».",
      boton: "Archivar",
      peligro: true
    });
    if (!si) return;
    var res = await A.escribir(R.ingredientes + "/" + i.id, "DELETE");
    A.vieja(R.ingredientes);
    if (res.ok) toast(res.datos && res.datos.borrado === true ? "Se borró «" + i.nombre + "»." : "«" + i.nombre + "» quedó archivado.");
    // Also after a lost answer: the list says what happened.
    if (res.ok || res.red) {
      await cargarLista();
      if ($("bloqueArchivadosIng").open) cargarArchivados();
    }
  }

  async function cargarArchivados() {
    var caja = $("listaArchivadosIng");
    var res = await A.pedir("/api/admin/archivados/ingrediente");
    A.pintarLista(caja, res, {
      falla: "No se pudo consultar lo archivado.",
      reintentar: cargarArchivados,
      vacia: el("p", "adm-nota", "Nada archivado."),
      fila: function (f) {
        var fila = el("div", "adm-tarjeta adm-linea");
        fila.setAttribute("data-archivado", String(f.id));
        fila.appendChild(el("span", "flex-1", f.nombre));
        var volver = boton("Volver a usar", "btn-ghost", function () {
          A.ocupado(volver, async function () {
            var r = await A.escribir(R.ingredientes + "/" + f.id + "/restaurar", "POST");
            if (!r.ok) return;
            toast("«" + f.nombre + "» vuelve a usarse.");
            stockCambio();
            await cargarArchivados();
          });
        });
        fila.appendChild(volver);
        return fila;
      }
    });
  }
  $("bloqueArchivadosIng").addEventListener("toggle", function () { if (this.open) cargarArchivados(); });

  // ---- ingredient categories

  async function cargarCategorias() {
    var caja = $("listaCategoriasIng");
    var res = await A.lista(R.categorias, true);
    A.pintarLista(caja, res, {
      falla: "No se pudieron cargar las categorías.",
      reintentar: cargarCategorias,
      vacia: el("p", "adm-nota", "Todavía no hay categorías."),
      fila: function (c) {
        var fila = el("div", "adm-tarjeta", c.nombre);
        fila.setAttribute("data-categoria-ingrediente", String(c.id));
        return fila;
      }
    });
  }
  $("bloqueCategoriasIng").addEventListener("toggle", function () { if (this.open) cargarCategorias(); });

  A.formDeAlta({
    form: "formCategoriaIng", boton: "catIngCrear", nombre: "catIngNombre", falta: "Escribí el nombre de la categoría.",
    ruta: R.categorias, hecho: "Categoría agregada: ",
    cuerpo: function (n) { return { nombre: n }; },
    despues: cargarCategorias
  });

  // ---- names learned from purchases

  async function cargarAlias() {
    var caja = $("listaAlias");
    var res = await A.pedir("/api/admin/alias");
    if (!res.ok || !res.datos || !Array.isArray(res.datos.alias)) {
      A.noCargo(caja, "No se pudieron cargar los nombres aprendidos.", res, cargarAlias);
      return;
    }
    var alias = res.datos.alias;
    if (!alias.length) {
      caja.replaceChildren(el("p", "adm-nota", "Todavía no se aprendió ningún nombre."));
      return;
    }
    var filas = [el("p", "adm-nota", A.cuantas(res.datos.total, "1 nombre aprendido.", "nombres aprendidos."))];
    alias.forEach(function (a) {
      var fila = el("div", "adm-tarjeta adm-linea");
      fila.setAttribute("data-alias", String(a.id));
      var texto = el("span", "flex-1");
      texto.appendChild(el("span", "font-semibold", "«" + a.texto_normalizado + "»"));
      texto.appendChild(document.createTextNode(" es " + a.nombre + " · " +
        (a.veces_confirmado === 1 ? "confirmado 1 vez" : "confirmado " + a.veces_confirmado + " veces")));
      fila.appendChild(texto);
      if (A.esAdmin()) {
        var olvidar = boton("Olvidar", "btn-ghost", function () {
          A.ocupado(olvidar, async function () {
            var r = await A.escribir("/api/admin/alias/" + a.id, "DELETE");
            if (!r.ok) return;
            toast("Se olvidó «" + a.texto_normalizado + "».");
            await cargarAlias();
          });
        });
        fila.appendChild(olvidar);
      }
      filas.push(fila);
    });
    caja.replaceChildren.apply(caja, filas);
  }
  $("bloqueAlias").addEventListener("toggle", function () { if (this.open) cargarAlias(); });

  // ---- the stock set to a counted quantity: the stock and its version as
  // they were read travel with the adjustment, and one key per opening of
  // the dialog makes a repeated sending count once

  function abrirAjuste(i, o) {
    var opciones = o || {};
    var u = i.unidad_medida;
    var clave = nuevaIdempotencyKey();
    var cuerpo = el("div");
    cuerpo.appendChild(el("p", "", "El sistema tiene " + conUnidad(i.stock_actual, u) + "."));
    var cantidad = A.entrada(opciones.cantidad || "", { id: "ajCantidad", inputMode: "decimal" });
    var quePaso = el("select", "input");
    quePaso.id = "ajQuePaso";
    QUE_PASO.forEach(function (q) { quePaso.appendChild(A.opcion(q[0], q[1])); });
    quePaso.value = opciones.quePaso || "perdida";
    var motivo = A.entrada("", { id: "ajMotivo", maxLength: 200 });
    var campos = el("div", "adm-campos mt-2");
    campos.appendChild(A.campo("Cuánto hay ahora (" + u + ")", cantidad));
    campos.appendChild(A.campo("¿Qué pasó?", quePaso));
    campos.appendChild(A.campo("Motivo", motivo));
    cuerpo.appendChild(campos);
    cuerpo.appendChild(el("p", "adm-nota", "Con «corrección de conteo» el motivo es opcional; con las otras, obligatorio." +
      (A.esAdmin() ? "" : " El ajuste queda para que lo apruebe el dueño en Conteos.")));
    var error = el("p", "adm-error");
    error.id = "ajError";
    error.setAttribute("role", "alert");
    cuerpo.appendChild(error);
    abrirModal({
      eyebrow: "Ajustar stock",
      titulo: i.nombre,
      cuerpo: cuerpo,
      acciones: [{
        texto: "Guardar ajuste",
        id: "ajGuardar",
        alTocar: function (modal) {
          return guardarAjuste(i, clave, { cantidad: cantidad, quePaso: quePaso, motivo: motivo, error: error }, modal);
        }
      }]
    });
  }

  async function guardarAjuste(i, clave, f, modal) {
    decir(f.error, "");
    var u = i.unidad_medida;
    var c = leerCantidadPY(f.cantidad.value, u);
    if (c.vacio) return decir(f.error, "Escribí cuánto hay ahora.");
    if (c.error) return decir(f.error, c.error);
    var quePaso = f.quePaso.value;
    var motivo = f.motivo.value.trim();
    if (!motivo && quePaso !== "correccion_conteo") {
      return decir(f.error, "Escribí el motivo: con «" + TEXTO_QUE_PASO[quePaso] + "» es obligatorio");
    }
    if (Array.from(motivo).length > 200) return decir(f.error, "El motivo es demasiado largo (máximo 200 caracteres)");
    var res = await A.enviar("/api/admin/inventario/" + i.id + "/ajuste", "POST", {
      cantidad_nueva: c.valor,
      estimado_visto: textoDecimal(i.stock_actual),
      version_visto: i.version_stock,
      que_paso: quePaso,
      motivo: motivo,
      idempotency_key: clave
    });
    if (res.red) return decir(f.error, "Se cortó la conexión. Tocá «Guardar ajuste» de nuevo: no se anota dos veces.");
    if (!res.ok) {
      var texto = A.motivo(res);
      if (!STOCK_VIEJO.test(texto)) return decir(f.error, texto);
      // What was seen is old: the list is read again, to be opened anew.
      modal.cerrar();
      toast(texto, true);
      stockCambio();
      return;
    }
    modal.cerrar();
    var d = res.datos || {};
    toast(d.estado === "aprobada" ? "«" + i.nombre + "» quedó en " + conUnidad(d.stock_actual, u) + "."
                                  : "El ajuste de «" + i.nombre + "» quedó para revisar en Conteos.");
    stockCambio();
  }

  // ---- adding and adjusting: the lists the forms choose from

  async function cargarAgregar() {
    if (!compra.cuantos()) compra.agregarRenglon();
    cargarCompras();
    var r = await Promise.all([A.lista(R.proveedores), A.lista(R.cuentas)]);
    var proveedores = A.filas(r[0]), cuentas = A.filas(r[1]);
    var sp = $("compraProveedor"), sc = $("compraCuenta");
    var antesP = sp.value, antesC = sc.value;
    A.llenarSelect(sp, "Elegí…", proveedores, function (p) { return p.id; }, function (p) { return p.nombre; });
    A.llenarSelect(sc, "No sale de ninguna cuenta", cuentas, function (c) { return c.id; }, function (c) { return c.nombre; });
    if (porId(proveedores, Number(antesP))) sp.value = antesP;
    if (porId(cuentas, Number(antesC))) sc.value = antesC;
    if (!proveedores && !A.callarLectura(r[0])) toast("No se pudieron cargar los proveedores. " + A.motivo(r[0]), true);
    else if (!cuentas && !A.callarLectura(r[1])) toast("No se pudieron cargar las cuentas. " + A.motivo(r[1]), true);
    await llenarSelectsAgregar();
  }

  async function llenarSelectsAgregar() {
    var res = await A.lista(R.ingredientes);
    var filas = A.filas(res);
    if (!filas) {
      if (!A.callarLectura(res)) toast("No se pudieron cargar los ingredientes. " + A.motivo(res), true);
      return;
    }
    ingredientesDeSelect = filas;
    llenarIngredientes($("movIngrediente"), filas);
    llenarIngredientes($("ajusteIngrediente"), filas);
    titularMovimiento();
  }

  // ---- a purchase, typed line by line or pasted from an AI's reading of
  // the invoice: the shared purchase form, on this tab's elements

  var compra = FormCompra.montar({
    renglones: $("renglonesCompra"),
    proveedor: $("compraProveedor"),
    cuenta: $("compraCuenta"),
    fecha: $("compraFecha"),
    nota: $("compraNota"),
    error: $("compraError"),
    resultado: $("compraResultado"),
    pegado: $("pegadoCompra"),
    proveedorPegado: $("compraProveedorPegado"),
    resumenPegado: $("pegadoResultado"),
    textoProveedorAjeno: function (texto) {
      return "La factura dice «" + texto + "», que no está entre tus proveedores: elegilo en la lista o cargalo en Menú › Proveedores.";
    },
    // A name that looks like an ingredient already kept is the owner's to
    // answer: left alone, the purchase would make a second one beside it.
    pedirEleccion: true,
    clases: { nota: "adm-nota adm-linea", error: "adm-error" },
    alRegistrar: function (d) {
      toast("Compra #" + d.id_compra + " registrada.");
      stockCambio();
      cargarCompras();
    }
  });
  $("compraRenglon").addEventListener("click", function () { compra.agregarRenglon().nombre.focus(); });

  $("formCompra").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("compraRegistrar"), compra.registrar);
  });

  async function cargarCompras() {
    var caja = $("listaCompras");
    var res = await A.pedir(R.compras);
    A.pintarLista(caja, res, {
      falla: "No se pudieron cargar las compras.",
      reintentar: cargarCompras,
      vacia: el("p", "adm-nota", "Todavía no hay compras."),
      fila: function (c) {
        var fila = el("div", "adm-tarjeta adm-linea");
        fila.setAttribute("data-compra", String(c.id));
        var partes = ["#" + c.id, fmtFechaHora(c.fecha_compra), c.proveedor || "Sin proveedor"];
        if (c.cuenta) partes.push("pagada con " + c.cuenta);
        partes.push(A.cuantas(c.items, "1 renglón", "renglones"));
        if (c.nota) partes.push(c.nota);
        fila.appendChild(el("span", "flex-1", partes.join(" · ")));
        fila.appendChild(conDato("total", A.costo(c, "total")));
        return fila;
      }
    });
  }

  $("copiarPrompt").addEventListener("click", async function () {
    var hecho = await copiarTexto($("promptCompra").value, $("promptCompra"));
    toast(hecho ? "Instrucciones copiadas." : "No se pudo copiar: seleccioná el texto y copialo a mano.", !hecho);
  });

  $("interpretarCompra").addEventListener("click", function () {
    A.ocupado(this, compra.interpretar);
  });

  // ---- stock in or lost by hand. The movement carries no key either: a
  // sending whose answer was lost is judged by the ingredient's stock
  // version, read before and after.

  // The ingredient list the selects of these forms were filled from.
  var ingredientesDeSelect = [];

  function titularMovimiento() {
    var i = porId(ingredientesDeSelect, Number($("movIngrediente").value));
    $("movCantidadTitulo").textContent = "Cantidad" + (i ? " (" + i.unidad_medida + ")" : "");
  }
  $("movIngrediente").addEventListener("change", titularMovimiento);

  $("formMovimiento").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("movGuardar"), anotarMovimiento);
  });

  async function versionDe(id) {
    var ahora = await ingredientesAhora();
    if (!ahora.filas) return undefined;
    var i = porId(ahora.filas, id);
    return i ? { version: i.version_stock, stock: i.stock_actual } : null;
  }

  async function anotarMovimiento() {
    var error = $("movError");
    decir(error, "");
    var i = porId(ingredientesDeSelect, Number($("movIngrediente").value));
    if (!i) return decir(error, "Elegí el ingrediente.");
    var u = i.unidad_medida;
    var c = leerCantidadPY($("movCantidad").value, u);
    if (c.vacio) return decir(error, "Escribí la cantidad.");
    if (c.error) return decir(error, c.error);
    var clase = $("movClase").value;
    var antes = await versionDe(i.id);
    if (!antes) return decir(error, antes === null ? "Ese ingrediente ya no está en la lista." : "No se pudo leer el stock: probá de nuevo.");
    var res = await A.enviar("/api/admin/movimiento-manual", "POST", {
      id_ingrediente: i.id, clase: clase, cantidad: c.valor, nota: $("movNota").value.trim()
    });
    var hecho = res.ok;
    if (!res.ok && !res.red) return decir(error, A.motivo(res));
    if (res.red) {
      var despues = await versionDe(i.id);
      if (!despues) return decir(error, "Se cortó la conexión y no se sabe si quedó anotado: mirá el stock de «" + i.nombre + "» antes de repetirlo.");
      if (despues.version === antes.version) {
        return decir(error, "Se cortó la conexión y no llegó a anotarse. Tocá «Anotar» para mandarlo de nuevo.");
      }
      var esperado = (clase === "entrada" ? 1 : -1) * Number(c.valor);
      hecho = Math.abs(despues.stock - antes.stock - esperado) <= 1e-9 * Math.max(1, Math.abs(esperado));
      if (!hecho) return decir(error, "Se cortó la conexión y el stock de «" + i.nombre + "» cambió mientras tanto: mirá la lista antes de repetirlo.");
    }
    toast((clase === "entrada" ? "Anotado: entraron " : "Anotado: se perdieron ") + conUnidad(Number(c.valor), u) + " de " + i.nombre + ".");
    $("movCantidad").value = "";
    $("movNota").value = "";
    stockCambio();
  }

  // The adjustment, opened on the stock as it is now.
  $("ajusteAbrir").addEventListener("click", function () {
    var id = Number($("ajusteIngrediente").value);
    A.ocupado(this, async function () {
      if (!id) {
        toast("Elegí el ingrediente.", true);
        return;
      }
      var ahora = await ingredientesAhora();
      if (!ahora.filas) {
        toast(A.motivo(ahora.res), true);
        return;
      }
      var i = porId(ahora.filas, id);
      if (!i) toast("Ese ingrediente ya no está en la lista.", true);
      else abrirAjuste(i);
    });
  });

  // A resale product makes a dish and maybe an ingredient.
  document.addEventListener("reventa-guardada", function () {
    A.vieja(R.productos);
    stockCambio();
  });

  // ---- prepared items, with their recipe in the frame's editor and the
  // cost the server works out

  var preparados = null;

  function rutaPreparados() { return A.esAdmin() ? R.preparadosTodos : R.preparados; }

  async function cargarPreparados() {
    var caja = $("listaPreparados");
    var res = await A.lista(rutaPreparados(), true);
    if (A.filas(res)) preparados = res.datos;
    A.pintarLista(caja, res, {
      falla: "No se pudieron cargar los preparados.",
      reintentar: cargarPreparados,
      vacia: A.vacio("Todavía no hay preparados."),
      fila: function (p) {
        var b = el("button", "adm-fila");
        b.type = "button";
        b.setAttribute("data-preparado", String(p.id));
        var texto = el("span", "adm-fila-texto");
        texto.appendChild(el("span", "adm-fila-nombre", p.nombre));
        texto.appendChild(el("span", "adm-fila-detalle", "Rinde en " + p.unidad_medida));
        b.appendChild(texto);
        if (p.activo !== 1) b.appendChild(A.insignia("Dado de baja"));
        b.addEventListener("click", function () { abrirPreparado(p); });
        return b;
      }
    });
    return A.filas(res);
  }

  function preparadosViejos() { A.vieja(R.preparados, R.preparadosTodos); }

  function otroConNombre(nombre, id) {
    return (preparados || []).filter(function (p) { return p.id !== id && mismoNombre(p.nombre, nombre); })[0] || null;
  }

  $("formPreparado").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("prepCrear"), crearPreparado);
  });

  async function crearPreparado() {
    var error = $("prepError");
    decir(error, "");
    var nombre = $("prepNombre").value.trim();
    if (!nombre) return decir(error, "Escribí el nombre del preparado.");
    // The server takes a repeated name for a failure of its own (a page
    // without a sentence): said here instead.
    var otro = otroConNombre(nombre, null);
    if (otro) return decir(error, "Ya hay un preparado que se llama «" + otro.nombre + "».");
    var res = await A.enviar(R.preparados, "POST", { nombre: nombre, unidad_medida: $("prepUnidad").value });
    var id = res.ok && res.datos ? res.datos.id : null;
    preparadosViejos();
    var lista = await cargarPreparados();
    if (res.red) {
      var hecho = (lista || []).filter(function (p) { return p.nombre === nombre; })[0];
      if (hecho) id = hecho.id;
    }
    if (id === null || id === undefined) return decir(error, A.motivo(res));
    toast("Preparado agregado: " + nombre);
    $("prepNombre").value = "";
    var nuevo = porId(lista, id);
    if (nuevo) abrirPreparado(nuevo);
  }

  var recetaPreparado = A.editorReceta({
    caja: $("prepReceta"), form: $("prepFormReceta"), componente: $("prepRecComponente"), cantidad: $("prepRecCantidad"),
    tituloCantidad: $("prepRecCantidadTitulo"), merma: $("prepRecMerma"), nota: $("prepRecNota"), error: $("prepRecError"),
    agregar: $("prepRecAgregar")
  });
  var preparadoAbierto = null;

  // The cost of each line and of one unit, as the server works it out
  // (sub-recipes and waste included); withheld from gerencia without the
  // owner's permission.
  function costearPreparado(id) {
    return async function (lineas) {
      var res = await A.pedir(R.preparados + "/" + id + "/costo");
      if (res.estado === 403) return { lineas: lineas.map(function () { return { retenido: true }; }), total: { retenido: true } };
      if (!res.ok || !res.datos || !Array.isArray(res.datos.detalle)) return { lineas: lineas.map(function () { return {}; }), total: {} };
      var detalle = res.datos.detalle;
      return {
        lineas: lineas.map(function (l) {
          var d = detalle.filter(function (x) { return x.tipo === l.tipo && x.nombre === l.nombre; })[0];
          return d ? { monto: d.costo } : {};
        }),
        total: { monto: res.datos.costo_unitario }
      };
    };
  }

  function abrirPreparado(p) {
    var d = $("hojaPreparado");
    preparadoAbierto = p;
    d.setAttribute("data-id", String(p.id));
    $("prepEyebrow").textContent = "Preparado #" + p.id + (p.activo === 1 ? "" : " · dado de baja");
    $("prepTitulo").textContent = p.nombre;
    $("prepEditNombre").value = p.nombre;
    $("prepEditUnidad").value = p.unidad_medida;
    decir($("prepEditError"), "");
    $("prepRestaurar").hidden = p.activo === 1;
    $("prepBaja").hidden = p.activo !== 1;
    $("prepNotaReceta").textContent = "La receta es para 1 " + p.unidad_medida + " de «" + p.nombre + "». Editarla cambia lo que " +
      "sale del depósito desde ahora: lo que ya se hizo no se recalcula.";
    if (!d.open) d.showModal();
    recetaPreparado.abrir({
      ruta: R.preparados + "/" + p.id + "/receta",
      por: "por " + p.unidad_medida + " de preparado",
      costoDe: "Costo de 1 " + p.unidad_medida + ":",
      sinLineas: "Sin receta todavía: agregá lo que lleva.",
      excluir: p.id,
      costear: costearPreparado(p.id)
    });
  }

  $("prepCerrar").addEventListener("click", function () { $("hojaPreparado").close(); });
  $("hojaPreparado").addEventListener("close", function () {
    preparadoAbierto = null;
    recetaPreparado.cerrar();
  });

  // After a write on the sheet: the list again, and the sheet on the row
  // the server answered (or the list's).
  async function trasCambio(id, fila) {
    preparadosViejos();
    var lista = await cargarPreparados();
    var p = fila || porId(lista, id);
    if (p && preparadoAbierto && preparadoAbierto.id === id) abrirPreparado(p);
  }

  $("formDatosPreparado").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("prepGuardar"), async function () {
      var p = preparadoAbierto;
      var error = $("prepEditError");
      decir(error, "");
      if (!p) return;
      var cambios = {};
      var nombre = $("prepEditNombre").value.trim();
      if (!nombre) return decir(error, "Escribí el nombre del preparado.");
      if (nombre !== p.nombre) {
        var otro = otroConNombre(nombre, p.id);
        if (otro) return decir(error, "Ya hay un preparado que se llama «" + otro.nombre + "».");
        cambios.nombre = nombre;
      }
      if ($("prepEditUnidad").value !== p.unidad_medida) cambios.unidad_medida = $("prepEditUnidad").value;
      if (!Object.keys(cambios).length) {
        toast("No cambiaste nada.");
        return;
      }
      var res = await A.enviar(R.preparados + "/" + p.id, "PUT", cambios);
      if (!res.ok || !res.datos) return decir(error, A.motivo(res));
      toast("Preparado guardado.");
      await trasCambio(p.id, res.datos);
    });
  });

  $("prepBaja").addEventListener("click", function () {
    var p = preparadoAbierto;
    A.ocupado(this, async function () {
      var si = await confirmarDialogoPY("¿Dar de baja «" + p.nombre + "»?", {
        cuerpo: "Queda con su receta pero ya no se ofrece para las recetas nuevas. Se vuelve a usar desde acá.",
        boton: "Dar de baja"
      });
      if (!si) return;
      var res = await A.escribir(R.preparados + "/" + p.id + "/baja", "POST");
      if (!res.ok) return;
      toast("«" + p.nombre + "» quedó dado de baja.");
      await trasCambio(p.id, null);
    });
  });

  $("prepRestaurar").addEventListener("click", function () {
    var p = preparadoAbierto;
    A.ocupado(this, async function () {
      var res = await A.escribir(R.preparados + "/" + p.id + "/restaurar", "POST");
      if (!res.ok) return;
      toast("«" + p.nombre + "» vuelve a usarse.");
      await trasCambio(p.id, res.datos);
    });
  });

  $("prepBorrar").addEventListener("click", function () {
    var p = preparadoAbierto;
    A.ocupado(this, async function () {
      var si = await confirmarDialogoPY("¿Borrar «" + p.nombre + "»?", {
        cuerpo: "Se borra con su receta. Si otra receta lo usa, no se borra: queda dado de baja.",
        boton: "Borrar",
        peligro: true
      });
      if (!si) return;
      var res = await A.escribir(R.preparados + "/" + p.id, "DELETE");
      if (!res.ok) return;
      if (res.datos && res.datos.borrado === true) {
        toast("Se borró «" + p.nombre + "».");
        $("hojaPreparado").close();
      } else {
        toast("Otra receta usa «" + p.nombre + "»: quedó dado de baja.");
      }
      await trasCambio(p.id, null);
    });
  });

  // ---- stock counts: the tray, one count's detail and its review

  var ESTADOS_CONTEO = {
    en_curso: ["Contando", "badge-muted"],
    pendiente_revision: ["Para revisar", "badge-warning"],
    aprobada: ["Aprobado", "badge-success"],
    rechazada: ["Rechazado", "badge-muted"],
    desplazada: ["Desplazado", "badge-muted"]
  };
  var RESULTADOS = {
    sin_contar: ["Sin contar", "badge-muted"],
    aplicada: ["Aplicada", "badge-success"],
    desplazada: ["Desplazada", "badge-muted"],
    espera_posterior: ["En espera", "badge-warning"]
  };

  function insigniaDe(tabla, clave) {
    var x = tabla[clave] || [clave, "badge-muted"];
    return A.insignia(x[0], x[1]);
  }

  function mensajeAprobado(id, n) {
    return "Conteo #" + id + " aprobado: " + (n === 1 ? "se aplicó 1 línea." : "se aplicaron " + n + " líneas.");
  }

  async function cargarConteos() {
    var caja = $("listaConteos");
    var res = await A.pedir(R.conteos);
    A.pintarLista(caja, res, {
      falla: "No se pudieron cargar los conteos.",
      reintentar: cargarConteos,
      vacia: A.vacio("Todavía no hay conteos. Se hacen desde la pantalla de conteo."),
      fila: function (c) {
        var b = el("button", "adm-fila");
        b.type = "button";
        b.setAttribute("data-conteo", String(c.id_sesion));
        var texto = el("span", "adm-fila-texto");
        texto.appendChild(el("span", "adm-fila-nombre", "Conteo #" + c.id_sesion));
        var partes = ["Contó " + (c.conto || "—"), fmtFechaHora(c.fecha_apertura)];
        if (c.reviso) partes.push("revisó " + c.reviso);
        if (c.nota) partes.push(c.nota);
        texto.appendChild(el("span", "adm-fila-detalle", partes.join(" · ")));
        b.appendChild(texto);
        var marcas = el("span", "adm-insignias");
        marcas.appendChild(insigniaDe(ESTADOS_CONTEO, c.estado));
        if (c.superadas > 0) marcas.appendChild(A.insignia(A.cuantas(c.superadas, "1 línea superada", "líneas superadas"), "badge-warning"));
        b.appendChild(marcas);
        b.appendChild(conDato("contadas", el("span", "adm-precio", c.contadas + " de " + c.total + " contadas")));
        b.addEventListener("click", function () { abrirConteo(c.id_sesion); });
        return b;
      }
    });
  }

  var conteo = { id: null, generacion: 0, datos: null };

  async function abrirConteo(id, mensaje) {
    var g = ++conteo.generacion;
    conteo.id = id;
    $("detalleConteo").hidden = false;
    $("conteoTitulo").textContent = "Conteo #" + id;
    decir($("conteoResumen"), "");
    decir($("conteoError"), "");
    decir($("conteoMensaje"), mensaje || "");
    $("conteoAcciones").hidden = true;
    $("conteoTabla").replaceChildren(el("p", "adm-nota", "Cargando…"));
    var res = await A.pedir(R.conteos + "/" + id);
    if (g !== conteo.generacion) return null;
    if (!res.ok || !res.datos || !Array.isArray(res.datos.lineas)) {
      A.noCargo($("conteoTabla"), "No se pudo cargar el conteo.", res, function () { abrirConteo(id, mensaje); });
      return null;
    }
    conteo.datos = res.datos;
    dibujarConteo(res.datos);
    return res.datos;
  }

  $("conteoCerrar").addEventListener("click", function () {
    conteo.generacion++;
    conteo.id = null;
    $("detalleConteo").hidden = true;
  });

  // A line that the review may still change: counted, in a count waiting
  // for review, and neither applied nor overtaken.
  function enRevision(d, l) {
    return d.estado === "pendiente_revision" && l.resultado === "efectiva" && l.cantidad_observada !== null;
  }

  function conSigno(v) {
    if (v === null || v === undefined) return "—";
    return (v > 0 ? "+" : "") + cantPY(v);
  }

  // Every column has its width, so that texts wrap inside it; the five
  // quantity columns have 160 px.
  var CANTIDAD = "160px";
  var COLUMNAS_CONTEO = [
    ["Ingrediente", "", "220px"], ["Stock teórico", "adm-num", CANTIDAD], ["Contado", "adm-num", CANTIDAD],
    ["Desvío", "adm-num", CANTIDAD], ["Stock ahora", "adm-num", CANTIDAD], ["A aprobar", "adm-num", CANTIDAD],
    ["Costo", "adm-num", "110px"], ["", "", "260px"]
  ];
  var ANCHO_TABLA_CONTEO = "1100px";

  function dibujarConteo(d) {
    var partes = [(ESTADOS_CONTEO[d.estado] || [d.estado])[0], "contó " + (d.conto || "—"),
                  d.contadas + " de " + d.total + " líneas contadas"];
    if (d.reviso) partes.push("revisó " + d.reviso);
    if (d.nota) partes.push("«" + d.nota + "»");
    decir($("conteoResumen"), partes.join(" · "));
    // As wide as its columns ask, never less than its minimum: fitted to
    // the box around, it would squeeze the quantity columns below theirs.
    var tabla = el("table", "adm-tabla");
    tabla.style.width = "max-content";
    tabla.style.minWidth = ANCHO_TABLA_CONTEO;
    var cabeza = el("tr");
    COLUMNAS_CONTEO.forEach(function (c) {
      var th = el("th", c[1], c[0]);
      th.style.width = c[2];
      cabeza.appendChild(th);
    });
    tabla.appendChild(cabeza);
    d.lineas.forEach(function (l) { tabla.appendChild(filaConteo(d, l)); });
    $("conteoTabla").replaceChildren(tabla);
    $("conteoAcciones").hidden = d.estado !== "pendiente_revision";
  }

  function filaConteo(d, l) {
    var u = l.unidad_medida;
    var tr = el("tr");
    tr.setAttribute("data-linea-conteo", String(l.id_linea));
    var nombre = el("td");
    nombre.appendChild(el("div", "font-semibold", l.ingrediente));
    if (l.que_paso) {
      nombre.appendChild(el("div", "adm-nota", "Ajuste: " + (TEXTO_QUE_PASO[l.que_paso] || l.que_paso) +
                                              (l.motivo_ajuste ? " · " + l.motivo_ajuste : "")));
    }
    tr.appendChild(nombre);
    tr.appendChild(conDato("teorico", el("td", "adm-num", conUnidad(l.stock_teorico, u))));
    tr.appendChild(conDato("contado", el("td", "adm-num", l.cantidad_observada === null ? "Sin contar" : conUnidad(l.cantidad_observada, u))));
    tr.appendChild(conDato("desvio", el("td", "adm-num", l.desvio === null ? "—" : conSigno(l.desvio) + " " + u)));
    tr.appendChild(conDato("vigente", el("td", "adm-num", conUnidad(l.stock_vigente, u))));
    var aprobar = el("td", "adm-num");
    if (enRevision(d, l)) {
      var i = A.entrada(aCampoPY(l.cantidad_observada), { inputMode: "decimal" });
      // A small field of its own size that fills its column.
      i.size = 6;
      i.style.width = "100%";
      i.setAttribute("data-aprobar", String(l.id_linea));
      i.setAttribute("aria-label", "Cantidad a aprobar de " + l.ingrediente + " (" + u + ")");
      aprobar.appendChild(i);
    } else {
      aprobar.textContent = l.cantidad_aprobada === null ? "—" : conUnidad(l.cantidad_aprobada, u);
    }
    tr.appendChild(conDato("aprobar", aprobar));
    var costo = el("td", "adm-num");
    costo.appendChild(A.costo(l, "costo_promedio"));
    tr.appendChild(conDato("costo", costo));
    var estado = el("td");
    var marcas = el("div", "adm-insignias");
    if (RESULTADOS[l.resultado]) marcas.appendChild(insigniaDe(RESULTADOS, l.resultado));
    if (enRevision(d, l)) {
      if (l.movimientos_posteriores > 0) {
        marcas.appendChild(A.insignia(A.cuantas(l.movimientos_posteriores, "1 movimiento después del conteo",
                                                "movimientos después del conteo"), "badge-warning"));
      } else if (l.stock_vigente !== l.stock_teorico) {
        marcas.appendChild(A.insignia("El stock cambió desde el conteo", "badge-warning"));
      }
    }
    estado.appendChild(marcas);
    if (l.motivo) estado.appendChild(el("div", "adm-nota", l.motivo));
    if (l.nota_revision) estado.appendChild(el("div", "adm-nota", l.nota_revision));
    tr.appendChild(conDato("estado", estado));
    return tr;
  }

  // The quantities changed on screen, as corrections; or what is wrong.
  function correcciones(d) {
    var lista = [];
    var campos = $("conteoTabla").querySelectorAll("[data-aprobar]");
    for (var k = 0; k < campos.length; k++) {
      var id = Number(campos[k].getAttribute("data-aprobar"));
      var l = d.lineas.filter(function (x) { return x.id_linea === id; })[0];
      if (!l) continue;
      var c = leerCantidadPY(campos[k].value, l.unidad_medida);
      if (c.vacio) return { error: l.ingrediente + ": escribí la cantidad que se aprueba." };
      if (c.error) return { error: l.ingrediente + ": " + c.error };
      if (Number(c.valor) !== l.cantidad_observada) lista.push({ id_linea: id, cantidad: c.valor });
    }
    return { lista: lista };
  }

  async function revisar(decision) {
    var d = conteo.datos;
    if (!d) return;
    var id = d.id_sesion;
    var error = $("conteoError");
    decir(error, "");
    decir($("conteoMensaje"), "");
    var cuerpo = { decision: decision, correcciones: [] };
    if (decision === "aprobar") {
      var c = correcciones(d);
      if (c.error) return decir(error, c.error);
      cuerpo.correcciones = c.lista;
    } else {
      var si = await confirmarDialogoPY("¿Rechazar el conteo #" + id + "?", {
        cuerpo: "No se cambia ningún stock. El conteo queda rechazado.", boton: "Rechazar", peligro: true
      });
      if (!si) return;
    }
    var res = await A.enviar(R.conteos + "/" + id + "/revision", "POST", cuerpo);
    if (res.ok && res.datos) return terminarRevision(res.datos);
    if (!res.red) return decir(error, A.motivo(res));
    // The answer was lost: the count itself says whether it was reviewed.
    var ahora = await abrirConteo(id);
    if (ahora && ahora.estado === "aprobada") {
      return terminarRevision({
        id_sesion: id, estado: "aprobada",
        lineas_aplicadas: ahora.lineas.filter(function (l) { return l.resultado === "aplicada"; }).length
      });
    }
    if (ahora && ahora.estado === "rechazada") return terminarRevision({ id_sesion: id, estado: "rechazada" });
    decir($("conteoError"), ahora ? "Se cortó la conexión y el conteo sigue sin revisar. Probá de nuevo."
                                  : "Se cortó la conexión y no se sabe si el conteo quedó revisado: abrilo de nuevo cuando vuelva.");
  }

  function terminarRevision(r) {
    var texto = r.estado === "aprobada" ? mensajeAprobado(r.id_sesion, r.lineas_aplicadas) : "Conteo #" + r.id_sesion + " rechazado.";
    var no = (r.no_aplicadas || []).map(function (x) {
      return x.ingrediente + " (" + ((RESULTADOS[x.resultado] || [x.resultado])[0]).toLowerCase() + ")";
    });
    if (no.length) texto += " No se aplicó: " + no.join(", ") + ".";
    toast(texto);
    stockCambio();
    cargarConteos();
    abrirConteo(r.id_sesion, texto);
  }

  $("btnAprobarConteo").addEventListener("click", function () {
    A.ocupado(this, function () { return revisar("aprobar"); });
  });
  $("btnRechazarConteo").addEventListener("click", function () {
    A.ocupado(this, function () { return revisar("rechazar"); });
  });

  // ---- a count of the shelf against the stock: nothing is written; the
  // adjustment is offered on the stock as it is now

  async function llenarSelectConteos() {
    var res = await A.lista(R.ingredientes);
    var filas = A.filas(res);
    if (!filas) return;
    ingredientesDeSelect = filas;
    llenarIngredientes($("discIngrediente"), filas);
  }

  $("formDiscrepancia").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("discComparar"), comparar);
  });

  async function comparar() {
    var caja = $("discResultado");
    caja.replaceChildren();
    var i = porId(ingredientesDeSelect, Number($("discIngrediente").value));
    if (!i) return caja.appendChild(el("p", "adm-error", "Elegí el ingrediente."));
    var c = leerCantidadPY($("discCantidad").value, i.unidad_medida);
    if (c.vacio) return caja.appendChild(el("p", "adm-error", "Escribí cuánto contaste."));
    if (c.error) return caja.appendChild(el("p", "adm-error", c.error));
    var res = await A.enviar("/api/admin/discrepancia-stock", "POST", { id_ingrediente: i.id, stock_fisico: c.valor });
    if (!res.ok || !res.datos) return caja.appendChild(el("p", "adm-error", A.motivo(res)));
    var d = res.datos;
    var partes = [el("p", "", "El sistema tiene " + conUnidad(d.stock_sistema, d.unidad) + " y contaste " +
                              conUnidad(d.stock_fisico, d.unidad) + ".")];
    if (d.ajuste_sugerido === null) {
      partes.push(el("p", "font-semibold", "Coincide: no hay nada que ajustar."));
    } else {
      partes.push(el("p", "font-semibold", d.ajuste_sugerido.nota));
      var poner = boton("Poner " + conUnidad(Number(c.valor), d.unidad) + " en el sistema", "btn-ghost", function () {
        A.ocupado(poner, async function () {
          var ahora = await ingredientesAhora();
          var x = porId(ahora.filas, i.id);
          if (!x) {
            toast(ahora.filas ? "Ese ingrediente ya no está en la lista." : A.motivo(ahora.res), true);
            return;
          }
          abrirAjuste(x, { cantidad: aCampoPY(c.valor), quePaso: "correccion_conteo" });
        });
      });
      partes.push(poner);
    }
    caja.replaceChildren.apply(caja, partes);
  }

  async function cargarPestanaConteos() {
    cargarConteos();
    if (conteo.id !== null) abrirConteo(conteo.id);
    if (A.esAdmin()) await llenarSelectConteos();
  }

  // ---- the section's tabs: each reads its lists whenever it opens

  var CARGAS = {
    lista: cargarLista,
    agregar: cargarAgregar,
    preparados: cargarPreparados,
    conteos: cargarPestanaConteos
  };

  A.registrar("inventario", {
    abrir: function (pestana) {
      if (CARGAS[pestana]) CARGAS[pestana]();
    }
  });
})();
