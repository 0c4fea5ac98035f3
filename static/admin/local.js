// The local section of /admin (admin only): the summary of the local's
// health (the last backup, the fiscal documents, the cash desk's printer),
// the Salón tab with the address the tables' QR codes open and their print
// sheet, the data tab (where the data live, the backups and their
// settings, the download of a backup and of the response metrics, the
// restore of a copy, the deletion of the data) and the invoicing tab; the
// staff, accounts, expenses and closings tabs are personal.js's and
// plata.js's, which register with the frame as this script does and take
// the pieces they share from AdminLocal. Each
// tab reads what it shows every time it opens, its reads at once. Texts
// from the server or from a person go in as text; only the QR pictures,
// which the server draws, go in as markup.
(function () {
  "use strict";
  var A = window.Admin;
  var $ = function (id) { return document.getElementById(id); };
  var el = A.el, boton = A.boton;

  var BACKUP_VIEJO_HORAS = 24;
  var GUARDADO_VISIBLE_MS = 2000;
  var MAX_MESAS_POR_RANGO = 200;
  var NOMBRE_POR_DEFECTO = "Velmo-lab";
  // A backup or a restore of a big database takes its time.
  var ESPERA_COPIA_MS = 600000;

  // Answers meant for an older opening of a tab are dropped.
  var generacion = { resumen: 0, salon: 0, datos: 0, facturacion: 0 };
  function nueva(tab) { return ++generacion[tab]; }
  function vigente(tab, g) { return generacion[tab] === g; }

  function leidos(respuestas) {
    return respuestas.map(function (r) { return r.ok && r.datos && typeof r.datos === "object" ? r.datos : null; });
  }

  // A line's text in one of the card colours: "ok", "aviso", "peligro" or none.
  function decir(linea, texto, tono) {
    linea.textContent = texto || "";
    linea.className = tono ? "adm-" + tono : "";
  }

  // A failed load in its place, said as the tab says it, with a retry.
  function fallaConReintento(caja, texto, reintentar) {
    var falla = el("div", "adm-falla");
    falla.setAttribute("role", "alert");
    falla.appendChild(el("p", "", texto));
    falla.appendChild(boton("Reintentar", "btn-ghost", reintentar));
    caja.replaceChildren(falla);
  }

  // The "error" of a refused download or upload, read from the raw answer;
  // none when the body is not JSON (the size refusal is plain text).
  async function errorDeRespuesta(r) {
    try {
      var e = (await r.json()).error;
      return typeof e === "string" && e ? e : null;
    } catch (x) {
      return null;
    }
  }

  // ---- ages and triggers of the backups

  // Halves round upward: Math.round on a positive figure.
  function haceCuanto(segundos) {
    var horas = (Date.now() / 1000 - segundos) / 3600;
    if (horas < 1) return "hace " + Math.max(1, Math.round(horas * 60)) + " min";
    if (horas < 24) return "hace " + Math.round(horas) + " h";
    return "hace " + Math.round(horas / 24) + " día(s)";
  }

  function esViejo(segundos) {
    return (Date.now() / 1000 - segundos) / 3600 > BACKUP_VIEJO_HORAS;
  }

  var NOMBRE_DISPARADOR = { inicio: "al iniciar", cierre_caja: "al cerrar caja" };

  function textoDisparadores(config) {
    var lista = String((config && config.backup_disparadores) || "").split(",").map(function (d) { return d.trim(); })
      .filter(Boolean).map(function (d) { return NOMBRE_DISPARADOR[d] || d; });
    return lista.length ? "Dispara " + lista.join(" y ") + "." : "Sin disparadores activos.";
  }

  // ---- the summary's health cards

  var INSIGNIA = { problema: "badge-danger", atencion: "badge-warning", bien: "badge-success" };

  // o: {etiqueta, estado: "problema" | "atencion" | "bien", texto, boton, ir: [seccion, pestana]}
  function pintarSalud(tarjeta, o) {
    tarjeta.setAttribute("data-estado", o.estado);
    var caja = tarjeta.querySelector("[data-salud]");
    var b = boton(o.boton, "btn-ghost mt-2", function () { A.ir.apply(null, o.ir); });
    caja.replaceChildren(A.insignia(o.etiqueta, INSIGNIA[o.estado]), el("p", "mt-2", o.texto), b);
  }

  function saludRespaldo(estado, config) {
    var o = { boton: "Ver respaldo", ir: ["local", "datos"] };
    if (!estado) {
      return Object.assign(o, { etiqueta: "No se pudo consultar", estado: "problema", texto: "No se pudo leer el estado del respaldo." });
    }
    if (estado.salud === "atencion") {
      return Object.assign(o, { etiqueta: "Necesita atención", estado: "atencion", texto: estado.salud_motivo || "Revisá el respaldo." });
    }
    if (!estado.ultimo) {
      return Object.assign(o, {
        etiqueta: "Nunca se hizo un respaldo", estado: "atencion", boton: "Elegir carpeta",
        texto: "Todavía no se generó ninguna copia de esta instalación. Elegí una carpeta en un pendrive."
      });
    }
    var viejo = esViejo(estado.ultimo.mtime);
    var carpeta = config && config.backup_dir ? config.backup_dir : "la carpeta por defecto, al lado de la base";
    return Object.assign(o, {
      etiqueta: haceCuanto(estado.ultimo.mtime) + (viejo ? " — está viejo" : ""),
      estado: viejo ? "atencion" : "bien",
      texto: "Carpeta " + carpeta + ". " + textoDisparadores(config)
    });
  }

  function saludDocumentos(d) {
    var o = { boton: "Ver documentos", ir: ["local", "facturacion"] };
    if (!d) {
      return Object.assign(o, { etiqueta: "No se pudo consultar", estado: "problema", texto: "No se pudo consultar el estado de los documentos." });
    }
    var n = Number(d.cantidad) || 0;
    if (!n) {
      return Object.assign(o, { etiqueta: "Ninguno", estado: "bien", texto: "Todos los documentos fiscales están conciliados con la DNIT." });
    }
    var operativo = d.mensajes && typeof d.mensajes.operativo === "string" && d.mensajes.operativo;
    return Object.assign(o, {
      etiqueta: n + " factura(s)", estado: "atencion",
      texto: operativo || "El proveedor todavía no confirmó estos documentos. Se reintenta solo."
    });
  }

  function pintarImpresoraCaja(res) {
    var caja = $("impresoraCaja");
    if (!res.ok || !res.datos) {
      A.noCargo(caja, "No se pudo cargar la impresora de caja.", res, cargarImpresoraCaja);
      return;
    }
    var form = A.formImpresora(res.datos, "Caja");
    var error = el("p", "adm-error");
    error.setAttribute("role", "alert");
    var guardar = boton("Guardar", "btn-primary", function () {
      A.ocupado(guardar, async function () {
        error.textContent = "";
        var leido = form.cuerpo();
        if (leido.error) {
          error.textContent = leido.error;
          return;
        }
        var r = await A.enviar("/api/admin/impresora-caja", "PUT", leido.cuerpo);
        if (!r.ok) {
          error.textContent = A.motivo(r);
          return;
        }
        toast("Impresora de caja guardada.");
      });
    });
    var acciones = el("div", "adm-linea mt-2");
    acciones.appendChild(guardar);
    caja.replaceChildren(form.nodo, error, acciones, A.pruebaDeImpresora(form, "/api/admin/impresora-caja", "caja"));
  }

  async function cargarImpresoraCaja() {
    var g = generacion.resumen;
    var res = await A.pedir("/api/admin/impresora-caja");
    if (vigente("resumen", g)) pintarImpresoraCaja(res);
  }

  async function cargarResumen() {
    var g = nueva("resumen");
    var r = await Promise.all([
      A.pedir("/api/backup/estado"), A.pedir("/api/config"),
      A.pedir("/api/facturacion/sin-conciliar"), A.pedir("/api/admin/impresora-caja")
    ]);
    if (!vigente("resumen", g)) return;
    var d = leidos(r);
    pintarSalud($("saludRespaldo"), saludRespaldo(d[0], d[1]));
    pintarSalud($("saludDocumentos"), saludDocumentos(d[2]));
    pintarImpresoraCaja(r[3]);
  }

  // ---- Salón: the address the QR codes open and the sheet of the tables

  var salon = { estado: null, config: null, pendientes: [], hoja: 0 };

  function origenGuardado() {
    var o = (salon.estado && salon.estado.origen_cliente) || (salon.config && salon.config.origen_cliente);
    return typeof o === "string" ? o : "";
  }

  function pintarOrigen() {
    var e = salon.estado;
    var origen = origenGuardado();
    var etiqueta, texto;
    if (!e) {
      etiqueta = "No se pudo consultar";
      texto = "No se pudo consultar el estado del QR.";
    } else if (!origen) {
      etiqueta = "Sin guardar";
      texto = e.ip_detectada ? "Todavía no guardaste un origen. IP detectada ahora: " + e.ip_detectada + "."
        : "Todavía no guardaste un origen para los QR.";
    } else if (e.coincide === true) {
      etiqueta = "Coincide";
      texto = "El origen guardado coincide con la IP detectada de esta PC.";
    } else {
      etiqueta = "Puede haber cambiado";
      texto = "La IP actual parece ser " + (e.ip_detectada || "(no detectada)") + ". Los QR ya impresos apuntan a " + origen + ".";
    }
    $("origenInsignia").textContent = etiqueta;
    $("origenTexto").textContent = texto;
    $("origenCampo").value = origen;
    $("origenError").textContent = "";
    var declaradas = e && Array.isArray(e.mesas_declaradas) ? e.mesas_declaradas : [];
    var tiles = $("mesasDeclaradas");
    tiles.replaceChildren.apply(tiles, declaradas.map(function (m) { return A.insignia("Mesa " + m); }));
    $("mesasSinOrigen").hidden = !e || !!origen;
  }

  // conservar: the tables added on this screen stay (the address was just
  // saved, and their codes can be drawn now).
  async function cargarSalon(conservar) {
    var g = nueva("salon");
    if (conservar !== true) salon.pendientes = [];
    var r = await Promise.all([A.pedir("/api/config"), A.pedir("/api/admin/qr/estado")]);
    if (!vigente("salon", g)) return;
    var d = leidos(r);
    salon.config = d[0];
    salon.estado = d[1];
    pintarOrigen();
    await armarHoja();
  }

  $("origenGuardar").addEventListener("click", function () {
    var b = this;
    A.ocupado(b, async function () {
      $("origenError").textContent = "";
      var r = await A.enviar("/api/config", "POST", { origen_cliente: $("origenCampo").value.trim() });
      if (!r.ok) {
        $("origenError").textContent = A.errorDe(r) || "No se pudo guardar";
        return;
      }
      await cargarSalon(true);
    });
  });

  $("origenUsarIp").addEventListener("click", function () {
    if (salon.estado && salon.estado.sugerido) $("origenCampo").value = salon.estado.sugerido;
  });

  function agregarMesas(lista) {
    var antes = salon.pendientes.length;
    lista.forEach(function (m) {
      var t = String(m).trim();
      if (t && salon.pendientes.indexOf(t) < 0) salon.pendientes.push(t);
    });
    if (salon.pendientes.length !== antes) armarHoja();
  }

  $("mesaAgregar").addEventListener("click", function () {
    var t = $("mesaIdentificador").value.trim();
    $("mesasError").textContent = "";
    if (!t) {
      $("mesasError").textContent = "Escribí un identificador.";
      return;
    }
    $("mesaIdentificador").value = "";
    agregarMesas([t]);
  });

  function entero(texto) {
    var t = String(texto).trim();
    return /^-?\d+$/.test(t) ? Number(t) : null;
  }

  $("mesaAgregarRango").addEventListener("click", function () {
    var desde = entero($("mesaDesde").value), hasta = entero($("mesaHasta").value);
    $("mesasError").textContent = "";
    if (desde === null || hasta === null || hasta < desde) {
      $("mesasError").textContent = "El rango tiene que ir de un número menor a uno mayor o igual.";
      return;
    }
    if (hasta - desde > MAX_MESAS_POR_RANGO) {
      $("mesasError").textContent = "Máximo 200 mesas por rango -- agregalas en tandas.";
      return;
    }
    var nuevas = [];
    for (var n = desde; n <= hasta; n++) nuevas.push(String(n));
    agregarMesas(nuevas);
  });

  function hoy() {
    var d = new Date();
    var dos = function (n) { return String(n).padStart(2, "0"); };
    return dos(d.getDate()) + "/" + dos(d.getMonth() + 1) + "/" + d.getFullYear();
  }

  function tarjetaQr(q, pie) {
    var t = el("div", "adm-qr");
    t.setAttribute("data-mesa", q.identificador);
    var dibujo = el("div", "adm-qr-dibujo");
    dibujo.innerHTML = q.svg;  // the server's own picture
    // The picture comes at a fixed size: drawn to its own box instead, it
    // fills the card's width, on screen and on paper.
    var svg = dibujo.querySelector("svg");
    if (svg && !svg.getAttribute("viewBox") && Number(svg.getAttribute("width")) > 0 && Number(svg.getAttribute("height")) > 0) {
      svg.setAttribute("viewBox", "0 0 " + svg.getAttribute("width") + " " + svg.getAttribute("height"));
      svg.removeAttribute("width");
      svg.removeAttribute("height");
    }
    t.appendChild(dibujo);
    t.appendChild(el("div", "adm-qr-mesa", "Mesa " + q.identificador));
    t.appendChild(el("div", "adm-qr-url", q.url));
    t.appendChild(el("div", "adm-nota", pie));
    return t;
  }

  // Whether the sheet holds the pending tables' codes.
  async function armarHoja() {
    var g = ++salon.hoja;
    var hoja = $("hojaQr");
    var imprimir = $("qrImprimirAgregadas");
    imprimir.disabled = true;
    $("qrNota").textContent = "";
    if (!salon.pendientes.length) {
      hoja.hidden = true;
      hoja.replaceChildren();
      $("qrNota").textContent = "Todavía no agregaste ninguna mesa en esta pantalla.";
      return false;
    }
    hoja.hidden = false;
    if (!origenGuardado()) {
      hoja.replaceChildren(el("p", "adm-aviso", "Guardá la dirección de arriba antes de generar el QR."));
      return false;
    }
    hoja.replaceChildren(el("p", "adm-nota", "Generando los QR…"));
    var res = await A.enviar("/api/admin/qr/svg", "POST", { identificadores: salon.pendientes.slice() });
    if (g !== salon.hoja) return false;
    if (!res.ok || !Array.isArray(res.datos)) {
      hoja.replaceChildren(el("p", "adm-peligro", A.errorDe(res) || "No se pudo generar el QR"));
      return false;
    }
    var nombre = (salon.estado && salon.estado.nombre_local) || NOMBRE_POR_DEFECTO;
    var pie = nombre + " · " + hoy();
    hoja.replaceChildren.apply(hoja, res.datos.map(function (q) { return tarjetaQr(q, pie); }));
    imprimir.disabled = false;
    return true;
  }

  $("qrImprimirAgregadas").addEventListener("click", function () { window.print(); });

  $("qrImprimirTodas").addEventListener("click", function () {
    var b = this;
    A.ocupado(b, async function () {
      var declaradas = salon.estado && Array.isArray(salon.estado.mesas_declaradas) ? salon.estado.mesas_declaradas : [];
      if (!declaradas.length) {
        $("qrNota").textContent = "Todavía no declaraste las mesas del local.";
        return;
      }
      salon.pendientes = declaradas.map(function (m) { return String(m).trim(); }).filter(Boolean);
      if (await armarHoja()) window.print();
    });
  });

  // ---- Datos y respaldo

  var datos = { carpeta: "", elegido: null };

  async function cargarDatos() {
    var g = nueva("datos");
    var carga = $("datosCarga");
    carga.replaceChildren(el("p", "adm-nota", "Cargando…"));
    $("datosTarjetas").hidden = true;
    var r = await Promise.all([A.pedir("/api/admin/datos"), A.pedir("/api/config"), A.pedir("/api/backup/estado")]);
    if (!vigente("datos", g)) return;
    var d = leidos(r);
    if (!d[0] || !d[1]) {
      fallaConReintento(carga, "No se pudo cargar Datos y respaldo.", cargarDatos);
      return;
    }
    carga.replaceChildren();
    datos.carpeta = typeof d[0].carpeta === "string" ? d[0].carpeta : "";
    $("datosCarpeta").textContent = datos.carpeta;
    decir($("datosAbrirMensaje"), "");
    var desaparece = Array.isArray(d[0].desaparece) ? d[0].desaparece : [];
    $("datosDesaparece").replaceChildren.apply($("datosDesaparece"), desaparece.map(function (t) { return el("li", "", t); }));
    var avisos = Array.isArray(d[0].avisos) ? d[0].avisos : [];
    $("datosAvisos").replaceChildren.apply($("datosAvisos"), avisos.map(function (t) { return el("p", "adm-alerta mt-2", t); }));
    pintarEstadoRespaldo(d[2]);
    $("respaldoCarpeta").value = d[1].backup_dir || "";
    var disparadores = String(d[1].backup_disparadores || "").split(",").map(function (x) { return x.trim(); });
    $("dispInicio").checked = disparadores.indexOf("inicio") >= 0;
    $("dispCierre").checked = disparadores.indexOf("cierre_caja") >= 0;
    decir($("respaldoGuardarMensaje"), "");
    $("datosTarjetas").hidden = false;
  }

  function pintarEstadoRespaldo(estado) {
    var insignia = $("respaldoInsignia"), caja = $("respaldoEstado"), falla = $("respaldoFalla");
    if (!estado) {
      insignia.textContent = "No se pudo consultar";
      caja.replaceChildren(el("p", "", "No se pudo leer el estado del respaldo."));
    } else if (!estado.ultimo) {
      insignia.textContent = "Nunca se hizo un respaldo";
      caja.replaceChildren(el("p", "", "Todavía no se generó ninguna copia de esta instalación. Elegí una carpeta en un pendrive y guardá."));
    } else {
      insignia.textContent = "Último: " + haceCuanto(estado.ultimo.mtime);
      caja.replaceChildren(el("p", "", "La última copia está en:"), el("code", "adm-ruta mt-1", estado.ultimo.ruta));
    }
    var f = estado && estado.ultima_falla;
    falla.hidden = !f;
    if (f) falla.replaceChildren(el("strong", "", "Un respaldo falló " + haceCuanto(segundosDeHoraPY(f.fecha)) + "."),
      el("p", "", f.motivo === undefined || f.motivo === null ? "" : String(f.motivo)));
    else falla.replaceChildren();
  }

  // The data folder: copied, or opened on the PC the server runs on.
  $("datosCopiar").addEventListener("click", async function () {
    try {
      await navigator.clipboard.writeText(datos.carpeta);
      toast("Ruta copiada");
    } catch (e) {
      toast("No se pudo copiar la ruta", true);
    }
  });

  $("datosAbrir").addEventListener("click", function () {
    var b = this;
    A.ocupado(b, async function () {
      decir($("datosAbrirMensaje"), "");
      var r = await A.enviar("/api/admin/datos/abrir-carpeta", "POST");
      if (r.ok) decir($("datosAbrirMensaje"), "Carpeta abierta en la PC del POS.", "ok");
      else decir($("datosAbrirMensaje"), A.errorDe(r) || "No se pudo abrir la carpeta", "peligro");
    });
  });

  // The automatic backups' settings.
  var relojGuardado = null;
  $("respaldoGuardar").addEventListener("click", function () {
    var b = this;
    A.ocupado(b, async function () {
      var linea = $("respaldoGuardarMensaje");
      if (relojGuardado) clearTimeout(relojGuardado);
      decir(linea, "");
      var disparadores = [$("dispInicio"), $("dispCierre")].filter(function (c) { return c.checked; })
        .map(function (c) { return c.value; });
      var r = await A.enviar("/api/config", "POST", {
        backup_dir: $("respaldoCarpeta").value.trim(), backup_disparadores: disparadores.join(",")
      });
      if (!r.ok) {
        decir(linea, A.errorDe(r) || "No se pudo guardar", "peligro");
        return;
      }
      if (r.datos && typeof r.datos.aviso_backup_dir === "string" && r.datos.aviso_backup_dir) {
        decir(linea, "Guardado. " + r.datos.aviso_backup_dir, "aviso");
        return;
      }
      decir(linea, "✓ Guardado", "ok");
      relojGuardado = setTimeout(function () { decir(linea, ""); }, GUARDADO_VISIBLE_MS);
    });
  });

  function consejosDeSeguridad() {
    var cuerpo = el("div");
    var aviso = el("div", "adm-alerta");
    aviso.appendChild(el("strong", "", "Esto contiene todos los datos financieros de tu local; recomendamos guardarlo de manera independiente a este equipo."));
    cuerpo.appendChild(aviso);
    cuerpo.appendChild(el("p", "mt-3", "Si se rompe o te roban esta computadora, el backup que quedó adentro se pierde con ella. Elegí al menos un destino de esta lista:"));
    [
      ["Pendrive / disco USB", [
        "Enchufá el pendrive a esta computadora.",
        "Apretá \"Backup ahora\": el navegador te va a preguntar dónde guardarlo.",
        "Elegí el pendrive y guardá.",
        "Sacá el pendrive y guardalo fuera del local (en tu casa, por ejemplo)."
      ]],
      ["Otra computadora del local", [
        "Compartí una carpeta de la otra computadora en la red.",
        "Copiá acá arriba, en \"Carpeta de destino\", la ruta de red de esa carpeta.",
        "Apretá \"Guardar\": los backups automáticos van a caer ahí solos."
      ]]
    ].forEach(function (destino) {
      cuerpo.appendChild(el("h3", "font-semibold mt-3", destino[0]));
      var pasos = el("ol", "adm-consejos");
      pasos.style.listStyle = "decimal";
      destino[1].forEach(function (p) { pasos.appendChild(el("li", "", p)); });
      cuerpo.appendChild(pasos);
    });
    abrirModal({
      titulo: "Consejos de seguridad",
      cuerpo: cuerpo,
      acciones: [{ texto: "Entendido", id: "consejosEntendido", alTocar: function (m) { m.cerrar(); } }]
    });
  }

  // Whether the backup was made and downloaded.
  async function respaldarAhora() {
    var b = $("respaldoAhora"), linea = $("respaldoAhoraMensaje");
    if (b.disabled) return false;
    var rotulo = b.textContent;
    b.disabled = true;
    b.textContent = "Generando…";
    decir(linea, "");
    try {
      var r = await api("/api/admin/backup/descargar", { timeoutMs: ESPERA_COPIA_MS });
      if (!r.ok) {
        decir(linea, (await errorDeRespuesta(r)) || "No se pudo generar el backup", "peligro");
        return false;
      }
      await A.descargar(r, "backup.db");
      toast("Backup realizado.");
      consejosDeSeguridad();
      return true;
    } catch (e) {
      decir(linea, "No se pudo generar el backup: " + (e && e.message ? e.message : String(e)), "peligro");
      return false;
    } finally {
      b.textContent = rotulo;
      b.disabled = false;
    }
  }
  $("respaldoAhora").addEventListener("click", respaldarAhora);

  $("metricasDescargar").addEventListener("click", async function () {
    var b = this, linea = $("metricasMensaje");
    if (b.disabled) return;
    b.disabled = true;
    decir(linea, "");
    try {
      var r = await api("/api/admin/metricas-respuesta/descargar", { timeoutMs: ESPERA_COPIA_MS });
      if (!r.ok) {
        decir(linea, (await errorDeRespuesta(r)) || "No se pudieron descargar las mediciones.", "peligro");
        return;
      }
      await A.descargar(r, "metricas-respuesta.zip");
    } catch (e) {
      decir(linea, "No se pudieron descargar las mediciones. Volvé a intentar.", "peligro");
    } finally {
      b.disabled = false;
    }
  });

  // The restore of a copy: a file chosen or dropped, confirmed, sent.
  function elegir(archivo) {
    datos.elegido = archivo || null;
    $("restaurarElegido").textContent = archivo ? "Elegido: " + archivo.name : "";
    $("restaurarBoton").disabled = !archivo;
  }

  var zona = $("restaurarZona");
  zona.addEventListener("click", function () { $("restaurarArchivo").click(); });
  zona.addEventListener("keydown", function (e) {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    $("restaurarArchivo").click();
  });
  zona.addEventListener("dragover", function (e) {
    e.preventDefault();
    zona.classList.add("adm-soltar-encima");
  });
  zona.addEventListener("dragleave", function () { zona.classList.remove("adm-soltar-encima"); });
  zona.addEventListener("drop", function (e) {
    e.preventDefault();
    zona.classList.remove("adm-soltar-encima");
    var archivos = e.dataTransfer && e.dataTransfer.files;
    if (archivos && archivos.length) elegir(archivos[0]);
  });
  $("restaurarArchivo").addEventListener("change", function () { elegir(this.files[0]); });

  $("restaurarBoton").addEventListener("click", async function () {
    var b = this, linea = $("restaurarMensaje");
    var archivo = datos.elegido;
    if (!archivo || b.disabled) return;
    var texto = "Esto va a REEMPLAZAR TODA la base actual (ventas, stock, turnos, comprobantes) por el archivo \"" +
      archivo.name + "\". Se guarda un respaldo de la base actual antes de pisarla, pero esta acción no se puede deshacer desde acá." +
      "\n\n¿Confirmás que querés restaurar?";
    var si = await confirmarDialogoPY(texto, { titulo: "¿Restaurar esta copia?", cuerpo: texto, boton: "Restaurar", peligro: true });
    if (!si) return;
    b.disabled = true;
    decir(linea, "Restaurando…");
    try {
      var cuerpo = new FormData();
      cuerpo.append("archivo", archivo, archivo.name);
      var r = await api("/api/admin/backup/restaurar", { method: "POST", body: cuerpo, timeoutMs: ESPERA_COPIA_MS });
      if (!r.ok) {
        decir(linea, (await errorDeRespuesta(r)) || "No se pudo restaurar el backup", "peligro");
        return;
      }
      decir(linea, "Base restaurada. Recargá la página (puede pedirte iniciar sesión de nuevo).", "ok");
      toast("Backup restaurado.");
      $("restaurarArchivo").value = "";
      elegir(null);
    } catch (e) {
      decir(linea, "No se pudo conectar con el servidor", "peligro");
    } finally {
      b.disabled = !datos.elegido;
    }
  });

  // The deletion of the data, behind the password and the ticked box.
  var dialogo = $("dialogoBorrarDatos");

  function puedeBorrar() { return $("borrarClave").value !== "" && $("borrarEntiendo").checked; }
  function revisarBorrar() { $("borrarConfirmar").disabled = !puedeBorrar(); }

  $("datosBorrar").addEventListener("click", function () {
    $("borrarCarpeta").textContent = datos.carpeta;
    $("borrarClave").value = "";
    $("borrarEntiendo").checked = false;
    $("borrarError").textContent = "";
    revisarBorrar();
    dialogo.showModal();
    $("borrarClave").focus();
  });
  ["input", "change"].forEach(function (ev) {
    $("borrarClave").addEventListener(ev, revisarBorrar);
    $("borrarEntiendo").addEventListener(ev, revisarBorrar);
  });
  $("borrarCancelar").addEventListener("click", function () { dialogo.close(); });

  $("borrarConfirmar").addEventListener("click", async function () {
    var b = this, error = $("borrarError");
    if (b.getAttribute("aria-busy") === "true") return;
    error.textContent = "";
    if (!$("borrarClave").value) {
      error.textContent = "Escribí tu contraseña de administración.";
      return;
    }
    if (!$("borrarEntiendo").checked) {
      error.textContent = "Tildá la casilla para confirmar que entendés lo que se borra.";
      return;
    }
    var rotulo = b.textContent;
    b.setAttribute("aria-busy", "true");
    b.disabled = true;
    b.textContent = "Eliminando…";
    var r;
    try {
      r = await A.enviar("/api/admin/datos/eliminar", "POST", { pin: $("borrarClave").value });
    } finally {
      b.removeAttribute("aria-busy");
      b.textContent = rotulo;
      b.disabled = false;
    }
    if (!r.ok || !r.datos) {
      error.textContent = A.errorDe(r) || "No se pudo eliminar";
      return;
    }
    $("borrarClave").value = "";
    dialogo.close();
    var n = Array.isArray(r.datos.borrados) ? r.datos.borrados.length : 0;
    var quedan = Array.isArray(r.datos.no_borrados) ? r.datos.no_borrados : [];
    if (!quedan.length) decir($("datosBorrarResultado"), "Listo: se eliminaron " + n + " elemento(s). Cerrá Velmora y volvé a abrirlo.", "ok");
    else decir($("datosBorrarResultado"), "Se eliminaron " + n + " elemento(s). Quedó sin borrar: " + quedan.join(" · ") +
      ". Cerrá Velmora y volvé a abrirlo.", "aviso");
  });

  // ---- Facturación: its settings route is not served by this server,
  // so the tab says it could not load them.
  async function cargarFacturacion() {
    var g = nueva("facturacion");
    var caja = $("facturacionCaja");
    caja.replaceChildren(el("p", "adm-nota", "Cargando…"));
    var res = await A.pedir("/api/facturacion/config");
    if (!vigente("facturacion", g)) return;
    if (res.ok) caja.replaceChildren();
    else fallaConReintento(caja, "No se pudo cargar la configuración de facturación.", cargarFacturacion);
  }

  var CARGAS = { resumen: cargarResumen, salon: cargarSalon, datos: cargarDatos, facturacion: cargarFacturacion };

  // Switches of the section over settings (each names its key in
  // data-clave), with the line `error` under them. mostrar(res) sets them
  // from an answer of GET /api/config, or says `sinLeer` when it failed; a
  // change posts its key alone as a boolean, and a refusal puts the switch
  // back and says why.
  function interruptores(lista, error, sinLeer) {
    lista.forEach(function (s) {
      s.addEventListener("change", function () {
        var puesto = s.checked;
        var cuerpo = {};
        cuerpo[s.getAttribute("data-clave")] = puesto;
        error.textContent = "";
        A.ocupado(s, async function () {
          var res = await A.enviar("/api/config", "POST", cuerpo);
          if (res.ok) return;
          s.checked = !puesto;
          error.textContent = A.motivo(res);
        });
      });
    });
    return {
      mostrar: function (res) {
        var config = leidos([res])[0];
        lista.forEach(function (s) {
          s.disabled = !config;
          if (config) s.checked = !!config[s.getAttribute("data-clave")];
        });
        error.textContent = config ? "" : sinLeer;
      }
    };
  }

  // A row of a list of the section: a card marked data-{dato} = id with
  // the name and its badges on the first line. {fila, texto}: texto is
  // where the row's further lines go; the buttons go in fila.
  function filaConNombre(dato, id, nombre, insignias) {
    var f = el("div", "adm-tarjeta adm-linea");
    f.setAttribute("data-" + dato, String(id));
    var t = el("div", "adm-fila-texto");
    var cabeza = el("div", "adm-linea");
    cabeza.appendChild(el("span", "adm-fila-nombre", nombre === null || nombre === undefined ? "" : String(nombre)));
    insignias.filter(Boolean).forEach(function (i) { cabeza.appendChild(i); });
    t.appendChild(cabeza);
    f.appendChild(t);
    return { fila: f, texto: t };
  }

  // What the section's other scripts draw with.
  window.AdminLocal = {
    interruptores: interruptores,
    fila: filaConNombre
  };

  A.registrar("local", {
    abrir: function (pestana) {
      if (CARGAS[pestana]) CARGAS[pestana]();
    }
  });
})();
