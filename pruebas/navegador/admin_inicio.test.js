// The start section of /admin in Debian's chromium against velmo-rs: the
// checklist's notice, "Para hacer hoy" empty and failed, the replenishment
// list against the inbox's answer (links, lines taken out, the rebuilt
// message), the alerts with their resolution, the below-cost sales, the
// sold-out dishes and today's reasons against the reasons route, and what
// gerencia does not see.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, anotar, pc, relojPY, hoyPY, icu72 } = require("./pagina");
const datos = require("./inventario_datos");

const l = personal.local();
const sql = (t) => velmora.sql(l.servidor, t);
const api = (...a) => l.api(...a);

async function bandeja() {
  const r = await api("/api/admin/bandeja", undefined, l.admin);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos;
}

async function abrir(ruta = "/admin", opciones) {
  const p = await l.conSesion(l.admin, "admin", ruta, opciones);
  await p.waitForSelector("#bandejaCaja:not([aria-busy]) > *");
  return p;
}

const textos = (p, s) => p.$$eval(s, (xs) => xs.map((x) => x.textContent.trim()));

// Today's reasons are a request of their own, sent beside the inbox's and
// free to answer after it; until then the card holds its skeleton.
const motivosLeidos = (p) => esperar(p, () => !document.querySelector("#motivosCaja .adm-esqueleto"));

const ingrediente = (...a) => datos.ingrediente(l, ...a);

// "Hours ago" inside the restaurant's today: just after midnight in Asunción
// three hours ago is yesterday, and today's reasons would not show it. The
// fixture's hours shrink to what has passed of the local day, keeping their
// order (the newest first is what the cards and the reasons compare).
function haceHoras(horas) {
  const ahora = relojPY();
  const delDia = ahora.getUTCHours() * 3600 + ahora.getUTCMinutes() * 60 + ahora.getUTCSeconds();
  const escala = Math.min(1, Math.max(0, delDia - 120) / (6 * 3600));
  return `datetime('now', '-${Math.round(horas * 3600 * escala)} seconds')`;
}

describe("vacía, fallida y el aviso de la puesta en marcha", () => {
  it("sin nada pendiente: Todo al día, sin insignia; el aviso sigue a «falta»", async () => {
    const p = await abrir();
    assert.strictEqual(await p.evaluate(() => location.hash), "#inicio/bandeja");
    await p.waitForSelector("#bandejaVacia");
    assert.deepStrictEqual(await textos(p, "#bandejaVacia > *"), ["Todo al día", "No queda nada para hacer hoy",
      "Nada pendiente por ahora. No hay ingredientes bajo el mínimo, ni avisos, ni platos agotados. Cuando aparezca algo, lo vas a encontrar acá.",
      "Ir al inventario"]);
    assert.ok(await p.locator("#bandejaInsignia").isHidden());
    assert.strictEqual(await texto(p, "#inicioResumen"), "Nada pendiente por ahora.");
    // A new server misses most of the checklist.
    const hechos = await api("/api/admin/puesta-en-marcha", undefined, l.admin);
    assert.strictEqual(hechos.datos.falta, true);
    await p.waitForSelector("#avisoPuesta:not([hidden])");
    assert.strictEqual(await texto(p, "#avisoPuestaTexto"), "Todavía te faltan cosas para el primer día. Mirá cuáles, sin apuro.");
    assert.strictEqual(await p.getAttribute("#avisoPuestaVer", "href"), "/puesta-en-marcha");
    await motivosLeidos(p);
    assert.strictEqual(await texto(p, "#motivosCaja"), "Hoy todavía no hay motivos escritos.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("cada visita lee la lista una vez: nada falta la esconde, una falla dice que no pudo", async () => {
    const respuestas = [{ status: 200, body: '{"hechos": {}, "falta": false}' }, { status: 500, body: "no" }, null];
    const leidas = [];
    const p = await abrir("/admin", {
      antes: (x) => x.route("**/api/admin/puesta-en-marcha", (r) => {
        const a = respuestas[leidas.length];
        leidas.push(1);
        return a ? r.fulfill({ status: a.status, contentType: "application/json", body: a.body }) : r.abort();
      }),
    });
    const leyo = async (n) => {
      for (let i = 0; i < 250 && leidas.length < n; i++) await p.waitForTimeout(20);
      assert.strictEqual(leidas.length, n);
    };
    await leyo(1);
    await p.waitForTimeout(50);
    assert.ok(await p.locator("#avisoPuesta").isHidden());
    const volver = async () => {
      await p.evaluate(() => { location.hash = "#menu/productos"; });
      await p.waitForSelector("#sec-menu:not([hidden])");
      await p.evaluate(() => { location.hash = "#inicio/bandeja"; });
    };
    await volver();
    await p.waitForSelector("#avisoPuesta:not([hidden])");
    assert.strictEqual(await texto(p, "#avisoPuestaTexto"), "No pude comprobar qué falta para el primer día.");
    // No connection: still shown, never hidden by a failure.
    await volver();
    await leyo(3);
    await p.waitForTimeout(50);
    assert.ok(await p.locator("#avisoPuesta").isVisible());
    assert.strictEqual(await texto(p, "#avisoPuestaTexto"), "No pude comprobar qué falta para el primer día.");
    assert.strictEqual(await texto(p, "#avisoPuestaVer"), "Ver qué falta");
    await p.context().close();
  });

  it("una bandeja que no llegó no es una vacía: toast, falla persistente y reintento", async () => {
    let cortar = true;
    const p = await l.conSesion(l.admin, "admin", "/admin", {
      antes: (x) => x.route("**/api/admin/bandeja", (r) => (cortar ? r.abort() : r.continue())),
    });
    await p.waitForSelector("#bandejaCaja .adm-falla");
    await toastEs(p, "No se pudo consultar la bandeja");
    assert.strictEqual(await texto(p, "#bandejaCaja .adm-falla p"),
                       "No se pudo cargar la bandeja. No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(await p.locator("#bandejaVacia").count(), 0);
    assert.ok(await p.locator("#bandejaInsignia").isHidden());
    cortar = false;
    await p.click("#bandejaCaja .adm-falla button");
    await p.waitForSelector("#bandejaVacia");
    await p.context().close();
  });
});

describe("lo que espera en esta página además de la bandeja", () => {
  it("un conteo por revisar y un plato sin estación se ven en el resumen; «Nada pendiente» no queda al lado", async () => {
    const contador = await l.persona("Cuqui", "mozo");
    const c = await api("/api/conteo", {}, contador);
    assert.strictEqual(c.estado, 201, JSON.stringify(c.datos));
    assert.strictEqual((await api(`/api/conteo/${c.datos.id_sesion}/cerrar`, {}, contador)).estado, 200);
    const tarta = await api("/api/admin/productos", { nombre_plato: "Tarta", precio_venta: 20000 }, l.admin);
    const harina = await api("/api/admin/ingredientes", { nombre: "Harina 000", unidad_medida: "kg" }, l.admin);
    const linea = await api(`/api/admin/productos/${tarta.datos.id}/receta`, { id_ingrediente: harina.datos.id, cantidad_necesaria: "0.2" }, l.admin);
    assert.strictEqual(linea.estado, 201, JSON.stringify(linea.datos));
    // What the routes say waits: one count, one dish on sale without station.
    const conteos = (await api("/api/admin/conteos", undefined, l.admin)).datos.filter((x) => x.estado === "pendiente_revision");
    const sinEstacion = (await api("/api/admin/productos", undefined, l.admin)).datos
      .filter((x) => x.activo === 1 && x.va_a_cocina && x.id_estacion === null && x.lineas_receta > 0).map((x) => x.nombre_plato);
    assert.deepStrictEqual([conteos.length, sinEstacion], [1, ["Tarta"]]);

    const p = await abrir("/admin", { antes: pc });
    await p.waitForSelector("#bandejaVacia");
    assert.deepStrictEqual(await textos(p, "#inicioResumen [data-resumen] .adm-fila-nombre"), ["Conteos por revisar", "Platos sin estación"]);
    assert.deepStrictEqual(await textos(p, "#inicioResumen [data-resumen] .adm-fila-detalle"), ["1 conteo esperando revisión",
      "Tarta: sus pedidos no se imprimen ni salen en ninguna pantalla de cocina."]);
    assert.doesNotMatch(await texto(p, "#sec-inicio"), /Nada pendiente|No queda nada para hacer/);
    assert.deepStrictEqual(await textos(p, "#bandejaVacia > *"), ["Lo de hoy está al día",
      "No hay ingredientes bajo el mínimo, ni avisos, ni platos agotados. Lo que queda pendiente está arriba."]);
    await p.click('#inicioResumen [data-resumen="Conteos por revisar"] button');
    await esperar(p, () => location.hash === "#inventario/conteos");
    await p.goBack();
    await p.waitForSelector('#inicioResumen [data-resumen="Platos sin estación"] button');
    await p.click('#inicioResumen [data-resumen="Platos sin estación"] button');
    await esperar(p, () => location.hash === "#menu/productos");

    // Settled, the page is empty again, and says so.
    const revision = await api(`/api/admin/conteos/${c.datos.id_sesion}/revision`, { decision: "rechazar", correcciones: [] }, l.admin);
    assert.strictEqual(revision.estado, 200, JSON.stringify(revision.datos));
    assert.strictEqual((await api(`/api/admin/productos/${tarta.datos.id}`, { id_estacion: 1 }, l.admin, "PUT")).estado, 200);
    await p.evaluate(() => { location.hash = "#inicio/bandeja"; });
    await p.waitForSelector("#bandejaVacia .kit-eyebrow");
    assert.strictEqual(await texto(p, "#inicioResumen"), "Nada pendiente por ahora.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("con cosas para hacer", () => {
  const ids = {};
  before(async () => {
    Object.assign(ids, datos.dosProveedores(l, "(0981) 123-456"));
    ids.tomate = await ingrediente("Tomate", "unidad", 1200, 2200, ids.pepe);
    ids.queso = await ingrediente("Queso", "kg", 300000, 1500000, ids.pepe);
    ids.sal = await ingrediente("Sal", "g", 100000, 500000, ids.sinFono);
    ids.hielo = await ingrediente("Hielo", "unidad", -3000, 0, null);
    ids.carbon = await ingrediente("Carbón", "unidad", -1000, 0, ids.pepe);
    ids.mara = await l.persona("Mara", "mozo");
    ids.idMara = Number(sql("SELECT id FROM usuarios WHERE nombre = 'Mara'"));
    // A paid table with two discounted lines below cost, one without a
    // list price; a dish sold out twice and still out of the menu.
    sql("INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Pizza', 1500), ('Milanesa', 2000);" +
        "INSERT INTO sesiones_mesa (mesa) VALUES ('4'); INSERT INTO pedidos (id_sesion) SELECT max(id) FROM sesiones_mesa;" +
        "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, precio_lista, costo_total_linea) " +
        "SELECT (SELECT max(id) FROM pedidos), id, 1000, 'unidad', 500, 1500, 80000 FROM productos WHERE nombre_plato = 'Pizza';" +
        "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, precio_lista, costo_total_linea) " +
        "SELECT (SELECT max(id) FROM pedidos), id, 1000, 'unidad', 500, NULL, 0 FROM productos WHERE nombre_plato = 'Milanesa';" +
        "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, bajo_costo, fecha) " +
        `SELECT min(id), 'aplicar', 1000, 1, 'Cliente <b>de la casa</b>', 1, ${haceHoras(1)} FROM detalle_pedido;` +
        "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, bajo_costo, fecha) " +
        `SELECT max(id), 'aplicar', 1000, 1, NULL, 1, ${haceHoras(2)} FROM detalle_pedido;` +
        `INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, rol, fecha_creacion) SELECT min(id), ${ids.idMara}, ` +
        `'Se equivocó de mesa', 'mozo', ${haceHoras(3)} FROM detalle_pedido;` +
        "UPDATE productos SET activo = 0 WHERE nombre_plato = 'Milanesa';" +
        `INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato, fecha) SELECT id_producto, id, 'Milanesa', ${haceHoras(5)} ` +
        "FROM detalle_pedido WHERE id = (SELECT max(id) FROM detalle_pedido);" +
        `INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato, fecha) SELECT id_producto, id, 'Milanesa', ${haceHoras(1)} ` +
        "FROM detalle_pedido WHERE id = (SELECT max(id) FROM detalle_pedido);" +
        "INSERT INTO alertas_anomalia (senal, id_entidad, esperado, real, residual, z, monto_gs, fecha) " +
        "VALUES ('descuento', 1, 0, 0, -5, -3.456, 12000, datetime('now', '-1 minute'));" +
        "INSERT INTO alertas_anomalia (senal, id_entidad, esperado, real, residual, z, detalle, fecha) " +
        `VALUES ('merma', ${ids.queso}, 0, 0, 0, -4, '{"texto": "Faltan 0,4 kg de Queso <i>"}', datetime('now', '-2 minutes'));` +
        "INSERT INTO alertas_anomalia (senal, id_entidad, esperado, real, residual, z, fecha) " +
        "VALUES ('merma', 77, 0, 0, 0, -4, datetime('now', '-3 minutes'))");
  });

  it("insignia, resumen y tarjetas con lo que dice la bandeja", async () => {
    const b = await bandeja();
    assert.strictEqual(b.alertas.length, 3);
    assert.strictEqual(b.bajo_costo.length, 2);
    assert.strictEqual(b.agotados.length, 2);
    const p = await abrir();
    // 1 for the order, 3 alerts, 2 sales below cost, 1 dish.
    assert.strictEqual(await texto(p, "#bandejaInsignia"), "7");
    assert.deepStrictEqual(await textos(p, "#inicioResumen [data-resumen] .adm-fila-detalle"),
                           ["5 ingredientes bajo el mínimo", "5 avisos", "1 fuera del menú del cliente"]);
    assert.deepStrictEqual(await textos(p, "#bandejaCaja > .adm-salud > article > .adm-cabeza > .badge"), ["5 bajo el mínimo", "5 avisos", "1 agotado"]);

    // The replenishment list, supplier by supplier, as the inbox sent it.
    const pepe = b.reposicion.proveedores.find((x) => x.id_proveedor === ids.pepe);
    assert.match(pepe.link_whatsapp, /^https:\/\/wa\.me\/\d+\?text=/);
    const tarjeta = `#reposicionLista [data-proveedor="${ids.pepe}"]`;
    assert.strictEqual(await p.getAttribute(`${tarjeta} [data-whatsapp]`, "href"), pepe.link_whatsapp);
    assert.strictEqual(await p.getAttribute(`${tarjeta} a[href^="tel:"]`, "href"), "tel:0981123456");
    const lineas = { Queso: "faltan 1,2 kg", Tomate: "faltan 1 unidad",
      Carbón: "déficit de 1 unidad respecto de lo estimado — sin cantidad para pedir hasta revisar el stock" };
    assert.deepStrictEqual(await textos(p, `${tarjeta} li span`), pepe.items.map((i) => `• ${i.ingrediente}: ${lineas[i.ingrediente]}`));
    assert.strictEqual(pepe.items.length, 3);
    assert.strictEqual(await texto(p, `#reposicionLista [data-proveedor="${ids.sinFono}"] [data-enlace]`), "sin teléfono");
    assert.strictEqual(await p.locator(`#reposicionLista [data-proveedor="${ids.sinFono}"] a`).count(), 0);
    assert.deepStrictEqual(await textos(p, '#reposicionLista [data-proveedor=""] li span'),
      ["• Hielo: déficit de 3 unidad respecto de lo estimado — sin cantidad para pedir hasta revisar el stock"]);
    assert.strictEqual(await texto(p, '#reposicionLista [data-proveedor=""] h3'), "Sin proveedor asignado");

    // The alerts: a signal with its person, amount and deviation; the count
    // differences as neutral cards.
    const [descuento, merma, sinTexto] = b.alertas;
    assert.deepStrictEqual(await textos(p, `[data-alerta="${descuento.id}"] p`),
                           ["Cobrada a un precio sin registro", "Cobrado por #1 · Gs. 12.000 · 3,5σ fuera de lo normal"]);
    assert.deepStrictEqual(await textos(p, `[data-alerta="${descuento.id}"] button`), ["Legítima", "Confirmada", "Descartar"]);
    assert.deepStrictEqual(await textos(p, `[data-alerta="${merma.id}"] p`), ["Diferencia de conteo", "Faltan 0,4 kg de Queso <i>"]);
    assert.deepStrictEqual(await textos(p, `[data-alerta="${sinTexto.id}"] p`), ["Diferencia de conteo", "Ingrediente #77"]);
    assert.deepStrictEqual(await textos(p, `[data-alerta="${merma.id}"] button`), ["Visto"]);
    assert.strictEqual(await p.locator(`[data-alerta="${merma.id}"].adm-alerta`).count(), 0);

    // The sales below cost, with the figures the inbox sent.
    const [conCosto, sinLista] = b.bajo_costo;
    assert.deepStrictEqual([conCosto.total_aplicado, conCosto.costo_linea, sinLista.total_aplicado], [500, 800, null]);
    const ventas = await p.$$eval("[data-bajo-costo]", (vs) => vs.map((v) => Array.from(v.children, (x) => x.textContent)));
    const cuando = (v) => p.evaluate((h) => fmtFechaHora(h), v.hora);
    assert.deepStrictEqual(ventas, [
      ["Vendido bajo el costo", `Pizza · admin · ${await cuando(conCosto)}`, "Total aplicado Gs. 500 contra costo de la línea Gs. 800",
       "Motivo: Cliente <b>de la casa</b>"],
      ["Vendido bajo el costo", `Milanesa · admin · ${await cuando(sinLista)}`, "Esa línea no tiene costo registrado para comparar",
       "Sin motivo escrito"],
    ]);
    assert.strictEqual(await p.locator("#bandejaAvisos b, #bandejaAvisos i").count(), 0);

    // One line per dish, its newest notice.
    assert.deepStrictEqual(await textos(p, "#bandejaAgotados [data-agotado] .adm-fila-texto > span"),
                           ["Milanesa", "Marcado " + (await p.evaluate((h) => fmtFechaHora(h), b.agotados[0].fecha))]);

    // Today's reasons, as the reasons route gives them.
    const hoy = hoyPY();
    const motivos = (await api(`/api/admin/motivos?desde=${hoy}&hasta=${hoy}`, undefined, l.admin)).datos;
    assert.strictEqual(motivos.length, 2);
    await motivosLeidos(p);
    const filas = await p.$$eval("#motivosCaja tbody tr", (ts) => ts.map((t) => Array.from(t.querySelectorAll("td div, td"), (x) => x.textContent)));
    const hora = (m) => p.evaluate((h) => fmtHoraDe(h), m.hora);
    assert.deepStrictEqual(filas.map((f) => f.slice(1)), [
      ["Aplicó un descuento · Pizza", "admin", await hora(motivos[0]), "Cliente <b>de la casa</b>"],
      ["Propuso cancelar una línea · Pizza", "Mara (Mozo)", await hora(motivos[1]), "Se equivocó de mesa"],
    ]);
    assert.deepStrictEqual(await textos(p, "#motivosCaja th"), ["Acción", "Hora", "Motivo"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un navegador que escribe las fechas en otro formato pide y muestra los mismos motivos de hoy", async () => {
    const vistas = [];
    for (const icu of [false, true]) {
      const pedidos = [];
      const p = await abrir("/admin", {
        antes: async (x) => {
          x.on("request", (r) => {
            const u = new URL(r.url());
            if (u.pathname === "/api/admin/motivos") pedidos.push(u.search);
          });
          if (icu) await icu72(x);
        },
      });
      await motivosLeidos(p);
      const hoy = hoyPY();
      assert.deepStrictEqual(pedidos, [`?desde=${hoy}&hasta=${hoy}`]);
      vistas.push(await texto(p, "#motivosCaja"));
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    }
    assert.match(vistas[0], /Se equivocó de mesa/);
    assert.strictEqual(vistas[1], vistas[0]);
  });

  it("sacar renglones rearma el mensaje sin ellos; una falla se reintenta; sin cantidad no pide; sin nada, lo dice", async () => {
    const b = await bandeja();
    const p = await abrir();
    const enviados = anotar(p, "POST", /^\/api\/admin\/reposicion\/mensaje$/);
    // The first rebuild is lost on the way.
    let perder = 1;
    await p.route("**/api/admin/reposicion/mensaje", (r) => (perder-- > 0 ? r.abort() : r.continue()));
    const tarjeta = `#reposicionLista [data-proveedor="${ids.pepe}"]`;
    await p.click(`${tarjeta} [data-ingrediente="${ids.queso}"] button`);
    await esperar(p, (s) => /No se pudo rearmar/.test(document.querySelector(s + " [data-enlace]").textContent), tarjeta);
    assert.strictEqual(await texto(p, `${tarjeta} [data-enlace] .adm-peligro`),
                       "No se pudo rearmar el mensaje de WhatsApp sin lo que sacaste. Probá de nuevo.");
    await p.click(`${tarjeta} [data-enlace] button`);
    await p.waitForSelector(`${tarjeta} [data-whatsapp]`);
    assert.deepStrictEqual(enviados.map((e) => e.cuerpo), Array(2).fill({ id_proveedor: ids.pepe, items: [{ id_ingrediente: ids.tomate, cantidad: "1" }] }));
    const esperado = await api("/api/admin/reposicion/mensaje", enviados[1].cuerpo, l.admin);
    assert.strictEqual(await p.getAttribute(`${tarjeta} [data-whatsapp]`, "href"), esperado.datos.url_whatsapp);
    assert.notStrictEqual(esperado.datos.url_whatsapp, b.reposicion.proveedores.find((x) => x.id_proveedor === ids.pepe).link_whatsapp);

    // What remains has no quantity: nothing to ask; the last line of a card
    // takes the card; the last card, the list.
    await p.click(`${tarjeta} [data-ingrediente="${ids.tomate}"] button`);
    assert.strictEqual(await texto(p, `${tarjeta} [data-enlace]`), "Lo que queda no tiene cantidad para pedir");
    assert.strictEqual(await p.locator(`${tarjeta} [data-whatsapp]`).count(), 0);
    await p.click(`${tarjeta} [data-ingrediente="${ids.carbon}"] button`);
    await esperar(p, (s) => !document.querySelector(s), tarjeta);
    await p.click(`#reposicionLista [data-ingrediente="${ids.sal}"] button`);
    await p.click(`#reposicionLista [data-ingrediente="${ids.hielo}"] button`);
    assert.strictEqual(await texto(p, "#reposicionLista"), "Sacaste todo de esta lista. Vuelve a aparecer al recargar la página.");
    assert.strictEqual(enviados.length, 2);
    // Taken out until the page is reloaded: a resolved alert reloads the tab.
    const alerta = b.alertas.find((a) => a.senal === "merma" && a.id_entidad === 77);
    const resolver = anotar(p, "POST", /^\/api\/admin\/alertas\/\d+\/resolver$/);
    await p.click(`[data-alerta="${alerta.id}"] button`);
    await toastEs(p, "Resuelta");
    await esperar(p, (id) => !document.querySelector(`[data-alerta="${id}"]`) && document.getElementById("reposicionLista"), alerta.id);
    assert.deepStrictEqual(resolver, [{ ruta: `/api/admin/alertas/${alerta.id}/resolver`, cuerpo: { estado: "descartada" } }]);
    assert.strictEqual(sql(`SELECT estado FROM alertas_anomalia WHERE id = ${alerta.id}`), "descartada");
    assert.strictEqual(await texto(p, "#reposicionLista"), "Sacaste todo de esta lista. Vuelve a aparecer al recargar la página.");
    await p.reload();
    await p.waitForSelector(tarjeta);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con sólo ingredientes sin proveedor: insignia 1 y sólo «Sin proveedor asignado»", async () => {
    const p = await abrir("/admin", {
      antes: (x) => x.route("**/api/admin/bandeja", async (r) => {
        const real = await (await r.fetch()).json();
        real.alertas = [];
        real.bajo_costo = [];
        real.agotados = [];
        real.reposicion.proveedores = [];
        return r.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(real) });
      }),
    });
    assert.strictEqual(await texto(p, "#bandejaInsignia"), "1");
    assert.deepStrictEqual(await textos(p, "#reposicionLista h3"), ["Sin proveedor asignado"]);
    await p.context().close();
  });

  it("resolver una alerta manda su estado; la falla dice que no se pudo; Volver a mostrar reactiva el plato", async () => {
    const b = await bandeja();
    const descuento = b.alertas.find((a) => a.senal === "descuento");
    const p = await abrir();
    const enviados = anotar(p, "POST", /^\/api\/admin\/alertas\/\d+\/resolver$/);
    let fallar = true;
    await p.route("**/api/admin/alertas/*/resolver", (r) => (fallar ? r.fulfill({ status: 500, body: "x" }) : r.continue()));
    await p.click(`[data-alerta="${descuento.id}"] [data-resolver="confirmada"]`);
    await toastEs(p, "No se pudo resolver");
    assert.strictEqual(sql(`SELECT estado FROM alertas_anomalia WHERE id = ${descuento.id}`), "nueva");
    fallar = false;
    await p.click(`[data-alerta="${descuento.id}"] [data-resolver="confirmada"]`);
    await toastEs(p, "Resuelta");
    await esperar(p, (id) => !document.querySelector(`[data-alerta="${id}"]`), descuento.id);
    assert.deepStrictEqual(enviados.map((e) => e.cuerpo), [{ estado: "confirmada" }, { estado: "confirmada" }]);
    assert.strictEqual(sql(`SELECT estado FROM alertas_anomalia WHERE id = ${descuento.id}`), "confirmada");

    // The server's refusal is said as it wrote it; with a recipe the dish
    // goes back to the menu.
    const id = b.agotados[0].id_producto;
    await p.click(`#bandejaAgotados [data-agotado="${id}"] button`);
    await esperar(p, () => /no tiene receta cargada/.test(document.getElementById("toast").textContent));
    assert.strictEqual(sql(`SELECT activo FROM productos WHERE id = ${id}`), "0");
    sql(`INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (${id}, ${ids.queso}, 1000, 1000)`);
    await p.click(`#bandejaAgotados [data-agotado="${id}"] button`);
    await toastEs(p, "Vuelve a mostrarse en el menú");
    await esperar(p, () => document.querySelector("#bandejaAgotados") === null || !document.querySelector("#bandejaAgotados [data-agotado]"));
    assert.strictEqual(sql(`SELECT activo FROM productos WHERE id = ${id}`), "1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia no ve el inicio ni pide lo que es del dueño", async () => {
    const gerente = await l.persona("Gina", "gerencia");
    const pedidos = [];
    const p = await l.conSesion(gerente, "gerencia", "/admin", {
      antes: (x) => { x.on("request", (q) => pedidos.push(new URL(q.url()).pathname)); },
    });
    await esperar(p, () => location.hash === "#menu/productos");
    assert.ok(await p.locator("#sec-inicio").isHidden());
    assert.strictEqual(await p.locator("#menuSecciones [data-ir=inicio]").count(), 0);
    await p.evaluate(() => { location.hash = "#inventario"; });
    await esperar(p, () => location.hash === "#inventario/lista");
    await p.waitForSelector("#listaIngredientes [data-ingrediente]");
    const pestanas = await p.$$eval("#sec-inventario [role=tab]", (bs) => bs.filter((b) => !b.hidden).map((b) => b.getAttribute("data-pestana")));
    assert.deepStrictEqual(pestanas, ["lista", "preparados", "conteos"]);
    await p.waitForLoadState("networkidle");
    for (const r of ["/api/admin/bandeja", "/api/admin/motivos", "/api/admin/puesta-en-marcha", "/api/admin/ingredientes/incompletos",
      "/api/admin/metricas/uso-teorico", "/api/admin/archivados/ingrediente", "/api/admin/limpieza/sugerencias"]) {
      assert.ok(!pedidos.includes(r), r);
    }
    assert.ok(await p.locator("#toast").isHidden());
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
