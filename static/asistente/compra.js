// A purchase of ingredients, typed line by line or filled from an AI's
// reading of an invoice, and its registration. Shared by the inventory
// section of /admin and by /asistente/producto/ia; each page hands over its
// own elements and keeps its own look:
//
//   var compra = FormCompra.montar({
//     renglones: tbody, proveedor: select, error: p, resultado: div,
//     cuenta, fecha, nota, pegado, proveedorPegado, resumenPegado,   // optional
//     textoProveedorAjeno: function (texto) { return "..."; },
//     pedirEleccion: true,           // a line with look-alikes needs an answer
//     clases: { nota: "...", error: "..." },
//     alRegistrar: function (respuesta, perdida) {}
//   });
//   compra.agregarRenglon(); compra.interpretar(); compra.registrar(); compra.limpiar();
//
// While a line's name is typed, each pause asks who it is and only the
// answer to the latest question counts. A purchase carries no key of its
// own, so a sending whose answer was lost is looked for among the recent
// purchases before anything is sent again. Uses the page frame (api,
// describirFalla, the number readers) and PantallaComun. Names typed by
// people go in through textContent only.
(function () {
  "use strict";
  var C = PantallaComun, el = C.elemento;

  var UNIDADES = ["kg", "g", "litro", "ml", "unidad"];
  var R = { compras: "/api/admin/compras", resolver: "/api/admin/ingredientes/resolver" };
  // How long typing must pause before a line's name is looked up.
  var PAUSA_MS = 350;
  var ESPERA_MS = 20000;
  var MILES = new Intl.NumberFormat("es-PY", { maximumFractionDigits: 0 });
  var TXT_DUDA = "Se cortó la conexión y todavía no se sabe si la compra quedó registrada. Cuando vuelva, tocá " +
                 "«Registrar compra»: antes de mandarla se fija si ya está.";

  function pedir(ruta, opciones) { return C.pedir(ruta, Object.assign({ timeoutMs: ESPERA_MS }, opciones || {})); }
  function enviar(ruta, cuerpo) { return pedir(ruta, { method: "POST", body: JSON.stringify(cuerpo) }); }

  function boton(texto, alTocar) {
    var b = el("button", "btn-ghost", texto);
    b.type = "button";
    b.addEventListener("click", alTocar);
    return b;
  }

  function insignia(texto, clase) { return el("span", "badge " + clase, texto); }

  function campo(clase, etiqueta, nombre, extra) {
    var i = el("input", clase);
    i.autocomplete = "off";
    Object.assign(i, extra || {});
    i.setAttribute("aria-label", etiqueta);
    i.setAttribute("data-campo", nombre);
    return i;
  }

  function opciones(sel, primera, filas, valor, texto) {
    var todas = [el("option", "", primera)].concat((filas || []).map(function (f) {
      var o = el("option", "", texto(f));
      o.value = String(valor(f));
      return o;
    }));
    todas[0].value = "";
    sel.replaceChildren.apply(sel, todas);
  }

  function cuantas(n, una, varias) { return n === 1 ? una : n + " " + varias; }

  // A price the interpretation read, as the field shows it and leerMontoPY
  // reads it back: thousands with dots; a fraction keeps its comma, for the
  // owner to mend before registering.
  function textoPrecio(n) {
    if (typeof n !== "number" || !isFinite(n)) return "";
    return Number.isInteger(n) ? MILES.format(n) : aCampoPY(n);
  }

  function listaDe(titulo, textos) {
    var d = el("div", "mt-2");
    d.appendChild(el("p", "font-semibold", titulo));
    var ul = el("ul");
    textos.forEach(function (t) { ul.appendChild(el("li", "", "• " + t)); });
    d.appendChild(ul);
    return d;
  }

  function montar(o) {
    var clases = Object.assign({ nota: "", error: "" }, o.clases || {});
    var renglones = [];
    var compraDudosa = null;   // {desde, firma} of a sending not found yet

    function decir(caja, texto) { caja.textContent = texto || ""; }

    // Whatever the result box says belongs to the purchase it reports: a
    // new line or a paste makes it old.
    function olvidarResultado() { o.resultado.replaceChildren(); }

    // ---- lines

    function celda(nodo) {
      var td = el("td");
      td.appendChild(nodo);
      return td;
    }

    function quitarTodos() {
      renglones.forEach(function (r) {
        clearTimeout(r.reloj);
        r.pregunta++;
        r.tr.remove();
      });
      renglones = [];
    }

    function agregarRenglon(pegado) {
      var r = { ligado: null, resolucion: null, nuevo: false, pregunta: 0, reloj: null, enVuelo: null, resueltoPara: null,
                unidadElegida: false };
      r.tr = el("tr");
      r.tr.setAttribute("data-renglon", "");
      r.nombre = campo("input", "Ingrediente", "nombre", { maxLength: 200 });
      r.estado = el("div", clases.nota);
      r.estado.setAttribute("data-resolucion", "");
      var primera = el("td");
      primera.appendChild(r.nombre);
      primera.appendChild(r.estado);
      r.tr.appendChild(primera);
      r.unidad = el("select", "input");
      opciones(r.unidad, "—", UNIDADES, String, String);
      r.unidad.setAttribute("aria-label", "Unidad");
      r.unidad.setAttribute("data-campo", "unidad");
      r.tr.appendChild(celda(r.unidad));
      r.cantidad = campo("input", "Cantidad", "cantidad", { inputMode: "decimal" });
      r.tr.appendChild(celda(r.cantidad));
      r.precio = campo("input", "Precio por unidad", "precio", { inputMode: "numeric" });
      r.tr.appendChild(celda(r.precio));
      r.sinCargo = campo("", "Sin cargo", "sin_cargo", { type: "checkbox" });
      r.tr.appendChild(celda(r.sinCargo));
      r.tr.appendChild(celda(boton("Quitar", function () {
        clearTimeout(r.reloj);
        r.pregunta++;
        renglones.splice(renglones.indexOf(r), 1);
        r.tr.remove();
        if (!renglones.length) agregarRenglon();
      })));
      r.nombre.addEventListener("input", function () {
        mostrarResolucion(r, null);
        programar(r);
      });
      r.unidad.addEventListener("change", function () {
        r.unidadElegida = true;
        // What the owner answered by hand stays answered.
        if (!respondida(r)) programar(r);
      });
      r.tr.addEventListener("input", olvidarResultado);
      o.renglones.appendChild(r.tr);
      renglones.push(r);
      if (pegado) llenarRenglon(r, pegado);
      return r;
    }

    function llenarRenglon(r, item) {
      r.nombre.value = item.nombre || "";
      if (item.unidad) {
        r.unidad.value = item.unidad;
        r.unidadElegida = true;
      }
      r.cantidad.value = aCampoPY(item.cantidad);
      r.precio.value = textoPrecio(item.precio_unitario);
      mostrarResolucion(r, item.resolucion || null);
      if (item.resolucion) r.resueltoPara = clave(r);
    }

    function respondida(r) { return r.nuevo || !!(r.ligado && r.ligado.aMano); }

    // What a resolution was asked for: the trimmed name and the unit.
    function clave(r) { return r.nombre.value.trim() + "\n" + r.unidad.value; }

    function programar(r) {
      clearTimeout(r.reloj);
      r.pregunta++;
      r.resueltoPara = null;
      if (!r.nombre.value.trim()) return;
      r.reloj = setTimeout(function () { resolver(r); }, PAUSA_MS);
    }

    function resolver(r) {
      clearTimeout(r.reloj);
      var n = ++r.pregunta;
      var para = clave(r);
      var vuelo = pedir(R.resolver + "?nombre=" + encodeURIComponent(r.nombre.value.trim()) +
                        "&unidad=" + encodeURIComponent(r.unidad.value)).then(function (res) {
        if (n !== r.pregunta || !r.tr.isConnected) return;
        if (!res.ok || !res.datos) {
          r.estado.replaceChildren();
          if (res.estado !== 403) r.estado.appendChild(el("span", "", "No se pudo buscar el ingrediente: " + C.motivo(res)));
          return;
        }
        mostrarResolucion(r, res.datos);
        r.resueltoPara = para;
      });
      r.enVuelo = vuelo;
      return vuelo;
    }

    function ligar(r, ingrediente, como) {
      r.ligado = ingrediente;
      r.nuevo = false;
      r.estado.replaceChildren(insignia(como, "badge-success"),
                               el("span", "", (como === "alias" ? "es «" : "«") + ingrediente.nombre + "» · se mide en " + ingrediente.unidad));
      if (!r.unidadElegida) r.unidad.value = ingrediente.unidad;
      if (ingrediente.aMano) r.estado.appendChild(boton("Cambiar", function () { mostrarResolucion(r, r.resolucion); }));
    }

    function esNuevo(r, elegido) {
      r.ligado = null;
      r.nuevo = elegido;
      r.estado.replaceChildren(insignia("nuevo", "badge-primary"), el("span", "", "Se crea al registrar la compra."));
      if (elegido) r.estado.appendChild(boton("Cambiar", function () { mostrarResolucion(r, r.resolucion); }));
    }

    function conParecidos(d) { return d && d.estado === "sugerencias" && Array.isArray(d.candidatos) && d.candidatos.length > 0; }

    // Who the typed name is: the ingredient itself or a learned name (the
    // line is bound to it), a few that look alike for the owner to answer
    // (one of them, or a new one), or new.
    function mostrarResolucion(r, d) {
      r.resolucion = d;
      r.ligado = null;
      r.nuevo = false;
      var caja = r.estado;
      caja.replaceChildren();
      if (!d) return;
      if (d.estado === "exacto" || d.estado === "alias") {
        ligar(r, { id: d.id_ingrediente, nombre: d.nombre, unidad: d.unidad_stock }, d.estado);
        if (d.unidad === "incompatible" && r.unidadElegida && r.unidad.value) {
          caja.appendChild(el("span", clases.error, "Se mide en " + d.unidad_stock + ": no se puede comprar en " + r.unidad.value + "."));
        }
        return;
      }
      if (!conParecidos(d)) return esNuevo(r, false);
      caja.appendChild(el("span", "", "¿Es alguno de estos?"));
      d.candidatos.forEach(function (c) {
        var b = boton(c.nombre + " (" + c.unidad_medida + ")", function () {
          ligar(r, { id: c.id, nombre: c.nombre, unidad: c.unidad_medida, aMano: true }, "elegido");
        });
        b.setAttribute("data-candidato", String(c.id));
        caja.appendChild(b);
      });
      caja.appendChild(boton("No, «" + r.nombre.value.trim() + "» es nuevo", function () { esNuevo(r, true); }))
        .setAttribute("data-nuevo", "");
      if (!o.pedirEleccion) caja.appendChild(el("span", "", "Si no es ninguno, se crea nuevo."));
    }

    // Lines whose name changed since their last answer are asked now, and
    // the questions under way are waited for: the answer decides whether
    // the owner still has to choose.
    async function resolverPendientes() {
      await Promise.all(renglones.map(function (r) {
        if (!r.nombre.value.trim() || respondida(r)) return null;
        if (r.resueltoPara !== clave(r)) return resolver(r);
        return r.enVuelo;
      }));
    }

    // ---- the purchase as the server takes it, with what identifies it in
    // the list of purchases; or what is wrong with what was typed

    function leer() {
      var sp = o.proveedor;
      if (!sp.value) return { error: "Elegí el proveedor." };
      var items = [];
      var k = 0;
      for (var j = 0; j < renglones.length; j++) {
        var r = renglones[j];
        var nombre = r.nombre.value.trim();
        if (!nombre && !r.cantidad.value.trim() && !r.precio.value.trim()) continue;
        k++;
        var etiqueta = "Renglón " + k + (nombre ? " (" + nombre + ")" : "");
        if (!nombre) return { error: etiqueta + ": falta el ingrediente." };
        if (o.pedirEleccion && !r.ligado && !r.nuevo && conParecidos(r.resolucion)) {
          return { error: etiqueta + ": elegí si es uno de los que ya tenés o si es nuevo." };
        }
        var u = r.unidad.value;
        if (!u) return { error: etiqueta + ": elegí la unidad." };
        var cantidad = leerCantidadPY(r.cantidad.value, u);
        if (cantidad.vacio) return { error: etiqueta + ": falta la cantidad." };
        if (cantidad.error) return { error: etiqueta + ": " + cantidad.error };
        var precio = leerMontoPY(r.precio.value);
        if (precio.error) return { error: etiqueta + ": " + precio.error };
        if (precio.vacio && !r.sinCargo.checked) return { error: etiqueta + ": falta el precio (o marcalo sin cargo)." };
        var item = {
          nombre: r.ligado ? r.ligado.nombre : nombre,
          unidad: u,
          cantidad: cantidad.valor,
          precio_unitario: precio.vacio ? 0 : precio.valor,
          sin_cargo: r.sinCargo.checked
        };
        if (r.ligado) {
          item.id_ingrediente = r.ligado.id;
          if (nombre !== r.ligado.nombre) item.texto_original = nombre;
        }
        items.push(item);
      }
      if (!items.length) return { error: "Agregá al menos un renglón." };
      var cuerpo = { id_proveedor: Number(sp.value), items: items };
      if (o.cuenta && o.cuenta.value) cuerpo.id_cuenta_origen = Number(o.cuenta.value);
      if (o.fecha && o.fecha.value) cuerpo.fecha_compra = o.fecha.value;
      var nota = o.nota ? o.nota.value.trim() : "";
      if (nota) cuerpo.nota = nota;
      var firma = { proveedor: sp.options[sp.selectedIndex].textContent, items: items.length, nota: nota || null };
      return { cuerpo: cuerpo, firma: firma };
    }

    // ---- registering, and a lost answer

    async function ultimaCompra() {
      var res = await pedir(R.compras + "?limite=1");
      if (!res.ok || !Array.isArray(res.datos)) return { res: res };
      return { id: res.datos.length ? res.datos[0].id : 0 };
    }

    // The purchase that the sending made: its row, null when there is none,
    // undefined when the list could not be read.
    async function buscarCompra(d) {
      var res = await pedir(R.compras + "?limite=50");
      if (!res.ok || !Array.isArray(res.datos)) return undefined;
      var suyas = res.datos.filter(function (c) {
        return c.id > d.desde && c.proveedor === d.firma.proveedor && c.items === d.firma.items && (c.nota || null) === d.firma.nota;
      });
      return suyas.length ? suyas[suyas.length - 1] : null;
    }

    function mismaFirma(a, b) { return JSON.stringify(a) === JSON.stringify(b); }

    async function registrar() {
      decir(o.error, "");
      olvidarResultado();
      if (o.pedirEleccion) await resolverPendientes();
      var leida = leer();
      if (leida.error) return decir(o.error, leida.error);
      var desde;
      if (compraDudosa && mismaFirma(compraDudosa.firma, leida.firma)) {
        var previa = await buscarCompra(compraDudosa);
        if (previa === undefined) return decir(o.error, TXT_DUDA);
        if (previa) return hecha({ id_compra: previa.id }, true);
        desde = compraDudosa.desde;
      } else {
        var ultima = await ultimaCompra();
        if (ultima.id === undefined) return decir(o.error, "No se pudo mandar la compra. " + C.motivo(ultima.res));
        desde = ultima.id;
      }
      compraDudosa = null;
      var res = await enviar(R.compras, leida.cuerpo);
      if (res.ok && res.datos) return hecha(res.datos, false);
      if (!res.red) return decir(o.error, C.motivo(res));
      var hallada = await buscarCompra({ desde: desde, firma: leida.firma });
      if (hallada) return hecha({ id_compra: hallada.id }, true);
      if (hallada === null) {
        return decir(o.error, "Se cortó la conexión y la compra no llegó a registrarse. Tocá «Registrar compra» para mandarla de nuevo.");
      }
      compraDudosa = { desde: desde, firma: leida.firma };
      decir(o.error, TXT_DUDA);
    }

    function hecha(d, perdida) {
      limpiar();
      var partes = [el("p", "font-semibold", "Compra #" + d.id_compra + " registrada.")];
      if (perdida) partes.push(el("p", clases.nota, "La respuesta se perdió en el camino, pero la compra ya está en la lista."));
      if (d.ingredientes_creados && d.ingredientes_creados.length) {
        partes.push(el("p", "", "Ingredientes nuevos: " + d.ingredientes_creados.join(", ") + "."));
      }
      if (d.ingredientes_actualizados && d.ingredientes_actualizados.length) {
        partes.push(el("p", "", "Se sumó stock a: " + d.ingredientes_actualizados.join(", ") + "."));
      }
      (d.alias_no_aprendidos || []).forEach(function (a) {
        partes.push(el("p", clases.nota, "No se aprendió «" + a.texto + "»: " + a.motivo));
      });
      o.resultado.replaceChildren.apply(o.resultado, partes);
      if (o.alRegistrar) o.alRegistrar(d, perdida);
    }

    function limpiar() {
      quitarTodos();
      agregarRenglon();
      [o.proveedor, o.cuenta, o.fecha, o.nota, o.pegado].forEach(function (c) { if (c) c.value = ""; });
      if (o.proveedorPegado) o.proveedorPegado.hidden = true;
      if (o.resumenPegado) o.resumenPegado.replaceChildren();
      olvidarResultado();
    }

    // ---- a purchase pasted from an AI's reading of the invoice: it fills
    // the form, and nothing is registered until the owner says so

    async function interpretar() {
      var caja = o.resumenPegado;
      caja.replaceChildren();
      var res = await enviar(R.compras + "/interpretar", { texto: o.pegado.value });
      if (!res.ok || !res.datos) {
        caja.appendChild(el("p", clases.error, C.motivo(res)));
        return null;
      }
      pasar(res.datos);
      return res.datos;
    }

    function pasar(d) {
      olvidarResultado();
      var items = Array.isArray(d.items) ? d.items : [];
      quitarTodos();
      items.forEach(function (it) { agregarRenglon(it); });
      if (!renglones.length) agregarRenglon();

      var nota = o.proveedorPegado;
      if (nota) nota.hidden = true;
      var p = d.proveedor;
      if (p && p.id_proveedor !== null && p.id_proveedor !== undefined &&
          Array.prototype.some.call(o.proveedor.options, function (x) { return x.value === String(p.id_proveedor); })) {
        o.proveedor.value = String(p.id_proveedor);
      } else if (p && p.texto && nota) {
        nota.textContent = o.textoProveedorAjeno(p.texto);
        nota.hidden = false;
      }
      if (o.fecha && d.fecha && typeof d.fecha.iso === "string") o.fecha.value = d.fecha.iso;

      var partes = [el("p", "font-semibold", cuantas(items.length, "Se pasó 1 renglón a la compra", "renglones se pasaron a la compra") +
                                             ": revisalos y tocá «Registrar compra».")];
      if (Array.isArray(d.errores) && d.errores.length) partes.push(listaDe("No se pudieron pasar:", d.errores));
      if (Array.isArray(d.avisos) && d.avisos.length) partes.push(listaDe("Avisos:", d.avisos));
      o.resumenPegado.replaceChildren.apply(o.resumenPegado, partes);
    }

    if (o.proveedorPegado) o.proveedor.addEventListener("change", function () { o.proveedorPegado.hidden = true; });

    return {
      agregarRenglon: agregarRenglon,
      interpretar: interpretar,
      registrar: registrar,
      limpiar: limpiar,
      cuantos: function () { return renglones.length; }
    };
  }

  window.FormCompra = { montar: montar };
})();
