// The two pages of the first product that load from an AI's reading, in
// Debian's chromium against a running server: the instructions the owner
// copies, a purchase invoice pasted, reviewed and registered (a line that
// looks like something in stock waits for the owner's answer), the printed
// menu pasted and loaded dish by dish as bought ready-made or prepared, a
// refusal in the server's words, lost answers and the resend after them,
// and both pages on a phone's screen.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { local } = require("./personal");
const { sql } = require("./velmora");
const { esperar, anotar, perderRespuestas } = require("./pagina");

const l = local();
const api = (...a) => l.api(...a);
const consulta = (texto) => sql(l.servidor, texto);
const texto = async (p, s) => (await p.textContent(s)).trim();
const hechos = async () => (await api("/api/admin/puesta-en-marcha", undefined, l.admin)).datos.hechos;

async function crear(ruta, cuerpo) {
  const r = await api(ruta, cuerpo, l.admin);
  assert.strictEqual(r.estado, 201, ruta + " " + JSON.stringify(r.datos));
  return r.datos;
}

// A date some days back, as the invoice writes it and as it is stored.
function haceDias(n) {
  const d = new Date(Date.now() - n * 86400000);
  const dd = (x) => String(x).padStart(2, "0");
  return { texto: `${dd(d.getUTCDate())}/${dd(d.getUTCMonth() + 1)}/${d.getUTCFullYear()}`,
           iso: `${d.getUTCFullYear()}-${dd(d.getUTCMonth() + 1)}-${dd(d.getUTCDate())}` };
}

describe("las instrucciones para la IA", () => {
  const paginas = [
    ["/asistente/producto/ia", "#iaPrompt", "#iaCopiar", "#iaCopiado", 848, "facturas de compra"],
    ["/asistente/producto/menu", "#mcPrompt", "#mcCopiar", "#mcCopiado", 859, "la carta de un restaurante"],
  ];
  for (const [ruta, campo, boton, linea, bytes, tema] of paginas) {
    it(`${ruta}: «Copiar» copia los ${bytes} bytes; donde no se puede, quedan marcados para copiar a mano`, async () => {
      const p = await l.conSesion(l.admin, "admin", ruta);
      await p.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: l.servidor.url });
      const prompt = await p.inputValue(campo);
      assert.strictEqual(Buffer.byteLength(prompt, "utf8"), bytes);
      assert.ok(prompt.startsWith("Sos un asistente que digitaliza " + tema), prompt);
      assert.ok(!prompt.endsWith("\n"));
      assert.strictEqual(await p.getAttribute(campo, "readonly"), "");
      await p.click(boton);
      await esperar(p, (s) => !document.querySelector(s).hidden, linea);
      assert.strictEqual(await p.evaluate(() => navigator.clipboard.readText()), prompt);
      assert.strictEqual(await p.getAttribute(linea, "data-error"), null);

      // The browser refuses both ways of copying.
      await p.evaluate(() => {
        navigator.clipboard.writeText = () => Promise.reject(new Error("no"));
        document.execCommand = () => false;
        document.querySelector("textarea").blur();
      });
      await p.click(boton);
      await esperar(p, (s) => document.querySelector(s).hasAttribute("data-error"), linea);
      assert.strictEqual(await texto(p, linea), "No se pudo copiar solo: el texto quedó marcado, copialo a mano.");
      const marcado = await p.evaluate((s) => {
        const t = document.querySelector(s);
        return document.activeElement === t && t.value.slice(t.selectionStart, t.selectionEnd);
      }, campo);
      assert.strictEqual(marcado, prompt);
      assert.strictEqual(await p.getAttribute("nav a.as-pasos-salir", "href"), "/asistente/producto");
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  }
});

describe("una factura de compra", () => {
  let queso, harina, fecha;
  before(async () => {
    await crear("/api/admin/proveedores", { nombre: "Almacén del Centro" });
    harina = (await crear("/api/admin/ingredientes", { nombre: "Harina 000", unidad_medida: "kg", precio_unitario: 5000 })).id;
    queso = (await crear("/api/admin/ingredientes", { nombre: "Queso Paraguay", unidad_medida: "kg", precio_unitario: 40000 })).id;
    fecha = haceDias(3);
  });

  const renglones = (p) => p.$$eval("#iaRenglones [data-renglon]", (rs) => rs.map((r) =>
    ["nombre", "unidad", "cantidad", "precio"].map((c) => r.querySelector(`[data-campo=${c}]`).value)
      .concat([r.querySelector("[data-resolucion]").textContent])));
  const compras = async () => (await api("/api/admin/compras?limite=-1", undefined, l.admin)).datos;

  async function pegar(p, pegado) {
    await p.fill("#iaPegado", pegado);
    await p.click("#iaInterpretar");
    await p.waitForSelector("#iaCompra:not([hidden])");
  }

  it("lo pegado se revisa, el parecido espera la respuesta del dueño y se registra una compra con esos renglones", async () => {
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto");
    await Promise.all([p.waitForURL("**/asistente/producto/ia"), p.click("main a[href='/asistente/producto/ia']")]);
    const enviados = anotar(p, "POST", /^\/api\/admin\/(compras|proveedores)$/);
    const lineas = [
      { nombre: "Harina 000", unidad: "kg", cantidad: 10, precio_unitario: 5200 },
      { nombre: "Queso", unidad: "kg", cantidad: 2.5, precio_unitario: 35000 },
      { nombre: "Pan de lomito", unidad: "unidad", cantidad: 40, precio_unitario: 1800 },
      { nombre: "Leche", unidad: "lt", cantidad: 6, precio_unitario: 7000 },
    ];
    const pegado = "Claro, acá tenés la factura:\n```json\n" +
      JSON.stringify({ proveedor: "Distribuidora Central", fecha: fecha.texto, items: lineas }) + "\n```\nSaludos";
    const leido = (await api("/api/admin/compras/interpretar", { texto: pegado }, l.admin)).datos;
    assert.deepStrictEqual(leido.items.map((i) => i.resolucion.estado), ["exacto", "sugerencias", "nuevo"]);
    await pegar(p, pegado);

    const resumen = await p.$$eval("#iaResumen p, #iaResumen li", (es) => es.map((e) => e.textContent));
    assert.deepStrictEqual(resumen, ["3 renglones se pasaron a la compra: revisalos y tocá «Registrar compra».",
      "No se pudieron pasar:", ...leido.errores.map((e) => "• " + e), "Avisos:", ...leido.avisos.map((a) => "• " + a)]);
    assert.deepStrictEqual(await renglones(p), [
      ["Harina 000", "kg", "10", "5.200", "exacto«Harina 000» · se mide en kg"],
      ["Queso", "kg", "2,5", "35.000", "¿Es alguno de estos?Queso Paraguay (kg)No, «Queso» es nuevo"],
      ["Pan de lomito", "unidad", "40", "1.800", "nuevoSe crea al registrar la compra."],
    ]);
    assert.strictEqual(await p.inputValue("#iaFecha"), fecha.iso);
    assert.strictEqual(leido.fecha.iso, fecha.iso);
    // The supplier is not in the list: the page offers to add it under the invoice's name.
    assert.strictEqual(await p.inputValue("#iaProveedor"), "");
    assert.strictEqual(await texto(p, "#iaProveedorPegado"),
      "La factura dice «Distribuidora Central», que no está entre tus proveedores: elegilo en la lista o agregalo acá al lado.");
    assert.strictEqual(await p.inputValue("#iaProveedorNuevo"), "Distribuidora Central");

    const casos = [
      [null, "Elegí el proveedor."],
      [async () => {
        await p.click("#iaProveedorAgregar");
        await esperar(p, () => /quedó entre tus proveedores/.test(document.getElementById("iaProveedorEstado").textContent));
      }, null],
      [null, "Renglón 2 (Queso): elegí si es uno de los que ya tenés o si es nuevo."],
    ];
    for (const [hacer, mensaje] of casos) {
      if (hacer) await hacer();
      if (!mensaje) continue;
      await p.click("#iaRegistrar");
      await esperar(p, (m) => document.getElementById("iaError").textContent === m, mensaje);
    }
    const proveedor = (await api("/api/admin/proveedores", undefined, l.admin)).datos.find((x) => x.nombre === "Distribuidora Central");
    assert.strictEqual(await p.inputValue("#iaProveedor"), String(proveedor.id));
    assert.deepStrictEqual(enviados.map((e) => e.ruta), ["/api/admin/proveedores"]);

    await p.click(`#iaRenglones [data-candidato="${queso}"]`);
    const antes = (await compras()).length;
    await p.click("#iaRegistrar");
    await p.waitForSelector("#iaListo:not([hidden])");
    const todas = await compras();
    assert.strictEqual(todas.length, antes + 1);
    const c = todas[0];
    assert.deepStrictEqual([c.proveedor, c.items, c.total], ["Distribuidora Central", 3, 10 * 5200 + 2.5 * 35000 + 40 * 1800]);
    assert.deepStrictEqual(await p.$$eval("#iaResultado p", (ps) => ps.map((x) => x.textContent)),
      [`Compra #${c.id} registrada.`, "Ingredientes nuevos: Pan de lomito.", "Se sumó stock a: Harina 000, Queso Paraguay."]);
    // The lines stored are the pasted ones, "Queso" on the ingredient chosen and learned as its name.
    assert.strictEqual(consulta("SELECT i.nombre || '|' || d.cantidad_base || '|' || COALESCE(d.texto_original, '') " +
      "FROM detalle_compras d JOIN ingredientes i ON i.id = d.id_ingrediente WHERE d.id_compra = " + c.id + " ORDER BY d.id"),
    "Harina 000|10000000|\nQueso Paraguay|2500000|Queso\nPan de lomito|40000|");
    assert.match(consulta("SELECT fecha_compra FROM compras WHERE id = " + c.id), new RegExp("^" + fecha.iso));
    assert.strictEqual(consulta("SELECT COUNT(*) FROM ingredientes WHERE nombre LIKE 'Queso%'"), "1");
    assert.strictEqual(consulta("SELECT COUNT(*) FROM alias_ingredientes a WHERE a.id_ingrediente = " + queso), "1");
    assert.strictEqual(enviados.filter((e) => e.ruta === "/api/admin/compras").length, 1);
    assert.strictEqual(await p.getAttribute("#iaListo a", "href"), "/puesta-en-marcha");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("«es nuevo» también es una respuesta; con la respuesta perdida y sin poder mirar, el reenvío no la compra dos veces", async () => {
    await crear("/api/admin/ingredientes", { nombre: "Aceite de oliva", unidad_medida: "litro", precio_unitario: 60000 });
    const pegado = JSON.stringify({ proveedor: "almacen del centro", items: [
      { nombre: "Aceite", unidad: "litro", cantidad: 5, precio_unitario: 15000 }] });
    const leido = (await api("/api/admin/compras/interpretar", { texto: pegado }, l.admin)).datos;
    assert.strictEqual(leido.items[0].resolucion.estado, "sugerencias");
    const p = await l.conSesion(l.admin, "admin", "/asistente/producto/ia");
    const enviados = anotar(p, "POST", /^\/api\/admin\/compras$/);
    await pegar(p, pegado);
    // Matched with other accents and case.
    assert.strictEqual(await p.$eval("#iaProveedor", (s) => s.options[s.selectedIndex].textContent), "Almacén del Centro");
    await p.click("#iaRenglones [data-nuevo]");
    assert.deepStrictEqual((await renglones(p))[0].slice(4), ["nuevoSe crea al registrar la compra.Cambiar"]);

    let mirar = false;
    await perderRespuestas(p, l.servidor.url + "/api/admin/compras", 1, "POST");
    await p.route(/\/api\/admin\/compras\?limite=50$/, (r) => (mirar ? r.continue() : r.abort()));
    const antes = (await compras()).length;
    await p.click("#iaRegistrar");
    await esperar(p, () => document.getElementById("iaError").textContent !== "");
    assert.strictEqual(await texto(p, "#iaError"), "Se cortó la conexión y todavía no se sabe si la compra quedó registrada. " +
      "Cuando vuelva, tocá «Registrar compra»: antes de mandarla se fija si ya está.");
    assert.strictEqual((await compras()).length, antes + 1);
    mirar = true;
    await p.click("#iaRegistrar");
    await p.waitForSelector("#iaListo:not([hidden])");
    const c = (await compras())[0];
    assert.deepStrictEqual(await p.$$eval("#iaResultado p", (ps) => ps.map((x) => x.textContent)),
      [`Compra #${c.id} registrada.`, "La respuesta se perdió en el camino, pero la compra ya está en la lista."]);
    assert.strictEqual((await compras()).length, antes + 1);
    assert.strictEqual(enviados.length, 1);
    assert.deepStrictEqual([consulta("SELECT COUNT(*) FROM ingredientes WHERE nombre = 'Aceite'"),
      consulta("SELECT stock_base FROM ingredientes WHERE nombre = 'Aceite de oliva'")], ["1", "0"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("mi carta", () => {
  let pizzas;
  before(async () => {
    pizzas = (await crear("/api/admin/categorias-productos", { nombre: "Pizzas" }));
    await crear("/api/admin/categorias-productos", { nombre: "Bebidas" });
    pizzas = (await api("/api/admin/categorias-productos", undefined, l.admin)).datos.find((c) => c.nombre === "Pizzas");
    // Already sold here, and not sellable yet: no recipe.
    await crear("/api/admin/productos", { nombre_plato: "Coca-Cola 500 ml", precio_venta: 9000 });
    await crear("/api/admin/ingredientes", { nombre: "Cerveza Pilsen", unidad_medida: "unidad", precio_unitario: 9000 });
  });

  async function abrir(desde = "/asistente/producto/menu") {
    const p = await l.conSesion(l.admin, "admin", desde);
    if (desde !== "/asistente/producto/menu") {
      await Promise.all([p.waitForURL("**/asistente/producto/menu"), p.click("main a[href='/asistente/producto/menu']")]);
    }
    await p.waitForLoadState("networkidle");
    return p;
  }
  async function pegar(p, pegado) {
    await p.fill("#mcPegado", pegado);
    await p.click("#mcInterpretar");
    await p.waitForSelector("#mcRevision:not([hidden])");
  }
  const item = (n) => `#mcItems [data-item="${n}"]`;
  const filas = (p) => p.$$eval("#mcItems [data-item]", (es) => es.map((e) => {
    const c = e.querySelector("[data-campo=cargar]");
    const cat = e.querySelector("[data-campo=categoria]");
    return [e.querySelector(".pb-mc-nombre").textContent, e.querySelector(".pb-mc-precio").textContent, c.checked, c.disabled,
      (e.querySelector(".pb-mc-motivo") || { textContent: null }).textContent, cat ? cat.value : null];
  }));
  async function tipo(p, n, cual, costo) {
    await p.check(`${item(n)} [data-campo=tipo][value=${cual}]`);
    if (costo !== undefined) await p.fill(`${item(n)} [data-campo=costo]`, costo);
  }
  const resultado = (p, n) => texto(p, `${item(n)} [data-resultado]`);
  const productos = async () => (await api("/api/admin/productos", undefined, l.admin)).datos;

  it("lo pegado se revisa y se cargan exactamente los platos marcados, cada uno como se eligió", async () => {
    const p = await abrir("/asistente/producto");
    const larga = "Sopa ".repeat(61).trim();
    const platos = [
      { nombre: "Milanesa completa", precio: 38000, descripcion: "Con huevo, jamón y queso" },
      { nombre: "Pizza napolitana", precio: 45000 },
      { nombre: "Pizza muzzarella", precio: 40000 },
      { nombre: "Agua mineral", precio: 5000 },
      { nombre: "Empanada", precio: null },
      { nombre: "coca-cola 500 ml", precio: 9000 },
      { nombre: "Milanesa  completa", precio: 39000 },
      { nombre: "Sopa paraguaya", precio: 8000, descripcion: larga + " y queso" },
    ];
    const pegado = "Acá está tu carta:\n" + JSON.stringify({ items: platos }) + "\n¡Éxitos!";
    const leido = (await api("/api/admin/menu/interpretar", { texto: pegado }, l.admin)).datos;
    assert.deepStrictEqual(leido.items.map((i) => i.cargable), [true, true, true, true, false, false, false, true]);
    assert.strictEqual(leido.items[7].descripcion_larga, true);
    await pegar(p, pegado);
    const motivo = (i) => (leido.items[i].cargable ? null : "No se carga: " + leido.items[i].motivo);
    const cat = (i) => (leido.items[i].categoria_sugerida ? String(leido.items[i].categoria_sugerida.id) : null);
    assert.deepStrictEqual(await filas(p), [
      ["Milanesa completa", "Gs. 38.000", true, false, null, ""],
      ["Pizza napolitana", "Gs. 45.000", true, false, null, cat(1) || ""],
      ["Pizza muzzarella", "Gs. 40.000", true, false, null, cat(2) || ""],
      ["Agua mineral", "Gs. 5.000", true, false, null, cat(3) || ""],
      ["Empanada", "Sin precio", false, true, motivo(4), null],
      ["coca-cola 500 ml", "Gs. 9.000", false, true, motivo(5), null],
      ["Milanesa  completa", "Gs. 39.000", false, true, motivo(6), null],
      ["Sopa paraguaya", "Gs. 8.000", false, true, null, ""],
    ]);
    assert.deepStrictEqual(await p.$$eval("#mcAvisos li", (li) => li.map((x) => x.textContent)), leido.avisos);
    assert.ok(leido.avisos.includes("Se ignoró el texto que rodeaba al JSON"));
    assert.deepStrictEqual(await p.$$eval(`${item(5)} .badge`, (b) => b.map((x) => x.textContent)), ["Ya lo tenés"]);
    assert.deepStrictEqual(await p.$$eval(`${item(6)} .badge`, (b) => b.map((x) => x.textContent)), ["Repetido"]);

    // The similar pizzas take one category together.
    const grupo = leido.grupos.find((g) => g.patron === "pizza");
    assert.deepStrictEqual(grupo.indices, [1, 2]);
    await p.selectOption('#mcGrupos [data-grupo="pizza"] select', String(pizzas.id));
    assert.deepStrictEqual((await filas(p)).slice(1, 3).map((f) => f[5]), [String(pizzas.id), String(pizzas.id)]);

    // The long description is never cut: it is shortened in its field, and then the dish can be ticked.
    assert.strictEqual(await texto(p, `${item(7)} [data-cuenta]`),
      `Tiene ${Array.from(leido.items[7].descripcion).length} letras y el menú admite 300: acortala para poder cargarlo.`);
    await p.fill(`${item(7)} [data-campo=descripcion]`, "Con queso Paraguay");
    assert.deepStrictEqual((await filas(p))[7].slice(2, 4), [true, false]);

    // What the page reads wrong is not sent.
    const enviados = anotar(p, "POST", /^\/api\/admin\/productos/);
    await p.uncheck(`${item(2)} [data-campo=cargar]`);
    await p.click("#mcTodosPreparo");
    await tipo(p, 3, "reventa");
    await p.click("#mcCargar");
    await esperar(p, () => !document.getElementById("mcError").hidden);
    assert.strictEqual(await texto(p, "#mcError"), "«Agua mineral»: escribí cuánto te cuesta.");
    await tipo(p, 3, "reventa", "2.000,5");
    await p.click("#mcCargar");
    await esperar(p, () => /cuánto te cuesta: /.test(document.getElementById("mcError").textContent));
    assert.strictEqual(await texto(p, "#mcError"), "«Agua mineral», cuánto te cuesta: Los guaraníes no tienen decimales: no se usa coma.");
    assert.deepStrictEqual(enviados, []);

    assert.strictEqual((await hechos()).plato_vendible, false);
    const antes = new Set((await productos()).map((x) => x.id));
    await tipo(p, 3, "reventa", "2.000");
    await p.click("#mcCargar");
    await p.waitForSelector("#mcListo:not([hidden])");
    assert.deepStrictEqual(enviados, [
      { ruta: "/api/admin/productos", cuerpo: { nombre_plato: "Milanesa completa", precio_venta: 38000, vendido_por: "unidad",
        se_prepara: true, descripcion: "Con huevo, jamón y queso" } },
      { ruta: "/api/admin/productos", cuerpo: { nombre_plato: "Pizza napolitana", precio_venta: 45000, vendido_por: "unidad",
        se_prepara: true, id_categoria: pizzas.id } },
      { ruta: "/api/admin/productos/reventa", cuerpo: Object.assign({ nombre: "Agua mineral", precio_venta: 5000, costo: 2000 },
        cat(3) ? { id_categoria: Number(cat(3)) } : {}) },
      { ruta: "/api/admin/productos", cuerpo: { nombre_plato: "Sopa paraguaya", precio_venta: 8000, vendido_por: "unidad",
        se_prepara: true, descripcion: "Con queso Paraguay" } },
    ]);
    const nuevos = (await productos()).filter((x) => !antes.has(x.id));
    assert.deepStrictEqual(nuevos.map((x) => [x.nombre_plato, x.precio_venta, x.se_prepara, x.id_categoria, x.descripcion]).sort(), [
      ["Agua mineral", 5000, 0, cat(3) ? Number(cat(3)) : null, null],
      ["Milanesa completa", 38000, 1, null, "Con huevo, jamón y queso"],
      ["Pizza napolitana", 45000, 1, pizzas.id, null],
      ["Sopa paraguaya", 8000, 1, null, "Con queso Paraguay"],
    ]);
    // On sale now only what came with its recipe: the bought one.
    const menu = (await api("/api/menu/personal", undefined, l.admin)).datos;
    const enMenu = new Set(JSON.stringify(menu).match(/"nombre_plato":"[^"]*"/g));
    assert.deepStrictEqual(["Agua mineral", "Milanesa completa", "Pizza napolitana", "Sopa paraguaya", "Pizza muzzarella"]
      .map((n) => enMenu.has(`"nombre_plato":"${n}"`)), [true, false, false, false, false]);
    assert.strictEqual((await hechos()).plato_vendible, true);

    assert.deepStrictEqual([await resultado(p, 0), await resultado(p, 3)],
      ["Cargado: queda esperando su receta.", "Cargado: ya se puede vender."]);
    assert.strictEqual(await texto(p, "#mcListoTexto"), "Se cargaron 4 productos:");
    assert.deepStrictEqual(await p.$$eval("#mcCargados li", (li) => li.map((x) => x.textContent)), [
      "«Milanesa completa» · espera su receta", "«Pizza napolitana» · espera su receta", "«Agua mineral» · listo para vender",
      "«Sopa paraguaya» · espera su receta"]);
    assert.deepStrictEqual(await p.$$eval("#mcListo a", (a) => a.map((x) => x.getAttribute("href"))), ["/puesta-en-marcha", "/admin#menu"]);
    // Loaded dishes are not sent again.
    await p.click("#mcCargar");
    await esperar(p, () => !document.getElementById("mcError").hidden);
    assert.strictEqual(await texto(p, "#mcError"), "Marcá al menos un plato para cargar.");
    assert.strictEqual(enviados.length, 4);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un rechazo dice el texto del servidor; un parecido se contesta y sólo ese plato se manda otra vez", async () => {
    const p = await abrir();
    await pegar(p, JSON.stringify([{ nombre: "Chipa", precio: 3000 }, { nombre: "Cerveza", precio: 12000 }]));
    // Made somewhere else after the menu was read.
    await crear("/api/admin/productos", { nombre_plato: "Chipa", precio_venta: 2500 });
    const rechazo = await api("/api/admin/productos", { nombre_plato: "Chipa", precio_venta: 3000, vendido_por: "unidad", se_prepara: true },
      l.admin);
    assert.strictEqual(rechazo.estado, 400);
    await tipo(p, 0, "preparo");
    await tipo(p, 1, "reventa", "7000");
    const enviados = anotar(p, "POST", /^\/api\/admin\/productos/);
    await p.click("#mcCargar");
    await p.waitForSelector(`${item(1)} .pb-mc-item [data-accion=reventa-usar], ${item(1)} [data-accion=reventa-usar]`);
    assert.strictEqual(await resultado(p, 0), rechazo.datos.error);
    assert.strictEqual(await p.getAttribute(item(0), "data-estado"), "error");
    assert.match(await texto(p, `${item(1)} .as-aviso`), /^«Cerveza» se parece a algo que ya tenés\. ¿Usar éste\?Cerveza Pilsen · hay/);
    await p.click(`${item(1)} [data-accion=reventa-usar]`);
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "cargado", item(1));
    const pilsen = consulta("SELECT id FROM ingredientes WHERE nombre = 'Cerveza Pilsen'");
    assert.deepStrictEqual(enviados.map((e) => [e.ruta, e.cuerpo.id_ingrediente]), [
      ["/api/admin/productos", undefined], ["/api/admin/productos/reventa", undefined],
      ["/api/admin/productos/reventa", Number(pilsen)]]);
    assert.match(await resultado(p, 1), /^Cargado: ya se puede vender\.Usamos «Cerveza Pilsen», que ya tenías/);
    assert.strictEqual(consulta("SELECT COUNT(*) FROM ingredientes WHERE nombre LIKE 'Cerveza%'"), "1");
    assert.strictEqual(consulta("SELECT COUNT(*) FROM productos WHERE nombre_plato = 'Chipa'"), "1");
    assert.strictEqual(await texto(p, "#mcQuedan"), "Queda 1 marcado sin cargar: mirá lo que dice.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una respuesta perdida se busca entre los productos; lo que no llegó o no se pudo buscar se carga una sola vez", async () => {
    const p = await abrir();
    await pegar(p, JSON.stringify({ items: [{ nombre: "Tortilla", precio: 4000 }, { nombre: "Mbejú", precio: 6000 },
                                            { nombre: "Sopa de pescado", precio: 20000 }] }));
    await p.click("#mcTodosPreparo");
    const enviados = anotar(p, "POST", /^\/api\/admin\/productos$/);
    // The first arrives and its answer is lost; the second never arrives;
    // the third arrives, its answer is lost and so is the look in the list
    // right after it.
    let envio = 0, cortarLista = false;
    await p.route(l.servidor.url + "/api/admin/productos", async (r) => {
      if (r.request().method() !== "POST") {
        if (!cortarLista) return r.continue();
        cortarLista = false;
        return r.abort("connectionreset");
      }
      if (++envio > 3) return r.continue();
      if (envio !== 2) await r.fetch();
      cortarLista = envio === 3;
      return r.abort("connectionreset");
    });
    await p.click("#mcCargar");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "dudoso", item(2));
    assert.deepStrictEqual([await resultado(p, 0), await resultado(p, 1), await resultado(p, 2)], [
      "Cargado: queda esperando su receta. La respuesta se perdió en el camino, pero ya está entre tus productos.",
      "Se cortó la conexión y no llegó a cargarse. Tocá «Cargar» para mandarlo de nuevo.",
      "Se cortó la conexión y todavía no se sabe si quedó cargado. Cuando vuelva, tocá «Cargar»: antes de mandarlo se fija si ya está."]);
    const cuantos = () => ["Tortilla", "Mbejú", "Sopa de pescado"].map((n) =>
      consulta(`SELECT COUNT(*) FROM productos WHERE nombre_plato = '${n}'`));
    assert.deepStrictEqual(cuantos(), ["1", "0", "1"]);
    assert.strictEqual(await texto(p, "#mcQuedan"), "Quedan 2 marcados sin cargar: mirá lo que dice cada uno.");

    await p.click("#mcCargar");
    await esperar(p, () => document.querySelectorAll('#mcItems [data-estado="cargado"]').length === 3);
    assert.deepStrictEqual(enviados.map((e) => e.cuerpo.nombre_plato), ["Tortilla", "Mbejú", "Sopa de pescado", "Mbejú"]);
    assert.deepStrictEqual(cuantos(), ["1", "1", "1"]);
    assert.match(await resultado(p, 2), /La respuesta se perdió en el camino/);
    assert.strictEqual(await texto(p, "#mcListoTexto"), "Se cargaron 3 productos:");
    assert.ok(await p.evaluate(() => document.getElementById("mcQuedan").hidden));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("en un celular", () => {
  const casos = [
    ["/asistente/producto/ia", "#iaPegado", "#iaInterpretar", "#iaCompra:not([hidden])",
      JSON.stringify({ proveedor: "Otro", items: [{ nombre: "Aceite de girasol de primera calidad", unidad: "litro", cantidad: 12, precio_unitario: 18500 }] })],
    ["/asistente/producto/menu", "#mcPegado", "#mcInterpretar", "#mcRevision:not([hidden])",
      JSON.stringify({ items: [{ nombre: "Lomito árabe especial de la casa con papas", precio: 42000, descripcion: "Pan árabe, carne, tomate, lechuga" }] })],
  ];
  for (const [ruta, campo, boton, listo, pegado] of casos) {
    it(`${ruta} a 390×844: todo a la vista sin correr la página de costado`, async () => {
      const p = await l.conSesion(l.admin, "admin", ruta);
      await p.setViewportSize({ width: 390, height: 844 });
      await p.fill(campo, pegado);
      await p.click(boton);
      await p.waitForSelector(listo);
      const ancho = await p.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(ancho[0] <= ancho[1], JSON.stringify(ancho));
      // Every control of the review fits inside the screen.
      const fuera = await p.$$eval("main input, main select, main button, main textarea", (es) => es.filter((e) => {
        const r = e.getBoundingClientRect();
        return r.width > 0 && (r.left < 0 || r.right > 390);
      }).map((e) => e.outerHTML.slice(0, 80)));
      assert.deepStrictEqual(fuera, []);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  }
});
