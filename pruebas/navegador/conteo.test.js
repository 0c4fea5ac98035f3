// The stock-count screen /conteo in Debian's chromium against velmo-rs on
// its own folder and port: its login door, resuming or starting a count,
// the sheet against the count routes and the database, lost answers and
// their resends, and sending the count for review.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const velmora = require("./velmora");
const personal = require("./personal");
const { pc } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (texto) => velmora.sql(l.servidor, texto);

const texto = async (p, s) => (await p.textContent(s)).trim();
const visible = (p, s) => p.locator(s).isVisible();
const esperar = (p, fn, arg) => p.waitForFunction(fn, arg, { polling: 20, timeout: 10000 });
const mensaje = (p) => texto(p, "#mensajeConteo");
const campo = (id) => 'input[data-linea="' + id + '"]';
const mensajeDe = (id) => '[data-mensaje-linea="' + id + '"]';
const estadoDe = (p, id) => p.getAttribute(campo(id), "data-estado");
const ENVIAR = "¿Mandás el conteo a revisión? Después ya no se puede cambiar.";

// A page of its own on `ruta` with the session of `token` (personal.js).
const abrir = (token, rol, ruta = "/conteo", antes) => l.conSesion(token, rol, ruta, { antes });

// The lines of a count as the sheet route answers them to its counter.
async function planilla(id, token) {
  const r = await api("/api/conteo/" + id + "/lineas", undefined, token);
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos;
}

// A count of a new person, opened through the route, and the page on it.
async function conConteo(nombre, rol = "mozo", antes) {
  const token = await l.persona(nombre, rol);
  const r = await api("/api/conteo", {}, token);
  assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
  const id = r.datos.id_sesion;
  const p = await abrir(token, rol, "/conteo?sesion=" + id, antes);
  await p.waitForSelector("#hoja:not([hidden])");
  const lineas = await planilla(id, token);
  const de = (ingrediente) => lineas.find((x) => x.ingrediente === ingrediente).id_linea;
  return { p, id, token, lineas, de };
}

// The bodies the page posts to lines, in order.
function posteos(p) {
  const r = [];
  p.on("request", (q) => {
    const m = /\/api\/conteo\/\d+\/linea\/(\d+)$/.exec(new URL(q.url()).pathname);
    if (m) r.push([Number(m[1]), q.postDataJSON()]);
  });
  return r;
}

// Types into a line and leaves it, as a person tabbing to the next one.
async function escribir(p, id, valor) {
  await p.fill(campo(id), valor);
  await p.press(campo(id), "Tab");
}

const observada = (idLinea) => sql("SELECT cantidad_observada_base FROM conteos_linea WHERE id = " + idLinea);

describe("la puerta de la pantalla", () => {
  it("se sirve sobre el marco; sin sesión pide entrar acá y un mozo llega a su conteo", async () => {
    const r = await api("/conteo");
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.tipo, "text/html; charset=utf-8");
    assert.match(r.datos, /<title>Conteo de stock — Velmo-lab<\/title>/);
    assert.match(r.datos, /<dialog id="dialogoConfirmar"/);
    assert.match(r.datos, /<dialog id="avisoSistema"/);

    await l.persona("Mora", "mozo");
    const p = await abrir(null, null);
    const ingresos = [];
    p.on("request", (q) => { if (q.url().endsWith("/api/login")) ingresos.push(q.postDataJSON()); });
    assert.ok(await visible(p, "#ingreso"));
    assert.ok(!(await visible(p, "#inicio")) && !(await visible(p, "#hoja")));
    assert.deepStrictEqual([await texto(p, "#tituloIngreso"), await texto(p, "label[for=ingresoNombre]"),
      await texto(p, "label[for=ingresoPin]"), await texto(p, "#ingresoEntrar")],
    ["Entrá para contar", "Usuario", "Contraseña", "Entrar"]);

    await p.fill("#ingresoNombre", "Mora");
    await p.fill("#ingresoPin", "mala");
    await p.click("#ingresoEntrar");
    await esperar(p, () => document.getElementById("ingresoError").textContent !== "");
    assert.notStrictEqual(await texto(p, "#ingresoError"), "Error", "the server's own sentence");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    assert.ok(await visible(p, "#inicio"));
    assert.ok(!(await visible(p, "#ingreso")));
    assert.deepStrictEqual(ingresos, [{ nombre: "Mora", pin: "mala" }, { nombre: "Mora", pin: "Clave1" }]);
    assert.strictEqual(p.url(), l.servidor.url + "/conteo", "no move to /login");
    assert.deepStrictEqual(await p.evaluate(() => [localStorage.getItem("velmo_rol"), localStorage.getItem("velmo_pantalla")]),
      ["mozo", null]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("con dos roles pregunta con cuál entra y la sesión queda en el elegido", async () => {
    const alta = await api("/api/usuarios", { nombre: "Dora", roles: ["mozo", "cajero"], pin: "Clave1" }, l.admin);
    assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
    const p = await abrir(null, null);
    await p.fill("#ingresoNombre", "Dora");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pickerRolSel");
    assert.strictEqual(await texto(p, "label[for=pickerRolSel]"), "¿Con qué rol entrás?");
    assert.strictEqual(await texto(p, "#ingresoError"), "Elegí con qué rol entrás y tocá Entrar.");
    assert.deepStrictEqual(await p.$$eval("#pickerRolSel option", (o) => o.map((x) => [x.value, x.textContent])),
      [["cajero", "Cajero"], ["mozo", "Mozo"]]);
    await p.selectOption("#pickerRolSel", "cajero");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_rol")), "cajero");
    assert.strictEqual(sql("SELECT group_concat(rol_elegido) FROM sesiones_usuario WHERE id_usuario = " +
      "(SELECT id FROM usuarios WHERE nombre = 'Dora')"), "cajero", "one session, in the role chosen");
    await p.context().close();
  });

  it("un administrador que entra acá no queda mandado al conteo desde las otras pantallas", async () => {
    const p = await abrir(null, null);
    await p.fill("#ingresoNombre", "admin");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    await p.goto(l.servidor.url + "/cajero");
    await p.waitForLoadState("load");
    assert.strictEqual(p.url(), l.servidor.url + "/cajero");
    await p.context().close();
  });

  it("producción no cuenta: lo dice sin pedir estación, y a quien también tiene otro rol le ofrece sólo ése", async () => {
    const SOLO_ELLOS = "El conteo lo hacen mozo, cajero, gerencia o admin.";
    const alta = async (nombre, roles) => {
      const r = await api("/api/usuarios", { nombre, roles, pin: "Clave1" }, l.admin);
      assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    };
    const sesiones = (nombre) => sql("SELECT count(*) FROM sesiones_usuario s JOIN usuarios u ON u.id = s.id_usuario " +
                                     "WHERE u.nombre = '" + nombre + "'");
    await alta("Coci", ["produccion"]);
    await alta("Pepa", ["mozo", "produccion"]);
    const activas = (await api("/api/admin/estaciones", undefined, l.admin)).datos.filter((e) => e.activo === 1).length;
    for (let n = activas; n < 2; n++) {
      const e = await api("/api/admin/estaciones", { nombre_interno: "Plancha " + n }, l.admin);
      assert.strictEqual(e.estado, 201, JSON.stringify(e.datos));
    }
    // With two stations the login would ask for one; with a single one it
    // would open a cook's session. Neither is offered, and no session stays.
    const p = await abrir(null, null, "/conteo", pc);
    const conteos = [];
    p.on("request", (q) => { if (new URL(q.url()).pathname.startsWith("/api/conteo")) conteos.push(q.url()); });
    for (const estaciones of [2, 1]) {
      if (estaciones === 1) {
        const todas = (await api("/api/admin/estaciones", undefined, l.admin)).datos.filter((e) => e.activo === 1);
        for (const e of todas.slice(1)) assert.strictEqual((await api("/api/admin/estaciones/" + e.id, undefined, l.admin, "DELETE")).estado, 200);
      }
      await p.fill("#ingresoNombre", "Coci");
      await p.fill("#ingresoPin", "Clave1");
      await p.evaluate(() => { document.getElementById("ingresoError").textContent = ""; });
      await p.click("#ingresoEntrar");
      await esperar(p, () => document.getElementById("ingresoError").textContent !== "");
      assert.strictEqual(await texto(p, "#ingresoError"), SOLO_ELLOS, estaciones + " estación(es)");
      assert.strictEqual(await p.locator("#pickerRolSel").count(), 0);
      assert.ok(await visible(p, "#ingreso"));
      assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_token")), null);
      let n;
      for (let i = 0; i < 100 && (n = sesiones("Coci")) !== "0"; i++) await new Promise((x) => setTimeout(x, 20));
      assert.strictEqual(n, "0", "the server forgot the cook's session");
    }
    // Two roles: the choice offers the one that counts, and it counts.
    await p.fill("#ingresoNombre", "Pepa");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pickerRolSel");
    assert.deepStrictEqual(await p.$$eval("#pickerRolSel option", (o) => o.map((x) => [x.value, x.textContent])), [["mozo", "Mozo"]]);
    assert.strictEqual(conteos.length, 0);
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    assert.strictEqual(sql("SELECT group_concat(rol_elegido) FROM sesiones_usuario s JOIN usuarios u ON u.id = s.id_usuario " +
                           "WHERE u.nombre = 'Pepa'"), "mozo");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();

    // A cook's session kept on this device (the station screen's) is left
    // alone: the screen says who counts and offers its door.
    const cocinero = await l.persona("Prodi", "produccion");
    // Listened to from before the page loads, so that what it asks on
    // loading is seen.
    const pedidos = [];
    const q = await abrir(cocinero, "produccion", "/conteo", async (x) => {
      await pc(x);
      x.on("request", (r) => { if (new URL(r.url()).pathname.startsWith("/api/conteo")) pedidos.push(r.url()); });
    });
    await q.waitForSelector("#ingreso:not([hidden])");
    assert.strictEqual(await mensaje(q), SOLO_ELLOS);
    assert.ok(!(await visible(q, "#inicio")) && !(await visible(q, "#hoja")));
    assert.strictEqual(await q.evaluate(() => localStorage.getItem("velmo_token")), cocinero);
    assert.strictEqual((await api("/api/mi-estacion", undefined, cocinero)).estado, 200, "the cook's session still works");
    assert.deepStrictEqual(pedidos, []);
    await q.context().close();
  });

  it("Salir cierra la sesión en el servidor y vuelve al formulario", async () => {
    const token = await l.persona("Sali", "mozo");
    const p = await abrir(token, "mozo");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    await p.click("#btnSalir");
    assert.ok(await visible(p, "#ingreso"));
    assert.ok(!(await visible(p, "#btnSalir")));
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_token")), null);
    let r;
    for (let i = 0; i < 100 && (r = await api("/api/conteo/en-curso", undefined, token)).estado !== 401; i++) {
      await new Promise((x) => setTimeout(x, 20));
    }
    assert.strictEqual(r.estado, 401, "the server forgot the session");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

// Ingredients written straight into the database: a count covers the active
// ones, in their names' order without regard to case. Each group of tests
// that needs them asks first (root hooks do not wait for one another).
let ingredientes = null;
function conIngredientes() {
  if (!ingredientes) {
    ingredientes = Promise.resolve().then(() => sql(
      "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_base, activo) VALUES " +
      "('Café', 'cafe', 'kg', 2000000, 1), ('azúcar', 'azucar', 'kg', 0, 1), ('Huevos', 'huevos', 'unidad', 30, 1), " +
      "('Leche', 'leche', 'litro', 0, 1), ('<b>Sal</b>', 'sal', 'g', 500, 1), ('Viejo', 'viejo', 'kg', 0, 0)"));
  }
  return ingredientes;
}

describe("el conteo", () => {
  before(conIngredientes);

  it("retoma el conteo abierto sin entrada nueva en el historial; Empezar espera la respuesta", async () => {
    const token = await l.persona("Reto", "mozo");
    const abierto = await api("/api/conteo", {}, token);
    assert.strictEqual(abierto.estado, 201);
    const id = abierto.datos.id_sesion;
    let soltar, pedida;
    const suelta = new Promise((r) => { soltar = r; });
    const vista = new Promise((r) => { pedida = r; });
    const p = await abrir(token, "mozo", "/conteo", (q) => q.route("**/api/conteo/en-curso", async (r) => {
      pedida();
      await suelta;
      await r.continue();
    }));
    await vista;
    assert.ok(await p.locator("#btnEmpezar").isDisabled(), "disabled while the question is pending");
    const historia = await p.evaluate(() => history.length);
    soltar();
    await p.waitForURL(l.servidor.url + "/conteo?sesion=" + id);
    await p.waitForSelector("#hoja:not([hidden])");
    assert.strictEqual(await p.evaluate(() => history.length), historia);
    assert.strictEqual(await texto(p, "#tituloHoja"), "Conteo #" + id);
    assert.ok(!(await visible(p, "#inicio")));
    assert.strictEqual(Number(sql("SELECT count(*) FROM conteos_sesion WHERE id_usuario_conteo = " +
      "(SELECT id FROM usuarios WHERE nombre = 'Reto')")), 1);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("empieza con su nota: una línea por ingrediente activo, en el orden y con los nombres del servidor", async () => {
    const token = await l.persona("Noe", "cajero");
    const p = await abrir(token, "cajero");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    assert.strictEqual(await texto(p, "#tituloInicio"), "Empezá un conteo");
    const historia = await p.evaluate(() => history.length);
    await p.fill("#notaConteo", "noche");
    await p.click("#btnEmpezar");
    await p.waitForURL(/\/conteo\?sesion=\d+$/);
    const id = Number(new URL(p.url()).searchParams.get("sesion"));
    await p.waitForSelector("#hoja:not([hidden])");
    assert.strictEqual(await p.evaluate(() => history.length), historia);
    assert.strictEqual(sql("SELECT estado || '|' || nota FROM conteos_sesion WHERE id = " + id), "en_curso|noche");
    assert.strictEqual(sql("SELECT count(*) FROM conteos_linea WHERE id_sesion = " + id),
      sql("SELECT count(*) FROM ingredientes WHERE activo = 1"));

    const lineas = await planilla(id, token);
    const vistas = await p.$$eval("#planilla li", (es) => es.map((e) => {
      const c = e.querySelector("input");
      return { id_linea: Number(c.getAttribute("data-linea")), ingrediente: e.querySelector("label").textContent,
        unidad_medida: c.getAttribute("data-unidad"), valor: c.value, teclado: c.inputMode,
        etiquetaDe: e.querySelector("label").htmlFor === c.id };
    }));
    assert.deepStrictEqual(vistas, lineas.map((x) => ({ id_linea: x.id_linea, ingrediente: x.ingrediente,
      unidad_medida: x.unidad_medida, valor: "", teclado: x.unidad_medida === "unidad" ? "numeric" : "decimal", etiquetaDe: true })));
    assert.deepStrictEqual(lineas.map((x) => x.ingrediente), ["<b>Sal</b>", "azúcar", "Café", "Huevos", "Leche"]);
    assert.strictEqual(await p.locator("#planilla b").count(), 0, "a name is text, never markup");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("cada línea se guarda al dejarla como texto decimal; lo ambiguo se pregunta y lo que no se lee no sale", async () => {
    const { p, id, token, de } = await conConteo("Lina");
    const enviados = posteos(p);
    const preguntas = [];
    const respuestasDialogo = [];
    p.on("dialog", (d) => {
      preguntas.push(d.message());
      return respuestasDialogo.shift() ? d.accept() : d.dismiss();
    });
    const cafe = de("Café"), azucar = de("azúcar"), huevos = de("Huevos"), leche = de("Leche");

    await escribir(p, cafe, "1,5");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(cafe));
    assert.deepStrictEqual(enviados, [[cafe, { cantidad: "1.5" }]]);
    assert.strictEqual(observada(cafe), "1500000");
    assert.strictEqual(await texto(p, mensajeDe(cafe)), "Guardado");
    assert.strictEqual((await planilla(id, token)).find((x) => x.id_linea === cafe).cantidad_observada, 1.5);

    // "1.500" in kg: the frame asks one reading at a time.
    respuestasDialogo.push(false, true);
    await escribir(p, azucar, "1.500");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(azucar));
    assert.deepStrictEqual(preguntas, ["«1.500»: ¿son 1,5 kg?", "«1.500»: ¿son 1500 kg?"]);
    assert.deepStrictEqual(enviados[1], [azucar, { cantidad: "1500" }]);
    assert.strictEqual(observada(azucar), "1500000000");
    assert.strictEqual(await p.inputValue(campo(azucar)), "1500", "the field shows what the server keeps");
    // Declining both readings posts nothing.
    respuestasDialogo.push(false, false);
    await escribir(p, azucar, "2.500");
    assert.strictEqual(await estadoDe(p, azucar), "error");
    assert.strictEqual(await texto(p, mensajeDe(azucar)), "Escribí los decimales con coma (1,5) y los miles sin punto (1500).");

    // Read by the frame and refused on the line, with nothing posted.
    for (const [linea, escrito, error] of [
      [huevos, "2,5", "En unidad se cuenta entero: sin coma ni decimales."],
      [leche, "-1", "«-1» no es una cantidad: sólo números, en positivo."],
    ]) {
      await escribir(p, linea, escrito);
      assert.strictEqual(await estadoDe(p, linea), "error");
      assert.strictEqual(await texto(p, mensajeDe(linea)), error);
    }
    // The server's own refusal reaches the line as the route answers it.
    const rechazo = await api("/api/conteo/" + id + "/linea/" + leche, { cantidad: "1.1234567" }, token);
    assert.strictEqual(rechazo.estado, 400);
    assert.match(rechazo.datos.error, /^La cantidad contada/);
    await escribir(p, leche, "1,1234567");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "error" &&
      document.querySelector(s).value === "1,1234567", campo(leche));
    await esperar(p, (s) => document.querySelector(s).textContent !== "Guardando…", mensajeDe(leche));
    assert.strictEqual(await texto(p, mensajeDe(leche)), rechazo.datos.error);

    await escribir(p, huevos, "12");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(huevos));
    assert.strictEqual(observada(huevos), "12000");
    // An empty field sends nothing and says what stays saved.
    await escribir(p, cafe, "");
    assert.strictEqual(await texto(p, mensajeDe(cafe)), "Vacío no se guarda: queda lo último guardado, 1,5 kg.");
    assert.strictEqual(await estadoDe(p, cafe), null);
    assert.strictEqual(observada(cafe), "1500000");
    assert.deepStrictEqual(enviados, [[cafe, { cantidad: "1.5" }], [azucar, { cantidad: "1500" }],
      [leche, { cantidad: "1.1234567" }], [huevos, { cantidad: "12" }]]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("sólo vale la última respuesta de una línea, y la que se pierde se reenvía", async () => {
    let soltar = null;
    let perder = 0;
    const { p, de } = await conConteo("Ulti", "mozo", (q) => q.route(/\/api\/conteo\/\d+\/linea\/\d+$/, async (r) => {
      if (soltar === null) {
        // The first answer waits until the test lets it go.
        await new Promise((x) => { soltar = x; });
        return r.continue();
      }
      if (perder > 0) {
        perder--;
        // The server saves it, but its answer never arrives.
        await r.fetch();
        return r.abort();
      }
      return r.continue();
    }));
    const enviados = posteos(p);
    const cafe = de("Café"), leche = de("Leche");
    await escribir(p, cafe, "1");
    for (let i = 0; i < 250 && soltar === null; i++) await new Promise((x) => setTimeout(x, 20));
    assert.strictEqual(await estadoDe(p, cafe), "guardando");
    await escribir(p, cafe, "2");
    await p.waitForTimeout(100);
    assert.deepStrictEqual(enviados, [[cafe, { cantidad: "1" }]], "one request of a line at a time");
    soltar();
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(cafe));
    assert.deepStrictEqual(enviados, [[cafe, { cantidad: "1" }], [cafe, { cantidad: "2" }]]);
    assert.strictEqual(await p.inputValue(campo(cafe)), "2");
    assert.strictEqual(observada(cafe), "2000000", "the server keeps the last typing");

    perder = 1;
    await escribir(p, leche, "0,75");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "error", campo(leche));
    assert.strictEqual(await texto(p, mensajeDe(leche)),
      "No pude confirmar que se guardó. No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(observada(leche), "750000", "saved although the answer was lost");
    const reintentar = '[data-reintentar="' + leche + '"]';
    assert.ok(await visible(p, reintentar));
    await p.click(reintentar);
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(leche));
    assert.ok(!(await visible(p, reintentar)));
    assert.strictEqual(await texto(p, mensajeDe(leche)), "Guardado");
    assert.strictEqual(observada(leche), "750000");
    assert.deepStrictEqual(enviados.slice(2), [[leche, { cantidad: "0.75" }], [leche, { cantidad: "0.75" }]]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("el conteo de otra persona: el rechazo del servidor, su aviso en pos.log, y el camino al propio", async () => {
    const ajeno = await conConteo("Dueña");
    await ajeno.p.context().close();
    const token = await l.persona("Curioso", "mozo");
    const p = await abrir(token, "mozo", "/conteo?sesion=" + ajeno.id);
    await esperar(p, () => document.getElementById("mensajeConteo").textContent === "No hay ningún conteo tuyo con ese número");
    assert.ok(!(await visible(p, "#hoja")) && !(await visible(p, "#inicio")), "never an empty sheet");
    const yo = sql("SELECT id FROM usuarios WHERE nombre = 'Curioso'");
    const duena = sql("SELECT id FROM usuarios WHERE nombre = 'Dueña'");
    const registro = fs.readFileSync(path.join(l.servidor.carpeta, "data", "pos.log"), "utf8");
    assert.match(registro, new RegExp("WARNING.*planilla de conteo denegada: sesión " + ajeno.id +
      ", la pidió el usuario " + yo + " \\(es del usuario " + duena + "\\)"));
    assert.strictEqual(await texto(p, "#btnReintentar"), "Ir a mi conteo");
    await p.click("#btnReintentar");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    assert.strictEqual(p.url(), l.servidor.url + "/conteo");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una planilla que no llega dice por qué y se pide de nuevo", async () => {
    const token = await l.persona("Sinred", "mozo");
    const id = (await api("/api/conteo", {}, token)).datos.id_sesion;
    let fallas = 1;
    const p = await abrir(token, "mozo", "/conteo?sesion=" + id, (q) => q.route(/\/api\/conteo\/\d+\/lineas$/, (r) => {
      if (fallas-- > 0) return r.fulfill({ status: 500, contentType: "text/html", body: "<p>error</p>" });
      return r.continue();
    }));
    await esperar(p, () => /^No pude traer/.test(document.getElementById("mensajeConteo").textContent));
    assert.strictEqual(await mensaje(p), "No pude traer la planilla del conteo #" + id +
      ". La PC de la caja contestó con un problema (código 500). Probá de nuevo en un momento.");
    assert.ok(!(await visible(p, "#hoja")), "never an empty sheet");
    await p.click("#btnReintentar");
    await p.waitForSelector("#hoja:not([hidden])");
    assert.strictEqual(await mensaje(p), "");
    assert.strictEqual(await p.locator("#planilla li").count(), (await planilla(id, token)).length);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("mandar a revisión", () => {
  before(conIngredientes);

  it("pregunta antes, dice lo que contestó el servidor, deja el conteo en la bandeja y ofrece otro", async () => {
    const { p, id, token, de } = await conConteo("Envia");
    // A second tab still on the count, as a phone left open would be.
    const otra = await abrir(token, "mozo", "/conteo?sesion=" + id);
    await otra.waitForSelector("#hoja:not([hidden])");
    await escribir(p, de("Café"), "3");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(de("Café")));

    await p.click("#btnEnviar");
    await p.waitForSelector("#dialogoConfirmar[open]");
    assert.strictEqual(await texto(p, "#dialogoTitulo"), ENVIAR);
    assert.strictEqual(await texto(p, "#dialogoTexto"), "");
    await p.click("#dialogoConfirmar >> text=Cancelar");
    assert.strictEqual(sql("SELECT estado FROM conteos_sesion WHERE id = " + id), "en_curso");
    assert.ok(await visible(p, "#hoja"));

    await p.click("#btnEnviar");
    await p.waitForSelector("#dialogoConfirmar[open]");
    const respuesta = p.waitForResponse((r) => r.url().endsWith("/api/conteo/" + id + "/cerrar"));
    await p.click("#dialogoAceptar");
    const cerrado = await (await respuesta).json();
    await esperar(p, () => /enviado a revisión/.test(document.getElementById("mensajeConteo").textContent));
    assert.strictEqual(await mensaje(p), "Conteo #" + id + " enviado a revisión: " + cerrado.contadas + " de " +
      cerrado.total + " contadas.");
    assert.deepStrictEqual([cerrado.contadas, cerrado.total], [1, 5]);
    assert.strictEqual(sql("SELECT estado FROM conteos_sesion WHERE id = " + id), "pendiente_revision");
    const bandeja = await api("/api/admin/conteos/" + id, undefined, l.admin);
    assert.deepStrictEqual([bandeja.datos.estado, bandeja.datos.contadas, bandeja.datos.total],
      ["pendiente_revision", cerrado.contadas, cerrado.total]);
    assert.strictEqual(p.url(), l.servidor.url + "/conteo");
    assert.ok(!(await visible(p, "#hoja")));
    assert.ok(await visible(p, "#inicio"));
    assert.ok(!(await p.locator("#btnEmpezar").isDisabled()));

    // Typed afterwards in the tab left open: the server's refusal on the line.
    const huevos = de("Huevos");
    await escribir(otra, huevos, "4");
    await esperar(otra, (s) => document.querySelector(s).getAttribute("data-estado") === "error", campo(huevos));
    assert.strictEqual(await texto(otra, mensajeDe(huevos)), "Este conteo ya fue enviado a revisión");
    assert.strictEqual(observada(huevos), "");
    assert.deepStrictEqual(p.errores, []);
    await otra.context().close();
    await p.context().close();
  });

  it("las líneas con error se avisan en la pregunta", async () => {
    const { p, de } = await conConteo("Errada");
    await escribir(p, de("Huevos"), "2,5");
    await escribir(p, de("Leche"), "x");
    await p.click("#btnEnviar");
    await p.waitForSelector("#dialogoConfirmar[open]");
    assert.strictEqual(await texto(p, "#dialogoTexto"), "Hay 2 líneas con error: lo que escribiste ahí no se guardó.");
    await p.click("#dialogoConfirmar >> text=Volver");
    await p.context().close();
  });

  it("si se pierde la respuesta, el reenvío encuentra el conteo ya enviado y lo dice igual", async () => {
    let perder = 1;
    const { p, id, de } = await conConteo("Perdida", "mozo", (q) => q.route(/\/api\/conteo\/\d+\/cerrar$/, async (r) => {
      if (perder-- > 0) {
        await r.fetch();
        return r.abort();
      }
      return r.continue();
    }));
    await escribir(p, de("Leche"), "2");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(de("Leche")));
    await p.click("#btnEnviar");
    await p.click("#dialogoAceptar");
    await esperar(p, () => /^No pude confirmar/.test(document.getElementById("mensajeConteo").textContent));
    assert.strictEqual(await mensaje(p), "No pude confirmar que el conteo se mandó. " +
      "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?");
    assert.strictEqual(sql("SELECT estado FROM conteos_sesion WHERE id = " + id), "pendiente_revision");
    const cerrar = [];
    p.on("response", async (r) => { if (r.url().endsWith("/cerrar")) cerrar.push([r.status(), await r.json()]); });
    await p.click("#btnReintentar");
    await esperar(p, () => /enviado a revisión/.test(document.getElementById("mensajeConteo").textContent));
    assert.deepStrictEqual(cerrar, [[400, { error: "Este conteo ya fue enviado a revisión" }]]);
    assert.strictEqual(await mensaje(p), "Conteo #" + id + " enviado a revisión: 1 de 5 contadas.");
    assert.strictEqual(p.url(), l.servidor.url + "/conteo");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("si se pierde la respuesta al empezar, retoma el conteo que se abrió en vez de abrir otro", async () => {
    const token = await l.persona("Empieza", "mozo");
    let perder = 1;
    const p = await abrir(token, "mozo", "/conteo", (q) => q.route(/\/api\/conteo$/, async (r) => {
      if (r.request().method() === "POST" && perder-- > 0) {
        await r.fetch();
        return r.abort();
      }
      return r.continue();
    }));
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    await p.click("#btnEmpezar");
    await p.waitForURL(/\/conteo\?sesion=\d+$/);
    await p.waitForSelector("#hoja:not([hidden])");
    const abiertos = sql("SELECT id FROM conteos_sesion WHERE id_usuario_conteo = (SELECT id FROM usuarios WHERE nombre = 'Empieza')");
    assert.strictEqual(abiertos, new URL(p.url()).searchParams.get("sesion"), "one count, the one resumed");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("gerencia cuenta y manda sin el permiso de modificar", async () => {
    assert.strictEqual(sql("SELECT gerencia_puede_modificar FROM configuracion_local WHERE id = 1"), "0");
    const token = await l.persona("Gere", "gerencia");
    const p = await abrir(token, "gerencia");
    await p.waitForSelector("#btnEmpezar:not([disabled])");
    await p.click("#btnEmpezar");
    await p.waitForSelector("#hoja:not([hidden])");
    const id = Number(new URL(p.url()).searchParams.get("sesion"));
    const sal = (await planilla(id, token)).find((x) => x.ingrediente === "<b>Sal</b>").id_linea;
    await escribir(p, sal, "250");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(sal));
    assert.strictEqual(observada(sal), "250000");
    await p.click("#btnEnviar");
    await p.click("#dialogoAceptar");
    await esperar(p, () => /enviado a revisión/.test(document.getElementById("mensajeConteo").textContent));
    assert.strictEqual(sql("SELECT estado FROM conteos_sesion WHERE id = " + id), "pendiente_revision");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una sesión que vence vuelve al formulario, y al entrar sigue el mismo conteo", async () => {
    const { p, id, token, de } = await conConteo("Vence");
    const salida = await api("/api/logout", {}, token);
    assert.strictEqual(salida.estado, 200, JSON.stringify(salida.datos));
    await escribir(p, de("Café"), "1");
    await p.waitForSelector("#ingreso:not([hidden])");
    assert.strictEqual(await mensaje(p), "Tu sesión venció. Volvé a entrar con tu PIN.");
    assert.ok(!(await visible(p, "#hoja")));
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_token")), null);
    assert.strictEqual(p.url(), l.servidor.url + "/conteo?sesion=" + id);
    await p.fill("#ingresoNombre", "Vence");
    await p.fill("#ingresoPin", "Clave1");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#hoja:not([hidden])");
    assert.strictEqual(await mensaje(p), "");
    await escribir(p, de("Café"), "1");
    await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(de("Café")));
    assert.strictEqual(observada(de("Café")), "1000000");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

// Last: its ingredients join every count opened after it.
describe("una planilla grande", () => {
  before(conIngredientes);

  it("500 ingredientes entran en una sola inserción y cada línea guardada es un pedido", async (t) => {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) " +
        "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) " +
        "SELECT 'Insumo ' || printf('%03d', i), 'insumo ' || printf('%03d', i), " +
        "CASE i % 3 WHEN 0 THEN 'kg' WHEN 1 THEN 'unidad' ELSE 'litro' END FROM n");
    const total = Number(sql("SELECT count(*) FROM ingredientes WHERE activo = 1"));
    // Every insertion into the page's sheet, with the moment it happened and
    // the next frame after it.
    const medir = (q) => q.addInitScript(() => {
      window.medida = { inserciones: 0, lineasSueltas: 0 };
      new MutationObserver((registros) => {
        for (const r of registros) {
          if (r.target.id === "planilla" && r.addedNodes.length) {
            window.medida.inserciones++;
            window.medida.fin = performance.now();
            requestAnimationFrame(() => setTimeout(() => { window.medida.pintado = performance.now(); }));
          }
          for (const n of r.addedNodes) if (n.classList && n.classList.contains("cnt-linea")) window.medida.lineasSueltas++;
        }
      }).observe(document, { childList: true, subtree: true });
    });
    const { p, id, token } = await conConteo("Grande", "mozo", medir);
    const armados = [], pintados = [];
    for (let vuelta = 0; vuelta < 5; vuelta++) {
      if (vuelta) {
        await p.reload();
        await p.waitForSelector("#hoja:not([hidden])");
      }
      await esperar(p, () => window.medida.pintado !== undefined);
      const m = await p.evaluate(() => {
        const hoja = performance.getEntriesByType("resource").find((e) => /\/lineas$/.test(e.name));
        return Object.assign({ llegada: hoja.responseEnd }, window.medida);
      });
      assert.strictEqual(m.inserciones, 1, "the sheet goes in at once");
      assert.strictEqual(m.lineasSueltas, 0, "no line is put in the page by itself");
      armados.push(m.fin - m.llegada);
      pintados.push(m.pintado - m.llegada);
    }
    assert.strictEqual(await p.locator("#planilla li").count(), total);
    const mediana = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    t.diagnostic("planilla de " + total + " líneas, de la respuesta a la página: mediana " + mediana(armados).toFixed(1) +
      " ms (" + armados.map((x) => x.toFixed(1)).join(", ") + "); hasta el cuadro siguiente: mediana " +
      mediana(pintados).toFixed(1) + " ms");

    const pedidos = [];
    p.on("request", (q) => { if (q.url().includes("/api/")) pedidos.push(q.method() + " " + new URL(q.url()).pathname); });
    const lineas = await planilla(id, token);
    const elegidas = [lineas[0], lineas[250], lineas[total - 1]];
    for (const x of elegidas) {
      await escribir(p, x.id_linea, "7");
      await esperar(p, (s) => document.querySelector(s).getAttribute("data-estado") === "guardado", campo(x.id_linea));
    }
    assert.deepStrictEqual(pedidos, elegidas.map((x) => "POST /api/conteo/" + id + "/linea/" + x.id_linea));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
