// "Mi cuenta": repainted every 15 s from GET /api/mi-cuenta; the invoice
// block lives outside the repainted area so a half-typed RUC survives.
"use strict";

function iniciarCuenta(numero) {
  var $ = function (id) { return document.getElementById(id); };
  var guardado = {};
  try { guardado = JSON.parse(localStorage.getItem("velmo_cliente")) || {}; } catch (e) {}
  var local = "";
  var facturacion = false;
  var cuenta = null;
  var facturaLista = false;

  $("titulo").textContent = "Cuenta #" + numero;
  if (guardado.tipo !== "llevar" && guardado.mesa !== undefined && guardado.mesa !== null && guardado.token) {
    $("cerrar").href = "/mesa/" + encodeURIComponent(guardado.mesa);
  }

  function el(tag, clase, texto) {
    var e = document.createElement(tag);
    if (clase) e.className = clase;
    if (texto !== undefined) e.textContent = texto;
    return e;
  }

  async function refrescar() {
    try {
      var rc = await fetch("/api/config");
      if (rc.ok) {
        var c = await rc.json();
        local = c.nombre_local || "";
        facturacion = c.pide_datos_de_receptor === true;
      }
      var r = await apiCliente("/api/mi-cuenta");
      var d = null;
      try { d = await r.json(); } catch (e) {}
      if (r.status === 401 || r.status === 403) { noEsMia(); return; }
      if (!r.ok) {
        var area = $("area");
        area.replaceChildren(el("div", "border rounded p-3", ""));
        area.firstChild.append(el("p", "font-semibold", (d && d.error) || "No se encontró la cuenta"),
          el("p", "text-sm", "Pedile al mozo que te confirme el número."));
        return;
      }
      cuenta = d;
      pintar();
    } catch (e) {
      mostrarAvisoSistema("conexion");
    }
  }

  function titulo(extra) {
    $("titulo").textContent = "Cuenta #" + (cuenta && cuenta.numero_cuenta !== null && cuenta.numero_cuenta !== undefined ? cuenta.numero_cuenta : numero) +
      (local ? " · " + local : "") + (extra || "");
  }

  function noEsMia() {
    titulo("");
    $("pieCuenta").hidden = true;
    $("factura").hidden = true;
    var area = $("area");
    var p = el("p", "text-sm");
    p.append("Para ver ", el("b", "", "lo tuyo"), " o llamar al mozo desde el celular, escaneá el QR de la mesa y entrá al menú con tu nombre.");
    area.replaceChildren(el("h2", "font-semibold", "Acá se ve el consumo de cada comensal"), p);
  }

  function pintar() {
    var mia = guardado.id_sesion !== undefined && guardado.id_sesion === cuenta.id_sesion;
    if (!mia) { noEsMia(); return; }
    var yo = (cuenta.comensales || []).find(function (c) { return c.id_comensal === guardado.id_comensal; });
    var llevar = guardado.tipo === "llevar";
    titulo(llevar ? " · Para llevar" : " · Mesa " + guardado.mesa);
    $("pieCuenta").hidden = false;
    var area = $("area");
    area.replaceChildren();
    if (!yo) {
      area.append(el("p", "font-semibold", "Todavía no pediste nada"), el("p", "text-sm", "Volvé al menú y elegí tus platos."));
      return;
    }
    var nombre = String(yo.etiqueta || "").split(/\s+/)[0];
    area.append(el("span", "inicial text-2xl font-bold", nombre.charAt(0)), el("h2", "text-lg font-bold", "Tu consumo, " + nombre),
      el("p", "text-sm", llevar ? "Pedido para llevar — retirás en la barra" : "Compartís la Mesa " + guardado.mesa + " — acá ves solo lo tuyo"));
    if (Number(yo.pendiente) <= 0 && Number(yo.subtotal) > 0) area.appendChild(el("span", "badge border rounded px-2", "Pagado"));
    var lineas = yo.lineas || [];
    if (!lineas.length) {
      area.append(el("p", "font-semibold", "Todavía no pediste nada"), el("p", "text-sm", "Volvé al menú y elegí tus platos."));
    } else {
      var ul = el("ul", "mt-2");
      lineas.forEach(function (l) {
        var li = el("li", "flex justify-between" + (l.pagado ? " line-through" : ""));
        li.append(el("span", "", l.cantidad + " × " + l.producto), el("span", "", gs(l.importe)));
        ul.appendChild(li);
      });
      area.appendChild(ul);
    }
    var dl = el("dl", "mt-2");
    var filas = [["Consumido", yo.subtotal]];
    if (Number(yo.pagado) > 0) filas.push(["Ya pagaste", yo.pagado]);
    if (Number(yo.propina_a_cobrar) > 0) filas.push(["Propina (" + Math.round(Number(cuenta.taxa_servicio_porcentaje) * 100) + "%)", yo.propina_a_cobrar]);
    filas.push(["A pagar", yo.a_cobrar]);
    filas.forEach(function (f) { dl.append(el("dt", "", f[0]), el("dd", "", gs(f[1]))); });
    area.appendChild(dl);
    factura(yo);
  }

  function factura(yo) {
    var bloque = $("factura");
    bloque.hidden = !(facturacion && yo);
    if (bloque.hidden) return;
    var rec = yo.receptor;
    $("plegarFactura").textContent = rec ? "Factura a nombre de " + (rec.razon_social || rec.documento) + " · editar" : "¿Querés factura a tu nombre?";
    if (!facturaLista) {
      facturaLista = true;
      $("ruc").value = rec ? rec.documento || "" : "";
      $("razon").value = rec ? rec.razon_social || "" : "";
    }
  }
  $("plegarFactura").addEventListener("click", function () { $("formFactura").hidden = !$("formFactura").hidden; });
  $("formFactura").addEventListener("submit", async function (e) {
    e.preventDefault();
    var aviso = $("avisoFactura");
    aviso.classList.remove("text-red-700");
    if (!guardado.id_comensal || !guardado.token) { aviso.textContent = "Volvé a entrar por el QR de la mesa."; return; }
    try {
      var r = await apiCliente("/api/sesion/" + guardado.id_sesion + "/receptor", {
        method: "POST",
        body: JSON.stringify({ id_comensal: guardado.id_comensal, documento: $("ruc").value, razon_social: $("razon").value })
      });
      var d = null;
      try { d = await r.json(); } catch (x) {}
      if (!r.ok) {
        aviso.classList.add("text-red-700");
        aviso.textContent = (d && d.error) || "No se pudo guardar";
        return;
      }
      aviso.textContent = d && d.receptor ? "Listo — pediselo al cajero cuando pagues." : "Sacamos el dato de la factura.";
      refrescar();
    } catch (x) {
      aviso.textContent = "Sin conexión con el servidor";
    }
  });

  $("llamarMozo").addEventListener("click", function () {
    if (!cuenta) return;
    abrirPopupMozo(llamadoDelComensal(cuenta.id_sesion));
  });

  refrescar();
  setInterval(refrescar, 15000);
}
