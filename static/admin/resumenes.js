// The summary tabs of /admin, the owner's only: the inventory's
// (#inventario/resumen: what needs attention in the store, the proposed
// minimums and suppliers of the incomplete ingredients, the ingredients
// without use) and the menu's (#menu/resumen: the dishes without sales,
// the labels no active dish carries, the dishes still sold out). Both keep
// clean-up suggestions with "Mantener". Requests, toast and roles are the
// frame's (marco.js); the sold-out list is the start section's
// (Admin.pintarAgotados). Texts from the server go in through textContent
// only.
(function () {
  "use strict";
  var A = window.Admin;
  var el = A.el;
  var boton = A.boton;
  var $ = function (id) { return document.getElementById(id); };

  var RUTAS = {
    ingredientes: "/api/admin/ingredientes",
    incompletos: "/api/admin/ingredientes/incompletos",
    sugerencias: "/api/admin/limpieza/sugerencias",
    mantener: "/api/admin/limpieza/mantener",
    conteos: "/api/admin/conteos",
    bandeja: "/api/admin/bandeja",
    productos: "/api/admin/productos"
  };
  // How long "Archivar" waits for its confirming second touch.
  var CONFIRMAR_MS = 3000;
  var FALTA = { categoria: "categoría", proveedor: "proveedor", stock_minimo: "mínimo" };

  function conUnidad(v, unidad) { return cantPY(v) + " " + unidad; }

  function fila(nombre, detalle) {
    var f = el("div", "adm-fila");
    var texto = el("div", "adm-fila-texto");
    texto.appendChild(el("span", "adm-fila-nombre", nombre));
    if (detalle) texto.appendChild(el("span", "adm-fila-detalle", detalle));
    f.appendChild(texto);
    return f;
  }

  // Notices of the tab's partial failures, one line each.
  function avisos(id, textos) {
    var caja = $(id);
    caja.replaceChildren.apply(caja, textos.map(function (t) { return el("span", "block", t); }));
    caja.hidden = !textos.length;
  }

  // ---- clean-up suggestions, in both tabs

  // The suggestions of one kind in `caja`, each with its reason, the
  // button `extra(s, fila, vaciar)` adds and "Mantener"; `o.vacia` is the
  // text of an empty card, `o.reintentar` loads the tab again.
  function pintarSugerencias(caja, res, tipo, o) {
    var vacia = o.vacia, extra = o.extra;
    if (!A.filas(res)) {
      A.noCargo(caja, "No se pudieron consultar las sugerencias.", res, o.reintentar);
      return;
    }
    var suyas = res.datos.filter(function (s) { return s.tipo === tipo; });
    function vaciar() { caja.replaceChildren(el("p", "adm-nota", vacia)); }
    if (!suyas.length) return vaciar();
    caja.replaceChildren.apply(caja, suyas.map(function (s) {
      var f = fila(s.nombre, s.motivo);
      f.setAttribute("data-sugerencia", tipo + ":" + s.id);
      var botones = el("span", "adm-linea");
      if (extra) botones.appendChild(extra(s, f, vaciar));
      var m = boton("Mantener", "btn-ghost");
      m.addEventListener("click", function () {
        A.ocupado(m, async function () {
          var r = await A.enviar(RUTAS.mantener, "POST", { tipo: s.tipo, id: s.id });
          if (!r.ok) {
            toast("No se pudo guardar. Intentá de nuevo.", true);
            return;
          }
          toast("Guardado: no se va a volver a sugerir.");
          quitar(f, caja, vaciar);
        });
      });
      botones.appendChild(m);
      f.appendChild(botones);
      return f;
    }));
  }

  function quitar(f, caja, vaciar) {
    f.remove();
    if (!caja.querySelector("[data-sugerencia]")) vaciar();
  }

  // ---- the inventory's summary

  var generacionInventario = 0;

  function propuestaDe(p) {
    var minimo = p && p.stock_minimo ? p.stock_minimo.propuesta : null;
    var proveedor = p && p.proveedor ? p.proveedor.propuesta : null;
    if ((minimo === null || minimo === undefined) && (proveedor === null || proveedor === undefined)) return null;
    return { minimo: minimo, proveedor: proveedor };
  }

  function tarjeta(clave, titulo, nota, filas, accion) {
    var t = el("article", "adm-tarjeta");
    t.setAttribute("data-tarjeta", clave);
    var cabeza = el("div", "adm-cabeza");
    cabeza.appendChild(el("h2", "adm-grupo", titulo));
    cabeza.appendChild(A.insignia(String(filas.length)));
    t.appendChild(cabeza);
    if (nota) t.appendChild(el("p", "adm-nota", nota));
    var lista = el("div", "adm-lista");
    filas.forEach(function (f) { lista.appendChild(f); });
    t.appendChild(lista);
    if (accion) t.appendChild(accion);
    return t;
  }

  // propuestas: ingredient id -> its proposal (or null); undefined while
  // they are being asked for.
  function pintarInventario(ingredientes, incompletos, conteos, propuestas) {
    var tarjetas = [];
    var bajos = ingredientes.filter(function (i) { return i.stock_minimo > 0 && i.stock_actual >= 0 && i.stock_actual <= i.stock_minimo; });
    if (bajos.length) {
      tarjetas.push(tarjeta("bajo_minimo", "Bajo el mínimo para esta noche", null, bajos.map(function (i) {
        return fila(i.nombre, "hay " + conUnidad(i.stock_actual, i.unidad_medida) + ", mínimo " + conUnidad(i.stock_minimo, i.unidad_medida));
      }), boton("Armar pedido", "btn-primary mt-2", function () { A.ir("inventario", "pedido"); })));
    }
    var negativos = ingredientes.filter(function (i) { return i.stock_actual < 0; });
    if (negativos.length) {
      tarjetas.push(tarjeta("stock_negativo", "Stock negativo", null, negativos.map(function (i) {
        return fila(i.nombre, "el sistema dice " + conUnidad(i.stock_actual, i.unidad_medida));
      })));
    }
    var esperando = (conteos || []).filter(function (c) { return c.estado === "pendiente_revision"; });
    if (esperando.length) {
      tarjetas.push(tarjeta("conteo_revision", "Conteo esperando revisión", null, esperando.map(function (c) {
        return fila("Conteo #" + c.id_sesion, ["Contó " + (c.conto || "—"), fmtFechaHora(c.fecha_apertura)].join(" · "));
      }), boton("Revisar", "btn-ghost mt-2", function () { A.ir("inventario", "conteos"); })));
    }
    var inc = incompletos || [];
    if (propuestas === undefined && inc.length) {
      tarjetas.push(tarjeta("propuestas", "Mínimo y proveedor propuestos", "Consultando las propuestas…", []));
    } else {
      var conPropuesta = inc.filter(function (i) { return propuestas && propuestas[i.id]; });
      if (conPropuesta.length) {
        tarjetas.push(tarjeta("propuestas", "Mínimo y proveedor propuestos", "Calculados con el consumo y la última compra. Se ven en la lista.",
          conPropuesta.map(function (i) {
            var p = propuestas[i.id], partes = [];
            if (p.minimo !== null && p.minimo !== undefined) partes.push("mínimo " + conUnidad(p.minimo, i.unidad_medida));
            if (p.proveedor) partes.push("proveedor " + p.proveedor.proveedor);
            var f = fila(i.nombre, partes.join(" · "));
            f.setAttribute("data-propuesta", String(i.id));
            return f;
          })));
      }
    }
    if (inc.length) {
      tarjetas.push(tarjeta("incompletos", "Ingredientes incompletos", "Sin categoría, proveedor o mínimo. Funcionan igual: completarlos mejora el pedido.",
        inc.map(function (i) {
          var falta = (Array.isArray(i.falta) ? i.falta : []).map(function (x) { return FALTA[x] || x; });
          return fila(i.nombre, "falta " + falta.join(", "));
        })));
    }
    var caja = $("resumenInvCaja");
    if (!tarjetas.length) {
      caja.replaceChildren(A.vacio("Nada pide atención en el depósito ahora mismo."));
      return;
    }
    var grilla = el("div", "adm-salud");
    tarjetas.forEach(function (t) { grilla.appendChild(t); });
    caja.replaceChildren(grilla);
  }

  async function cargarInventario() {
    var g = ++generacionInventario;
    var r = await Promise.all([A.lista(RUTAS.ingredientes, true), A.pedir(RUTAS.incompletos), A.pedir(RUTAS.sugerencias),
                               A.pedir(RUTAS.conteos)]);
    if (g !== generacionInventario) return;
    var ing = r[0], inc = A.filas(r[1]), sug = r[2], con = A.filas(r[3]);
    var fallas = inc && A.filas(sug) && con ? [] : ["No se pudo consultar todo el resumen del inventario."];
    avisos("resumenInvAviso", fallas);
    pintarSugerencias($("ingredientesSinUso"), sug, "ingrediente", { vacia: "Nada más para revisar.", reintentar: cargarInventario });
    if (!A.filas(ing)) {
      A.noCargo($("resumenInvCaja"), "No se pudieron cargar los ingredientes.", ing, cargarInventario);
      return;
    }
    pintarInventario(ing.datos, inc, con, inc && inc.length ? undefined : {});
    if (!inc || !inc.length) return;

    // One request per incomplete ingredient, all at once.
    var propuestas = {};
    var respuestas = await Promise.all(inc.map(function (i) {
      return A.pedir("/api/admin/ingredientes/" + i.id + "/propuestas");
    }));
    if (g !== generacionInventario) return;
    var fallo = false;
    respuestas.forEach(function (res, k) {
      var i = inc[k];
      if (!res.ok || !res.datos) {
        fallo = true;
        toast("No se pudo consultar la propuesta de " + i.nombre, true);
        propuestas[i.id] = null;
        return;
      }
      propuestas[i.id] = propuestaDe(res.datos);
    });
    if (fallo) avisos("resumenInvAviso", fallas.concat(["No se pudieron consultar todas las propuestas."]));
    pintarInventario(ing.datos, inc, con, propuestas);
  }

  // ---- the menu's summary

  var generacionMenu = 0;

  // The suggestions of dishes "sin ventas en 2 meses" look two months back;
  // a dish made minutes ago has no sale either. While the restaurant's own
  // history is shorter than that window they say nothing, and the card
  // says since when the system sells.
  var MESES_SIN_VENTAS = 2;
  var CUBO = "/api/admin/cubo?medidas=tickets&orden=";

  // aaaa-mm-dd plus (or minus) whole months, as a calendar counts them.
  function masMeses(iso, n) {
    var p = iso.split("-").map(Number);
    var d = new Date(Date.UTC(p[0], p[1] - 1 + n, p[2]));
    return d.toISOString().slice(0, 10);
  }
  function fechaPY(iso) { return iso.slice(8, 10) + "/" + iso.slice(5, 7) + "/" + iso.slice(0, 4); }

  // The day of the first sale ({dia}, {dia: null} without any sale) or
  // {falla: res}: the first month with sales, then its first day.
  async function primeraVenta() {
    var meses = await A.pedir(CUBO + "mes:asc&dimensiones=mes");
    if (!meses.ok || !meses.datos || !Array.isArray(meses.datos.filas)) return { falla: meses };
    if (!meses.datos.filas.length) return { dia: null };
    var mes = meses.datos.filas[0].mes;
    var dias = await A.pedir(CUBO + "dia:asc&dimensiones=dia&f.mes=" + encodeURIComponent(mes));
    if (!dias.ok || !dias.datos || !Array.isArray(dias.datos.filas) || !dias.datos.filas.length) return { falla: dias };
    return { dia: String(dias.datos.filas[0].dia) };
  }

  // Whether the window of the dishes' suggestions reaches before the first
  // sale: then what the card says instead of the suggestions.
  function historiaCorta(desde) {
    if (desde.dia === null) {
      return "Todavía no hay ventas: los platos sin ventas aparecen cuando el sistema lleve " + MESES_SIN_VENTAS + " meses vendiendo.";
    }
    var inicioVentana = masMeses(diaPY(), -MESES_SIN_VENTAS);
    if (desde.dia <= inicioVentana) return null;
    return "El sistema vende desde el " + fechaPY(desde.dia) + ": los platos sin ventas en " + MESES_SIN_VENTAS +
      " meses aparecen a partir del " + fechaPY(masMeses(desde.dia, MESES_SIN_VENTAS)) + ".";
  }

  // "Archivar" asks "¿Confirmar?" on its first touch and goes back to
  // itself after 3 s; the second touch within them archives the dish.
  function archivar(s, f, vaciar) {
    var b = boton("Archivar", "btn-ghost");
    var reloj = null;
    b.addEventListener("click", function () {
      if (!reloj) {
        b.textContent = "¿Confirmar?";
        reloj = setTimeout(function () {
          reloj = null;
          b.textContent = "Archivar";
        }, CONFIRMAR_MS);
        return;
      }
      clearTimeout(reloj);
      reloj = null;
      b.textContent = "Archivar";
      A.ocupado(b, async function () {
        var res = await A.escribir(RUTAS.productos + "/" + s.id, "DELETE");
        if (!res.ok) return;
        A.vieja(RUTAS.productos);
        toast(res.datos && res.datos.borrado === true ? "Se borró «" + s.nombre + "»." : "«" + s.nombre + "» quedó archivado.");
        quitar(f, f.parentNode, vaciar);
      });
    });
    return b;
  }

  async function cargarMenu() {
    var g = ++generacionMenu;
    var r = await Promise.all([A.pedir(RUTAS.sugerencias), A.pedir(RUTAS.bandeja), primeraVenta()]);
    if (g !== generacionMenu) return;
    var sug = r[0], bandeja = r[1], desde = r[2];
    var sinVentas = $("platosSinVentas");
    if (desde.falla) {
      A.noCargo(sinVentas, "No se pudo consultar desde cuándo vende el sistema.", desde.falla, cargarMenu);
    } else if (historiaCorta(desde)) {
      sinVentas.replaceChildren(el("p", "adm-nota", historiaCorta(desde)));
    } else {
      pintarSugerencias(sinVentas, sug, "producto", { vacia: "Nada más para revisar.", extra: archivar, reintentar: cargarMenu });
    }
    pintarSugerencias($("etiquetasSinUso"), sug, "etiqueta", { vacia: "Nada más para revisar.", reintentar: cargarMenu });
    var caja = $("menuAgotados");
    if (!bandeja.ok || !bandeja.datos) A.noCargo(caja, "No se pudieron consultar los platos agotados.", bandeja, cargarMenu);
    else A.pintarAgotados(caja, bandeja.datos.agotados, cargarMenu);
  }

  A.registrar("inventario", {
    abrir: function (pestana) {
      if (pestana === "resumen") cargarInventario();
    }
  });
  A.registrar("menu", {
    abrir: function (pestana) {
      if (pestana === "resumen") cargarMenu();
    }
  });
})();
