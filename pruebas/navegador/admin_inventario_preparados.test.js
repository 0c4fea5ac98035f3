// "Preparados" of the inventory section of /admin in Debian's chromium
// against velmo-rs: creating, renaming and retiring prepared items, their
// recipe in the recipe editor the menu's dishes use too, the cost the
// server works out, and what gerencia may do.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, listaCargada } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);
const api = (...a) => l.api(...a);

const gs = (n) => "Gs. " + n.toLocaleString("es-PY", { maximumFractionDigits: 0 });

const preparados = async () => (await api("/api/admin/preparados?todos=1", undefined, l.admin)).datos;
const preparado = async (nombre) => (await preparados()).find((x) => x.nombre === nombre);

async function abrirPreparados(token = l.admin, rol = "admin") {
  const p = await l.conSesion(token, rol, "/admin#inventario/preparados");
  await p.waitForSelector(listaCargada("#listaPreparados", "[data-preparado]"));
  return p;
}

async function abrirHoja(p, id) {
  await p.click(`#listaPreparados [data-preparado="${id}"]`);
  await esperar(p, (i) => document.getElementById("hojaPreparado").open &&
    document.getElementById("hojaPreparado").getAttribute("data-id") === String(i), id);
  // The recipe or its empty line (a <p>), not the span it shows while it loads.
  await p.waitForSelector("#prepReceta table, #prepReceta p.adm-nota");
}

async function agregarLinea(p, valor, cantidad, merma) {
  await p.waitForSelector(`#prepRecComponente option[value="${valor}"]`, { state: "attached" });
  await p.selectOption("#prepRecComponente", valor);
  await p.fill("#prepRecCantidad", cantidad);
  await p.fill("#prepRecMerma", merma || "");
  await p.click("#prepRecAgregar");
}

describe("preparados", () => {
  let tomate, aceite;
  before(async () => {
    for (const c of [{ nombre: "Tomate", unidad_medida: "kg", cantidad: "10", precio_unitario: 6000 },
                     { nombre: "Aceite", unidad_medida: "litro", cantidad: "5", precio_unitario: 20000 }]) {
      const r = await api("/api/admin/ingredientes", c, l.admin);
      assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    }
    const todos = (await api("/api/admin/ingredientes", undefined, l.admin)).datos;
    tomate = todos.find((i) => i.nombre === "Tomate");
    aceite = todos.find((i) => i.nombre === "Aceite");
  });

  it("un preparado nuevo abre su hoja; su receta se manda en texto decimal y su costo es el que calcula el servidor", async () => {
    const p = await abrirPreparados();
    const altas = grabar(p, "/api/admin/preparados");
    await p.fill("#prepNombre", "Salsa de tomate");
    await p.selectOption("#prepUnidad", "litro");
    await p.click("#prepCrear");
    await toastEs(p, "Preparado agregado: Salsa de tomate");
    const salsa = await preparado("Salsa de tomate");
    assert.deepStrictEqual(altas, [["POST", { nombre: "Salsa de tomate", unidad_medida: "litro" }]]);
    await esperar(p, (i) => document.getElementById("hojaPreparado").getAttribute("data-id") === String(i), salsa.id);
    assert.strictEqual(await texto(p, "#prepTitulo"), "Salsa de tomate");
    await p.waitForSelector("#prepReceta p.adm-nota");
    assert.strictEqual(await texto(p, "#prepReceta"), "Sin receta todavía: agregá lo que lleva.");
    // It is not offered as its own component.
    assert.strictEqual(await p.locator(`#prepRecComponente option[value="p:${salsa.id}"]`).count(), 0);

    const lineas = grabar(p, `/api/admin/preparados/${salsa.id}/receta`);
    await agregarLinea(p, `i:${tomate.id}`, "1,2");
    assert.strictEqual(await texto(p, "#prepRecCantidadTitulo"), "Cantidad en kg por litro de preparado");
    await p.waitForSelector("#prepReceta [data-linea-receta]");
    await agregarLinea(p, `i:${aceite.id}`, "0,05", "10");
    await esperar(p, () => document.querySelectorAll("#prepReceta [data-linea-receta]").length === 2);
    assert.deepStrictEqual(lineas, [
      ["POST", { cantidad_necesaria: "1.2", id_ingrediente: tomate.id }],
      ["POST", { cantidad_necesaria: "0.05", id_ingrediente: aceite.id, merma_porcentaje: "10" }],
    ]);
    const costo = (await api(`/api/admin/preparados/${salsa.id}/costo`, undefined, l.admin)).datos;
    const receta = (await api(`/api/admin/preparados/${salsa.id}/receta`, undefined, l.admin)).datos;
    await esperar(p, (t) => document.querySelector("#prepReceta .adm-linea").textContent.endsWith(t), gs(costo.costo_unitario));
    const filas = await p.$$eval("#prepReceta [data-linea-receta]", (rs) => rs.map((r) =>
      [r.querySelector(".font-semibold").textContent, r.querySelector(".adm-cantidad").textContent, r.querySelector(".adm-costo").textContent]));
    assert.deepStrictEqual(filas, receta.map((x) => [x.nombre, String(x.cantidad_necesaria).replace(".", ",") + " " + x.unidad,
      gs(costo.detalle.find((d) => d.nombre === x.nombre).costo)]));
    assert.strictEqual(await texto(p, "#prepReceta .adm-linea"), "Costo de 1 litro:" + gs(costo.costo_unitario));

    // A line is taken out.
    await p.locator(`#prepReceta [data-linea-receta="${receta[1].id_linea}"]`).getByRole("button", { name: "Quitar" }).click();
    await p.click("#dialogoAceptar");
    await toastEs(p, "Se quitó Aceite de la receta.");
    await esperar(p, () => document.querySelectorAll("#prepReceta [data-linea-receta]").length === 1);
    assert.strictEqual((await api(`/api/admin/preparados/${salsa.id}/receta`, undefined, l.admin)).datos.length, 1);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el nombre repetido se dice sin mandar; renombrar manda sólo el nombre; la unidad de una receta escrita no cambia", async () => {
    const p = await abrirPreparados();
    const altas = grabar(p, "/api/admin/preparados");
    await p.fill("#prepNombre", "  salsa de   TOMATE ");
    await p.click("#prepCrear");
    await esperar(p, () => document.getElementById("prepError").textContent !== "");
    assert.strictEqual(await texto(p, "#prepError"), "Ya hay un preparado que se llama «Salsa de tomate».");
    assert.deepStrictEqual(altas, []);

    const salsa = await preparado("Salsa de tomate");
    await abrirHoja(p, salsa.id);
    const cambios = grabar(p, `/api/admin/preparados/${salsa.id}`);
    await p.fill("#prepEditNombre", "Salsa roja");
    await p.click("#prepGuardar");
    await toastEs(p, "Preparado guardado.");
    assert.deepStrictEqual(cambios, [["PUT", { nombre: "Salsa roja" }]]);
    await esperar(p, () => document.getElementById("prepTitulo").textContent === "Salsa roja");
    await p.selectOption("#prepEditUnidad", "kg");
    await p.click("#prepGuardar");
    await esperar(p, () => document.getElementById("prepEditError").textContent !== "");
    assert.match(await texto(p, "#prepEditError"), /^No se puede cambiar la unidad de 'litro' a 'kg': la receta ya está escrita POR UNIDAD/);
    assert.deepStrictEqual(cambios[1], ["PUT", { unidad_medida: "kg" }]);
    assert.strictEqual((await preparado("Salsa roja")).unidad_medida, "litro");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("uno que otra receta usa no se borra: queda dado de baja y vuelve; uno sin usos se borra", async () => {
    const salsa = await preparado("Salsa roja");
    const pizza = await api("/api/admin/preparados", { nombre: "Base de pizza", unidad_medida: "unidad" }, l.admin);
    assert.strictEqual(pizza.estado, 201, JSON.stringify(pizza.datos));
    const p = await abrirPreparados();
    await abrirHoja(p, pizza.datos.id);
    await agregarLinea(p, `p:${salsa.id}`, "0,15");
    await p.waitForSelector("#prepReceta [data-linea-receta]");
    assert.strictEqual(await texto(p, "#prepReceta .adm-cantidad"), "0,15 litro");
    await p.click("#prepCerrar");

    await abrirHoja(p, salsa.id);
    await p.click("#prepBorrar");
    await p.click("#dialogoAceptar");
    await toastEs(p, "Otra receta usa «Salsa roja»: quedó dado de baja.");
    assert.strictEqual((await preparado("Salsa roja")).activo, 0);
    await esperar(p, () => !document.getElementById("prepRestaurar").hidden);
    assert.strictEqual(await texto(p, `#listaPreparados [data-preparado="${salsa.id}"] .badge`), "Dado de baja");
    await p.click("#prepRestaurar");
    await toastEs(p, "«Salsa roja» vuelve a usarse.");
    assert.strictEqual((await preparado("Salsa roja")).activo, 1);
    await p.click("#prepBaja");
    await p.click("#dialogoAceptar");
    await toastEs(p, "«Salsa roja» quedó dado de baja.");
    assert.strictEqual((await preparado("Salsa roja")).activo, 0);
    await p.click("#prepCerrar");

    await abrirHoja(p, pizza.datos.id);
    await p.click("#prepBorrar");
    await p.click("#dialogoAceptar");
    await toastEs(p, "Se borró «Base de pizza».");
    await esperar(p, () => !document.getElementById("hojaPreparado").open);
    assert.strictEqual(await preparado("Base de pizza"), undefined);
    assert.strictEqual(sql(`SELECT count(*) FROM recetas WHERE id_preparado = ${pizza.datos.id}`), "0");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia ve la lista y la receta, el costo retenido como «—» y el rechazo del servidor al escribir", async () => {
    const ajo = await api("/api/admin/preparados", { nombre: "Ajo frito", unidad_medida: "g" }, l.admin);
    await api(`/api/admin/preparados/${ajo.datos.id}/receta`, { id_ingrediente: aceite.id, cantidad_necesaria: "0.5", unidad: "ml" }, l.admin);
    const gerente = await l.persona("Gema", "gerencia");
    const p = await abrirPreparados(gerente, "gerencia");
    const activos = (await api("/api/admin/preparados", undefined, gerente)).datos;
    assert.deepStrictEqual(await p.$$eval("#listaPreparados [data-preparado]", (bs) => bs.map((b) => Number(b.getAttribute("data-preparado")))),
      activos.map((x) => x.id));
    assert.ok(await p.locator("#formPreparado").isHidden());
    await abrirHoja(p, ajo.datos.id);
    assert.ok(await p.locator("#formDatosPreparado").isHidden());
    await p.waitForSelector("#prepReceta [data-linea-receta]");
    const retenido = p.locator("#prepReceta td .adm-costo");
    await esperar(p, () => document.querySelector("#prepReceta td .adm-costo").title !== "");
    assert.deepStrictEqual([await retenido.textContent(), await retenido.getAttribute("title")], ["—", "El dueño no habilitó ver costos"]);
    assert.strictEqual((await api(`/api/admin/preparados/${ajo.datos.id}/costo`, undefined, gerente)).estado, 403);
    await agregarLinea(p, `i:${tomate.id}`, "2");
    await esperar(p, () => document.getElementById("prepRecError").textContent !== "");
    assert.strictEqual(await texto(p, "#prepRecError"),
      "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.");
    assert.strictEqual((await api(`/api/admin/preparados/${ajo.datos.id}/receta`, undefined, l.admin)).datos.length, 1);
    assert.ok(await p.locator("#toast").isHidden());
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
