// The menu section of /admin (#menu/...): dishes with their sheet (data,
// photo, tags, channel prices, recipe, suggestions), categories and the
// order of the menu, tags, sales channels, stations with their printers,
// suppliers and what was archived. Requests, toast, modal and roles are the
// frame's (marco.js); numbers are read and written with the frame's
// Paraguayan readers. Names typed by people go in through textContent only.
(function () {
  "use strict";
  var A = window.Admin;
  var el = A.el;
  var boton = A.boton;
  var normalizar = A.normalizar, miles = A.miles, cuantas = A.cuantas, llenarSelect = A.llenarSelect;
  var insignia = A.insignia, vacio = A.vacio, campo = A.campo, entrada = A.entrada, filas = A.filas, noCargo = A.noCargo;
  var editarEnModal = A.editarEnModal, formDeAlta = A.formDeAlta;
  var $ = function (id) { return document.getElementById(id); };

  var LADO_FOTO = 1280;
  var LADO_MINIATURA = 288;
  var CALIDAD_WEBP = 0.82;
  var TXT_413 = "La foto pesa demasiado para mandarla desde este aparato: subila desde la PC o desde un celular vinculado.";

  // ---- small helpers

  // An address a person typed is used only when it is this server's or
  // http(s); otherwise it is shown as text and nothing is loaded from it.
  function direccionSegura(u) {
    if (typeof u !== "string" || !u) return false;
    try {
      var x = new URL(u, location.href);
      return x.protocol === "http:" || x.protocol === "https:";
    } catch (e) {
      return false;
    }
  }

  function icono(nombre) {
    var s = el("span", "");
    if (typeof nombre === "string" && ICONOS_DUOTONO.has(nombre)) s.innerHTML = ico(nombre);
    return s;
  }

  function muestraColor(color) {
    var s = el("span", "adm-muestra");
    if (typeof color === "string" && /^#[0-9a-fA-F]{6}$/.test(color)) s.style.backgroundColor = color;
    else s.hidden = true;
    return s;
  }

  function mover(lista, i, paso) {
    var j = i + paso;
    if (j < 0 || j >= lista.length) return null;
    var copia = lista.slice();
    var x = copia[i];
    copia[i] = copia[j];
    copia[j] = x;
    return copia;
  }

  // Up and down buttons of the element at i of a list in order.
  function flechas(lista, i, alMover) {
    var caja = el("span", "adm-linea");
    var sube = boton("↑", "btn-ghost", function () { var n = mover(lista, i, -1); if (n) alMover(n, sube); });
    sube.setAttribute("aria-label", "Subir");
    sube.disabled = i === 0;
    var baja = boton("↓", "btn-ghost", function () { var n = mover(lista, i, 1); if (n) alMover(n, baja); });
    baja.setAttribute("aria-label", "Bajar");
    baja.disabled = i === lista.length - 1;
    caja.appendChild(sube);
    caja.appendChild(baja);
    return caja;
  }

  // ---- lists shared by the tabs and the sheet, read once until a write
  // makes them old

  var RUTAS = {
    productos: "/api/admin/productos",
    categorias: "/api/admin/categorias-productos",
    estaciones: "/api/admin/estaciones",
    etiquetas: "/api/admin/etiquetas",
    unidadesSet: "/api/admin/unidades-set",
    ingredientes: "/api/admin/ingredientes",
    preparados: "/api/admin/preparados",
    proveedores: "/api/admin/proveedores"
  };

  function lista(clave, fresca) { return A.lista(RUTAS[clave], fresca); }

  function vieja(clave) { A.vieja(RUTAS[clave]); }

  // ---- dishes

  var productos = null;        // the last list that loaded
  var generacionProductos = 0;

  async function cargarProductos() {
    var g = ++generacionProductos;
    var res = await lista("productos", true);
    if (g !== generacionProductos) return productos;
    if (!filas(res)) {
      noCargo($("listaProductos"), "No se pudieron cargar los platos.", res, cargarProductos);
      return productos;
    }
    productos = res.datos;
    dibujarProductos();
    hacerMiniaturasFaltantes();
    return productos;
  }

  // Both menus list only the dishes with a recipe line.
  function sinReceta(p) { return !(p.lineas_receta > 0); }

  function productoPorId(id) {
    return (productos || []).filter(function (p) { return p.id === id; })[0] || null;
  }

  function nombreDeCategoria(p) {
    if (!p.categoria) return "Sin categoría";
    return p.categoria_padre ? p.categoria_padre + " › " + p.categoria : p.categoria;
  }

  function miniaturaDe(p) {
    if (direccionSegura(p.imagen_mini_url)) {
      var img = el("img", "adm-mini");
      img.alt = "";
      img.loading = "lazy";
      img.decoding = "async";
      img.width = 48;
      img.height = 48;
      img.src = p.imagen_mini_url;
      return img;
    }
    var s = el("span", "adm-mini");
    s.setAttribute("aria-hidden", "true");
    return s;
  }

  function filaProducto(p) {
    var b = el("button", "adm-fila");
    b.type = "button";
    b.setAttribute("data-producto", String(p.id));
    b.setAttribute("data-buscar", normalizar(p.nombre_plato));
    b.appendChild(miniaturaDe(p));
    var texto = el("span", "adm-fila-texto");
    texto.appendChild(el("span", "adm-fila-nombre", p.nombre_plato));
    var detalle = [p.estacion ? "Estación " + p.estacion : "Sin estación"];
    detalle.push(p.lineas_receta > 0 ? "Receta de " + p.lineas_receta + (p.lineas_receta === 1 ? " línea" : " líneas") : "Sin receta");
    texto.appendChild(el("span", "adm-fila-detalle", detalle.join(" · ")));
    b.appendChild(texto);
    var marcas = el("span", "adm-insignias");
    if (p.activo !== 1) marcas.appendChild(insignia("Archivado"));
    else if (sinReceta(p)) marcas.appendChild(insignia("No se ofrece: le falta la receta", "badge-warning"));
    if (p.visible_menu !== 1) marcas.appendChild(insignia("No se ve en el menú", "badge-warning"));
    b.appendChild(marcas);
    b.appendChild(el("span", "adm-precio", gs(p.precio_venta) + (p.vendido_por === "kg" ? " / kg" : "")));
    b.addEventListener("click", function () { abrirHoja(p.id); });
    return b;
  }

  function dibujarProductos() {
    var caja = $("listaProductos");
    if (!productos.length) {
      caja.replaceChildren(vacio("Todavía no hay platos. Tocá «Nuevo plato» para cargar el primero."));
      return;
    }
    // The list comes ordered by category and name: one heading per run.
    var f = document.createDocumentFragment();
    var grupo = null;
    productos.forEach(function (p) {
      var nombre = nombreDeCategoria(p);
      if (nombre !== grupo) {
        grupo = nombre;
        f.appendChild(el("h2", "adm-grupo", nombre));
      }
      f.appendChild(filaProducto(p));
    });
    caja.replaceChildren(f);
    filtrarProductos();
  }

  function filtrarProductos() {
    var q = normalizar($("buscarProducto").value.trim());
    var titulo = null, alguno = false;
    Array.prototype.forEach.call($("listaProductos").children, function (e) {
      if (e.tagName === "H2") {
        if (titulo) titulo.hidden = !alguno;
        titulo = e;
        alguno = false;
        return;
      }
      if (!e.hasAttribute("data-producto")) return;
      var ve = !q || e.getAttribute("data-buscar").indexOf(q) >= 0;
      e.hidden = !ve;
      if (ve) alguno = true;
    });
    if (titulo) titulo.hidden = !alguno;
  }
  $("buscarProducto").addEventListener("input", filtrarProductos);

  function redibujarFila(p) {
    var antes = document.querySelector('#listaProductos [data-producto="' + p.id + '"]');
    if (!antes) return;
    var nueva = filaProducto(p);
    nueva.hidden = antes.hidden;
    antes.replaceWith(nueva);
  }

  // ---- pictures: drawn on a canvas whose longer side is the smaller of
  // the picture's own and the limit (never enlarged), exported as WebP

  function medidaReducida(ancho, alto, maximo) {
    var mayor = Math.max(ancho, alto);
    var f = mayor > maximo ? maximo / mayor : 1;
    return { ancho: Math.max(1, Math.round(ancho * f)), alto: Math.max(1, Math.round(alto * f)) };
  }

  function aWebp(imagen, maximo) {
    var m = medidaReducida(imagen.width, imagen.height, maximo);
    var lienzo = document.createElement("canvas");
    lienzo.width = m.ancho;
    lienzo.height = m.alto;
    var ctx = lienzo.getContext("2d");
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(imagen, 0, 0, m.ancho, m.alto);
    return new Promise(function (listo) {
      lienzo.toBlob(function (blob) {
        // A browser that cannot write WebP hands back a PNG instead.
        listo(blob && blob.type === "image/webp" ? blob : null);
      }, "image/webp", CALIDAD_WEBP);
    });
  }

  function subirWebp(ruta, blob) {
    return A.pedir(ruta, { method: "POST", body: blob, headers: { "Content-Type": "image/webp" }, timeoutMs: 60000 });
  }

  function rutaMiniatura(id, versionFoto) {
    return "/api/admin/productos/" + id + "/foto/mini?version=" + encodeURIComponent(versionFoto);
  }

  // The thumbnail of a stored photo, made here: "hecha", "cambio" (the
  // photo changed meanwhile), "prohibido" or "falla".
  async function miniaturaDeFotoGuardada(p) {
    var imagen = null;
    try {
      var r = await api("/api/productos/" + p.id + "/foto?v=" + encodeURIComponent(p.foto_version), { timeoutMs: 30000 });
      if (!r.ok) return "falla";
      imagen = await createImageBitmap(await r.blob());
      var mini = await aWebp(imagen, LADO_MINIATURA);
      if (!mini) return "falla";
      var res = await subirWebp(rutaMiniatura(p.id, p.foto_version), mini);
      if (res.estado === 409) return "cambio";
      if (res.estado === 403) return "prohibido";
      if (!res.ok || !res.datos) return "falla";
      p.tiene_miniatura = true;
      p.imagen_mini_url = "/api/productos/" + p.id + "/foto/mini?v=" + res.datos.version;
      return "hecha";
    } catch (e) {
      return "falla";
    } finally {
      if (imagen && imagen.close) imagen.close();
    }
  }

  // Each dish with a photo and no current thumbnail gets one, one dish at
  // a time, once per page load. A refusal of the gerencia rule ends the
  // round without a word: nobody asked for it.
  var miniaturasIntentadas = new Set();
  var haciendoMiniaturas = false;
  async function hacerMiniaturasFaltantes() {
    if (haciendoMiniaturas) return;
    haciendoMiniaturas = true;
    var cuenta = { hecha: 0, cambio: 0, falla: 0 };
    var estado = $("fotosEstado");
    try {
      for (;;) {
        var p = (productos || []).filter(function (x) {
          return x.tiene_foto === true && x.tiene_miniatura !== true && x.foto_version && !miniaturasIntentadas.has(x.id);
        })[0];
        if (!p) break;
        miniaturasIntentadas.add(p.id);
        estado.textContent = "Haciendo las miniaturas que faltan…";
        var r = await miniaturaDeFotoGuardada(p);
        if (r === "prohibido") break;
        cuenta[r]++;
        if (r === "hecha") redibujarFila(p);
      }
    } finally {
      haciendoMiniaturas = false;
    }
    var partes = [];
    if (cuenta.hecha) partes.push(cuantas(cuenta.hecha, "Se hizo 1 miniatura.", "miniaturas hechas."));
    if (cuenta.cambio) {
      partes.push(cuantas(cuenta.cambio, "1 foto cambió mientras se hacía su miniatura: se hace la próxima vez.",
                          "fotos cambiaron mientras se hacía su miniatura: se hacen la próxima vez."));
    }
    if (cuenta.falla) partes.push(cuantas(cuenta.falla, "1 miniatura no se pudo hacer.", "miniaturas no se pudieron hacer."));
    estado.textContent = partes.join(" ");
  }

  // ---- the dish's sheet

  var hoja = {
    id: null,          // null while the dish is new
    original: null,    // the values the form started from
    generacion: 0,     // answers meant for an earlier sheet are dropped
    etiquetas: [],     // the dish's tag ids as stored
    sugeridos: [],
    sugeridosGuardados: []
  };

  function abiertaPara(g) { return g === hoja.generacion && $("hojaProducto").open; }

  function errorHoja(texto) { $("prodError").textContent = texto || ""; }

  function textoDe(v) { return v === null || v === undefined ? "" : String(v); }

  // The selects of the form. A list that could not be read leaves its
  // select with the dish's own value only, disabled, so that saving cannot
  // change it by accident.
  async function llenarSelectsDeHoja(p, g) {
    var r = await Promise.all([lista("categorias"), lista("estaciones"), lista("unidadesSet")]);
    if (!abiertaPara(g)) return;
    var cats = filas(r[0]), ests = filas(r[1]), sets = filas(r[2]);
    var yo = [p || {}];
    var sc = $("prodCategoria"), se = $("prodEstacion"), su = $("prodUnidadSet");
    if (cats) {
      llenarSelect(sc, "Sin categoría", cats, function (c) { return c.id; },
                   function (c) { return c.id_padre ? c.padre + " › " + c.nombre : c.nombre; });
    } else {
      llenarSelect(sc, null, yo, function (x) { return x.id_categoria; }, function (x) { return x.categoria || "Sin categoría"; });
    }
    if (ests) {
      llenarSelect(se, "Sin estación", ests.filter(function (e) { return e.activo === 1 || (p && e.id === p.id_estacion); }),
                   function (e) { return e.id; }, function (e) { return e.nombre_interno; });
    } else {
      llenarSelect(se, null, yo, function (x) { return x.id_estacion; }, function (x) { return x.estacion || "Sin estación"; });
    }
    if (sets) {
      llenarSelect(su, "—", sets, function (u) { return u.codigo; }, function (u) { return u.descripcion + " (" + u.representante + ")"; });
    } else {
      llenarSelect(su, null, yo, function (x) { return x.unidad_medida_set; }, function (x) { return textoDe(x.unidad_medida_set) || "—"; });
    }
    sc.disabled = !cats;
    se.disabled = !ests;
    su.disabled = !sets;
    sc.value = textoDe(p && p.id_categoria);
    se.value = textoDe(p && p.id_estacion);
    su.value = textoDe(p && p.unidad_medida_set);
  }

  function o(v, defecto) { return v === null || v === undefined ? defecto : v; }

  function valoresDe(p) {
    var x = p || {};
    return {
      nombre_plato: o(x.nombre_plato, ""),
      precio_venta: o(x.precio_venta, null),
      id_categoria: o(x.id_categoria, null),
      vendido_por: o(x.vendido_por, "unidad"),
      id_estacion: o(x.id_estacion, null),
      se_prepara: p ? x.va_a_cocina === true : true,
      descripcion: o(x.descripcion, ""),
      gravado: o(x.gravado, 1),
      iva_porcentaje: o(x.iva_porcentaje, 10),
      codigo_interno: o(x.codigo_interno, ""),
      unidad_medida_set: o(x.unidad_medida_set, null)
    };
  }

  function numeroOnulo(v) { return v === "" ? null : Number(v); }

  // What the form says now, in the server's terms.
  function valoresDelForm() {
    return {
      nombre_plato: $("prodNombre").value.trim(),
      id_categoria: numeroOnulo($("prodCategoria").value),
      vendido_por: $("prodVendidoPor").value,
      id_estacion: numeroOnulo($("prodEstacion").value),
      se_prepara: $("prodSePrepara").checked,
      descripcion: $("prodDescripcion").value.trim(),
      gravado: Number($("prodGravado").value),
      iva_porcentaje: Number($("prodIva").value),
      codigo_interno: $("prodCodigo").value.trim(),
      unidad_medida_set: numeroOnulo($("prodUnidadSet").value)
    };
  }

  function ponerForm(v) {
    $("prodNombre").value = v.nombre_plato;
    $("prodPrecio").value = miles(v.precio_venta);
    $("prodVendidoPor").value = v.vendido_por;
    $("prodSePrepara").checked = v.se_prepara;
    $("prodDescripcion").value = v.descripcion;
    $("prodGravado").value = String(v.gravado);
    $("prodIva").value = String(v.iva_porcentaje);
    $("prodCodigo").value = v.codigo_interno;
  }

  async function abrirHoja(id) {
    var d = $("hojaProducto");
    var g = ++hoja.generacion;
    var p = id === null ? null : productoPorId(id);
    hoja.id = p ? p.id : null;
    hoja.original = valoresDe(p);
    d.setAttribute("data-id", p ? String(p.id) : "");
    $("hojaEyebrow").textContent = p ? "Plato #" + p.id : "Plato nuevo";
    $("hojaTitulo").textContent = p ? p.nombre_plato : "Nuevo plato";
    errorHoja("");
    cerrarComprado();
    $("hojaSinReceta").hidden = true;
    $("fotoMensaje").textContent = "";
    $("recError").textContent = "";
    ponerForm(hoja.original);
    // Until their lists arrive the selects count as unreadable: a save
    // meanwhile leaves those fields alone.
    Object.keys(SELECT_DE).forEach(function (k) { $(SELECT_DE[k]).disabled = true; });
    $("hojaExtras").hidden = !p;
    if (!p) receta.cerrar();
    if (!d.open) d.showModal();
    if (!p) $("prodNombre").focus();
    await llenarSelectsDeHoja(p, g);
    if (!p || !abiertaPara(g)) return;
    dibujarEstadoDeHoja(p);
    dibujarFoto(p);
    cargarEtiquetasDeHoja(p, g);
    cargarPrecios(p, g);
    abrirReceta(p);
    if (A.esAdmin()) cargarSugeridos(p, g);
  }

  $("btnNuevoProducto").addEventListener("click", function () { abrirHoja(null); });
  $("hojaCerrar").addEventListener("click", function () { $("hojaProducto").close(); });
  $("hojaProducto").addEventListener("close", function () {
    hoja.generacion++;
    receta.cerrar();
  });

  // Only what changed goes to the server; a new dish sends only what
  // differs from what the server stores by itself.
  var CAMPOS_DEL_FORM = ["nombre_plato", "id_categoria", "vendido_por", "id_estacion", "se_prepara", "descripcion", "gravado",
                         "iva_porcentaje", "codigo_interno", "unidad_medida_set"];
  var SELECT_DE = { id_categoria: "prodCategoria", id_estacion: "prodEstacion", unidad_medida_set: "prodUnidadSet" };

  function cambios(antes, ahora, esNuevo) {
    var c = {};
    CAMPOS_DEL_FORM.forEach(function (k) {
      if (ahora[k] === antes[k] || (SELECT_DE[k] && $(SELECT_DE[k]).disabled)) return;
      var vacioDeTexto = (k === "descripcion" || k === "codigo_interno") && ahora[k] === "";
      if (vacioDeTexto && esNuevo) return;
      // An emptied text clears the field.
      c[k] = vacioDeTexto ? null : ahora[k];
    });
    return c;
  }

  $("formProducto").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("prodGuardar"), guardarProducto);
  });

  async function guardarProducto() {
    errorHoja("");
    var g = hoja.generacion;
    var ahora = valoresDelForm();
    if (!ahora.nombre_plato) return errorHoja("Escribí el nombre del plato.");
    var precio = leerMontoPY($("prodPrecio").value);
    if (precio.vacio) return errorHoja("Escribí el precio de venta.");
    if (precio.error) return errorHoja(precio.error);
    var c = cambios(hoja.original, ahora, hoja.id === null);
    if (precio.valor !== hoja.original.precio_venta) c.precio_venta = precio.valor;
    if (hoja.id === null) {
      // A new dish gets its station in a second step: the creation takes none.
      var estacion = Object.prototype.hasOwnProperty.call(c, "id_estacion") ? c.id_estacion : null;
      delete c.id_estacion;
      delete c.nombre_plato;
      delete c.precio_venta;
      return crearProducto(Object.assign({ nombre_plato: ahora.nombre_plato, precio_venta: precio.valor }, c), estacion, g);
    }
    if (!Object.keys(c).length) {
      toast("No cambiaste nada.");
      return;
    }
    var id = hoja.id;
    // The server takes a name used by another dish for a failure of its
    // own (a page without a sentence): said here instead.
    if (c.nombre_plato !== undefined && (productos || []).some(function (p) { return p.id !== id && p.nombre_plato === c.nombre_plato; })) {
      return errorHoja("Ya hay otro plato que se llama «" + c.nombre_plato + "».");
    }
    var res = await A.enviar("/api/admin/productos/" + id, "PUT", c);
    if (!res.ok) {
      if (abiertaPara(g)) errorHoja(A.motivo(res));
      else toast(A.motivo(res), true);
      return;
    }
    toast("Guardado.");
    await cargarProductos();
    if (abiertaPara(g) && hoja.id === id) abrirHoja(id);
  }

  async function crearProducto(cuerpo, estacion, g) {
    var antes = new Set((productos || []).map(function (p) { return p.id; }));
    var res = await A.enviar("/api/admin/productos", "POST", cuerpo);
    var id = res.ok && res.datos ? res.datos.id : null;
    if (res.red) {
      // The answer may have been lost after the dish was made: look before
      // saying it failed, so that a second tap does not meet "Ya existe".
      await cargarProductos();
      var hecho = (productos || []).filter(function (p) { return p.nombre_plato === cuerpo.nombre_plato && !antes.has(p.id); })[0];
      if (hecho) id = hecho.id;
    }
    if (id === null || id === undefined) {
      if (abiertaPara(g)) errorHoja(A.motivo(res));
      else toast(A.motivo(res), true);
      return;
    }
    if (estacion !== null) await A.escribir("/api/admin/productos/" + id, "PUT", { id_estacion: estacion });
    toast("Plato creado: " + cuerpo.nombre_plato);
    await cargarProductos();
    if (abiertaPara(g)) abrirHoja(id);
  }

  // ---- sheet: in the menu or not, archived or not

  function dibujarEstadoDeHoja(p) {
    $("prodVisible").checked = p.visible_menu === 1;
    $("prodArchivar").hidden = p.activo !== 1;
    $("prodRestaurar").hidden = p.activo === 1;
    $("hojaSinReceta").hidden = !sinReceta(p);
    if (!sinReceta(p)) cerrarComprado();
  }

  async function recargarHoja(id) {
    await cargarProductos();
    if ($("hojaProducto").open && hoja.id === id) abrirHoja(id);
  }

  $("prodVisible").addEventListener("change", function () {
    var casilla = this;
    var id = hoja.id;
    var quiere = casilla.checked;
    A.ocupado(casilla, async function () {
      var res = await A.escribir("/api/admin/productos/" + id + "/visible", "PUT", { visible: quiere });
      if (!res.ok) {
        casilla.checked = !quiere;
        return;
      }
      var p = productoPorId(id);
      toast(!quiere ? "Ya no se ve en el menú del cliente." : p && sinReceta(p)
        ? "Se va a ver en el menú del cliente cuando tenga su receta." : "Se ve en el menú del cliente.");
      if (p) {
        p.visible_menu = quiere ? 1 : 0;
        redibujarFila(p);
      }
    });
  });

  $("prodArchivar").addEventListener("click", function () {
    var id = hoja.id;
    var nombre = $("hojaTitulo").textContent;
    A.ocupado(this, async function () {
      var si = await confirmarDialogoPY("¿Sacar «" + nombre + "» del menú?", {
        cuerpo: "Si ya se pidió alguna vez queda archivado, con su historia, y se vuelve a usar desde Archivados. " +
                "Si nunca se pidió, se borra con su receta y su foto.",
        boton: "Sacar del menú",
        peligro: true
      });
      if (!si) return;
      var res = await A.escribir("/api/admin/productos/" + id, "DELETE");
      if (!res.ok) return;
      if (res.datos && res.datos.borrado === true) {
        toast("Se borró «" + nombre + "».");
        $("hojaProducto").close();
      } else {
        toast("«" + nombre + "» quedó archivado.");
      }
      await recargarHoja(id);
    });
  });

  $("prodRestaurar").addEventListener("click", function () {
    var id = hoja.id;
    A.ocupado(this, async function () {
      var res = await A.escribir("/api/admin/productos/" + id + "/restaurar", "POST");
      if (!res.ok) return;
      toast("Vuelve a usarse.");
      await recargarHoja(id);
    });
  });

  // ---- sheet: photo

  function dibujarFoto(p) {
    var vista = $("fotoVista");
    vista.replaceChildren();
    var direccion = $("fotoDireccion");
    direccion.hidden = true;
    if (p.tiene_foto === true && direccionSegura(p.imagen_url)) {
      var img = el("img", "adm-foto");
      img.alt = "Foto de " + p.nombre_plato;
      img.loading = "lazy";
      img.src = p.imagen_url;
      vista.appendChild(img);
      vista.appendChild(el("p", "adm-nota", p.foto_ancho + " × " + p.foto_alto + " px" +
                                            (p.tiene_miniatura ? "" : " · todavía sin miniatura")));
    } else {
      vista.appendChild(el("p", "adm-nota", "Sin foto."));
      if (typeof p.imagen_url === "string" && p.imagen_url) {
        direccion.textContent = "Dirección de imagen cargada: " + p.imagen_url;
        direccion.hidden = false;
        if (direccionSegura(p.imagen_url)) {
          var otra = el("img", "adm-foto");
          otra.alt = "";
          otra.loading = "lazy";
          otra.referrerPolicy = "no-referrer";
          otra.src = p.imagen_url;
          vista.appendChild(otra);
        }
      }
    }
    $("fotoQuitar").hidden = p.tiene_foto !== true;
  }

  function mensajeFoto(id, texto) {
    if (hoja.id === id) $("fotoMensaje").textContent = texto;
  }

  // The photo, then its thumbnail made from the same picture with the
  // version the photo's upload answered.
  async function subirFoto(id, archivo) {
    mensajeFoto(id, "Preparando la foto…");
    var imagen;
    try {
      imagen = await createImageBitmap(archivo);
    } catch (e) {
      mensajeFoto(id, "No se pudo abrir ese archivo como imagen: elegí una foto JPEG, PNG o WebP.");
      return;
    }
    try {
      var foto = await aWebp(imagen, LADO_FOTO);
      var mini = await aWebp(imagen, LADO_MINIATURA);
      if (!foto || !mini) {
        mensajeFoto(id, "Este navegador no sabe convertir fotos a WebP: subila desde la PC.");
        return;
      }
      mensajeFoto(id, "Subiendo la foto…");
      var res = await subirWebp("/api/admin/productos/" + id + "/foto", foto);
      if (!res.ok || !res.datos) {
        mensajeFoto(id, res.estado === 413 ? TXT_413 : A.motivo(res));
        return;
      }
      var texto = "Foto guardada (" + res.datos.ancho + " × " + res.datos.alto + " px).";
      var rm = await subirWebp(rutaMiniatura(id, res.datos.version), mini);
      if (rm.estado === 409) {
        texto += " La miniatura no se guardó porque la foto cambió mientras tanto: se hace sola de la foto nueva.";
      } else if (!rm.ok) {
        texto += " La miniatura no se guardó: " + (rm.estado === 413 ? TXT_413 : A.motivo(rm));
      }
      miniaturasIntentadas.delete(id);
      await cargarProductos();
      var p = productoPorId(id);
      if (p && hoja.id === id) dibujarFoto(p);
      mensajeFoto(id, texto);
    } finally {
      if (imagen.close) imagen.close();
    }
  }

  $("fotoArchivo").addEventListener("change", function () {
    var campoArchivo = this;
    var archivo = campoArchivo.files && campoArchivo.files[0];
    var id = hoja.id;
    if (!archivo || id === null) return;
    A.ocupado(campoArchivo, function () { return subirFoto(id, archivo); }).then(function () {
      campoArchivo.value = "";
    });
  });

  $("fotoQuitar").addEventListener("click", function () {
    var id = hoja.id;
    A.ocupado(this, async function () {
      var si = await confirmarDialogoPY("¿Quitar la foto de este plato?", { boton: "Quitar foto", peligro: true });
      if (!si) return;
      var res = await A.escribir("/api/admin/productos/" + id + "/foto", "DELETE");
      if (!res.ok) return;
      mensajeFoto(id, "Foto quitada.");
      await cargarProductos();
      var p = productoPorId(id);
      if (p && hoja.id === id) dibujarFoto(p);
    });
  });

  // ---- sheet: tags

  function porNumero(a, b) { return a - b; }

  async function cargarEtiquetasDeHoja(p, g) {
    var caja = $("hojaEtiquetas");
    var guardar = $("etiquetasGuardar");
    guardar.hidden = true;
    caja.replaceChildren(el("span", "adm-nota", "Cargando…"));
    var r = await Promise.all([lista("etiquetas"), A.pedir("/api/admin/productos/" + p.id + "/etiquetas")]);
    if (!abiertaPara(g)) return;
    var todas = filas(r[0]), mias = filas(r[1]);
    if (!todas || !mias) {
      noCargo(caja, "No se pudieron cargar las etiquetas.", !todas ? r[0] : r[1], function () { cargarEtiquetasDeHoja(p, g); });
      return;
    }
    hoja.etiquetas = mias.slice().sort(porNumero);
    var visibles = todas.filter(function (t) { return t.activo === 1 || mias.indexOf(t.id) >= 0; });
    if (!visibles.length) {
      caja.replaceChildren(el("span", "adm-nota", "No hay etiquetas."));
      return;
    }
    caja.replaceChildren.apply(caja, visibles.map(function (t) {
      var l = el("label", "");
      var c = el("input");
      c.type = "checkbox";
      c.value = String(t.id);
      c.setAttribute("data-etiqueta", String(t.id));
      c.checked = mias.indexOf(t.id) >= 0;
      l.appendChild(c);
      l.appendChild(muestraColor(t.color));
      l.appendChild(icono(t.icono));
      l.appendChild(document.createTextNode(t.label + (t.activo === 1 ? "" : " (archivada)")));
      return l;
    }));
    guardar.hidden = false;
  }

  $("etiquetasGuardar").addEventListener("click", function () {
    var id = hoja.id;
    var g = hoja.generacion;
    A.ocupado(this, async function () {
      var ids = Array.prototype.filter.call(document.querySelectorAll("#hojaEtiquetas [data-etiqueta]"), function (c) {
        return c.checked;
      }).map(function (c) { return Number(c.value); }).sort(porNumero);
      if (ids.join(",") === hoja.etiquetas.join(",")) {
        toast("No cambiaste las etiquetas.");
        return;
      }
      var res = await A.escribir("/api/admin/productos/" + id + "/etiquetas", "PUT", { ids: ids });
      if (!res.ok) return;
      if (abiertaPara(g) && Array.isArray(res.datos)) hoja.etiquetas = res.datos.slice().sort(porNumero);
      toast("Etiquetas guardadas.");
    });
  });

  // ---- sheet: prices per channel, read-only for gerencia (the route that
  // writes them is the owner's)

  async function cargarPrecios(p, g) {
    var caja = $("hojaPrecios");
    caja.replaceChildren(el("span", "adm-nota", "Cargando…"));
    var res = await A.pedir("/api/admin/productos/" + p.id + "/precios-canal");
    if (!abiertaPara(g)) return;
    if (!res.ok || !res.datos || !Array.isArray(res.datos.canales)) {
      noCargo(caja, "No se pudieron cargar los precios por canal.", res, function () { cargarPrecios(p, g); });
      return;
    }
    dibujarPrecios(p.id, res.datos);
  }

  function dibujarPrecios(id, d) {
    var caja = $("hojaPrecios");
    if (!d.canales.length) {
      caja.replaceChildren(el("p", "adm-nota", A.esAdmin() ? "Todavía no hay otros canales de venta: se agregan en Canales."
                                                           : "No hay otros canales de venta."));
      return;
    }
    var soloLeer = !A.esAdmin();
    caja.replaceChildren.apply(caja, d.canales.map(function (c) {
      var fila = el("div", "adm-linea mt-2");
      var i = entrada(miles(c.precio), { inputMode: "numeric" });
      i.setAttribute("data-precio-canal", String(c.id_canal));
      i.placeholder = "Normal: " + gs(d.precio_normal);
      fila.appendChild(campo(c.canal + (c.activo === 1 ? "" : " (inactivo)"), i));
      if (soloLeer) {
        i.readOnly = true;
        i.setAttribute("aria-readonly", "true");
      } else {
        var b = boton("Guardar", "btn-ghost", function () {
          A.ocupado(b, function () { return guardarPrecio(id, c, i); });
        });
        fila.appendChild(b);
      }
      return fila;
    }));
  }

  async function guardarPrecio(id, canal, i) {
    var l = leerMontoPY(i.value);
    if (l.error) {
      toast(l.error, true);
      return;
    }
    var precio = l.vacio ? null : l.valor;
    if (precio === canal.precio) {
      toast("No cambiaste el precio de " + canal.canal + ".");
      return;
    }
    var res = await A.escribir("/api/admin/productos/" + id + "/precios-canal/" + canal.id_canal, "PUT", { precio: precio });
    if (!res.ok || !res.datos || !Array.isArray(res.datos.canales)) return;
    var nuevo = res.datos.canales.filter(function (c) { return c.id_canal === canal.id_canal; })[0];
    canal.precio = nuevo ? nuevo.precio : precio;
    i.value = miles(canal.precio);
    toast(canal.precio === null ? canal.canal + " cobra el precio normal." : "Precio en " + canal.canal + ": " + gs(canal.precio));
  }

  // ---- sheet: recipe, in the frame's recipe editor

  var receta = A.editorReceta({
    caja: $("hojaReceta"), form: $("formReceta"), componente: $("recComponente"), cantidad: $("recCantidad"),
    tituloCantidad: $("recCantidadTitulo"), merma: $("recMerma"), nota: $("recNota"), error: $("recError"), agregar: $("recAgregar")
  });

  function contarLineas(id, n) {
    var p = productoPorId(id);
    if (!p) return;
    p.lineas_receta = n;
    redibujarFila(p);
    if ($("hojaProducto").open && hoja.id === id) dibujarEstadoDeHoja(p);
  }

  // ---- sheet: a dish without a recipe, either bought ready-made (an
  // ingredient of its own and a one-line recipe: one sold is one out of the
  // inventory, with no ticket for the kitchen) or prepared (its recipe, in
  // the recipe block below). The resale route would make a second dish.

  var comprado = { generacion: 0, id: null, nombre: "", ingrediente: null, crear: false };

  function cerrarComprado() {
    comprado.generacion++;
    comprado.id = null;
    comprado.ingrediente = null;
    comprado.crear = false;
    $("formComprado").hidden = true;
    $("compradoError").textContent = "";
  }

  // Which ingredient the dish will take out: one of the same name (or
  // alias) is used as it is, one that only looks alike is asked about, and
  // a new one is made with the cost typed here.
  function modoComprado(ingrediente, crear) {
    comprado.ingrediente = ingrediente;
    comprado.crear = crear;
    $("compradoParecidos").hidden = true;
    $("compradoParecidos").replaceChildren();
    $("compradoCampos").hidden = !crear;
    $("compradoGuardar").hidden = false;
    $("compradoNota").textContent = crear
      ? "Se crea «" + comprado.nombre + "» en tu inventario, contado por unidad: cada una que vendés sale de ahí."
      : "Ya tenés «" + ingrediente.nombre + "» en tu inventario: usamos ese y no creamos otro. No cambiamos cuántos hay ni " +
        "cuánto te cuesta.";
    if (crear) $("compradoCosto").focus();
  }

  async function abrirComprado(p) {
    var g = ++comprado.generacion;
    comprado.id = p.id;
    comprado.nombre = p.nombre_plato.trim();
    comprado.ingrediente = null;
    comprado.crear = false;
    $("formComprado").hidden = false;
    $("compradoCampos").hidden = true;
    $("compradoGuardar").hidden = true;
    $("compradoParecidos").hidden = true;
    $("compradoError").textContent = "";
    $("compradoCosto").value = "";
    $("compradoCantidad").value = "";
    $("compradoNota").textContent = "Buscando «" + comprado.nombre + "» en tu inventario…";
    var res = await A.pedir("/api/admin/ingredientes/resolver?nombre=" + encodeURIComponent(comprado.nombre) + "&unidad=unidad");
    if (g !== comprado.generacion) return;
    var d = res.ok && res.datos && typeof res.datos === "object" ? res.datos : null;
    if (!d) {
      $("compradoNota").textContent = "";
      $("compradoError").textContent = A.motivo(res);
      return;
    }
    if (d.estado === "exacto" || d.estado === "alias") return modoComprado({ id: d.id_ingrediente, nombre: d.nombre }, false);
    var candidatos = d.estado === "sugerencias" && Array.isArray(d.candidatos) ? d.candidatos : [];
    if (!candidatos.length) return modoComprado(null, true);
    $("compradoNota").textContent = "«" + comprado.nombre + "» se parece a algo que ya tenés. ¿Usar éste?";
    var caja = $("compradoParecidos");
    caja.replaceChildren.apply(caja, candidatos.map(function (c) {
      return boton("Usar «" + c.nombre + "» (" + c.unidad_medida + ")", "btn-ghost", function () {
        modoComprado({ id: c.id, nombre: c.nombre }, false);
      });
    }).concat([boton("No, es otro: crear «" + comprado.nombre + "»", "btn-ghost", function () { modoComprado(null, true); })]));
    caja.hidden = false;
  }

  $("sinRecetaComprado").addEventListener("click", function () {
    var p = productoPorId(hoja.id);
    if (p) abrirComprado(p);
  });

  $("sinRecetaPreparo").addEventListener("click", function () {
    cerrarComprado();
    $("tituloHojaReceta").scrollIntoView({ block: "start" });
    $("recComponente").focus();
  });

  $("formComprado").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("compradoGuardar"), guardarComprado);
  });

  function errorComprado(texto) { $("compradoError").textContent = texto; }

  async function guardarComprado() {
    var g = comprado.generacion, id = comprado.id;
    errorComprado("");
    if (id === null) return;
    var ingrediente = comprado.ingrediente;
    if (comprado.crear) {
      var costo = leerMontoPY($("compradoCosto").value);
      if (costo.vacio) return errorComprado("Escribí cuánto te cuesta.");
      if (costo.error) return errorComprado("Cuánto te cuesta: " + costo.error);
      var cantidad = leerCantidadPY($("compradoCantidad").value, "unidad");
      if (cantidad.error) return errorComprado("Cuántos tenés: " + cantidad.error);
      var alta = { nombre: comprado.nombre, unidad_medida: "unidad", precio_unitario: costo.valor };
      if (!cantidad.vacio) alta.cantidad = cantidad.valor;
      var creado = await A.enviar("/api/admin/ingredientes", "POST", alta);
      if (g !== comprado.generacion) return;
      if (!creado.ok || !creado.datos) {
        // The answer may be lost after the ingredient was made: asking the
        // inventory again finds it, and the next save uses it.
        if (creado.red) {
          var p = productoPorId(id), escrito = [$("compradoCosto").value, $("compradoCantidad").value];
          if (p) await abrirComprado(p);
          $("compradoCosto").value = escrito[0];
          $("compradoCantidad").value = escrito[1];
        }
        return errorComprado(A.motivo(creado));
      }
      ingrediente = { id: creado.datos.id, nombre: creado.datos.nombre };
      comprado.ingrediente = ingrediente;
      comprado.crear = false;
    }
    if (!ingrediente) return;
    // The same component posted twice replaces its line: a resend after a
    // lost answer leaves one line.
    var linea = await A.enviar("/api/admin/productos/" + id + "/receta", "POST",
                               { id_ingrediente: ingrediente.id, cantidad_necesaria: "1", unidad: "unidad" });
    if (!linea.ok || !Array.isArray(linea.datos)) {
      if (g === comprado.generacion) errorComprado(A.motivo(linea));
      return;
    }
    var actual = productoPorId(id);
    if (actual && actual.se_prepara !== 0) {
      var sinComanda = await A.enviar("/api/admin/productos/" + id, "PUT", { se_prepara: false });
      if (!sinComanda.ok) toast("La receta quedó, pero no se pudo sacar de las comandas: " + A.motivo(sinComanda), true);
    }
    toast("Listo: «" + comprado.nombre + "» ya se puede vender.");
    A.vieja(RUTAS.ingredientes);
    await cargarProductos();
    if (abiertaPara(hoja.generacion) && hoja.id === id) abrirHoja(id);
  }

  function abrirReceta(p) {
    var kilo = p.vendido_por === "kg";
    receta.abrir({
      ruta: "/api/admin/productos/" + p.id + "/receta",
      por: kilo ? "por kilo vendido" : "por unidad vendida",
      costoDe: kilo ? "Costo por kilo:" : "Costo por unidad:",
      alCambiar: function (n) { contarLineas(p.id, n); }
    });
  }

  // ---- sheet: dishes suggested with this one (the owner's)

  function sugeridosDe(datos) {
    return datos.map(function (s) { return { id: s.id, nombre_plato: s.nombre_plato }; });
  }

  async function cargarSugeridos(p, g) {
    var caja = $("hojaSugeridos");
    caja.replaceChildren(el("span", "adm-nota", "Cargando…"));
    var res = await A.pedir("/api/admin/productos/" + p.id + "/sugeridos");
    if (!abiertaPara(g)) return;
    if (!filas(res)) {
      noCargo(caja, "No se pudieron cargar los sugeridos.", res, function () { cargarSugeridos(p, g); });
      return;
    }
    hoja.sugeridos = sugeridosDe(res.datos);
    hoja.sugeridosGuardados = hoja.sugeridos.map(function (s) { return s.id; });
    dibujarSugeridos(p);
  }

  function dibujarSugeridos(p) {
    var caja = $("hojaSugeridos");
    if (!hoja.sugeridos.length) caja.replaceChildren(el("p", "adm-nota", "Ninguno."));
    else {
      caja.replaceChildren.apply(caja, hoja.sugeridos.map(function (s, i) {
        var fila = el("div", "adm-linea adm-tarjeta");
        fila.setAttribute("data-sugerido", String(s.id));
        fila.appendChild(el("span", "flex-1", s.nombre_plato));
        fila.appendChild(flechas(hoja.sugeridos, i, function (nueva) {
          hoja.sugeridos = nueva;
          dibujarSugeridos(p);
        }));
        fila.appendChild(boton("Quitar", "btn-ghost", function () {
          hoja.sugeridos = hoja.sugeridos.filter(function (x) { return x.id !== s.id; });
          dibujarSugeridos(p);
        }));
        return fila;
      }));
    }
    var ya = new Set(hoja.sugeridos.map(function (s) { return s.id; }).concat([p.id]));
    llenarSelect($("sugElegir"), "Elegí un plato…", (productos || []).filter(function (x) {
      return x.activo === 1 && !ya.has(x.id);
    }), function (x) { return x.id; }, function (x) { return x.nombre_plato; });
  }

  $("sugAgregar").addEventListener("click", function () {
    var x = productoPorId(Number($("sugElegir").value));
    var p = productoPorId(hoja.id);
    if (!x || !p) return;
    hoja.sugeridos.push({ id: x.id, nombre_plato: x.nombre_plato });
    dibujarSugeridos(p);
  });

  $("sugGuardar").addEventListener("click", function () {
    var id = hoja.id;
    var g = hoja.generacion;
    A.ocupado(this, async function () {
      var ids = hoja.sugeridos.map(function (s) { return s.id; });
      if (ids.join(",") === hoja.sugeridosGuardados.join(",")) {
        toast("No cambiaste los sugeridos.");
        return;
      }
      var res = await A.escribir("/api/admin/productos/" + id + "/sugeridos", "PUT", { ids: ids });
      if (!filas(res)) return;
      toast("Sugeridos guardados.");
      if (!abiertaPara(g)) return;
      hoja.sugeridos = sugeridosDe(res.datos);
      hoja.sugeridosGuardados = hoja.sugeridos.map(function (s) { return s.id; });
      dibujarSugeridos(productoPorId(id));
    });
  });

  // ---- categories and the order of the menu

  async function cargarCategorias() {
    var res = await lista("categorias", true);
    if (!filas(res)) {
      noCargo($("listaCategorias"), "No se pudieron cargar las categorías.", res, cargarCategorias);
      return;
    }
    dibujarCategorias(res.datos);
  }

  function dibujarCategorias(todas) {
    var tops = todas.filter(function (c) { return c.id_padre === null; });
    var sel = $("catPadre");
    var antes = sel.value;
    llenarSelect(sel, "Ninguna (categoría principal)", tops, function (c) { return c.id; }, function (c) { return c.nombre; });
    sel.value = tops.some(function (c) { return String(c.id) === antes; }) ? antes : "";
    var caja = $("listaCategorias");
    if (!todas.length) {
      caja.replaceChildren(vacio("Todavía no hay categorías."));
      return;
    }
    caja.replaceChildren.apply(caja, todas.map(function (c) {
      var hermanas = todas.filter(function (x) { return x.id_padre === c.id_padre; });
      var fila = el("div", "adm-tarjeta adm-linea");
      fila.setAttribute("data-categoria", String(c.id));
      if (c.id_padre !== null) fila.style.marginLeft = "2rem";
      fila.appendChild(el("span", "flex-1 font-semibold", c.nombre));
      if (A.esAdmin()) {
        fila.appendChild(flechas(hermanas, hermanas.indexOf(c), function (nueva, b) {
          A.ocupado(b, function () { return ordenarCategorias(nueva); });
        }));
        fila.appendChild(boton("Ordenar platos", "btn-ghost", function () { ordenarPlatos(c); }));
      }
      return fila;
    }));
  }

  async function ordenarCategorias(hermanas) {
    var res = await A.escribir("/api/admin/categorias-productos/orden", "PUT", { ids: hermanas.map(function (c) { return c.id; }) });
    if (!filas(res)) return;
    vieja("categorias");
    dibujarCategorias(res.datos);
  }

  formDeAlta({
    form: "formCategoria", boton: "catCrear", nombre: "catNombre", falta: "Escribí el nombre de la categoría.",
    ruta: "/api/admin/categorias-productos", hecho: "Categoría agregada: ",
    cuerpo: function (n) {
      var c = { nombre: n };
      if ($("catPadre").value) c.id_padre = Number($("catPadre").value);
      return c;
    },
    despues: cargarCategorias
  });

  // The dishes of one category in their menu order, moved and saved in
  // one step. The order is read from the order route itself: given no
  // dish it moves none and answers the whole category in order, dishes
  // without recipe (which the menu leaves out) and archived ones included.
  async function ordenarPlatos(c) {
    var res = await A.enviar("/api/admin/productos/orden", "PUT", { id_categoria: c.id, ids: [] });
    if (!filas(res)) {
      toast("No se pudo leer el orden de los platos. " + A.motivo(res), true);
      return;
    }
    var platos = res.datos;
    var cuerpo = el("div");
    function dibujar() {
      if (!platos.length) {
        cuerpo.replaceChildren(el("p", "", "Esta categoría no tiene platos."));
        return;
      }
      cuerpo.replaceChildren.apply(cuerpo, platos.map(function (p, i) {
        var fila = el("div", "adm-tarjeta adm-linea");
        fila.setAttribute("data-orden-producto", String(p.id));
        fila.appendChild(el("span", "flex-1", p.nombre_plato));
        fila.appendChild(flechas(platos, i, function (nueva) {
          platos = nueva;
          dibujar();
        }));
        return fila;
      }));
    }
    dibujar();
    abrirModal({
      eyebrow: "Orden del menú",
      titulo: c.nombre,
      cuerpo: cuerpo,
      acciones: platos.length ? [{
        texto: "Guardar orden",
        alTocar: async function (modal) {
          var res = await A.escribir("/api/admin/productos/orden", "PUT", {
            id_categoria: c.id, ids: platos.map(function (p) { return p.id; })
          });
          if (!res.ok) return;
          toast("Orden guardado.");
          modal.cerrar();
        }
      }] : []
    });
  }

  // ---- tags

  var NOMBRES_ICONOS = Array.from(ICONOS_DUOTONO).sort();

  function llenarIconos(sel, valor) {
    llenarSelect(sel, "Sin ícono", NOMBRES_ICONOS, function (n) { return n; }, function (n) { return n; });
    sel.value = valor || "";
  }
  llenarIconos($("etiIcono"), "");

  function colorValido(c) { return typeof c === "string" && /^#[0-9a-fA-F]{6}$/.test(c); }

  async function cargarEtiquetas() {
    var res = await lista("etiquetas", true);
    var caja = $("listaEtiquetas");
    if (!filas(res)) {
      noCargo(caja, "No se pudieron cargar las etiquetas.", res, cargarEtiquetas);
      return;
    }
    // Archived ones are listed under Archivados.
    var activas = res.datos.filter(function (t) { return t.activo === 1; });
    if (!activas.length) {
      caja.replaceChildren(vacio("No hay etiquetas."));
      return;
    }
    caja.replaceChildren.apply(caja, activas.map(function (t) {
      var fila = el("div", "adm-tarjeta adm-linea");
      fila.setAttribute("data-etiqueta", String(t.id));
      fila.appendChild(muestraColor(t.color));
      fila.appendChild(icono(t.icono));
      fila.appendChild(el("span", "flex-1 font-semibold", t.label));
      if (A.esAdmin()) {
        fila.appendChild(boton("Editar", "btn-ghost", function () { editarEtiqueta(t); }));
        var archivar = boton("Archivar", "btn-ghost", function () {
          A.ocupado(archivar, function () { return retirar("etiqueta", t.id, t.label, cargarEtiquetas); });
        });
        fila.appendChild(archivar);
      }
      return fila;
    }));
  }

  // The color field writes lower case; the stored form is "#RRGGBB".
  function colorDe(i) { return i.value ? i.value.toUpperCase() : ""; }

  formDeAlta({
    form: "formEtiqueta", boton: "etiCrear", nombre: "etiLabel", falta: "Escribí el nombre de la etiqueta.",
    ruta: "/api/admin/etiquetas", hecho: "Etiqueta agregada: ",
    cuerpo: function (n) { return { label: n, icono: $("etiIcono").value || null, color: colorDe($("etiColor")) }; },
    despues: function () {
      vieja("etiquetas");
      return cargarEtiquetas();
    }
  });

  function editarEtiqueta(t) {
    var label = entrada(t.label);
    var sel = el("select", "input");
    llenarIconos(sel, t.icono);
    var color = entrada(colorValido(t.color) ? t.color.toLowerCase() : "#000000", { type: "color" });
    editarEnModal({
      eyebrow: "Etiqueta", titulo: t.label, ruta: "/api/admin/etiquetas/" + t.id, hecho: "Etiqueta guardada.",
      campos: [
        { etiqueta: "Nombre", control: label, clave: "label", valor: function () { return label.value.trim(); } },
        { etiqueta: "Ícono", control: sel, clave: "icono", valor: function () { return sel.value || null; } },
        { etiqueta: "Color", control: color, clave: "color", valor: function () { return colorDe(color); } }
      ],
      despues: function () {
        vieja("etiquetas");
        return cargarEtiquetas();
      }
    });
  }

  // ---- retiring and bringing back, the same for every archivable kind

  var ARCHIVABLES = [
    { tipo: "producto", titulo: "Platos", ruta: "/api/admin/productos/", listas: ["productos"] },
    { tipo: "etiqueta", titulo: "Etiquetas", ruta: "/api/admin/etiquetas/", listas: ["etiquetas"] },
    { tipo: "estacion", titulo: "Estaciones", ruta: "/api/admin/estaciones/", listas: ["estaciones", "productos"] },
    { tipo: "proveedor", titulo: "Proveedores", ruta: "/api/admin/proveedores/", listas: ["proveedores"] }
  ];
  function archivable(tipo) { return ARCHIVABLES.filter(function (a) { return a.tipo === tipo; })[0]; }

  async function retirar(tipo, id, nombre, despues) {
    var a = archivable(tipo);
    var si = await confirmarDialogoPY("¿Archivar «" + nombre + "»?", {
      cuerpo: "Si nada lo usa se borra; si no, queda archivado y se vuelve a usar desde Archivados.",
      boton: "Archivar",
      peligro: true
    });
    if (!si) return;
    var res = await A.escribir(a.ruta + id, "DELETE");
    if (!res.ok) return;
    a.listas.forEach(vieja);
    var d = res.datos || {};
    if (d.borrado === true) toast("Se borró «" + nombre + "».");
    else if (typeof d.platos_sin_estacion === "number" && d.platos_sin_estacion > 0) {
      toast("«" + nombre + "» quedó archivada: " + cuantas(d.platos_sin_estacion, "1 plato quedó sin estación.",
                                                             "platos quedaron sin estación."));
    } else toast("«" + nombre + "» quedó archivado.");
    await despues();
  }

  async function cargarArchivados() {
    var caja = $("listaArchivados");
    var respuestas = await Promise.all(ARCHIVABLES.map(function (a) { return A.pedir("/api/admin/archivados/" + a.tipo); }));
    caja.replaceChildren.apply(caja, ARCHIVABLES.map(function (a, i) {
      var bloque = el("section", "adm-bloque");
      bloque.setAttribute("data-archivados", a.tipo);
      bloque.appendChild(el("h2", "adm-grupo", a.titulo));
      var cuerpo = el("div", "adm-lista");
      bloque.appendChild(cuerpo);
      var res = respuestas[i];
      if (!filas(res)) {
        noCargo(cuerpo, "No se pudo consultar lo archivado.", res, cargarArchivados);
        return bloque;
      }
      if (!res.datos.length) {
        cuerpo.appendChild(el("p", "adm-nota", "Nada archivado."));
        return bloque;
      }
      res.datos.forEach(function (f) {
        var fila = el("div", "adm-tarjeta adm-linea");
        fila.setAttribute("data-archivado", String(f.id));
        fila.appendChild(el("span", "flex-1", f.nombre));
        var volver = boton("Volver a usar", "btn-ghost", function () {
          A.ocupado(volver, async function () {
            var r = await A.escribir(a.ruta + f.id + "/restaurar", "POST");
            if (!r.ok) return;
            a.listas.forEach(vieja);
            toast("«" + f.nombre + "» vuelve a usarse.");
            await cargarArchivados();
          });
        });
        fila.appendChild(volver);
        cuerpo.appendChild(fila);
      });
      return bloque;
    }));
  }

  // ---- sales channels (the owner's)

  async function cargarCanales() {
    var res = await A.pedir("/api/admin/canales");
    var caja = $("listaCanales");
    if (!res.ok || !res.datos || !Array.isArray(res.datos.canales)) {
      noCargo(caja, "No se pudieron cargar los canales.", res, cargarCanales);
      return;
    }
    var sugerencias = $("canalSugerencias");
    sugerencias.replaceChildren.apply(sugerencias, (res.datos.sugerencias || []).map(function (n) {
      var b = boton("+ " + n, "btn-ghost", function () {
        A.ocupado(b, function () { return crearCanal(n); });
      });
      return b;
    }));
    var canales = res.datos.canales;
    var movibles = canales.filter(function (c) { return c.fijo !== 1; });
    caja.replaceChildren.apply(caja, canales.map(function (c) {
      var fila = el("div", "adm-tarjeta adm-linea");
      fila.setAttribute("data-canal", String(c.id));
      if (c.fijo === 1) {
        fila.appendChild(el("span", "flex-1 font-semibold", c.nombre));
        fila.appendChild(insignia("Mesas y QR"));
        return fila;
      }
      var nombre = entrada(c.nombre, { maxLength: 40 });
      nombre.setAttribute("aria-label", "Nombre del canal");
      fila.appendChild(nombre);
      var renombrar = boton("Renombrar", "btn-ghost", function () {
        A.ocupado(renombrar, async function () {
          var n = nombre.value.trim();
          if (n === c.nombre) {
            toast("No cambiaste el nombre.");
            return;
          }
          var r = await A.escribir("/api/admin/canales/" + c.id, "PUT", { nombre: n });
          if (!r.ok) return;
          toast("Canal renombrado.");
          await cargarCanales();
        });
      });
      fila.appendChild(renombrar);
      var l = el("label", "inline-flex items-center gap-2");
      var activo = el("input");
      activo.type = "checkbox";
      activo.checked = c.activo === 1;
      l.appendChild(activo);
      l.appendChild(document.createTextNode("Activo"));
      activo.addEventListener("change", function () {
        var quiere = activo.checked;
        A.ocupado(activo, async function () {
          var r = await A.escribir("/api/admin/canales/" + c.id, "PUT", { activo: quiere });
          if (!r.ok) activo.checked = !quiere;
          else toast(quiere ? "«" + c.nombre + "» está activo." : "«" + c.nombre + "» quedó desactivado.");
        });
      });
      fila.appendChild(l);
      fila.appendChild(flechas(movibles, movibles.indexOf(c), function (nueva, b) {
        A.ocupado(b, async function () {
          var r = await A.escribir("/api/admin/canales/orden", "POST", { ids: nueva.map(function (x) { return x.id; }) });
          if (r.ok) await cargarCanales();
        });
      }));
      return fila;
    }));
  }

  async function crearCanal(nombre) {
    var res = await A.escribir("/api/admin/canales", "POST", { nombre: nombre });
    if (!res.ok) return false;
    toast("Canal agregado: " + (res.datos && res.datos.nombre ? res.datos.nombre : nombre));
    await cargarCanales();
    return true;
  }

  $("formCanal").addEventListener("submit", function (e) {
    e.preventDefault();
    A.ocupado($("canCrear"), async function () {
      var n = $("canNombre").value.trim();
      if (!n) {
        toast("Escribí el nombre del canal.", true);
        return;
      }
      if (await crearCanal(n)) $("canNombre").value = "";
    });
  });

  // ---- stations and their printers

  var CAMPOS_IMPRESORA = ["nombre_impresora", "tipo", "ip", "puerto", "nombre_windows", "ancho_mm", "sin_tildes"];

  async function cargarEstaciones() {
    var res = await lista("estaciones", true);
    var caja = $("listaEstaciones");
    if (!filas(res)) {
      noCargo(caja, "No se pudieron cargar las estaciones.", res, cargarEstaciones);
      return;
    }
    // Archived ones are listed under Archivados.
    var activas = res.datos.filter(function (e) { return e.activo === 1; });
    if (!activas.length) caja.replaceChildren(vacio("No hay estaciones."));
    else caja.replaceChildren.apply(caja, activas.map(tarjetaEstacion));
    if (A.esAdmin()) cargarSugerenciasEstacion(activas);
  }

  function textoImpresora(e) {
    var partes = [e.nombre_impresora ? "Alias en el ticket: " + e.nombre_impresora : "Sin alias"];
    if (e.tipo === "usb") partes.push("impresora de Windows " + (e.nombre_windows || "sin elegir"));
    else partes.push(e.ip ? "impresora en " + e.ip + (e.puerto ? ":" + e.puerto : "") : "sin impresora");
    partes.push("papel de " + e.ancho_mm + " mm");
    if (e.sin_tildes === 1) partes.push("sin tildes");
    return partes.join(" · ");
  }

  function tarjetaEstacion(e) {
    var t = el("div", "adm-tarjeta");
    t.setAttribute("data-estacion", String(e.id));
    t.appendChild(el("div", "font-semibold text-lg", e.nombre_interno));
    t.appendChild(el("p", "adm-nota", textoImpresora(e)));
    if (!A.esAdmin()) return t;

    var nombre = entrada(e.nombre_interno);
    var form = A.formImpresora(e, e.nombre_interno);
    var ctl = form.controles;
    form.nodo.insertBefore(campo("Nombre de la estación", nombre), form.nodo.firstChild);
    t.appendChild(form.nodo);
    var error = el("p", "adm-error");
    error.setAttribute("role", "alert");
    t.appendChild(error);

    async function guardar() {
      error.textContent = "";
      var n = nombre.value.trim();
      if (!n) {
        error.textContent = "Escribí el nombre de la estación.";
        return;
      }
      var leido = form.cuerpo();
      if (leido.error) {
        error.textContent = leido.error;
        return;
      }
      var textoPuerto = ctl.puerto.value.trim();
      var ahora = {
        nombre_impresora: ctl.alias.value.trim() || null, tipo: ctl.tipo.value, ip: ctl.ip.value.trim() || null,
        puerto: textoPuerto ? Number(textoPuerto) : null, nombre_windows: ctl.windows.value.trim() || null,
        ancho_mm: Number(ctl.ancho.value), sin_tildes: ctl.tildes.checked
      };
      var antes = {
        nombre_impresora: e.nombre_impresora || null, tipo: e.tipo, ip: e.ip || null, puerto: e.puerto,
        nombre_windows: e.nombre_windows || null, ancho_mm: e.ancho_mm, sin_tildes: e.sin_tildes === 1
      };
      var c = {};
      CAMPOS_IMPRESORA.forEach(function (k) { if (ahora[k] !== antes[k]) c[k] = ahora[k]; });
      var hubo = false;
      if (n !== e.nombre_interno) {
        var r = await A.escribir("/api/admin/estaciones/" + e.id, "PUT", { nombre_interno: n });
        if (!r.ok) return;
        hubo = true;
      }
      if (Object.keys(c).length) {
        var ri = await A.escribir("/api/admin/estaciones/" + e.id + "/impresora", "PUT", c);
        if (!ri.ok) return;
        hubo = true;
      }
      if (!hubo) {
        toast("No cambiaste nada.");
        return;
      }
      vieja("productos");
      toast("Estación guardada.");
      await cargarEstaciones();
    }

    var acciones = el("div", "adm-linea mt-2");
    var bGuardar = boton("Guardar", "btn-primary", function () { A.ocupado(bGuardar, guardar); });
    acciones.appendChild(bGuardar);
    var bArchivar = boton("Archivar", "btn-ghost", function () {
      A.ocupado(bArchivar, function () { return retirar("estacion", e.id, e.nombre_interno, cargarEstaciones); });
    });
    acciones.appendChild(bArchivar);
    t.appendChild(acciones);
    t.appendChild(A.pruebaDeImpresora(form, "/api/admin/estaciones/" + e.id + "/impresora", e.id));
    return t;
  }

  formDeAlta({
    form: "formEstacion", boton: "estCrear", nombre: "estNombre", falta: "Escribí el nombre de la estación.",
    ruta: "/api/admin/estaciones", hecho: "Estación agregada: ",
    cuerpo: function (n) { return { nombre_interno: n }; },
    despues: cargarEstaciones
  });

  // Dishes whose names share words, each group sent to one station with
  // one "Asignar".
  async function cargarSugerenciasEstacion(activas) {
    var caja = $("sugerenciasEstacion");
    var res = await A.pedir("/api/admin/estaciones/sugerencias");
    if (!filas(res)) {
      noCargo(caja, "No se pudieron consultar los platos parecidos.", res, function () { cargarSugerenciasEstacion(activas); });
      return;
    }
    if (!res.datos.length) {
      caja.replaceChildren(el("p", "adm-nota", "No hay platos con nombres parecidos."));
      return;
    }
    caja.replaceChildren.apply(caja, res.datos.map(function (s) {
      var t = el("div", "adm-tarjeta");
      t.setAttribute("data-patron", s.patron);
      t.appendChild(el("p", "font-semibold", "«" + s.patron + "»"));
      t.appendChild(el("p", "adm-nota", s.productos.map(function (p) {
        return p.nombre_plato + (p.estacion ? " (" + p.estacion + ")" : "");
      }).join(", ")));
      var linea = el("div", "adm-linea mt-2");
      var sel = el("select", "input");
      sel.setAttribute("aria-label", "Estación para «" + s.patron + "»");
      llenarSelect(sel, "Sin estación", activas, function (e) { return e.id; }, function (e) { return e.nombre_interno; });
      linea.appendChild(sel);
      var asignar = boton("Asignar", "btn-ghost", function () {
        A.ocupado(asignar, async function () {
          var r = await A.escribir("/api/admin/estaciones/asignar", "POST", {
            ids: s.productos.map(function (p) { return p.id; }), id_estacion: sel.value ? Number(sel.value) : null
          });
          if (!r.ok) return;
          vieja("productos");
          var n = r.datos && typeof r.datos.asignados === "number" ? r.datos.asignados : 0;
          toast(cuantas(n, "Se asignó 1 plato.", "platos asignados."));
          await cargarSugerenciasEstacion(activas);
        });
      });
      linea.appendChild(asignar);
      t.appendChild(linea);
      return t;
    }));
  }

  // ---- suppliers

  async function cargarProveedores() {
    var res = await lista("proveedores", true);
    var caja = $("listaProveedores");
    if (!filas(res)) {
      noCargo(caja, "No se pudieron cargar los proveedores.", res, cargarProveedores);
      return;
    }
    if (!res.datos.length) {
      caja.replaceChildren(vacio("Todavía no hay proveedores."));
      return;
    }
    caja.replaceChildren.apply(caja, res.datos.map(function (p) {
      var fila = el("div", "adm-tarjeta adm-linea");
      fila.setAttribute("data-proveedor", String(p.id));
      var texto = el("div", "flex-1");
      texto.appendChild(el("div", "font-semibold", p.nombre));
      var datos = [p.telefono, p.contacto].filter(Boolean).join(" · ");
      if (datos) texto.appendChild(el("div", "adm-nota", datos));
      fila.appendChild(texto);
      if (A.esAdmin()) {
        fila.appendChild(boton("Editar", "btn-ghost", function () { editarProveedor(p); }));
        var archivar = boton("Archivar", "btn-ghost", function () {
          A.ocupado(archivar, function () { return retirar("proveedor", p.id, p.nombre, cargarProveedores); });
        });
        fila.appendChild(archivar);
      }
      return fila;
    }));
  }

  formDeAlta({
    form: "formProveedor", boton: "provCrear", nombre: "provNombre", falta: "Escribí el nombre del proveedor.",
    ruta: "/api/admin/proveedores", hecho: "Proveedor agregado: ", limpiar: ["provTelefono", "provContacto"],
    // Only the fields written: the server refuses a phone or contact sent
    // as null.
    cuerpo: function (n) {
      var c = { nombre: n };
      var tel = $("provTelefono").value.trim(), contacto = $("provContacto").value.trim();
      if (tel) c.telefono = tel;
      if (contacto) c.contacto = contacto;
      return c;
    },
    despues: cargarProveedores
  });

  function editarProveedor(p) {
    var nombre = entrada(p.nombre), tel = entrada(p.telefono, { inputMode: "tel" }), contacto = entrada(p.contacto);
    function texto(i) { return function () { return i.value.trim(); }; }
    editarEnModal({
      eyebrow: "Proveedor", titulo: p.nombre, ruta: "/api/admin/proveedores/" + p.id, hecho: "Proveedor guardado.",
      campos: [
        { etiqueta: "Nombre", control: nombre, clave: "nombre", valor: texto(nombre) },
        { etiqueta: "Teléfono", control: tel, clave: "telefono", valor: texto(tel) },
        { etiqueta: "Contacto", control: contacto, clave: "contacto", valor: texto(contacto) }
      ],
      despues: cargarProveedores
    });
  }

  // ---- the section's tabs: each loads its list whenever it opens

  var CARGAS = {
    productos: cargarProductos,
    categorias: cargarCategorias,
    etiquetas: cargarEtiquetas,
    canales: cargarCanales,
    estaciones: cargarEstaciones,
    proveedores: cargarProveedores,
    archivados: cargarArchivados
  };

  A.registrar("menu", {
    abrir: function (pestana) {
      if (CARGAS[pestana]) CARGAS[pestana]();
    }
  });
})();
