// The supplier order tab of /admin (#inventario/pedido), the owner's only:
// from the replenishment proposal, one card per supplier where the owner
// types how much to order of each ingredient (or takes the suggestion) and
// gets the message to copy or to open in WhatsApp. Nothing typed here is
// stored. Requests, toast and roles are the frame's (marco.js); the
// suggestions and links are reposicion.js's; quantities are read with the
// page's Paraguayan reader, in the ingredient's unit. Texts from the server
// go in through textContent only.
(function () {
  "use strict";
  var A = window.Admin;
  var R = window.ReposicionAdmin;
  var el = A.el;
  var boton = A.boton;
  var $ = function (id) { return document.getElementById(id); };

  var RUTA = "/api/admin/reposicion";

  var TXT_INICIO = "Todavía no escribiste ninguna cantidad: el mensaje se arma con lo que escribas.";
  var TXT_ESCRIBI = "Escribí la cantidad de al menos un ingrediente para abrir WhatsApp.";
  var TXT_SIN_TELEFONO = "Este proveedor no tiene teléfono cargado: escribí las cantidades y copiá el mensaje.";
  var TXT_CORREGI = "Corregí la cantidad marcada: el mensaje se arma cuando todas se pueden leer.";
  var TXT_ARMANDO = "Armando el mensaje…";
  var TXT_RED = "No se pudo armar el mensaje. Probá de nuevo.";
  var TXT_RECHAZO = "No se pudo armar el mensaje.";
  var TXT_COPIALO = "Este proveedor no tiene teléfono cargado: copiá el mensaje y mandalo por donde le escribís.";

  var generacion = 0;
  var pedidos = {};   // supplier id -> number of its latest change

  function lista(v) { return Array.isArray(v) ? v : []; }

  function conUnidad(v, unidad) { return cantPY(v) + " " + unidad; }

  // ---- one supplier's card

  function renglon(i, alCambiar) {
    var f = el("div", "adm-fila");
    f.setAttribute("data-ingrediente", String(i.id_ingrediente));
    var texto = el("div", "adm-fila-texto");
    texto.appendChild(el("span", "adm-fila-nombre", i.ingrediente));
    texto.appendChild(el("span", "adm-fila-detalle", "hay " + conUnidad(i.stock_actual, i.unidad) + ", mínimo " +
                                                     conUnidad(i.stock_minimo, i.unidad)));
    var error = el("span", "adm-error");
    error.setAttribute("role", "alert");
    texto.appendChild(error);
    f.appendChild(texto);

    var campo = A.entrada("", { inputMode: UNIDADES_ENTRADA[i.unidad] === 0 ? "numeric" : "decimal" });
    campo.style.width = "7rem";
    campo.setAttribute("aria-label", "Cuánto pedir de " + i.ingrediente);
    campo.addEventListener("change", alCambiar);
    var lado = el("span", "adm-linea");
    lado.appendChild(campo);
    lado.appendChild(el("span", "", i.unidad));
    var s = R.sugerida(i);
    function usarSugerida() { campo.value = aCampoPY(A.textoDecimal(s.cantidad)); }
    if (s) {
      var b = boton("sug. " + R.cantidad(s.cantidad), "btn-ghost", function () {
        usarSugerida();
        alCambiar();
      });
      b.setAttribute("data-sugerida", "");
      lado.appendChild(b);
      if (s.redondeada) lado.appendChild(A.insignia("redondeado hacia arriba"));
    }
    f.appendChild(lado);
    return { item: i, campo: campo, error: error, sugerida: s, usarSugerida: usarSugerida, nodo: f };
  }

  function tarjetaProveedor(p) {
    var id = p.id_proveedor;
    var t = el("article", "adm-tarjeta");
    t.setAttribute("data-proveedor", String(id));
    var cabeza = el("div", "adm-cabeza");
    cabeza.appendChild(el("h3", "adm-grupo", p.proveedor));
    cabeza.appendChild(A.insignia(p.sin_telefono ? "sin teléfono" : "con WhatsApp", p.sin_telefono ? "badge-muted" : "badge-success"));
    t.appendChild(cabeza);

    var renglones = lista(p.items).map(function (i) { return renglon(i, armar); });
    var filas = el("div", "adm-lista");
    renglones.forEach(function (r) { filas.appendChild(r.nodo); });
    t.appendChild(filas);
    if (renglones.some(function (r) { return r.sugerida; })) {
      t.appendChild(boton("Usar todas las sugeridas", "btn-ghost mt-2", function () {
        renglones.forEach(function (r) { if (r.sugerida) r.usarSugerida(); });
        armar();
      }));
    }

    var mensaje = el("textarea", "input py-2 adm-mensaje mt-3");
    mensaje.readOnly = true;
    mensaje.rows = 6;
    mensaje.value = TXT_INICIO;
    mensaje.setAttribute("aria-label", "Mensaje para " + p.proveedor);
    t.appendChild(mensaje);
    var copiar = boton("Copiar mensaje", "btn-ghost", async function () {
      if (await copiarTexto(mensaje.value, mensaje)) toast("Mensaje copiado");
      else toast("No se pudo copiar: seleccioná el texto y copialo a mano.", true);
    });
    copiar.setAttribute("data-copiar", "");
    var whatsapp = el("a", "btn-primary", "Abrir en WhatsApp");
    whatsapp.target = "_blank";
    whatsapp.rel = "noopener noreferrer";
    whatsapp.setAttribute("data-whatsapp", "");
    var acciones = el("div", "adm-linea mt-2");
    acciones.appendChild(copiar);
    acciones.appendChild(whatsapp);
    t.appendChild(acciones);
    var nota = el("p", "adm-nota");
    nota.setAttribute("role", "status");
    nota.setAttribute("data-nota", "");
    t.appendChild(nota);

    function listo(texto, url) {
      mensaje.value = texto;
      copiar.disabled = false;
      if (url) {
        whatsapp.href = url;
        whatsapp.removeAttribute("aria-disabled");
      }
    }

    function esperar(texto) {
      copiar.disabled = true;
      whatsapp.removeAttribute("href");
      whatsapp.setAttribute("aria-disabled", "true");
      nota.textContent = texto;
    }

    // Every change reads the whole card; only the answer to the latest
    // change is drawn.
    async function armar() {
      var n = pedidos[id] = (pedidos[id] || 0) + 1;
      var items = [], mal = false;
      renglones.forEach(function (r) {
        r.error.textContent = "";
        var l = leerCantidadPY(r.campo.value, r.item.unidad);
        if (l.vacio) return;
        if (l.error) {
          r.error.textContent = l.error;
          mal = true;
          return;
        }
        // An ambiguous dot, once settled, is not asked again.
        if (r.campo.value.indexOf(".") >= 0) r.campo.value = aCampoPY(l.valor);
        items.push({ id_ingrediente: r.item.id_ingrediente, cantidad: l.valor });
      });
      if (mal) return esperar(TXT_CORREGI);
      if (!items.length) {
        mensaje.value = TXT_INICIO;
        return esperar(p.sin_telefono ? TXT_SIN_TELEFONO : TXT_ESCRIBI);
      }
      esperar(TXT_ARMANDO);
      var res = await A.enviar(R.RUTA_MENSAJE, "POST", { id_proveedor: id, items: items });
      if (pedidos[id] !== n) return;
      if (res.red) return esperar(TXT_RED);
      if (!res.ok || !res.datos || typeof res.datos.mensaje !== "string") return esperar(A.errorDe(res) || TXT_RECHAZO);
      var url = res.datos.url_whatsapp;
      if (url !== null && url !== undefined && !R.esWhatsapp(url)) {
        listo(res.datos.mensaje, null);
        nota.textContent = R.TXT_ENLACE;
        return;
      }
      listo(res.datos.mensaje, url);
      nota.textContent = url ? "" : TXT_COPIALO;
    }

    esperar(p.sin_telefono ? TXT_SIN_TELEFONO : TXT_ESCRIBI);
    return t;
  }

  function tarjetaSinProveedor(items) {
    var t = el("article", "adm-tarjeta");
    t.setAttribute("data-proveedor", "");
    t.appendChild(el("h3", "adm-grupo", "Sin proveedor asignado"));
    t.appendChild(el("p", "adm-nota", "Asignales un proveedor en la lista de ingredientes para armar su mensaje."));
    var ul = el("ul", "adm-renglones");
    items.forEach(function (i) {
      var li = el("li", "", "• " + i.ingrediente + ": " + R.textoFaltante(i));
      li.setAttribute("data-ingrediente", String(i.id_ingrediente));
      ul.appendChild(li);
    });
    t.appendChild(ul);
    return t;
  }

  // ---- the tab

  async function cargar() {
    var g = ++generacion;
    var caja = $("pedidoCaja");
    caja.replaceChildren(el("div", "adm-esqueleto"));
    var res = await A.pedir(RUTA);
    if (g !== generacion) return;
    if (!res.ok || !res.datos || !Array.isArray(res.datos.proveedores)) {
      A.fallaDeCarga(caja, "No se pudo consultar la reposición.", res, cargar);
      return;
    }
    var proveedores = res.datos.proveedores, sin = lista(res.datos.sin_proveedor);
    if (!proveedores.length && !sin.length) {
      var vacia = el("div", "adm-vacio");
      vacia.id = "pedidoVacio";
      vacia.appendChild(el("h2", "text-2xl font-display font-bold", "Nada bajo el mínimo"));
      vacia.appendChild(el("p", "mt-2", "Todo lo que tenés alcanza para esta noche. Cuando algo baje del mínimo, el mensaje " +
                                      "para tu proveedor aparece acá, armado."));
      vacia.appendChild(boton("Ver todos los ingredientes", "btn-ghost mt-3", function () { A.ir("inventario", "lista"); }));
      caja.replaceChildren(vacia);
      return;
    }
    var ingredientes = sin.length;
    proveedores.forEach(function (p) { ingredientes += lista(p.items).length; });
    var partes = [el("h2", "text-xl font-display font-bold", "El mensaje, listo por proveedor"),
                  el("p", "adm-nota", A.cuantas(ingredientes, "1 ingrediente", "ingredientes") + " · " +
                                      A.cuantas(proveedores.length, "1 proveedor", "proveedores"))];
    proveedores.forEach(function (p) { partes.push(tarjetaProveedor(p)); });
    if (sin.length) partes.push(tarjetaSinProveedor(sin));
    caja.replaceChildren.apply(caja, partes);
  }

  A.registrar("inventario", {
    abrir: function (pestana) {
      if (pestana === "pedido") cargar();
    }
  });
})();
