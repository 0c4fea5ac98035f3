// "Conteos" of the inventory section of /admin in Debian's chromium against
// velmo-rs: the tray and one count's detail against their routes, the
// review (approving with a correction, rejecting, a lost answer), the
// badges of a stock that moved since the count, what gerencia may do, and
// the comparison of a shelf count with the stock.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, desviar, listaCargada } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);
const api = (...a) => l.api(...a);

const cant = (v, u) => (v === null ? "—" : Number(v).toLocaleString("es-PY", { maximumFractionDigits: 6 }) + " " + u);

async function ingrediente(nombre) {
  return (await api("/api/admin/ingredientes", undefined, l.admin)).datos.find((i) => i.nombre === nombre);
}
const detalle = async (id, token = l.admin) => (await api("/api/admin/conteos/" + id, undefined, token)).datos;

// A count by `token` in which the named ingredients got these quantities;
// sent for review. Its number.
async function contar(token, cantidades) {
  const r = await api("/api/conteo", {}, token);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  const id = r.datos.id_sesion;
  const lineas = (await api("/api/conteo/" + id + "/lineas", undefined, token)).datos;
  for (const [nombre, cantidad] of Object.entries(cantidades)) {
    const linea = lineas.find((x) => x.ingrediente === nombre);
    const c = await api(`/api/conteo/${id}/linea/${linea.id_linea}`, { cantidad }, token);
    assert.strictEqual(c.estado, 200, JSON.stringify(c.datos));
  }
  const cierre = await api("/api/conteo/" + id + "/cerrar", {}, token);
  assert.strictEqual(cierre.estado, 200, JSON.stringify(cierre.datos));
  return id;
}

async function abrirConteos(token = l.admin, rol = "admin", antes) {
  const p = await l.conSesion(token, rol, "/admin#inventario/conteos", { antes });
  await p.waitForSelector(listaCargada("#listaConteos", "[data-conteo]"));
  return p;
}

async function abrirDetalle(p, id) {
  await p.click(`#listaConteos [data-conteo="${id}"]`);
  await p.waitForSelector("#conteoTabla table");
  await esperar(p, (x) => document.getElementById("conteoTitulo").textContent === "Conteo #" + x, id);
}

const linea = (p, id) => p.locator(`#conteoTabla [data-linea-conteo="${id}"]`);
const celda = (p, id, c) => linea(p, id).locator(`[data-campo="${c}"]`).textContent();

describe("conteos", () => {
  let contador;
  before(async () => {
    for (const c of [{ nombre: "Arroz", unidad_medida: "kg", cantidad: "10", precio_unitario: 9000 },
                     { nombre: "Fideo", unidad_medida: "kg", cantidad: "5", precio_unitario: 12000 },
                     { nombre: "Sal", unidad_medida: "g" }]) {
      const r = await api("/api/admin/ingredientes", c, l.admin);
      assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    }
    contador = await l.persona("Marta", "mozo");
  });

  it("un conteo de una línea se aprueba: el mensaje, el estado y el stock; la tabla mide 1100 px con cantidades de 160", async () => {
    const id = await contar(contador, { Arroz: "9.5" });
    assert.strictEqual(id, 1);
    const p = await abrirConteos(l.admin, "admin", (pag) => pag.setViewportSize({ width: 900, height: 800 }));
    const bandeja = (await api("/api/admin/conteos", undefined, l.admin)).datos.find((c) => c.id_sesion === id);
    const fila = p.locator(`#listaConteos [data-conteo="${id}"]`);
    assert.strictEqual(await fila.locator(".adm-fila-nombre").textContent(), "Conteo #1");
    assert.strictEqual(await fila.locator(".badge").first().textContent(), "Para revisar");
    assert.strictEqual(await fila.locator("[data-campo=contadas]").textContent(), `${bandeja.contadas} de ${bandeja.total} contadas`);
    assert.match(await fila.locator(".adm-fila-detalle").textContent(), /^Contó Marta · /);

    await abrirDetalle(p, id);
    const d = await detalle(id);
    for (const x of d.lineas) {
      const u = x.unidad_medida;
      assert.deepStrictEqual(
        [await celda(p, x.id_linea, "teorico"), await celda(p, x.id_linea, "contado"), await celda(p, x.id_linea, "desvio"),
         await celda(p, x.id_linea, "vigente")],
        [cant(x.stock_teorico, u), x.cantidad_observada === null ? "Sin contar" : cant(x.cantidad_observada, u),
         x.desvio === null ? "—" : (x.desvio > 0 ? "+" : "") + cant(x.desvio, u), cant(x.stock_vigente, u)], x.ingrediente);
    }
    const arroz = d.lineas.find((x) => x.ingrediente === "Arroz");
    assert.strictEqual(await celda(p, arroz.id_linea, "desvio"), "-0,5 kg");
    assert.strictEqual(await linea(p, arroz.id_linea).locator("[data-aprobar]").inputValue(), "9,5");
    assert.strictEqual(await celda(p, arroz.id_linea, "costo"), "Gs. 9.000");
    // Wide, with quantity columns of 160 px, scrolling sideways in a narrow window.
    const medidas = await p.evaluate(() => {
      const t = document.querySelector("#conteoTabla table");
      const caja = document.getElementById("conteoTabla");
      return {
        tabla: t.getBoundingClientRect().width,
        columnas: [...t.querySelectorAll("th")].slice(1, 6).map((th) => Math.round(th.getBoundingClientRect().width)),
        desliza: caja.scrollWidth > caja.clientWidth && getComputedStyle(caja).overflowX === "auto",
      };
    });
    assert.ok(medidas.tabla >= 1100, String(medidas.tabla));
    assert.deepStrictEqual(medidas.columnas, [160, 160, 160, 160, 160]);
    assert.ok(medidas.desliza);

    const revisiones = [];
    p.on("request", (q) => { if (q.url().endsWith(`/api/admin/conteos/${id}/revision`)) revisiones.push(q.postDataJSON()); });
    await p.click("#btnAprobarConteo");
    await esperar(p, () => document.getElementById("conteoMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoMensaje"), "Conteo #1 aprobado: se aplicó 1 línea.");
    assert.deepStrictEqual(revisiones, [{ decision: "aprobar", correcciones: [] }]);
    assert.strictEqual((await detalle(id)).estado, "aprobada");
    assert.strictEqual((await ingrediente("Arroz")).stock_actual, 9.5);
    await esperar(p, () => document.getElementById("conteoAcciones").hidden);
    await esperar(p, (x) => document.querySelector(`#listaConteos [data-conteo="${x}"] .badge`).textContent === "Aprobado", id);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("dos líneas, una corregida en la revisión: se manda la corrección y se aplican las dos", async () => {
    const id = await contar(contador, { Arroz: "9", Fideo: "4" });
    const p = await abrirConteos();
    await abrirDetalle(p, id);
    const d = await detalle(id);
    const fideo = d.lineas.find((x) => x.ingrediente === "Fideo");
    const sal = d.lineas.find((x) => x.ingrediente === "Sal");
    assert.strictEqual(await linea(p, sal.id_linea).locator("[data-aprobar]").count(), 0, "an uncounted line is not approved");
    await linea(p, fideo.id_linea).locator("[data-aprobar]").fill("4,5");
    const revisiones = [];
    p.on("request", (q) => { if (q.url().endsWith(`/api/admin/conteos/${id}/revision`)) revisiones.push(q.postDataJSON()); });
    // What does not read is not sent.
    await linea(p, fideo.id_linea).locator("[data-aprobar]").fill("4,5,1");
    await p.click("#btnAprobarConteo");
    await esperar(p, () => document.getElementById("conteoError").textContent !== "");
    assert.match(await texto(p, "#conteoError"), /^Fideo: /);
    assert.deepStrictEqual(revisiones, []);
    await linea(p, fideo.id_linea).locator("[data-aprobar]").fill("4,5");
    await p.click("#btnAprobarConteo");
    await esperar(p, () => document.getElementById("conteoMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoMensaje"), `Conteo #${id} aprobado: se aplicaron 2 líneas.`);
    assert.deepStrictEqual(revisiones, [{ decision: "aprobar", correcciones: [{ id_linea: fideo.id_linea, cantidad: "4.5" }] }]);
    assert.deepStrictEqual([(await ingrediente("Arroz")).stock_actual, (await ingrediente("Fideo")).stock_actual], [9, 4.5]);
    const ahora = await detalle(id);
    assert.strictEqual(await celda(p, fideo.id_linea, "aprobar"), cant(ahora.lineas.find((x) => x.id_linea === fideo.id_linea).cantidad_aprobada, "kg"));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el stock que cambió desde el conteo se marca; un movimiento posterior tiene su propia marca; rechazar no toca el stock", async () => {
    const id = await contar(contador, { Sal: "100", Fideo: "4" });
    const fideo = await ingrediente("Fideo");
    const sal = await ingrediente("Sal");
    // The noodles of the same count moved by a movement after counting;
    // the salt by yesterday's purchase, entered after counting: its stock
    // changed with no movement dated after the count.
    const m = await api("/api/admin/movimiento-manual", { id_ingrediente: fideo.id, clase: "entrada", cantidad: "1" }, l.admin);
    assert.strictEqual(m.estado, 200, JSON.stringify(m.datos));
    const prov = await api("/api/admin/proveedores", { nombre: "Salinas" }, l.admin);
    const ayer = new Date(Date.now() - 2 * 86400000).toISOString().slice(0, 10);
    const compra = await api("/api/admin/compras", { id_proveedor: prov.datos.id, fecha_compra: ayer,
      items: [{ nombre: "Sal", id_ingrediente: sal.id, unidad: "g", cantidad: "500", precio_unitario: 10 }] }, l.admin);
    assert.strictEqual(compra.estado, 201, JSON.stringify(compra.datos));
    const p = await abrirConteos();
    await abrirDetalle(p, id);
    const d = await detalle(id);
    const la = d.lineas.find((x) => x.ingrediente === "Sal");
    const lf = d.lineas.find((x) => x.ingrediente === "Fideo");
    assert.deepStrictEqual([la.movimientos_posteriores, la.stock_vigente !== la.stock_teorico], [0, true]);
    assert.ok(lf.movimientos_posteriores > 0 && lf.stock_vigente !== lf.stock_teorico);
    const marcas = (x) => linea(p, x.id_linea).locator("[data-campo=estado] .badge").allTextContents();
    assert.deepStrictEqual(await marcas(la), ["El stock cambió desde el conteo"]);
    const n = lf.movimientos_posteriores;
    assert.deepStrictEqual(await marcas(lf), [n === 1 ? "1 movimiento después del conteo" : n + " movimientos después del conteo"]);

    await p.click("#btnRechazarConteo");
    await p.click("#dialogoAceptar");
    await esperar(p, () => document.getElementById("conteoMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoMensaje"), `Conteo #${id} rechazado.`);
    assert.strictEqual((await detalle(id)).estado, "rechazada");
    assert.deepStrictEqual([(await ingrediente("Sal")).stock_actual, (await ingrediente("Fideo")).stock_actual],
                           [sal.stock_actual + 500, fideo.stock_actual + 1]);
    // A reviewed count has no review buttons and no badges of revision.
    assert.ok(await p.locator("#conteoAcciones").isHidden());
    assert.deepStrictEqual(await marcas(la), []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con la respuesta de la aprobación perdida, el conteo dice que quedó aprobado", async () => {
    const id = await contar(contador, { Sal: "250" });
    const p = await abrirConteos();
    await abrirDetalle(p, id);
    const desvio = await desviar(p, l.servidor.url + `/api/admin/conteos/${id}/revision`);
    const perdida = desvio.perder();
    await p.click("#btnAprobarConteo");
    assert.strictEqual((await perdida).status(), 200);
    // Only now does the page learn of it: what it says is its read-back.
    await esperar(p, () => document.getElementById("conteoMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoMensaje"), `Conteo #${id} aprobado: se aplicó 1 línea.`);
    assert.strictEqual(await texto(p, "#conteoError"), "");
    assert.strictEqual((await ingrediente("Sal")).stock_actual, 250);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia revisa sólo si el dueño lo permite; sin permiso de costos ve «—»", async () => {
    const id = await contar(contador, { Sal: "200" });
    const gerente = await l.persona("Gina", "gerencia");
    const p = await abrirConteos(gerente, "gerencia");
    assert.ok(await p.locator("#formDiscrepancia").isHidden());
    await abrirDetalle(p, id);
    const d = await detalle(id, gerente);
    const sal = d.lineas.find((x) => x.ingrediente === "Sal");
    assert.ok(!("costo_promedio" in sal));
    const costo = linea(p, sal.id_linea).locator("[data-campo=costo] .adm-costo");
    assert.deepStrictEqual([await costo.textContent(), await costo.getAttribute("title")], ["—", "El dueño no habilitó ver costos"]);
    await p.click("#btnAprobarConteo");
    await esperar(p, () => document.getElementById("conteoError").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoError"),
      "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.");
    assert.strictEqual((await detalle(id)).estado, "pendiente_revision");
    sql("UPDATE configuracion_local SET gerencia_puede_modificar = 1");
    await p.click("#btnAprobarConteo");
    await esperar(p, () => document.getElementById("conteoMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#conteoMensaje"), `Conteo #${id} aprobado: se aplicó 1 línea.`);
    sql("UPDATE configuracion_local SET gerencia_puede_modificar = 0");
    assert.strictEqual((await detalle(id)).reviso, "Gina");
    assert.ok(await p.locator("#toast").isHidden() || !(await texto(p, "#toast")).includes("No se pudo"));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("comparar lo contado con el stock no cambia nada; el ajuste ofrecido pone lo contado", async () => {
    const p = await abrirConteos();
    const arroz = await ingrediente("Arroz");
    await p.waitForSelector(`#discIngrediente option[value="${arroz.id}"]`, { state: "attached" });
    const envios = [];
    p.on("request", (q) => { if (q.url().endsWith("/api/admin/discrepancia-stock")) envios.push(q.postDataJSON()); });
    await p.selectOption("#discIngrediente", String(arroz.id));
    await p.fill("#discCantidad", "7,25");
    await p.click("#discComparar");
    await p.waitForSelector("#discResultado p");
    assert.deepStrictEqual(envios, [{ id_ingrediente: arroz.id, stock_fisico: "7.25" }]);
    const r = (await api("/api/admin/discrepancia-stock", { id_ingrediente: arroz.id, stock_fisico: "7.25" }, l.admin)).datos;
    assert.deepStrictEqual(await p.$$eval("#discResultado p", (ps) => ps.map((x) => x.textContent)),
      [`El sistema tiene ${cant(r.stock_sistema, "kg")} y contaste 7,25 kg.`, r.ajuste_sugerido.nota]);
    assert.strictEqual((await ingrediente("Arroz")).stock_actual, arroz.stock_actual);
    await p.click("#discResultado button");
    await p.waitForSelector("#modalAdmin[open] #ajCantidad");
    assert.deepStrictEqual([await p.inputValue("#ajCantidad"), await p.inputValue("#ajQuePaso")], ["7,25", "correccion_conteo"]);
    await p.click("#ajGuardar");
    await esperar(p, () => document.getElementById("toast").textContent === "«Arroz» quedó en 7,25 kg.");
    assert.strictEqual((await ingrediente("Arroz")).stock_actual, 7.25);
    // The same count again: nothing to adjust.
    await p.click("#discComparar");
    await esperar(p, () => /Coincide/.test(document.getElementById("discResultado").textContent));
    assert.strictEqual(await p.locator("#discResultado button").count(), 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
