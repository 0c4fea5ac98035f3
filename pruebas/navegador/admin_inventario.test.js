// The inventory section of /admin in Debian's chromium against velmo-rs:
// the ingredient list against the list route, a new ingredient with its
// opening stock, editing, archiving and bringing back, categories and
// learned names, the adjustment to a counted quantity (what was seen, one
// key per opening, a lost answer sent again), and what gerencia sees.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, desviar, listaCargada } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);
const api = (...a) => l.api(...a);

async function lista(token = l.admin) {
  const r = await api("/api/admin/ingredientes", undefined, token);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos;
}
const ingrediente = async (nombre, token) => (await lista(token)).find((i) => i.nombre === nombre);

async function nuevo(cuerpo) {
  const r = await api("/api/admin/ingredientes", cuerpo, l.admin);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  return r.datos;
}

async function mover(id, clase, cantidad) {
  const r = await api("/api/admin/movimiento-manual", { id_ingrediente: id, clase, cantidad }, l.admin);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
}

async function abrirLista(token = l.admin, rol = "admin") {
  const p = await l.conSesion(token, rol, "/admin#inventario/lista");
  await p.waitForSelector(listaCargada("#listaIngredientes", "[data-ingrediente]"));
  return p;
}

const fila = (p, id) => p.locator(`#listaIngredientes [data-ingrediente="${id}"]`);
const campo = (p, id, c) => fila(p, id).locator(`[data-campo="${c}"]`).textContent();

// What a row should say, from the list route's own element.
function esperado(i) {
  const cant = (v) => Number(v).toLocaleString("es-PY", { maximumFractionDigits: 6 }) + " " + i.unidad_medida;
  const estaciones = i.todas ? "Todas las estaciones" : i.estaciones.length ? i.estaciones.map((e) => e.nombre_interno).join(", ")
    : "Ningún plato lo usa";
  const costo = !("costo_promedio" in i) || i.costo_promedio === null ? "—"
    : "Gs. " + i.costo_promedio.toLocaleString("es-PY", { maximumFractionDigits: 0 }) + " / " + i.unidad_medida;
  return {
    stock: cant(i.stock_actual), minimo: i.stock_minimo > 0 ? "mínimo " + cant(i.stock_minimo) : "sin mínimo",
    costo, categoria: i.categoria || "Sin categoría", proveedor: i.proveedor || "Sin proveedor", estaciones,
  };
}

async function comoSeVe(p, id) {
  const r = {};
  for (const c of ["stock", "minimo", "costo", "categoria", "proveedor", "estaciones"]) r[c] = await campo(p, id, c);
  return r;
}

describe("ajuste a la cantidad contada", () => {
  let queso;
  before(async () => {
    // A new server has no movements: these seven make the cheese's stock
    // 2,5 kg at version 7.
    queso = await nuevo({ nombre: "Queso", unidad_medida: "kg" });
    for (let k = 0; k < 5; k++) await mover(queso.id, "entrada", "0.5");
    await mover(queso.id, "entrada", "1");
    await mover(queso.id, "merma", "1");
    const q = await ingrediente("Queso");
    assert.deepStrictEqual([q.stock_actual, q.version_stock], [2.5, 7]);
  });

  it("manda el stock y la versión que se veían; una pérdida sin motivo no sale de la página", async () => {
    const p = await abrirLista();
    const envios = grabar(p, `/api/admin/inventario/${queso.id}/ajuste`);
    await p.click(`[data-ajustar="${queso.id}"]`);
    await p.waitForSelector("#modalAdmin[open] #ajCantidad");
    assert.strictEqual(await texto(p, "#modalTitulo"), "Queso");
    assert.strictEqual(await p.inputValue("#ajQuePaso"), "perdida");
    await p.fill("#ajCantidad", "2");
    await p.click("#ajGuardar");
    await esperar(p, () => document.getElementById("ajError").textContent !== "");
    assert.strictEqual(await texto(p, "#ajError"), "Escribí el motivo: con «pérdida o merma» es obligatorio");
    assert.deepStrictEqual(envios, []);

    await p.fill("#ajMotivo", "Se cayó una horma");
    await p.click("#ajGuardar");
    await toastEs(p, "«Queso» quedó en 2 kg.");
    assert.strictEqual(envios.length, 1);
    const [metodo, cuerpo] = envios[0];
    assert.strictEqual(metodo, "POST");
    assert.match(cuerpo.idempotency_key, /^[0-9a-f-]{36}$/);
    delete cuerpo.idempotency_key;
    assert.deepStrictEqual(cuerpo, { cantidad_nueva: "2", estimado_visto: "2.5", version_visto: 7, que_paso: "perdida",
      motivo: "Se cayó una horma" });
    const q = await ingrediente("Queso");
    assert.strictEqual(q.stock_actual, 2);
    // The list is read again and shows the new stock.
    await esperar(p, ([id]) => document.querySelector(`[data-ingrediente="${id}"] [data-campo=stock]`).textContent === "2 kg", [queso.id]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con la respuesta perdida, el reenvío lleva la misma clave y se anota una vez; un stock viejo relee la lista", async () => {
    const p = await abrirLista();
    const ruta = `/api/admin/inventario/${queso.id}/ajuste`;
    const envios = grabar(p, ruta);
    const perdida = (await desviar(p, l.servidor.url + ruta, "POST")).perder();
    await p.click(`[data-ajustar="${queso.id}"]`);
    await p.waitForSelector("#modalAdmin[open] #ajCantidad");
    await p.fill("#ajCantidad", "1,75");
    await p.selectOption("#ajQuePaso", "correccion_conteo");
    await p.click("#ajGuardar");
    assert.strictEqual((await perdida).status(), 200);
    await esperar(p, () => /Se cortó la conexión/.test(document.getElementById("ajError").textContent));
    assert.strictEqual(await texto(p, "#ajError"), "Se cortó la conexión. Tocá «Guardar ajuste» de nuevo: no se anota dos veces.");
    await p.click("#ajGuardar");
    await toastEs(p, "«Queso» quedó en 1,75 kg.");
    assert.strictEqual(envios.length, 2);
    assert.strictEqual(envios[0][1].idempotency_key, envios[1][1].idempotency_key);
    assert.strictEqual(envios[1][1].motivo, "");
    assert.strictEqual(sql(`SELECT count(*) FROM conteos_sesion WHERE idempotency_key = '${envios[0][1].idempotency_key}'`), "1");
    assert.strictEqual((await ingrediente("Queso")).stock_actual, 1.75);

    // Another opening is another key. The stock changes meanwhile without
    // a movement, so what was seen is not the stock of its version: the
    // refusal is said and the list is read again.
    await esperar(p, ([id]) => document.querySelector(`[data-ingrediente="${id}"] [data-campo=stock]`).textContent === "1,75 kg", [queso.id]);
    await p.click(`[data-ajustar="${queso.id}"]`);
    await p.waitForSelector("#modalAdmin[open] #ajCantidad");
    sql(`UPDATE ingredientes SET stock_base = stock_base + 1000000 WHERE id = ${queso.id}`);
    await p.fill("#ajCantidad", "3");
    await p.fill("#ajMotivo", "Llegó una horma");
    await p.selectOption("#ajQuePaso", "otro");
    await p.click("#ajGuardar");
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    assert.strictEqual(await texto(p, "#toast"), "El stock que se veía no es el de esa versión: volvé a abrir la pantalla y cargalo de nuevo");
    assert.notStrictEqual(envios[2][1].idempotency_key, envios[0][1].idempotency_key);
    await esperar(p, ([id]) => document.querySelector(`[data-ingrediente="${id}"] [data-campo=stock]`).textContent === "2,75 kg", [queso.id]);
    assert.strictEqual((await ingrediente("Queso")).stock_actual, 2.75);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("la lista de ingredientes", () => {
  it("sin sesión va al login y guarda la dirección para volver", async () => {
    const p = await velmora.abrirPagina(l.navegador, l.servidor.url + "/admin#inventario/lista");
    await p.waitForURL(l.servidor.url + "/login");
    assert.strictEqual(await p.evaluate(() => sessionStorage.getItem("velmo_destino")), "/admin#inventario/lista");
    await p.context().close();
  });

  it("cada fila dice el stock, el mínimo, el costo, la categoría, el proveedor y las estaciones que da la lista", async () => {
    const cat = await api("/api/admin/categorias-ingredientes", { nombre: "Lácteos" }, l.admin);
    assert.strictEqual(cat.estado, 201, JSON.stringify(cat.datos));
    const prov = await api("/api/admin/proveedores", { nombre: "La Vaquita" }, l.admin);
    assert.strictEqual(prov.estado, 201, JSON.stringify(prov.datos));
    const leche = await nuevo({ nombre: "Leche", unidad_medida: "litro", cantidad: "3", precio_unitario: 7500 });
    const upd = await api(`/api/admin/ingredientes/${leche.id}`, { stock_minimo: "5", id_categoria: cat.datos.id,
      id_proveedor_preferido: prov.datos.id }, l.admin, "PUT");
    assert.strictEqual(upd.estado, 200, JSON.stringify(upd.datos));
    // Used by a dish of the kitchen (station 1) and by one without station.
    const plato = await api("/api/admin/productos", { nombre_plato: "Licuado", precio_venta: 15000 }, l.admin);
    await api(`/api/admin/productos/${plato.datos.id}`, { id_estacion: 1 }, l.admin, "PUT");
    const rec = await api(`/api/admin/productos/${plato.datos.id}/receta`, { id_ingrediente: leche.id, cantidad_necesaria: "0.3" }, l.admin);
    assert.strictEqual(rec.estado, 201, JSON.stringify(rec.datos));
    await nuevo({ nombre: "Sal", unidad_medida: "g" });

    const p = await abrirLista();
    const todos = await lista();
    assert.deepStrictEqual(await p.$$eval("#listaIngredientes [data-ingrediente]", (fs) => fs.map((f) => Number(f.getAttribute("data-ingrediente")))),
      todos.map((i) => i.id));
    for (const i of todos) assert.deepStrictEqual(await comoSeVe(p, i.id), esperado(i), i.nombre);
    const l1 = todos.find((i) => i.id === leche.id);
    assert.deepStrictEqual([l1.categoria, l1.proveedor, l1.estaciones.map((e) => e.id)], ["Lácteos", "La Vaquita", [1]]);
    assert.strictEqual((await comoSeVe(p, leche.id)).costo, "Gs. 7.500 / litro");
    assert.strictEqual(await fila(p, leche.id).locator(".badge").textContent(), "Bajo el mínimo");
    // The search narrows the rows by name, without accents or case.
    await p.fill("#buscarIngrediente", "LECHE");
    assert.deepStrictEqual(await p.$$eval("#listaIngredientes [data-ingrediente]:not([hidden])", (fs) => fs.map((f) => f.getAttribute("data-ingrediente"))),
      [String(leche.id)]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un nombre con marcas de HTML se ve tal cual y no arma ningún elemento", async () => {
    const nombre = "<img src=x onerror=alert(1)>";
    const i = await nuevo({ nombre, unidad_medida: "unidad" });
    const p = await abrirLista();
    let alertas = 0;
    p.on("dialog", (d) => { alertas++; d.dismiss(); });
    assert.strictEqual(await fila(p, i.id).locator(".adm-fila-nombre").textContent(), nombre);
    assert.strictEqual(await p.locator("#listaIngredientes img").count(), 0);
    await p.click(`[data-ajustar="${i.id}"]`);
    await p.waitForSelector("#modalAdmin[open]");
    assert.strictEqual(await texto(p, "#modalTitulo"), nombre);
    assert.strictEqual(await p.locator("#modalAdmin img").count(), 0);
    assert.strictEqual(alertas, 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("alta, edición, archivo", () => {
  it("«Harina» en kg con 2,5 a 8.000 manda cantidad y precio como el servidor los lee, y aparece su fila", async () => {
    const p = await abrirLista();
    const altas = grabar(p, "/api/admin/ingredientes");
    await p.click("#btnNuevoIngrediente");
    await p.fill("#ingNombre", "Harina");
    await p.selectOption("#ingUnidad", "kg");
    assert.strictEqual(await texto(p, "#ingPrecioTitulo"), "Precio por kg (Gs.)");
    await p.fill("#ingCantidad", "2,5");
    await p.fill("#ingPrecio", "8.000");
    await p.click("#ingGuardar");
    await toastEs(p, "Ingrediente agregado: Harina");
    assert.deepStrictEqual(altas, [["POST", { nombre: "Harina", unidad_medida: "kg", cantidad: "2.5", precio_unitario: 8000, sin_cargo: false }]]);
    const h = await ingrediente("Harina");
    await fila(p, h.id).waitFor();
    assert.deepStrictEqual(await comoSeVe(p, h.id), esperado(h));
    assert.deepStrictEqual([h.stock_actual, h.costo_promedio], [2.5, 8000]);
    assert.ok(await p.locator("#formIngrediente").isHidden());

    // An opening stock without its price: the server's own refusal, nothing made.
    await p.click("#btnNuevoIngrediente");
    await p.fill("#ingNombre", "Azúcar");
    await p.selectOption("#ingUnidad", "kg");
    await p.fill("#ingCantidad", "5");
    await p.click("#ingGuardar");
    await esperar(p, () => document.getElementById("ingError").textContent !== "");
    assert.strictEqual(await texto(p, "#ingError"),
      "El stock inicial: el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio");
    assert.deepStrictEqual(altas[1], ["POST", { nombre: "Azúcar", unidad_medida: "kg", cantidad: "5", sin_cargo: false }]);
    assert.strictEqual(await ingrediente("Azúcar"), undefined);
    // What the page reads itself is refused before sending.
    await p.fill("#ingCantidad", "1234,5");
    await p.fill("#ingPrecio", "8,5");
    await p.click("#ingGuardar");
    await esperar(p, () => /^Precio/.test(document.getElementById("ingError").textContent));
    assert.strictEqual(await texto(p, "#ingError"), "Precio: Los guaraníes no tienen decimales: no se usa coma.");
    assert.strictEqual(altas.length, 2);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("si se pierde la respuesta del alta, el ingrediente creado se toma y no se pide otro", async () => {
    const p = await abrirLista();
    await p.route(l.servidor.url + "/api/admin/ingredientes", async (r) => {
      if (r.request().method() !== "POST") return r.continue();
      await r.fetch();
      await r.abort();
    });
    await p.click("#btnNuevoIngrediente");
    await p.fill("#ingNombre", "Aceite");
    await p.selectOption("#ingUnidad", "litro");
    await p.click("#ingGuardar");
    await toastEs(p, "Ingrediente agregado: Aceite");
    const a = await ingrediente("Aceite");
    await fila(p, a.id).waitFor();
    assert.strictEqual(await texto(p, "#ingError"), "");
    assert.strictEqual(sql("SELECT count(*) FROM ingredientes WHERE nombre = 'Aceite'"), "1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("editar manda sólo lo cambiado; archivar borra o archiva; lo archivado vuelve; categorías y nombres aprendidos", async () => {
    const huevo = await nuevo({ nombre: "Huevo", unidad_medida: "unidad", cantidad: "30", precio_unitario: 900 });
    const suelto = await nuevo({ nombre: "Orégano", unidad_medida: "g" });
    const p = await abrirLista();
    const cambios = grabar(p, `/api/admin/ingredientes/${huevo.id}`);
    await fila(p, huevo.id).getByRole("button", { name: "Editar" }).click();
    await p.waitForSelector("#modalAdmin[open]");
    await p.locator("#modalCuerpo").getByLabel("Stock mínimo (unidad)").fill("12");
    await p.locator("#modalCuerpo").getByLabel("Categoría").selectOption({ label: "Lácteos" });
    await p.click("#modalAcciones >> text=Guardar");
    await toastEs(p, "Ingrediente guardado.");
    const cat = (await api("/api/admin/categorias-ingredientes", undefined, l.admin)).datos.find((c) => c.nombre === "Lácteos");
    assert.deepStrictEqual(cambios, [["PUT", { stock_minimo: "12", id_categoria: cat.id }]]);
    const h = await ingrediente("Huevo");
    assert.deepStrictEqual([h.stock_minimo, h.categoria], [12, "Lácteos"]);
    await esperar(p, ([id]) => document.querySelector(`[data-ingrediente="${id}"] [data-campo=minimo]`).textContent === "mínimo 12 unidad", [huevo.id]);
    // A quantity that does not read in the unit is not sent.
    await fila(p, huevo.id).getByRole("button", { name: "Editar" }).click();
    await p.locator("#modalCuerpo").getByLabel("Stock mínimo (unidad)").fill("1,5");
    await p.click("#modalAcciones >> text=Guardar");
    await toastEs(p, "Stock mínimo: En unidad se cuenta entero: sin coma ni decimales.");
    assert.strictEqual(cambios.length, 1);
    await p.click("#modalAcciones .kit-back");

    // Unused: deleted. With movements: archived, and back from the archived block.
    await fila(p, suelto.id).getByRole("button", { name: "Archivar" }).click();
    await p.click("#dialogoAceptar");
    await toastEs(p, "Se borró «Orégano».");
    await fila(p, huevo.id).getByRole("button", { name: "Archivar" }).click();
    await p.click("#dialogoAceptar");
    await toastEs(p, "«Huevo» quedó archivado.");
    await fila(p, huevo.id).waitFor({ state: "detached" });
    assert.strictEqual(sql(`SELECT activo FROM ingredientes WHERE id = ${huevo.id}`), "0");
    assert.strictEqual(sql(`SELECT count(*) FROM ingredientes WHERE id = ${suelto.id}`), "0");
    await p.click("#bloqueArchivadosIng summary");
    const archivado = p.locator(`#listaArchivadosIng [data-archivado="${huevo.id}"]`);
    await archivado.waitFor();
    await archivado.getByRole("button", { name: "Volver a usar" }).click();
    await toastEs(p, "«Huevo» vuelve a usarse.");
    await fila(p, huevo.id).waitFor();
    assert.strictEqual(sql(`SELECT activo FROM ingredientes WHERE id = ${huevo.id}`), "1");

    // Categories: the list and a new one.
    await p.click("#bloqueCategoriasIng summary");
    await p.waitForSelector("#listaCategoriasIng [data-categoria-ingrediente]");
    await p.fill("#catIngNombre", "Secos");
    await p.click("#catIngCrear");
    await toastEs(p, "Categoría agregada: Secos");
    const cats = (await api("/api/admin/categorias-ingredientes", undefined, l.admin)).datos;
    await esperar(p, (n) => document.querySelectorAll("#listaCategoriasIng [data-categoria-ingrediente]").length === n, cats.length);
    assert.deepStrictEqual(await p.$$eval("#listaCategoriasIng [data-categoria-ingrediente]", (es) => es.map((e) => e.textContent)),
      cats.map((c) => c.nombre));

    // A name learned from a purchase, and forgotten.
    const prov = (await api("/api/admin/proveedores", undefined, l.admin)).datos[0];
    const compra = await api("/api/admin/compras", { id_proveedor: prov.id, items: [{ nombre: "Huevo", id_ingrediente: huevo.id,
      texto_original: "HUEVO BLANCO x30", unidad: "unidad", cantidad: "30", precio_unitario: 950 }] }, l.admin);
    assert.strictEqual(compra.estado, 201, JSON.stringify(compra.datos));
    const alias = (await api("/api/admin/alias", undefined, l.admin)).datos.alias[0];
    await p.click("#bloqueAlias summary");
    const a = p.locator(`#listaAlias [data-alias="${alias.id}"]`);
    await a.waitFor();
    assert.strictEqual(await a.locator(".flex-1").textContent(), "«huevo blanco x30» es Huevo · confirmado 1 vez");
    await a.getByRole("button", { name: "Olvidar" }).click();
    await toastEs(p, "Se olvidó «huevo blanco x30».");
    await a.waitFor({ state: "detached" });
    assert.strictEqual((await api("/api/admin/alias", undefined, l.admin)).datos.total, 0);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("gerencia", () => {
  it("no ve «Agregar o ajustar» ni lo que es del dueño; sin permiso de costos ve «—»; su ajuste espera revisión", async () => {
    const gerente = await l.persona("Gerardo", "gerencia");
    const p = await abrirLista(gerente, "gerencia");
    const pestanas = await p.$$eval("#sec-inventario [role=tab]", (bs) => bs.filter((b) => !b.hidden).map((b) => b.getAttribute("data-pestana")));
    assert.deepStrictEqual(pestanas, ["lista", "preparados", "conteos"]);
    await p.evaluate(() => { location.hash = "#inventario/agregar"; });
    await esperar(p, () => location.hash === "#inventario/lista");
    for (const id of ["#btnNuevoIngrediente", "#formCategoriaIng", "#bloqueArchivadosIng", "#panelInvAgregar"]) {
      assert.ok(await p.locator(id).isHidden(), id);
    }
    const todos = await lista(gerente);
    assert.ok(todos.every((i) => !("costo_promedio" in i)));
    const harina = todos.find((i) => i.nombre === "Harina");
    assert.deepStrictEqual(await comoSeVe(p, harina.id), esperado(harina));
    const costo = fila(p, harina.id).locator("[data-campo=costo] .adm-costo");
    assert.deepStrictEqual([await costo.textContent(), await costo.getAttribute("title")], ["—", "El dueño no habilitó ver costos"]);
    assert.strictEqual(await fila(p, harina.id).getByRole("button").count(), 1);

    // Its adjustment goes through, and waits for the owner's review.
    await p.click(`[data-ajustar="${harina.id}"]`);
    await p.fill("#ajCantidad", "2");
    await p.fill("#ajMotivo", "Se mojó una bolsa");
    await p.click("#ajGuardar");
    await toastEs(p, "El ajuste de «Harina» quedó para revisar en Conteos.");
    assert.strictEqual((await ingrediente("Harina")).stock_actual, 2.5);
    assert.strictEqual((await api("/api/admin/conteos", undefined, l.admin)).datos[0].estado, "pendiente_revision");

    // With the owner's permission the cost is the list's.
    sql("UPDATE configuracion_local SET gerencia_ve_costos = 1");
    await p.reload();
    await fila(p, harina.id).waitFor();
    assert.strictEqual((await comoSeVe(p, harina.id)).costo, "Gs. 8.000 / kg");
    sql("UPDATE configuracion_local SET gerencia_ve_costos = 0");
    assert.ok(await p.locator("#toast").isHidden());
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
