// The start section of /admin (#inicio/bandeja), the owner's only: "Para
// hacer hoy" with the replenishment list by supplier (its WhatsApp and call
// links, lines the owner takes out until the page is reloaded), the day's
// alerts and below-cost sales, the dishes still sold out and the reasons
// the staff wrote today; above it, the notice while the setup checklist
// finds something missing. The sold-out list is shared with the menu's
// summary (Admin.pintarAgotados). Requests, toast and roles are the
// frame's (marco.js); shortfalls and links are reposicion.js's. Texts from
// the server or typed by people go in through textContent only.
(function () {
  "use strict";
  var A = window.Admin;
  var R = window.ReposicionAdmin;
  var el = A.el;
  var boton = A.boton;
  var $ = function (id) { return document.getElementById(id); };

  var RUTA_BANDEJA = "/api/admin/bandeja";
  var RUTA_MOTIVOS = "/api/admin/motivos";
  var RUTA_PUESTA = "/api/admin/puesta-en-marcha";
  var RUTA_CONTEOS = "/api/admin/conteos";
  var RUTA_PRODUCTOS = "/api/admin/productos";

  var TXT_REARMAR = "No se pudo rearmar el mensaje de WhatsApp sin lo que sacaste. Probá de nuevo.";

  // Each alert signal's title and the name of its entity: the person the
  // amount is about.
  var SENALES = {
    descuento: { titulo: "Cobrada a un precio sin registro", entidad: "Cobrado por" },
    caja: { titulo: "Faltante de caja", entidad: "Usuario" },
    anulacion: { titulo: "Anulaciones altas", entidad: "Usuario" }
  };
  var ESTADOS_ALERTA = [["legitima", "Legítima"], ["confirmada", "Confirmada"], ["descartada", "Descartar"]];

  var Z = new Intl.NumberFormat("es-PY", { minimumFractionDigits: 1, maximumFractionDigits: 1 });

  function titulo(texto, nivel) {
    return el(nivel || "h2", "adm-grupo", texto);
  }

  // A card with its title and its counter; the body is the caller's.
  function tarjeta(id, texto, contador) {
    var t = el("article", "adm-tarjeta");
    t.id = id;
    var cabeza = el("div", "adm-cabeza");
    cabeza.appendChild(titulo(texto));
    if (contador !== undefined) cabeza.appendChild(A.insignia(contador));
    t.appendChild(cabeza);
    return t;
  }

  // ---- page state, kept until the page is reloaded

  var estado = {
    bandeja: null,            // the last inbox answer; null when it failed
    otros: null,              // the counts and dishes beside it (otrosPendientes)
    generacion: 0,
    generacionMotivos: 0,
    quitados: new Set(),      // ingredient ids taken out of the replenishment list
    enlaces: new Map(),       // supplier and remaining lines -> {pendiente} | {url} | {error}
    pedidos: {}               // supplier id -> number of its latest message request
  };

  // ---- the setup checklist's notice: each visit reads it once

  var generacionPuesta = 0;

  async function revisarPuesta() {
    var g = ++generacionPuesta;
    var res = await A.pedir(RUTA_PUESTA, { timeoutMs: 0 });
    if (g !== generacionPuesta) return;
    var aviso = $("avisoPuesta");
    if (res.ok && res.datos && res.datos.falta === false) {
      aviso.hidden = true;
      return;
    }
    $("avisoPuestaTexto").textContent = res.ok && res.datos && res.datos.falta === true
      ? "Todavía te faltan cosas para el primer día. Mirá cuáles, sin apuro."
      : "No pude comprobar qué falta para el primer día.";
    aviso.hidden = false;
  }

  // ---- what the inbox counts

  function reposicion(b) {
    var r = b && b.reposicion ? b.reposicion : {};
    return {
      proveedores: Array.isArray(r.proveedores) ? r.proveedores : [],
      sinProveedor: Array.isArray(r.sin_proveedor) ? r.sin_proveedor : []
    };
  }

  function lista(v) { return Array.isArray(v) ? v : []; }

  function cuentas(b) {
    var r = reposicion(b);
    var ingredientes = r.sinProveedor.length;
    r.proveedores.forEach(function (p) { ingredientes += lista(p.items).length; });
    return {
      hayPedido: r.proveedores.length > 0 || r.sinProveedor.length > 0,
      ingredientes: ingredientes,
      avisos: lista(b.alertas).length + lista(b.bajo_costo).length,
      agotados: R.ultimoAgotadoPorPlato(b.agotados).length
    };
  }

  function pintarInsignia(c) {
    var n = c ? (c.hayPedido ? 1 : 0) + c.avisos + c.agotados : 0;
    var s = $("bandejaInsignia");
    s.textContent = n ? String(n) : "";
    s.hidden = !n;
  }

  // Beside the inbox, what else waits on this page: the counts sent for
  // review, and the dishes on sale that go to no station (their lines are
  // printed nowhere and shown on no kitchen screen). Each is null when its
  // list did not load.
  function otrosPendientes(conteos, productos) {
    return {
      conteos: conteos ? conteos.filter(function (x) { return x.estado === "pendiente_revision"; }).length : null,
      sinEstacion: productos ? productos.filter(function (p) {
        return p.activo === 1 && p.va_a_cocina === true && (p.id_estacion === null || p.id_estacion === undefined) &&
          p.lineas_receta > 0;
      }).map(function (p) { return p.nombre_plato; }) : null
    };
  }

  function algunos(nombres) {
    var MAX = 5;
    return nombres.length <= MAX ? nombres.join(", ") : nombres.slice(0, MAX).join(", ") + " y " + (nombres.length - MAX) + " más";
  }

  function pintarResumen(c, otros) {
    var caja = $("inicioResumen");
    if (!c) {
      caja.replaceChildren();
      return;
    }
    otros = otros || { conteos: null, sinEstacion: null };
    var partes = [];
    function parte(nombre, texto, accion) {
      var t = el("div", "adm-tarjeta adm-linea");
      t.setAttribute("data-resumen", nombre);
      var d = el("div", "adm-fila-texto");
      d.appendChild(el("span", "adm-fila-nombre", nombre));
      d.appendChild(el("span", "adm-fila-detalle", texto));
      t.appendChild(d);
      if (accion) t.appendChild(accion);
      partes.push(t);
    }
    if (c.ingredientes) {
      parte("Pedido de reposición", A.cuantas(c.ingredientes, "1 ingrediente bajo el mínimo", "ingredientes bajo el mínimo"),
            boton("Armar", "btn-ghost", function () { A.ir("inventario", "pedido"); }));
    }
    if (c.avisos) parte("Avisos del día", A.cuantas(c.avisos, "1 aviso", "avisos"));
    if (c.agotados) parte("Platos agotados", c.agotados + " fuera del menú del cliente");
    if (otros.conteos) {
      parte("Conteos por revisar", A.cuantas(otros.conteos, "1 conteo esperando revisión", "conteos esperando revisión"),
            boton("Revisar", "btn-ghost", function () { A.ir("inventario", "conteos"); }));
    }
    if (otros.sinEstacion && otros.sinEstacion.length) {
      parte("Platos sin estación", algunos(otros.sinEstacion) + ": sus pedidos no se imprimen ni salen en ninguna pantalla de cocina.",
            boton("Elegir estación", "btn-ghost", function () { A.ir("menu", "productos"); }));
    }
    if (!partes.length) {
      // Nothing is called settled that could not be read.
      partes.push(el("p", "adm-nota", otros.conteos === null || otros.sinEstacion === null
        ? "No se pudo consultar todo lo pendiente." : "Nada pendiente por ahora."));
    }
    caja.replaceChildren.apply(caja, partes);
  }

  // ---- the replenishment list

  function quedan(items) {
    return lista(items).filter(function (i) { return !estado.quitados.has(i.id_ingrediente); });
  }

  // The remaining lines with a quantity to order, as the message request's
  // items.
  function itemsConCantidad(items) {
    var r = [];
    items.forEach(function (i) {
      var s = R.sugerida(i);
      if (s) r.push({ id_ingrediente: i.id_ingrediente, cantidad: A.textoDecimal(s.cantidad) });
    });
    return r;
  }

  function claveEnlace(p, items) {
    return p.id_proveedor + "|" + items.map(function (i) { return i.id_ingrediente + ":" + i.cantidad; }).join(",");
  }

  function enlaceWhatsapp(url) {
    var a = el("a", "btn-ghost", "Abrir en WhatsApp");
    a.href = url;
    a.target = "_blank";
    a.rel = "noopener noreferrer";
    a.setAttribute("data-whatsapp", "");
    return a;
  }

  // Asks for the supplier's message with what remains; only the answer to
  // its latest request is kept.
  async function rearmar(p, items, clave) {
    var id = p.id_proveedor;
    var n = estado.pedidos[id] = (estado.pedidos[id] || 0) + 1;
    estado.enlaces.set(clave, { pendiente: true });
    var res = await A.enviar(R.RUTA_MENSAJE, "POST", { id_proveedor: id, items: items });
    if (estado.pedidos[id] !== n) {
      var viejo = estado.enlaces.get(clave);
      if (viejo && viejo.pendiente) estado.enlaces.delete(clave);
      return;
    }
    var url = res.ok && res.datos ? res.datos.url_whatsapp : undefined;
    if (res.red) estado.enlaces.set(clave, { error: TXT_REARMAR });
    else if (!res.ok) estado.enlaces.set(clave, { error: A.errorDe(res) || TXT_REARMAR });
    else if (url !== null && !R.esWhatsapp(url)) estado.enlaces.set(clave, { error: R.TXT_ENLACE });
    else estado.enlaces.set(clave, { url: url });
    pintarReposicion();
  }

  // What stands where a supplier's link goes: the proposal's link while
  // none of its lines was taken out, else the one rebuilt without them.
  function lugarDelEnlace(p, restantes) {
    var caja = el("span", "adm-linea");
    caja.setAttribute("data-enlace", "");
    if (!R.esWhatsapp(p.link_whatsapp)) {
      caja.appendChild(A.insignia("sin teléfono"));
      return caja;
    }
    if (restantes.length === lista(p.items).length) {
      caja.appendChild(enlaceWhatsapp(p.link_whatsapp));
      return caja;
    }
    var items = itemsConCantidad(restantes);
    if (!items.length) {
      caja.appendChild(A.insignia("Lo que queda no tiene cantidad para pedir"));
      return caja;
    }
    var clave = claveEnlace(p, items);
    var hecho = estado.enlaces.get(clave);
    if (!hecho || hecho.pendiente) {
      caja.appendChild(A.insignia("Armando el mensaje sin lo que sacaste"));
      if (!hecho) rearmar(p, items, clave);
    } else if (hecho.error) {
      caja.appendChild(el("span", "adm-peligro", hecho.error));
      caja.appendChild(boton("Reintentar", "btn-ghost", function () {
        estado.enlaces.delete(clave);
        pintarReposicion();
      }));
    } else if (hecho.url) {
      caja.appendChild(enlaceWhatsapp(hecho.url));
    } else {
      caja.appendChild(A.insignia("sin teléfono"));
    }
    return caja;
  }

  function renglon(i) {
    var li = el("li");
    li.setAttribute("data-ingrediente", String(i.id_ingrediente));
    li.appendChild(el("span", "", "• " + i.ingrediente + ": " + R.textoFaltante(i)));
    var sacar = boton("Sacar", "btn-ghost", function () {
      estado.quitados.add(i.id_ingrediente);
      pintarReposicion();
    });
    sacar.setAttribute("aria-label", "Sacar " + i.ingrediente + " de la lista");
    li.appendChild(sacar);
    return li;
  }

  function tarjetaProveedor(nombre, restantes, cabeza) {
    var t = el("div", "adm-tarjeta");
    var arriba = el("div", "adm-cabeza");
    arriba.appendChild(el("h3", "font-semibold", nombre));
    if (cabeza) arriba.appendChild(cabeza);
    t.appendChild(arriba);
    var ul = el("ul", "adm-renglones");
    restantes.forEach(function (i) { ul.appendChild(renglon(i)); });
    t.appendChild(ul);
    return t;
  }

  function pintarReposicion() {
    var caja = $("reposicionLista");
    if (!caja || !estado.bandeja) return;
    var r = reposicion(estado.bandeja);
    if (!r.proveedores.length && !r.sinProveedor.length) {
      caja.replaceChildren(el("p", "adm-nota", "Nada bajo el mínimo."));
      return;
    }
    var tarjetas = [];
    r.proveedores.forEach(function (p) {
      var restantes = quedan(p.items);
      if (!restantes.length) return;
      var cabeza = el("span", "adm-linea");
      cabeza.appendChild(lugarDelEnlace(p, restantes));
      var numero = R.telefonoParaLlamar(p.telefono);
      if (numero) {
        var llamar = el("a", "btn-ghost", "Llamar");
        llamar.href = "tel:" + numero;
        cabeza.appendChild(llamar);
      }
      var t = tarjetaProveedor(p.proveedor, restantes, cabeza);
      t.setAttribute("data-proveedor", String(p.id_proveedor));
      tarjetas.push(t);
    });
    var sin = quedan(r.sinProveedor);
    if (sin.length) {
      var t = tarjetaProveedor("Sin proveedor asignado", sin);
      t.setAttribute("data-proveedor", "");
      tarjetas.push(t);
    }
    if (!tarjetas.length) tarjetas.push(el("p", "adm-nota", "Sacaste todo de esta lista. Vuelve a aparecer al recargar la página."));
    caja.replaceChildren.apply(caja, tarjetas);
  }

  // ---- alerts and below-cost sales

  function textoMerma(a) {
    try {
      var d = JSON.parse(a.detalle);
      if (d && typeof d.texto === "string" && d.texto) return d.texto;
    } catch (e) {}
    return "Ingrediente #" + a.id_entidad;
  }

  function resolver(a, valor, b) {
    return A.ocupado(b, async function () {
      var res = await A.enviar("/api/admin/alertas/" + a.id + "/resolver", "POST", { estado: valor });
      if (!res.ok) {
        toast("No se pudo resolver", true);
        return;
      }
      toast("Resuelta");
      await cargar();
    });
  }

  function filaAlerta(a) {
    var t = el("div", "adm-tarjeta");
    t.setAttribute("data-alerta", String(a.id));
    if (a.senal === "merma") {
      t.appendChild(el("p", "font-semibold", "Diferencia de conteo"));
      t.appendChild(el("p", "", textoMerma(a)));
      var visto = boton("Visto", "btn-ghost");
      visto.addEventListener("click", function () { resolver(a, "descartada", visto); });
      t.appendChild(visto);
      return t;
    }
    t.classList.add("adm-alerta");
    var s = SENALES[a.senal] || { titulo: String(a.senal), entidad: "" };
    t.appendChild(el("p", "font-semibold", s.titulo));
    var z = typeof a.z === "number" && isFinite(a.z) ? Z.format(Math.abs(a.z)) : "—";
    t.appendChild(el("p", "", [(s.entidad ? s.entidad + " #" : "#") + a.id_entidad, gs(a.monto_gs),
                              z + "σ fuera de lo normal"].join(" · ")));
    var botones = el("div", "adm-linea mt-2");
    ESTADOS_ALERTA.forEach(function (x) {
      var b = boton(x[1], "btn-ghost");
      b.setAttribute("data-resolver", x[0]);
      b.addEventListener("click", function () { resolver(a, x[0], b); });
      botones.appendChild(b);
    });
    t.appendChild(botones);
    return t;
  }

  function conCifra(v) { return typeof v === "number" && isFinite(v); }

  function filaBajoCosto(v) {
    var t = el("div", "adm-tarjeta");
    t.setAttribute("data-bajo-costo", "");
    t.appendChild(el("p", "font-semibold", "Vendido bajo el costo"));
    t.appendChild(el("p", "adm-fila-detalle", [v.producto, v.persona || "autor desconocido", fmtFechaHora(v.hora)].join(" · ")));
    t.appendChild(el("p", "", conCifra(v.total_aplicado) && conCifra(v.costo_linea)
      ? "Total aplicado " + gs(v.total_aplicado) + " contra costo de la línea " + gs(v.costo_linea)
      : "Esa línea no tiene costo registrado para comparar"));
    t.appendChild(el("p", "", v.motivo ? "Motivo: " + v.motivo : "Sin motivo escrito"));
    return t;
  }

  // ---- sold-out dishes, here and in the menu's summary

  // The newest notice of each dish in `caja`, each with "Volver a mostrar";
  // `despues` runs after one is shown again.
  function pintarAgotados(caja, agotados, despues) {
    var platos = R.ultimoAgotadoPorPlato(agotados);
    if (!platos.length) {
      caja.replaceChildren(el("p", "adm-nota", "No hay platos agotados."));
      return;
    }
    var filas = [el("p", "adm-nota", "Estos platos se marcaron como agotados y siguen fuera del menú del cliente.")];
    platos.forEach(function (a) {
      var f = el("div", "adm-fila");
      f.setAttribute("data-agotado", String(a.id_producto));
      var texto = el("div", "adm-fila-texto");
      texto.appendChild(el("span", "adm-fila-nombre", a.nombre_plato));
      texto.appendChild(el("span", "adm-fila-detalle", "Marcado " + fmtFechaHora(a.fecha)));
      f.appendChild(texto);
      var b = boton("Volver a mostrar", "btn-ghost");
      b.addEventListener("click", function () {
        A.ocupado(b, async function () {
          var res = await A.enviar("/api/cajero/productos/" + a.id_producto + "/reactivar", "POST");
          if (!res.ok) {
            toast(A.errorDe(res) || "No se pudo", true);
            return;
          }
          toast("Vuelve a mostrarse en el menú");
          await despues();
        });
      });
      f.appendChild(b);
      filas.push(f);
    });
    caja.replaceChildren.apply(caja, filas);
  }

  // ---- the inbox

  function esqueleto() {
    var caja = $("bandejaCaja");
    caja.setAttribute("aria-busy", "true");
    var partes = [];
    for (var k = 0; k < 3; k++) partes.push(el("div", "adm-esqueleto"));
    caja.replaceChildren.apply(caja, partes);
  }

  function pintarBandeja() {
    var caja = $("bandejaCaja");
    caja.removeAttribute("aria-busy");
    var b = estado.bandeja;
    var c = cuentas(b);
    var otros = estado.otros || {};
    if (!c.hayPedido && !c.avisos && !c.agotados && (otros.conteos || (otros.sinEstacion && otros.sinEstacion.length))) {
      // The inbox is empty but the summary above is not: "nothing pending"
      // would stand beside what is.
      var resto = el("div", "adm-vacio");
      resto.id = "bandejaVacia";
      resto.appendChild(el("h2", "text-2xl font-display font-bold", "Lo de hoy está al día"));
      resto.appendChild(el("p", "mt-2", "No hay ingredientes bajo el mínimo, ni avisos, ni platos agotados. Lo que queda pendiente está arriba."));
      caja.replaceChildren(resto);
      return;
    }
    if (!c.hayPedido && !c.avisos && !c.agotados) {
      var vacia = el("div", "adm-vacio");
      vacia.id = "bandejaVacia";
      vacia.appendChild(el("p", "kit-eyebrow", "Todo al día"));
      vacia.appendChild(el("h2", "text-2xl font-display font-bold", "No queda nada para hacer hoy"));
      vacia.appendChild(el("p", "mt-2", "Nada pendiente por ahora. No hay ingredientes bajo el mínimo, ni avisos, ni platos agotados. " +
                                      "Cuando aparezca algo, lo vas a encontrar acá."));
      vacia.appendChild(boton("Ir al inventario", "btn-ghost mt-3", function () { A.ir("inventario"); }));
      caja.replaceChildren(vacia);
      return;
    }

    var pedido = tarjeta("bandejaReposicion", "Pedidos de reposición", c.ingredientes + " bajo el mínimo");
    var listaRep = el("div", "mt-2");
    listaRep.id = "reposicionLista";
    pedido.appendChild(listaRep);

    var avisos = tarjeta("bandejaAvisos", "Avisos del día", A.cuantas(c.avisos, "1 aviso", "avisos"));
    var alertas = lista(b.alertas), bajo = lista(b.bajo_costo);
    alertas.forEach(function (a) { avisos.appendChild(filaAlerta(a)); });
    if (bajo.length) {
      avisos.appendChild(el("h3", "font-semibold mt-3", "Vendido bajo el costo · últimos 30 días"));
      bajo.forEach(function (v) { avisos.appendChild(filaBajoCosto(v)); });
    }
    if (!c.avisos) avisos.appendChild(el("p", "adm-nota", "No hay avisos por ahora."));

    var menu = tarjeta("bandejaAgotados", "Menú", A.cuantas(c.agotados, "1 agotado", "agotados"));
    var listaAgotados = el("div", "mt-2");
    menu.appendChild(listaAgotados);
    pintarAgotados(listaAgotados, b.agotados, cargar);

    var grilla = el("div", "adm-salud");
    grilla.appendChild(pedido);
    grilla.appendChild(avisos);
    grilla.appendChild(menu);
    caja.replaceChildren(grilla);
    pintarReposicion();
  }

  async function cargar() {
    var g = ++estado.generacion;
    esqueleto();
    var r = await Promise.all([A.pedir(RUTA_BANDEJA), A.pedir(RUTA_CONTEOS), A.pedir(RUTA_PRODUCTOS)]);
    if (g !== estado.generacion) return;
    var res = r[0];
    var otros = otrosPendientes(A.filas(r[1]), A.filas(r[2]));
    if (!res.ok || !res.datos || typeof res.datos !== "object") {
      estado.bandeja = null;
      pintarInsignia(null);
      pintarResumen(null);
      $("bandejaCaja").removeAttribute("aria-busy");
      toast("No se pudo consultar la bandeja", true);
      A.fallaDeCarga($("bandejaCaja"), "No se pudo cargar la bandeja.", res, cargar);
      return;
    }
    estado.bandeja = res.datos;
    estado.otros = otros;
    var c = cuentas(res.datos);
    pintarInsignia(c);
    pintarResumen(c, otros);
    pintarBandeja();
  }

  // ---- today's reasons

  function filaMotivo(m) {
    var tr = el("tr");
    tr.setAttribute("data-motivo", "");
    var accion = el("td");
    var producto = m.referencia && m.referencia.producto;
    accion.appendChild(el("div", "font-semibold", m.accion + (producto ? " · " + producto : "")));
    var rolLindo = m.rol ? (Object.prototype.hasOwnProperty.call(ROL_LINDO, m.rol) ? ROL_LINDO[m.rol] : m.rol) : "";
    accion.appendChild(el("div", "adm-fila-detalle", (m.persona || "autor desconocido") + (rolLindo ? " (" + rolLindo + ")" : "")));
    tr.appendChild(accion);
    tr.appendChild(el("td", "adm-num", fmtHoraDe(m.hora)));
    tr.appendChild(el("td", "", m.motivo));
    return tr;
  }

  async function cargarMotivos() {
    var g = ++estado.generacionMotivos;
    var caja = $("motivosCaja");
    caja.replaceChildren(el("div", "adm-esqueleto"));
    var d = diaPY();
    var res = await A.pedir(RUTA_MOTIVOS + "?desde=" + d + "&hasta=" + d);
    if (g !== estado.generacionMotivos) return;
    if (!A.filas(res)) {
      A.fallaDeCarga(caja, "No se pudieron consultar los motivos del personal.", res, cargarMotivos);
      return;
    }
    if (!res.datos.length) {
      caja.replaceChildren(el("p", "adm-nota", "Hoy todavía no hay motivos escritos."));
      return;
    }
    var tabla = el("table", "adm-tabla");
    var cabeza = el("tr");
    ["Acción", "Hora", "Motivo"].forEach(function (x, i) { cabeza.appendChild(el("th", i === 1 ? "adm-num" : "", x)); });
    var thead = el("thead");
    thead.appendChild(cabeza);
    var cuerpo = el("tbody");
    res.datos.forEach(function (m) { cuerpo.appendChild(filaMotivo(m)); });
    tabla.appendChild(thead);
    tabla.appendChild(cuerpo);
    caja.replaceChildren(tabla);
  }

  function cargarTodo() {
    cargar();
    cargarMotivos();
  }

  A.pintarAgotados = pintarAgotados;

  A.registrar("inicio", {
    abrir: function (pestana) {
      revisarPuesta();
      if (pestana === "bandeja") cargarTodo();
    }
  });
})();
