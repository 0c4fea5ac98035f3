// /asistente/producto/preparado: a dish with its lines of ingredients. Each
// line's name is resolved against the inventory (only the latest answer of a
// line applies); the preview counts missing costs instead of taking them as
// 0. A save runs in a fixed order (new ingredients, the product once, the
// recipe lines not yet saved) and a refusal stops it where it is: pressing
// "Guardar plato" again creates no second product and reuses what was made.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun, K = CostosPrimerProducto, el = C.elemento;
  var UNIDADES = UNIDADES_FISICAS;
  var NOMBRES_UNIDAD = Object.keys(UNIDADES);

  var ingredientes = new Map();  // id → {id, nombre, costo_promedio}
  var lineas = [];
  var siguienteClave = 1;
  var producto = null;           // the id of the product made on this page
  var guardando = false;

  // The error line. What the page's own checks found goes as soon as the
  // owner changes anything (the next save checks again); a save stopped
  // half-way stays until the next save, for it says what is kept.
  var errorFijo = false;
  function error(texto, fijo) {
    errorFijo = !!fijo;
    Asistente.decir($("ppError"), texto, true);
  }
  function alEditar() {
    if (!errorFijo) Asistente.decir($("ppError"), "");
  }

  // The price of a new ingredient is asked per kilo or per litre (a gram
  // costs a fraction of a guaraní) and per unit for what is counted; it is
  // stored per the line's own unit.
  var UNIDAD_DE_PRECIO = { MASA: "kg", VOLUMEN: "litro" };
  function unidadDePrecio(u) { return UNIDAD_DE_PRECIO[dimension(u)] || u; }
  function preguntaDePrecio(u) {
    var p = unidadDePrecio(u);
    return p === "kg" ? "Cuánto cuesta el kilo" : p === "litro" ? "Cuánto cuesta el litro" : "Cuánto cuesta cada " + u;
  }
  function precioPorUnidadDeLinea(valor, u) {
    var fu = UNIDADES[u] && UNIDADES[u][1], fp = UNIDADES[unidadDePrecio(u)] && UNIDADES[unidadDePrecio(u)][1];
    return fu && fp ? valor * fu / fp : valor;
  }

  var estacion = EstacionPrimerProducto.montar($("ppEstacion"), $("ppEstacionNota"), $("ppNombre"));
  var estacionGuardada = null;   // the station set on the product made here

  // ---- the ingredients the server knows

  async function cargarIngredientes() {
    var res = await C.pedir("/api/admin/ingredientes");
    if (!res.ok || !Array.isArray(res.datos)) return error(C.motivo(res));
    ingredientes = new Map();
    res.datos.forEach(function (i) { ingredientes.set(i.id, i); });
    $("ppIngredientes").replaceChildren.apply($("ppIngredientes"), res.datos.map(function (i) {
      var o = document.createElement("option");
      o.value = i.nombre === undefined || i.nombre === null ? "" : String(i.nombre);
      return o;
    }));
    pintarCostos();
  }

  function costoConocido(id) {
    var i = ingredientes.get(id);
    return i && typeof i.costo_promedio === "number" && isFinite(i.costo_promedio) ? i.costo_promedio : null;
  }

  // ---- lines

  function nuevaLinea() {
    return { clave: siguienteClave++, ing: "", cant: "", unidad: "g", estado: "sin-resolver", id: null,
             nombreReal: null, unidadInsumo: null, candidatos: [], nuevoCosto: "", nuevoCant: "",
             resueltoPara: null, seq: 0, enVuelo: null, guardada: false, dom: null };
  }

  function conContenido(l) { return l.ing.trim() !== "" || l.cant.trim() !== ""; }

  function dimension(u) { return UNIDADES[u] ? UNIDADES[u][0] : null; }

  function unidadesDe(l) {
    if (l.estado === "existente" && dimension(l.unidadInsumo)) {
      return NOMBRES_UNIDAD.filter(function (u) { return dimension(u) === dimension(l.unidadInsumo); });
    }
    return NOMBRES_UNIDAD;
  }

  function existente(l, id, nombre, unidadStock) {
    l.estado = "existente";
    l.id = id;
    l.nombreReal = nombre;
    l.unidadInsumo = unidadStock;
    l.candidatos = [];
    if (dimension(unidadStock) && dimension(l.unidad) !== dimension(unidadStock)) l.unidad = unidadStock;
    if (costoConocido(id) === null) cargarIngredientes();
  }

  function armarLinea(l) {
    var nodo = el("div", "pb-linea");
    nodo.setAttribute("data-linea", String(l.clave));
    var campos = el("div", "pb-linea-campos");
    var ing = el("input", "input pb-ing");
    ing.type = "text";
    ing.autocomplete = "off";
    ing.setAttribute("list", "ppIngredientes");
    ing.value = l.ing;
    ing.addEventListener("input", function () { l.ing = ing.value; pintarCostos(); });
    ing.addEventListener("change", function () { l.ing = ing.value; resolver(l); });
    var cant = el("input", "input pb-cant");
    cant.type = "text";
    cant.inputMode = "decimal";
    cant.autocomplete = "off";
    cant.value = l.cant;
    cant.addEventListener("input", function () { l.cant = cant.value; pintarCostos(); });
    var unidad = el("select", "input pb-unidad");
    unidad.addEventListener("change", function () {
      l.unidad = unidad.value;
      pintarLinea(l);
      pintarCostos();
    });
    var costo = el("span", "pb-costo", "—");
    var quitar = el("button", "pb-quitar", "×");
    quitar.type = "button";
    quitar.addEventListener("click", function () {
      lineas = lineas.filter(function (x) { return x !== l; });
      nodo.remove();
      numerar();
      pintarCostos();
    });
    [ing, cant, unidad, costo, quitar].forEach(function (e) { campos.appendChild(e); });
    var duda = el("div", "pb-linea-duda");
    duda.setAttribute("data-duda", "");
    var aviso = el("div", "pb-linea-aviso");
    nodo.appendChild(campos);
    nodo.appendChild(aviso);
    nodo.appendChild(duda);
    l.dom = { nodo: nodo, ing: ing, cant: cant, unidad: unidad, costo: costo, quitar: quitar, aviso: aviso, duda: duda };
    pintarLinea(l);
    return nodo;
  }

  // Accessible names follow each line's current position.
  function numerar() {
    lineas.forEach(function (l, i) {
      var n = String(i + 1);
      l.dom.ing.setAttribute("aria-label", "Ingrediente " + n);
      l.dom.cant.setAttribute("aria-label", "Cantidad " + n);
      l.dom.unidad.setAttribute("aria-label", "Unidad " + n);
      l.dom.quitar.setAttribute("aria-label", "Quitar el ingrediente " + n);
    });
  }

  function agregarLinea() {
    var l = nuevaLinea();
    lineas.push(l);
    $("ppLineas").appendChild(armarLinea(l));
    numerar();
    return l;
  }

  function pintarLinea(l) {
    var d = l.dom;
    d.nodo.setAttribute("data-estado", l.estado);
    if (l.guardada) d.nodo.setAttribute("data-guardada", "");
    var ofrecidas = unidadesDe(l);
    if (ofrecidas.indexOf(l.unidad) < 0) l.unidad = ofrecidas[0];
    d.unidad.replaceChildren.apply(d.unidad, ofrecidas.map(function (u) {
      var o = document.createElement("option");
      o.value = u;
      o.textContent = u;
      return o;
    }));
    d.unidad.value = l.unidad;
    // A saved recipe line is in the product already: it is completed in Menú.
    [d.ing, d.cant, d.unidad].forEach(function (c) { c.disabled = l.guardada; });
    d.quitar.hidden = l.guardada;
    pintarAviso(l);
  }

  // A quantity whose dot may be a decimal mark or a thousands mark is asked
  // about where it was typed, with the unit, one button per reading.
  function pintarDuda(l) {
    var caja = l.dom.duda;
    var q = l.guardada ? null : leerNumeroPY(l.cant, "decimal");
    var clave = q && q.ambiguo ? l.cant.trim() + "|" + l.unidad : "";
    if (caja.getAttribute("data-para") === clave) return;
    caja.setAttribute("data-para", clave);
    caja.replaceChildren();
    if (!clave) return;
    var unidad = " " + l.unidad;
    caja.appendChild(el("strong", null, "«" + l.cant.trim() + "»: ¿son " +
      q.opciones.map(function (o) { return o.texto + unidad; }).join(" o ") + "?"));
    var opciones = el("div", "as-acciones");
    q.opciones.forEach(function (o) {
      var b = el("button", "as-boton as-boton-sec", "Son " + o.texto + unidad);
      b.type = "button";
      b.addEventListener("click", function () {
        l.cant = o.texto;
        l.dom.cant.value = o.texto;
        alEditar();
        pintarCostos();
      });
      opciones.appendChild(b);
    });
    caja.appendChild(opciones);
  }

  function pintarAviso(l) {
    var caja = l.dom.aviso;
    var nombre = l.ing.trim();
    caja.replaceChildren();
    if (l.estado === "parecidos") {
      caja.appendChild(el("strong", null, "«" + nombre + "» se parece a algo que ya tenés. ¿Usar éste?"));
      var opciones = el("div", "as-acciones");
      l.candidatos.forEach(function (c) {
        var b = el("button", "as-boton as-boton-sec", "Usar «" + c.nombre + "» (" + c.unidad_medida + ")");
        b.type = "button";
        b.addEventListener("click", function () {
          var real = c.nombre === undefined || c.nombre === null ? "" : String(c.nombre);
          l.ing = real;
          l.dom.ing.value = real;
          l.resueltoPara = real.trim();
          l.seq++;
          existente(l, c.id, real, c.unidad_medida);
          pintarLinea(l);
          pintarCostos();
        });
        opciones.appendChild(b);
      });
      var nuevo = el("button", "as-boton as-boton-sec", "No, «" + nombre + "» es nuevo");
      nuevo.type = "button";
      nuevo.addEventListener("click", function () {
        l.estado = "nuevo";
        l.candidatos = [];
        pintarLinea(l);
        pintarCostos();
      });
      opciones.appendChild(nuevo);
      caja.appendChild(opciones);
    } else if (l.estado === "nuevo") {
      var p = el("p");
      p.appendChild(el("strong", null, "«" + nombre + "» no está en tu inventario: se crea acá mismo"));
      p.appendChild(document.createTextNode(", medido en " + l.unidad + "."));
      caja.appendChild(p);
      var filas = el("div", "pb-nuevo");
      filas.appendChild(campoNuevo(l, "nuevoCosto", preguntaDePrecio(l.unidad), "Gs.", "numeric"));
      filas.appendChild(campoNuevo(l, "nuevoCant", "Cuántos tenés", null, "decimal", "· opcional"));
      caja.appendChild(filas);
      caja.appendChild(el("p", "as-nota", "Sin «cuántos tenés», el costo queda registrado recién con tu primera compra."));
    }
  }

  function campoNuevo(l, clave, etiqueta, sufijo, teclado, marca) {
    var caja = el("label", "pb-nuevo-campo");
    var texto = el("span", "as-etiqueta", etiqueta);
    if (marca) texto.appendChild(el("span", "as-nota", " " + marca));
    var fila = el("span", "as-fila-campo");
    var campo = el("input", "input pb-" + clave);
    campo.type = "text";
    campo.inputMode = teclado;
    campo.autocomplete = "off";
    campo.value = l[clave];
    campo.disabled = l.guardada;
    campo.addEventListener("input", function () { l[clave] = campo.value; pintarCostos(); });
    fila.appendChild(campo);
    if (sufijo) fila.appendChild(el("span", "as-sufijo", sufijo));
    caja.appendChild(texto);
    caja.appendChild(fila);
    return caja;
  }

  // ---- resolving a line's name

  function resolver(l) {
    var nombre = l.ing.trim();
    l.resueltoPara = nombre;
    l.estado = "sin-resolver";
    l.id = null;
    l.candidatos = [];
    var esta = ++l.seq;
    if (!nombre) {
      l.enVuelo = null;
      pintarLinea(l);
      pintarCostos();
      return null;
    }
    pintarLinea(l);
    pintarCostos();
    var vuelo = (async function () {
      var res = await C.pedir("/api/admin/ingredientes/resolver?nombre=" + encodeURIComponent(nombre) +
                              "&unidad=" + encodeURIComponent(l.unidad));
      if (esta !== l.seq) return;
      var d = res.datos;
      if (!res.ok || !d || typeof d !== "object") {
        l.resueltoPara = null;
        error(C.motivo(res));
      } else if (d.estado === "exacto" || d.estado === "alias") {
        existente(l, d.id_ingrediente, d.nombre, d.unidad_stock);
      } else if (d.estado === "sugerencias") {
        l.estado = "parecidos";
        l.candidatos = Array.isArray(d.candidatos) ? d.candidatos : [];
      } else {
        l.estado = "nuevo";
      }
      if (lineas.indexOf(l) >= 0) {
        pintarLinea(l);
        pintarCostos();
      }
    })();
    l.enVuelo = vuelo;
    vuelo.then(function () { if (l.enVuelo === vuelo) l.enVuelo = null; });
    return vuelo;
  }

  // ---- the preview

  function costoDe(l) {
    var q = leerNumeroPY(l.cant, "decimal");
    if (!q || q.valor === undefined) return null;
    if (l.estado === "existente") return K.costoLinea(q.valor, l.unidad, costoConocido(l.id), l.unidadInsumo, UNIDADES);
    if (l.estado === "nuevo") {
      var c = leerMontoPY(l.nuevoCosto);
      return c.valor === undefined ? null : K.costoLinea(q.valor, l.unidad, c.valor, unidadDePrecio(l.unidad), UNIDADES);
    }
    return null;
  }

  function pintarCostos() {
    var costos = [];
    lineas.forEach(function (l) {
      var c = costoDe(l);
      l.dom.costo.textContent = c === null ? "—" : gs(c);
      if (conContenido(l)) costos.push(c);
      pintarDuda(l);
    });
    var t = K.totales(costos);
    var lp = leerMontoPY($("ppPrecio").value);
    var p = lp.valor === undefined ? null : lp.valor;
    var g = p !== null && t.alguno ? p - t.total : null;
    $("ppVistaPrecio").textContent = p === null ? "—" : gs(p);
    $("ppVistaCosto").textContent = t.alguno ? "− " + gs(t.total) : "—";
    var vg = $("ppVistaGanancia");
    vg.textContent = K.textoGanancia(g, gs);
    vg.classList.toggle("as-mal", g !== null && g < 0);
    $("ppVistaMargen").textContent = K.textoMargen(g, p);
    var faltan = $("ppFaltan");
    faltan.textContent = "Todavía no sé el costo de " + t.faltan + (t.faltan === 1 ? " ingrediente" : " ingredientes") +
      ": la ganancia de arriba es parcial.";
    faltan.hidden = t.faltan === 0;
  }

  // ---- saving

  // What a save with the recipe sends, line by line, or the first problem.
  function plan() {
    var conLineas = lineas.filter(conContenido);
    if (!conLineas.length) return { error: "Agregá al menos un ingrediente, o guardá sin receta." };
    var pasos = [];
    for (var i = 0; i < conLineas.length; i++) {
      var l = conLineas[i];
      // Saved already: nothing of it is sent again, nor asked again.
      if (l.guardada) {
        pasos.push({ linea: l, cantidad: null, alta: null });
        continue;
      }
      var nombre = l.ing.trim();
      if (!nombre) return { error: "Falta el nombre de un ingrediente." };
      var Q = "«" + nombre + "»";
      // The line itself asks which reading an ambiguous dot means.
      var dudosa = leerNumeroPY(l.cant, "decimal");
      if (dudosa && dudosa.ambiguo) return { error: Q + ": elegí en la línea cuánto es «" + l.cant.trim() + "»." };
      var q = leerCantidadPY(l.cant, "decimal");
      if (q.vacio) return { error: Q + ": falta la cantidad." };
      if (q.error) return { error: Q + ": " + q.error };
      if (l.estado === "parecidos") return { error: Q + ": elegí si es uno de los que ya tenés o si es nuevo." };
      if (l.estado !== "existente" && l.estado !== "nuevo") {
        return { error: Q + ": no pude saber si ya lo tenés. Probá de nuevo." };
      }
      var paso = { linea: l, cantidad: q.valor, alta: null };
      if (l.estado === "nuevo") {
        var tengo = leerCantidadPY(l.nuevoCant, l.unidad);
        if (tengo.error) return { error: Q + ", cuántos tenés: " + tengo.error };
        var cuesta = leerMontoPY(l.nuevoCosto);
        if (cuesta.error) return { error: Q + ", cuánto cuesta: " + cuesta.error };
        paso.alta = { nombre: l.ing, unidad_medida: l.unidad,
                      precio_unitario: cuesta.vacio ? 0 : precioPorUnidadDeLinea(cuesta.valor, l.unidad) };
        if (!tengo.vacio) paso.alta.cantidad = tengo.valor;
      }
      pasos.push(paso);
    }
    return { pasos: pasos };
  }

  function bloquear(si) {
    $("ppGuardar").disabled = si;
    $("ppSinReceta").disabled = si;
  }

  async function guardar(conReceta) {
    if (guardando) return;
    guardando = true;
    bloquear(true);
    error("");
    try {
      await Promise.all(lineas.map(function (l) { return l.enVuelo; }));
      await Promise.all(lineas.filter(function (l) {
        return conContenido(l) && l.ing.trim() !== l.resueltoPara;
      }).map(resolver));

      var precio = leerMontoPY($("ppPrecio").value);
      if (precio.vacio) return error("Escribí el precio de venta.");
      if (precio.error) return error("Precio de venta: " + precio.error);
      var pasos = [];
      if (conReceta) {
        var armado = plan();
        if (armado.error) return error(armado.error);
        pasos = armado.pasos;
      } else if (lineas.some(conContenido) &&
                 !window.confirm("Vas a guardar el plato sin la receta que cargaste. ¿Seguir?")) {
        return;
      }

      for (var i = 0; i < pasos.length; i++) {
        var alta = pasos[i].alta, l = pasos[i].linea;
        if (!alta || l.estado !== "nuevo") continue;
        var creado = await C.enviar("/api/admin/ingredientes", alta);
        if (!creado.ok || !creado.datos) {
          // It may exist now (an answer lost, or made elsewhere): the next
          // save asks the inventory again before creating it.
          l.resueltoPara = null;
          return error("«" + l.ing.trim() + "»: " + C.motivo(creado));
        }
        existente(l, creado.datos.id, creado.datos.nombre, creado.datos.unidad_medida);
        l.resueltoPara = l.ing.trim();
        pintarLinea(l);
      }

      if (producto === null) {
        var res = await C.enviar("/api/admin/productos", { nombre_plato: $("ppNombre").value,
                                                           precio_venta: precio.valor, vendido_por: "unidad",
                                                           se_prepara: true });
        if (!res.ok || !res.datos) return error(C.motivo(res));
        producto = res.datos.id;
        $("ppNombre").readOnly = true;
        $("ppPrecio").readOnly = true;
      }

      // The creation takes no station: it is set right after, and again
      // when the owner changes it before the next save.
      var id = estacion.valor();
      if (id !== null && id !== estacionGuardada) {
        var puesta = await C.pedir("/api/admin/productos/" + encodeURIComponent(producto),
                                   { method: "PUT", body: JSON.stringify({ id_estacion: id }) });
        if (!puesta.ok) {
          return error("El plato «" + $("ppNombre").value.trim() + "» quedó guardado, pero sin estación: " + C.motivo(puesta) +
            " Volvé a tocar Guardar plato, o elegila después en Menú.", true);
        }
        estacionGuardada = id;
      }

      for (var j = 0; j < pasos.length; j++) {
        var linea = pasos[j].linea;
        if (linea.guardada) continue;
        var r = await C.enviar("/api/admin/productos/" + encodeURIComponent(producto) + "/receta",
                               { id_ingrediente: linea.id, cantidad_necesaria: pasos[j].cantidad, unidad: linea.unidad });
        if (!r.ok) {
          return error("El plato «" + $("ppNombre").value.trim() + "» quedó guardado, pero todavía no sale en el menú: " +
            "falta su receta. «" + linea.ing.trim() + "»: " + C.motivo(r) +
            " Corregilo y volvé a tocar Guardar plato, o completá la receta después en Menú.", true);
        }
        linea.guardada = true;
        pintarLinea(linea);
      }
      location.href = "/puesta-en-marcha";
    } finally {
      guardando = false;
      bloquear(false);
    }
  }

  $("ppForm").addEventListener("input", alEditar);
  $("ppForm").addEventListener("change", alEditar);
  $("ppLineas").addEventListener("click", function (e) { if (e.target.closest("button")) alEditar(); });
  $("ppAgregar").addEventListener("click", function () { agregarLinea().dom.ing.focus(); });
  $("ppPrecio").addEventListener("input", pintarCostos);
  $("ppGuardar").addEventListener("click", function () { guardar(true); });
  $("ppSinReceta").addEventListener("click", function () { guardar(false); });
  $("ppForm").addEventListener("submit", function (e) { e.preventDefault(); });
  agregarLinea();
  agregarLinea();
  pintarCostos();
  cargarIngredientes();
})();
