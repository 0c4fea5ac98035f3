// "Agregar o ajustar" of the inventory section of /admin in Debian's
// chromium against velmo-rs: a purchase typed line by line (each pause in
// typing asks who the line is, the latest answer wins), its lost answer
// and its resend (a purchase has no key: what was sent is looked for
// before sending again), a purchase pasted from an AI's answer, stock in
// and losses by hand, the adjustment opened on the stock as it is now and
// a resale product.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, desviar } = require("./pagina");

const l = personal.local();
const sql = (texto) => velmora.sql(l.servidor, texto);
const api = (...a) => l.api(...a);

async function ingrediente(nombre) {
  return (await api("/api/admin/ingredientes", undefined, l.admin)).datos.find((i) => i.nombre === nombre);
}
const compras = async () => (await api("/api/admin/compras?limite=-1", undefined, l.admin)).datos;
const cuantasCompras = () => Number(sql("SELECT count(*) FROM compras"));

async function abrirAgregar() {
  const p = await l.conSesion(l.admin, "admin", "/admin#inventario/agregar");
  await p.waitForSelector("#compraProveedor option:nth-child(2)", { state: "attached" });
  await p.waitForSelector("#renglonesCompra [data-renglon]");
  return p;
}

const renglon = (p, n) => p.locator("#renglonesCompra [data-renglon]").nth(n);

// Types a name all at once, as one burst of keys with no pause between them.
async function tipear(p, n, valor) {
  await renglon(p, n).locator("[data-campo=nombre]").evaluate((i, v) => {
    for (const c of v) {
      i.value += c;
      i.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }, valor);
}

async function llenar(p, n, { unidad, cantidad, precio, sinCargo }) {
  const r = renglon(p, n);
  if (unidad) await r.locator("[data-campo=unidad]").selectOption(unidad);
  if (cantidad !== undefined) await r.locator("[data-campo=cantidad]").fill(cantidad);
  if (precio !== undefined) await r.locator("[data-campo=precio]").fill(precio);
  if (sinCargo) await r.locator("[data-campo=sin_cargo]").check();
}

// What a line says of who it is, one text per piece.
const resolucion = (p, n) => renglon(p, n).locator("[data-resolucion] > *").allTextContents();

// Waits in the test itself until `cond()` holds.
async function hasta(cond) {
  for (let k = 0; k < 500 && !cond(); k++) await new Promise((listo) => setTimeout(listo, 20));
  assert.ok(cond());
}

describe("agregar o ajustar", () => {
  let proveedor, harina, tomate;
  before(async () => {
    const pr = await api("/api/admin/proveedores", { nombre: "Distribuidora Sur" }, l.admin);
    assert.strictEqual(pr.estado, 201, JSON.stringify(pr.datos));
    proveedor = pr.datos;
    for (const c of [{ nombre: "Harina", unidad_medida: "kg", cantidad: "1", precio_unitario: 5000 },
                     { nombre: "Tomate perita", unidad_medida: "kg" }]) {
      const r = await api("/api/admin/ingredientes", c, l.admin);
      assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    }
    harina = await ingrediente("Harina");
    tomate = await ingrediente("Tomate perita");
    // "HARINA 000" learned as Harina.
    const c = await api("/api/admin/compras", { id_proveedor: proveedor.id, items: [{ nombre: "Harina", id_ingrediente: harina.id,
      texto_original: "HARINA 000", unidad: "kg", cantidad: "1", precio_unitario: 5000 }] }, l.admin);
    assert.strictEqual(c.estado, 201, JSON.stringify(c.datos));
  });

  describe("una compra renglón por renglón", () => {
    it("cada pausa al tipear pregunta una vez quién es; gana la última respuesta; la compra manda lo ligado", async () => {
      const p = await abrirAgregar();
      const preguntas = [];
      p.on("request", (q) => {
        const u = new URL(q.url());
        if (u.pathname === "/api/admin/ingredientes/resolver") preguntas.push(u.searchParams.get("nombre"));
      });
      // The first question answers late: its answer must not win.
      await p.route(/\/api\/admin\/ingredientes\/resolver\?nombre=Tom&/, async (r) => {
        await new Promise((listo) => setTimeout(listo, 1200));
        await r.continue();
      });

      await tipear(p, 0, "harina");
      await esperar(p, () => /exacto/.test(document.querySelector("#renglonesCompra [data-resolucion]").textContent));
      assert.deepStrictEqual(preguntas, ["harina"]);
      assert.deepStrictEqual(await resolucion(p, 0), ["exacto", "«Harina» · se mide en kg"]);
      assert.strictEqual(await renglon(p, 0).locator("[data-campo=unidad]").inputValue(), "kg");

      await p.click("#compraRenglon");
      await tipear(p, 1, "Harina 000");
      await esperar(p, () => /alias/.test(document.querySelectorAll("#renglonesCompra [data-resolucion]")[1].textContent));
      assert.deepStrictEqual(await resolucion(p, 1), ["alias", "es «Harina» · se mide en kg"]);

      await p.click("#compraRenglon");
      await tipear(p, 2, "Tom");
      await hasta(() => preguntas.length === 3);
      await tipear(p, 2, "ate");
      const candidato = renglon(p, 2).locator(`[data-candidato="${tomate.id}"]`);
      await candidato.waitFor();
      assert.deepStrictEqual(preguntas.slice(2), ["Tom", "Tomate"]);
      // The late answer to "Tom" arrives and changes nothing.
      await p.waitForTimeout(1500);
      assert.ok(await candidato.isVisible());
      await candidato.click();
      assert.deepStrictEqual(await resolucion(p, 2), ["elegido", "«Tomate perita» · se mide en kg", "Cambiar"]);

      await p.click("#compraRenglon");
      await tipear(p, 3, "Cebolla");
      await esperar(p, () => /nuevo/.test(document.querySelectorAll("#renglonesCompra [data-resolucion]")[3].textContent));
      assert.deepStrictEqual(await resolucion(p, 3), ["nuevo", "Se crea al registrar la compra."]);
      assert.strictEqual(preguntas.length, 5);

      await llenar(p, 0, { cantidad: "2,5", precio: "5.200" });
      await llenar(p, 1, { unidad: "g", cantidad: "500", precio: "6" });
      await llenar(p, 2, { cantidad: "3", precio: "8.000" });
      await llenar(p, 3, { unidad: "kg", cantidad: "1", sinCargo: true });
      await p.selectOption("#compraProveedor", String(proveedor.id));
      await p.selectOption("#compraCuenta", { label: "Efectivo" });
      await p.fill("#compraNota", "Factura 123");
      const envios = grabar(p, "/api/admin/compras");
      const antes = cuantasCompras();
      const stock = [(await ingrediente("Harina")).stock_actual, (await ingrediente("Tomate perita")).stock_actual];
      await p.click("#compraRegistrar");
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      const cuenta = (await api("/api/admin/cuentas", undefined, l.admin)).datos.find((c) => c.nombre === "Efectivo");
      assert.deepStrictEqual(envios, [["POST", {
        id_proveedor: proveedor.id,
        items: [
          { nombre: "Harina", unidad: "kg", cantidad: "2.5", precio_unitario: 5200, sin_cargo: false, id_ingrediente: harina.id, texto_original: "harina" },
          { nombre: "Harina", unidad: "g", cantidad: "500", precio_unitario: 6, sin_cargo: false, id_ingrediente: harina.id, texto_original: "Harina 000" },
          { nombre: "Tomate perita", unidad: "kg", cantidad: "3", precio_unitario: 8000, sin_cargo: false, id_ingrediente: tomate.id, texto_original: "Tomate" },
          { nombre: "Cebolla", unidad: "kg", cantidad: "1", precio_unitario: 0, sin_cargo: true },
        ],
        id_cuenta_origen: cuenta.id,
        nota: "Factura 123",
      }]]);
      assert.strictEqual(cuantasCompras(), antes + 1);
      const ultima = (await compras())[0];
      assert.deepStrictEqual(await p.$$eval("#compraResultado p", (ps) => ps.map((x) => x.textContent)),
        [`Compra #${ultima.id} registrada.`, "Ingredientes nuevos: Cebolla.", "Se sumó stock a: Harina, Tomate perita."]);
      assert.deepStrictEqual([ultima.proveedor, ultima.cuenta, ultima.items, ultima.nota], ["Distribuidora Sur", "Efectivo", 4, "Factura 123"]);
      assert.deepStrictEqual([(await ingrediente("Harina")).stock_actual, (await ingrediente("Tomate perita")).stock_actual,
        (await ingrediente("Cebolla")).stock_actual], [stock[0] + 3, stock[1] + 3, 1]);
      // The form starts over; the list of purchases shows the new one as the route does.
      assert.strictEqual(await p.locator("#renglonesCompra [data-renglon]").count(), 1);
      assert.strictEqual(await p.inputValue("#compraProveedor"), "");
      const filaCompra = p.locator(`#listaCompras [data-compra="${ultima.id}"]`);
      await filaCompra.waitFor();
      assert.strictEqual(await filaCompra.locator("[data-campo=total]").textContent(),
        "Gs. " + ultima.total.toLocaleString("es-PY", { maximumFractionDigits: 0 }));
      assert.match(await filaCompra.textContent(), new RegExp(`^#${ultima.id} · .* · Distribuidora Sur · pagada con Efectivo · 4 renglones · Factura 123`));
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });

    it("lo que la página lee mal no se manda; el rechazo del servidor se dice como él lo escribe", async () => {
      const p = await abrirAgregar();
      const envios = grabar(p, "/api/admin/compras");
      await tipear(p, 0, "Harina");
      await llenar(p, 0, { unidad: "kg", cantidad: "2", precio: "5000" });
      const casos = [
        [async () => {}, "Elegí el proveedor."],
        [() => p.selectOption("#compraProveedor", String(proveedor.id)), null],
        [() => llenar(p, 0, { precio: "" }), "Renglón 1 (Harina): falta el precio (o marcalo sin cargo)."],
        [() => llenar(p, 0, { precio: "5000", cantidad: "1,5", unidad: "unidad" }), "Renglón 1 (Harina): En unidad se cuenta entero: sin coma ni decimales."],
      ];
      for (const [hacer, mensaje] of casos) {
        await hacer();
        if (!mensaje) continue;
        await p.click("#compraRegistrar");
        await esperar(p, (m) => document.getElementById("compraError").textContent === m, mensaje);
      }
      assert.deepStrictEqual(envios, []);
      // "unidad" is no unit of flour: the server says so.
      await llenar(p, 0, { cantidad: "2" });
      await p.click("#compraRegistrar");
      await esperar(p, () => /ya está registrado/.test(document.getElementById("compraError").textContent));
      assert.strictEqual(await texto(p, "#compraError"),
        "'Harina' ya está registrado con unidad 'kg', no 'unidad' (sin conversión disponible entre esas unidades).");
      assert.strictEqual(envios.length, 1);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  });

  describe("respuesta perdida y reenvío de una compra", () => {
    async function unaCompra(p, cantidad) {
      await tipear(p, 0, "Harina");
      await esperar(p, () => /exacto/.test(document.querySelector("#renglonesCompra [data-resolucion]").textContent));
      await llenar(p, 0, { unidad: "kg", cantidad, precio: "5.000" });
      await p.selectOption("#compraProveedor", String(proveedor.id));
      await p.fill("#compraNota", "Reparto " + cantidad);
    }
    const rutaCompras = () => l.servidor.url + "/api/admin/compras";

    it("registrada con la respuesta perdida: se encuentra en la lista y no se manda otra", async () => {
      const p = await abrirAgregar();
      const envios = grabar(p, "/api/admin/compras");
      const perdida = (await desviar(p, rutaCompras(), "POST")).perder();
      const antes = cuantasCompras();
      await unaCompra(p, "1");
      await p.click("#compraRegistrar");
      assert.strictEqual((await perdida).status(), 201);
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      const ultima = (await compras())[0];
      assert.deepStrictEqual(await p.$$eval("#compraResultado p", (ps) => ps.map((x) => x.textContent)),
        [`Compra #${ultima.id} registrada.`, "La respuesta se perdió en el camino, pero la compra ya está en la lista."]);
      assert.strictEqual(cuantasCompras(), antes + 1);
      assert.strictEqual(envios.length, 1);
      assert.strictEqual(ultima.nota, "Reparto 1");
      assert.strictEqual(await texto(p, "#compraError"), "");
      assert.strictEqual(await p.locator("#renglonesCompra [data-renglon]").count(), 1);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });

    it("no llegó al servidor: se dice, y el reenvío la registra una sola vez", async () => {
      const p = await abrirAgregar();
      const envios = grabar(p, "/api/admin/compras");
      const cortada = (await desviar(p, rutaCompras(), "POST")).cortar();
      const antes = cuantasCompras();
      await unaCompra(p, "2");
      await p.click("#compraRegistrar");
      await cortada;
      await esperar(p, () => document.getElementById("compraError").textContent !== "");
      assert.strictEqual(await texto(p, "#compraError"),
        "Se cortó la conexión y la compra no llegó a registrarse. Tocá «Registrar compra» para mandarla de nuevo.");
      assert.strictEqual(cuantasCompras(), antes);
      await p.click("#compraRegistrar");
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      assert.strictEqual(cuantasCompras(), antes + 1);
      assert.strictEqual(envios.length, 2);
      assert.deepStrictEqual(envios[0], envios[1]);
      assert.strictEqual((await compras())[0].nota, "Reparto 2");
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });

    it("sin poder saber si quedó: el siguiente toque se fija primero y no la compra dos veces", async () => {
      const p = await abrirAgregar();
      const envios = grabar(p, "/api/admin/compras");
      let cortar = true;
      await p.route(rutaCompras(), async (r) => {
        if (r.request().method() !== "POST") return r.continue();
        await r.fetch();
        await r.abort();
      });
      // The look in the list after the loss fails too.
      await p.route(/\/api\/admin\/compras\?limite=50$/, (r) => (cortar ? r.abort() : r.continue()));
      const antes = cuantasCompras();
      await unaCompra(p, "3");
      await p.click("#compraRegistrar");
      await esperar(p, () => document.getElementById("compraError").textContent !== "");
      assert.strictEqual(await texto(p, "#compraError"), "Se cortó la conexión y todavía no se sabe si la compra quedó registrada. " +
        "Cuando vuelva, tocá «Registrar compra»: antes de mandarla se fija si ya está.");
      assert.strictEqual(cuantasCompras(), antes + 1);
      cortar = false;
      await p.click("#compraRegistrar");
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      assert.strictEqual(envios.length, 1, "found, not sent again");
      assert.strictEqual(cuantasCompras(), antes + 1);
      assert.match(await texto(p, "#compraResultado"), /se perdió en el camino/);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  });

  describe("una compra pegada", () => {
    it("las instrucciones para la IA son los 848 bytes; lo pegado llena la compra y no registra nada", async () => {
      const p = await abrirAgregar();
      await p.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: l.servidor.url });
      const prompt = await p.inputValue("#promptCompra");
      assert.strictEqual(Buffer.byteLength(prompt, "utf8"), 848);
      assert.ok(prompt.startsWith("Sos un asistente que digitaliza facturas de compra de un restaurante en Paraguay."));
      assert.strictEqual(await p.getAttribute("#promptCompra", "readonly"), "");
      await p.click("#copiarPrompt");
      await toastEs(p, "Instrucciones copiadas.");
      assert.strictEqual(await p.evaluate(() => navigator.clipboard.readText()), prompt);

      const hace = new Date(Date.now() - 10 * 86400000);
      const dd = (n) => String(n).padStart(2, "0");
      const fecha = `${dd(hace.getUTCDate())}/${dd(hace.getUTCMonth() + 1)}/${hace.getUTCFullYear()}`;
      const iso = `${hace.getUTCFullYear()}-${dd(hace.getUTCMonth() + 1)}-${dd(hace.getUTCDate())}`;
      const pegado = "Acá está:\n" + JSON.stringify({ proveedor: "distribuidora sur", fecha, items: [
        { nombre: "Harina", unidad: "kg", cantidad: 2.5, precio_unitario: 5200 },
        { nombre: "Tomate", unidad: "kg", cantidad: 4, precio_unitario: 7500.5 },
        { nombre: "Leche", unidad: "lt", cantidad: 1, precio_unitario: 6000 },
      ] });
      const antes = cuantasCompras();
      const interpretar = grabar(p, "/api/admin/compras/interpretar");
      await p.fill("#pegadoCompra", pegado);
      await p.click("#interpretarCompra");
      await esperar(p, () => document.getElementById("pegadoResultado").textContent !== "");
      assert.deepStrictEqual(interpretar, [["POST", { texto: pegado }]]);
      const r = (await api("/api/admin/compras/interpretar", { texto: pegado }, l.admin)).datos;
      assert.strictEqual(r.items.length, 2);
      const filas = await p.$$eval("#renglonesCompra [data-renglon]", (rs) => rs.map((x) =>
        ["nombre", "unidad", "cantidad", "precio"].map((c) => x.querySelector(`[data-campo=${c}]`).value)));
      assert.deepStrictEqual(filas, [["Harina", "kg", "2,5", "5.200"], ["Tomate", "kg", "4", "7500,5"]]);
      assert.deepStrictEqual([r.items[0].cantidad, r.items[0].precio_unitario, r.items[1].precio_unitario], ["2.5", 5200, 7500.5]);
      // "Tomate" was learned in the first purchase.
      assert.deepStrictEqual(await resolucion(p, 0), ["exacto", "«Harina» · se mide en kg"]);
      assert.deepStrictEqual(await resolucion(p, 1), ["alias", "es «Tomate perita» · se mide en kg"]);
      assert.strictEqual(await p.inputValue("#compraProveedor"), String(r.proveedor.id_proveedor));
      assert.strictEqual(r.proveedor.id_proveedor, proveedor.id);
      assert.strictEqual(await p.inputValue("#compraFecha"), iso);
      assert.strictEqual(r.fecha.iso, iso);
      const resumen = await p.$$eval("#pegadoResultado p, #pegadoResultado li", (es) => es.map((e) => e.textContent));
      assert.deepStrictEqual(resumen, ["2 renglones se pasaron a la compra: revisalos y tocá «Registrar compra».",
        "No se pudieron pasar:", "• " + r.errores[0], "Avisos:", "• " + r.avisos[0]]);
      assert.strictEqual(cuantasCompras(), antes);

      // A price with decimals is the owner's to fix before registering.
      await p.click("#compraRegistrar");
      await esperar(p, () => document.getElementById("compraError").textContent !== "");
      assert.strictEqual(await texto(p, "#compraError"), "Renglón 2 (Tomate): Los guaraníes no tienen decimales: no se usa coma.");
      await llenar(p, 1, { precio: "7.500" });
      const envios = grabar(p, "/api/admin/compras");
      await p.click("#compraRegistrar");
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      assert.strictEqual(cuantasCompras(), antes + 1);
      assert.deepStrictEqual(envios[0][1].items.map((i) => [i.nombre, i.id_ingrediente, i.texto_original]),
        [["Harina", harina.id, undefined], ["Tomate perita", tomate.id, "Tomate"]]);
      assert.strictEqual(envios[0][1].fecha_compra, iso);
      assert.match(sql("SELECT fecha_compra FROM compras ORDER BY id DESC LIMIT 1"), new RegExp("^" + iso));
      // What was said of that purchase goes once the next one is typed.
      await tipear(p, 0, "Sal");
      assert.strictEqual(await texto(p, "#compraResultado"), "");

      // An answer that is not JSON: the server's sentence.
      await p.fill("#pegadoCompra", "no sé");
      await p.click("#interpretarCompra");
      await esperar(p, () => document.querySelector("#pegadoResultado .adm-error") !== null);
      const error = (await api("/api/admin/compras/interpretar", { texto: "no sé" }, l.admin)).datos.error;
      assert.strictEqual(await texto(p, "#pegadoResultado .adm-error"), error);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  });

  describe("una compra pegada con nombres parecidos", () => {
    it("un renglón parecido espera la respuesta del dueño; la elegida se aprende y la compra no duplica ingredientes", async () => {
      for (const c of [{ nombre: "Huevo", unidad_medida: "unidad" }, { nombre: "Leche", unidad_medida: "litro" }]) {
        const r = await api("/api/admin/ingredientes", c, l.admin);
        assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
      }
      const huevo = await ingrediente("Huevo");
      const pegado = JSON.stringify({ proveedor: "Distribuidora Sur", items: [
        { nombre: "Huevos", unidad: "unidad", cantidad: 30, precio_unitario: 900 },
        { nombre: "Leche entera", unidad: "litro", cantidad: 6, precio_unitario: 7000 },
      ] });
      // «Huevos» looks like Huevo; «Leche entera» is new to the resolver
      // (and said so on its line: the route creates what matches nothing).
      const leida = (await api("/api/admin/compras/interpretar", { texto: pegado }, l.admin)).datos;
      assert.deepStrictEqual(leida.items.map((i) => [i.resolucion.estado, i.resolucion.candidatos.map((c) => c.id)]),
        [["sugerencias", [huevo.id]], ["nuevo", []]]);
      const p = await abrirAgregar();
      const pegar = async (texto) => {
        await p.fill("#pegadoCompra", texto);
        await p.click("#interpretarCompra");
        await esperar(p, () => /se pas/.test(document.getElementById("pegadoResultado").textContent));
      };
      await pegar(pegado);
      assert.deepStrictEqual(await resolucion(p, 0), ["¿Es alguno de estos?", "Huevo (unidad)", "No, «Huevos» es nuevo"]);
      assert.deepStrictEqual(await resolucion(p, 1), ["nuevo", "Se crea al registrar la compra."]);
      const envios = grabar(p, "/api/admin/compras");
      const ingredientes = sql("SELECT count(*) FROM ingredientes");
      // Unanswered, nothing is sent.
      await p.click("#compraRegistrar");
      await esperar(p, () => document.getElementById("compraError").textContent ===
        "Renglón 1 (Huevos): elegí si es uno de los que ya tenés o si es nuevo.");
      assert.deepStrictEqual(envios, []);
      await renglon(p, 0).locator(`[data-candidato="${huevo.id}"]`).click();
      await p.click("#compraRegistrar");
      await esperar(p, () => /registrada/.test(document.getElementById("compraResultado").textContent));
      assert.deepStrictEqual(envios[0][1].items.map((i) => [i.nombre, i.id_ingrediente, i.texto_original]),
        [["Huevo", huevo.id, "Huevos"], ["Leche entera", undefined, undefined]]);
      const ultima = (await compras())[0];
      assert.strictEqual(await p.textContent("#compraResultado p"), `Compra #${ultima.id} registrada.`);
      // Huevo got the eggs; «Leche entera» is the owner's new ingredient.
      assert.strictEqual(sql("SELECT count(*) FROM ingredientes"), String(Number(ingredientes) + 1));
      assert.deepStrictEqual([(await ingrediente("Huevo")).stock_actual, (await ingrediente("Leche entera")).stock_actual], [30, 6]);
      assert.strictEqual(sql("SELECT id_ingrediente FROM alias_ingredientes WHERE texto_normalizado = 'huevos'"), String(huevo.id));

      // The next invoice: «Huevos» is known now, and the message of the
      // purchase before goes with the new lines.
      await pegar(pegado);
      assert.strictEqual(await texto(p, "#compraResultado"), "");
      assert.deepStrictEqual(await resolucion(p, 0), ["alias", "es «Huevo» · se mide en unidad"]);
      assert.deepStrictEqual(await resolucion(p, 1), ["exacto", "«Leche entera» · se mide en litro"]);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  });

  describe("entradas, pérdidas, ajuste y reventa", () => {
    it("una entrada y una pérdida se mandan en la unidad del ingrediente; una respuesta perdida se juzga por la versión del stock", async () => {
      const p = await abrirAgregar();
      const envios = grabar(p, "/api/admin/movimiento-manual");
      const antes = (await ingrediente("Tomate perita")).stock_actual;
      await p.selectOption("#movIngrediente", String(tomate.id));
      assert.strictEqual(await texto(p, "#movCantidadTitulo"), "Cantidad (kg)");
      await p.fill("#movCantidad", "1,5");
      await p.fill("#movNota", "Donación");
      await p.click("#movGuardar");
      await toastEs(p, "Anotado: entraron 1,5 kg de Tomate perita.");
      await p.selectOption("#movClase", "merma");
      await p.fill("#movCantidad", "0,25");
      await p.click("#movGuardar");
      await toastEs(p, "Anotado: se perdieron 0,25 kg de Tomate perita.");
      assert.deepStrictEqual(envios, [["POST", { id_ingrediente: tomate.id, clase: "entrada", cantidad: "1.5", nota: "Donación" }],
                                      ["POST", { id_ingrediente: tomate.id, clase: "merma", cantidad: "0.25", nota: "" }]]);
      assert.strictEqual((await ingrediente("Tomate perita")).stock_actual, antes + 1.25);

      // Lost after it was written: the stock moved by what was sent.
      const desvio = await desviar(p, l.servidor.url + "/api/admin/movimiento-manual");
      const perdida = desvio.perder();
      await p.fill("#movCantidad", "0,5");
      await p.click("#movGuardar");
      assert.strictEqual((await perdida).status(), 200);
      await toastEs(p, "Anotado: se perdieron 0,5 kg de Tomate perita.");
      // Never arrived: said, and sent again by hand.
      const cortada = desvio.cortar();
      await p.fill("#movCantidad", "1");
      await p.click("#movGuardar");
      await cortada;
      await esperar(p, () => document.getElementById("movError").textContent !== "");
      assert.strictEqual(await texto(p, "#movError"), "Se cortó la conexión y no llegó a anotarse. Tocá «Anotar» para mandarlo de nuevo.");
      assert.strictEqual((await ingrediente("Tomate perita")).stock_actual, antes + 0.75);
      await p.click("#movGuardar");
      await toastEs(p, "Anotado: se perdieron 1 kg de Tomate perita.");
      assert.strictEqual((await ingrediente("Tomate perita")).stock_actual, antes - 0.25);
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });

    it("el ajuste se abre sobre el stock de ese momento; un producto de reventa queda en las listas", async () => {
      const p = await abrirAgregar();
      await p.selectOption("#ajusteIngrediente", String(harina.id));
      const h = await ingrediente("Harina");
      const envios = grabar(p, `/api/admin/inventario/${harina.id}/ajuste`);
      await p.click("#ajusteAbrir");
      await p.waitForSelector("#modalAdmin[open] #ajCantidad");
      await p.fill("#ajCantidad", "5");
      await p.selectOption("#ajQuePaso", "correccion_conteo");
      await p.click("#ajGuardar");
      await toastEs(p, "«Harina» quedó en 5 kg.");
      assert.deepStrictEqual([envios[0][1].estimado_visto, envios[0][1].version_visto], [String(h.stock_actual), h.version_stock]);

      await p.fill("#rvNombre", "Agua mineral");
      await p.fill("#rvPrecio", "6.000");
      await p.fill("#rvCosto", "2.500");
      await p.fill("#rvCantidad", "12");
      await p.click("#rvGuardar");
      await p.waitForSelector("#rvListo:not([hidden])");
      const agua = await ingrediente("Agua mineral");
      assert.deepStrictEqual([agua.stock_actual, agua.costo_promedio, agua.unidad_medida], [12, 2500, "unidad"]);
      const producto = (await api("/api/admin/productos", undefined, l.admin)).datos.find((x) => x.nombre_plato === "Agua mineral");
      assert.strictEqual(producto.precio_venta, 6000);
      // The forms here choose from the lists read again.
      await p.waitForSelector(`#movIngrediente option[value="${agua.id}"]`, { state: "attached" });
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  });
});
