// The menu section of /admin in Debian's chromium against velmo-rs: dishes
// and their sheet (data, photo, tags, channel prices, recipe), what
// gerencia may and may not do, and the tabs of categories, tags, channels,
// stations, suppliers and archived records. What the page shows is checked
// against what the routes answer.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, grabar, toastEs, desviar, perderRespuestas, pc, listaCargada } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);
const api = (...a) => l.api(...a);

async function productoPorNombre(nombre) {
  const r = await api("/api/admin/productos", undefined, l.admin);
  return r.datos.find((x) => x.nombre_plato === nombre);
}

async function nuevoProducto(nombre, precio, extra = {}) {
  const r = await api("/api/admin/productos", Object.assign({ nombre_plato: nombre, precio_venta: precio }, extra), l.admin);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  return r.datos.id;
}

async function abrirPlatos(token, rol, antes) {
  const p = await l.conSesion(token, rol, "/admin#menu/productos", { antes });
  await p.waitForSelector(listaCargada("#listaProductos", "[data-producto]"));
  return p;
}

async function abrirHoja(p, id) {
  await p.click(`#listaProductos [data-producto="${id}"]`);
  await esperar(p, (i) => document.getElementById("hojaProducto").open &&
    document.getElementById("hojaProducto").getAttribute("data-id") === String(i), id);
}

// A picture of the given size, as the owner's file.
async function imagen(p, ancho, alto, tipo) {
  const base64 = await p.evaluate(([a, h, t]) => new Promise((listo) => {
    const c = document.createElement("canvas");
    c.width = a;
    c.height = h;
    const x = c.getContext("2d");
    x.fillStyle = "#A45C42";
    x.fillRect(0, 0, a, h);
    x.fillStyle = "#2F5E43";
    x.fillRect(0, 0, a / 2, h / 2);
    c.toBlob((b) => {
      const r = new FileReader();
      r.onload = () => listo(r.result.split(",")[1]);
      r.readAsDataURL(b);
    }, t);
  }), [ancho, alto, tipo]);
  return { name: "plato.png", mimeType: tipo, buffer: Buffer.from(base64, "base64") };
}

describe("platos", () => {
  it("un plato nuevo manda sólo su nombre y su precio, y aparece con lo que guardó el servidor", async () => {
    const p = await abrirPlatos(l.admin, "admin");
    const altas = grabar(p, "/api/admin/productos");
    await p.click("#btnNuevoProducto");
    await esperar(p, () => document.getElementById("hojaProducto").open);
    assert.strictEqual(await p.getAttribute("#hojaProducto", "data-id"), "");
    await p.fill("#prodNombre", "Milanesa");
    await p.fill("#prodPrecio", "38.000");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("hojaProducto").getAttribute("data-id") !== "");
    const m = await productoPorNombre("Milanesa");
    assert.deepStrictEqual(altas, [["POST", { nombre_plato: "Milanesa", precio_venta: 38000 }]]);
    assert.strictEqual(await p.getAttribute("#hojaProducto", "data-id"), String(m.id));
    const fila = p.locator(`#listaProductos [data-producto="${m.id}"]`);
    await fila.waitFor();
    assert.strictEqual(await fila.locator(".adm-fila-nombre").textContent(), m.nombre_plato);
    assert.strictEqual(await fila.locator(".adm-precio").textContent(), "Gs. 38.000");
    assert.strictEqual(m.precio_venta, 38000);

    // An edit sends only what changed.
    const cambios = grabar(p, "/api/admin/productos/" + m.id);
    await p.fill("#prodPrecio", "40000");
    await p.selectOption("#prodVendidoPor", "kg");
    await p.click("#prodGuardar");
    await esperar(p, () => /40\.000/.test(document.querySelector("#listaProductos .adm-precio") &&
      [...document.querySelectorAll("#listaProductos .adm-precio")].map((e) => e.textContent).join()));
    assert.deepStrictEqual(cambios, [["PUT", { vendido_por: "kg", precio_venta: 40000 }]]);
    const ahora = await productoPorNombre("Milanesa");
    assert.deepStrictEqual([ahora.precio_venta, ahora.vendido_por], [40000, "kg"]);
    assert.strictEqual(await fila.locator(".adm-precio").textContent(), "Gs. 40.000 / kg");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("toast").textContent === "No cambiaste nada.");
    assert.strictEqual(cambios.length, 1);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("si se pierde la respuesta del alta, el plato creado se toma y no se crea otro", async () => {
    const p = await abrirPlatos(l.admin, "admin");
    await p.route(l.servidor.url + "/api/admin/productos", async (r) => {
      if (r.request().method() !== "POST") return r.continue();
      await r.fetch();
      await r.abort();
    });
    await p.click("#btnNuevoProducto");
    await p.fill("#prodNombre", "Empanada");
    await p.fill("#prodPrecio", "5.000");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("hojaProducto").getAttribute("data-id") !== "");
    await p.unroute(l.servidor.url + "/api/admin/productos");
    const e = await productoPorNombre("Empanada");
    assert.strictEqual(await p.getAttribute("#hojaProducto", "data-id"), String(e.id));
    assert.strictEqual(await texto(p, "#prodError"), "");
    // Saving again is an edit with nothing changed, not a second dish.
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("toast").textContent === "No cambiaste nada.");
    assert.strictEqual(sql("SELECT count(*) FROM productos WHERE nombre_plato = 'Empanada'"), "1");

    // A server's refusal is said in the sheet, as the server wrote it.
    await p.click("#hojaCerrar");
    await p.click("#btnNuevoProducto");
    await p.fill("#prodNombre", "Empanada");
    await p.fill("#prodPrecio", "5.000");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("prodError").textContent !== "");
    assert.strictEqual(await texto(p, "#prodError"), "Ya existe el producto 'Empanada'");
    await p.fill("#prodPrecio", "5,5");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("prodError").textContent.startsWith("Los guaraníes"));
    // Another dish's name: the server would answer a failure without a
    // sentence, so the sheet says it and sends nothing.
    await p.click("#hojaCerrar");
    await abrirHoja(p, e.id);
    const cambios = grabar(p, "/api/admin/productos/" + e.id);
    await p.fill("#prodNombre", "Milanesa");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("prodError").textContent !== "");
    assert.strictEqual(await texto(p, "#prodError"), "Ya hay otro plato que se llama «Milanesa».");
    assert.deepStrictEqual(cambios, []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un nombre con marcas de HTML se ve tal cual y no arma ningún elemento", async () => {
    const nombre = "<img src=x onerror=alert(1)>";
    const id = await nuevoProducto(nombre, 1000, { descripcion: "<b>negrita</b>" });
    const p = await abrirPlatos(l.admin, "admin");
    let alertas = 0;
    p.on("dialog", (d) => { alertas++; d.dismiss(); });
    const fila = p.locator(`#listaProductos [data-producto="${id}"]`);
    await fila.waitFor();
    assert.strictEqual(await fila.locator(".adm-fila-nombre").textContent(), nombre);
    assert.strictEqual(await fila.locator("img").count(), 0);
    await abrirHoja(p, id);
    assert.strictEqual(await texto(p, "#hojaTitulo"), nombre);
    assert.strictEqual(await p.inputValue("#prodNombre"), nombre);
    assert.strictEqual(await p.inputValue("#prodDescripcion"), "<b>negrita</b>");
    assert.strictEqual(await p.locator("img[src='x'], #hojaProducto b").count(), 0);
    assert.strictEqual(alertas, 0);
    // A typed picture address is shown as text; a script address loads nothing.
    sql(`UPDATE productos SET imagen_url = 'javascript:alert(2)' WHERE id = ${id}`);
    await p.reload();
    await p.waitForSelector(`#listaProductos [data-producto="${id}"]`);
    await abrirHoja(p, id);
    await p.waitForSelector("#fotoDireccion:not([hidden])");
    assert.strictEqual(await texto(p, "#fotoDireccion"), "Dirección de imagen cargada: javascript:alert(2)");
    assert.strictEqual(await p.locator("#fotoVista img").count(), 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("un plato sin receta", () => {
  // Whether each menu of the server lists the dish: the customers' and the
  // staff's (the one the waiter orders from).
  async function enLosMenus(id) {
    const cliente = await api("/api/menu");
    const personal = await api("/api/menu/personal", undefined, l.admin);
    return [cliente.datos.some((x) => x.id === id), personal.datos.some((x) => x.id === id)];
  }
  const aviso = (p) => p.evaluate(() => document.getElementById("hojaSinReceta").hidden ? null
    : document.querySelector("#hojaSinReceta p").textContent.replace(/\s+/g, " ").trim());
  const marcas = (p, id) => p.$$eval(`#listaProductos [data-producto="${id}"] .badge`, (bs) => bs.map((b) => b.textContent));
  const SIN_RECETA = "No se ofrece: le falta la receta. Un plato sin receta no sale en el menú del cliente ni en el del personal, " +
    "aunque esté marcado «Se ve en el menú del cliente».";

  it("no se ofrece y la hoja y la lista lo dicen; «Lo compro hecho» le da su insumo y una receta de una línea", async () => {
    const id = await nuevoProducto("Agua mineral", 5000);
    assert.deepStrictEqual(await enLosMenus(id), [false, false]);
    const p = await abrirPlatos(l.admin, "admin", pc);
    await p.waitForSelector(`#listaProductos [data-producto="${id}"]`);
    assert.deepStrictEqual(await marcas(p, id), ["No se ofrece: le falta la receta"]);
    await abrirHoja(p, id);
    await p.waitForSelector("#hojaSinReceta:not([hidden])");
    assert.strictEqual(await aviso(p), SIN_RECETA);
    assert.ok(await p.isChecked("#prodVisible"));

    const altas = grabar(p, "/api/admin/ingredientes");
    await p.click("#sinRecetaComprado");
    await p.waitForSelector("#compradoCampos:not([hidden])");
    assert.strictEqual(await texto(p, "#compradoNota"),
      "Se crea «Agua mineral» en tu inventario, contado por unidad: cada una que vendés sale de ahí.");
    for (const [costo, cantidad, error] of [["", "", "Escribí cuánto te cuesta."], ["2,5", "", "Cuánto te cuesta: Los guaraníes no tienen decimales: no se usa coma."],
      ["2.500", "1,5", "Cuántos tenés: En unidad se cuenta entero: sin coma ni decimales."]]) {
      await p.fill("#compradoCosto", costo);
      await p.fill("#compradoCantidad", cantidad);
      await p.click("#compradoGuardar");
      await esperar(p, (e) => document.getElementById("compradoError").textContent === e, error);
    }
    assert.deepStrictEqual(altas, []);
    await p.fill("#compradoCantidad", "12");
    await p.click("#compradoGuardar");
    await toastEs(p, "Listo: «Agua mineral» ya se puede vender.");
    assert.deepStrictEqual(altas, [["POST", { nombre: "Agua mineral", unidad_medida: "unidad", precio_unitario: 2500, cantidad: "12" }]]);

    // One dish, its own ingredient, a one-line recipe, and no ticket.
    assert.deepStrictEqual(await enLosMenus(id), [true, true]);
    const agua = (await api("/api/admin/ingredientes", undefined, l.admin)).datos.filter((i) => i.nombre === "Agua mineral");
    assert.deepStrictEqual(agua.map((i) => [i.unidad_medida, i.stock_actual, i.costo_promedio]), [["unidad", 12, 2500]]);
    const receta = (await api(`/api/admin/productos/${id}/receta`, undefined, l.admin)).datos;
    assert.deepStrictEqual(receta.map((r) => [r.nombre, r.cantidad_necesaria, r.unidad]), [["Agua mineral", 1, "unidad"]]);
    const hecho = await productoPorNombre("Agua mineral");
    assert.deepStrictEqual([hecho.lineas_receta, hecho.se_prepara, hecho.va_a_cocina], [1, 0, false]);
    assert.strictEqual(sql("SELECT count(*) FROM productos WHERE nombre_plato = 'Agua mineral'"), "1");
    await esperar(p, () => document.getElementById("hojaSinReceta").hidden);
    await p.waitForSelector("#hojaReceta [data-linea-receta]");
    assert.deepStrictEqual(await marcas(p, id), []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con un insumo del mismo nombre lo usa; uno parecido se pregunta; una respuesta perdida no deja dos líneas", async () => {
    const cerveza = await api("/api/admin/ingredientes", { nombre: "Cerveza", unidad_medida: "unidad", cantidad: "24", precio_unitario: 9000 }, l.admin);
    assert.strictEqual(cerveza.estado, 201, JSON.stringify(cerveza.datos));
    const huevo = await api("/api/admin/ingredientes", { nombre: "Huevo", unidad_medida: "unidad" }, l.admin);
    assert.strictEqual(huevo.estado, 201, JSON.stringify(huevo.datos));
    const parecido = await api("/api/admin/ingredientes/resolver?nombre=Huevos&unidad=unidad", undefined, l.admin);
    assert.strictEqual(parecido.datos.estado, "sugerencias", JSON.stringify(parecido.datos));
    const idCerveza = await nuevoProducto("Cerveza", 15000);
    const idHuevos = await nuevoProducto("Huevos", 3000);
    const antes = sql("SELECT count(*) FROM ingredientes");

    const p = await abrirPlatos(l.admin, "admin", pc);
    await abrirHoja(p, idCerveza);
    await p.click("#sinRecetaComprado");
    await p.waitForSelector("#compradoGuardar:not([hidden])");
    assert.ok(await p.isHidden("#compradoCampos"));
    assert.strictEqual(await texto(p, "#compradoNota"), "Ya tenés «Cerveza» en tu inventario: usamos ese y no creamos otro. " +
      "No cambiamos cuántos hay ni cuánto te cuesta.");
    await perderRespuestas(p, l.servidor.url + `/api/admin/productos/${idCerveza}/receta`, 1, "POST");
    await p.click("#compradoGuardar");
    await esperar(p, () => document.getElementById("compradoError").textContent !== "");
    await p.click("#compradoGuardar");
    await toastEs(p, "Listo: «Cerveza» ya se puede vender.");
    const receta = (await api(`/api/admin/productos/${idCerveza}/receta`, undefined, l.admin)).datos;
    assert.deepStrictEqual(receta.map((r) => [r.tipo, r.nombre, r.cantidad_necesaria]), [["ingrediente", "Cerveza", 1]]);
    assert.strictEqual(sql("SELECT group_concat(id_ingrediente) FROM recetas WHERE id_producto = " + idCerveza), String(cerveza.datos.id));
    assert.strictEqual(sql("SELECT stock_base FROM ingredientes WHERE id = " + cerveza.datos.id), "24000", "stock untouched");

    await p.click("#hojaCerrar");
    await abrirHoja(p, idHuevos);
    await p.click("#sinRecetaComprado");
    await p.waitForSelector("#compradoParecidos:not([hidden])");
    assert.strictEqual(await texto(p, "#compradoNota"), "«Huevos» se parece a algo que ya tenés. ¿Usar éste?");
    const opciones = await p.$$eval("#compradoParecidos button", (bs) => bs.map((b) => b.textContent));
    assert.deepStrictEqual(opciones, parecido.datos.candidatos.map((c) => `Usar «${c.nombre}» (${c.unidad_medida})`)
      .concat(["No, es otro: crear «Huevos»"]));
    await p.click("#compradoParecidos >> text=Usar «Huevo» (unidad)");
    await p.click("#compradoGuardar");
    await toastEs(p, "Listo: «Huevos» ya se puede vender.");
    assert.strictEqual(sql("SELECT group_concat(id_ingrediente) FROM recetas WHERE id_producto = " + idHuevos), String(huevo.datos.id));
    assert.strictEqual(sql("SELECT count(*) FROM ingredientes"), antes, "no ingredient was made");
    assert.deepStrictEqual(await enLosMenus(idHuevos), [true, true]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("«Lo preparo» lleva a la receta, y con su primera línea deja de avisar", async () => {
    const id = await nuevoProducto("Tortilla", 12000);
    const i = await api("/api/admin/ingredientes", { nombre: "Papa blanca", unidad_medida: "kg" }, l.admin);
    assert.strictEqual(i.estado, 201, JSON.stringify(i.datos));
    const p = await abrirPlatos(l.admin, "admin", pc);
    await abrirHoja(p, id);
    await p.waitForSelector("#hojaSinReceta:not([hidden])");
    await p.click("#sinRecetaPreparo");
    await esperar(p, () => document.activeElement && document.activeElement.id === "recComponente");
    await p.waitForSelector(`#recComponente option[value="i:${i.datos.id}"]`, { state: "attached" });
    await p.selectOption("#recComponente", `i:${i.datos.id}`);
    await p.fill("#recCantidad", "0,2");
    await p.click("#recAgregar");
    await esperar(p, () => document.getElementById("hojaSinReceta").hidden);
    assert.deepStrictEqual(await marcas(p, id), []);
    assert.deepStrictEqual(await enLosMenus(id), [true, true]);
    await p.context().close();
  });
});

describe("fotos", () => {
  it("una foto se achica a 1280 px y su miniatura a 288, en WebP, con la versión de la foto", async () => {
    const id = await nuevoProducto("Pizza grande", 60000);
    const p = await abrirPlatos(l.admin, "admin");
    await abrirHoja(p, id);
    await p.setInputFiles("#fotoArchivo", await imagen(p, 2000, 1000, "image/png"));
    await esperar(p, () => /^Foto guardada/.test(document.getElementById("fotoMensaje").textContent));
    assert.strictEqual(await texto(p, "#fotoMensaje"), "Foto guardada (1280 × 640 px).");
    const [medida, version] = sql(`SELECT ancho || 'x' || alto, version FROM fotos_producto WHERE id_producto = ${id}`).split("|");
    assert.strictEqual(medida, "1280x640");
    assert.strictEqual(sql(`SELECT hex(substr(webp, 1, 4)) || hex(substr(webp, 9, 4)) FROM fotos_producto WHERE id_producto = ${id}`),
      Buffer.from("RIFFWEBP").toString("hex").toUpperCase());
    assert.strictEqual(sql(`SELECT ancho || 'x' || alto || '|' || version_foto FROM miniaturas_producto WHERE id_producto = ${id}`),
      "288x144|" + version);
    // The row shows the current thumbnail from its versioned address, lazily.
    const listado = (await api("/api/admin/productos", undefined, l.admin)).datos.find((x) => x.id === id);
    const img = p.locator(`#listaProductos [data-producto="${id}"] img`);
    await img.waitFor({ state: "attached" });
    assert.deepStrictEqual([await img.getAttribute("src"), await img.getAttribute("loading")], [listado.imagen_mini_url, "lazy"]);
    assert.match(listado.imagen_mini_url, /\/foto\/mini\?v=[0-9a-f]{16}$/);

    // A smaller picture is never enlarged.
    await p.setInputFiles("#fotoArchivo", await imagen(p, 600, 300, "image/jpeg"));
    await esperar(p, () => document.getElementById("fotoMensaje").textContent === "Foto guardada (600 × 300 px).");
    assert.strictEqual(sql(`SELECT f.ancho || 'x' || f.alto || '|' || m.ancho || 'x' || m.alto || '|' || (m.version_foto = f.version) ` +
      `FROM fotos_producto f JOIN miniaturas_producto m USING (id_producto) WHERE id_producto = ${id}`), "600x300|288x144|1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una miniatura rechazada con 409 se cuenta aparte y se hace sola; 413 dice desde dónde subirla", async () => {
    const id = await nuevoProducto("Lomito", 45000);
    const p = await abrirPlatos(l.admin, "admin");
    await abrirHoja(p, id);
    const rechazo = (await desviar(p, new RegExp(`/api/admin/productos/${id}/foto/mini\\?`), "POST")).responder({
      status: 409, contentType: "application/json",
      body: JSON.stringify({ error: "La foto del plato cambió mientras se hacía la miniatura: no se guardó (la próxima vez se hace de la foto nueva)" }),
    });
    const subidas = grabar(p, `/api/admin/productos/${id}/foto/mini`);
    await p.setInputFiles("#fotoArchivo", await imagen(p, 400, 400, "image/png"));
    await rechazo;
    await esperar(p, () => /^Foto guardada/.test(document.getElementById("fotoMensaje").textContent));
    assert.strictEqual(await texto(p, "#fotoMensaje"), "Foto guardada (400 × 400 px). La miniatura no se guardó porque la foto " +
      "cambió mientras tanto: se hace sola de la foto nueva.");
    // The list reloads, finds the photo without thumbnail and makes it
    // from the stored photo.
    await esperar(p, () => document.getElementById("fotosEstado").textContent === "Se hizo 1 miniatura.");
    assert.strictEqual(subidas.length, 2);
    assert.strictEqual(sql(`SELECT m.ancho || 'x' || m.alto || '|' || (m.version_foto = f.version) FROM fotos_producto f ` +
      `JOIN miniaturas_producto m USING (id_producto) WHERE id_producto = ${id}`), "288x288|1");

    const demasiado = (await desviar(p, l.servidor.url + `/api/admin/productos/${id}/foto`, "POST")).responder({
      status: 413, contentType: "text/plain", body: "413 Request Entity Too Large",
    });
    await p.setInputFiles("#fotoArchivo", await imagen(p, 500, 500, "image/png"));
    await demasiado;
    await esperar(p, () => /pesa demasiado/.test(document.getElementById("fotoMensaje").textContent));
    assert.strictEqual(await texto(p, "#fotoMensaje"), "La foto pesa demasiado para mandarla desde este aparato: subila desde la " +
      "PC o desde un celular vinculado.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("receta, precios por canal y gerencia", () => {
  let plato, papa, canal;
  before(async () => {
    plato = await nuevoProducto("Papas fritas", 15000);
    const i = await api("/api/admin/ingredientes", { nombre: "Papa", unidad_medida: "kg", cantidad: "10", precio_unitario: 5000 }, l.admin);
    assert.strictEqual(i.estado, 201, JSON.stringify(i.datos));
    papa = i.datos;
    const c = await api("/api/admin/canales", { nombre: "Delivery" }, l.admin);
    assert.strictEqual(c.estado, 201, JSON.stringify(c.datos));
    canal = c.datos.id;
    const precio = await api(`/api/admin/productos/${plato}/precios-canal/${canal}`, { precio: 18000 }, l.admin, "PUT");
    assert.strictEqual(precio.estado, 200, JSON.stringify(precio.datos));
  });

  it("una línea de 0,25 kg se manda como texto decimal y se muestra con coma, con su costo", async () => {
    const p = await abrirPlatos(l.admin, "admin");
    await abrirHoja(p, plato);
    assert.strictEqual(await texto(p, "#notaReceta"), "Editar la receta cambia lo que sale del depósito desde ahora: lo que ya " +
      "se vendió no se recalcula. El costo sale del costo promedio de cada ingrediente.");
    await p.waitForSelector(`#recComponente option[value="i:${papa.id}"]`, { state: "attached" });
    const lineas = grabar(p, `/api/admin/productos/${plato}/receta`);
    await p.selectOption("#recComponente", `i:${papa.id}`);
    assert.strictEqual(await texto(p, "#recCantidadTitulo"), "Cantidad en kg por unidad vendida");
    await p.fill("#recCantidad", "0,25");
    await p.click("#recAgregar");
    await p.waitForSelector("#hojaReceta [data-linea-receta]");
    assert.deepStrictEqual(lineas, [["POST", { cantidad_necesaria: "0.25", id_ingrediente: papa.id }]]);
    const receta = (await api(`/api/admin/productos/${plato}/receta`, undefined, l.admin)).datos;
    assert.strictEqual(receta[0].cantidad_necesaria, 0.25);
    assert.strictEqual(await texto(p, "#hojaReceta .adm-cantidad"), "0,25 kg");
    // 0.25 kg at the average cost the ingredient list gives.
    const costo = (await api("/api/admin/ingredientes", undefined, l.admin)).datos.find((x) => x.id === papa.id).costo_promedio;
    assert.strictEqual(costo, 5000);
    assert.strictEqual(await p.textContent("#hojaReceta td .adm-costo"), "Gs. 1.250");
    // The row counts its lines.
    assert.match(await p.textContent(`#listaProductos [data-producto="${plato}"]`), /Receta de 1 línea/);

    // Channel prices: the owner saves one, an empty field goes back to the normal price.
    const campo = `#hojaPrecios [data-precio-canal="${canal}"]`;
    assert.strictEqual(await p.inputValue(campo), "18.000");
    const precios = grabar(p, `/api/admin/productos/${plato}/precios-canal/${canal}`);
    await p.fill(campo, "");
    await p.locator("#hojaPrecios button", { hasText: "Guardar" }).click();
    await esperar(p, () => /precio normal/.test(document.getElementById("toast").textContent));
    assert.deepStrictEqual(precios, [["PUT", { precio: null }]]);
    const ahora = (await api(`/api/admin/productos/${plato}/precios-canal`, undefined, l.admin)).datos;
    assert.strictEqual(ahora.canales.find((c) => c.id_canal === canal).precio, null);
    await p.fill(campo, "18.000");
    await p.locator("#hojaPrecios button", { hasText: "Guardar" }).click();
    await esperar(p, () => /Gs\. 18\.000/.test(document.getElementById("toast").textContent));
    assert.deepStrictEqual(precios[1], ["PUT", { precio: 18000 }]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia sin permiso ve el rechazo del servidor, los precios sólo para leer y el costo retenido", async () => {
    const gerente = await l.persona("Gero", "gerencia");
    const p = await abrirPlatos(gerente, "gerencia");
    await abrirHoja(p, plato);
    await p.fill("#prodPrecio", "16.000");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("prodError").textContent !== "");
    assert.strictEqual(await texto(p, "#prodError"),
      "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.");
    assert.strictEqual((await productoPorNombre("Papas fritas")).precio_venta, 15000);

    const campo = p.locator(`#hojaPrecios [data-precio-canal="${canal}"]`);
    await campo.waitFor();
    assert.strictEqual(await campo.getAttribute("aria-readonly"), "true");
    assert.strictEqual(await campo.evaluate((i) => i.readOnly), true);
    assert.strictEqual(await campo.inputValue(), "18.000");
    assert.strictEqual(await p.locator("#hojaPrecios button").count(), 0);

    await p.waitForSelector("#hojaReceta [data-linea-receta]");
    assert.strictEqual(await texto(p, "#hojaReceta .adm-cantidad"), "0,25 kg");
    const retenido = p.locator("#hojaReceta td .adm-costo");
    assert.deepStrictEqual([await retenido.textContent(), await retenido.getAttribute("title")], ["—", "El dueño no habilitó ver costos"]);
    assert.ok(await p.locator("#bloqueSugeridos").isHidden());

    // Once the owner lets gerencia modify, the same save goes through.
    sql("UPDATE configuracion_local SET gerencia_puede_modificar = 1");
    await p.click("#prodGuardar");
    await esperar(p, () => document.getElementById("toast").textContent === "Guardado.");
    assert.strictEqual((await productoPorNombre("Papas fritas")).precio_venta, 16000);
    sql("UPDATE configuracion_local SET gerencia_puede_modificar = 0");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("las otras pestañas", () => {
  it("categorías: alta, subtipo, orden entre hermanas y orden de los platos", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#menu/categorias");
    await p.waitForSelector(listaCargada("#listaCategorias", "[data-categoria]"));
    for (const [nombre, padre] of [["Bebidas", ""], ["Postres", ""]]) {
      await p.fill("#catNombre", nombre);
      if (padre) await p.selectOption("#catPadre", padre);
      await p.click("#catCrear");
      await esperar(p, (n) => [...document.querySelectorAll("#listaCategorias [data-categoria]")].some((e) => e.textContent.includes(n)), nombre);
    }
    const cats = () => api("/api/admin/categorias-productos", undefined, l.admin).then((r) => r.datos);
    const bebidas = (await cats()).find((c) => c.nombre === "Bebidas");
    await p.fill("#catNombre", "Gaseosas");
    await p.selectOption("#catPadre", String(bebidas.id));
    await p.click("#catCrear");
    await esperar(p, () => document.querySelectorAll("#listaCategorias [data-categoria]").length === 3);
    const orden = grabar(p, "/api/admin/categorias-productos/orden");
    const postres = (await cats()).find((c) => c.nombre === "Postres");
    await p.click(`#listaCategorias [data-categoria="${postres.id}"] [aria-label=Subir]`);
    await esperar(p, (id) => document.querySelector("#listaCategorias [data-categoria]").getAttribute("data-categoria") === String(id), postres.id);
    assert.deepStrictEqual(orden, [["PUT", { ids: [postres.id, bebidas.id] }]]);
    const enPantalla = await p.$$eval("#listaCategorias [data-categoria]", (es) => es.map((e) => Number(e.getAttribute("data-categoria"))));
    assert.deepStrictEqual(enPantalla, (await cats()).map((c) => c.id));

    // The dishes of a category in their order (none has a recipe, so the
    // menu itself would not list them), moved and saved.
    const flan = await nuevoProducto("Flan", 12000, { id_categoria: postres.id });
    const budin = await nuevoProducto("Budín", 11000, { id_categoria: postres.id });
    const ordenPostres = () => sql(`SELECT group_concat(id, ',') FROM (SELECT id FROM productos WHERE id_categoria = ${postres.id} ORDER BY orden)`);
    assert.strictEqual(ordenPostres(), `${flan},${budin}`);
    const platos = grabar(p, "/api/admin/productos/orden");
    await p.click(`#listaCategorias [data-categoria="${postres.id}"] >> text=Ordenar platos`);
    await p.waitForSelector("#modalAdmin[open] [data-orden-producto]");
    const antes = await p.$$eval("#modalCuerpo [data-orden-producto]", (es) => es.map((e) => Number(e.getAttribute("data-orden-producto"))));
    assert.deepStrictEqual(antes, [flan, budin]);
    await p.click(`#modalCuerpo [data-orden-producto="${budin}"] [aria-label=Subir]`);
    await p.click("#modalAcciones >> text=Guardar orden");
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    assert.deepStrictEqual(platos, [["PUT", { id_categoria: postres.id, ids: [] }], ["PUT", { id_categoria: postres.id, ids: [budin, flan] }]]);
    assert.strictEqual(ordenPostres(), `${budin},${flan}`);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("etiquetas, estaciones y proveedores: alta, cambios sólo de lo tocado, archivar y volver a usar", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#menu/etiquetas");
    await p.waitForSelector("#listaEtiquetas [data-etiqueta]");
    const etiquetas = grabar(p, "/api/admin/etiquetas");
    await p.fill("#etiLabel", "Casero");
    await p.selectOption("#etiIcono", "hoja");
    await p.click("#etiCrear");
    await esperar(p, () => [...document.querySelectorAll("#listaEtiquetas [data-etiqueta] .flex-1")].some((e) => e.textContent === "Casero"));
    assert.deepStrictEqual(etiquetas, [["POST", { label: "Casero", icono: "hoja", color: "#3B6D11" }]]);
    const casero = (await api("/api/admin/etiquetas", undefined, l.admin)).datos.find((t) => t.label === "Casero");
    const edicion = grabar(p, "/api/admin/etiquetas/" + casero.id);
    await p.click(`#listaEtiquetas [data-etiqueta="${casero.id}"] >> text=Editar`);
    await p.fill("#modalCuerpo input:not([type=color])", "Hecho en casa");
    await p.click("#modalAcciones >> text=Guardar");
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    assert.deepStrictEqual(edicion, [["PUT", { label: "Hecho en casa" }]]);

    // Stations: the alias note, only the printer field touched, one "Asignar" per pattern.
    await p.evaluate(() => { location.hash = "#menu/estaciones"; });
    await p.waitForSelector("#listaEstaciones [data-estacion='1']");
    assert.strictEqual(await texto(p, "#panelMenuEstaciones > .adm-nota"), "Si dejás el alias vacío, el ticket sale con el nombre de la estación.");
    const impresora = grabar(p, "/api/admin/estaciones/1/impresora");
    const tarjeta = p.locator("#listaEstaciones [data-estacion='1']");
    await tarjeta.getByLabel("Alias en el ticket").fill("COCINA 1");
    await tarjeta.getByRole("button", { name: "Guardar" }).click();
    await esperar(p, () => document.getElementById("toast").textContent === "Estación guardada.");
    assert.deepStrictEqual(impresora, [["PUT", { nombre_impresora: "COCINA 1" }]]);
    const estaciones = (await api("/api/admin/estaciones", undefined, l.admin)).datos;
    assert.strictEqual(estaciones.find((e) => e.id === 1).nombre_impresora, "COCINA 1");
    await esperar(p, () => /Alias en el ticket: COCINA 1/.test(document.querySelector("#listaEstaciones [data-estacion='1'] .adm-nota").textContent));

    await p.fill("#estNombre", "Parrilla");
    await p.click("#estCrear");
    await p.waitForSelector("#listaEstaciones [data-estacion]:nth-child(2)");
    const parrilla = (await api("/api/admin/estaciones", undefined, l.admin)).datos.find((e) => e.nombre_interno === "Parrilla");
    const c1 = await nuevoProducto("Pollo asado entero", 70000);
    const c2 = await nuevoProducto("Pollo asado medio", 40000);
    await p.evaluate(() => { location.hash = "#menu/productos"; });
    await p.evaluate(() => { location.hash = "#menu/estaciones"; });
    const sugerencias = (await api("/api/admin/estaciones/sugerencias", undefined, l.admin)).datos;
    const patron = sugerencias.find((s) => s.productos.some((x) => x.id === c1) && s.productos.some((x) => x.id === c2));
    assert.ok(patron, JSON.stringify(sugerencias));
    const tarjetaPatron = p.locator(`#sugerenciasEstacion [data-patron="${patron.patron}"]`);
    await tarjetaPatron.waitFor();
    const asignar = grabar(p, "/api/admin/estaciones/asignar");
    await tarjetaPatron.locator("select").selectOption(String(parrilla.id));
    await tarjetaPatron.getByRole("button", { name: "Asignar" }).click();
    await esperar(p, () => /asignados/.test(document.getElementById("toast").textContent));
    assert.deepStrictEqual(asignar, [["POST", { ids: patron.productos.map((x) => x.id), id_estacion: parrilla.id }]]);
    assert.strictEqual((await productoPorNombre("Pollo asado entero")).id_estacion, parrilla.id);

    // A station with dishes is archived, not deleted, and comes back from Archivados.
    const tarjetaParrilla = p.locator(`#listaEstaciones [data-estacion="${parrilla.id}"]`);
    await tarjetaParrilla.getByRole("button", { name: "Archivar" }).click();
    await p.click("#dialogoAceptar");
    await esperar(p, () => /quedó archivada: \d+ platos quedaron sin estación\./.test(document.getElementById("toast").textContent));
    await p.evaluate(() => { location.hash = "#menu/archivados"; });
    const archivada = p.locator(`#listaArchivados [data-archivados=estacion] [data-archivado="${parrilla.id}"]`);
    await archivada.waitFor();
    assert.strictEqual(await archivada.locator("span").textContent(), "Parrilla");
    await archivada.getByRole("button", { name: "Volver a usar" }).click();
    await esperar(p, () => document.getElementById("toast").textContent === "«Parrilla» vuelve a usarse.");
    assert.strictEqual((await api("/api/admin/estaciones", undefined, l.admin)).datos.find((e) => e.id === parrilla.id).activo, 1);
    await p.waitForSelector("#listaArchivados [data-archivados=estacion] .adm-nota");

    // Suppliers: empty fields are not sent; an edit sends the field touched.
    await p.evaluate(() => { location.hash = "#menu/proveedores"; });
    await p.waitForSelector(listaCargada("#listaProveedores", "[data-proveedor]"));
    const altas = grabar(p, "/api/admin/proveedores");
    await p.fill("#provNombre", "Distribuidora Central");
    await p.click("#provCrear");
    await p.waitForSelector("#listaProveedores [data-proveedor]");
    assert.deepStrictEqual(altas, [["POST", { nombre: "Distribuidora Central" }]]);
    const prov = (await api("/api/admin/proveedores", undefined, l.admin)).datos[0];
    const cambios = grabar(p, "/api/admin/proveedores/" + prov.id);
    await p.click(`#listaProveedores [data-proveedor="${prov.id}"] >> text=Editar`);
    await p.locator("#modalCuerpo").getByLabel("Teléfono").fill("0981 123 456");
    await p.click("#modalAcciones >> text=Guardar");
    await esperar(p, () => /0981 123 456/.test(document.getElementById("listaProveedores").textContent));
    assert.deepStrictEqual(cambios, [["PUT", { telefono: "0981 123 456" }]]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("canales: las sugerencias, desactivar y el orden", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#menu/canales");
    await p.waitForSelector("#listaCanales [data-canal='1']");
    const r = (await api("/api/admin/canales", undefined, l.admin)).datos;
    assert.deepStrictEqual(await p.$$eval("#canalSugerencias button", (bs) => bs.map((b) => b.textContent)), r.sugerencias.map((s) => "+ " + s));
    await p.click("#canalSugerencias >> text=+ Instagram");
    await p.waitForSelector("#listaCanales [data-canal]:nth-child(" + (r.canales.length + 1) + ")");
    const canales = (await api("/api/admin/canales", undefined, l.admin)).datos.canales;
    const insta = canales.find((c) => c.nombre === "Instagram");
    assert.ok(insta);
    assert.deepStrictEqual(await p.$$eval("#listaCanales [data-canal]", (es) => es.map((e) => Number(e.getAttribute("data-canal")))),
      canales.map((c) => c.id));
    await p.locator(`#listaCanales [data-canal="${insta.id}"] input[type=checkbox]`).uncheck();
    await esperar(p, () => /desactivado/.test(document.getElementById("toast").textContent));
    assert.strictEqual((await api("/api/admin/canales", undefined, l.admin)).datos.canales.find((c) => c.id === insta.id).activo, 0);
    const orden = grabar(p, "/api/admin/canales/orden");
    const movibles = canales.filter((c) => c.fijo !== 1).map((c) => c.id);
    const i = movibles.indexOf(insta.id);
    const esperado = movibles.slice();
    [esperado[i - 1], esperado[i]] = [esperado[i], esperado[i - 1]];
    await p.click(`#listaCanales [data-canal="${insta.id}"] [aria-label=Subir]`);
    // «Salón» stays first; the others in the new order.
    await esperar(p, ([id, j]) => document.querySelectorAll("#listaCanales [data-canal]")[j].getAttribute("data-canal") === String(id),
      [insta.id, i]);
    assert.deepStrictEqual(orden, [["POST", { ids: esperado }]]);
    assert.deepStrictEqual((await api("/api/admin/canales", undefined, l.admin)).datos.canales.map((c) => c.id), [1].concat(esperado));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
