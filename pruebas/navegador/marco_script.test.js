// The frame's shared script as a rendered page carries it, run under node.
"use strict";

process.env.TZ = "UTC";  // stored times must come out in Paraguay's time anyway

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const { arrancar } = require("./velmora");
const { cargarMarco, plano } = require("./dom_minimo");
const { comoICU72 } = require("./pagina");

let servidor;
let html;
before(async () => {
  servidor = await arrancar();
  html = await (await fetch(servidor.url + "/nada")).text();
});
after(async () => {
  if (servidor) await servidor.parar();
});

describe("leerNumeroPY", () => {
  it("lee guaraníes, cantidades y unidades contadas", () => {
    const { g } = cargarMarco(html);
    const ambiguo = (...valores) => ({ ambiguo: true, opciones: valores.map((v) => ({ valor: v, texto: v.replace(".", ",") })) });
    const casos = [
      ["1.500", "gs", { valor: "1500" }],
      ["1.234.567", "gs", { valor: "1234567" }],
      ["  2500 ", "gs", { valor: "2500" }],
      ["1.50", "gs", { rechazo: "Un punto de miles va seguido de exactamente 3 dígitos." }],
      ["1234.567", "gs", { rechazo: "Un punto de miles va seguido de exactamente 3 dígitos." }],
      ["1,5", "gs", { rechazo: "Los guaraníes no tienen decimales: no se usa coma." }],
      ["-5", "gs", null],
      ["abc", "gs", null],
      ["", "gs", null],
      ["1,5", "kg", { valor: "1.5" }],
      ["007,50", "kg", { valor: "7.5" }],
      ["0,0025", "kg", { valor: "0.0025" }],
      ["12", "kg", { valor: "12" }],
      ["1.500", "kg", ambiguo("1.5", "1500")],
      ["1.5", "kg", ambiguo("1.5")],
      ["1.500,25", "litro", ambiguo("1500.25")],
      ["1.5.0", "kg", { rechazo: "No se entiende el punto: los decimales van con coma (1,5) y los miles sin punto (1500)." }],
      ["1,2,3", "kg", null],
      ["-1", "kg", null],
      ["2,5", "decimal", { valor: "2.5" }],
      ["2", "unidad", { valor: "2" }],
      ["1.000", "unidad", { valor: "1000" }],
      ["002", "unidad", { valor: "2" }],
      ["2,5", "unidad", { rechazo: "En unidad se cuenta entero: sin coma ni decimales." }],
      ["1.5", "unidad", { rechazo: "En unidad se cuenta entero: sin coma ni decimales." }],
    ];
    for (const [texto, tipo, esperado] of casos)
      assert.deepStrictEqual(plano(g.leerNumeroPY(texto, tipo)), esperado, texto + " " + tipo);
  });

  it("no adivina un tipo que no conoce", () => {
    const { g } = cargarMarco(html);
    assert.throws(() => g.leerNumeroPY("1", "docena"), (e) => e.message === "leerNumeroPY: tipo no soportado: docena");
    assert.throws(() => g.leerNumeroPY("", "__proto__"), /tipo no soportado: __proto__/);
  });
});

describe("leerCantidadPY y leerMontoPY", () => {
  it("pregunta cada lectura posible y nunca convierte en 0 lo que no lee", () => {
    const { g } = cargarMarco(html);
    const preguntas = [];
    const niega = (p) => { preguntas.push(p); return false; };
    assert.deepStrictEqual(plano(g.leerCantidadPY("1.500", "kg", niega)),
      { error: "Escribí los decimales con coma (1,5) y los miles sin punto (1500)." });
    assert.deepStrictEqual(preguntas, ["«1.500»: ¿son 1,5 kg?", "«1.500»: ¿son 1500 kg?"]);
    let n = 0;
    assert.deepStrictEqual(plano(g.leerCantidadPY("1.500", "kg", () => ++n === 2)), { valor: "1500" });
    const sinUnidad = [];
    g.leerCantidadPY("1.5", "decimal", (p) => { sinUnidad.push(p); return true; });
    assert.deepStrictEqual(sinUnidad, ["«1.5»: ¿son 1,5?"]);
    // A question answered later (a promise) is not taken for a yes.
    assert.ok(g.leerCantidadPY("1.5", "kg", async () => true).error);

    const tabla = [
      [g.leerCantidadPY("  ", "kg"), { vacio: true }],
      [g.leerCantidadPY("x1", "kg"), { error: "«x1» no es una cantidad: sólo números, en positivo." }],
      [g.leerCantidadPY("2,5", "unidad"), { error: "En unidad se cuenta entero: sin coma ni decimales." }],
      [g.leerCantidadPY("3,250", "kg"), { valor: "3.25" }],
      [g.leerMontoPY(""), { vacio: true }],
      [g.leerMontoPY("1.000"), { valor: 1000 }],
      [g.leerMontoPY("1,5"), { error: "Los guaraníes no tienen decimales: no se usa coma." }],
      [g.leerMontoPY("-3"), { error: "«-3» no es un monto: sólo números, en positivo." }],
    ];
    for (const [obtenido, esperado] of tabla) assert.deepStrictEqual(plano(obtenido), esperado);
    assert.strictEqual(typeof g.leerMontoPY("1.000").valor, "number");
  });

  it("sin función de pregunta usa el cuadro del navegador", () => {
    const vistas = [];
    const { g } = cargarMarco(html, { confirmar: (t) => { vistas.push(t); return true; } });
    assert.deepStrictEqual(plano(g.leerCantidadPY("1.500", "g")), { valor: "1.5" });
    assert.deepStrictEqual(vistas, ["«1.500»: ¿son 1,5 g?"]);
  });
});

describe("formatos de números y fechas", () => {
  it("muestra montos, cantidades y horas de Paraguay", () => {
    const { g } = cargarMarco(html);
    const casos = [
      [g.gs(1234567.4), "Gs. 1.234.567"],
      [g.gs(null), "Gs. 0"],
      [g.gs(999.5), "Gs. 1.000"],
      [g.aCampoPY(1.5), "1,5"],
      [g.aCampoPY(1500.25), "1500,25"],
      [g.aCampoPY(null), ""],
      [g.cantPY(0.0025), "0,0025"],
      [g.cantPY(2.5), "2,5"],
      [g.cantPY(null), "—"],
      [g.fmtFechaHora("2026-01-10 15:30:00"), "10/01/2026, 12:30"],
      [g.fmtFechaHora(""), "—"],
      [g.fmtFechaHora("no es fecha"), "—"],
      [g.fmtHoraDe("2026-01-10 03:05:00"), "00:05"],
      [g.fmtHoraDe(null), "—"],
      [g.fmtHora(new Date("2026-01-10T15:30:00Z")), "15:30"],  // the PC's own zone, UTC here
      [g.fmtHora(new Date("x")), "—"],
      [g.fmtHora(null), "—"],
    ];
    for (const [obtenido, esperado] of casos) assert.strictEqual(obtenido, esperado);
    assert.strictEqual(g.fechaDeBD(""), null);
    assert.strictEqual(g.fechaDeBD("2026-01-10 15:30:00").toISOString(), "2026-01-10T15:30:00.000Z");
    // What aCampoPY writes, leerNumeroPY reads back without a question.
    assert.deepStrictEqual(plano(g.leerNumeroPY(g.aCampoPY(1500.25), "kg")), { valor: "1500.25" });
  });

  it("el día de Paraguay sale de las partes de la fecha, no del formato de un idioma", () => {
    // Summer instants: Asunción is UTC-3 then under old and new zone data.
    const casos = [
      ["2026-12-28T15:00:00Z", "2026-12-28"],
      ["2027-01-01T02:59:59Z", "2026-12-31"],
      ["2027-01-01T03:00:00Z", "2027-01-01"],
      ["2026-02-05T12:00:00Z", "2026-02-05"],
    ];
    for (const preludio of [null, comoICU72]) {
      const { g } = cargarMarco(html, { preludio });
      // The stand-in does bite (an ICU 72 itself gives this text without it).
      if (preludio) {
        assert.strictEqual(vm.runInContext('new Intl.DateTimeFormat("en-CA", { timeZone: "America/Asuncion" })' +
                                           '.format(new Date("2026-12-28T15:00:00Z"))', g), "12/28/2026");
      }
      for (const [instante, dia] of casos) assert.strictEqual(g.diaPY(new Date(instante)), dia, instante);
      assert.match(g.diaPY(), /^\d{4}-\d{2}-\d{2}$/);
    }
  });
});

describe("segundosDeHoraPY", () => {
  it("lee la hora sin desfase que escribe el servidor como hora de Paraguay, no del navegador", () => {
    const casos = [
      // Summer: Asunción is UTC-3 then under old and new zone data.
      ["2026-12-28T12:00:00", "2026-12-28T15:00:00.000Z"],
      ["2026-12-31T23:59:59.500000", "2027-01-01T02:59:59.500Z"],
      ["2026-02-05T00:00:00.000001", "2026-02-05T03:00:00.000Z"],
      // Either side of the clocks going forward at midnight on 1 October
      // 2023, from UTC-4 to UTC-3.
      ["2023-09-30T23:30:00", "2023-10-01T03:30:00.000Z"],
      ["2023-10-01T01:30:00", "2023-10-01T04:30:00.000Z"],
    ];
    for (const preludio of [null, comoICU72]) {
      const { g } = cargarMarco(html, { preludio });
      for (const [texto, instante] of casos)
        assert.strictEqual(new Date(g.segundosDeHoraPY(texto) * 1000).toISOString(), instante, texto);
      for (const malo of ["", "x", "2026-12-28 12:00:00", "2026-12-28T12:00", "2026-12-28T12:00:00Z", null, undefined])
        assert.ok(Number.isNaN(g.segundosDeHoraPY(malo)), String(malo));
    }
  });
});

describe("íconos dibujados por script", () => {
  it("dan el mismo marcado que el servidor", () => {
    const { g, registro } = cargarMarco(html);
    assert.strictEqual(g.ico("visto", { clase: "w-5 h-5" }),
      '<svg class="ico w-5 h-5" viewBox="0 0 24 24" aria-hidden="true" focusable="false"><use href="#i-visto"></use></svg>');
    // The server drew the confirmation's "Volver" icon with the same function.
    assert.ok(html.includes(g.ico("flecha-izquierda") + " Volver</button>"));
    assert.strictEqual(g.ico("campana", { etiqueta: "Llamar \"ya\" & <bien>'" }),
      '<svg class="ico" viewBox="0 0 24 24" role="img" aria-label="Llamar &quot;ya&quot; &amp; &lt;bien&gt;&#x27;" ' +
      'focusable="false"><use href="#i-campana"></use></svg>');
    assert.strictEqual(g.ICONOS_DUOTONO.size, 69);
    assert.strictEqual(g.ico("Visto"),
      '<svg class="ico ico-faltante" data-ico-faltante="Visto" viewBox="0 0 24 24" aria-hidden="true" focusable="false">' +
      g.ICONO_FALTANTE + "</svg>");
    assert.strictEqual(g.ICONO_FALTANTE.length, 279);
    assert.deepStrictEqual(registro.consola, ['ico(): no existe el ícono "Visto" en iconos.py']);
  });
});

describe("estado de una mesa", () => {
  it("da estado, urgencia y las líneas del círculo", () => {
    const { g } = cargarMarco(html);
    const T = {
      sinCuenta: "libre", faltaCobrar: (n) => "cobrar " + n, faltaEntregar: (n) => "entregar " + n,
      llama: "llama", pidioCuenta: "pidió la cuenta", abiertaSinPendientes: "al día",
    };
    const casos = [
      [{ abierta: true, pidio_cuenta: true, falta_atender: 2 }, "cuenta", 0, ["atender:llama", "cuenta:pidió la cuenta"]],
      [{ abierta: false, pidio_cuenta: true, falta_cobrar: 5000, falta_atender: 1 }, "sin", 4, ["sin:libre"]],
      [{ abierta: true, falta_atender: 1, falta_cobrar: 5000 }, "abierta", 1, ["cobrar:cobrar 5000", "atender:llama"]],
      [{ abierta: true, falta_cobrar: 0, renglones_sin_cobrar: 1 }, "abierta", 2, ["cobrar:cobrar 0"]],
      [{ abierta: true, falta_entregar: 3, falta_cobrar: -1 }, "abierta", 2, ["entregar:entregar 3"]],
      [{ abierta: true }, "abierta", 3, ["nada:al día"]],
      [{ abierta: "true", pidio_cuenta: true }, "sin", 4, ["sin:libre"]],
    ];
    for (const [mesa, estado, urgencia, lineas] of casos) {
      const c = g.circuloMesa(mesa);
      assert.strictEqual(c.estado, estado, JSON.stringify(mesa));
      assert.strictEqual(c.urgencia, urgencia, JSON.stringify(mesa));
      assert.deepStrictEqual(plano(g.lineasCirculo(c, T).map((l) => l.clave + ":" + l.texto)), lineas, JSON.stringify(mesa));
    }
  });
});

describe("sesión del personal", () => {
  it("irAlLogin guarda sólo direcciones de administración", () => {
    const casos = [
      ["/admin", "#local/personal", "/admin#local/personal"],
      ["/admin", "#ventas", "/admin#ventas"],
      ["/admin", "#a/b/c", "/admin#a/b/c"],
      ["/admin", "#x/y/z/w", null],
      ["/admin", "", null],
      ["/admin", "#Local", null],
      ["/admin", "#local/../x", null],
      ["/cajero", "#local", null],
    ];
    for (const [ruta, fragmento, guardado] of casos) {
      const { g, registro } = cargarMarco(html, { ruta, fragmento });
      g.irAlLogin();
      assert.strictEqual(g.sessionStorage.getItem("velmo_destino"), guardado, ruta + fragmento);
      assert.deepStrictEqual(registro.navegaciones, ["/login"]);
    }
  });

  it("vuelve a la pantalla elegida sólo a un administrador en sus cuatro pantallas", () => {
    const casos = [
      ["/cajero", "admin", "/mozo", ["/mozo"]],
      ["/mozo", "admin", "/mozo", []],
      ["/conteo", "admin", "/mozo", []],
      ["/cajero", "cajero", "/mozo", []],
      ["/cocina", "admin", null, []],
      ["/admin", "admin", "//otro.sitio/x", []],
    ];
    for (const [ruta, rol, elegida, reemplazos] of casos) {
      const local = { velmo_token: "t", velmo_rol: rol };
      if (elegida) local.velmo_pantalla = elegida;
      const { registro } = cargarMarco(html, { ruta, local });
      assert.deepStrictEqual(registro.reemplazos, reemplazos, ruta + " " + rol);
    }
    // Blocked storage: the page loads and goes nowhere.
    const { registro, g } = cargarMarco(html, { ruta: "/cajero", localRoto: true, temaPantalla: "caja" });
    assert.deepStrictEqual(registro.reemplazos, []);
    assert.strictEqual(g.temaActual(), "claro");
    assert.strictEqual(g.tokenComensal(), null);
  });

  it("setAuth y clearAuth guardan, borran y cierran la sesión del servidor", async () => {
    const { g, registro } = cargarMarco(html, { ruta: "/cajero" });
    g.setAuth("ficha", "cajero");
    assert.strictEqual(g.pantalla(), "/cajero");
    g.setAuth("ficha", "admin", "/mozo");
    assert.strictEqual(g.pantalla(), "/mozo");
    g.setAuth("ficha", "admin", "");
    assert.strictEqual(g.pantalla(), null);
    g.clearAuth();
    assert.strictEqual(g.token(), null);
    assert.strictEqual(g.rol(), null);
    assert.strictEqual(registro.pedidos.length, 1);
    const [ruta, opciones] = registro.pedidos[0];
    assert.strictEqual(ruta, "/api/logout");
    assert.deepStrictEqual(plano(opciones), { method: "POST", headers: { "X-Auth-Token": "ficha" }, keepalive: true });
    g.clearAuth();  // without a token nothing is sent
    assert.strictEqual(registro.pedidos.length, 1);
  });
});

describe("pedidos", () => {
  it("api manda la ficha, respeta las cabeceras del que llama y lleva al login con un 401", async () => {
    let respuesta = new Response("{}", { status: 200 });
    const { g, registro } = cargarMarco(html, {
      ruta: "/cajero", local: { velmo_token: "abc", velmo_rol: "cajero" }, fetch: async () => respuesta,
    });
    await g.api("/api/turno", { method: "POST", headers: { "content-type": "text/plain", "X-Auth-Token": "otra", "X-Uno": "1" } });
    assert.deepStrictEqual(plano(registro.pedidos[0][1]), {
      method: "POST", headers: { "content-type": "text/plain", "X-Uno": "1", "X-Auth-Token": "abc" },
    });
    respuesta = new Response("{}", { status: 401 });
    const r = await g.api("/api/turno");
    assert.strictEqual(r.status, 401);
    assert.strictEqual(g.token(), null);
    assert.deepStrictEqual(registro.navegaciones, ["/login"]);
    assert.strictEqual(g.describirFalla(r), "Tu sesión venció. Volvé a entrar con tu PIN.");
  });

  it("api corta un pedido que pasa su tiempo y lo cuenta como sin conexión", async () => {
    const { g } = cargarMarco(html, {
      fetch: (ruta, o) => new Promise((_, fallar) => o.signal.addEventListener("abort", () => fallar(o.signal.reason))),
    });
    const e = await g.api("/api/salud", { timeoutMs: 20 }).then(() => null, (x) => x);
    assert.ok(e);
    assert.strictEqual(g.describirFalla(e), g.TXT_SIN_CONEXION);
  });

  it("describirFalla no inventa causas", () => {
    const { g } = cargarMarco(html);
    const casos = [
      [new Response("", { status: 503 }), "La PC de la caja contestó con un problema (código 503). Probá de nuevo en un momento."],
      [new TypeError("Failed to fetch"), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?"],
      [Object.assign(new Error("x"), { name: "TimeoutError" }), "No encuentro la PC de la caja. ¿Está prendida y con Velmora abierto?"],
      [new SyntaxError("JSON"), "La PC de la caja contestó algo que no se pudo leer. Probá de nuevo en un momento."],
      [undefined, "La PC de la caja contestó algo que no se pudo leer. Probá de nuevo en un momento."],
    ];
    for (const [x, texto] of casos) assert.strictEqual(g.describirFalla(x), texto);
  });

  it("apiCliente no manda nada sin ficha de comensal, y la suya gana", async () => {
    const sin = cargarMarco(html, { local: { velmo_cliente: "{roto" } });
    const r = await sin.g.apiCliente("/api/mi-cuenta");
    assert.strictEqual(r.status, 401);
    assert.strictEqual(r.statusText, "sin token de comensal");
    assert.strictEqual(sin.registro.pedidos.length, 0);

    const con = cargarMarco(html, { local: { velmo_cliente: JSON.stringify({ token: "c1" }), velmo_token: "personal" } });
    await con.g.apiCliente("/api/mi-cuenta", { headers: { "x-comensal-token": "falsa" } });
    assert.deepStrictEqual(plano(con.registro.pedidos[0][1].headers),
      { "Content-Type": "application/json", "X-Comensal-Token": "c1" });
  });
});

describe("modo de atención", () => {
  it("avisa sólo cuando cambia y conserva lo último ante una falla", async () => {
    let contestar = () => new Response(JSON.stringify({ modalidad_atencion: "mostrador" }), { status: 200 });
    const { g, registro } = cargarMarco(html, { fetch: async () => contestar() });
    assert.strictEqual(g.enMostrador(), false);
    assert.strictEqual(await g.refrescarModalidad(), "mostrador");
    assert.strictEqual(await g.refrescarModalidad(), "mostrador");
    assert.deepStrictEqual(registro.eventos, [{ tipo: "modalidad-cambio", detalle: "mostrador" }]);
    assert.strictEqual(g.enMostrador(), true);
    contestar = () => { throw new TypeError("sin red"); };
    assert.strictEqual(await g.refrescarModalidad(), "mostrador");
    contestar = () => new Response(JSON.stringify({ modalidad_atencion: "otra" }), { status: 200 });
    assert.strictEqual(await g.refrescarModalidad(), null);
    assert.deepStrictEqual(registro.eventos.map((e) => e.detalle), ["mostrador", null]);
    assert.strictEqual(registro.pedidos[0][0], "/api/config");
    assert.strictEqual(registro.pedidos[0].length, 1, "sin ficha ni cabeceras");
  });
});

describe("tema y textos", () => {
  it("el tema vale por pantalla y una página sin selector queda clara", () => {
    const caja = cargarMarco(html, { temaPantalla: "caja", local: { velmo_tema_caja: "oscuro" } });
    assert.strictEqual(caja.g.temaActual(), "oscuro");
    assert.ok(caja.g.document.documentElement.classList.contains("dark"));
    caja.g.elegirTema("claro");
    assert.strictEqual(caja.g.localStorage.getItem("velmo_tema_caja"), "claro");
    const otra = cargarMarco(html, { local: { velmo_tema_caja: "oscuro", velmo_tema_: "oscuro" } });
    assert.strictEqual(otra.g.temaActual(), "claro");
    assert.strictEqual(otra.g.elegirTema("oscuro"), "claro");
    assert.strictEqual(otra.g.localStorage.getItem("velmo_tema_"), "oscuro", "nada se guardó");
  });

  it("escHtml, textoDeCodigo y la llave de idempotencia", () => {
    const { g } = cargarMarco(html);
    assert.strictEqual(g.escHtml(`<a href="x">Tom & 'Ana'</a>`), "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Ana&#39;&lt;/a&gt;");
    assert.strictEqual(g.escHtml(null), "");
    assert.strictEqual(g.textoDeCodigo("SIN_DOCUMENTOS_EMITIDOS"), "Esta instalación todavía no emitió ningún documento");
    assert.strictEqual(g.textoDeCodigo("NUMERACION_NUEVA_SIN_CONFIRMAR", "accion"), "/api/facturacion/numeracion/confirmar-nueva");
    assert.strictEqual(g.textoDeCodigo("IDENTIDAD_FISCAL_EN_PAUSA", "confirmable"), true);
    assert.strictEqual(g.textoDeCodigo("IDENTIDAD_FISCAL_EN_PAUSA", "boton"), "");
    assert.strictEqual(g.textoDeCodigo("NO_EXISTE"), "");
    assert.strictEqual(g.textoDeCodigo("toString"), "");
    assert.strictEqual(Object.keys(g.TEXTO_POR_CODIGO).length, 9);
    const llave = g.nuevaIdempotencyKey();
    assert.match(llave, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    g.crypto = { getRandomValues: (b) => { b.fill(0xff); return b; } };  // no randomUUID
    assert.strictEqual(g.nuevaIdempotencyKey(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  });
});
