// /asistente/producto/ia: a purchase invoice read by an AI of the owner's.
// The pasted answer fills the administration's purchase form; a line that
// looks like ingredients already in stock waits for the owner's answer
// (one of them, or a new one) before the purchase can be registered. A
// supplier that the invoice names and the list lacks can be added here.
(function () {
  "use strict";
  if (!Asistente.soloAdmin()) return;
  var $ = function (id) { return document.getElementById(id); };
  var C = PantallaComun;

  Asistente.copiarAlTocar($("iaCopiar"), $("iaPrompt"), $("iaCopiado"));

  var compra = FormCompra.montar({
    renglones: $("iaRenglones"),
    proveedor: $("iaProveedor"),
    fecha: $("iaFecha"),
    error: $("iaError"),
    resultado: $("iaResultado"),
    pegado: $("iaPegado"),
    proveedorPegado: $("iaProveedorPegado"),
    resumenPegado: $("iaResumen"),
    textoProveedorAjeno: function (texto) {
      return "La factura dice «" + texto + "», que no está entre tus proveedores: elegilo en la lista o agregalo acá al lado.";
    },
    pedirEleccion: true,
    clases: { nota: "as-nota pb-ia-resolucion", error: "as-error" },
    alRegistrar: function () {
      $("iaCompra").hidden = true;
      $("iaListo").hidden = false;
      $("iaListo").scrollIntoView({ block: "nearest" });
    }
  });

  // ---- suppliers

  async function cargarProveedores(elegir) {
    var sel = $("iaProveedor");
    var antes = elegir === undefined ? sel.value : String(elegir);
    var res = await C.pedir("/api/admin/proveedores");
    if (!res.ok || !Array.isArray(res.datos)) {
      Asistente.decir($("iaProveedorEstado"), "No se pudieron cargar tus proveedores. " + C.motivo(res), true);
      return null;
    }
    var primera = C.elemento("option", "", "Elegí…");
    primera.value = "";
    sel.replaceChildren.apply(sel, [primera].concat(res.datos.map(function (p) {
      var o = C.elemento("option", "", p.nombre);
      o.value = String(p.id);
      return o;
    })));
    if (res.datos.some(function (p) { return String(p.id) === antes; })) sel.value = antes;
    return res.datos;
  }

  function mismoNombre(a, b) {
    var n = function (s) { return String(s || "").normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase().replace(/\s+/g, " ").trim(); };
    return n(a) === n(b);
  }

  // A new supplier with the name typed. A lost answer is looked for in the
  // list before the owner is told anything: a second tap never makes two.
  $("iaProveedorAgregar").addEventListener("click", function () {
    var boton = this;
    Asistente.ocupado(boton, async function () {
      var estado = $("iaProveedorEstado");
      var nombre = $("iaProveedorNuevo").value.trim();
      Asistente.decir(estado, "");
      if (!nombre) return Asistente.decir(estado, "Escribí el nombre del proveedor.", true);
      var res = await C.enviar("/api/admin/proveedores", { nombre: nombre });
      var id = res.ok && res.datos ? res.datos.id : null;
      if (res.red) {
        var lista = await cargarProveedores();
        var hallado = (lista || []).filter(function (p) { return mismoNombre(p.nombre, nombre); })[0];
        if (hallado) id = hallado.id;
      }
      if (id === null || id === undefined) return Asistente.decir(estado, C.motivo(res), true);
      await cargarProveedores(id);
      $("iaProveedorNuevo").value = "";
      $("iaProveedorPegado").hidden = true;
      Asistente.decir(estado, "Listo: «" + nombre + "» quedó entre tus proveedores.");
    });
  });

  // ---- the paste and the purchase

  $("iaInterpretar").addEventListener("click", function () {
    var boton = this;
    Asistente.ocupado(boton, async function () {
      // The answer's supplier is chosen in the list, which must be there.
      await proveedores;
      var d = await compra.interpretar();
      if (!d) return;
      $("iaListo").hidden = true;
      $("iaCompra").hidden = false;
      Asistente.decir($("iaProveedorEstado"), "");
      var p = d.proveedor;
      $("iaProveedorNuevo").value = p && p.texto && (p.id_proveedor === null || p.id_proveedor === undefined) ? p.texto : "";
    });
  });

  $("iaRenglon").addEventListener("click", function () { compra.agregarRenglon().nombre.focus(); });

  $("iaCompra").addEventListener("submit", function (e) {
    e.preventDefault();
    Asistente.ocupado($("iaRegistrar"), compra.registrar);
  });

  $("iaOtra").addEventListener("click", function () {
    $("iaListo").hidden = true;
    $("iaPegado").focus();
  });

  var proveedores = cargarProveedores();
})();
