// The waiter's screen on a 390×844 phone: a table seated shows in the order
// view at once, a dish goes to a diner, a lost answer neither loses the dish
// added before the resend nor doubles the first, a cut network keeps the
// cart with the Spanish reason, and calls read in words. The page's clock
// stands still, so no poll runs: what shows after an action, the action
// repainted. In Debian's chromium against velmo-rs on its own folder and port.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { perderRespuestas, relojParado } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (texto) => velmora.sql(l.servidor, texto);
const TXT_SIN_CONEXION = "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?";

const telefono = async (p) => {
  await p.setViewportSize({ width: 390, height: 844 });
  await relojParado(p, new Date("2026-06-01T15:00:01Z").getTime());
};

// The order's lines of a session, "producto×cantidad@diner" in order.
const lineas = (sesion) => sql("SELECT group_concat(p.nombre_plato || '×' || (d.cantidad_base / 1000) || '@' || " +
  "coalesce(d.id_comensal, '-'), ' ') FROM detalle_pedido d JOIN pedidos pe ON pe.id = d.id_pedido " +
  "JOIN productos p ON p.id = d.id_producto WHERE pe.id_sesion = " + sesion + " ORDER BY d.id");

// The menu, once per server.
let conMenu = false;
function menu() {
  if (conMenu) return;
  conMenu = true;
  sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, stock_base) " +
      "VALUES (1, 'Harina', 'harina', 'kg', 5, 2, 100000000);" +
      "INSERT INTO estaciones (id, nombre_interno) VALUES (31, 'Cocina del mozo');" +
      "INSERT INTO productos (id, nombre_plato, precio_venta, activo, id_estacion) VALUES " +
      "(1, 'Milanesa napolitana con papas fritas y ensalada', 45000, 1, 31), (2, 'Empanada', 8000, 1, 31), " +
      "(3, 'Chipa guasu', 12000, 1, NULL), (4, 'Agua', 5000, 1, NULL);" +
      "UPDATE productos SET se_prepara = 0 WHERE id = 4;" +
      "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000), (2, 1, 50000, 1000), " +
      "(3, 1, 100000, 1000), (4, 1, 1000, 1000)");
}

describe("el mozo en el celular", () => {
  it("sienta la mesa y la tiene al instante para pedir, con sus comensales; un pedido sin respuesta no pierde ni duplica platos", async () => {
    menu();
    const mozo = await l.persona("Ana", "mozo");
    const p = await l.conSesion(mozo, "mozo", "/mozo", { antes: telefono });
    await p.fill("#mesa", "7");
    await p.fill("#comensales", "2");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => document.getElementById("aviso").textContent === "Mesa 7 abierta");
    // No poll ran: the seating itself put the table in the order view, chosen.
    await p.waitForFunction(() => document.querySelector("#pedidoSesion").selectedOptions[0].textContent === "Mesa 7");
    const sesion = Number(await p.inputValue("#pedidoSesion"));
    assert.match(await p.textContent("#misMesas"), /Mesa 7 · Ana/);
    await p.waitForSelector('#pedidoComensales button:has-text("Invitado 2")');

    // The "+" stays beside a long dish name.
    const fila = p.locator('#pedidoCatalogo li[data-producto="1"]');
    const nombre = await fila.locator(".moz-texto").boundingBox();
    const mas = await fila.locator('[aria-label="Agregar Milanesa napolitana con papas fritas y ensalada"]').boundingBox();
    assert.ok(mas.x >= nombre.x + nombre.width && mas.y < nombre.y + nombre.height && mas.x + mas.width <= 390,
      JSON.stringify({ nombre, mas }));
    assert.ok(mas.width >= 44 && mas.height >= 44, "a finger's target");

    // One milanesa for the second diner; the answer of its send is lost.
    await p.click('#pedidoComensales button:has-text("Invitado 2")');
    await p.click('[aria-label="Agregar Milanesa napolitana con papas fritas y ensalada"]');
    await perderRespuestas(p, "**/pedido", 1, "POST");
    await p.click("#pedidoEnviar");
    await p.waitForFunction((t) => document.getElementById("pedidoAviso").textContent === t, TXT_SIN_CONEXION);
    assert.match(await p.textContent("#pedidoCarrito"), /1 × Milanesa .* · Invitado 2/);
    // The unanswered dish cannot be taken back meanwhile; another one is added.
    await p.click('[aria-label="Quitar Milanesa napolitana con papas fritas y ensalada"]');
    assert.match(await p.textContent("#pedidoAviso"), /envío que no tuvo respuesta/);
    await p.click('#pedidoComensales button:has-text("Sin asignar")');
    await p.click('[aria-label="Agregar Empanada"]');
    await p.click("#pedidoEnviar");
    await p.waitForFunction(() => document.getElementById("pedidoAviso").textContent === "Pedido enviado a cocina");
    assert.strictEqual(await p.textContent("#pedidoCarrito"), "");
    const invitado2 = sql("SELECT id FROM comensales WHERE id_sesion = " + sesion + " AND etiqueta = 'Invitado 2'");
    assert.strictEqual(lineas(sesion), "Milanesa napolitana con papas fritas y ensalada×1@" + invitado2 + " Empanada×1@-");
    assert.strictEqual(sql("SELECT count(*) FROM pedidos WHERE id_sesion = " + sesion), "2");
    // The board repainted from the send: the table's total.
    await p.waitForFunction(() => /Gs\. 53\.000/.test(document.getElementById("misMesas").textContent));
    assert.deepStrictEqual(p.errores, []);
  });

  it("con la red cortada al enviar dice por qué en castellano y guarda el carrito; los llamados se leen en palabras", async () => {
    menu();
    const mozo = await l.persona("Beto", "mozo");
    const mesa = await api("/api/mesa/8/abrir", { comensales: 1 }, mozo);
    assert.strictEqual(mesa.estado, 201, JSON.stringify(mesa.datos));
    const sesion = mesa.datos.id_sesion;
    sql("INSERT INTO llamados (id_sesion, tipo) VALUES (" + sesion + ", 'cobro'), (" + sesion + ", 'pedido_nuevo')");
    const p = await l.conSesion(mozo, "mozo", "/mozo", { antes: telefono });
    await p.waitForSelector("#llamados li");
    assert.deepStrictEqual(await p.locator("#llamados .moz-motivo").allTextContents(), ["Pide la cuenta", "Quiere pedir"]);
    assert.doesNotMatch(await p.textContent("#llamados"), /cobro|pedido_nuevo/);
    await p.click("#llamados li >> nth=0 >> button");
    await p.waitForFunction(() => document.querySelectorAll("#llamados li").length === 1);

    await p.waitForSelector(`#pedidoSesion option[value="${sesion}"]`, { state: "attached" });
    await p.selectOption("#pedidoSesion", String(sesion));
    await p.click('[aria-label="Agregar Empanada"]');
    await p.click('[aria-label="Agregar Empanada"]');
    await p.route("**/pedido", (r) => r.abort("internetdisconnected"));
    await p.click("#pedidoEnviar");
    await p.waitForFunction((t) => document.getElementById("pedidoAviso").textContent === t, TXT_SIN_CONEXION);
    assert.doesNotMatch(await p.textContent("body"), /Failed to fetch/);
    assert.strictEqual(await p.textContent("#pedidoCarrito"), "2 × EmpanadaGs. 16.000");
    assert.strictEqual(lineas(sesion), "");
    await p.unroute("**/pedido");
    await p.click("#pedidoEnviar");
    await p.waitForFunction(() => document.getElementById("pedidoAviso").textContent === "Pedido enviado a cocina");
    assert.strictEqual(lineas(sesion), "Empanada×2@-");
    assert.deepStrictEqual(p.errores, []);
  });

  it("un plato sin estación llega al pedido, y el aviso dice que no sale en ninguna cocina", async () => {
    menu();
    const mozo = await l.persona("Lia", "mozo");
    const p = await l.conSesion(mozo, "mozo", "/mozo", { antes: telefono });
    await p.fill("#mesa", "9");
    await p.click("#abrirMesa");
    await p.waitForFunction(() => document.querySelector("#pedidoSesion").selectedOptions[0].textContent === "Mesa 9");
    const sesion = Number(await p.inputValue("#pedidoSesion"));
    const respuestas = [];
    p.on("response", async (r) => { if (r.url().endsWith("/pedido")) respuestas.push(await r.json()); });
    // What goes to no station, what goes to one and what is not prepared.
    for (const [platos, aviso] of [
      [["Chipa guasu", "Empanada", "Agua"], "Pedido enviado, pero Chipa guasu no tiene estación: no se imprime ni sale en " +
        "ninguna pantalla de cocina. Avisá vos en la cocina."],
      [["Empanada", "Agua"], "Pedido enviado a cocina"],
    ]) {
      for (const plato of platos) await p.click(`[aria-label="Agregar ${plato}"]`);
      await p.click("#pedidoEnviar");
      await p.waitForFunction(() => document.getElementById("pedidoCarrito").textContent === "" &&
        document.getElementById("pedidoAviso").textContent !== "");
      assert.strictEqual(await p.textContent("#pedidoAviso"), aviso);
      assert.strictEqual(await p.evaluate(() => document.getElementById("pedidoAviso").hasAttribute("data-error")), platos.length === 3);
      await p.evaluate(() => { document.getElementById("pedidoAviso").textContent = ""; });
    }
    // The server took every line; only the one without station got no ticket.
    assert.strictEqual(lineas(sesion), "Chipa guasu×1@- Empanada×1@- Agua×1@- Empanada×1@- Agua×1@-");
    for (let i = 0; i < 100 && respuestas.length < 2; i++) await new Promise((x) => setTimeout(x, 20));
    const sinEstacion = respuestas[0].impresion.filter((x) => x.id_estacion === null).map((x) => x.motivo);
    assert.deepStrictEqual(sinEstacion, ["impresora no configurada"]);
    assert.deepStrictEqual(respuestas[0].comanda.lineas.filter((x) => x.va_a_cocina && x.id_estacion === null).map((x) => x.producto),
      ["Chipa guasu"]);
    assert.deepStrictEqual(p.errores, []);
  });
});
