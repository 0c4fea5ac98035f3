// Análisis of /admin ("¿Cómo voy?", #analisis/{resumen,ventas,costo,
// ganancia,rendimiento}): a period chosen in the header and, when asked,
// what changed against another one, from the comparison routes and the
// reports beside them; and the menu summary's "Margen en baja" card. The
// browser only adds what the routes leave to it: discounts with
// cancellations, purchases, real minus theoretical cost. Requests, toast
// and roles are the frame's (marco.js); server texts go in through
// textContent only.
//
// The screen's state stays in the page's globals below (_an...), where
// the page tests read it.
var _anTab = "resumen";
var _anTipo = "mes";
var _anDesde = "";
var _anHasta = "";
var _anComparar = false;
var _anModo = "espejo";
var _anCDesde = "";
var _anCHasta = "";
var _anDim = { ventas: "tiempo", costo: "ingrediente", ganancia: "plato", rendimiento: "persona" };

// The query of every comparison request, in its fixed order, with the
// request's own arguments (those with a value) after it; `modo` forces
// the mode whatever the header says.
function _anQS(extra, modo) {
  var q = [["tipo", _anTipo]];
  if (_anTipo === "rango" && _anDesde && _anHasta) q.push(["desde", _anDesde], ["hasta", _anHasta]);
  modo = modo || (_anComparar ? _anModo : "espejo");
  q.push(["modo", modo]);
  if (modo === "elegido" && _anCDesde && _anCHasta) q.push(["c_desde", _anCDesde], ["c_hasta", _anCHasta]);
  Object.keys(extra || {}).forEach(function (k) {
    var v = extra[k];
    if (v !== null && v !== undefined && v !== "") q.push([k, String(v)]);
  });
  return q.map(function (p) { return encodeURIComponent(p[0]) + "=" + encodeURIComponent(p[1]); }).join("&");
}

var _AN_UNO = new Intl.NumberFormat("es-PY", { minimumFractionDigits: 1, maximumFractionDigits: 1 });
var _AN_DOS = new Intl.NumberFormat("es-PY", { maximumFractionDigits: 2 });

function _anHay(v) { return typeof v === "number" && isFinite(v); }

// A value by its unit; no value is "—", never 0.
function _anFmtValor(v, unidad) {
  if (!_anHay(v)) return "—";
  if (unidad === "Gs." || unidad === "Gs./día") return gs(v);
  if (unidad === "%") return _AN_UNO.format(v) + "%";
  if (unidad === "min") {
    var s = Math.round(v * 60);
    var m = Math.floor(s / 60);
    s -= m * 60;
    return m + " min " + (s < 10 ? "0" : "") + s + " s";
  }
  // "u" marks a count (accounts charged, lines, calls): the number says it.
  return _AN_DOS.format(v) + (unidad && unidad !== "u" ? " " + unidad : "");
}

function _anConSigno(v) { return (v >= 0 ? "+" : "") + _AN_UNO.format(v); }

// The variation of a compared value: a margin in percentage points (never
// times 100), else the relative change, else why there is none.
function _anVarTexto(l) {
  if (!l) return "—";
  if (_anHay(l.dif_pp)) return _anConSigno(l.dif_pp) + " p.p.";
  if (_anHay(l.var_pct)) return _anConSigno(l.var_pct * 100) + "%";
  if (typeof l.motivo_sin_pct === "string" && l.motivo_sin_pct) return l.motivo_sin_pct;
  return "—";
}

// One request of the screen: the answer's data, or null after the toast
// with `mensaje` (none when o.callar, or for a read refused with 403 when
// o.callar403).
async function _anJson(ruta, mensaje, o) {
  var res = await Admin.pedir(ruta);
  if (res.ok && res.datos !== null) return res.datos;
  var opciones = o || {};
  if (!opciones.callar && !(opciones.callar403 && res.estado === 403)) toast(mensaje, true);
  return null;
}

(function () {
  "use strict";
  var A = window.Admin;
  var el = A.el;
  var $ = function (id) { return document.getElementById(id); };

  var PANEL = { resumen: "panelAnResumen", ventas: "panelAnVentas", costo: "panelAnCosto", ganancia: "panelAnGanancia",
                rendimiento: "panelAnRendimiento" };
  var DIMENSIONES = {
    ventas: ["tiempo", "mesa", "persona", "plato", "estacion", "turno"],
    costo: ["ingrediente", "tiempo", "plato", "estacion"],
    ganancia: ["plato", "estacion", "turno"],
    rendimiento: ["persona", "estacion", "turno", "mesa", "plato"]
  };
  var ETIQUETA_DIM = { tiempo: "Tiempo", mesa: "Mesa", persona: "Personal", plato: "Plato", estacion: "Estación", turno: "Turno",
                       ingrediente: "Ingrediente" };
  var COSTOS = ["costo_teorico", "costo_real", "costo_teorico_medio", "costo_real_medio", "utilidad_bruta", "utilidad_bruta_real",
                "utilidad_bruta_teorica", "margen_pct"];
  var RENDIMIENTO = {
    persona: [["llamado-atendido", "Del llamado del cliente a la atención", [["cantidad", "Cantidad"], ["promedio_min", "Promedio"]]],
              ["listo-entregado", "Del plato listo a la entrega", [["cantidad", "Cantidad"], ["promedio_min", "Promedio"]]]],
    estacion: [["rendimiento-estacion", "Por estación", [["lineas", "Líneas"], ["apuros", "Apuros"], ["agotados", "Agotados"],
                                                         ["tardanza_promedio_min", "Tardanza"]]]],
    turno: [["rendimiento-turno", "Por turno", [["apuros", "Apuros"], ["llamado_atendido_promedio_min", "Del llamado a la atención"]]]],
    mesa: [["permanencia-mesa", "Permanencia", [["ocupaciones", "Ocupaciones"], ["permanencia_promedio_min", "Permanencia media"]]],
           ["llamados-mesa", "Llamados", [["llamados", "Llamados"], ["atendidos", "Atendidos"]]]],
    plato: [["agotados", "Agotados", [["veces", "Veces"]]],
            ["tardanza", "Tardanza", [["lineas", "Líneas"], ["promedio_min", "Tardanza promedio"]]],
            ["apuros", "Apuros (por plato y franja)", [["apuros", "Apuros"]]]]
  };
  var CORTE_VENTAS = { mesa: "ventas-mesa", persona: "ventas-persona", estacion: "ventas-estacion", turno: "ventas-turno" };
  var NOTA_COSTO_REAL = "Costo real/u reparte entre los platos lo que cada ingrediente se desvió entre dos conteos, al costo de hoy: " +
    "no mide cada plato por separado y cambia si cambia el precio de compra. Con «—», faltan conteos, receta o ventas en el período.";
  var OCULTO = "Oculto para Gerencia";
  // Today as the restaurant's calendar has it.
  var HOY = new Intl.DateTimeFormat("es-PY", { timeZone: "America/Asuncion", day: "2-digit", month: "2-digit", year: "numeric" });

  var generacion = {};   // tab -> the number of its newest load

  // Whether a manager may see costs is the owner's switch «Gerencia puede
  // ver costos»: read once, before the first tab draws. A failed read
  // counts as not allowed (the server withholds the figures anyway) and is
  // read again on the next load.
  var permisoCostos = null;   // the promise of the switch, for gerencia
  var veCostos = false;

  function leerPermisoCostos() {
    if (A.rol() !== "gerencia") return Promise.resolve(true);
    if (!permisoCostos) {
      permisoCostos = A.pedir("/api/config").then(function (res) {
        if (!res.ok || !res.datos || typeof res.datos !== "object") {
          permisoCostos = null;
          return false;
        }
        return res.datos.gerencia_ve_costos === 1 || res.datos.gerencia_ve_costos === true;
      });
    }
    return permisoCostos;
  }

  function sinCostos() { return A.rol() === "gerencia" && !veCostos; }
  function ruta(base, extra, modo) { return base + "?" + _anQS(extra, modo); }
  function comp(clave) { return "/api/admin/comparacion/" + clave; }
  function filasDe(d) { return d && Array.isArray(d.filas) ? d.filas : Array.isArray(d) ? d : []; }
  function sumar(lista, clave) {
    return lista.reduce(function (s, f) { return s + (_anHay(f[clave]) ? f[clave] : 0); }, 0);
  }
  function linea(d, clave) {
    return filasDe(d).filter(function (l) { return l.clave === clave; })[0] || null;
  }
  function de(l, k) { return l && _anHay(l[k]) ? l[k] : null; }

  // ---- pieces

  function nota(texto) { return el("p", "adm-nota", texto); }

  function bloque(titulo, subtitulo) {
    var b = el("div", "adm-bloque");
    if (titulo) b.appendChild(el("h3", "", titulo));
    if (subtitulo) b.appendChild(nota(subtitulo));
    return b;
  }

  function fallaDelTab(tab, texto) {
    var caja = el("div", "adm-falla");
    caja.setAttribute("role", "alert");
    caja.appendChild(el("p", "", texto));
    caja.appendChild(A.boton("Reintentar", "btn-ghost", function () { cargar(tab); }));
    return caja;
  }

  function colorDe(v) { return !_anHay(v) || v === 0 ? "" : v > 0 ? "an-bueno" : "an-malo"; }

  function celdaVariacion(l) {
    var td = el("td", "adm-num");
    var t = _anVarTexto(l);
    if (l && !_anHay(l.dif_pp) && !_anHay(l.var_pct) && l.motivo_sin_pct) td.appendChild(el("span", "an-motivo", t));
    else td.textContent = t;
    td.setAttribute("data-var", "");
    return td;
  }

  // A figure card: the value of A, while comparing "vs" B and the change.
  function tarjetaCifra(clave, etiqueta, l, notaTexto, oculto) {
    var t = el("article", "adm-tarjeta");
    t.setAttribute("data-cifra", clave);
    t.appendChild(el("p", "adm-nota", etiqueta));
    if (oculto) {
      t.appendChild(el("p", "an-valor an-oculto", OCULTO));
      return t;
    }
    var unidad = l ? l.unidad : "Gs.";
    t.appendChild(el("p", "an-valor", _anFmtValor(de(l, "a"), unidad)));
    if (_anComparar && l) {
      t.appendChild(el("p", "adm-nota", "vs " + _anFmtValor(de(l, "b"), unidad)));
      t.appendChild(el("p", colorDe(de(l, "dif")), _anVarTexto(l)));
    }
    if (notaTexto) t.appendChild(nota(notaTexto));
    return t;
  }

  function tarjetas(lista) {
    var g = el("div", "an-tarjetas");
    lista.forEach(function (t) { g.appendChild(t); });
    return g;
  }

  // A compared value the page builds itself, from two sums.
  function comparadoDe(a, b) {
    var l = { a: a, b: b, unidad: "Gs." };
    if (_anHay(a) && _anHay(b)) {
      l.dif = a - b;
      if (b > 0) l.var_pct = l.dif / b;
    }
    return l;
  }

  // ---- tables

  function etiquetaFila(par, semanal) {
    var f = par.fila_a || par.fila_b || {};
    if (semanal) return (f.semana_desde || "") + "–" + (f.semana_hasta || "");
    if (f.plato && f.franja) return f.plato + " · " + f.franja;
    var k = ["usuario", "mesa", "estacion", "plato", "ingrediente", "cajero", "franja"].filter(function (x) {
      return f[x] !== null && f[x] !== undefined && f[x] !== "";
    })[0];
    return k ? String(f[k]) : "—";
  }

  function esOculto(clave, l) {
    return COSTOS.indexOf(clave) >= 0 && ((l && l.oculto === true) || sinCostos());
  }

  // A table of compared rows: fixed columns first (each [heading, fn(row)
  // -> text]), then per measure [key, heading] its value and, while
  // comparing, the comparison, the difference and (unless o.sinVariacion)
  // the variation.
  function tablaComparada(fijas, medidas, filas, o) {
    var opciones = o || {};
    var conVar = _anComparar && !opciones.sinVariacion;
    var porMedida = _anComparar ? (conVar ? 4 : 3) : 1;
    var tabla = el("table", "adm-tabla");
    var cab = el("tr");
    fijas.forEach(function (c) { cab.appendChild(el("th", "", c[0])); });
    medidas.forEach(function (m) {
      cab.appendChild(el("th", "adm-num", m[1] + (_anComparar && !opciones.sinActual ? " · ACTUAL" : "")));
      if (_anComparar) {
        cab.appendChild(el("th", "adm-num", "COMPARACIÓN"));
        cab.appendChild(el("th", "adm-num", "DIFERENCIA"));
        if (conVar) cab.appendChild(el("th", "adm-num", "VARIACIÓN"));
      }
    });
    var thead = el("thead");
    thead.appendChild(cab);
    tabla.appendChild(thead);
    var cuerpo = el("tbody");
    filas.forEach(function (f) {
      var tr = el("tr");
      fijas.forEach(function (c) { tr.appendChild(el("td", "", c[1](f))); });
      medidas.forEach(function (m) {
        var l = f[m[0]];
        if (esOculto(m[0], l)) {
          var td = el("td", "an-oculto", OCULTO);
          td.colSpan = porMedida;
          tr.appendChild(td);
          return;
        }
        var unidad = l ? l.unidad : undefined;
        tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "a"), unidad)));
        if (!_anComparar) return;
        tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "b"), unidad)));
        if (conVar) {
          tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "dif"), unidad)));
          tr.appendChild(celdaVariacion(l));
        } else if (_anHay(de(l, "dif"))) {
          tr.appendChild(el("td", "adm-num", _anFmtValor(l.dif, unidad)));
        } else {
          var sin = el("td", "adm-num");
          if (l && l.motivo_sin_pct) sin.appendChild(el("span", "an-motivo", l.motivo_sin_pct));
          else sin.textContent = "—";
          tr.appendChild(sin);
        }
      });
      cuerpo.appendChild(tr);
    });
    tabla.appendChild(cuerpo);
    var caja = el("div", "adm-desliza");
    caja.appendChild(tabla);
    return caja;
  }

  function tablaCorte(d, medidas, claveCorte) {
    var caja = el("div");
    caja.setAttribute("data-corte", claveCorte);
    var filas = filasDe(d);
    if (!filas.length) {
      caja.appendChild(A.vacio("Sin datos en este período."));
    } else {
      var semanal = /-semanal$/.test(claveCorte);
      caja.appendChild(tablaComparada([[semanal ? "Semana" : "", function (p) { return etiquetaFila(p, semanal); }]], medidas, filas));
    }
    var ex = d && d.excluidas;
    if (ex && ((ex.a || 0) > 0 || (ex.b || 0) > 0)) {
      caja.appendChild(nota((ex.a || 0) + " (A) / " + (ex.b || 0) + " (B) fila(s) sin contar: " + (d.motivo_exclusion || "")));
    }
    return caja;
  }

  var MEDIDAS_PLATO = {
    ventas: [["vendido", "Vendido"], ["unidades", "Unidades"]],
    costo: [["costo_teorico_medio", "Costo teórico/u"], ["costo_real_medio", "Costo real/u"], ["precio_medio", "Precio"]],
    ganancia: [["utilidad_bruta", "Utilidad bruta"], ["utilidad_bruta_real", "Utilidad bruta real"], ["margen_pct", "Margen"]]
  };

  function tablaPlatos(d, tab) {
    var caja = el("div");
    caja.setAttribute("data-tabla", "plato");
    var filas = filasDe(d);
    if (!filas.length) {
      caja.appendChild(A.vacio("Sin ventas en este período."));
      return caja;
    }
    caja.appendChild(tablaComparada([["Plato", function (f) { return f.plato || "—"; }], ["Estado", function (f) { return f.estado || ""; }]],
                                    MEDIDAS_PLATO[tab], filas));
    if (tab === "costo") caja.appendChild(nota(NOTA_COSTO_REAL));
    return caja;
  }

  function tablaIngredientes(d) {
    var caja = el("div");
    caja.setAttribute("data-tabla", "ingrediente");
    var filas = filasDe(d);
    if (!filas.length) {
      caja.appendChild(A.vacio("Sin ingredientes usados en este período."));
      return caja;
    }
    caja.appendChild(tablaComparada([["Ingrediente", function (f) { return f.ingrediente || "—"; }]],
      [["uso_teorico", "Uso teórico"], ["uso_real", "Uso real"], ["costo_teorico", "Costo teórico"], ["costo_real", "Costo real"],
       ["merma_declarada", "Merma declarada"], ["diferencia_de_conteo", "Diferencia de conteo"]], filas,
      { sinVariacion: true, sinActual: true }));
    return caja;
  }

  // ---- charts, drawn here as SVG

  var SVG = "http://www.w3.org/2000/svg";
  function svg(nombre, atributos, texto) {
    var e = document.createElementNS(SVG, nombre);
    Object.keys(atributos || {}).forEach(function (k) { e.setAttribute(k, String(atributos[k])); });
    if (texto !== undefined) e.textContent = texto;
    return e;
  }
  var MILLON = 1e6;
  function millones(v, decimales) {
    return new Intl.NumberFormat("es-PY", { minimumFractionDigits: decimales, maximumFractionDigits: decimales }).format(v / MILLON);
  }

  function graficoSemanal(d) {
    var filas = filasDe(d);
    var a = filas.map(function (p) { return de(p.vendido, "a"); });
    var b = filas.map(function (p) { return de(p.vendido, "b"); });
    var card = el("article", "adm-tarjeta an-grafico");
    card.setAttribute("data-grafico", "semanal");
    card.appendChild(el("h3", "adm-grupo", "Ventas de cada semana"));
    card.appendChild(nota(_anComparar ? "Línea llena: este período · línea de rayas: con lo que comparás"
                                      : "Este período, semana por semana · en millones de Gs."));
    var con = a.concat(_anComparar ? b : []).filter(_anHay);
    if (!a.some(function (v) { return _anHay(v) && v !== 0; }) && !(_anComparar && b.some(function (v) { return _anHay(v) && v !== 0; }))) {
      card.appendChild(A.vacio("Todavía no hay semanas con ventas en este período."));
      return card;
    }
    var max = Math.max.apply(null, con.concat([1]));
    var W = 600, H = 220, M = 40, n = filas.length;
    var x = function (i) { return M + (n > 1 ? i * (W - 2 * M) / (n - 1) : (W - 2 * M) / 2); };
    var y = function (v) { return H - M - (v / max) * (H - 2 * M); };
    var s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", "aria-label": "Ventas de cada semana" });
    s.appendChild(svg("text", { x: 0, y: M - 8, "font-size": 12, "data-eje": "y" }, millones(max, 1) + " M"));
    function serie(valores, rayas, clase) {
      var puntos = [];
      valores.forEach(function (v, i) { if (_anHay(v)) puntos.push(x(i) + "," + y(v)); });
      var attrs = { points: puntos.join(" "), fill: "none", stroke: rayas ? "#8A7A63" : "#A45C42", "stroke-width": 2, "data-serie": clase };
      if (rayas) attrs["stroke-dasharray"] = "6 4";
      s.appendChild(svg("polyline", attrs));
    }
    serie(a, false, "a");
    if (_anComparar) serie(b, true, "b");
    a.forEach(function (v, i) {
      if (_anHay(v)) s.appendChild(svg("text", { x: x(i), y: y(v) - 6, "font-size": 11, "text-anchor": "middle", "data-punto": i },
                                       "Gs. " + millones(v, 2) + " M"));
      s.appendChild(svg("text", { x: x(i), y: H - M + 16, "font-size": 11, "text-anchor": "middle", "data-eje": "x" }, "Sem " + (i + 1)));
    });
    card.appendChild(s);
    return card;
  }

  function graficoDiario(diasA, diasB) {
    var card = el("article", "adm-tarjeta an-grafico");
    card.setAttribute("data-grafico", "diario");
    card.appendChild(el("h3", "adm-grupo", "Ventas por día"));
    var a = diasA || [];
    var dos = _anComparar && diasB && diasB.length === a.length;
    var valores = a.map(function (p) { return _anHay(p.total) ? p.total : 0; });
    var valoresB = dos ? diasB.map(function (p) { return _anHay(p.total) ? p.total : 0; }) : [];
    var max = Math.max.apply(null, valores.concat(valoresB).concat([0]));
    var W = 600, H = 200, M = 24, n = a.length || 1;
    var ancho = (W - 2 * M) / n;
    var s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img", "aria-label": "Ventas por día" });
    var alto = function (v) { return max > 0 ? (v / max) * (H - 2 * M) : 0; };
    var cada = Math.ceil(a.length / 12) || 1;
    a.forEach(function (p, i) {
      var w = dos ? ancho * 0.4 : ancho * 0.8;
      s.appendChild(svg("rect", { x: M + i * ancho + ancho * 0.1, y: H - M - alto(valores[i]), width: w, height: alto(valores[i]),
                                  fill: "#A45C42", "data-barra": "a" }));
      if (dos) s.appendChild(svg("rect", { x: M + i * ancho + ancho * 0.5, y: H - M - alto(valoresB[i]), width: w, height: alto(valoresB[i]),
                                           fill: "#CBBB9F", "data-barra": "b" }));
      if (i % cada === 0 || i === a.length - 1) {
        s.appendChild(svg("text", { x: M + i * ancho + ancho / 2, y: H - M + 14, "font-size": 10, "text-anchor": "middle", "data-eje": "x" },
                          String(p.dia)));
      }
    });
    card.appendChild(s);
    card.appendChild(nota("Máximo: " + gs(max) + (dos ? "" : " · una sola serie (Actual)")));
    return card;
  }

  function mejoresDias(diasA) {
    var b = bloque("Los mejores días", "Ordenados por lo vendido ese día.");
    b.setAttribute("data-bloque", "mejores-dias");
    var mejores = (diasA || []).filter(function (p) { return _anHay(p.total) && p.total > 0; })
      .sort(function (x, y) { return y.total - x.total; }).slice(0, 4);
    if (!mejores.length) b.appendChild(A.vacio("Todavía no hay días con ventas."));
    mejores.forEach(function (p) {
      var f = el("div", "adm-linea");
      f.appendChild(el("span", "", String(p.dia)));
      f.appendChild(el("span", "adm-precio", gs(p.total)));
      b.appendChild(f);
    });
    return b;
  }

  // ---- the header

  function pintarCabecera() {
    Array.prototype.forEach.call(document.querySelectorAll("[data-an-tipo]"), function (b) {
      b.setAttribute("aria-pressed", b.getAttribute("data-an-tipo") === _anTipo ? "true" : "false");
    });
    Array.prototype.forEach.call(document.querySelectorAll("[data-an-modo]"), function (b) {
      var m = b.getAttribute("data-an-modo");
      b.setAttribute("aria-pressed", (_anComparar ? m === _anModo : m === "") ? "true" : "false");
    });
    $("anRango").hidden = _anTipo !== "rango";
    $("anElegido").hidden = !(_anComparar && _anModo === "elegido");
    $("anEyebrow").textContent = "ANÁLISIS · " + HOY.format(new Date());
  }

  function pintarPeriodos(p) {
    if (!p || !p.a) return;
    $("anRangoTexto").textContent = p.a.desde + " – " + p.a.hasta;
    $("anComparacionTexto").textContent = _anComparar && p.b ? "vs " + p.b.desde + " – " + p.b.hasta : "";
    var avisos = [p.nota, p.aviso, p.a.en_curso ? "período en curso (hasta hoy)" : null].filter(function (t) { return t; });
    $("anAviso").textContent = avisos.join(" · ");
    $("anAviso").hidden = !avisos.length;
  }

  function listo() {
    if (_anTipo === "rango" && !(_anDesde && _anHasta)) return false;
    if (_anComparar && _anModo === "elegido" && !(_anCDesde && _anCHasta)) return false;
    return true;
  }

  // ---- loading

  function verPor(tab) {
    var fila = el("div", "adm-linea mt-2");
    fila.setAttribute("data-ver-por", tab);
    fila.appendChild(el("span", "adm-nota", "Ver por"));
    DIMENSIONES[tab].forEach(function (d) {
      var b = A.boton(ETIQUETA_DIM[d], "an-chip", function () {
        _anDim[tab] = d;
        cargar(tab);
      });
      b.setAttribute("data-dim", d);
      b.setAttribute("aria-pressed", _anDim[tab] === d ? "true" : "false");
      fila.appendChild(b);
    });
    return fila;
  }

  function esqueleto(panel) {
    panel.replaceChildren(el("div", "an-esqueleto"), el("div", "an-esqueleto"), el("div", "an-esqueleto"));
    panel.setAttribute("aria-busy", "true");
  }

  async function cargar(tab) {
    var g = generacion[tab] = (generacion[tab] || 0) + 1;
    var panel = $(PANEL[tab]);
    pintarCabecera();
    if (!listo()) {
      panel.removeAttribute("aria-busy");
      panel.replaceChildren(el("p", "adm-alerta", "Elegí las dos fechas para comparar."));
      return;
    }
    esqueleto(panel);
    var vigente = function () { return generacion[tab] === g && _anTab === tab; };
    veCostos = await leerPermisoCostos();
    if (!vigente()) return;
    var nodos = await CARGAS[tab](vigente);
    if (!vigente() || !nodos) return;
    panel.removeAttribute("aria-busy");
    panel.replaceChildren.apply(panel, nodos);
  }

  // The two periods' dates for the reports beside the comparisons.
  function fechasDe(p, cual) {
    var x = p && p[cual];
    return x ? { desde: x.desde, hasta: x.hasta } : null;
  }
  function conFechas(base, f) {
    return base + "?desde=" + encodeURIComponent(f.desde) + "&hasta=" + encodeURIComponent(f.hasta);
  }

  var CARGAS = {};

  CARGAS.resumen = async function (vigente) {
    return _anComparar ? resumenComparando(vigente) : resumenSinComparar(vigente);
  };

  async function resumenComparando(vigente) {
    var r = await Promise.all([_anJson(ruta(comp("resumen")), "No se pudo consultar el resumen", { callar: true }),
                               _anJson(ruta(comp("corte/ventas-semanal")), "No se pudo consultar la serie semanal", { callar: true })]);
    if (!vigente()) return null;
    var d = r[0];
    if (!d) return [fallaDelTab("resumen", "No se pudo consultar el resumen.")];
    pintarPeriodos(d.periodos);
    var b = bloque("Qué cambió", "Ordenado por impacto en Gs. Sólo se muestra lo que supera lo habitual.");
    var grupos = [["observados", null], ["estimaciones", "Estimaciones (no se suman a lo observado)"], ["otras", "Otras métricas"]];
    var ruido = _anHay(d.dentro_del_ruido) ? d.dentro_del_ruido : 0;
    var alguna = false;
    grupos.forEach(function (gr) {
      var lista = Array.isArray(d[gr[0]]) ? d[gr[0]] : [];
      if (!lista.length) return;
      alguna = true;
      if (gr[1]) b.appendChild(el("h3", "adm-grupo", gr[1]));
      if (gr[0] === "estimaciones" && d.aviso_estimaciones) b.appendChild(nota(d.aviso_estimaciones));
      b.appendChild(tarjetas(lista.map(tarjetaCambio)));
    });
    if (!alguna) {
      b.appendChild(A.vacio(ruido !== 0 ? "Nada cambió más que el ruido habitual del local en este período."
                                        : "Sin historia suficiente para comparar este período."));
    } else if (ruido !== 0) {
      b.appendChild(nota(ruido + " métrica(s) más se mantuvieron dentro del ruido habitual."));
    }
    var nodos = [b];
    nodos.push(r[1] ? graficoSemanal(r[1]) : fallaDelTab("resumen", "No se pudo consultar la serie semanal."));
    return nodos;
  }

  function tarjetaCambio(l) {
    var t = el("article", "adm-tarjeta");
    t.setAttribute("data-cambio", l.clave || "");
    var cabeza = el("div", "adm-cabeza");
    cabeza.appendChild(el("strong", "", l.etiqueta || ""));
    var dif = de(l, "dif");
    var signo = _anHay(l.impacto_gs) ? l.impacto_gs : dif;
    var tag = !dif ? "Sin cambio" : dif > 0 ? "Subió" : "Bajó";
    cabeza.appendChild(A.insignia(tag, !dif ? "badge-muted" : signo > 0 ? "badge-success" : "badge-danger"));
    t.appendChild(cabeza);
    [["Este período", _anFmtValor(de(l, "a"), l.unidad)], ["Antes", _anFmtValor(de(l, "b"), l.unidad)], ["Variación", _anVarTexto(l)],
     ["Impacto", _anHay(l.impacto_gs) ? gs(l.impacto_gs) : _anFmtValor(dif, l.unidad)]].forEach(function (x) {
      var f = el("div", "adm-linea");
      f.appendChild(el("span", "adm-nota", x[0]));
      f.appendChild(el("span", "adm-precio", x[1]));
      t.appendChild(f);
    });
    if (l.marca) t.appendChild(nota(l.marca));
    var ver = l.ver_en_detalle;
    if (ver && ver.pestana) {
      t.appendChild(A.boton("Ver en detalle", "btn-ghost mt-2", function () {
        A.ir("analisis", ver.pestana, ver.corte || "");
      }));
    }
    return t;
  }

  async function resumenSinComparar(vigente) {
    var gan = await _anJson(ruta(comp("ganancia")), "No se pudo consultar el resumen");
    if (!vigente()) return null;
    if (!gan) return [fallaDelTab("resumen", "No se pudo consultar el resumen.")];
    pintarPeriodos(gan.periodos);
    var fa = fechasDe(gan.periodos, "a");
    var r = await Promise.all([
      _anJson(ruta(comp("corte/ticket-por-cobro")), "No se pudo consultar los cobros"),
      _anJson(conFechas("/api/admin/reporte-descuentos", fa), "No se pudieron consultar los descuentos"),
      _anJson(ruta(comp("corte/ventas-semanal")), "No se pudo consultar la serie semanal")]);
    if (!vigente()) return null;
    var b = bloque("Cómo está el período", "Sin comparar. Si querés ver qué cambió, elegí contra qué comparar.");
    var ticket = filasDe(r[0])[0];
    var desc = r[1] ? filasDe(r[1]) : null;
    var cards = [];
    var ventas = tarjetaCifra("ventas", "Ventas del período", linea(gan, "ventas"), "Lo cobrado, sin propina.");
    ventas.appendChild(apoyo("Cuentas cobradas", ticket && ticket.cobros ? _anFmtValor(de(ticket.cobros, "a"), ticket.cobros.unidad) : "—"));
    ventas.appendChild(A.boton("Ver ventas", "btn-ghost mt-2", function () { A.ir("analisis", "ventas"); }));
    cards.push(ventas);
    var descuentos = tarjetaCifra("descuentos", "Descuentos", { a: desc ? sumar(desc, "monto_descuento") : null, unidad: "Gs." },
                                  "Lo que se dejó de cobrar.");
    descuentos.appendChild(apoyo("Líneas", desc ? _anFmtValor(sumar(desc, "lineas")) : "—"));
    descuentos.appendChild(A.boton("Ver descuentos", "btn-ghost mt-2", function () { A.verDescuentos(fa); }));
    cards.push(descuentos);
    if (!sinCostos()) {
      var costo = tarjetaCifra("costo_teorico", "Costo de lo vendido", linea(gan, "costo_teorico"), "Costo teórico de las recetas.");
      costo.appendChild(A.boton("Ver costo", "btn-ghost mt-2", function () { A.ir("analisis", "costo"); }));
      cards.push(costo);
    }
    b.appendChild(tarjetas(cards));
    return [b, r[2] ? graficoSemanal(r[2]) : fallaDelTab("resumen", "No se pudo consultar la serie semanal.")];
  }

  function apoyo(etiqueta, valor) {
    var f = el("div", "adm-linea");
    f.appendChild(el("span", "adm-nota", etiqueta));
    f.appendChild(el("span", "adm-precio", valor));
    return f;
  }

  CARGAS.ventas = async function (vigente) {
    var tk = await _anJson(ruta(comp("corte/ticket-por-cobro")), "No se pudo consultar ventas");
    if (!vigente()) return null;
    if (!tk) return [fallaDelTab("ventas", "No se pudo consultar ventas.")];
    pintarPeriodos(tk.periodos);
    var fa = fechasDe(tk.periodos, "a"), fb = fechasDe(tk.periodos, "b");
    var dim = _anDim.ventas;
    var pedidos = [
      _anJson(conFechas("/api/admin/ventas-por-dia", fa), "No se pudo consultar la serie diaria"),
      _anJson(conFechas("/api/admin/ventas-por-dia", fb), "No se pudo consultar la serie diaria"),
      _anJson(conFechas("/api/admin/reporte-descuentos", fa), "No se pudieron consultar los descuentos"),
      _anJson(conFechas("/api/admin/reporte-descuentos", fb), "No se pudieron consultar los descuentos"),
      _anJson(conFechas("/api/admin/reporte-anulaciones", fa), "No se pudieron consultar las anulaciones"),
      _anJson(conFechas("/api/admin/reporte-anulaciones", fb), "No se pudieron consultar las anulaciones")];
    if (dim === "tiempo") pedidos.push(_anJson(ruta(comp("corte/ventas-semanal")), "No se pudo consultar el corte"));
    else if (dim === "plato") pedidos.push(_anJson(ruta(comp("plato")), "No se pudo consultar por plato"));
    else pedidos.push(_anJson(ruta(comp("corte/" + CORTE_VENTAS[dim])), "No se pudo consultar el corte"));
    var r = await Promise.all(pedidos);
    if (!vigente()) return null;
    var f = filasDe(tk)[0];
    var perdido = function (a, b) {
      return a && b ? sumar(filasDe(a), "monto_descuento") + sumar(filasDe(b), "monto") : null;
    };
    var dyA = comparadoDe(perdido(r[2], r[4]), perdido(r[3], r[5]));
    var dya = tarjetaCifra("descuentos_anulaciones", "Descuentos y anulaciones", dyA, "Lo que se dejó de cobrar, con motivo y quién");
    var link = el("a", "", "Ver quién, dónde y por qué");
    link.href = "#inicio/descuentos";
    link.addEventListener("click", function (e) {
      e.preventDefault();
      A.verDescuentos(fa);
    });
    dya.appendChild(link);
    var nodos = [tarjetas([
      tarjetaCifra("vendido", "Vendido", f ? f.total : null, "Sin propina"),
      tarjetaCifra("cobros", "Cobros", f ? f.cobros : null, "Cuentas cobradas"),
      tarjetaCifra("ticket_promedio", "Ticket promedio", f ? f.ticket_promedio : null, "Por cuenta, no por persona"),
      dya]), verPor("ventas")];
    var tabla = r[6];
    if (dim === "tiempo") {
      nodos.push(r[0] ? graficoDiario(filasDe(r[0]), r[1] ? filasDe(r[1]) : null) : fallaDelTab("ventas", "No se pudo consultar la serie diaria."));
      nodos.push(mejoresDias(r[0] ? filasDe(r[0]) : []));
      if (tabla) nodos.push(tablaCorte(tabla, [["vendido", "Vendido"], ["cobros", "Cobros"]], "ventas-semanal"));
    } else if (dim === "plato") {
      if (tabla) nodos.push(tablaPlatos(tabla, "ventas"));
    } else if (tabla) {
      nodos.push(tablaCorte(tabla, dim === "estacion" ? [["vendido", "Vendido"], ["unidades", "Unidades"]]
                                                      : [["vendido", "Vendido"], ["cobros", "Cobros"]], CORTE_VENTAS[dim]));
    }
    var bd = bloque("Descuentos por usuario y producto");
    bd.setAttribute("data-bloque", "descuentos");
    bd.appendChild(A.tablaDescuentos(r[2] ? filasDe(r[2]) : []));
    nodos.push(bd);
    return nodos;
  };

  function bandaGerencia(titulo, texto) {
    var b = el("div", "adm-alerta");
    b.setAttribute("data-banda", "gerencia");
    b.appendChild(el("strong", "", titulo));
    if (texto) b.appendChild(el("p", "", texto));
    b.appendChild(A.insignia("Es una decisión del local, no un error"));
    return b;
  }

  CARGAS.costo = async function (vigente) {
    if (sinCostos()) return costoGerencia(vigente);
    if (A.rol() === "gerencia") return costoGerenciaConPermiso(vigente);
    var gan = await _anJson(ruta(comp("ganancia")), "No se pudo consultar el costo");
    if (!vigente()) return null;
    if (!gan) return [fallaDelTab("costo", "No se pudo consultar el costo.")];
    pintarPeriodos(gan.periodos);
    var fa = fechasDe(gan.periodos, "a"), fb = fechasDe(gan.periodos, "b");
    var dim = _anDim.costo;
    var cortes = { ingrediente: [comp("costo-ingrediente"), "No se pudo consultar por ingrediente"],
                   tiempo: [comp("corte/costo-semanal"), "No se pudo consultar el corte"],
                   plato: [comp("plato"), "No se pudo consultar por plato"],
                   estacion: [comp("corte/costo-estacion"), "No se pudo consultar el corte"] };
    var r = await Promise.all([
      _anJson(conFechas("/api/admin/compras-periodo", fa), "No se pudieron consultar las compras"),
      _anJson(conFechas("/api/admin/compras-periodo", fb), "No se pudieron consultar las compras"),
      _anJson(conFechas("/api/admin/metricas/inflacion", fa), "No se pudo consultar lo que más aumentó"),
      _anJson(ruta(cortes[dim][0]), cortes[dim][1])]);
    if (!vigente()) return null;
    var compras = comparadoDe(r[0] && _anHay(r[0].total) ? r[0].total : null, r[1] && _anHay(r[1].total) ? r[1].total : null);
    var real = linea(gan, "costo_real");
    var cob = gan.cobertura_real || {};
    var notaReal = cob.a && _anHay(cob.a.con_dos_conteos) ? cob.a.con_dos_conteos + " ingrediente(s) con dos conteos" +
      (_anComparar && cob.b && _anHay(cob.b.con_dos_conteos) ? " (antes: " + cob.b.con_dos_conteos + ")" : "") : null;
    var nodos = [inflacion(r[2]), tarjetas([
      tarjetaCifra("compras", "Compras de mercadería", compras, null),
      tarjetaCifra("costo_teorico", "Costo teórico de lo vendido", linea(gan, "costo_teorico"), null),
      tarjetaCifra("costo_real", "Costo real de lo vendido", real, notaReal),
      tarjetaCifra("gastos_operativos", "Gastos operativos", linea(gan, "gastos_operativos"), null)]), verPor("costo")];
    var dos = el("div", "an-dos");
    var t = r[3];
    var izq = el("div");
    if (t) {
      if (dim === "ingrediente") izq.appendChild(tablaIngredientes(t));
      else if (dim === "plato") izq.appendChild(tablaPlatos(t, "costo"));
      else izq.appendChild(tablaCorte(t, [["costo_teorico", "Costo teórico"]], dim === "tiempo" ? "costo-semanal" : "costo-estacion"));
    }
    dos.appendChild(izq);
    var aparte = el("aside", "adm-tarjeta");
    aparte.setAttribute("data-aparte", "teorico-real");
    aparte.appendChild(el("h3", "adm-grupo", "Teórico contra real"));
    var teo = de(linea(gan, "costo_teorico"), "a"), rea = de(real, "a");
    aparte.appendChild(apoyo("Teórico", _anFmtValor(teo, "Gs.")));
    aparte.appendChild(apoyo("Real", _anHay(rea) ? _anFmtValor(rea, "Gs.") : "No se contó"));
    aparte.appendChild(apoyo("Diferencia", _anHay(rea) && _anHay(teo) ? _anFmtValor(rea - teo, "Gs.") : "—"));
    aparte.appendChild(nota("El real sale de los conteos; el teórico, de las recetas."));
    aparte.appendChild(A.boton("Ir a Inventario", "btn-ghost mt-2", function () { A.ir("inventario"); }));
    dos.appendChild(aparte);
    nodos.push(dos);
    return nodos;
  };

  function inflacion(d) {
    var b = el("article", "adm-tarjeta");
    b.setAttribute("data-bloque", "inflacion");
    b.appendChild(el("h3", "adm-grupo", "Lo que más aumentó de precio"));
    if (!d) {
      b.appendChild(nota("No se pudo consultar lo que más aumentó de precio."));
      return b;
    }
    var subieron = filasDe(d).filter(function (f) { return _anHay(f.variacion_pct) && f.variacion_pct > 0; }).slice(0, 5);
    if (!subieron.length) b.appendChild(nota("Ningún ingrediente subió de precio entre sus compras de este período."));
    subieron.forEach(function (f) {
      var x = el("div", "adm-linea");
      x.appendChild(el("strong", "", f.ingrediente || "—"));
      x.appendChild(el("span", "", _anFmtValor(f.precio_primera, "Gs.") + " → " + _anFmtValor(f.precio_ultima, "Gs.")));
      x.appendChild(el("span", "an-malo", _anConSigno(f.variacion_pct) + "%"));
      x.appendChild(el("span", "adm-nota", String(f.compras)));
      b.appendChild(x);
    });
    if (d.excluidas) b.appendChild(nota(d.excluidas + " ingrediente(s) con una sola compra: no hay dos precios que comparar."));
    return b;
  }

  async function costoGerencia(vigente) {
    var c = await _anJson("/api/admin/compras-periodo?dias=30", "No se pudieron consultar las compras");
    if (!vigente()) return null;
    var card = el("article", "adm-tarjeta");
    card.appendChild(el("h3", "adm-grupo", "Lo que más aumentó de precio"));
    card.appendChild(nota("Los precios de compra no se muestran en esta vista."));
    var ing = c && Array.isArray(c.ingredientes) ? c.ingredientes : [];
    if (ing.length) {
      card.appendChild(nota("Comprados en los últimos 30 días: " + ing.map(function (i) { return i.ingrediente || i.nombre || ""; }).join(", ")));
    }
    return [bandaGerencia("Los montos de costo no se muestran en esta vista",
      "El dueño dejó apagado «Gerencia puede ver costos». Por eso no aparecen precios de compra, costo de lo vendido ni gastos. " +
      "Si lo necesitás para tu trabajo, pedile al dueño que lo active en Local, en la pestaña Personal."), card,
      tarjetas([["compras", "Compras de mercadería"], ["costo_teorico", "Costo teórico de lo vendido"], ["costo_real", "Costo real de lo vendido"],
                ["gastos_operativos", "Gastos operativos"]].map(function (x) { return tarjetaCifra(x[0], x[1], null, null, true); }))];
  }

  // A manager the owner lets see costs: the comparisons are the owner's
  // routes, so the tab shows the last 30 days from what the manager may
  // read (purchases, the rise in purchase prices, the theoretical cost of
  // what was sold week by week).
  async function costoGerenciaConPermiso(vigente) {
    var r = await Promise.all([
      _anJson("/api/admin/compras-periodo?dias=30", "No se pudieron consultar las compras"),
      _anJson("/api/admin/metricas/inflacion?dias=30", "No se pudo consultar lo que más aumentó"),
      _anJson("/api/admin/metricas/costo-semanal?dias=30", "No se pudo consultar el corte")]);
    if (!vigente()) return null;
    var semanas = r[2] ? filasDe(r[2]) : null;
    var teorico = semanas ? sumar(semanas, "costo_teorico") : null;
    var b = bloque("Los últimos 30 días", "La comparación entre períodos la ve el dueño; acá están los costos de los últimos 30 días.");
    b.setAttribute("data-bloque", "gerencia-30-dias");
    b.appendChild(tarjetas([
      tarjetaCifra("compras", "Compras de mercadería", { a: r[0] && _anHay(r[0].total) ? r[0].total : null, unidad: "Gs." }, null),
      tarjetaCifra("costo_teorico", "Costo teórico de lo vendido", { a: teorico, unidad: "Gs." }, "Costo teórico de las recetas.")]));
    return [b, inflacion(r[1])];
  }

  var FUERTES = ["utilidad_bruta_teorica", "utilidad_bruta_real", "utilidad_antes_de_impuestos", "utilidad_antes_de_impuestos_real"];

  CARGAS.ganancia = async function (vigente) {
    if (sinCostos()) {
      var aparte = el("aside", "adm-tarjeta");
      aparte.appendChild(el("h3", "adm-grupo", "Margen en baja"));
      aparte.appendChild(nota("El dueño ve acá los platos cuyo margen bajó."));
      return [bandaGerencia("La ganancia y el margen no se muestran en esta vista"),
              tarjetas([tarjetaCifra("utilidad_bruta_teorica", "Ganancia bruta", null, null, true),
                        tarjetaCifra("margen", "Margen", null, null, true)]), aparte];
    }
    var dim = _anDim.ganancia;
    var porDim = { plato: [comp("plato"), "No se pudo consultar por plato"],
                   estacion: [comp("corte/ganancia-estacion"), "No se pudo consultar el corte"],
                   turno: [comp("corte/ganancia-turno"), "No se pudo consultar el corte"] };
    // The card always weighs against the previous period.
    var rutaMargen = ruta("/api/admin/menu/margen-en-baja", null, "espejo");
    var r1 = await Promise.all([_anJson(ruta(comp("ganancia")), "No se pudo consultar la ganancia"),
                                _anJson(rutaMargen, "No se pudo consultar el margen en baja")]);
    if (!vigente()) return null;
    var gan = r1[0];
    if (!gan) return [fallaDelTab("ganancia", "No se pudo consultar la ganancia.")];
    pintarPeriodos(gan.periodos);
    var tabla = await _anJson(ruta(porDim[dim][0]), porDim[dim][1]);
    if (!vigente()) return null;
    var ventas = linea(gan, "ventas"), teo = linea(gan, "costo_teorico");
    var como = el("article", "adm-tarjeta");
    como.setAttribute("data-bloque", "como-sale");
    como.appendChild(el("h3", "adm-grupo", "Cómo sale esta ganancia"));
    como.appendChild(apoyo("Ventas", _anFmtValor(de(ventas, "a"), "Gs.")));
    como.appendChild(apoyo("Costo teórico", _anFmtValor(de(teo, "a"), "Gs.")));
    if (de(linea(gan, "comisiones"), "a") === 0 && de(linea(gan, "gastos_operativos"), "a") === 0) {
      como.appendChild(nota("No hay gastos del local ni comisión de tarjeta cargados en este período."));
    }
    var nodos = [tarjetas([tarjetaCifra("utilidad_bruta_teorica", "Ganancia bruta", linea(gan, "utilidad_bruta_teorica"), null),
                           tarjetaCifra("margen", "Margen", gan.margen_bruto_pct ? Object.assign({}, gan.margen_bruto_pct, { unidad: "%" }) : null, null),
                           como]), verPor("ganancia")];
    var dos = el("div", "an-dos");
    var izq = el("div");
    if (tabla) {
      if (dim === "plato") izq.appendChild(tablaPlatos(tabla, "ganancia"));
      else izq.appendChild(tablaCorte(tabla, [["vendido", "Vendido"], ["costo_teorico", "Costo teórico"], ["utilidad_bruta_teorica", "Utilidad bruta"]],
                                      dim === "estacion" ? "ganancia-estacion" : "ganancia-turno"));
    }
    dos.appendChild(izq);
    dos.appendChild(margenEnBaja(r1[1]));
    nodos.push(dos, estadoDeResultados(gan));
    return nodos;
  };

  function margenEnBaja(d) {
    var t = el("aside", "adm-tarjeta");
    t.setAttribute("data-bloque", "margen-en-baja");
    var cabeza = el("div", "adm-cabeza");
    cabeza.appendChild(el("h3", "adm-grupo", "Margen en baja"));
    t.appendChild(cabeza);
    if (!d) {
      t.appendChild(nota("No se pudo consultar el margen en baja."));
      return t;
    }
    cabeza.appendChild(A.insignia((d.cantidad || 0) + " plato(s)"));
    t.appendChild(nota("Platos cuyo margen bajó contra el período anterior. Es la misma cuenta que ves en Menú y compara siempre con el " +
                       "período anterior, aunque arriba esté en «Sin comparar»."));
    var filas = filasDe(d).filter(function (f) { return f.margen_pct && _anHay(f.margen_pct.a) && _anHay(f.margen_pct.b); }).slice(0, 5);
    if (!filas.length) t.appendChild(nota("Ningún plato bajó de margen contra el período anterior."));
    filas.forEach(function (f) {
      var x = el("div", "adm-linea");
      x.setAttribute("data-plato", "");
      x.appendChild(el("strong", "", f.plato || "—"));
      x.appendChild(el("span", "", _anFmtValor(f.margen_pct.b, "%") + " a " + _anFmtValor(f.margen_pct.a, "%")));
      t.appendChild(x);
    });
    t.appendChild(nota("Puede ser que un ingrediente haya subido de precio desde que fijaste el del plato."));
    t.appendChild(A.boton("Revisar precios en Menú", "btn-ghost mt-2", function () { A.ir("menu"); }));
    return t;
  }

  function estadoDeResultados(gan) {
    var b = bloque("De las ventas a la ganancia");
    b.setAttribute("data-bloque", "estado-resultados");
    var t = el("table", "adm-tabla");
    var cab = el("tr");
    ["Concepto", "Actual"].concat(_anComparar ? ["Comparación", "Diferencia", "Variación"] : []).forEach(function (h, i) {
      cab.appendChild(el("th", i ? "adm-num" : "", h));
    });
    t.appendChild(cab);
    var dichos = {};
    filasDe(gan).forEach(function (l) {
      var tr = el("tr", FUERTES.indexOf(l.clave) >= 0 ? "an-fuerte" : "");
      tr.setAttribute("data-linea", l.clave || "");
      tr.appendChild(el("td", "", l.etiqueta || l.clave || ""));
      tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "a"), l.unidad)));
      if (_anComparar) {
        tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "b"), l.unidad)));
        tr.appendChild(el("td", "adm-num", _anFmtValor(de(l, "dif"), l.unidad)));
        var sinPct = !_anHay(l.dif_pp) && !_anHay(l.var_pct) && l.motivo_sin_pct;
        if (sinPct && dichos[l.motivo_sin_pct]) tr.appendChild(el("td", "adm-num", ""));
        else tr.appendChild(celdaVariacion(l));
        if (sinPct) dichos[l.motivo_sin_pct] = true;
      }
      t.appendChild(tr);
    });
    var dz = el("div", "adm-desliza");
    dz.appendChild(t);
    b.appendChild(dz);
    b.appendChild(nota((gan.impuestos || "") + ". La propina no es ingreso; se ve en el arqueo, no acá."));
    var m = el("article", "adm-tarjeta mt-2");
    m.setAttribute("data-bloque", "margen-bruto");
    m.appendChild(el("h3", "adm-grupo", "Margen bruto"));
    var teo = gan.margen_bruto_pct, real = gan.margen_bruto_real_pct;
    m.appendChild(apoyo("TEÓRICO", _anFmtValor(de(teo, "a"), "%") + (_anComparar ? " · " + _anVarTexto(teo) : "")));
    var hayReal = _anHay(de(real, "a"));
    m.appendChild(apoyo("REAL", hayReal ? _anFmtValor(real.a, "%") + (_anComparar ? " · " + _anVarTexto(real) : "") : "No se contó"));
    b.appendChild(m);
    return b;
  }

  CARGAS.rendimiento = async function (vigente) {
    var dim = _anDim.rendimiento;
    var tablas = RENDIMIENTO[dim];
    var r = await Promise.all(tablas.map(function (t) {
      return _anJson(ruta(comp("corte/" + t[0])), "No se pudo consultar el rendimiento");
    }));
    if (!vigente()) return null;
    if (r.some(function (x) { return !x; })) return [verPor("rendimiento"), fallaDelTab("rendimiento", "No se pudo consultar el rendimiento.")];
    pintarPeriodos(r[0].periodos);
    var nodos = [verPor("rendimiento")];
    tablas.forEach(function (t, i) {
      var b = bloque(t[1]);
      b.appendChild(tablaCorte(r[i], t[2], t[0]));
      nodos.push(b);
    });
    return nodos;
  };

  // ---- export

  $("anExportar").addEventListener("click", function () {
    var b = this;
    A.ocupado(b, async function () {
      var extra = { pestana: _anTab };
      if (_anTab !== "resumen") extra.corte = _anDim[_anTab];
      var r;
      try {
        r = await api(ruta(comp("exportar"), extra), { timeoutMs: 60000 });
      } catch (e) {
        r = null;
      }
      if (!r || !r.ok) {
        toast("No se pudo exportar la vista", true);
        return;
      }
      try {
        await A.descargar(r, "exportar.csv");
      } catch (e) {
        toast("No se pudo exportar la vista", true);
      }
    });
  });

  // ---- header controls

  document.addEventListener("click", function (e) {
    var t = e.target.closest ? e.target.closest("[data-an-tipo], [data-an-modo]") : null;
    if (!t) return;
    if (t.hasAttribute("data-an-tipo")) {
      _anTipo = t.getAttribute("data-an-tipo");
      _anDesde = _anHasta = "";
      $("anDesde").value = $("anHasta").value = "";
    } else {
      var m = t.getAttribute("data-an-modo");
      _anComparar = m !== "";
      if (m) _anModo = m;
    }
    cargar(_anTab);
  });
  [["anDesde", "_anDesde"], ["anHasta", "_anHasta"], ["anCDesde", "_anCDesde"], ["anCHasta", "_anCHasta"]].forEach(function (x) {
    $(x[0]).addEventListener("change", function () {
      window[x[1]] = this.value;
      cargar(_anTab);
    });
  });

  A.registrar("analisis", {
    abrir: function (pestana, detalle) {
      _anTab = pestana;
      if (detalle && DIMENSIONES[pestana] && DIMENSIONES[pestana].indexOf(detalle) >= 0) _anDim[pestana] = detalle;
      cargar(pestana);
    }
  });

  // ---- the menu summary's card

  var generacionMenu = 0;

  async function cargarMargenMenu() {
    var g = ++generacionMenu;
    var card = $("menuMargenBaja");
    var d = await _anJson("/api/admin/menu/margen-en-baja", "No se pudo consultar el margen en baja", { callar403: true });
    if (g !== generacionMenu) return;
    if (!d || !d.cantidad) {
      card.hidden = true;
      return;
    }
    var caja = $("menuMargenBajaFilas");
    caja.replaceChildren.apply(caja, filasDe(d).slice(0, 4).map(function (f) {
      var m = f.margen_pct || {};
      var x = el("div", "adm-fila");
      var texto = el("span", "adm-fila-texto", (f.plato || "—") + ": del " + _anFmtValor(m.b, "%") + " al " + _anFmtValor(m.a, "%") +
                     " (" + (_anHay(m.dif_pp) ? _anConSigno(m.dif_pp) : "—") + " p.p.)");
      x.appendChild(texto);
      x.appendChild(A.boton("Ver en Análisis", "btn-ghost", function () { A.ir("analisis", "ganancia", "plato"); }));
      return x;
    }));
    card.hidden = false;
  }

  A.registrar("menu", {
    abrir: function (pestana) {
      if (pestana === "resumen") cargarMargenMenu();
    }
  });
})();
