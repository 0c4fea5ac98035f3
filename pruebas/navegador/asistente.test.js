// The first-run assistant's step bar, service mode, payment methods and
// staff in Debian's chromium against a running server: what the pages send,
// what the server and the database then hold, the server's refusals shown
// where they belong, a lost answer and the resend after it.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { local } = require("./personal");
const { sql } = require("./velmora");
const { anotar, perderRespuestas } = require("./pagina");

const l = local();

const texto = (p, sel) => p.evaluate((s) => document.querySelector(s).textContent, sel);
const visible = (p, sel) => p.evaluate((s) => { const e = document.querySelector(s); return !!e && !e.hidden; }, sel);

describe("barra de pasos", () => {
  it("los pasos anteriores con ✓, el actual marcado, y la salida según la página", async () => {
    const casos = [
      ["/asistente/cobros", ["ok", "on", "luego", "luego"], ["✓", "2", "3", "4"], "Después", "/puesta-en-marcha"],
      ["/asistente/equipo", ["ok", "ok", "ok", "on"], ["✓", "✓", "✓", "4"], "Después", "/puesta-en-marcha"],
      ["/asistente/producto", ["ok", "ok", "on", "luego"], ["✓", "✓", "3", "4"], "Después", "/puesta-en-marcha"],
      ["/asistente/producto/comprado", ["ok", "ok", "on", "luego"], ["✓", "✓", "3", "4"], "‹ Elegir otro camino",
       "/asistente/producto"],
      ["/asistente/producto/preparado", ["ok", "ok", "on", "luego"], ["✓", "✓", "3", "4"], "‹ Elegir otro camino",
       "/asistente/producto"],
    ];
    for (const [ruta, clases, numeros, salida, destino] of casos) {
      const p = await l.conSesion(l.admin, "admin", ruta);
      const barra = await p.evaluate(() => {
        const nav = document.querySelector('nav[aria-label="Pasos de la puesta en marcha"]');
        const items = Array.from(nav.querySelectorAll("ol > li"));
        return {
          clases: items.map((li) => li.className), numeros: items.map((li) => li.querySelector(".as-pasos-num").textContent),
          titulos: items.map((li) => li.querySelector(".as-pasos-titulo").textContent),
          actual: items.map((li) => li.getAttribute("aria-current")),
          salida: nav.querySelector(".as-pasos-salir").textContent, destino: nav.querySelector(".as-pasos-salir").getAttribute("href"),
        };
      });
      assert.deepStrictEqual(barra.clases, clases, ruta);
      assert.deepStrictEqual(barra.numeros, numeros, ruta);
      assert.deepStrictEqual(barra.titulos, ["Tu usuario y tu local", "Cómo cobrás", "Tu primer producto", "Tu equipo"]);
      assert.deepStrictEqual(barra.actual, clases.map((c) => (c === "on" ? "step" : null)), ruta);
      assert.deepStrictEqual([barra.salida, barra.destino], [salida, destino], ruta);
      assert.deepStrictEqual(p.errores, [], ruta);
      await p.context().close();
    }
  });

  it("un cajero que abre una página del administrador va al ingreso", async () => {
    const cajero = await l.persona("Caro", "cajero");
    // The login page then sends a stored cajero on to his own screen: what
    // counts is that the page went there.
    const alIngreso = async (token, rol, ruta) => {
      const p = await l.conSesion(token, rol, ruta, {
        antes: (pag) => pag.route("**/login", (r) => r.fulfill({ status: 200, contentType: "text/html", body: "ingreso" })),
      });
      await p.waitForURL("**/login");
      await p.context().close();
    };
    for (const ruta of ["/asistente/cobros", "/asistente/equipo", "/asistente/producto", "/asistente/producto/comprado",
                        "/asistente/producto/preparado"]) {
      await alIngreso(cajero, "cajero", ruta);
    }
    // Without a session at all, the frame sends the browser there too.
    await alIngreso(null, null, "/asistente/modalidad");
  });
});

describe("modalidad de atención", () => {
  async function abrir(token, rol, antes) {
    const p = await l.conSesion(token || l.admin, rol || "admin", "/asistente/modalidad", { antes });
    await p.waitForFunction(() => document.querySelector("[data-modalidad]") ||
                                  !document.getElementById("modalidadReintentar").hidden);
    return p;
  }
  const marcadas = (p) => p.evaluate(() => Array.from(document.querySelectorAll("[data-modalidad]"),
    (t) => [t.getAttribute("data-modalidad"), t.getAttribute("aria-checked"), !t.querySelector(".mod-elegida").hidden]));
  const guardada = () => sql(l.servidor, "SELECT IFNULL(modalidad_atencion, 'NULL') FROM configuracion_local");

  it("sin elegir: las dos tarjetas sin marcar; la primera elección se guarda en el acto y un cambio pregunta", async () => {
    const p = await abrir();
    const posts = anotar(p, "POST", /^\/api\/config$/);
    assert.deepStrictEqual(await marcadas(p), [["mostrador", "false", false], ["mesa", "false", false]]);
    assert.strictEqual(await p.getAttribute('[role="radiogroup"]', "aria-label"), "Modalidad de atención");
    assert.strictEqual(await p.getAttribute('[data-modalidad="mesa"] img', "alt"),
      "Un mozo con delantal toma el pedido en una tableta de pie junto a una mesa con dos comensales sentados");

    await p.click('[data-modalidad="mesa"]');
    await p.waitForFunction(() => document.querySelector('[data-modalidad="mesa"]').getAttribute("aria-checked") === "true");
    assert.deepStrictEqual(posts.map((x) => x.cuerpo), [{ modalidad_atencion: "mesa" }]);
    assert.strictEqual(await texto(p, "#modalidadEstado"), "Listo: tu local atiende en mesa. Volvé a la lista cuando quieras.");
    assert.strictEqual(guardada(), "mesa");
    assert.strictEqual((await l.api("/api/config")).datos.modalidad_atencion, "mesa");

    // Towards «En mostrador»: first what happens to the data, focus on "Sí, cambiar".
    await p.focus('[data-modalidad="mostrador"]');
    await p.keyboard.press("Enter");
    assert.ok(await visible(p, ".mod-confirmar"));
    assert.strictEqual(await texto(p, ".mod-confirmar-texto"), "Vas a pasar a «En mostrador». Los platos que estaban listos " +
      "sin entregar se dan por entregados a tu nombre, y se cierran las cuentas que ya estaban cobradas. Eso no se deshace " +
      "volviendo a «En mesa».");
    assert.strictEqual(await p.evaluate(() => document.activeElement.textContent), "Sí, cambiar");
    await p.click("text=No cambiar");
    assert.ok(!(await visible(p, ".mod-confirmar")));
    // Choosing the mode already chosen sends nothing.
    await p.click('[data-modalidad="mesa"]');
    assert.strictEqual(posts.length, 1);
    await p.click('[data-modalidad="mostrador"]');
    await p.click("text=Sí, cambiar");
    await p.waitForFunction(() => document.querySelector('[data-modalidad="mostrador"]').getAttribute("aria-checked") === "true");
    assert.deepStrictEqual(posts.map((x) => x.cuerpo.modalidad_atencion), ["mesa", "mostrador"]);
    assert.strictEqual(guardada(), "mostrador");
    assert.deepStrictEqual(await marcadas(p), [["mostrador", "true", true], ["mesa", "false", false]]);

    // Towards «En mesa» the other notice.
    await p.click('[data-modalidad="mesa"]');
    assert.strictEqual(await texto(p, ".mod-confirmar-texto"), "Vas a pasar a «En mesa». Desde ahora un mozo tiene que confirmar " +
      "cada entrega; hasta que lo haga, las cuentas quedan abiertas. Lo que ya figura entregado queda entregado.");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una lectura fallida no ofrece tarjetas; una escritura perdida no marca nada y se reenvía", async () => {
    let caidas = 1;
    const p = await abrir(null, null, (pag) => pag.route("**/api/config", (r) =>
      (r.request().method() === "GET" && caidas-- > 0 ? r.abort("connectionreset") : r.continue())));
    assert.strictEqual(await p.evaluate(() => document.querySelectorAll("[data-modalidad]").length), 0);
    assert.strictEqual(await texto(p, "#modalidadEstado"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora " +
      "abierto? No se puede elegir hasta poder leer cómo atiende tu local.");
    await p.click("#modalidadReintentar");
    await p.waitForSelector("[data-modalidad]");
    assert.ok(!(await visible(p, "#modalidadReintentar")));
    assert.deepStrictEqual((await marcadas(p)).map((x) => x[1]), guardada() === "mostrador" ? ["true", "false"] : ["false", "true"]);

    // The answer to the change is lost: nothing marked, the connection notice; sent again, it holds.
    const antes = guardada();
    const otra = antes === "mostrador" ? "mesa" : "mostrador";
    await perderRespuestas(p, "**/api/config", 1, "POST");
    await p.click(`[data-modalidad="${otra}"]`);
    await p.click("text=Sí, cambiar");
    await p.waitForFunction(() => document.getElementById("modalidadEstado").hasAttribute("data-error"));
    assert.strictEqual(await texto(p, "#modalidadEstado"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora " +
      "abierto? No se guardó: probá de nuevo.");
    assert.ok(await visible(p, "#avisoSistema[open]"));
    assert.strictEqual(await p.getAttribute("#avisoSistema", "data-tipo"), "conexion");
    assert.strictEqual((await marcadas(p)).find((x) => x[0] === otra)[1], "false");
    await p.click("#avisoSistemaCerrar");
    await p.click(`[data-modalidad="${otra}"]`);
    await p.click("text=Sí, cambiar");
    await p.waitForFunction((o) => document.querySelector(`[data-modalidad="${o}"]`).getAttribute("aria-checked") === "true", otra);
    assert.strictEqual(guardada(), otra);
    await p.context().close();

    // A cajero reads the mode but the server refuses the change.
    const cajero = await l.persona("Cami", "cajero");
    const c = await abrir(cajero, "cajero");
    await c.click(`[data-modalidad="${antes}"]`);
    await c.click("text=Sí, cambiar");
    await c.waitForFunction(() => document.getElementById("modalidadEstado").hasAttribute("data-error"));
    assert.strictEqual(await texto(c, "#modalidadEstado"), "requiere rol: admin No se guardó: probá de nuevo.");
    assert.strictEqual(guardada(), otra);
    await c.context().close();
  });
});

describe("formas de cobro", () => {
  async function abrir(antes) {
    const p = await l.conSesion(l.admin, "admin", "/asistente/cobros", { antes });
    await p.waitForFunction(() => !document.getElementById("cobrosAgregar").disabled ||
                                  !document.getElementById("cobrosReintentar").hidden);
    return p;
  }
  const filas = (p) => p.evaluate(() => Array.from(document.querySelectorAll("#cobrosFilas .as-cobro"), (f) => ({
    cuenta: f.getAttribute("data-cuenta"),
    nombre: (f.querySelector(".as-cobro-nombre strong") || {}).textContent,
    activa: f.querySelector(".as-interruptor").getAttribute("aria-checked"),
    fija: f.querySelector(".as-interruptor").disabled,
    comision: f.querySelector(".as-cobro-comision") ? f.querySelector(".as-cobro-comision").value : null,
    dias: f.querySelector(".as-cobro-dias") ? f.querySelector(".as-cobro-dias").value : null,
    aviso: f.querySelector(".as-cobro-aviso").hidden ? "" : f.querySelector(".as-cobro-aviso").textContent,
    mal: !!f.querySelector(".as-mal"),
  })));
  const fila = (id) => `#cobrosFilas [data-cuenta="${id}"]`;
  const cuenta = (id) => sql(l.servidor, "SELECT activo, IFNULL(comision_porcentaje, 'NULL'), " +
    "IFNULL(dias_liquidacion, 'NULL'), configuracion_confirmada FROM cuentas_financieras WHERE id = " + id);
  // Typed, then left with Tab: the browser's own change event.
  async function escribir(p, selector, valor) {
    await p.fill(selector, valor);
    await p.press(selector, "Tab");
  }
  const esperarAviso = (p, id, t) => p.waitForFunction(([s, t]) => document.querySelector(s + " .as-cobro-aviso").textContent === t,
    [fila(id), t]);

  it("las cuatro de fábrica en orden, cada campo guardado al cambiar, los días enteros", async () => {
    const p = await abrir();
    const puts = anotar(p, "PUT", /^\/api\/admin\/cuentas\/\d+$/);
    const mias = await filas(p);
    const servidor = (await l.api("/api/admin/cuentas?incluir_inactivas=1", undefined, l.admin)).datos;
    const porId = new Map(servidor.map((c) => [String(c.id), c]));
    assert.deepStrictEqual(mias.map((f) => porId.get(f.cuenta).nombre),
      ["Efectivo", "Transferencia", "Tarjeta de débito", "Tarjeta de crédito"]);
    assert.deepStrictEqual(mias.map((f) => f.nombre), mias.map((f) => porId.get(f.cuenta).nombre));
    const [efectivo, transferencia, debito, credito] = mias;
    assert.deepStrictEqual([efectivo.fija, efectivo.activa, efectivo.comision], [true, "true", null]);
    assert.strictEqual(await p.evaluate((s) => Array.from(document.querySelectorAll(s + " .as-nota"), (n) => n.textContent).join("|"),
      fila(efectivo.cuenta)), "Siempre activo: sin efectivo no se puede abrir la caja.|No se pregunta|No se pregunta");
    assert.deepStrictEqual([transferencia.comision, transferencia.dias, credito.comision, credito.dias], ["0", "0", "", ""]);
    assert.strictEqual(await p.getAttribute(fila(credito.cuenta) + " .as-cobro-comision", "placeholder"), "Falta configurar");
    assert.strictEqual(await texto(p, ".as-aviso"), "Ya vienen cargadas: apagá las que no usás. Mientras la comisión de la " +
      "tarjeta no esté cargada,\n    Análisis muestra una ganancia más alta de la real; podés cargarla ahora o después. Lo que " +
      "no sepas, dejalo vacío:\n    queda «Falta configurar» y no se descuenta nada.");

    await escribir(p, fila(credito.cuenta) + " .as-cobro-comision", "2,5");
    await esperarAviso(p, credito.cuenta, "Guardado.");
    assert.deepStrictEqual(puts, [{ ruta: "/api/admin/cuentas/" + credito.cuenta,
      cuerpo: { configuracion_confirmada: true, comision_porcentaje: 0.025, dias_liquidacion: null } }]);
    assert.strictEqual(cuenta(credito.cuenta), "1|0.025|NULL|1");
    assert.strictEqual(porId.get(credito.cuenta).configuracion_confirmada, 0);

    // Days in whole numbers, or nothing is sent; a thousands dot is a thousands dot.
    await escribir(p, fila(credito.cuenta) + " .as-cobro-dias", "1,5");
    await esperarAviso(p, credito.cuenta, "Los días se escriben con un número entero (0 si llega en el acto).");
    assert.strictEqual(puts.length, 1);
    assert.ok((await filas(p))[3].mal);
    await escribir(p, fila(credito.cuenta) + " .as-cobro-dias", "2");
    await esperarAviso(p, credito.cuenta, "Guardado.");
    assert.deepStrictEqual(puts[1].cuerpo, { configuracion_confirmada: true, comision_porcentaje: 0.025, dias_liquidacion: 2 });
    assert.ok(!(await filas(p))[3].mal);
    // The server's own refusal, next to its row; the stored value stays.
    await escribir(p, fila(debito.cuenta) + " .as-cobro-comision", "150");
    await esperarAviso(p, debito.cuenta, "comision_porcentaje debe estar entre 0 y 1 (ej. 0.22 = 22%)");
    assert.deepStrictEqual(puts[2].cuerpo, { configuracion_confirmada: true, comision_porcentaje: 1.5, dias_liquidacion: null });
    assert.strictEqual(cuenta(debito.cuenta), "1|NULL|NULL|0");
    await escribir(p, fila(debito.cuenta) + " .as-cobro-comision", "");
    await esperarAviso(p, debito.cuenta, "Guardado.");
    assert.strictEqual(cuenta(debito.cuenta), "1|NULL|NULL|1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una forma nueva sin nombre no deja salir; «Volver» confirma lo activo que nadie tocó, no lo apagado", async () => {
    sql(l.servidor, "UPDATE cuentas_financieras SET configuracion_confirmada = 0, comision_porcentaje = NULL, " +
                    "dias_liquidacion = NULL WHERE tipo = 'tarjeta'");
    const p = await abrir();
    const posts = anotar(p, "POST", /^\/api\/admin\/cuentas$/);
    const puts = anotar(p, "PUT", /^\/api\/admin\/cuentas\/\d+$/);
    const [efectivo, transferencia, debito, credito] = (await filas(p)).map((f) => f.cuenta);

    // Switched off here: only after the server said so.
    await p.click(fila(debito) + " .as-interruptor");
    await p.waitForFunction((s) => document.querySelector(s + " .as-interruptor").getAttribute("aria-checked") === "false",
      fila(debito));
    assert.deepStrictEqual(puts.map((x) => x.cuerpo), [{ activo: false }]);
    assert.ok(await p.evaluate((s) => document.querySelector(s + " .as-cobro-comision").disabled, fila(debito)));
    assert.strictEqual(cuenta(debito), "0|NULL|NULL|0");

    await p.click("#cobrosAgregar");
    assert.strictEqual(await p.evaluate(() => document.activeElement.getAttribute("placeholder")), "Ej: PedidosYa");
    await escribir(p, fila("nueva") + " .as-cobro-comision", "3");
    await p.click("#cobrosVolver");
    await esperarAviso(p, "nueva", "Poné un nombre para esta forma de cobro.");
    assert.strictEqual(await texto(p, "#cobrosError"),
      "Hay formas de cobro que no se guardaron: revisá los avisos de arriba antes de seguir.");
    assert.ok(p.url().endsWith("/asistente/cobros"));
    assert.deepStrictEqual(posts, []);
    assert.strictEqual(puts.length, 1);

    await escribir(p, fila("nueva") + " .as-cobro-campo-nombre", "  PedidosYa ");
    await p.waitForSelector("#cobrosFilas .as-cobro:nth-child(5):not([data-cuenta='nueva'])");
    const nueva = (await filas(p))[4];
    assert.strictEqual(nueva.nombre, "PedidosYa");
    assert.deepStrictEqual(posts.map((x) => x.cuerpo),
      [{ nombre: "PedidosYa", tipo: "otro", comision_porcentaje: 0.03, dias_liquidacion: null }]);
    await Promise.all([p.waitForURL("**/puesta-en-marcha"), p.click("#cobrosVolver")]);
    // Efectivo, Transferencia and Crédito confirmed as they were; Débito left off and unconfirmed.
    assert.deepStrictEqual(puts.slice(1).map((x) => [x.ruta.split("/").pop(), x.cuerpo]).sort(),
      [efectivo, transferencia, credito].map((id) => [id, { configuracion_confirmada: true }]).sort());
    assert.deepStrictEqual([efectivo, transferencia, debito, credito, nueva.cuenta].map(cuenta),
      ["1|0.0|0|1", "1|0.0|0|1", "0|NULL|NULL|0", "1|NULL|NULL|1", "1|0.03|NULL|1"]);
    await p.context().close();
  });

  it("una escritura cuya respuesta se pierde se reenvía sin duplicar; la lista caída se reintenta", async () => {
    let caidas = 1;
    const p = await abrir((pag) => pag.route("**/api/admin/cuentas?incluir_inactivas=1", (r) =>
      (caidas-- > 0 ? r.abort("connectionreset") : r.continue())));
    assert.strictEqual(await texto(p, "#cobrosEstado"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.ok(await p.evaluate(() => document.getElementById("cobrosAgregar").disabled));
    await p.click("#cobrosReintentar");
    await p.waitForFunction(() => !document.getElementById("cobrosAgregar").disabled);
    const credito = (await filas(p))[3].cuenta;

    // An edit whose answer is lost: the row says so and stays bad; the next change sends again.
    await perderRespuestas(p, "**/api/admin/cuentas/" + credito, 1);
    await escribir(p, fila(credito) + " .as-cobro-comision", "4");
    await esperarAviso(p, credito, "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(cuenta(credito), "1|0.04|NULL|1");
    await escribir(p, fila(credito) + " .as-cobro-comision", "4,5");
    await esperarAviso(p, credito, "Guardado.");
    assert.strictEqual(cuenta(credito), "1|0.045|NULL|1");

    // A creation whose answer is lost is found again, not made twice.
    const antes = Number(sql(l.servidor, "SELECT COUNT(*) FROM cuentas_financieras"));
    await perderRespuestas(p, "**/api/admin/cuentas", 1, "POST");
    await p.click("#cobrosAgregar");
    await escribir(p, fila("nueva") + " .as-cobro-campo-nombre", "Bancard QR");
    await p.waitForSelector("#cobrosFilas .as-cobro:last-child:not([data-cuenta='nueva'])");
    const creada = (await filas(p)).pop();
    assert.deepStrictEqual([creada.nombre, creada.aviso], ["Bancard QR", "Guardado."]);
    assert.strictEqual(sql(l.servidor, "SELECT id FROM cuentas_financieras WHERE nombre = 'Bancard QR'"), creada.cuenta);
    await escribir(p, fila(creada.cuenta) + " .as-cobro-dias", "2");
    await esperarAviso(p, creada.cuenta, "Guardado.");
    assert.strictEqual(Number(sql(l.servidor, "SELECT COUNT(*) FROM cuentas_financieras")), antes + 1);

    // One row's writes never overlap: an edit typed while its creation is
    // on the way goes to the account that creation made.
    await p.route("**/api/admin/cuentas", async (r) => {
      if (r.request().method() !== "POST") return r.continue();
      await new Promise((listo) => setTimeout(listo, 400));
      return r.continue();
    });
    const puts = anotar(p, "PUT", /^\/api\/admin\/cuentas\/\d+$/);
    await p.click("#cobrosAgregar");
    await escribir(p, fila("nueva") + " .as-cobro-campo-nombre", "Giros");
    await escribir(p, fila("nueva") + " .as-cobro-dias", "3");
    await p.waitForFunction(() => document.querySelector("#cobrosFilas .as-cobro:last-child .as-cobro-aviso").textContent ===
      "Guardado." && document.querySelector("#cobrosFilas .as-cobro:last-child").getAttribute("data-cuenta") !== "nueva");
    await p.waitForLoadState("networkidle");
    const giros = sql(l.servidor, "SELECT id FROM cuentas_financieras WHERE nombre = 'Giros'");
    assert.deepStrictEqual(puts.map((x) => [x.ruta, x.cuerpo]), [["/api/admin/cuentas/" + giros,
      { configuracion_confirmada: true, comision_porcentaje: null, dias_liquidacion: 3 }]]);
    assert.strictEqual(cuenta(giros), "1|NULL|3|1");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una cuenta de efectivo apagada se puede prender acá; prendida, no se apaga", async () => {
    sql(l.servidor, "INSERT INTO cuentas_financieras (nombre, tipo, metodo_pago, activo) VALUES ('Caja 2', 'efectivo', 'efectivo', 0)");
    const p = await abrir();
    const caja2 = sql(l.servidor, "SELECT id FROM cuentas_financieras WHERE nombre = 'Caja 2'");
    // Both cash accounts first, in the server's order between them.
    const deEfectivo = (await l.api("/api/admin/cuentas?incluir_inactivas=1", undefined, l.admin)).datos
      .filter((c) => c.tipo === "efectivo").map((c) => [c.nombre, c.activo ? "true" : "false", !!c.activo]);
    assert.deepStrictEqual((await filas(p)).slice(0, 2).map((f) => [f.nombre, f.activa, f.fija]), deEfectivo);
    assert.deepStrictEqual(deEfectivo.map((c) => c[0]).sort(), ["Caja 2", "Efectivo"]);
    await p.click(fila(caja2) + " .as-interruptor");
    await p.waitForFunction((s) => document.querySelector(s + " .as-interruptor").disabled, fila(caja2));
    assert.strictEqual(cuenta(caja2).split("|")[0], "1");
    await p.context().close();
  });
});

describe("tu equipo", () => {
  async function abrir(antes) {
    const p = await l.conSesion(l.admin, "admin", "/asistente/equipo", { antes });
    await p.waitForFunction(() => document.getElementById("eqEstado").hidden || !document.getElementById("eqReintentar").hidden);
    return p;
  }
  const personas = (p) => p.evaluate(() => Array.from(document.querySelectorAll("#eqLista .as-persona"), (li) => [
    li.querySelector(".as-inicial").textContent, li.querySelector(".as-persona-nombre").textContent,
    li.querySelector(".as-persona-pantallas").textContent, !!li.querySelector("button")]));
  const elegidas = (p) => p.evaluate(() => Array.from(document.querySelectorAll("#eqPantallas [aria-pressed=true]"),
    (b) => b.getAttribute("data-rol")));

  it("vos primero y sin «Quitar»; se crea con las pantallas en su orden, y se quita confirmando", async () => {
    sql(l.servidor, "UPDATE usuarios SET activo = 0 WHERE nombre <> 'admin'");
    const p = await abrir();
    const posts = anotar(p, "POST", /^\/api\/usuarios$/);
    assert.deepStrictEqual(await personas(p), [["a", "admin · vos", "Administración", false]]);
    assert.strictEqual(await texto(p, "#eqCuenta"), "1 persona");
    assert.ok(await visible(p, "#eqSolo"));
    assert.strictEqual(await texto(p, "#eqSolo"), "Todavía no sumaste a nadie. Con tu usuario podés operar todo el primer día.");
    assert.deepStrictEqual(await elegidas(p), ["mozo"]);

    await p.click("#eqMostrar");
    assert.deepStrictEqual([await p.getAttribute("#eqClave", "type"), await texto(p, "#eqMostrar"),
                            await p.getAttribute("#eqMostrar", "aria-pressed")], ["text", "Ocultar", "true"]);
    await p.click('[data-atajo="gerencia"]');
    assert.deepStrictEqual(await elegidas(p), ["gerencia"]);
    await p.click('[data-rol="admin"]');
    await p.click('[data-rol="cajero"]');
    await p.fill("#eqNombre", "  luz ");
    await p.fill("#eqClave", " Clave2 ");
    await p.click("#eqCrear");
    await p.waitForFunction(() => document.querySelectorAll("#eqLista .as-persona").length === 2);
    assert.deepStrictEqual(posts.map((x) => x.cuerpo), [{ nombre: "luz", pin: "Clave2", roles: ["cajero", "gerencia", "admin"] }]);
    const usuarios = (await l.api("/api/admin/usuarios", undefined, l.admin)).datos;
    const luz = usuarios.find((u) => u.nombre === "luz");
    assert.deepStrictEqual(luz.roles.slice().sort(), ["admin", "cajero", "gerencia"]);
    const nombres = { mozo: "Salón", cajero: "Caja", produccion: "Producción", gerencia: "Gerencia", admin: "Administración" };
    assert.deepStrictEqual((await personas(p))[1], ["l", "luz", luz.roles.map((r) => nombres[r]).join(" · "), true]);
    assert.strictEqual(await texto(p, "#eqCuenta"), "2 personas");
    assert.ok(!(await visible(p, "#eqSolo")));
    assert.deepStrictEqual([await p.inputValue("#eqNombre"), await p.inputValue("#eqClave")], ["", ""]);
    assert.deepStrictEqual(await elegidas(p), ["mozo"]);

    // The server's rules, the server's words.
    await p.fill("#eqNombre", "luz");
    await p.fill("#eqClave", "Clave2");
    await p.click("#eqCrear");
    await p.waitForFunction(() => !document.getElementById("eqError").hidden);
    assert.match(await texto(p, "#eqError"), /^Ya hay alguien activo que se llama 'luz'/);
    assert.ok(!(await p.evaluate(() => document.getElementById("eqCrear").disabled)));

    let pregunta = null;
    p.once("dialog", (d) => { pregunta = d.message(); d.accept(); });
    await p.click(`[data-usuario="${luz.id}"] button`);
    await p.waitForFunction(() => document.querySelectorAll("#eqLista .as-persona").length === 1);
    assert.strictEqual(pregunta, "¿Quitar a luz de tu equipo? Ya no puede entrar y se le cierran las sesiones abiertas. " +
      "Su historia (ventas, cierres) queda, y la podés reactivar desde Local › Personal.");
    assert.strictEqual(sql(l.servidor, "SELECT activo FROM usuarios WHERE id = " + luz.id), "0");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una alta cuya respuesta se pierde aparece en la lista; reenviada, el servidor dice que ya está", async () => {
    let caidas = 1;
    const p = await abrir((pag) => pag.route("**/api/admin/usuarios", (r) =>
      (caidas-- > 0 ? r.abort("connectionreset") : r.continue())));
    assert.strictEqual(await texto(p, "#eqEstado"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.deepStrictEqual(await personas(p), []);
    await p.click("#eqReintentar");
    await p.waitForFunction(() => document.querySelectorAll("#eqLista .as-persona").length > 0);

    await perderRespuestas(p, "**/api/usuarios", 1, "POST");
    await p.fill("#eqNombre", "Mora");
    await p.fill("#eqClave", "Clave3");
    await p.click("#eqCrear");
    await p.waitForFunction(() => Array.from(document.querySelectorAll(".as-persona-nombre"), (n) => n.textContent).includes("Mora"));
    assert.strictEqual(await texto(p, "#eqError"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    await p.click("#eqCrear");
    await p.waitForFunction(() => /^Ya hay alguien activo que se llama 'Mora'/.test(document.getElementById("eqError").textContent));
    assert.strictEqual(sql(l.servidor, "SELECT COUNT(*) FROM usuarios WHERE nombre = 'Mora'"), "1");
    // A removal whose answer is lost says so in the panel; asked again, it holds.
    const mora = sql(l.servidor, "SELECT id FROM usuarios WHERE nombre = 'Mora'");
    await perderRespuestas(p, "**/api/usuarios/" + mora, 1);
    p.on("dialog", (d) => d.accept());
    await p.click(`[data-usuario="${mora}"] button`);
    await p.waitForFunction(() => !document.getElementById("eqPanelError").hidden);
    assert.strictEqual(await texto(p, "#eqPanelError"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(sql(l.servidor, "SELECT activo FROM usuarios WHERE id = " + mora), "0");
    await p.click(`[data-usuario="${mora}"] button`);
    await p.waitForFunction((id) => !document.querySelector(`[data-usuario="${id}"]`), mora);
    assert.ok(!(await visible(p, "#eqPanelError")));
    await p.context().close();
  });
});
