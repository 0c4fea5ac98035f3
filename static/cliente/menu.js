// The customer's menu page: check-in, the menu by sections, the cart and
// its send through EnvioPedido (one idempotency key per set of lines). Needs
// the layout's helpers (apiCliente, tokenComensal, nuevaIdempotencyKey, gs,
// escHtml, ico, leerCantidadPY, aCampoPY, cantPY), the staff screens' request
// helper (PantallaComun.pedir, here over apiCliente), EnvioPedido and the
// waiter popup (abrirPopupMozo).
"use strict";

var ICONOS_SECCION = [
  ["hamburguesa", ["lomit", "hamburg", "sandwich", "sanguche", "burger", "milanesa"]],
  ["pizza", ["pizza"]],
  ["papas-fritas", ["picar", "frit", "guarnici", "entrada", "papa"]],
  ["jarra", ["cerve", "trago", "vino", "birra"]],
  ["vaso", ["bebida", "gaseosa", "jugo", "agua", "refresco"]],
  ["torta", ["postre", "dulce", "helado", "flan"]],
  ["ensalada", ["ensalada", "veggie", "verde"]]
];
function iconoDeSeccion(nombre) {
  var n = String(nombre).toLowerCase();
  for (var i = 0; i < ICONOS_SECCION.length; i++) {
    if (ICONOS_SECCION[i][1].some(function (p) { return n.indexOf(p) >= 0; })) return ICONOS_SECCION[i][0];
  }
  return "plato";
}

function iniciarMenu(mesa) {
  var $ = function (id) { return document.getElementById(id); };
  var esLlevar = mesa === "LLEVAR";
  var sesion = null;
  var productos = [];
  var porId = {};
  var carrito = new Map();  // id -> {producto, cantidad, modo}
  var envio = EnvioPedido.nuevo(), enviando = false;
  var cuenta = null;  // the diner's bill once known
  var relojMensaje = null;

  function mensaje(texto, enlace) {
    var m = $("mensaje");
    m.textContent = texto;
    if (enlace) {
      var a = document.createElement("a");
      a.href = enlace.href;
      a.className = "underline block";
      a.textContent = enlace.texto;
      m.appendChild(a);
    }
    clearTimeout(relojMensaje);
    relojMensaje = setTimeout(function () { m.textContent = ""; }, 6000);
  }
  function toast(texto) {
    var t = $("toast");
    t.textContent = texto;
    t.hidden = false;
    clearTimeout(t._reloj);
    t._reloj = setTimeout(function () { t.hidden = true; }, 2200);
  }

  fetch("/api/config").then(function (r) { return r.ok ? r.json() : null; }).then(function (c) {
    if (c && c.nombre_local) $("local").textContent = c.nombre_local;
  }).catch(function () {});

  // ---- start: a live token of this page goes straight to the menu
  function encaja(s) {
    if (mesa === null || mesa === undefined) return true;
    if (esLlevar) return s.tipo === "llevar";
    return String(s.mesa) === String(mesa);
  }
  async function empezar() {
    if (tokenComensal()) {
      try {
        var r = await apiCliente("/api/sesion/actual");
        if (r.status === 200) {
          var s = await r.json();
          if (encaja(s)) { mostrarMenu(s); return; }
        } else if (r.status === 410) {
          localStorage.removeItem("velmo_cliente");
          $("despedida").hidden = false;
        }
      } catch (e) {}
    }
    bienvenida();
  }

  function guardado() {
    try { return JSON.parse(localStorage.getItem("velmo_cliente")) || {}; } catch (e) { return {}; }
  }

  function bienvenida() {
    $("bienvenida").hidden = false;
    if (esLlevar) {
      $("avisoLlevar").hidden = false;
      $("comerAqui").hidden = true;
      $("paraLlevar").hidden = true;
      $("verMenuLlevar").hidden = false;
    } else if (mesa) {
      var chip = $("chipMesa");
      chip.hidden = false;
      chip.textContent = "Estás en la ";
      var b = document.createElement("b");
      b.textContent = "Mesa " + mesa;
      chip.appendChild(b);
    } else {
      $("campoMesa").hidden = false;
    }
    var e = guardado().etiqueta;
    if (e) $("nombre").value = String(e).split(/\s+/)[0];
  }

  async function ingresar(tipo) {
    var aviso = $("avisoIngreso");
    var nombre = $("nombre").value.trim();
    if (!nombre) { aviso.textContent = "Poné al menos tu nombre."; return; }
    var donde = tipo === "llevar" ? "LLEVAR" : mesa;
    if (!donde) {
      donde = $("numeroMesa").value.trim();
      if (!/^\d+$/.test(donde)) { aviso.textContent = "Poné el número de mesa que ves en el QR."; return; }
    }
    var r;
    try {
      r = await fetch("/api/mesa/" + encodeURIComponent(donde) + "/ingresar", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ nombre: nombre, apellido: $("apellido").value.trim(), tipo: tipo })
      });
    } catch (e) {
      aviso.textContent = "Sin conexión con el servidor";
      return;
    }
    var d = null;
    try { d = await r.json(); } catch (e) {}
    if (!r.ok || !d) { aviso.textContent = (d && d.error) || "No se pudo entrar"; return; }
    localStorage.setItem("velmo_cliente", JSON.stringify({
      id_sesion: d.id_sesion, id_comensal: d.id_comensal, etiqueta: d.etiqueta,
      numero_cuenta: d.numero_cuenta, mesa: d.mesa, tipo: d.tipo, token: d.token
    }));
    $("despedida").hidden = true;
    mostrarMenu(d);
  }
  $("comerAqui").addEventListener("click", function () { ingresar("mesa"); });
  $("paraLlevar").addEventListener("click", function () { ingresar("llevar"); });
  $("verMenuLlevar").addEventListener("click", function () { ingresar("llevar"); });

  // ---- the menu
  async function mostrarMenu(s) {
    sesion = s;
    $("bienvenida").hidden = true;
    $("carta").hidden = false;
    $("pie").hidden = false;
    $("abrirBusqueda").hidden = false;
    $("abrirBusqueda").innerHTML = ico("buscar");
    $("llamarMozo").hidden = false;
    $("cabecera").textContent = (s.tipo === "llevar" ? "Para llevar" : "Mesa " + s.mesa) + " · " + s.etiqueta;
    if (s.numero_cuenta !== null && s.numero_cuenta !== undefined) {
      $("miCuenta").hidden = false;
      $("miCuenta").href = "/cuenta/" + s.numero_cuenta;
    }
    var estado = $("estadoMenu");
    try {
      var r = await fetch("/api/menu");
      if (!r.ok) throw new Error();
      productos = await r.json();
    } catch (e) {
      estado.textContent = "No se pudo cargar el menú. Verificá la conexión al WiFi del local.";
      return;
    }
    if (!productos.length) {
      estado.innerHTML = "<p>El menú está vacío por ahora</p><p>Preguntale al mozo qué hay para pedir.</p>";
      return;
    }
    productos.forEach(function (p) { porId[p.id] = p; });
    pintarCarta();
    pintarPie();
  }

  function pintarCarta() {
    var secciones = [];
    var porNombre = {};
    productos.forEach(function (p) {
      var n = p.tipo || "Otros";
      if (!porNombre[n]) { porNombre[n] = { nombre: n, productos: [] }; secciones.push(porNombre[n]); }
      porNombre[n].productos.push(p);
    });
    var cont = $("secciones"), indice = $("indice");
    cont.replaceChildren();
    indice.replaceChildren();
    secciones.forEach(function (sec, i) {
      var id = "seccion-" + i;
      var el = document.createElement("section");
      el.id = id;
      el.className = "seccion mt-6";
      var n = sec.productos.length;
      el.innerHTML = '<h2 class="text-xl font-bold">' + ico(iconoDeSeccion(sec.nombre)) + " <span>" +
        String(i + 1).padStart(2, "0") + "</span> " + escHtml(sec.nombre) +
        ' <small class="cuenta">' + n + (n === 1 ? " opción" : " opciones") + "</small></h2>";
      var subtipos = [], porSub = {}, sinSub = [];
      sec.productos.forEach(function (p) {
        if (p.subtipo) {
          if (!porSub[p.subtipo]) { porSub[p.subtipo] = []; subtipos.push(p.subtipo); }
          porSub[p.subtipo].push(p);
        } else sinSub.push(p);
      });
      if (!subtipos.length) {
        sinSub.forEach(function (p) { el.appendChild(tarjeta(p)); });
      } else {
        subtipos.forEach(function (st) { el.appendChild(subseccion(st, porSub[st])); });
        if (sinSub.length) el.appendChild(subseccion("Otros", sinSub));
      }
      cont.appendChild(el);
      var b = document.createElement("button");
      b.type = "button";
      b.className = "border rounded px-2 whitespace-nowrap";
      b.textContent = sec.nombre;
      b.addEventListener("click", function () {
        el.scrollIntoView({ behavior: "smooth" });
        marcar(b, true);
      });
      indice.appendChild(b);
    });
  }
  function subseccion(nombre, lista) {
    var d = document.createElement("div");
    d.className = "subseccion mt-3";
    var h = document.createElement("h3");
    h.className = "font-semibold";
    h.textContent = nombre;
    d.appendChild(h);
    lista.forEach(function (p) { d.appendChild(tarjeta(p)); });
    return d;
  }

  // The marked section follows the scroll, except right after a tap.
  var fijado = false;
  function marcar(boton, porToque) {
    fijado = !!porToque;
    Array.prototype.forEach.call($("indice").children, function (b) { b.classList.toggle("font-bold", b === boton); });
  }
  ["wheel", "touchmove", "keydown"].forEach(function (ev) { window.addEventListener(ev, function () { fijado = false; }, { passive: true }); });
  window.addEventListener("scroll", function () {
    if (fijado) return;
    var borde = window.innerWidth >= 800 ? 48 : $("indice").getBoundingClientRect().bottom + 32;
    var ultimo = null;
    Array.prototype.forEach.call(document.querySelectorAll(".seccion"), function (s, i) {
      if (s.getBoundingClientRect().top <= borde) ultimo = i;
    });
    if (ultimo !== null) marcar($("indice").children[ultimo], false);
  }, { passive: true });

  function esKg(p) { return p.vendido_por === "kg"; }
  function colorDe(c) { return /^#[0-9a-fA-F]{6}$/.test(c || "") ? c : "#626d46"; }

  function tarjeta(p) {
    var art = document.createElement("article");
    art.className = "producto border rounded p-2 mt-2";
    art.setAttribute("data-producto", String(p.id));
    art.setAttribute("data-nombre", String(p.nombre_plato).toLowerCase());
    var foto = document.createElement("div");
    foto.className = "foto";
    var inicial = (String(p.nombre_plato).match(/[\p{L}\p{N}]/u) || [""])[0];
    if (p.imagen_mini_url || p.imagen_url) {
      var img = document.createElement("img");
      img.alt = "";
      img.loading = "lazy";
      img.src = p.imagen_mini_url || p.imagen_url;
      img.addEventListener("error", function () {
        if (p.imagen_url && img.src.indexOf(p.imagen_url) < 0) img.src = p.imagen_url;
        else { foto.textContent = inicial; }
      });
      foto.appendChild(img);
    } else foto.textContent = inicial;
    art.appendChild(foto);
    var nombre = document.createElement("h4");
    nombre.className = "font-semibold";
    nombre.textContent = p.nombre_plato;
    art.appendChild(nombre);
    (p.tags || []).forEach(function (t) {
      var chip = document.createElement("span");
      chip.className = "chip text-xs rounded px-1 mr-1 text-white";
      chip.style.background = colorDe(t.color);
      chip.innerHTML = (t.icono ? ico(t.icono) + " " : "") + escHtml(t.label);
      art.appendChild(chip);
    });
    if (p.descripcion) {
      var desc = document.createElement("p");
      desc.className = "text-sm";
      desc.textContent = p.descripcion;
      art.appendChild(desc);
      if (String(p.descripcion).length > 70) {
        desc.style.cssText = "display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical;overflow:hidden";
        var mas = document.createElement("button");
        mas.type = "button";
        mas.className = "underline text-xs";
        mas.textContent = "Ver más";
        mas.addEventListener("click", function () {
          var abierto = mas.textContent === "Ver menos";
          desc.style.webkitLineClamp = abierto ? "2" : "unset";
          mas.textContent = abierto ? "Ver más" : "Ver menos";
        });
        art.appendChild(mas);
      }
    }
    var precio = document.createElement("p");
    precio.className = "precio";
    precio.textContent = gs(p.precio_venta) + (esKg(p) ? " /kg" : "");
    art.appendChild(precio);
    var control = document.createElement("div");
    control.className = "flex gap-2 items-center";
    if (esKg(p)) {
      var campo = document.createElement("input");
      campo.className = "kilos border rounded px-2 w-24";
      campo.inputMode = "decimal";
      campo.setAttribute("aria-label", "Kilos de " + p.nombre_plato);
      campo.addEventListener("input", function () { aplicarKilos(p, campo, false); });
      campo.addEventListener("change", function () { aplicarKilos(p, campo, true); });
      control.append(campo, document.createTextNode(" kg"));
    } else {
      var menos = boton("−", "Quitar " + p.nombre_plato, function () { cambiar(p, -1); });
      var cant = document.createElement("span");
      cant.className = "cantidad";
      cant.textContent = "0";
      var mas2 = boton("+", "Agregar " + p.nombre_plato, function () { cambiar(p, 1); });
      control.append(menos, cant, mas2);
    }
    art.appendChild(control);
    var sugeridos = (p.sugeridos || []).filter(function (s) { return porId[s.id]; });
    if (sugeridos.length) {
      var ac = document.createElement("div");
      ac.className = "acompanar text-sm mt-1";
      ac.innerHTML = "<p>Para acompañar</p>";
      sugeridos.forEach(function (s) {
        var fila = document.createElement("div");
        fila.className = "flex justify-between";
        var t = document.createElement("span");
        t.textContent = s.nombre_plato + " · " + gs(s.precio_venta);
        fila.append(t, boton("+", "Agregar " + s.nombre_plato, function () {
          var q = porId[s.id];
          if (esKg(q)) { enfocarKilos(q); return; }
          if (cambiar(q, 1)) toast(q.nombre_plato + " agregado al carrito");
        }));
        ac.appendChild(fila);
      });
      art.appendChild(ac);
    }
    return art;
  }
  function boton(texto, etiqueta, accion) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "border rounded px-2";
    b.textContent = texto;
    b.setAttribute("aria-label", etiqueta);
    b.addEventListener("click", accion);
    return b;
  }
  function tarjetaDe(p) { return document.querySelector('.producto[data-producto="' + p.id + '"]'); }
  function enfocarKilos(p) {
    var t = tarjetaDe(p);
    if (t) t.querySelector(".kilos").focus();
  }

  // While sending nothing changes; the lines of a send that got no answer
  // may already be in the kitchen, so they are not taken back or changed.
  function bloqueado(p, baja) {
    if (enviando) {
      toast("Estamos enviando tu pedido. Esperá un momento para cambiarlo.");
      return true;
    }
    if (baja && (p ? EnvioPedido.sinConfirmar(envio, p.id) : !!envio.lineas)) {
      toast("Eso ya salió en el envío anterior: tocá «Enviar pedido» para confirmarlo.");
      return true;
    }
    return false;
  }
  function cambiar(p, delta) {
    if (bloqueado(p, delta < 0)) return false;
    if (esKg(p)) { enfocarKilos(p); return false; }
    var l = carrito.get(p.id) || { producto: p, cantidad: 0, modo: null };
    l.cantidad += delta;
    if (l.cantidad <= 0) carrito.delete(p.id); else carrito.set(p.id, l);
    repintarCantidad(p);
    pintarPie();
    return true;
  }
  function aplicarKilos(p, campo, alSalir) {
    if (bloqueado(p, true)) { repintarCantidad(p); return; }
    var texto = campo.value.trim();
    var l = texto ? leerCantidadPY(texto, "kg", alSalir ? undefined : function () { return Promise.resolve(); }) : { vacio: true };
    if (l.vacio || (l.valor !== undefined && !(Number(l.valor) > 0))) {
      carrito.delete(p.id);
    } else if (l.valor !== undefined) {
      var linea = carrito.get(p.id) || { producto: p, cantidad: 0, modo: null };
      linea.cantidad = l.valor;
      carrito.set(p.id, linea);
    } else if (alSalir) {
      repintarCantidad(p);
      toast(l.error);
    }
    pintarPie();
  }
  function repintarCantidad(p) {
    var t = tarjetaDe(p);
    if (!t) return;
    var l = carrito.get(p.id);
    if (esKg(p)) t.querySelector(".kilos").value = l ? aCampoPY(l.cantidad) : "";
    else t.querySelector(".cantidad").textContent = String(l ? l.cantidad : 0);
  }

  function totalCarrito() {
    var t = 0;
    carrito.forEach(function (l) { t += Number(l.producto.precio_venta) * Number(l.cantidad); });
    return Math.round(t);
  }
  function pintarPie() {
    var b = $("verCarrito");
    b.disabled = carrito.size === 0;
    b.textContent = carrito.size ? "Ver carrito (" + carrito.size + ") — " + gs(totalCarrito()) : "Ver carrito — Gs. 0";
    if ($("hojaCarrito").open) pintarHoja();
  }

  // ---- the cart sheet
  function modoMostrado(l) { return l.modo || (sesion && sesion.tipo === "llevar" ? "llevar" : "local"); }
  function miComensal() {
    if (!cuenta || !cuenta.comensales) return null;
    return cuenta.comensales.find(function (c) { return c.id_comensal === sesion.id_comensal; }) || null;
  }
  function pintarHoja() {
    var ul = $("lineasCarrito");
    ul.replaceChildren();
    carrito.forEach(function (l) {
      var li = document.createElement("li");
      li.className = "flex flex-wrap justify-between gap-2 mt-1";
      var t = document.createElement("span");
      t.textContent = l.producto.nombre_plato + " · " + (esKg(l.producto) ? cantPY(l.cantidad) + " kg" : l.cantidad) +
        " × " + gs(l.producto.precio_venta) + " = " + gs(Number(l.producto.precio_venta) * Number(l.cantidad));
      var chip = document.createElement("button");
      chip.type = "button";
      chip.className = "chip border rounded px-2 text-xs";
      chip.textContent = modoMostrado(l) === "llevar" ? "Para llevar" : "Comer aquí";
      chip.addEventListener("click", function () {
        if (bloqueado(l.producto, true)) return;
        l.modo = modoMostrado(l) === "llevar" ? "local" : "llevar";
        pintarHoja();
      });
      li.append(t, chip);
      ul.appendChild(li);
    });
    var vacio = carrito.size === 0;
    $("carritoVacio").hidden = !vacio;
    var todosLlevar = !vacio && Array.from(carrito.values()).every(function (l) { return modoMostrado(l) === "llevar"; });
    $("modoLote").hidden = vacio;
    $("modoLote").textContent = todosLlevar ? "Todo para comer aquí" : "Pedidos para llevar";
    var total = totalCarrito();
    var mio = miComensal();
    var actual = cuenta ? (mio ? Number(mio.subtotal) : 0) : null;
    var filas = [["Total agregado", gs(total)], ["Consumición actual", actual === null ? "…" : gs(actual)],
      ["Consumición total", actual === null ? "…" : gs(total + actual)]];
    if (mio && Number(mio.taxa_servicio) > 0) {
      filas.push(["Propina (" + Math.round(Number(cuenta.taxa_servicio_porcentaje) * 100) + "%)", gs(mio.taxa_servicio)]);
    }
    if (cuenta && sesion.tipo !== "llevar") filas.push(["Total de la mesa", gs(cuenta.subtotal)]);
    var dl = $("numeros");
    dl.replaceChildren();
    filas.forEach(function (f) {
      var dt = document.createElement("dt"), dd = document.createElement("dd");
      dt.textContent = f[0];
      dd.textContent = f[1];
      dl.append(dt, dd);
    });
    var enviar = $("enviarPedido");
    enviar.disabled = vacio || enviando;
    enviar.textContent = enviando ? "Enviando…" : "Enviar pedido — " + gs(total);
  }
  $("modoLote").addEventListener("click", function () {
    if (bloqueado(null, true)) return;
    var todosLlevar = Array.from(carrito.values()).every(function (l) { return modoMostrado(l) === "llevar"; });
    carrito.forEach(function (l) { l.modo = todosLlevar ? "local" : "llevar"; });
    pintarHoja();
  });
  async function pedirCuenta() {
    try {
      var r = await apiCliente("/api/mi-cuenta");
      if (r.ok) { cuenta = await r.json(); if ($("hojaCarrito").open) pintarHoja(); }
    } catch (e) {}
  }
  $("verCarrito").addEventListener("click", function () {
    pintarHoja();
    var d = $("hojaCarrito");
    if (typeof d.showModal === "function") d.showModal(); else d.setAttribute("open", "");
    pedirCuenta();
  });
  $("seguirPidiendo").addEventListener("click", function () { $("hojaCarrito").close(); });

  // ---- sending
  function itemsDelCarrito() {
    var items = [];
    carrito.forEach(function (l) {
      var it = { id_producto: l.producto.id, cantidad: l.cantidad, id_comensal: sesion.id_comensal };
      if (l.modo) it.modo_preparacion = l.modo;
      items.push(it);
    });
    return items;
  }
  // The cart becomes what is still to send.
  function quedarCon(resto) {
    var antes = new Map(carrito);
    carrito.clear();
    resto.forEach(function (it) {
      var l = antes.get(it.id_producto);
      if (l) carrito.set(it.id_producto, { producto: l.producto, cantidad: it.cantidad, modo: l.modo });
    });
    antes.forEach(function (l) { repintarCantidad(l.producto); });
  }
  $("enviarPedido").addEventListener("click", async function () {
    if (enviando || carrito.size === 0) return;
    enviando = true;
    pintarHoja();
    var r;
    try {
      r = await EnvioPedido.enviar(envio, itemsDelCarrito(), function (lineas, clave) {
        return PantallaComun.pedir("/api/sesion/" + sesion.id_sesion + "/pedido",
          { method: "POST", body: JSON.stringify({ items: lineas, idempotency_key: clave }) }, apiCliente);
      });
    } finally {
      enviando = false;
    }
    quedarCon(r.resto);
    var enlace = sesion.numero_cuenta !== null && sesion.numero_cuenta !== undefined
      ? { href: "/cuenta/" + sesion.numero_cuenta, texto: "Tu cuenta es #" + sesion.numero_cuenta + " — tocá para verla" } : null;
    if (r.estado === "enviado") {
      var soloLoAnterior = r.res.datos && r.res.datos.comanda && r.res.datos.comanda.reenviado;
      mensaje(soloLoAnterior ? "¡Pedido enviado!" : "¡Pedido enviado a cocina!", enlace);
      cuenta = null;
      $("hojaCarrito").close();
    } else if (r.llegaron.length) {
      mensaje("Llegó tu pedido anterior; este todavía no se envió", enlace);
    } else if (r.estado === "red") {
      mensaje("Sin conexión");
    } else {
      mensaje((r.res.datos && r.res.datos.error) || "No se pudo enviar");
    }
    pintarPie();
    if ($("hojaCarrito").open) pintarHoja();
  });

  // ---- search
  function buscar(texto) {
    var q = texto.toLowerCase();
    var n = 0;
    document.querySelectorAll(".producto").forEach(function (t) {
      var ve = !q || t.getAttribute("data-nombre").indexOf(q) >= 0;
      t.hidden = !ve;
      if (ve) n++;
    });
    document.querySelectorAll(".subseccion, .seccion").forEach(function (s) {
      s.hidden = !!q && !s.querySelector(".producto:not([hidden])");
    });
    $("indice").hidden = !!q;
    $("resultadoBusqueda").textContent = !q ? "" : n
      ? n + (n === 1 ? " resultado" : " resultados") + " para “" + texto + "”"
      : "No encontramos “" + texto + "”. Probá con otro nombre.";
  }
  function cerrarBusqueda() {
    $("busqueda").value = "";
    buscar("");
    $("barraBusqueda").hidden = true;
  }
  $("abrirBusqueda").addEventListener("click", function () { $("barraBusqueda").hidden = false; $("busqueda").focus(); });
  $("busqueda").addEventListener("input", function (e) { buscar(e.target.value.trim()); });
  $("busqueda").addEventListener("keydown", function (e) { if (e.key === "Escape") cerrarBusqueda(); });
  $("cerrarBusqueda").addEventListener("click", cerrarBusqueda);

  // ---- the waiter
  $("llamarMozo").addEventListener("click", function () {
    abrirPopupMozo(llamadoDelComensal(sesion.id_sesion));
  });

  empezar();
}
