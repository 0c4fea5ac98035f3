// The frame of /admin: who may see it, which section and tab the address
// "#seccion/pestaña" opens, the tab bars, the toast, the page's modal, the
// requests of every section, what the sections share (the lists they all
// read, pieces of forms and lists, the recipe editor) and leaving. Each
// section is a <section id="sec-{nombre}" data-seccion="{nombre}"> of the
// template with its tab bar ([data-pestana] buttons) and panels
// ([data-panel]); its own script registers what to do when one of its tabs
// opens:
//
//   Admin.registrar("menu", { abrir: function (pestana, detalle, primeraVez) {} });
//
// A section may have several scripts, each registering its own hooks; all
// of them hear every opening.
//
// Elements carrying data-roles="admin" (a list of roles) are drawn only for
// those roles: a section, a tab, a form. Server texts go in through
// textContent only.
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };

  var ROLES_DEL_PANEL = ["admin", "gerencia"];
  // The shape irAlLogin keeps: a section and up to two further parts.
  var DIRECCION = /^#([a-z_]+)(?:\/([a-z_]+))?(?:\/([a-z_]+))?$/;
  var DURACION_TOAST_MS = 2600;
  var SIN_COSTOS = "El dueño no habilitó ver costos";

  var registradas = {};      // seccion -> [{abrir}], in the order the scripts registered
  var abiertas = new Set();  // "seccion/pestana" already opened once
  var miRol = null;

  // ---- small pieces every section uses

  function el(etiqueta, clase, texto) {
    var e = document.createElement(etiqueta);
    if (clase) e.className = clase;
    if (texto !== undefined && texto !== null) e.textContent = texto;
    return e;
  }

  function boton(texto, clase, alTocar) {
    var b = el("button", clase || "btn-ghost", texto);
    b.type = "button";
    if (alTocar) b.addEventListener("click", alTocar);
    return b;
  }

  // One request at a time per control: a double tap sends once.
  async function ocupado(control, trabajo) {
    if (!control) return trabajo();
    if (control.getAttribute("aria-busy") === "true") return null;
    control.setAttribute("aria-busy", "true");
    control.disabled = true;
    try {
      return await trabajo();
    } finally {
      control.removeAttribute("aria-busy");
      control.disabled = false;
    }
  }

  function permitido(elemento) {
    var roles = elemento.getAttribute("data-roles");
    return !roles || roles.split(/\s+/).indexOf(miRol) >= 0;
  }

  function esAdmin() { return miRol === "admin"; }

  // ---- requests

  // The answer read once: {ok, estado, red, falla, respuesta, datos}.
  async function pedir(ruta, opciones) {
    var r;
    try {
      r = await api(ruta, Object.assign({ timeoutMs: 20000 }, opciones || {}));
    } catch (e) {
      return { ok: false, red: true, falla: e, estado: 0, datos: null };
    }
    var datos = null;
    try { datos = await r.json(); } catch (e) {}
    return { ok: r.ok, red: false, estado: r.status, respuesta: r, datos: datos };
  }

  function enviar(ruta, metodo, cuerpo) {
    var o = { method: metodo };
    if (cuerpo !== undefined) o.body = JSON.stringify(cuerpo);
    return pedir(ruta, o);
  }

  function errorDe(res) {
    return res && res.datos && typeof res.datos.error === "string" && res.datos.error ? res.datos.error : null;
  }

  // What went wrong, as the person can read it: the server's own sentence
  // when it sent one (a refusal of the gerencia rule among them, as is),
  // else the frame's description of the failure.
  function motivo(res) {
    if (res.red) return describirFalla(res.falla);
    return errorDe(res) || describirFalla(res.respuesta);
  }

  // A read that the server refuses to this role is no news: nothing is
  // said. Any other failure is.
  function callarLectura(res) {
    return !res.ok && res.estado === 403;
  }

  // A write: the failure is said in the toast, as the server wrote it.
  async function escribir(ruta, metodo, cuerpo) {
    var res = await enviar(ruta, metodo, cuerpo);
    if (!res.ok) toast(motivo(res), true);
    return res;
  }

  // A failed load in its place, with a retry; an empty answer is the
  // caller's to say: a failure never paints an empty list.
  function fallaDeCarga(contenedor, que, res, reintentar) {
    var caja = el("div", "adm-falla");
    caja.setAttribute("role", "alert");
    caja.appendChild(el("p", "", que + " " + motivo(res)));
    if (reintentar) caja.appendChild(boton("Reintentar", "btn-ghost", reintentar));
    contenedor.replaceChildren(caja);
  }

  // A cost of a row: "—" with the reason when the server withheld the key.
  function costo(fila, clave, calcular) {
    var s = el("span", "adm-costo");
    if (!fila || !Object.prototype.hasOwnProperty.call(fila, clave)) {
      s.textContent = "—";
      s.title = SIN_COSTOS;
      return s;
    }
    var v = calcular ? calcular(fila[clave]) : fila[clave];
    s.textContent = v === null || v === undefined || !isFinite(v) ? "—" : gs(v);
    return s;
  }

  function filas(res) { return res && res.ok && Array.isArray(res.datos) ? res.datos : null; }

  // A list that did not load: nothing for a read refused to this role,
  // else the failure with a retry.
  function noCargo(caja, que, res, reintentar) {
    if (callarLectura(res)) caja.replaceChildren();
    else fallaDeCarga(caja, que, res, reintentar);
  }

  // A list the server answered, painted in its box: the failure with a
  // retry, o.vacia (a node) when it is empty, else o.fila(row) for each
  // row. Whether there were rows.
  function pintarLista(caja, res, o) {
    if (!filas(res)) {
      noCargo(caja, o.falla, res, o.reintentar);
      return false;
    }
    if (!res.datos.length) {
      caja.replaceChildren(o.vacia);
      return false;
    }
    caja.replaceChildren.apply(caja, res.datos.map(o.fila));
    return true;
  }

  // Lists the sections share (ingredients, prepared items, suppliers...),
  // read once until a write makes them old: the answer's promise by path.
  // A list that failed is not kept.
  var guardadas = {};

  function lista(ruta, fresca) {
    if (fresca || !guardadas[ruta]) {
      var p = pedir(ruta).then(function (res) {
        if (!filas(res) && guardadas[ruta] === p) delete guardadas[ruta];
        return res;
      });
      guardadas[ruta] = p;
    }
    return guardadas[ruta];
  }

  function vieja() {
    Array.prototype.forEach.call(arguments, function (ruta) { delete guardadas[ruta]; });
  }

  // ---- small pieces of forms and lists

  var MILES = new Intl.NumberFormat("es-PY", { maximumFractionDigits: 0 });

  function normalizar(s) {
    return String(s || "").normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  // A money amount in the form an input field shows and leerMontoPY reads.
  function miles(n) {
    return n === null || n === undefined ? "" : MILES.format(n);
  }

  // A number the server gave, as the decimal text it reads back: a point,
  // no exponent.
  function textoDecimal(n) {
    var s = String(n);
    return /e/i.test(s) ? n.toFixed(20).replace(/\.?0+$/, "") : s;
  }

  function cuantas(n, una, varias) {
    return n === 1 ? una : n + " " + varias;
  }

  function opcion(valor, texto) {
    var o = el("option", "", texto);
    o.value = valor === null || valor === undefined ? "" : String(valor);
    return o;
  }

  function llenarSelect(sel, primera, filasDe, valor, texto) {
    var opciones = primera ? [opcion("", primera)] : [];
    (filasDe || []).forEach(function (f) { opciones.push(opcion(valor(f), texto(f))); });
    sel.replaceChildren.apply(sel, opciones);
  }

  function insignia(texto, clase) {
    return el("span", "badge " + (clase || "badge-muted"), texto);
  }

  function vacio(texto) {
    return el("p", "adm-vacio", texto);
  }

  var siguienteCampo = 0;
  function campo(etiqueta, control) {
    var d = el("div", "adm-campo");
    var l = el("label", "", etiqueta);
    if (!control.id) control.id = "admCampo" + (++siguienteCampo);
    l.htmlFor = control.id;
    d.appendChild(l);
    d.appendChild(control);
    return d;
  }

  function entrada(valor, extra) {
    var i = el("input", "input");
    i.autocomplete = "off";
    i.value = valor === null || valor === undefined ? "" : String(valor);
    Object.assign(i, extra || {});
    return i;
  }

  // A record edited in the page's modal: each field reads its value in the
  // server's terms; only the fields whose value differs from the one they
  // opened with are sent, in one PUT to o.ruta. A field with revisar()
  // says what is wrong with what was typed (or nothing), and then nothing
  // is sent.
  function editarEnModal(o) {
    var cuerpo = el("div", "adm-campos");
    o.campos.forEach(function (c) { cuerpo.appendChild(campo(c.etiqueta, c.control)); });
    var antes = o.campos.map(function (c) { return c.valor(); });
    abrirModal({
      eyebrow: o.eyebrow,
      titulo: o.titulo,
      cuerpo: cuerpo,
      acciones: [{
        texto: "Guardar",
        alTocar: async function (modal) {
          var mal = o.campos.map(function (c) { return c.revisar ? c.revisar() : null; }).filter(Boolean)[0];
          if (mal) {
            toast(mal, true);
            return;
          }
          var cambios = {};
          o.campos.forEach(function (c, i) {
            var v = c.valor();
            if (v !== antes[i]) cambios[c.clave] = v;
          });
          if (!Object.keys(cambios).length) {
            modal.cerrar();
            return;
          }
          var res = await escribir(o.ruta, "PUT", cambios);
          if (!res.ok) return;
          toast(o.hecho);
          modal.cerrar();
          await o.despues();
        }
      }]
    });
  }

  // A creation form of a tab: its name field must not be empty; the body
  // is built from the name, and the tab's list loads again after.
  function formDeAlta(o) {
    $(o.form).addEventListener("submit", function (e) {
      e.preventDefault();
      ocupado($(o.boton), async function () {
        var n = $(o.nombre).value.trim();
        if (!n) {
          toast(o.falta, true);
          return;
        }
        var res = await escribir(o.ruta, "POST", o.cuerpo(n));
        if (!res.ok) return;
        [o.nombre].concat(o.limpiar || []).forEach(function (id) { $(id).value = ""; });
        toast(o.hecho + n);
        await o.despues();
      });
    });
  }

  // ---- the recipe editor, shared by a dish's sheet and a prepared item's:
  // the lines of one owner's recipe with their cost, and the form that
  // adds a line. Built once on the elements of one recipe block:
  //
  //   var r = editorReceta({caja, form, componente, cantidad, tituloCantidad,
  //                         merma, nota, error, agregar});
  //   r.abrir({ruta: ".../receta", por: "por unidad vendida",
  //            costoDe: "Costo por unidad:", sinLineas: "what an empty recipe says",
  //            excluir: id of a prepared item left out of the components,
  //            costear: function (lineas) -> promise, alCambiar: function (n)});
  //   r.cerrar();   // answers meant for it are dropped from then on
  //
  // costear, when given, answers {lineas: [c...], total: c}, each c
  // {monto}, {retenido: true} (withheld from this role) or {} (unknown);
  // without it a line costs its components' costs times its quantity.
  var RUTA_INGREDIENTES = "/api/admin/ingredientes";
  var RUTA_PREPARADOS = "/api/admin/preparados";

  function editorReceta(e) {
    var estado = {
      generacion: 0,
      duenio: null,
      lineas: [],
      componentes: { ingredientes: [], preparados: [] },
      costosPreparado: {}
    };

    function vigente(g) { return g === estado.generacion && estado.duenio !== null; }

    function cerrar() {
      estado.generacion++;
      estado.duenio = null;
    }

    async function abrir(duenio) {
      var g = ++estado.generacion;
      estado.duenio = duenio;
      e.error.textContent = "";
      e.caja.replaceChildren(el("span", "adm-nota", "Cargando…"));
      var r = await Promise.all([pedir(duenio.ruta), lista(RUTA_INGREDIENTES), lista(RUTA_PREPARADOS)]);
      if (!vigente(g)) return false;
      estado.componentes = {
        ingredientes: filas(r[1]) || [],
        preparados: (filas(r[2]) || []).filter(function (p) { return p.id !== duenio.excluir; })
      };
      estado.costosPreparado = {};
      llenarComponentes();
      if (!filas(r[0])) {
        noCargo(e.caja, "No se pudo cargar la receta.", r[0], function () { abrir(duenio); });
        return false;
      }
      estado.lineas = r[0].datos;
      dibujar(g);
      return true;
    }

    function llenarComponentes() {
      var opciones = [opcion("", "Elegí…")];
      [["Ingredientes", "i", estado.componentes.ingredientes], ["Preparados", "p", estado.componentes.preparados]].forEach(function (x) {
        var activos = x[2].filter(function (c) { return c.activo === undefined || c.activo === 1; });
        if (!activos.length) return;
        var grupo = el("optgroup");
        grupo.label = x[0];
        activos.forEach(function (c) { grupo.appendChild(opcion(x[1] + ":" + c.id, c.nombre + " (" + c.unidad_medida + ")")); });
        opciones.push(grupo);
      });
      e.componente.replaceChildren.apply(e.componente, opciones);
      titular();
    }

    function elegido() {
      var v = e.componente.value;
      if (!v) return null;
      var tipo = v.charAt(0), id = Number(v.slice(2));
      var de = tipo === "i" ? estado.componentes.ingredientes : estado.componentes.preparados;
      var c = de.filter(function (x) { return x.id === id; })[0];
      return c ? { tipo: tipo, id: id, unidad: c.unidad_medida, nombre: c.nombre } : null;
    }

    function titular() {
      var c = elegido();
      e.tituloCantidad.textContent = "Cantidad" + (c ? " en " + c.unidad : "") + " " + (estado.duenio ? estado.duenio.por : "");
    }
    e.componente.addEventListener("change", titular);

    // What one unit of a component costs: an ingredient's average cost, a
    // prepared item's own costing; {retenido} when the server withholds it.
    function costoIngrediente(nombre) {
      var ing = estado.componentes.ingredientes.filter(function (x) { return x.nombre === nombre; })[0];
      if (!ing) return {};
      if (!Object.prototype.hasOwnProperty.call(ing, "costo_promedio")) return { retenido: true };
      return { valor: ing.costo_promedio };
    }

    async function costoPreparado(nombre) {
      var prep = estado.componentes.preparados.filter(function (x) { return x.nombre === nombre; })[0];
      if (!prep) return {};
      if (!estado.costosPreparado[prep.id]) estado.costosPreparado[prep.id] = pedir(RUTA_PREPARADOS + "/" + prep.id + "/costo");
      var res = await estado.costosPreparado[prep.id];
      if (res.ok && res.datos) return { valor: res.datos.costo_unitario };
      return res.estado === 403 ? { retenido: true } : {};
    }

    function conocido(v) { return typeof v === "number" && isFinite(v); }

    async function costearAqui(lineas) {
      var unitarios = await Promise.all(lineas.map(function (l) {
        return l.tipo === "preparado" ? costoPreparado(l.nombre) : costoIngrediente(l.nombre);
      }));
      var total = 0, completo = true, retenido = false;
      var porLinea = unitarios.map(function (c, i) {
        if (c.retenido) {
          retenido = true;
          return c;
        }
        if (!conocido(c.valor)) {
          completo = false;
          return {};
        }
        var monto = c.valor * lineas[i].cantidad_necesaria;
        total += monto;
        return { monto: monto };
      });
      return { lineas: porLinea, total: retenido ? { retenido: true } : completo ? { monto: total } : {} };
    }

    function celdaCosto(c) {
      if (c && c.retenido) return costo({}, "costo");
      return el("span", "adm-costo", c && conocido(c.monto) ? gs(c.monto) : "—");
    }

    async function dibujar(g) {
      var lineas = estado.lineas;
      var duenio = estado.duenio;
      if (!lineas.length) {
        e.caja.replaceChildren(el("p", "adm-nota", duenio.sinLineas || "Sin receta: al venderlo no sale nada del depósito."));
        return;
      }
      var costos = await (duenio.costear || costearAqui)(lineas);
      if (!vigente(g) || estado.lineas !== lineas) return;
      var tabla = el("table", "adm-tabla mt-2");
      var cabeza = el("tr");
      [["Lleva", ""], ["Cantidad", "adm-num"], ["Merma", "adm-num"], ["Costo", "adm-num"], ["", ""]].forEach(function (t) {
        cabeza.appendChild(el("th", t[1], t[0]));
      });
      tabla.appendChild(cabeza);
      lineas.forEach(function (l, i) {
        var tr = el("tr");
        tr.setAttribute("data-linea-receta", String(l.id_linea));
        var nombre = el("td");
        nombre.appendChild(el("div", "font-semibold", l.nombre));
        if (l.nota) nombre.appendChild(el("div", "adm-nota", l.nota));
        tr.appendChild(nombre);
        tr.appendChild(el("td", "adm-num adm-cantidad", aCampoPY(l.cantidad_necesaria) + " " + l.unidad));
        tr.appendChild(el("td", "adm-num", Number(l.merma_porcentaje) > 0 ? aCampoPY(l.merma_porcentaje) + " %" : "—"));
        var celda = el("td", "adm-num");
        celda.appendChild(celdaCosto(costos.lineas[i]));
        tr.appendChild(celda);
        var acciones = el("td");
        var quitar = boton("Quitar", "btn-ghost", function () {
          ocupado(quitar, function () { return quitarLinea(l, g); });
        });
        acciones.appendChild(quitar);
        tr.appendChild(acciones);
        tabla.appendChild(tr);
      });
      var pie = el("p", "adm-linea mt-2");
      pie.appendChild(el("span", "font-semibold", duenio.costoDe));
      pie.appendChild(celdaCosto(costos.total));
      var desliza = el("div", "adm-desliza");
      desliza.appendChild(tabla);
      e.caja.replaceChildren(desliza, pie);
    }

    async function quitarLinea(l, g) {
      var si = await confirmarDialogoPY("¿Quitar " + l.nombre + " de la receta?", { boton: "Quitar" });
      if (!si) return;
      var duenio = estado.duenio;
      var res = await escribir("/api/admin/receta/" + l.id_linea, "DELETE");
      if (!res.ok) return;
      toast("Se quitó " + l.nombre + " de la receta.");
      if (!vigente(g)) return;
      if ((await abrir(duenio)) && duenio.alCambiar) duenio.alCambiar(estado.lineas.length);
    }

    e.form.addEventListener("submit", function (ev) {
      ev.preventDefault();
      ocupado(e.agregar, agregar);
    });

    async function agregar() {
      e.error.textContent = "";
      var g = estado.generacion;
      var duenio = estado.duenio;
      if (!vigente(g)) return;
      var c = elegido();
      if (!c) {
        e.error.textContent = "Elegí un ingrediente o un preparado.";
        return;
      }
      // Recipes take fractions of a counted unit too (half a bun).
      var cantidad = leerCantidadPY(e.cantidad.value, c.unidad === "unidad" ? "decimal" : c.unidad);
      if (cantidad.vacio) {
        e.error.textContent = "Escribí cuánto lleva.";
        return;
      }
      if (cantidad.error) {
        e.error.textContent = cantidad.error;
        return;
      }
      var merma = leerCantidadPY(e.merma.value, "decimal");
      if (merma.error) {
        e.error.textContent = merma.error;
        return;
      }
      var cuerpo = { cantidad_necesaria: cantidad.valor };
      cuerpo[c.tipo === "i" ? "id_ingrediente" : "id_subreceta"] = c.id;
      if (merma.valor !== undefined) cuerpo.merma_porcentaje = merma.valor;
      var nota = e.nota.value.trim();
      if (nota) cuerpo.nota = nota;
      var res = await enviar(duenio.ruta, "POST", cuerpo);
      if (!res.ok || !Array.isArray(res.datos)) {
        if (vigente(g)) e.error.textContent = motivo(res);
        else toast(motivo(res), true);
        return;
      }
      toast("Receta guardada.");
      if (duenio.alCambiar) duenio.alCambiar(res.datos.length);
      if (!vigente(g)) return;
      e.cantidad.value = "";
      e.merma.value = "";
      e.nota.value = "";
      estado.lineas = res.datos;
      dibujar(g);
    }

    return { abrir: abrir, cerrar: cerrar };
  }

  // ---- a printer's form, the stations' and the cash desk's: the alias on
  // the ticket, the kind with its address and port or its Windows queue,
  // the paper and the accents, filled from the printer's record e.
  //
  //   var f = formImpresora(e, "Cocina");   // the alias field's placeholder
  //   f.nodo; f.controles; f.cuerpo() -> {cuerpo} or {error}
  //
  // cuerpo() is the body that saves the whole form: the address and port
  // only for a network printer (the port 9100 when left empty), the queue
  // only for a Windows one.
  var PUERTO_IMPRESORA = 9100;

  function formImpresora(e, sinAlias) {
    var c = {
      alias: entrada(e.nombre_impresora),
      tipo: el("select", "input"),
      ip: entrada(e.ip, { inputMode: "decimal" }),
      puerto: entrada(e.puerto, { inputMode: "numeric" }),
      windows: entrada(e.nombre_windows),
      ancho: el("select", "input"),
      tildes: el("input")
    };
    c.alias.placeholder = sinAlias || "";
    c.tipo.appendChild(opcion("red", "En red (IP)"));
    c.tipo.appendChild(opcion("usb", "Impresora de Windows"));
    c.tipo.value = e.tipo === "usb" ? "usb" : "red";
    c.ancho.appendChild(opcion(80, "80 mm"));
    c.ancho.appendChild(opcion(58, "58 mm"));
    c.ancho.value = String(e.ancho_mm === 58 ? 58 : 80);
    c.tildes.type = "checkbox";
    c.tildes.checked = e.sin_tildes === 1;
    var nodo = el("div", "adm-campos mt-2");
    nodo.appendChild(campo("Alias en el ticket", c.alias));
    nodo.appendChild(campo("Impresora", c.tipo));
    var cIp = campo("IP", c.ip), cPuerto = campo("Puerto", c.puerto), cWindows = campo("Nombre en Windows", c.windows);
    nodo.appendChild(cIp);
    nodo.appendChild(cPuerto);
    nodo.appendChild(cWindows);
    nodo.appendChild(campo("Papel", c.ancho));
    var lt = el("label", "inline-flex items-center gap-2");
    lt.appendChild(c.tildes);
    lt.appendChild(document.createTextNode("Imprimir sin tildes"));
    nodo.appendChild(lt);
    function segunTipo() {
      var red = c.tipo.value === "red";
      cIp.hidden = !red;
      cPuerto.hidden = !red;
      cWindows.hidden = red;
    }
    c.tipo.addEventListener("change", segunTipo);
    segunTipo();

    function cuerpo() {
      var textoPuerto = c.puerto.value.trim();
      if (textoPuerto && !/^\d+$/.test(textoPuerto)) return { error: "El puerto va en números (por ejemplo 9100)." };
      var red = c.tipo.value === "red";
      var ip = c.ip.value.trim();
      return {
        cuerpo: {
          nombre_impresora: c.alias.value.trim() || null,
          tipo: c.tipo.value,
          sin_tildes: c.tildes.checked,
          ip: red ? ip || null : null,
          puerto: red && ip ? (textoPuerto ? Number(textoPuerto) : PUERTO_IMPRESORA) : null,
          nombre_windows: red ? null : c.windows.value.trim() || null,
          ancho_mm: Number(c.ancho.value) === 58 ? 58 : 80
        }
      };
    }
    return { nodo: nodo, controles: c, cuerpo: cuerpo };
  }

  // "Imprimir prueba" of a printer form with its status line: the form is
  // saved whole (PUT to rutaGuardar) before the test page goes to destino
  // ("caja" or a station's id), so what prints is what the form shows.
  function pruebaDeImpresora(form, rutaGuardar, destino) {
    var caja = el("div", "mt-2");
    var linea = el("p", "adm-nota");
    linea.setAttribute("role", "status");
    var b = boton("Imprimir prueba", "btn-ghost", function () {
      ocupado(b, async function () {
        linea.textContent = "Guardando y mandando la hoja de prueba…";
        var leido = form.cuerpo();
        if (leido.error) {
          linea.textContent = leido.error;
          return;
        }
        var guardado = await enviar(rutaGuardar, "PUT", leido.cuerpo);
        if (guardado.red) {
          linea.textContent = "Sin conexión con el programa: no se pudo probar.";
          return;
        }
        if (!guardado.ok) {
          linea.textContent = errorDe(guardado) || "No se pudo guardar";
          return;
        }
        // The test waits for the printer's answer, up to 15 s on the server.
        var res = await pedir("/api/admin/impresora/prueba", {
          method: "POST", body: JSON.stringify({ destino: destino }), timeoutMs: 30000
        });
        if (res.red) linea.textContent = "Sin conexión con el programa: no se pudo probar.";
        else if (res.ok && res.datos && typeof res.datos.mensaje === "string") linea.textContent = res.datos.mensaje;
        else linea.textContent = errorDe(res) || "No se pudo mandar la prueba";
      });
    });
    caja.appendChild(b);
    caja.appendChild(linea);
    return caja;
  }

  // A download through the session's requests (a plain link would not
  // carry the session header): the answer's body saved under its
  // Content-Disposition file name, else `nombre`.
  var LIBERAR_DESCARGA_MS = 60000;

  function nombreDeDescarga(respuesta, nombre) {
    var d = respuesta.headers.get("Content-Disposition") || "";
    // A name outside ASCII comes whole only in filename* (RFC 6266).
    var u = /filename\*\s*=\s*UTF-8''([^;\s]+)/i.exec(d);
    if (u) {
      try {
        return decodeURIComponent(u[1]);
      } catch (e) {}
    }
    var m = /filename=([^;]*)/i.exec(d);
    var n = m ? m[1].trim().replace(/^"+|"+$/g, "") : "";
    return n || nombre;
  }

  async function descargar(respuesta, nombre) {
    var datos = await respuesta.blob();
    var url = URL.createObjectURL(datos);
    var a = el("a");
    a.href = url;
    a.download = nombreDeDescarga(respuesta, nombre);
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, LIBERAR_DESCARGA_MS);
  }

  // ---- toast and modal

  var relojToast = null;
  window.toast = function (texto, error) {
    var t = $("toast");
    if (!t) return;
    t.textContent = texto === undefined || texto === null ? "" : String(texto);
    t.classList.toggle("adm-toast-error", !!error);
    t.hidden = false;
    // Shown again, it goes above whatever dialog opened since.
    if (typeof t.showPopover === "function") {
      try {
        if (t.matches(":popover-open")) t.hidePopover();
        t.showPopover();
      } catch (e) {}
    }
    if (relojToast) clearTimeout(relojToast);
    relojToast = setTimeout(function () {
      relojToast = null;
      try { if (t.matches(":popover-open")) t.hidePopover(); } catch (e) {}
      t.hidden = true;
    }, DURACION_TOAST_MS);
  };

  // The page's one modal: a title, a body the caller builds and its
  // buttons. abrirModal({eyebrow, titulo, cuerpo: Node, acciones:
  // [{texto, clase, id, alTocar(modal)}], alCerrar}) -> {dialogo, cuerpo,
  // cerrar}. An action that answers a promise keeps its button busy until
  // it settles; opening another modal replaces this one.
  var modalActual = null;
  window.abrirModal = function (o) {
    var opciones = o || {};
    var d = $("modalAdmin");
    if (modalActual) modalActual.cerrar();
    var previo = document.activeElement;
    $("modalEyebrow").textContent = opciones.eyebrow || "";
    $("modalEyebrow").hidden = !opciones.eyebrow;
    $("modalTitulo").textContent = opciones.titulo || "";
    var cuerpo = $("modalCuerpo");
    cuerpo.replaceChildren();
    if (opciones.cuerpo) cuerpo.appendChild(opciones.cuerpo);
    var modal = {
      dialogo: d,
      cuerpo: cuerpo,
      cerrar: function () { if (d.open) d.close(); }
    };
    var acciones = $("modalAcciones");
    var volver = boton("", "kit-back");
    volver.innerHTML = ico("flecha-izquierda");
    volver.appendChild(document.createTextNode(" Volver"));
    volver.addEventListener("click", modal.cerrar);
    acciones.replaceChildren(volver);
    (opciones.acciones || []).forEach(function (a) {
      var b = boton(a.texto, a.clase || "btn-primary");
      if (a.id) b.id = a.id;
      b.addEventListener("click", function () { ocupado(b, function () { return a.alTocar(modal); }); });
      acciones.appendChild(b);
    });
    d.addEventListener("close", function alCerrar() {
      d.removeEventListener("close", alCerrar);
      if (modalActual === modal) modalActual = null;
      try { if (previo && typeof previo.focus === "function") previo.focus(); } catch (e) {}
      if (opciones.alCerrar) opciones.alCerrar();
    });
    modalActual = modal;
    d.showModal();
    var primero = cuerpo.querySelector("input, select, textarea");
    (primero || volver).focus();
    return modal;
  };

  // ---- sections and tabs

  function secciones() {
    return Array.prototype.filter.call(document.querySelectorAll("section[data-seccion]"), permitido);
  }

  function pestanas(seccion) {
    return Array.prototype.filter.call(seccion.querySelectorAll("[role=tablist] [data-pestana]"), permitido);
  }

  function dibujarMenu() {
    var lista = $("menuSecciones");
    // data-menu-roles narrows who is offered a section in the list; its
    // address still opens it for every role of data-roles.
    var ofrecidas = secciones().filter(function (s) {
      var roles = s.getAttribute("data-menu-roles");
      return !roles || roles.split(/\s+/).indexOf(miRol) >= 0;
    });
    lista.replaceChildren.apply(lista, ofrecidas.map(function (s) {
      var li = el("li");
      var a = el("a", "adm-menu-item", s.getAttribute("data-titulo"));
      a.href = "#" + s.getAttribute("data-seccion");
      a.setAttribute("data-ir", s.getAttribute("data-seccion"));
      li.appendChild(a);
      return li;
    }));
  }

  // What the address asks for, made to what this role may see: with no
  // section named, or one that is not here, the first one; the same for
  // the tab.
  function mostrar() {
    var todas = secciones();
    if (!todas.length) return;
    var pedido = DIRECCION.exec(location.hash) || [];
    var pedida = todas.filter(function (s) { return s.getAttribute("data-seccion") === pedido[1]; })[0];
    var seccion = pedida || todas[0];
    var nombre = seccion.getAttribute("data-seccion");
    var suyas = pestanas(seccion);
    var pestana = (pedida && suyas.filter(function (b) { return b.getAttribute("data-pestana") === pedido[2]; })[0]) || suyas[0];
    var idPestana = pestana ? pestana.getAttribute("data-pestana") : "";
    var detalle = pedido[1] === nombre && pedido[2] === idPestana ? pedido[3] || "" : "";
    var direccion = "#" + nombre + (idPestana ? "/" + idPestana : "") + (detalle ? "/" + detalle : "");
    if (location.hash !== direccion) history.replaceState(null, "", location.pathname + location.search + direccion);

    todas.forEach(function (s) { s.hidden = s !== seccion; });
    Array.prototype.forEach.call(document.querySelectorAll("#menuSecciones [data-ir]"), function (a) {
      if (a.getAttribute("data-ir") === nombre) a.setAttribute("aria-current", "page");
      else a.removeAttribute("aria-current");
    });
    suyas.forEach(function (b) {
      var esta = b === pestana;
      b.setAttribute("aria-selected", esta ? "true" : "false");
      b.tabIndex = esta ? 0 : -1;
    });
    // On a phone the tab bar slides: the open tab stays in sight.
    if (pestana && pestana.parentNode && pestana.parentNode.scrollWidth > pestana.parentNode.clientWidth) {
      pestana.parentNode.scrollLeft = Math.max(0, pestana.offsetLeft - pestana.parentNode.offsetLeft - 16);
    }
    Array.prototype.forEach.call(seccion.querySelectorAll("[data-panel]"), function (p) {
      p.hidden = !pestana || p.getAttribute("data-panel") !== idPestana;
    });
    $("menuAdmin").classList.remove("adm-menu-abierto");
    $("btnMenuAdmin").setAttribute("aria-expanded", "false");

    var clave = nombre + "/" + idPestana;
    var primeraVez = !abiertas.has(clave);
    abiertas.add(clave);
    (registradas[nombre] || []).forEach(function (r) {
      if (typeof r.abrir !== "function") return;
      try {
        r.abrir(idPestana, detalle, primeraVez);
      } catch (e) {
        toast(describirFalla(e), true);
      }
    });
  }

  function ir(seccion, pestana, detalle) {
    location.hash = "#" + seccion + (pestana ? "/" + pestana : "") + (detalle ? "/" + detalle : "");
  }

  function registrar(nombre, ganchos) {
    (registradas[nombre] = registradas[nombre] || []).push(ganchos || {});
  }

  // Tabs move with the arrows as well, as a tab bar does.
  document.addEventListener("click", function (e) {
    var b = e.target.closest ? e.target.closest("[role=tablist] [data-pestana]") : null;
    if (!b) return;
    var s = b.closest("section[data-seccion]");
    ir(s.getAttribute("data-seccion"), b.getAttribute("data-pestana"));
  });
  document.addEventListener("keydown", function (e) {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    var b = e.target.closest ? e.target.closest("[role=tablist] [data-pestana]") : null;
    if (!b) return;
    var s = b.closest("section[data-seccion]");
    var suyas = pestanas(s);
    var i = suyas.indexOf(b) + (e.key === "ArrowRight" ? 1 : -1);
    var otra = suyas[(i + suyas.length) % suyas.length];
    ir(s.getAttribute("data-seccion"), otra.getAttribute("data-pestana"));
    otra.focus();
  });

  // ---- who is looking

  function iniciar() {
    if (!requiereLogin()) return;
    miRol = rol();
    $("adminRol").textContent = Object.prototype.hasOwnProperty.call(ROL_LINDO, miRol) ? ROL_LINDO[miRol] : miRol || "";
    if (ROLES_DEL_PANEL.indexOf(miRol) < 0) {
      $("sinAcceso").hidden = false;
      return;
    }
    Array.prototype.forEach.call(document.querySelectorAll("[data-roles]"), function (e) {
      if (!permitido(e)) e.hidden = true;
    });
    dibujarMenu();
    window.addEventListener("hashchange", mostrar);
    mostrar();
  }

  $("btnMenuAdmin").addEventListener("click", function () {
    var abierto = $("menuAdmin").classList.toggle("adm-menu-abierto");
    this.setAttribute("aria-expanded", abierto ? "true" : "false");
  });

  // clearAuth tells the server to close the session, with a request that
  // outlives the page.
  $("btnSalir").addEventListener("click", async function () {
    var si = await confirmarDialogoPY("Salir de Administración", {
      titulo: "Salir de Administración",
      cuerpo: "Vas a necesitar tu contraseña para volver a entrar.",
      boton: "Salir"
    });
    if (!si) return;
    clearAuth();
    location.href = "/login";
  });
  $("sinAccesoSalir").addEventListener("click", function () {
    clearAuth();
    location.href = "/login";
  });

  window.Admin = {
    el: el,
    boton: boton,
    ocupado: ocupado,
    pedir: pedir,
    enviar: enviar,
    escribir: escribir,
    errorDe: errorDe,
    motivo: motivo,
    callarLectura: callarLectura,
    fallaDeCarga: fallaDeCarga,
    costo: costo,
    filas: filas,
    noCargo: noCargo,
    pintarLista: pintarLista,
    lista: lista,
    vieja: vieja,
    normalizar: normalizar,
    miles: miles,
    textoDecimal: textoDecimal,
    cuantas: cuantas,
    opcion: opcion,
    llenarSelect: llenarSelect,
    insignia: insignia,
    vacio: vacio,
    campo: campo,
    entrada: entrada,
    editarEnModal: editarEnModal,
    formDeAlta: formDeAlta,
    editorReceta: editorReceta,
    formImpresora: formImpresora,
    pruebaDeImpresora: pruebaDeImpresora,
    descargar: descargar,
    registrar: registrar,
    ir: ir,
    esAdmin: esAdmin,
    rol: function () { return miRol; },
    SIN_COSTOS: SIN_COSTOS
  };

  // Sections register their hooks while their scripts load, after this
  // one; the first tab opens once they all have.
  document.addEventListener("DOMContentLoaded", iniciar);
})();
