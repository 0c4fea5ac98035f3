// /asistente/producto/menu: the printed menu read by an AI of the owner's.
// The server reads the pasted answer and says, dish by dish, whether it can
// be loaded and why not, and which category it suggests; the page only lets
// the owner choose. Each ticked dish is loaded on its own through the
// product routes: bought ready-made (a resale product, with its cost) or
// prepared (a dish waiting for its recipe). Products carry no key of their
// own, so a dish whose answer was lost is looked for in the product list
// before it is sent again.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun, el = C.elemento;
  var ESPERA_MS = 20000;
  var R = {
    interpretar: "/api/admin/menu/interpretar",
    categorias: "/api/admin/categorias-productos",
    productos: "/api/admin/productos",
    reventa: "/api/admin/productos/reventa"
  };
  var TXT_DUDA = "Se cortó la conexión y todavía no se sabe si quedó cargado. Cuando vuelva, tocá «Cargar»: antes de " +
                 "mandarlo se fija si ya está.";

  var items = [];         // one per dish of the answer, in its order
  var maxDescripcion = 300;
  var enCurso = false;    // one loading at a time, the box answers included

  function pedir(ruta, opciones) { return C.pedir(ruta, Object.assign({ timeoutMs: ESPERA_MS }, opciones || {})); }
  function enviar(ruta, cuerpo) { return pedir(ruta, { method: "POST", body: JSON.stringify(cuerpo) }); }
  function error(texto) { Asistente.decir($("mcError"), texto, true); }

  Asistente.copiarAlTocar($("mcCopiar"), $("mcPrompt"), $("mcCopiado"));

  // ---- reading the paste

  $("mcInterpretar").addEventListener("click", function () {
    Asistente.ocupado(this, interpretar);
  });

  async function interpretar() {
    if (enCurso) return;
    var estado = $("mcEstado");
    Asistente.decir(estado, "");
    var r = await Promise.all([enviar(R.interpretar, { texto: $("mcPegado").value }), pedir(R.categorias)]);
    if (!r[0].ok || !r[0].datos || !Array.isArray(r[0].datos.items)) return Asistente.decir(estado, C.motivo(r[0]), true);
    if (!r[1].ok || !Array.isArray(r[1].datos)) {
      return Asistente.decir(estado, "No se pudieron leer tus categorías. " + C.motivo(r[1]), true);
    }
    dibujar(r[0].datos, r[1].datos);
    var cargables = items.filter(function (it) { return it.dato.cargable === true; }).length;
    Asistente.decir(estado, items.length + (items.length === 1 ? " plato leído" : " platos leídos") + ", " + cargables +
                    (cargables === 1 ? " se puede cargar." : " se pueden cargar.") + " Revisalos abajo.");
  }

  function nombreCategoria(c) { return c.padre ? c.padre + " › " + c.nombre : c.nombre; }

  function selectCategorias(categorias, etiqueta) {
    var sel = el("select", "input");
    sel.setAttribute("aria-label", etiqueta);
    var sin = el("option", "", "Sin categoría");
    sin.value = "";
    sel.appendChild(sin);
    categorias.forEach(function (c) {
      var o = el("option", "", nombreCategoria(c));
      o.value = String(c.id);
      sel.appendChild(o);
    });
    return sel;
  }

  function dibujar(d, categorias) {
    maxDescripcion = typeof d.max_descripcion === "number" ? d.max_descripcion : 300;
    items = d.items.map(function (dato, i) { return armarItem(dato, i, categorias); });
    $("mcItems").replaceChildren.apply($("mcItems"), items.map(function (it) { return it.nodo; }));

    var avisos = Array.isArray(d.avisos) ? d.avisos : [];
    var caja = $("mcAvisos");
    caja.replaceChildren();
    if (avisos.length) {
      var aviso = el("div", "as-aviso");
      aviso.appendChild(el("p", "font-semibold", "Avisos"));
      var ul = el("ul");
      avisos.forEach(function (t) { ul.appendChild(el("li", "", t)); });
      aviso.appendChild(ul);
      caja.appendChild(aviso);
    }
    dibujarGrupos(Array.isArray(d.grupos) ? d.grupos : [], categorias);
    error("");
    $("mcListo").hidden = true;
    $("mcRevision").hidden = false;
  }

  // Similar dishes, offered one choice of category for all of them.
  function dibujarGrupos(grupos, categorias) {
    var caja = $("mcGrupos");
    caja.replaceChildren();
    var validos = grupos.filter(function (g) { return Array.isArray(g.indices) && g.indices.some(function (i) { return items[i]; }); });
    if (!validos.length) return;
    caja.appendChild(el("p", "font-semibold pb-mc-grupos-titulo", "Platos parecidos: una categoría para todos"));
    validos.forEach(function (g) {
      var miembros = g.indices.map(function (i) { return items[i]; }).filter(Boolean);
      var fila = el("div", "pb-mc-grupo");
      fila.setAttribute("data-grupo", String(g.patron));
      fila.appendChild(el("span", "", "«" + g.patron + "»: " + miembros.map(function (it) { return it.dato.nombre; }).join(", ")));
      var sel = selectCategorias(categorias, "Categoría para los platos «" + g.patron + "»");
      var elegir = el("option", "", "Elegí para los " + miembros.length + "…");
      elegir.value = "-";
      sel.insertBefore(elegir, sel.firstChild);
      sel.value = "-";
      sel.addEventListener("change", function () {
        if (sel.value === "-") return;
        miembros.forEach(function (it) { if (it.categoria && it.estado !== "cargado") it.categoria.value = sel.value; });
      });
      fila.appendChild(sel);
      caja.appendChild(fila);
    });
  }

  // ---- one dish

  function largo(texto) { return Array.from(String(texto).trim()).length; }

  function armarItem(dato, i, categorias) {
    var it = { dato: dato, i: i, tipo: null, estado: "pendiente", dudoso: null, eleccion: null };
    var nodo = el("li", "pb-mc-item");
    it.nodo = nodo;
    nodo.setAttribute("data-item", String(i));
    var cabeza = el("label", "pb-mc-cabeza");
    it.casilla = el("input");
    it.casilla.type = "checkbox";
    it.casilla.setAttribute("data-campo", "cargar");
    it.casilla.setAttribute("aria-label", "Cargar «" + (dato.nombre || "sin nombre") + "»");
    cabeza.appendChild(it.casilla);
    cabeza.appendChild(el("strong", "pb-mc-nombre", dato.nombre || "(sin nombre)"));
    cabeza.appendChild(el("span", "pb-mc-precio", typeof dato.precio === "number" ? gs(dato.precio) : "Sin precio"));
    nodo.appendChild(cabeza);

    var marcas = el("div", "pb-mc-marcas");
    if (dato.ya_existe === true) marcas.appendChild(el("span", "badge badge-muted", "Ya lo tenés"));
    if (dato.repetido === true) marcas.appendChild(el("span", "badge badge-muted", "Repetido"));
    if (dato.cargable !== true) marcas.appendChild(el("span", "pb-mc-motivo", "No se carga: " + dato.motivo));
    if (marcas.childNodes.length) nodo.appendChild(marcas);

    if (dato.cargable !== true) {
      it.casilla.disabled = true;
      nodo.setAttribute("data-estado", "no-cargable");
      if (dato.descripcion) nodo.appendChild(el("p", "as-nota", dato.descripcion));
      return it;
    }

    var campos = el("div", "pb-mc-campos");
    var cajaDesc = el("div", "pb-mc-descripcion");
    var etDesc = el("label", "as-etiqueta", "Descripción");
    it.descripcion = el("textarea", "input");
    it.descripcion.rows = 2;
    it.descripcion.value = dato.descripcion || "";
    it.descripcion.setAttribute("data-campo", "descripcion");
    it.descripcion.id = "mcDesc" + i;
    etDesc.htmlFor = it.descripcion.id;
    it.cuenta = el("p", "as-nota");
    it.cuenta.setAttribute("data-cuenta", "");
    cajaDesc.appendChild(etDesc);
    cajaDesc.appendChild(it.descripcion);
    cajaDesc.appendChild(it.cuenta);
    campos.appendChild(cajaDesc);

    var cajaCat = el("div");
    it.categoria = selectCategorias(categorias, "Categoría de «" + dato.nombre + "»");
    it.categoria.setAttribute("data-campo", "categoria");
    it.categoria.id = "mcCat" + i;
    var sugerida = dato.categoria_sugerida;
    if (sugerida && categorias.some(function (c) { return c.id === sugerida.id; })) it.categoria.value = String(sugerida.id);
    var etCat = el("label", "as-etiqueta", "Categoría");
    etCat.htmlFor = it.categoria.id;
    cajaCat.appendChild(etCat);
    cajaCat.appendChild(it.categoria);
    if (sugerida) cajaCat.appendChild(el("p", "as-nota", "Sugerida: " + sugerida.nombre));
    campos.appendChild(cajaCat);

    var tipos = el("fieldset", "pb-mc-tipo");
    tipos.appendChild(el("legend", "as-etiqueta", "¿Cómo lo tenés?"));
    it.radios = {};
    [["reventa", "Lo compro hecho"], ["preparo", "Lo preparo"]].forEach(function (par) {
      var l = el("label", "pb-mc-opcion");
      var r = el("input");
      r.type = "radio";
      r.name = "mcTipo" + i;
      r.value = par[0];
      r.setAttribute("data-campo", "tipo");
      r.addEventListener("change", function () { if (r.checked) elegirTipo(it, par[0]); });
      it.radios[par[0]] = r;
      l.appendChild(r);
      l.appendChild(document.createTextNode(" " + par[1]));
      tipos.appendChild(l);
    });
    campos.appendChild(tipos);

    it.cajaCosto = el("div", "pb-mc-costo");
    it.cajaCosto.hidden = true;
    var etCosto = el("label", "as-etiqueta", "Cuánto te cuesta");
    it.costo = el("input", "input");
    it.costo.type = "text";
    it.costo.inputMode = "numeric";
    it.costo.autocomplete = "off";
    it.costo.id = "mcCosto" + i;
    it.costo.setAttribute("data-campo", "costo");
    etCosto.htmlFor = it.costo.id;
    var fila = el("div", "as-fila-campo");
    fila.appendChild(it.costo);
    fila.appendChild(el("span", "as-sufijo", "Gs."));
    it.cajaCosto.appendChild(etCosto);
    it.cajaCosto.appendChild(fila);
    campos.appendChild(it.cajaCosto);
    nodo.appendChild(campos);

    it.resultado = el("p", "as-estado");
    it.resultado.setAttribute("data-resultado", "");
    it.resultado.hidden = true;
    nodo.appendChild(it.resultado);
    it.parecidos = el("div", "as-aviso");
    it.parecidos.hidden = true;
    nodo.appendChild(it.parecidos);

    // A description too long for the menu is the owner's to shorten: the
    // dish cannot be ticked until it fits, and it is never cut here.
    it.casilla.checked = largo(it.descripcion.value) <= maxDescripcion;
    it.descripcion.addEventListener("input", function () {
      var antes = it.casilla.disabled;
      medirDescripcion(it);
      if (antes && !it.casilla.disabled) it.casilla.checked = true;
    });
    medirDescripcion(it);
    nodo.setAttribute("data-estado", "pendiente");
    return it;
  }

  function medirDescripcion(it) {
    var n = largo(it.descripcion.value);
    var pasa = n > maxDescripcion;
    it.cuenta.textContent = pasa ? "Tiene " + n + " letras y el menú admite " + maxDescripcion + ": acortala para poder cargarlo."
                                 : n + " de " + maxDescripcion + " letras";
    it.cuenta.classList.toggle("as-mal", pasa);
    it.descripcion.setAttribute("aria-invalid", pasa ? "true" : "false");
    if (it.estado === "cargado") return;
    it.casilla.disabled = pasa;
    if (pasa) it.casilla.checked = false;
  }

  function elegirTipo(it, tipo) {
    it.tipo = tipo;
    it.radios[tipo].checked = true;
    it.cajaCosto.hidden = tipo !== "reventa";
    if (tipo !== "reventa") it.parecidos.hidden = true;
  }

  function todos(tipo) {
    items.forEach(function (it) {
      if (it.radios && it.casilla.checked && it.estado !== "cargado") elegirTipo(it, tipo);
    });
  }
  $("mcTodosReventa").addEventListener("click", function () { todos("reventa"); });
  $("mcTodosPreparo").addEventListener("click", function () { todos("preparo"); });

  function decirDe(it, texto, esError) { Asistente.decir(it.resultado, texto, esError); }

  // ---- loading

  // What a ticked dish sends, or what is wrong with what was typed.
  function plan(it) {
    var d = it.dato;
    var q = "«" + d.nombre + "»";
    if (!it.tipo) return { error: q + ": elegí si lo comprás hecho o lo preparás." };
    if (largo(it.descripcion.value) > maxDescripcion) return { error: q + ": la descripción es demasiado larga, acortala." };
    var extra = {};
    if (it.categoria.value) extra.id_categoria = Number(it.categoria.value);
    if (it.descripcion.value.trim()) extra.descripcion = it.descripcion.value;
    if (it.tipo === "preparo") {
      return { ruta: R.productos, cuerpo: Object.assign({ nombre_plato: d.nombre, precio_venta: d.precio, vendido_por: "unidad",
                                                           se_prepara: true }, extra) };
    }
    var c = leerMontoPY(it.costo.value);
    if (c.vacio) return { error: q + ": escribí cuánto te cuesta." };
    if (c.error) return { error: q + ", cuánto te cuesta: " + c.error };
    return { ruta: R.reventa, cuerpo: Object.assign({ nombre: d.nombre, precio_venta: d.precio, costo: c.valor }, extra) };
  }

  // The ids of the products there are now, or null when they cannot be read.
  async function idsDeProductos() {
    var res = await pedir(R.productos);
    if (!res.ok || !Array.isArray(res.datos)) return { res: res };
    return { filas: res.datos, ids: new Set(res.datos.map(function (p) { return p.id; })) };
  }

  // The product that a sending of `it` made: null when there is none,
  // undefined when the list could not be read.
  function suyo(it, filas, ids) {
    if (!filas) return undefined;
    return filas.filter(function (p) { return p.nombre_plato === it.dato.nombre && !ids.has(p.id); })[0] || null;
  }

  function cargado(it, d, perdida) {
    it.estado = "cargado";
    it.nodo.setAttribute("data-estado", "cargado");
    it.parecidos.hidden = true;
    it.parecidos.replaceChildren();
    it.casilla.checked = true;
    it.casilla.disabled = true;
    it.nodo.querySelectorAll("input, select, textarea").forEach(function (c) { c.disabled = true; });
    var texto = it.tipo === "reventa" ? "Cargado: ya se puede vender." : "Cargado: queda esperando su receta.";
    if (perdida) texto += " La respuesta se perdió en el camino, pero ya está entre tus productos.";
    decirDe(it, texto);
    if (it.tipo === "reventa" && d && d.ingrediente_creado === false) it.resultado.appendChild(htmlReusoReventa([d.nombre_ingrediente]));
  }

  // Sends one dish; "corte" when the connection failed and what was sent
  // could not be looked for, so that the run stops there.
  async function cargarUno(it, p, antes) {
    if (it.dudoso) {
      var previo = await idsDeProductos();
      var hallado = suyo(it, previo.filas, it.dudoso);
      if (hallado === undefined) {
        decirDe(it, TXT_DUDA, true);
        return "corte";
      }
      if (hallado) return cargado(it, null, true);
      antes = it.dudoso;
    }
    it.dudoso = null;
    it.nodo.setAttribute("data-estado", "cargando");
    decirDe(it, "Cargando…");
    var cuerpo = Object.assign({}, p.cuerpo, p.ruta === R.reventa && it.eleccion ? it.eleccion : {});
    var res = await enviar(p.ruta, cuerpo);
    if (res.ok) return cargado(it, res.datos, false);
    if (res.estado === 409 && res.datos && res.datos.estado === "parecido") return preguntarParecidos(it, res.datos.candidatos);
    var encontrado = res.red ? suyo(it, (await idsDeProductos()).filas, antes) : null;
    if (encontrado) return cargado(it, null, true);
    if (encontrado === null) {
      it.nodo.setAttribute("data-estado", "error");
      return decirDe(it, res.red ? "Se cortó la conexión y no llegó a cargarse. Tocá «Cargar» para mandarlo de nuevo." : C.motivo(res), true);
    }
    it.dudoso = antes;
    it.nodo.setAttribute("data-estado", "dudoso");
    decirDe(it, TXT_DUDA, true);
    return "corte";
  }

  // The name looks like ingredients already in stock: the owner says which
  // one it is, or that it is another, and only that dish is sent again.
  function preguntarParecidos(it, candidatos) {
    it.nodo.setAttribute("data-estado", "parecido");
    decirDe(it, "");
    it.parecidos.replaceChildren(htmlParecidosReventa(it.dato.nombre, candidatos, function (c) {
      it.eleccion = { id_ingrediente: c.id };
      otraVez(it);
    }, function () {
      it.eleccion = { crear_igual: true };
      otraVez(it);
    }));
    it.parecidos.hidden = false;
  }

  function otraVez(it) {
    correr(async function () {
      var p = plan(it);
      if (p.error) return error(p.error);
      var lista = await idsDeProductos();
      if (!lista.ids) return error("No se pudo leer tus productos antes de cargar. " + C.motivo(lista.res));
      it.parecidos.hidden = true;
      await cargarUno(it, p, lista.ids);
    });
  }

  async function correr(trabajo) {
    if (enCurso) return;
    enCurso = true;
    $("mcCargar").disabled = true;
    error("");
    try {
      await trabajo();
    } finally {
      enCurso = false;
      $("mcCargar").disabled = false;
      pintarFinal();
    }
  }

  $("mcCargar").addEventListener("click", function () {
    correr(async function () {
      var elegidos = items.filter(function (it) { return it.casilla.checked && !it.casilla.disabled && it.estado !== "cargado"; });
      if (!elegidos.length) return error("Marcá al menos un plato para cargar.");
      var planes = [];
      for (var k = 0; k < elegidos.length; k++) {
        var p = plan(elegidos[k]);
        if (p.error) return error(p.error);
        planes.push(p);
      }
      var lista = await idsDeProductos();
      if (!lista.ids) return error("No se pudo leer tus productos antes de cargar. " + C.motivo(lista.res));
      for (var j = 0; j < elegidos.length; j++) {
        if (await cargarUno(elegidos[j], planes[j], lista.ids) === "corte") break;
      }
    });
  });

  // What has been loaded so far, and what ticked is still waiting.
  function pintarFinal() {
    var hechos = items.filter(function (it) { return it.estado === "cargado"; });
    var quedan = items.filter(function (it) { return it.casilla.checked && it.estado !== "cargado"; }).length;
    $("mcListo").hidden = hechos.length === 0;
    if (!hechos.length) return;
    $("mcListoTexto").textContent = hechos.length === 1 ? "Se cargó 1 producto:" : "Se cargaron " + hechos.length + " productos:";
    $("mcCargados").replaceChildren.apply($("mcCargados"), hechos.map(function (it) {
      return el("li", "", "«" + it.dato.nombre + "» · " + (it.tipo === "reventa" ? "listo para vender" : "espera su receta"));
    }));
    $("mcQuedan").textContent = quedan === 1 ? "Queda 1 marcado sin cargar: mirá lo que dice." :
      "Quedan " + quedan + " marcados sin cargar: mirá lo que dice cada uno.";
    $("mcQuedan").hidden = quedan === 0;
  }
})();
