// The station screen /cocina in Debian's chromium against velmo-rs on its
// own folder and port: the page and its inline login, leaving, and the
// board drawn from what the kitchen routes answer. The page's timers run on
// Playwright's clock, so nothing here waits in real time.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { puertoLibre, sql } = require("./velmora");
const personal = require("./personal");
const { relojParado } = require("./pagina");

const l = personal.local();
let servidor;
let navegador;
let admin;
let api;
const estaciones = {};

async function darDeAlta(nombre, roles) {
  const alta = await api("/api/usuarios", { nombre, roles, pin: "Clave1" }, admin);
  assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
}

async function entrar(nombre, extra = {}) {
  const r = await api("/api/login", Object.assign({ nombre, pin: "Clave1" }, extra));
  assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
  return r.datos.token;
}

// A page of its own whose storage holds a session (personal.js); with
// `reloj` the page's timers run on Playwright's clock from a fixed moment.
function conSesion(token, rol, { reloj = true, antes } = {}) {
  return personal.conSesion(navegador, servidor.url, token, rol, "/cocina", {
    antes: async (p) => {
      if (reloj) await relojParado(p, new Date("2026-12-27T12:00:00Z").getTime());
      if (antes) await antes(p);
    },
  });
}

const texto = async (p, s) => (await p.textContent(s)).trim();
const visible = (p, s) => p.locator(s).isVisible();

// The server, browser and administrator of personal.local(), and two
// stations; every group of tests asks for them first (root hooks of two
// files do not wait for each other).
let preparado = null;
function preparar() {
  if (!preparado) {
    preparado = (async () => {
      ({ servidor, navegador, admin, api } = l);
      for (const nombre of ["Frío", "Parrilla"]) {
        const e = await api("/api/admin/estaciones", { nombre_interno: nombre }, admin);
        assert.strictEqual(e.estado, 201, JSON.stringify(e.datos));
        estaciones[nombre] = e.datos.id;
      }
    })();
  }
  return preparado;
}

describe("la página y el ingreso", () => {
  before(preparar);

  it("se sirve con su título y, sin sesión, pide entrar en la misma página", async () => {
    const r = await api("/cocina");
    assert.strictEqual(r.estado, 200);
    assert.strictEqual(r.tipo, "text/html; charset=utf-8");
    assert.match(r.datos, /<title>Estaciones — Velmo-lab<\/title>/);
    assert.match(r.datos, /Velmo-lab · se actualiza cada 5 s/);

    const p = await conSesion(null, null, { reloj: false });
    assert.ok(await visible(p, "#ingreso"));
    assert.ok(!(await visible(p, "#pantallaCocina")));
    assert.strictEqual(await texto(p, "#tituloIngreso"), "Ingreso a tu estación");
    assert.strictEqual(await texto(p, "label[for=ingresoNombre]"), "Usuario");
    assert.strictEqual(await texto(p, "label[for=ingresoPin]"), "Contraseña");
    assert.strictEqual(await texto(p, "#ingresoEntrar"), "Entrar");
    assert.strictEqual(p.url(), servidor.url + "/cocina", "no move to /login");
    await p.context().close();
  });

  it("con dos roles pregunta el rol, después la estación, y entra con los dos elegidos", async () => {
    await darDeAlta("Lu", ["mozo", "produccion"]);
    const p = await conSesion(null, null, { reloj: false });
    const ingresos = [];
    p.on("request", (q) => { if (q.url().endsWith("/api/login")) ingresos.push(q.postDataJSON()); });

    await p.fill("#ingresoNombre", "Lu");
    await p.fill("#ingresoPin", "mala");
    await p.click("#ingresoEntrar");
    await p.waitForFunction(() => document.getElementById("ingresoError").textContent !== "");
    assert.notStrictEqual(await texto(p, "#ingresoError"), "Error", "the server's own sentence");

    await p.fill("#ingresoPin", " Clave1 ");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pickerRolSel");
    assert.strictEqual(await texto(p, "#ingresoError"), "Elegí con qué rol entrás y tocá Entrar.");
    await p.selectOption("#pickerRolSel", "produccion");
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#ingresoEstacion:not([hidden])");
    assert.strictEqual(await texto(p, "label[for=ingresoEstacionSel]"), "¿En qué estación entrás?");
    assert.deepStrictEqual(await p.$$eval("#ingresoEstacionSel option", (o) => o.map((x) => [x.value, x.textContent])),
      [["1", "Cocina"], [String(estaciones["Frío"]), "Frío"], [String(estaciones.Parrilla), "Parrilla"]]);
    await p.selectOption("#ingresoEstacionSel", String(estaciones["Frío"]));
    await p.click("#ingresoEntrar");
    await p.waitForSelector("#pantallaCocina:not([hidden])");
    await p.waitForFunction(() => document.getElementById("tituloMia").textContent === "Mi estación · Frío");

    assert.deepStrictEqual(ingresos.slice(1), [
      { nombre: "Lu", pin: "Clave1" },
      { nombre: "Lu", pin: "Clave1", rol: "produccion" },
      { nombre: "Lu", pin: "Clave1", id_estacion: estaciones["Frío"], rol: "produccion" },
    ]);
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_rol")), "produccion");
    const yo = await api("/api/mi-estacion", undefined, await p.evaluate(() => localStorage.getItem("velmo_token")));
    assert.strictEqual(yo.datos.id_estacion, estaciones["Frío"]);
    assert.ok(!(await visible(p, "#ingreso")));
    await p.context().close();
  });

  it("Salir cierra la sesión en el servidor antes de olvidarla en la tablet", async () => {
    await darDeAlta("Sal", ["produccion"]);
    const token = await entrar("Sal", { id_estacion: estaciones.Parrilla });
    const p = await conSesion(token, "produccion", { reloj: false });
    await p.waitForFunction(() => document.getElementById("tituloMia").textContent === "Mi estación · Parrilla");
    // The theme of this screen is kept on the tablet.
    await p.click("#botonMas");
    await p.click("#menuMas >> text=Oscuro");
    assert.deepStrictEqual(await p.evaluate(() => [document.documentElement.classList.contains("dark"),
      localStorage.getItem("velmo_tema_estaciones")]), [true, "oscuro"]);
    const orden = [];
    p.on("request", (q) => {
      if (q.url().endsWith("/api/logout")) orden.push(["logout", q.headers()["x-auth-token"]]);
      if (q.url().endsWith("/login")) orden.push(["login", null]);
    });
    await p.click("#botonMas");
    await p.click("#btnSalir");
    await p.waitForSelector("#dialogoConfirmar[open]");
    assert.strictEqual(await texto(p, "#dialogoTitulo"), "Salir de tu estación");
    assert.strictEqual(await texto(p, "#dialogoTexto"), "Vas a necesitar tu contraseña para volver a entrar.");
    await p.click("#dialogoAceptar");
    await p.waitForURL(servidor.url + "/login");
    assert.deepStrictEqual(orden, [["logout", token], ["login", null]]);
    assert.deepStrictEqual(await p.evaluate(() => [localStorage.getItem("velmo_token"), localStorage.getItem("velmo_rol")]),
      [null, null]);
    assert.strictEqual((await api("/api/mi-estacion", undefined, token)).estado, 401);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

// ---- the board's timing, from boards the test serves itself: the minutes
// and the moments must be exact, which a running kitchen cannot give.

function linea(id, extra = {}) {
  return Object.assign({
    id_detalle: id, comensal: "Sin asignar", producto: "Plato " + id, cantidad: 1.0, notas: null,
    estado: "pendiente", pagada: false, unidad: "unidad", avisado: 0, agotada: false, modo_preparacion: "mesa",
    id_estacion: null, minutos: 0, gasto_insumo_sugerido: null, cancelado_en: null, apurado: false,
  }, extra);
}
function grupo(id_sesion, mesa, lineas) {
  return {
    id_sesion, mesa, tipo: "mesa", numero_cuenta: null, id_usuario: null, responsable: null, mia: false,
    etiqueta: "Mesa " + mesa, canal: null, lineas,
  };
}

// Serves the board the test holds in `t.comandas`, or a failure while
// `t.estado` is not 200; `t.servidas` counts the loads.
async function tableroFijo(p) {
  const t = { comandas: [], estado: 200, servidas: 0 };
  await p.route("**/api/cocina/comandas", (r) => {
    t.servidas++;
    return r.fulfill({
      status: t.estado, contentType: "application/json",
      body: JSON.stringify(t.estado === 200 ? t.comandas : { error: "falla de prueba" }),
    });
  });
  return t;
}

// Records what the page posts to `patron` and answers each with the next
// of `respuestas` (200 {} once they run out); "red" drops the connection.
// `alPedir` sees each path first, as the server's state would change.
async function registrar(p, patron, respuestas = [], alPedir = () => {}) {
  const pedidos = [];
  await p.route(patron, (r) => {
    const q = r.request();
    pedidos.push([new URL(q.url()).pathname, q.postData() ? q.postDataJSON() : null]);
    alPedir(new URL(q.url()).pathname);
    const a = respuestas.shift();
    if (a === "red") return r.abort();
    return r.fulfill({ status: a ? a[0] : 200, contentType: "application/json", body: JSON.stringify(a ? a[1] : {}) });
  });
  return pedidos;
}

// What the test itself records (requests the page sent) fills in as the
// answers arrive.
async function hasta(condicion) {
  for (let i = 0; i < 250 && !condicion(); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(condicion());
}
const esperar = (p, fn, arg) => p.waitForFunction(fn, arg, { polling: 20, timeout: 10000 });
const atributos = (p, sel, nombre) => p.$$eval(sel, (es, n) => es.map((e) => e.getAttribute(n)), nombre);

describe("tiempos del tablero", () => {
  let cocinero;
  before(async () => {
    await preparar();
    await darDeAlta("Tito", ["produccion"]);
    cocinero = await entrar("Tito", { id_estacion: estaciones["Frío"] });
  });

  it("ámbar a los 19 min; a los 20 rojo, con demora y parpadeando 25 s; una falla deja el último tablero", async () => {
    let t;
    // The first load fails from the start: the page asks for the board as
    // soon as it knows its station, which can be before goto returns, and
    // on the paused clock a first board that came back whole is never asked
    // for again.
    const p = await conSesion(cocinero, "produccion", {
      antes: async (q) => { t = await tableroFijo(q); t.estado = 500; },
    });
    await esperar(p, () => /No pude traer las comandas\./.test(document.getElementById("tarjetasMias").textContent));
    const falla = "No pude traer las comandas. La PC de la caja contestó con un problema (código 500). Probá de nuevo en un momento.";
    assert.strictEqual(await texto(p, "#tarjetasMias"), falla);
    assert.strictEqual(await texto(p, "#banner"), falla + " Lo que ves puede estar desactualizado; reintento en 5 s.");

    t.estado = 200;
    t.comandas = [grupo(1, "4", [linea(11, { minutos: 19, id_estacion: estaciones["Frío"] })])];
    await p.clock.runFor(5000);
    await esperar(p, () => document.querySelector(".coc-tarjeta"));
    assert.strictEqual(await texto(p, "#banner"), "", "a success clears the board's failure");
    assert.deepStrictEqual(await atributos(p, ".coc-tarjeta", "data-color"), ["ambar"]);
    assert.strictEqual(await p.locator(".coc-parpadea").count(), 0);
    assert.strictEqual(await texto(p, "#conteos"), "1 cuenta1 línea por preparar");

    t.comandas = [grupo(1, "4", [linea(11, { minutos: 20, id_estacion: estaciones["Frío"] })])];
    await p.clock.runFor(5000);
    await esperar(p, () => document.querySelector(".coc-tarjeta").getAttribute("data-color") === "rojo");
    assert.strictEqual(await p.locator(".coc-tarjeta.coc-parpadea").count(), 1);
    assert.strictEqual(await texto(p, "#conteos"), "1 cuenta1 línea por preparar1 con demora");
    assert.strictEqual(await texto(p, ".coc-reloj"), "20 min");

    await p.clock.runFor(24000);
    assert.strictEqual(await p.locator(".coc-tarjeta.coc-parpadea").count(), 1, "still within its 25 s");
    await p.clock.runFor(1000);
    await esperar(p, () => !document.querySelector(".coc-parpadea"));
    assert.deepStrictEqual(await atributos(p, ".coc-tarjeta", "data-color"), ["rojo"]);

    // A failing load keeps what is on screen and says so.
    t.estado = 500;
    await p.clock.runFor(5000);
    await esperar(p, () => document.getElementById("banner").textContent !== "");
    assert.strictEqual(await texto(p, "#banner"), falla + " Lo que ves puede estar desactualizado; reintento en 5 s.");
    assert.strictEqual(await p.locator(".coc-tarjeta").count(), 1);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("si no puede leer la estación ve todas las comandas juntas y lo sigue diciendo", async () => {
    let estados, t;
    const p = await conSesion(cocinero, "produccion", {
      antes: async (q) => {
        t = await tableroFijo(q);
        t.comandas = [grupo(3, "2", [linea(41, { id_estacion: estaciones["Frío"] }), linea(42, { id_estacion: estaciones.Parrilla })])];
        await q.route("**/api/mi-estacion", (r) => r.fulfill({ status: 500, contentType: "text/plain", body: "x" }));
        estados = await registrar(q, "**/api/linea/*/estado");
      },
    });
    const aviso = "No pude leer en qué estación entraste: por ahora ves TODAS las comandas juntas.";
    await esperar(p, () => document.querySelectorAll(".coc-linea").length === 2);
    assert.strictEqual(await texto(p, "#banner"), aviso);
    assert.strictEqual(await texto(p, "#tituloMia"), "Comandas");
    assert.strictEqual(await p.locator("#tarjetasMias .coc-linea").count(), 2);
    assert.ok(!(await visible(p, "#seccionOtras")));
    await p.click('.coc-linea[data-linea="42"] .coc-plato');
    // Finished (the banner is written before the board is asked again).
    await hasta(() => t.servidas === 2);
    assert.deepStrictEqual(estados, [["/api/linea/42/estado", { estado: "terminado" }]]);
    assert.strictEqual(await texto(p, "#banner"), aviso, "a later success does not hide it");
    await p.context().close();
  });

  // Web Audio as the page sees it, keeping every tone it plays.
  function conAudio(q) {
    return q.addInitScript(() => {
      window.tonos = [];
      const parametro = () => { const e = []; return { e, setValueAtTime: (v, t) => e.push(["fijar", v, t]),
        exponentialRampToValueAtTime: (v, t) => e.push(["rampa", v, t]) }; };
      window.AudioContext = class {
        constructor() { this.currentTime = 0; this.state = "running"; this.destination = {}; }
        createGain() { this.volumen = { gain: parametro(), connect() {} }; return this.volumen; }
        createOscillator() {
          const c = this;
          const o = { type: "", frequency: parametro(), connect() {}, start(t) { o.inicio = t; },
            stop(t) { window.tonos.push({ tipo: o.type, frecuencia: o.frequency.e, volumen: c.volumen.gain.e, inicio: o.inicio, fin: t }); } };
          return o;
        }
        resume() { return Promise.resolve(); }
      };
    });
  }

  it("una cancelación suena una vez, parpadea 15 s y la tablet marca vistas sólo las de su estación", async () => {
    let t, vistas, sugerencias;
    const p = await conSesion(cocinero, "produccion", {
      antes: async (q) => {
        t = await tableroFijo(q);
        t.comandas = [grupo(2, "8", [
          linea(21, { estado: "cancelado", id_estacion: estaciones["Frío"], gasto_insumo_sugerido: true, producto: "Ensalada" }),
          linea(22, { estado: "cancelado", id_estacion: estaciones.Parrilla, gasto_insumo_sugerido: false, producto: "Asado" }),
          // Texts typed by customers and staff stay text.
          linea(23, { id_estacion: estaciones["Frío"], estado: "en_preparacion", modo_preparacion: "llevar", apurado: true,
            producto: '<img src=x onerror="window.colado=1">', comensal: "<b>Ana</b>", notas: "sin sal & <i>sin</i> ají" }),
        ])];
        // An acknowledged line leaves the board, as the server drops it.
        vistas = await registrar(q, "**/api/linea/*/cancelacion-vista",
          [[200, {}], [400, { error: "La línea no está cancelada" }], "red"], (ruta) => {
            if (ruta === "/api/linea/21/cancelacion-vista") t.comandas[0].lineas.shift();
          });
        sugerencias = await registrar(q, "**/api/linea/*/sugerencia-cancelacion");
        await conAudio(q);
      },
    });
    await esperar(p, () => document.querySelectorAll(".coc-cancelada").length === 2);
    const canceladas = await p.$$eval(".coc-cancelada", (es) => es.map((e) => ({
      linea: e.getAttribute("data-linea"), parpadea: e.classList.contains("coc-parpadea"), texto: e.textContent,
      marcados: Array.from(e.querySelectorAll("button[aria-pressed=true]"), (b) => b.textContent),
    })));
    for (const c of canceladas) {
      assert.ok(c.parpadea, c.linea);
      assert.match(c.texto, /Cancelado · No preparar/);
      assert.match(c.texto, /¿Qué pasó con el insumo\? Propuesta para caja\./);
      assert.match(c.texto, /Se gastó.*Volvió.*Visto/);
    }
    assert.deepStrictEqual(canceladas.map((c) => [c.linea, c.marcados]), [["21", ["Se gastó"]], ["22", ["Volvió"]]]);
    assert.strictEqual(await texto(p, "#conteos"), "1 cuenta1 línea por preparar2 canceladas");
    const viva = '.coc-linea[data-linea="23"]';
    assert.strictEqual(await texto(p, viva + " .coc-nombre"), '1 × <img src=x onerror="window.colado=1">');
    assert.strictEqual(await texto(p, viva + " .coc-detalle"), "<b>Ana</b>0 minPARA LLEVAR");
    assert.strictEqual(await texto(p, viva + " .coc-notas"), "sin sal & <i>sin</i> ají");
    assert.strictEqual(await p.getAttribute(viva + " .coc-apurado", "title"), "Apurado por el mozo");
    assert.strictEqual(await p.getAttribute(viva + " .coc-plato", "data-estado"), "en_preparacion");
    assert.strictEqual(await p.locator(".coc-linea img, .coc-linea b, .coc-linea i").count(), 0);
    assert.strictEqual(await p.evaluate(() => window.colado), undefined);
    const tono = { tipo: "sine", frecuencia: [["fijar", 880, 0]],
      volumen: [["fijar", 0.0001, 0], ["rampa", 0.25, 0.03], ["rampa", 0.0001, 0.4]], inicio: 0, fin: 0.45 };
    assert.deepStrictEqual(await p.evaluate(() => window.tonos), [tono, tono]);

    // "Volvió" proposes without acknowledging; later loads sound nothing more.
    await p.click('.coc-cancelada[data-linea="21"] >> text=Volvió');
    // The click returns before its request need have reached the route.
    await hasta(() => sugerencias.length === 1);
    await esperar(p, (n) => document.querySelectorAll(".coc-cancelada").length === n, 2);
    assert.deepStrictEqual(sugerencias, [["/api/linea/21/sugerencia-cancelacion", { gasto_insumo: false }]]);
    await p.clock.runFor(5000);
    assert.strictEqual(await p.evaluate(() => window.tonos.length), 2);
    assert.deepStrictEqual(vistas, []);

    // The window ends: the board is loaded again and only this station's line
    // is acknowledged by the tablet; the other one waits for a tap.
    await p.clock.runFor(10050);
    await esperar(p, () => !document.querySelector(".coc-parpadea"));
    await esperar(p, () => document.querySelectorAll(".coc-cancelada").length === 1);
    assert.deepStrictEqual(vistas, [["/api/linea/21/cancelacion-vista", null]]);
    await p.click('.coc-cancelada[data-linea="22"] .coc-nombre');
    await esperar(p, () => document.getElementById("banner").textContent !== "");
    assert.strictEqual(await texto(p, "#banner"), "La línea no está cancelada");
    await p.click('.coc-cancelada[data-linea="22"] >> text=Visto');
    await esperar(p, () => /Sin conexión/.test(document.getElementById("banner").textContent));
    assert.strictEqual(await texto(p, "#banner"), "Sin conexión: la cancelación sigue en pantalla. Probá de nuevo.");
    assert.deepStrictEqual(vistas.slice(1).map((v) => v[0]), ["/api/linea/22/cancelacion-vista", "/api/linea/22/cancelacion-vista"]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("sin permiso no marca nada y sin audio queda en silencio", async () => {
    await darDeAlta("Moni", ["mozo"]);
    const mozo = await entrar("Moni");
    let vistas;
    const p = await conSesion(mozo, "mozo", {
      antes: async (q) => {
        const t = await tableroFijo(q);
        t.comandas = [grupo(2, "8", [linea(31, { estado: "cancelado" })])];
        vistas = await registrar(q, "**/api/linea/*/cancelacion-vista");
        await q.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
      },
    });
    await esperar(p, () => document.querySelector(".coc-cancelada"));
    assert.strictEqual(await p.locator(".coc-cancelada >> text=Visto").count(), 0);
    await p.click(".coc-cancelada .coc-nombre");
    await p.clock.runFor(20000);
    await esperar(p, () => !document.querySelector(".coc-parpadea"));
    await p.waitForTimeout(100);
    assert.deepStrictEqual(vistas, []);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

// ---- the kitchen as it runs: products on stations, a waiter's orders, the
// kitchen, cancellation and printing routes, and rows put in the state the
// cash desk or a printer would leave them (a paid line, a ticket of unknown
// fate) straight in the database.

describe("la cocina con sus rutas", () => {
  let mozo, cocinero, insumo;
  const productos = {};
  const lineas = {};  // "mesa producto" → id_detalle

  async function producto(nombre, vendido_por, estacion) {
    const r = await api("/api/admin/productos", { nombre_plato: nombre, precio_venta: 10000, vendido_por }, admin);
    assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    productos[nombre] = r.datos.id;
    const receta = await api("/api/admin/productos/" + r.datos.id + "/receta",
      { id_ingrediente: insumo, cantidad_necesaria: "0.1" }, admin);
    assert.strictEqual(receta.estado, 201, JSON.stringify(receta.datos));
    if (estacion) {
      const a = await api("/api/admin/estaciones/asignar", { ids: [r.datos.id], id_estacion: estacion }, admin);
      assert.strictEqual(a.estado, 200, JSON.stringify(a.datos));
    }
  }

  async function pedido(mesa, items) {
    const s = await api("/api/mesa/" + mesa + "/abrir", { comensales: 1 }, mozo);
    assert.strictEqual(s.estado, 201, JSON.stringify(s.datos));
    const r = await api("/api/sesion/" + s.datos.id_sesion + "/pedido", {
      items: items.map(([nombre, cantidad]) => ({ id_producto: productos[nombre], cantidad })),
      idempotency_key: require("node:crypto").randomUUID(),
    }, mozo);
    assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
    for (const l of r.datos.comanda.lineas) lineas[mesa + " " + l.producto] = l.id_detalle;
    return r.datos.comanda;
  }

  const tarjetas = (p, seccion) => p.$$eval(seccion + " .coc-tarjeta", (es) => es.map((e) => ({
    titulo: e.querySelector(".coc-titulo").textContent,
    lineas: Array.from(e.querySelectorAll(".coc-linea"), (l) => l.querySelector(".coc-nombre").textContent),
  })));
  const enTablero = (p, id) => p.locator('.coc-tarjeta .coc-linea[data-linea="' + id + '"]').count();

  before(async () => {
    await preparar();
    await darDeAlta("Mara", ["mozo"]);
    mozo = await entrar("Mara");
    await darDeAlta("Fede", ["produccion"]);
    cocinero = await entrar("Fede", { id_estacion: estaciones["Frío"] });
    const i = await api("/api/admin/ingredientes", { nombre: "Sal", unidad_medida: "kg", cantidad: "50", sin_cargo: true }, admin);
    assert.strictEqual(i.estado, 201, JSON.stringify(i.datos));
    insumo = i.datos.id;
    await producto("Ensalada", "unidad", estaciones["Frío"]);
    await producto("Asado", "kg", estaciones.Parrilla);
    await producto("Pan", "unidad", null);
  });

  it("sin nada pendiente: todo al día", async () => {
    const p = await conSesion(cocinero, "produccion");
    await esperar(p, () => /Todo al día/.test(document.getElementById("tarjetasMias").textContent));
    assert.strictEqual(await texto(p, "#tarjetasMias"), "Todo al díaNo hay platos pendientes en esta estación.");
    assert.strictEqual(await texto(p, "#textoCola"), "Sin comandas pendientes");
    assert.ok(await p.locator("#verSiguientes").isDisabled());
    assert.ok(!(await visible(p, "#seccionOtras")));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("reparte por estación y corta en tarjetas de 4", async () => {
    await pedido(5, [["Ensalada", 1], ["Asado", "0.5"], ["Pan", 1]]);
    await pedido(9, [1, 2, 3, 4, 5, 6].map(() => ["Ensalada", 1]));
    const p = await conSesion(cocinero, "produccion");
    await esperar(p, () => document.querySelectorAll(".coc-tarjeta").length === 4);
    assert.deepStrictEqual(await tarjetas(p, "#tarjetasMias"), [
      { titulo: "Mesa 5", lineas: ["1 × Ensalada", "1 × Pan"] },
      { titulo: "Mesa 9 · 1/2", lineas: ["1 × Ensalada", "1 × Ensalada", "1 × Ensalada", "1 × Ensalada"] },
      { titulo: "Mesa 9 · 2/2", lineas: ["1 × Ensalada", "1 × Ensalada"] },
    ]);
    assert.deepStrictEqual(await tarjetas(p, "#tarjetasOtras"), [{ titulo: "Mesa 5", lineas: ["0,5 × Asado"] }]);
    assert.strictEqual(await texto(p, "#tituloOtras"), "Otras estaciones · 1 línea");
    assert.match(await texto(p, "#seccionOtras"),
      /También podés terminarlas si estás ayudando: queda registrado a tu nombre\./);
    assert.strictEqual(await texto(p, "#tarjetasOtras .coc-estacion"), "Parrilla");
    assert.strictEqual(await p.locator("#tarjetasMias .coc-estacion").count(), 0);
    assert.strictEqual(await texto(p, "#conteos"), "2 cuentas9 líneas por preparar");
    assert.deepStrictEqual(await atributos(p, ".coc-tarjeta", "data-color"), ["verde", "verde", "verde", "verde"]);

    // On a short screen the bottom bar counts the cards below and brings the
    // next one up.
    await p.setViewportSize({ width: 500, height: 700 });
    await esperar(p, () => /más abajo/.test(document.getElementById("textoCola").textContent) &&
      !document.getElementById("verSiguientes").disabled);
    const abajo = async () => Number((await texto(p, "#textoCola")).match(/· (\d+) más abajo/)[1]);
    const antes = await abajo();
    assert.match(await texto(p, "#textoCola"), /^4 tarjetas en la cola · [1-4] más abajo$/);
    await p.click("#verSiguientes");
    await esperar(p, (n) => Number(document.getElementById("textoCola").textContent.match(/(\d+) más abajo/)[1]) < n, antes);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("un toque termina el plato, se deshace, y un rechazo lo deja hasta la próxima carga", async () => {
    const p = await conSesion(cocinero, "produccion");
    const estados = [];
    p.on("request", (q) => { if (/\/api\/linea\/\d+\/estado$/.test(q.url())) estados.push([new URL(q.url()).pathname, q.postDataJSON()]); });
    const pan = lineas["5 Pan"];
    await esperar(p, (id) => document.querySelector('.coc-linea[data-linea="' + id + '"]'), pan);
    await p.click('.coc-linea[data-linea="' + pan + '"] .coc-plato');
    // Loaded again at once: no tick of the clock.
    await esperar(p, (id) => !document.querySelector('.coc-linea[data-linea="' + id + '"]'), pan);
    assert.deepStrictEqual(estados, [["/api/linea/" + pan + "/estado", { estado: "terminado" }]]);
    await esperar(p, () => !document.getElementById("barraDeshacer").hidden);
    assert.strictEqual(await texto(p, "#textoDeshacer"), "Terminado · 1 × Pan · Mesa 5 · hace 0 min");
    await p.click("#botonDeshacer");
    await esperar(p, () => /^Deshecho/.test(document.getElementById("banner").textContent));
    assert.strictEqual(await texto(p, "#banner"), "Deshecho: Terminado · 1 × Pan · Mesa 5 · hace 0 min");
    await esperar(p, (id) => document.querySelector('.coc-linea[data-linea="' + id + '"]'), pan);

    // Cancelled meanwhile by the cash desk: the refusal is said and the line
    // stays until a load no longer brings it as a dish to prepare.
    const ensalada = lineas["5 Ensalada"];
    const anulada = await api("/api/linea/" + ensalada + "/cancelar", {}, admin);
    assert.strictEqual(anulada.estado, 200, JSON.stringify(anulada.datos));
    await p.click('.coc-linea[data-linea="' + ensalada + '"] .coc-plato');
    await esperar(p, () => document.getElementById("banner").textContent.startsWith("No pude"));
    assert.strictEqual(await texto(p, "#banner"), "No pude marcar el plato como terminado. La línea está cancelada");
    assert.strictEqual(await enTablero(p, ensalada), 1);
    await p.clock.runFor(5000);
    await esperar(p, (id) => document.querySelector('.coc-cancelada[data-linea="' + id + '"]'), ensalada);
    assert.strictEqual(await enTablero(p, ensalada), 0);
    // Its announcement over, this station's tablet acknowledges it and the
    // board no longer brings it.
    await p.clock.runFor(15050);
    await esperar(p, (id) => !document.querySelector('.coc-cancelada[data-linea="' + id + '"]'), ensalada);
    assert.strictEqual(sql(servidor, "SELECT rol_vio_cancelacion FROM detalle_pedido WHERE id = " + ensalada), "produccion");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("agotado: lo cobrado se avisa a caja, por peso pregunta cuánto, lo impago se cancela", async () => {
    const [ensalada, asado, pan] = (await pedido(12, [["Ensalada", 1], ["Asado", "0.5"], ["Pan", 1]])).lineas.map((l) => l.id_detalle);
    sql(servidor, "UPDATE detalle_pedido SET estado_pago = 'pagado' WHERE id IN (" + ensalada + ", " + asado + ")");
    const p = await conSesion(cocinero, "produccion");
    const avisos = [];
    p.on("request", (q) => { if (/\/agotado/.test(q.url())) avisos.push([new URL(q.url()).pathname, q.postData() ? q.postDataJSON() : null]); });
    const linea = (id) => '.coc-linea[data-linea="' + id + '"]';
    await esperar(p, (s) => document.querySelector(s), linea(pan));
    const cobrado = "Ya está cobrado: no se cancela. Se avisa a la caja para que lo reintegre, y el plato sale del menú del cliente hasta que la caja lo reactive.";

    // A paid single unit: no question, everything owed is reported.
    await p.click(linea(ensalada) + " >> text=Agotado");
    await p.waitForSelector("#dialogoAgotado[open]");
    assert.deepStrictEqual([await texto(p, "#agotadoTitulo"), await texto(p, "#agotadoProducto"), await texto(p, "#agotadoCuenta"),
      await texto(p, "#agotadoTexto")], ["Marcar agotado", "Ensalada", "Mesa 12", cobrado]);
    assert.ok(!(await visible(p, "#agotadoPregunta")));
    await p.click("#agotadoConfirmar");
    await esperar(p, (s) => document.querySelector(s + " .coc-agotada"), linea(ensalada));
    assert.strictEqual(await p.getAttribute(linea(ensalada) + " .coc-agotada", "title"), "Agotado · Avisado a caja");
    assert.strictEqual(await texto(p, linea(ensalada) + " .coc-avisado"), "1 avisado a caja: no se entrega");
    assert.strictEqual(await p.locator(linea(ensalada) + " >> text=Agotado").count(), 0);
    await p.click(linea(ensalada) + " >> text=Deshacer aviso");
    await esperar(p, (s) => document.querySelector(s + " button.coc-plato"), linea(ensalada));

    // Sold by weight: asks, proposing the line's quantity with a comma.
    await p.click(linea(asado) + " >> text=Agotado");
    await p.waitForSelector("#dialogoAgotado[open]");
    assert.ok(await visible(p, "#agotadoPregunta"));
    assert.strictEqual(await texto(p, "label[for=agotadoCantidad]"), "¿Cuántas no se pueden entregar?");
    assert.strictEqual(await p.inputValue("#agotadoCantidad"), "0,5");
    for (const [escrito, error] of [["", "Escribí cuántas no se pueden entregar"],
      ["abc", "«abc» no es una cantidad: sólo números, en positivo."]]) {
      await p.fill("#agotadoCantidad", escrito);
      await p.click("#agotadoConfirmar");
      assert.strictEqual(await texto(p, "#agotadoError"), error);
    }
    await p.fill("#agotadoCantidad", "5");
    await p.click("#agotadoConfirmar");
    await esperar(p, () => /A cocina le quedan/.test(document.getElementById("agotadoError").textContent));
    assert.ok(await visible(p, "#dialogoAgotado"), "a refusal keeps the dialog for another quantity");
    await p.fill("#agotadoCantidad", "0,2");
    await p.click("#agotadoConfirmar");
    await esperar(p, (s) => /0,2 avisado a caja/.test((document.querySelector(s) || {}).textContent), linea(asado));
    assert.strictEqual(await texto(p, linea(asado) + " .coc-nombre"), "0,3 × Asado");

    // Unpaid: Escape forgets it; confirmed, the line is cancelled and leaves.
    await p.click(linea(pan) + " >> text=Agotado");
    await p.waitForSelector("#dialogoAgotado[open]");
    assert.strictEqual(await texto(p, "#agotadoTexto"),
      "Se cancela este pedido y el plato sale del menú del cliente hasta que la caja lo reactive.");
    await p.keyboard.press("Escape");
    await esperar(p, () => !document.getElementById("dialogoAgotado").open);
    await p.click(linea(pan) + " >> text=Agotado");
    await p.click("#agotadoConfirmar");
    await esperar(p, (s) => !document.querySelector(s), linea(pan));
    assert.strictEqual(await p.locator('.coc-cancelada[data-linea="' + pan + '"]').count(), 0);

    assert.deepStrictEqual(avisos, [
      ["/api/linea/" + ensalada + "/agotado", {}],
      ["/api/linea/" + ensalada + "/agotado/deshacer", null],
      ["/api/linea/" + asado + "/agotado", { cantidad: "5" }],
      ["/api/linea/" + asado + "/agotado", { cantidad: "0.2" }],
      ["/api/linea/" + pan + "/agotado", {}],
    ]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("avisos de impresión de mi estación: reimprimir y «Ya salió»", async () => {
    // Printers on a free loopback port: nothing listens, so every ticket fails.
    const puerto = await puertoLibre();
    for (const id of [estaciones["Frío"], estaciones.Parrilla]) {
      const r = await api("/api/admin/estaciones/" + id + "/impresora", { tipo: "red", ip: "127.0.0.1", puerto }, admin, "PUT");
      assert.strictEqual(r.estado, 200, JSON.stringify(r.datos));
    }
    // The sold-out test took its products off the menu.
    await producto("Sopa", "unidad", estaciones["Frío"]);
    await producto("Chorizo", "unidad", estaciones.Parrilla);
    const pedidos = [await pedido(14, [["Sopa", 1], ["Chorizo", 1]]), await pedido(15, [["Sopa", 1]])];
    let avisos = [];
    for (let i = 0; i < 200 && avisos.filter((a) => a.estado === "fallo").length < 3; i++) {
      await new Promise((r) => setTimeout(r, 50));
      avisos = (await api("/api/impresion/avisos", undefined, admin)).datos;
    }
    const de = (idPedido, estacion) => avisos.find((a) => a.id_pedido === idPedido && a.id_estacion === estacion);
    const fallo = de(pedidos[0].id_pedido, estaciones["Frío"]);
    const dudoso = de(pedidos[1].id_pedido, estaciones["Frío"]);
    assert.ok(fallo && dudoso && de(pedidos[0].id_pedido, estaciones.Parrilla), JSON.stringify(avisos));
    sql(servidor, "UPDATE trabajos_impresion SET estado = 'desconocido' WHERE id = " + dudoso.id);

    const p = await conSesion(cocinero, "produccion");
    const aviso = (id) => '.coc-aviso[data-trabajo="' + id + '"]';
    await esperar(p, () => document.querySelectorAll(".coc-aviso").length === 2);
    const vistos = await p.$$eval(".coc-aviso", (es) => es.map((e) => [e.getAttribute("data-trabajo"),
      e.querySelector(".font-bold").textContent, Array.from(e.querySelectorAll("button"), (b) => b.textContent)]));
    assert.deepStrictEqual(vistos, [
      [String(fallo.id), "La comanda " + fallo.numero + " no se imprimió", ["Reimprimir"]],
      [String(dudoso.id), "No se sabe si salió la comanda " + dudoso.numero, ["Reimprimir", "Ya salió"]],
    ]);
    assert.match(await texto(p, aviso(fallo.id)), /No responde la impresora/);

    await p.click(aviso(dudoso.id) + " >> text=Ya salió");
    await esperar(p, (s) => !document.querySelector(s), aviso(dudoso.id));
    await p.click(aviso(fallo.id) + " >> text=Reimprimir");
    await esperar(p, () => document.getElementById("banner").textContent !== "");
    assert.strictEqual(await texto(p, "#banner"), "Reimprimiendo con la marca REIMPRESION");
    await esperar(p, (s) => !document.querySelector(s), aviso(fallo.id));
    const despues = (await api("/api/impresion/avisos", undefined, admin)).datos.map((a) => a.id);
    assert.ok(!despues.includes(fallo.id) && !despues.includes(dudoso.id), JSON.stringify(despues));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
