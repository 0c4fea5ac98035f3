// The inventory's summary and supplier order tabs and the menu's summary
// tab of /admin in Debian's chromium against velmo-rs: the order message
// built from typed quantities against the message route (suggestions, an
// unreadable quantity, two quick changes, a supplier without phone, an
// empty and a failed proposal), the summary's cards with the proposals of
// the incomplete ingredients, "Mantener", and the menu's clean-up cards
// with "Archivar" asking first.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, anotar, pc, hoyPY, icu72, pararReloj } = require("./pagina");
const datos = require("./inventario_datos");

const l = personal.local();
const sql = (t) => velmora.sql(l.servidor, t);
const api = (...a) => l.api(...a);
const textos = (p, s) => p.$$eval(s, (xs) => xs.map((x) => x.textContent.trim()));

const ingrediente = (...a) => datos.ingrediente(l, ...a);

async function abrirPedido(opciones) {
  const p = await l.conSesion(l.admin, "admin", "/admin#inventario/pedido", opciones);
  await p.waitForSelector("#pedidoCaja > :not(.adm-esqueleto)");
  return p;
}

describe("pedido al proveedor sin nada o sin respuesta", () => {
  it("nada bajo el mínimo lo dice; una falla no es una lista vacía y se reintenta", async () => {
    let cortar = true;
    const p = await abrirPedido({ antes: (x) => x.route("**/api/admin/reposicion", (r) => (cortar ? r.abort() : r.continue())) });
    assert.strictEqual(await texto(p, "#pedidoCaja .adm-falla p"),
                       "No se pudo consultar la reposición. No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    cortar = false;
    await p.click("#pedidoCaja .adm-falla button");
    await p.waitForSelector("#pedidoVacio");
    assert.deepStrictEqual(await textos(p, "#pedidoVacio > *"), ["Nada bajo el mínimo",
      "Todo lo que tenés alcanza para esta noche. Cuando algo baje del mínimo, el mensaje para tu proveedor aparece acá, armado.",
      "Ver todos los ingredientes"]);
    await p.click("#pedidoVacio button");
    await esperar(p, () => location.hash === "#inventario/lista");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("con ingredientes bajo el mínimo", () => {
  const ids = {};
  before(async () => {
    Object.assign(ids, datos.dosProveedores(l, "0981 123 456"));
    ids.tomate = await ingrediente("Tomate", "unidad", 400, 2500, ids.pepe);
    ids.queso = await ingrediente("Queso", "kg", 300000, 1500000, ids.pepe);
    ids.sal = await ingrediente("Sal", "g", 100000, 500000, ids.sinFono);
    ids.hielo = await ingrediente("Hielo", "unidad", -3000, 0, null);
  });

  it("cada proveedor con sus renglones y sugeridas; el mensaje es el que arma el servidor", async () => {
    const propuesta = (await api("/api/admin/reposicion", undefined, l.admin)).datos;
    const p = await abrirPedido();
    assert.strictEqual(await texto(p, "#pedidoCaja h2"), "El mensaje, listo por proveedor");
    assert.strictEqual(await texto(p, "#pedidoCaja > p.adm-nota"), "4 ingredientes · 2 proveedores");
    const pepe = `#pedidoCaja [data-proveedor="${ids.pepe}"]`;
    assert.deepStrictEqual(await textos(p, `${pepe} .adm-cabeza .badge`), ["con WhatsApp"]);
    const items = propuesta.proveedores.find((x) => x.id_proveedor === ids.pepe).items;
    assert.deepStrictEqual(await textos(p, `${pepe} .adm-fila-detalle`), items.map((i) => {
      const c = (v) => v.toLocaleString("es-PY", { maximumFractionDigits: 6 });
      return `hay ${c(i.stock_actual)} ${i.unidad}, mínimo ${c(i.stock_minimo)} ${i.unidad}`;
    }));
    // 2,5 − 0,4 is 2,1 units: 3 to order, rounded up.
    assert.strictEqual(await texto(p, `${pepe} [data-ingrediente="${ids.tomate}"] [data-sugerida]`), "sug. 3");
    assert.deepStrictEqual(await textos(p, `${pepe} [data-ingrediente="${ids.tomate}"] .badge`), ["redondeado hacia arriba"]);
    assert.strictEqual(await texto(p, `${pepe} [data-ingrediente="${ids.queso}"] [data-sugerida]`), "sug. 1,2");
    assert.strictEqual(await p.locator(`${pepe} [data-ingrediente="${ids.queso}"] .badge`).count(), 0);
    assert.strictEqual(await p.getAttribute(`${pepe} [data-ingrediente="${ids.tomate}"] input`, "inputmode"), "numeric");
    assert.strictEqual(await p.getAttribute(`${pepe} [data-ingrediente="${ids.queso}"] input`, "inputmode"), "decimal");
    assert.strictEqual(await p.inputValue(`${pepe} textarea`), "Todavía no escribiste ninguna cantidad: el mensaje se arma con lo que escribas.");
    assert.ok(await p.locator(`${pepe} [data-copiar]`).isDisabled());
    assert.strictEqual(await p.getAttribute(`${pepe} [data-whatsapp]`, "aria-disabled"), "true");
    assert.strictEqual(await texto(p, `${pepe} [data-nota]`), "Escribí la cantidad de al menos un ingrediente para abrir WhatsApp.");
    assert.strictEqual(await texto(p, `#pedidoCaja [data-proveedor="${ids.sinFono}"] [data-nota]`),
                       "Este proveedor no tiene teléfono cargado: escribí las cantidades y copiá el mensaje.");
    assert.deepStrictEqual(await textos(p, '#pedidoCaja [data-proveedor=""] li'),
      ["• Hielo: déficit de 3 unidad respecto de lo estimado — sin cantidad para pedir hasta revisar el stock"]);

    // The suggestions, then a typed quantity: each change sends the card.
    const enviados = anotar(p, "POST", /^\/api\/admin\/reposicion\/mensaje$/);
    await p.click(`${pepe} >> text=Usar todas las sugeridas`);
    await esperar(p, (s) => !document.querySelector(s + " [data-copiar]").disabled, pepe);
    // The lines go in the proposal's order.
    const pedir = (cantidades) => items.map((i) => ({ id_ingrediente: i.id_ingrediente, cantidad: cantidades[i.ingrediente] }));
    assert.deepStrictEqual(enviados.map((e) => e.cuerpo), [{ id_proveedor: ids.pepe, items: pedir({ Tomate: "3", Queso: "1.2" }) }]);
    const esperado = (await api("/api/admin/reposicion/mensaje", enviados[0].cuerpo, l.admin)).datos;
    assert.strictEqual(await p.inputValue(`${pepe} textarea`), esperado.mensaje);
    assert.strictEqual(await p.getAttribute(`${pepe} [data-whatsapp]`, "href"), esperado.url_whatsapp);
    assert.strictEqual(await texto(p, `${pepe} [data-nota]`), "");

    await p.fill(`${pepe} [data-ingrediente="${ids.queso}"] input`, "2,5");
    await p.press(`${pepe} [data-ingrediente="${ids.queso}"] input`, "Enter");
    await esperar(p, ([s, m]) => document.querySelector(s + " textarea").value !== m, [pepe, esperado.mensaje]);
    assert.deepStrictEqual(enviados[1].cuerpo.items, pedir({ Tomate: "3", Queso: "2.5" }));
    assert.strictEqual(await p.inputValue(`${pepe} textarea`),
                       (await api("/api/admin/reposicion/mensaje", enviados[1].cuerpo, l.admin)).datos.mensaje);

    // An unreadable quantity stops the message and sends nothing.
    await p.fill(`${pepe} [data-ingrediente="${ids.tomate}"] input`, "tres");
    await p.press(`${pepe} [data-ingrediente="${ids.tomate}"] input`, "Enter");
    await esperar(p, (s) => document.querySelector(s + " [data-copiar]").disabled, pepe);
    assert.strictEqual(await texto(p, `${pepe} [data-nota]`), "Corregí la cantidad marcada: el mensaje se arma cuando todas se pueden leer.");
    assert.strictEqual(await texto(p, `${pepe} [data-ingrediente="${ids.tomate}"] .adm-error`), "«tres» no es una cantidad: sólo números, en positivo.");
    assert.strictEqual(await p.getAttribute(`${pepe} [data-whatsapp]`, "href"), null);
    assert.strictEqual(enviados.length, 2);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("dos cambios seguidos muestran sólo la segunda respuesta; sin teléfono se copia; un rechazo dice su error", async () => {
    const p = await abrirPedido();
    const sinFono = `#pedidoCaja [data-proveedor="${ids.sinFono}"]`;
    const campo = `${sinFono} [data-ingrediente="${ids.sal}"] input`;
    // The first answer is held until the second is in.
    let soltar;
    const retenida = new Promise((listo) => { soltar = listo; });
    let primera = true;
    await p.route("**/api/admin/reposicion/mensaje", async (r) => {
      if (!primera) return r.continue();
      primera = false;
      const respuesta = await r.fetch();
      await retenida;
      return r.fulfill({ response: respuesta });
    });
    await p.fill(campo, "100");
    await p.press(campo, "Enter");
    await p.fill(campo, "250");
    await p.press(campo, "Enter");
    const segunda = (await api("/api/admin/reposicion/mensaje", { id_proveedor: ids.sinFono, items: [{ id_ingrediente: ids.sal, cantidad: "250" }] },
      l.admin)).datos;
    assert.strictEqual(segunda.url_whatsapp, null);
    await esperar(p, ([s, m]) => document.querySelector(s + " textarea").value === m, [sinFono, segunda.mensaje]);
    soltar();
    await p.waitForTimeout(300);
    assert.strictEqual(await p.inputValue(`${sinFono} textarea`), segunda.mensaje);
    assert.strictEqual(await texto(p, `${sinFono} [data-nota]`),
                       "Este proveedor no tiene teléfono cargado: copiá el mensaje y mandalo por donde le escribís.");
    assert.strictEqual(await p.getAttribute(`${sinFono} [data-whatsapp]`, "aria-disabled"), "true");
    await p.click(`${sinFono} [data-copiar]`);
    await esperar(p, () => /^(Mensaje copiado|No se pudo copiar: seleccioná el texto y copialo a mano\.)$/.test(document.getElementById("toast").textContent));

    // The server refuses the quantity: its own sentence.
    await p.fill(campo, "0");
    await p.press(campo, "Enter");
    const rechazo = await api("/api/admin/reposicion/mensaje", { id_proveedor: ids.sinFono, items: [{ id_ingrediente: ids.sal, cantidad: "0" }] }, l.admin);
    assert.strictEqual(rechazo.estado, 400);
    await esperar(p, ([s, t]) => document.querySelector(s + " [data-nota]").textContent === t, [sinFono, rechazo.datos.error]);
    assert.ok(await p.locator(`${sinFono} [data-copiar]`).isDisabled());
    // Emptied: nothing to send.
    await p.fill(campo, "");
    await p.press(campo, "Enter");
    await esperar(p, (s) => /^Este proveedor no tiene teléfono cargado: escribí/.test(document.querySelector(s + " [data-nota]").textContent), sinFono);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el resumen del inventario: tarjetas, propuestas de los incompletos y «Mantener»", async () => {
    const incompletos = (await api("/api/admin/ingredientes/incompletos", undefined, l.admin)).datos;
    assert.ok(incompletos.length >= 2);
    const propuestas = [];
    let fallar = incompletos[0].id;
    const p = await l.conSesion(l.admin, "admin", "/admin#inventario", {
      antes: (x) => {
        x.on("request", (q) => { if (/\/propuestas$/.test(new URL(q.url()).pathname)) propuestas.push(new URL(q.url()).pathname); });
        return x.route("**/api/admin/ingredientes/*/propuestas", (r) =>
          (r.request().url().includes(`/ingredientes/${fallar}/`) ? r.fulfill({ status: 500, body: "x" }) : r.continue()));
      },
    });
    await esperar(p, () => location.hash === "#inventario/resumen");
    await p.waitForSelector("#resumenInvCaja [data-tarjeta=incompletos]");
    await esperar(p, () => /No se pudieron consultar todas las propuestas/.test(document.getElementById("resumenInvAviso").textContent));
    assert.deepStrictEqual(propuestas.sort(), incompletos.map((i) => `/api/admin/ingredientes/${i.id}/propuestas`).sort());
    assert.deepStrictEqual(await textos(p, "#resumenInvCaja [data-tarjeta] h2"),
                           ["Bajo el mínimo para esta noche", "Stock negativo", "Ingredientes incompletos"]);
    assert.deepStrictEqual(await textos(p, "[data-tarjeta=stock_negativo] .adm-fila-nombre"), ["Hielo"]);
    assert.deepStrictEqual(await textos(p, "[data-tarjeta=bajo_minimo] .adm-fila-nombre"), ["Queso", "Sal", "Tomate"]);
    assert.deepStrictEqual(await textos(p, "[data-tarjeta=incompletos] .adm-fila-nombre"), incompletos.map((i) => i.nombre));

    // A purchase names a supplier: its ingredient gets a proposal.
    fallar = null;
    sql(`INSERT INTO compras (id_proveedor, fecha_compra) VALUES (${ids.sinFono}, datetime('now'));` +
        `INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) SELECT max(id), ${ids.hielo}, 1000, 100, 1000 FROM compras`);
    const conPropuesta = (await api(`/api/admin/ingredientes/${ids.hielo}/propuestas`, undefined, l.admin)).datos;
    assert.strictEqual(conPropuesta.proveedor.propuesta.proveedor, "Sin Fono");
    await p.click("#pestInvLista");
    await p.click("#pestInvResumen");
    await p.waitForSelector(`[data-tarjeta=propuestas] [data-propuesta="${ids.hielo}"]`);
    assert.strictEqual(await texto(p, "[data-tarjeta=propuestas] .adm-nota"), "Calculados con el consumo y la última compra. Se ven en la lista.");
    assert.match(await texto(p, `[data-propuesta="${ids.hielo}"] .adm-fila-detalle`), /proveedor Sin Fono$/);
    await esperar(p, () => document.getElementById("resumenInvAviso").hidden);

    // The ingredients without use: kept, they are not suggested again.
    const sugeridas = (await api("/api/admin/limpieza/sugerencias", undefined, l.admin)).datos.filter((s) => s.tipo === "ingrediente");
    assert.deepStrictEqual(await textos(p, "#ingredientesSinUso [data-sugerencia] .adm-fila-nombre"), sugeridas.map((s) => s.nombre));
    const mantener = anotar(p, "POST", /^\/api\/admin\/limpieza\/mantener$/);
    await p.click(`#ingredientesSinUso [data-sugerencia="ingrediente:${ids.queso}"] >> text=Mantener`);
    await toastEs(p, "Guardado: no se va a volver a sugerir.");
    assert.strictEqual(await p.locator(`[data-sugerencia="ingrediente:${ids.queso}"]`).count(), 0);
    assert.deepStrictEqual(mantener.map((m) => m.cuerpo), [{ tipo: "ingrediente", id: ids.queso }]);
    assert.strictEqual(sql(`SELECT count(*) FROM limpieza_mantenidos WHERE tipo = 'ingrediente' AND id_entidad = ${ids.queso}`), "1");
    await p.route("**/api/admin/limpieza/mantener", (r) => r.abort());
    await p.click(`#ingredientesSinUso [data-sugerencia="ingrediente:${ids.sal}"] >> text=Mantener`);
    await toastEs(p, "No se pudo guardar. Intentá de nuevo.");
    assert.strictEqual(await p.locator(`[data-sugerencia="ingrediente:${ids.sal}"]`).count(), 1);
    await p.context().close();
  });

  it("la lista de ingredientes muestra el uso por día de la métrica del dueño", async () => {
    const metrica = (await api("/api/admin/metricas/uso-teorico", undefined, l.admin)).datos;
    assert.ok(Array.isArray(metrica.filas));
    const p = await l.conSesion(l.admin, "admin", "/admin#inventario/lista", {
      antes: (x) => x.route("**/api/admin/metricas/uso-teorico", (r) => r.fulfill({ status: 200, contentType: "application/json",
        body: JSON.stringify(Object.assign({}, metrica, { filas: [{ id_ingrediente: ids.queso, uso_por_dia_con_uso: 0.4 }] })) })),
    });
    await p.waitForSelector(`#listaIngredientes [data-ingrediente="${ids.queso}"] [data-campo=uso]:not(:empty)`);
    assert.strictEqual(await texto(p, `[data-ingrediente="${ids.queso}"] [data-campo=uso]`), "usa 0,4 kg por día");
    assert.strictEqual(await texto(p, `[data-ingrediente="${ids.sal}"] [data-campo=uso]`), "");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("mientras el sistema vende desde hace menos de 2 meses no sugiere platos sin ventas, y dice desde cuándo vende", async () => {
    const nuevo = await api("/api/admin/productos", { nombre_plato: "Recién hecho", precio_venta: 1000 }, l.admin);
    assert.strictEqual(nuevo.estado, 201, JSON.stringify(nuevo.datos));
    // The route suggests the dish made a minute ago, whatever the history.
    const sugeridas = (await api("/api/admin/limpieza/sugerencias", undefined, l.admin)).datos;
    assert.ok(sugeridas.some((x) => x.tipo === "producto" && x.id === nuevo.datos.id), JSON.stringify(sugeridas));
    // A day counted back from today in Paraguay, then months forward, as dd/mm/aaaa.
    const fecha = (dias, meses) => {
      const [a, mes, dia] = hoyPY().split("-").map(Number);
      const x = new Date(Date.UTC(a, mes - 1, dia - dias)).toISOString().slice(0, 10).split("-").map(Number);
      const y = new Date(Date.UTC(x[0], x[1] - 1 + meses, x[2])).toISOString();
      return y.slice(8, 10) + "/" + y.slice(5, 7) + "/" + y.slice(0, 4);
    };
    const venta = (modificador) => sql("INSERT INTO ventas (fecha_venta, total, estado, fecha_local) VALUES (datetime('now', " +
      modificador + "), 1000, 'pagada', strftime('%Y-%m-%d %H:%M:%S', 'now', " + modificador + ", '-3 hours'));" +
      "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea) " +
      `SELECT max(id), ${nuevo.datos.id}, 1000, 'unidad', 1000, 0 FROM ventas`);
    const casos = [
      [null, "Todavía no hay ventas: los platos sin ventas aparecen cuando el sistema lleve 2 meses vendiendo."],
      ["'-10 days'", `El sistema vende desde el ${fecha(10, 0)}: los platos sin ventas en 2 meses aparecen a partir del ` +
        `${fecha(10, 2)}.`],
    ];
    // A browser whose ICU writes dates in another layout says the same.
    for (const [hace, nota] of casos) {
      if (hace) venta(hace);
      for (const antes of [pc, (p) => Promise.all([pc(p), icu72(p)])]) {
        const p = await l.conSesion(l.admin, "admin", "/admin#menu/resumen", { antes });
        // A script that throws leaves the card loading: said at once.
        await Promise.race([esperar(p, () => !/Cargando/.test(document.getElementById("platosSinVentas").textContent)),
                            p.waitForEvent("pageerror")]);
        assert.deepStrictEqual(p.errores, []);
        assert.strictEqual(await texto(p, "#platosSinVentas"), nota);
        assert.strictEqual(await p.locator("#platosSinVentas [data-sugerencia]").count(), 0);
        await p.context().close();
      }
    }
    sql(`DELETE FROM detalle_ventas WHERE id_producto = ${nuevo.datos.id}; DELETE FROM ventas WHERE id NOT IN (SELECT id_venta FROM detalle_ventas)`);
    sql(`DELETE FROM productos WHERE id = ${nuevo.datos.id}`);
  });

  it("el resumen del menú: «Archivar» pide confirmar y vuelve a los 3 s; las etiquetas sin uso se mantienen", async () => {
    // A sale of three months ago: the history is longer than the window.
    sql("INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Sopa vieja', 1000), ('Guiso', 1000), ('De antes', 1000);" +
        "INSERT INTO etiquetas (clave, label) VALUES ('de_prueba', 'De prueba');" +
        "INSERT INTO ventas (fecha_venta, total, estado, fecha_local) VALUES (datetime('now', '-3 months'), 1000, 'pagada', " +
        "strftime('%Y-%m-%d %H:%M:%S', 'now', '-3 months', '-3 hours'));" +
        "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea) " +
        "SELECT (SELECT max(id) FROM ventas), id, 1000, 'unidad', 1000, 0 FROM productos WHERE nombre_plato = 'De antes'");
    const sugeridas = (await api("/api/admin/limpieza/sugerencias", undefined, l.admin)).datos;
    const sopa = sugeridas.find((s) => s.tipo === "producto" && s.nombre === "Sopa vieja");
    const picante = sugeridas.find((s) => s.tipo === "etiqueta" && s.nombre === "De prueba");
    assert.ok(sopa && picante, JSON.stringify(sugeridas));
    const p = await velmora.abrirPagina(l.navegador, null);
    await p.clock.install();
    await p.context().addInitScript(([t]) => {
      localStorage.setItem("velmo_token", t);
      localStorage.setItem("velmo_rol", "admin");
    }, [l.admin]);
    await p.goto(l.servidor.url + "/admin#menu");
    await esperar(p, () => location.hash === "#menu/resumen");
    const fila = `#platosSinVentas [data-sugerencia="producto:${sopa.id}"]`;
    await p.waitForSelector(fila);
    assert.deepStrictEqual(await textos(p, "#platosSinVentas [data-sugerencia] .adm-fila-nombre"),
                           sugeridas.filter((s) => s.tipo === "producto").map((s) => s.nombre));
    assert.strictEqual(await texto(p, `${fila} .adm-fila-detalle`), sopa.motivo);
    assert.strictEqual(await texto(p, "#menuAgotados"), "No hay platos agotados.");
    const borrar = anotar(p, "DELETE", /^\/api\/admin\/productos\/\d+$/);
    // The 3 s to confirm run on a paused clock: a loaded machine can take
    // that long between two steps.
    await pararReloj(p);
    await p.click(`${fila} >> text=Archivar`);
    assert.strictEqual(await texto(p, `${fila} button`), "¿Confirmar?");
    await p.clock.runFor(3000);
    assert.strictEqual(await texto(p, `${fila} button`), "Archivar");
    assert.deepStrictEqual(borrar, []);
    await p.click(`${fila} >> text=Archivar`);
    await p.click(`${fila} >> text=¿Confirmar?`);
    await toastEs(p, "Se borró «Sopa vieja».");
    assert.deepStrictEqual(borrar.map((b) => b.ruta), [`/api/admin/productos/${sopa.id}`]);
    assert.strictEqual(await p.locator(fila).count(), 0);
    assert.strictEqual(sql(`SELECT count(*) FROM productos WHERE id = ${sopa.id}`), "0");

    await p.click(`#etiquetasSinUso [data-sugerencia="etiqueta:${picante.id}"] >> text=Mantener`);
    await toastEs(p, "Guardado: no se va a volver a sugerir.");
    assert.strictEqual(sql(`SELECT count(*) FROM limpieza_mantenidos WHERE tipo = 'etiqueta' AND id_entidad = ${picante.id}`), "1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
