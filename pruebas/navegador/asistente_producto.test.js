// The first product's pages in Debian's chromium against a running server:
// the choice of a path, the resale path with its preview and where it goes
// after saving, and the prepared dish: units, the preview that counts what
// it does not know, the fixed order of a save that continues where it
// stopped, a lost answer and the resend after it.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { local } = require("./personal");
const { sql } = require("./velmora");
const { anotar, perderRespuestas, pc } = require("./pagina");

const l = local();

const texto = (p, sel) => p.evaluate((s) => document.querySelector(s).textContent, sel);
const visible = (p, sel) => p.evaluate((s) => !document.querySelector(s).hidden, sel);
const hechos = async () => (await l.api("/api/admin/puesta-en-marcha", undefined, l.admin)).datos.hechos;

async function ingrediente(cuerpo) {
  const r = await l.api("/api/admin/ingredientes", cuerpo, l.admin);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  return r.datos;
}

describe("elegir camino", () => {
  it("tres caminos y una salida, sin escribir nada", async () => {
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto");
    const enlaces = await p.evaluate(() => Array.from(document.querySelectorAll("main a"), (a) => [a.textContent.trim().split("\n")[0],
      a.getAttribute("href")]));
    assert.deepStrictEqual(enlaces.map((e) => e[1]), ["/asistente/producto/comprado", "/asistente/producto/preparado",
      "/asistente/producto/ia", "/asistente/producto/menu", "/puesta-en-marcha"]);
    assert.strictEqual(await texto(p, "h1"), "¿Qué querés vender primero?");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("camino 01: lo compro hecho", () => {
  const vista = (p) => p.evaluate(() => ["pbIniciales", "pbNombre", "pbPrecioGrande", "pbPrecio", "pbCosto", "pbGanancia",
    "pbMargen"].map((id) => document.getElementById(id).textContent).concat([!document.getElementById("pbPerdida").hidden,
    document.getElementById("pbGanancia").classList.contains("as-mal")]));

  it("la vista previa sigue a lo que se escribe, y con un insumo nuevo vuelve a la lista", async () => {
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto/comprado");
    assert.deepStrictEqual(await vista(p), ["·", "Tu producto", "Gs. 0", "Gs. 0", "− Gs. 0", "—", "", false, false]);
    await p.fill("#rvNombre", "  coca cola zero ");
    await p.fill("#rvPrecio", "8.000");
    await p.fill("#rvCosto", "5000");
    assert.deepStrictEqual(await vista(p), ["cc", "coca cola zero", "Gs. 8.000", "Gs. 8.000", "− Gs. 5.000", "Gs. 3.000",
      "Ganás 38 de cada 100 que vendés", false, false]);
    await p.fill("#rvPrecio", "5000");
    await p.fill("#rvCosto", "6000");
    assert.deepStrictEqual((await vista(p)).slice(5), ["−Gs. 1.000", "", true, true]);
    assert.strictEqual((await texto(p, "#pbPerdida")).replace(/\s+/g, " "),
      "Estás vendiendo por menos de lo que te cuesta. Revisá los dos precios.");
    // An unreadable price is no price.
    await p.fill("#rvPrecio", "5.00");
    assert.deepStrictEqual((await vista(p)).slice(2, 6), ["Gs. 0", "Gs. 0", "− Gs. 6.000", "—"]);

    assert.strictEqual((await hechos()).plato_vendible, false);
    await p.fill("#rvPrecio", "9.000");
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#rvGuardar")]);
    assert.strictEqual(sql(l.servidor, "SELECT p.nombre_plato || '|' || p.precio_venta || '|' || i.nombre FROM productos p " +
      "JOIN recetas r ON r.id_producto = p.id JOIN ingredientes i ON i.id = r.id_ingrediente WHERE p.nombre_plato = 'coca cola zero'"),
    "coca cola zero|9000|coca cola zero");
    assert.strictEqual((await hechos()).plato_vendible, true);
    await p.context().close();
  });

  it("con un insumo que ya existía se queda, con «Volver» a la vista", async () => {
    await ingrediente({ nombre: "Agua mineral", unidad_medida: "unidad", precio_unitario: 2000 });
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto/comprado");
    assert.ok(!(await visible(p, "#pbVolver")));
    await p.fill("#rvNombre", "agua mineral");
    await p.dispatchEvent("#rvNombre", "change");
    await p.waitForSelector("#rvReuso:not([hidden])");
    await p.fill("#rvPrecio", "6000");
    await p.fill("#rvCosto", "2000");
    await p.click("#rvGuardar");
    await p.waitForSelector("#pbVolver:not([hidden])");
    assert.ok(p.url().endsWith("/asistente/producto/comprado"));
    assert.strictEqual(await p.getAttribute("#pbVolver a", "href"), "/puesta-en-marcha");
    // The preview follows the emptied form.
    assert.deepStrictEqual((await vista(p)).slice(0, 2), ["·", "Tu producto"]);
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM ingredientes WHERE nombre_normalizado = 'agua mineral'"), "1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("camino 02: lo preparo yo", () => {
  async function abrir() {
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto/preparado");
    await p.waitForLoadState("networkidle");
    // What the page posted to the administration's routes, as [path, body].
    const anotados = anotar(p, "POST", /^\/api\/admin\//);
    Object.defineProperty(p, "enviados", { get: () => anotados.map((x) => [x.ruta, x.cuerpo]) });
    return p;
  }
  const linea = (n) => `#ppLineas .pb-linea:nth-child(${n})`;
  async function nombrar(p, n, nombre) {
    await p.fill(linea(n) + " .pb-ing", nombre);
    await p.press(linea(n) + " .pb-ing", "Tab");
  }
  const estado = (p, n) => p.getAttribute(linea(n), "data-estado");
  const esperarEstado = (p, n, e) => p.waitForFunction(([s, e]) => document.querySelector(s).getAttribute("data-estado") === e,
    [linea(n), e]);
  const unidades = (p, n) => p.evaluate((s) => {
    const sel = document.querySelector(s + " .pb-unidad");
    return [sel.value, Array.from(sel.options, (o) => o.value)];
  }, linea(n));
  const vista = (p) => p.evaluate(() => ["ppVistaPrecio", "ppVistaCosto", "ppVistaGanancia", "ppVistaMargen"]
    .map((id) => document.getElementById(id).textContent)
    .concat([document.getElementById("ppFaltan").hidden ? null : document.getElementById("ppFaltan").textContent],
            Array.from(document.querySelectorAll("#ppLineas .pb-costo"), (c) => c.textContent)));

  it("las unidades siguen al insumo y la cuenta cuenta lo que no sabe", async () => {
    await ingrediente({ nombre: "Harina", unidad_medida: "kg", precio_unitario: 8000, cantidad: "5" });
    const p = await abrir();
    assert.strictEqual(await p.getAttribute(linea(2) + " .pb-quitar", "aria-label"), "Quitar el ingrediente 2");
    // Kept in kg, asked in ml: the line goes to kg, and only masses are offered.
    await p.selectOption(linea(1) + " .pb-unidad", "ml");
    await nombrar(p, 1, "harina");
    await esperarEstado(p, 1, "existente");
    assert.deepStrictEqual(await unidades(p, 1), ["kg", ["g", "kg"]]);
    await p.selectOption(linea(1) + " .pb-unidad", "g");
    await p.fill(linea(1) + " .pb-cant", "250");
    await p.fill("#ppPrecio", "15.000");
    // 250 g of 8,000 a kg.
    assert.deepStrictEqual(await vista(p), ["Gs. 15.000", "− Gs. 2.000", "Gs. 13.000", "Ganás 87 de cada 100 que vendés", null,
      "Gs. 2.000", "—"]);

    // Made elsewhere after the page loaded: the page asks for the list again to know its cost.
    await ingrediente({ nombre: "Perejil", unidad_medida: "g", precio_unitario: 50, cantidad: "100" });
    await nombrar(p, 2, "perejil");
    await esperarEstado(p, 2, "existente");
    await p.fill(linea(2) + " .pb-cant", "10");
    await p.waitForFunction((s) => document.querySelector(s + " .pb-costo").textContent === "Gs. 500", linea(2));
    // A new one without its cost is not known, and not taken as 0.
    await p.click("#ppAgregar");
    assert.strictEqual(await p.evaluate(() => document.activeElement.getAttribute("aria-label")), "Ingrediente 3");
    await nombrar(p, 3, "Orégano");
    await esperarEstado(p, 3, "nuevo");
    await p.fill(linea(3) + " .pb-cant", "5");
    assert.deepStrictEqual(await vista(p), ["Gs. 15.000", "− Gs. 2.500", "Gs. 12.500", "Ganás 83 de cada 100 que vendés",
      "Todavía no sé el costo de 1 ingrediente: la ganancia de arriba es parcial.", "Gs. 2.000", "Gs. 500", "—"]);
    await p.click("#ppAgregar");
    await p.fill(linea(4) + " .pb-ing", "Sal");
    assert.strictEqual((await vista(p))[4], "Todavía no sé el costo de 2 ingredientes: la ganancia de arriba es parcial.");
    await p.click(linea(4) + " .pb-quitar");
    // Asked per kilo: 5 g of what costs 100.000 a kilo.
    await p.fill(linea(3) + " .pb-nuevoCosto", "100.000");
    assert.deepStrictEqual(await vista(p), ["Gs. 15.000", "− Gs. 3.000", "Gs. 12.000", "Ganás 80 de cada 100 que vendés", null,
      "Gs. 2.000", "Gs. 500", "Gs. 500"]);
    await p.click(linea(1) + " .pb-quitar");
    assert.strictEqual(await p.getAttribute(linea(2) + " .pb-ing", "aria-label"), "Ingrediente 2");
    assert.strictEqual(await p.getAttribute(linea(1) + " .pb-ing", "aria-label"), "Ingrediente 1");
    assert.strictEqual(await p.inputValue(linea(1) + " .pb-ing"), "perejil");

    // A price in guaraníes has no decimals: nothing is sent.
    await p.fill("#ppPrecio", "1,5");
    await p.click("#ppGuardar");
    assert.strictEqual(await texto(p, "#ppError"), "Precio de venta: Los guaraníes no tienen decimales: no se usa coma.");
    assert.deepStrictEqual(p.enviados, []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("parecidos: se elige uno o se dice que es nuevo; la respuesta vieja de una línea no pisa la nueva", async () => {
    await ingrediente({ nombre: "Queso <b>Paraguay</b>", unidad_medida: "kg", precio_unitario: 40000 });
    const p = await abrir();
    await nombrar(p, 1, "Queso");
    await esperarEstado(p, 1, "parecidos");
    assert.strictEqual(await texto(p, linea(1) + " .pb-linea-aviso strong"), "«Queso» se parece a algo que ya tenés. ¿Usar éste?");
    const botones = await p.evaluate((s) => Array.from(document.querySelectorAll(s + " .pb-linea-aviso button"), (b) => b.textContent),
      linea(1));
    assert.deepStrictEqual(botones, ["Usar «Queso <b>Paraguay</b>» (kg)", "No, «Queso» es nuevo"]);
    assert.strictEqual(await p.evaluate(() => document.querySelectorAll(".pb-linea-aviso b").length), 0);
    await p.click(linea(1) + " .pb-linea-aviso button >> nth=0");
    assert.strictEqual(await estado(p, 1), "existente");
    assert.strictEqual(await p.inputValue(linea(1) + " .pb-ing"), "Queso <b>Paraguay</b>");
    // Chosen in g, it stays in g: only masses are offered.
    assert.deepStrictEqual(await unidades(p, 1), ["g", ["g", "kg"]]);

    await nombrar(p, 2, "Queso");
    await esperarEstado(p, 2, "parecidos");
    await p.click(`${linea(2)} >> text=No, «Queso» es nuevo`);
    assert.strictEqual(await estado(p, 2), "nuevo");
    assert.strictEqual((await texto(p, linea(2) + " .pb-linea-aviso p")), "«Queso» no está en tu inventario: se crea acá mismo, medido en g.");
    await p.selectOption(linea(2) + " .pb-unidad", "unidad");
    assert.match(await texto(p, linea(2) + " .pb-linea-aviso"), /medido en unidad\.Cuánto cuesta cada unidad/);

    // The first name's answer arrives after the second's: the second stands.
    await p.route(/\/api\/admin\/ingredientes\/resolver\?nombre=Queso&/, async (r) => {
      await new Promise((listo) => setTimeout(listo, 500));
      await r.continue();
    });
    await p.fill(linea(2) + " .pb-ing", "Queso");
    await p.press(linea(2) + " .pb-ing", "Tab");
    await nombrar(p, 2, "Albahaca");
    await esperarEstado(p, 2, "nuevo");
    await p.waitForTimeout(800);
    assert.strictEqual(await estado(p, 2), "nuevo");
    assert.match(await texto(p, linea(2) + " .pb-linea-aviso"), /^«Albahaca» no está en tu inventario/);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un renglón rechazado: el segundo «Guardar plato» no repite el plato ni el insumo y guarda sólo lo que faltaba", async () => {
    await ingrediente({ nombre: "Carne", unidad_medida: "kg", precio_unitario: 60000 });
    const p = await abrir();
    await p.fill("#ppNombre", "Lomito");
    await p.fill("#ppPrecio", "30000");
    await nombrar(p, 1, "Pan de lomito");
    await esperarEstado(p, 1, "nuevo");
    await p.selectOption(linea(1) + " .pb-unidad", "unidad");
    await p.fill(linea(1) + " .pb-cant", "1");
    await p.fill(linea(1) + " .pb-nuevoCosto", "1.800");
    await nombrar(p, 2, "carne");
    await esperarEstado(p, 2, "existente");
    await p.fill(linea(2) + " .pb-cant", "0");
    await p.click("#ppGuardar");
    await p.waitForFunction(() => !document.getElementById("ppError").hidden);
    assert.strictEqual(await texto(p, "#ppError"), "El plato «Lomito» quedó guardado, pero todavía no sale en el menú: falta su " +
      "receta. «carne»: \"Carne\" tiene que ser mayor que cero Corregilo y volvé a tocar Guardar plato, o completá la receta " +
      "después en Menú.");
    assert.ok(await p.evaluate(() => document.getElementById("ppNombre").readOnly && document.getElementById("ppPrecio").readOnly));
    const producto = sql(l.servidor, "SELECT id FROM productos WHERE nombre_plato = 'Lomito'");
    const pan = sql(l.servidor, "SELECT id FROM ingredientes WHERE nombre = 'Pan de lomito'");
    const carne = sql(l.servidor, "SELECT id FROM ingredientes WHERE nombre = 'Carne'");
    assert.deepStrictEqual(p.enviados, [
      ["/api/admin/ingredientes", { nombre: "Pan de lomito", unidad_medida: "unidad", precio_unitario: 1800 }],
      ["/api/admin/productos", { nombre_plato: "Lomito", precio_venta: 30000, vendido_por: "unidad", se_prepara: true }],
      [`/api/admin/productos/${producto}/receta`, { id_ingrediente: Number(pan), cantidad_necesaria: "1", unidad: "unidad" }],
      [`/api/admin/productos/${producto}/receta`, { id_ingrediente: Number(carne), cantidad_necesaria: "0", unidad: "g" }]]);
    assert.strictEqual((await hechos()).plato_vendible, true);
    // The saved line is in the dish already: it is not edited here.
    assert.ok(await p.evaluate((s) => document.querySelector(s + " .pb-cant").disabled, linea(1)));

    await p.fill(linea(2) + " .pb-cant", "0,2");
    await p.selectOption(linea(2) + " .pb-unidad", "kg");
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppGuardar")]);
    assert.deepStrictEqual(p.enviados.slice(4), [
      [`/api/admin/productos/${producto}/receta`, { id_ingrediente: Number(carne), cantidad_necesaria: "0.2", unidad: "kg" }]]);
    assert.deepStrictEqual([sql(l.servidor, "SELECT COUNT(*) FROM productos WHERE nombre_plato = 'Lomito'"),
                            sql(l.servidor, "SELECT COUNT(*) FROM ingredientes WHERE nombre_normalizado = 'pan de lomito'"),
                            sql(l.servidor, "SELECT COUNT(*) FROM recetas WHERE id_producto = " + producto)], ["1", "1", "2"]);
    await p.context().close();
  });

  it("un insumo creado sin respuesta se vuelve a buscar y se reusa; sin receta se pregunta antes", async () => {
    const p = await abrir();
    await p.fill("#ppNombre", "Limonada");
    await p.fill("#ppPrecio", "12000");
    await p.selectOption(linea(1) + " .pb-unidad", "ml");
    await nombrar(p, 1, "Jugo de limón");
    await esperarEstado(p, 1, "nuevo");
    await p.fill(linea(1) + " .pb-cant", "50");
    await perderRespuestas(p, "**/api/admin/ingredientes", 1, "POST");
    await p.click("#ppGuardar");
    await p.waitForFunction(() => !document.getElementById("ppError").hidden);
    assert.strictEqual(await texto(p, "#ppError"), "«Jugo de limón»: No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM productos WHERE nombre_plato = 'Limonada'"), "0");
    // An empty cost goes as 0; an empty quantity on hand is not sent.
    assert.deepStrictEqual(p.enviados, [["/api/admin/ingredientes", { nombre: "Jugo de limón", unidad_medida: "ml", precio_unitario: 0 }]]);

    // "Guardar sin receta" with a line filled asks first; declined, nothing is sent.
    const preguntas = [];
    p.once("dialog", (d) => { preguntas.push(d.message()); d.dismiss(); });
    await p.click("#ppSinReceta");
    await p.waitForFunction(() => !document.getElementById("ppSinReceta").disabled);
    assert.deepStrictEqual(preguntas, ["Vas a guardar el plato sin la receta que cargaste. ¿Seguir?"]);
    assert.strictEqual(p.enviados.length, 1);

    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppGuardar")]);
    const jugo = sql(l.servidor, "SELECT id FROM ingredientes WHERE nombre = 'Jugo de limón'");
    const limonada = sql(l.servidor, "SELECT id FROM productos WHERE nombre_plato = 'Limonada'");
    assert.deepStrictEqual(p.enviados.slice(1), [
      ["/api/admin/productos", { nombre_plato: "Limonada", precio_venta: 12000, vendido_por: "unidad", se_prepara: true }],
      [`/api/admin/productos/${limonada}/receta`, { id_ingrediente: Number(jugo), cantidad_necesaria: "50", unidad: "ml" }]]);
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM ingredientes WHERE nombre_normalizado = 'jugo de limon'"), "1");
    await p.context().close();
  });

  it("sin receta, aceptado, guarda sólo el plato, que todavía no se vende", async () => {
    sql(l.servidor, "UPDATE productos SET activo = 0");
    const p = await abrir();
    await p.fill("#ppNombre", "Ensalada");
    await p.fill("#ppPrecio", "18.000");
    await p.fill(linea(1) + " .pb-cant", "100");
    await p.fill(linea(2) + " .pb-ing", "Lechuga");
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppSinReceta")]);
    assert.deepStrictEqual(p.enviados, [
      ["/api/admin/productos", { nombre_plato: "Ensalada", precio_venta: 18000, vendido_por: "unidad", se_prepara: true }]]);
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM recetas r JOIN productos p ON p.id = r.id_producto " +
      "WHERE p.nombre_plato = 'Ensalada'"), "0");
    assert.strictEqual((await hechos()).plato_vendible, false);
    await p.context().close();
  });
});

describe("la estación y lo que se pide a mano", () => {
  async function abrir(ruta) {
    const p = await l.conSesion(l.admin, "admin", ruta, { antes: pc });
    await p.waitForLoadState("networkidle");
    return p;
  }
  const opciones = (p, sel) => p.$$eval(sel + " option", (os) => os.map((o) => [o.value, o.textContent, o.selected]));
  const linea = (n) => `#ppLineas .pb-linea:nth-child(${n})`;
  async function nombrar(p, n, nombre) {
    await p.fill(linea(n) + " .pb-ing", nombre);
    await p.press(linea(n) + " .pb-ing", "Tab");
    await p.waitForFunction((s) => document.querySelector(s).getAttribute("data-estado") !== "sin-resolver", linea(n));
  }
  const productoLlamado = async (nombre) =>
    (await l.api("/api/admin/productos", undefined, l.admin)).datos.find((x) => x.nombre_plato === nombre);

  it("las dos páginas ofrecen las estaciones activas: una sola viene elegida, y el plato queda con la que se ve", async () => {
    const estaciones = (await l.api("/api/admin/estaciones", undefined, l.admin)).datos.filter((e) => e.activo === 1);
    assert.deepStrictEqual(estaciones.map((e) => e.nombre_interno), ["Cocina"]);
    const cocina = estaciones[0].id;
    let p = await abrir("/asistente/producto/preparado");
    assert.deepStrictEqual(await opciones(p, "#ppEstacion"), [["", "Sin estación", false], [String(cocina), "Cocina", true]]);
    assert.ok(!(await visible(p, "#ppEstacionNota")));
    await p.fill("#ppNombre", "Milanesa napolitana");
    await p.fill("#ppPrecio", "45.000");
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppSinReceta")]);
    assert.deepStrictEqual([(await productoLlamado("Milanesa napolitana")).id_estacion], [cocina]);
    await p.context().close();

    // Without a station the page says where its orders go: nowhere.
    p = await abrir("/asistente/producto/preparado");
    await p.selectOption("#ppEstacion", "");
    assert.strictEqual(await texto(p, "#ppEstacionNota"),
      "Sin estación, sus pedidos no se imprimen en ninguna comanda ni salen en ninguna pantalla de cocina.");
    await p.context().close();

    // Two stations: the one the dishes of the same word go to is proposed,
    // until the owner picks by hand.
    const barra = await l.api("/api/admin/estaciones", { nombre_interno: "Barra" }, l.admin);
    assert.strictEqual(barra.estado, 201, JSON.stringify(barra.datos));
    for (const nombre of ["Cerveza rubia", "Cerveza negra"]) {
      const r = await l.api("/api/admin/productos", { nombre_plato: nombre, precio_venta: 15000 }, l.admin);
      assert.strictEqual((await l.api("/api/admin/productos/" + r.datos.id, { id_estacion: barra.datos.id }, l.admin, "PUT")).estado, 200);
    }
    const grupos = (await l.api("/api/admin/estaciones/sugerencias", undefined, l.admin)).datos;
    assert.ok(grupos.some((g) => g.patron === "cerveza"), JSON.stringify(grupos));
    p = await abrir("/asistente/producto/comprado");
    assert.deepStrictEqual((await opciones(p, "#pbEstacion")).map((o) => o[2]), [true, false, false]);
    await p.fill("#rvNombre", "Cerveza artesanal");
    assert.strictEqual(await p.inputValue("#pbEstacion"), String(barra.datos.id));
    await p.fill("#rvNombre", "Alfajor");
    assert.strictEqual(await p.inputValue("#pbEstacion"), "");
    await p.fill("#rvNombre", "Cerveza artesanal");
    await p.selectOption("#pbEstacion", String(cocina));
    await p.fill("#rvNombre", "Cerveza de trigo");
    assert.strictEqual(await p.inputValue("#pbEstacion"), String(cocina), "the owner's pick stays");
    await p.fill("#rvPrecio", "18.000");
    await p.fill("#rvCosto", "9.000");
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#rvGuardar")]);
    const trigo = await productoLlamado("Cerveza de trigo");
    assert.deepStrictEqual([trigo.id_estacion, trigo.va_a_cocina], [cocina, false]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el costo de un insumo nuevo se pide por kilo o por litro y se guarda por su unidad", async () => {
    const p = await abrir("/asistente/producto/preparado");
    await p.fill("#ppPrecio", "50.000");
    // Unit, what is asked, the price typed, the line's quantity and its
    // cost; the price the ingredient is made with, per its own unit.
    const casos = [
      ["g", "Cuánto cuesta el kilo", "8.500", "250", "Gs. 2.125", 8.5],
      ["ml", "Cuánto cuesta el litro", "12.000", "50", "Gs. 600", 12],
      ["kg", "Cuánto cuesta el kilo", "8.500", "0,5", "Gs. 4.250", 8500],
      ["unidad", "Cuánto cuesta cada unidad", "1.800", "2", "Gs. 3.600", 1800],
    ];
    for (let i = 0; i < casos.length; i++) {
      const [unidad, pregunta, precio, cantidad, costo] = casos[i];
      if (i >= 2) await p.click("#ppAgregar");
      await p.selectOption(linea(i + 1) + " .pb-unidad", unidad);
      await nombrar(p, i + 1, "Insumo nuevo " + i);
      assert.strictEqual(await p.getAttribute(linea(i + 1), "data-estado"), "nuevo");
      assert.strictEqual(await texto(p, linea(i + 1) + " .pb-nuevo-campo .as-etiqueta"), pregunta);
      await p.fill(linea(i + 1) + " .pb-nuevoCosto", precio);
      await p.fill(linea(i + 1) + " .pb-cant", cantidad);
      assert.strictEqual(await texto(p, linea(i + 1) + " .pb-costo"), costo, unidad);
    }
    // The first one with what is on hand, so that its cost is recorded.
    await p.fill(linea(1) + " .pb-nuevoCant", "1000");
    const altas = anotar(p, "POST", /^\/api\/admin\/ingredientes$/);
    await p.fill("#ppNombre", "Plato de prueba");
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppGuardar")]);
    assert.deepStrictEqual(altas.map((a) => [a.cuerpo.unidad_medida, a.cuerpo.precio_unitario]), casos.map((c) => [c[0], c[5]]));
    const insumo = (await l.api("/api/admin/ingredientes", undefined, l.admin)).datos.find((i) => i.nombre === "Insumo nuevo 0");
    assert.deepStrictEqual([insumo.unidad_medida, insumo.stock_actual, insumo.costo_promedio], ["g", 1000, 8.5]);
    await p.context().close();
  });

  it("«5.000» en kilos se pregunta en la línea; un aviso se va cuando se arregla lo que lo causó", async () => {
    await ingrediente({ nombre: "Azúcar", unidad_medida: "kg", precio_unitario: 6000, cantidad: "10" });
    const p = await abrir("/asistente/producto/preparado");
    await p.fill("#ppNombre", "Dulce de leche");
    await p.click("#ppGuardar");
    assert.strictEqual(await texto(p, "#ppError"), "Escribí el precio de venta.");
    await p.fill("#ppPrecio", "20.000");
    assert.ok(!(await visible(p, "#ppError")), "the price is there now");
    await p.selectOption(linea(1) + " .pb-unidad", "kg");
    await nombrar(p, 1, "azúcar");
    await p.fill(linea(1) + " .pb-cant", "5.000");
    assert.strictEqual(await texto(p, linea(1) + " [data-duda] strong"), "«5.000»: ¿son 5 kg o 5000 kg?");
    assert.deepStrictEqual(await p.$$eval(linea(1) + " [data-duda] button", (bs) => bs.map((b) => b.textContent)),
      ["Son 5 kg", "Son 5000 kg"]);
    assert.strictEqual(await texto(p, linea(1) + " .pb-costo"), "—");
    const antes = anotar(p, "POST", /^\/api\/admin\//);
    await p.click("#ppGuardar");
    await p.waitForFunction(() => !document.getElementById("ppError").hidden);
    assert.strictEqual(await texto(p, "#ppError"), "«azúcar»: elegí en la línea cuánto es «5.000».");
    assert.deepStrictEqual(antes, []);
    await p.click(`${linea(1)} [data-duda] button >> nth=0`);
    assert.strictEqual(await p.inputValue(linea(1) + " .pb-cant"), "5");
    assert.strictEqual(await texto(p, linea(1) + " [data-duda]"), "");
    assert.strictEqual(await texto(p, linea(1) + " .pb-costo"), "Gs. 30.000");
    assert.ok(!(await visible(p, "#ppError")), "the question is answered");
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#ppGuardar")]);
    const dulce = await productoLlamado("Dulce de leche");
    const receta = (await l.api(`/api/admin/productos/${dulce.id}/receta`, undefined, l.admin)).datos;
    assert.deepStrictEqual(receta.map((r) => [r.nombre, r.cantidad_necesaria, r.unidad]), [["Azúcar", 5, "kg"]]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
