// What the first-run assistant's pages decide without the page, under node:
// the checklist's drawing of the facts, the payment accounts' order and
// commission, the first product's preview figures.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const estatico = (n) => require(path.join(__dirname, "..", "..", "static", "asistente", n));
const H = estatico("hechos.js");
const K = estatico("cuentas.js");
const P = estatico("costos.js");

const NINGUNO = {
  plato_vendible: false, caja_abierta: false, cliente_por_qr: false, qr_origen: false, respaldo_escribible: false,
  usuario_y_local: false, formas_de_cobro: false, equipo: false, modalidad_elegida: false,
};
const con = (extra) => Object.assign({}, NINGUNO, extra);

describe("la lista de puesta en marcha", () => {
  it("titular y tarjeta grande según lo medido, y nada reclamado sin lectura", () => {
    const casos = [
      [null, "Falta poco para vender", "Abrí la caja de hoy", "/cajero", true],
      [NINGUNO, "Falta poco para vender", "Revisá cómo cobrás", "/asistente/cobros", false],
      [con({ formas_de_cobro: true }), "Falta poco para vender", "Cargá tu primer producto", "/asistente/producto", false],
      [con({ formas_de_cobro: true, plato_vendible: true }), "Falta poco para vender", "Abrí la caja de hoy", "/cajero", true],
      [con({ formas_de_cobro: true, plato_vendible: true, usuario_y_local: true }), "Ya podés vender", "Abrí la caja de hoy",
       "/cajero", true],
      [con({ formas_de_cobro: true, plato_vendible: true, caja_abierta: true }), "Falta poco para vender",
       "La caja de hoy está abierta", "/cajero", true],
      // An open drawer does not stand in for a missing step.
      [con({ caja_abierta: true }), "Falta poco para vender", "Revisá cómo cobrás", "/asistente/cobros", false],
    ];
    for (const [hechos, titulo, tarjeta, enlace, salida] of casos) {
      const leido = JSON.stringify(hechos);
      assert.strictEqual(H.titular(hechos).titulo, titulo, leido);
      const t = H.tarjeta(hechos);
      assert.deepStrictEqual([t.titulo, t.enlace, t.salida], [tarjeta, enlace, salida], leido);
    }
    assert.strictEqual(H.titular(con({ formas_de_cobro: true, plato_vendible: true, usuario_y_local: true })).eyebrow,
      "Tu local está listo");
    assert.deepStrictEqual(H.tarjeta(con({ formas_de_cobro: true, plato_vendible: true, caja_abierta: true })),
      { eyebrow: "Caja abierta", titulo: "La caja de hoy está abierta",
        texto: "Ya podés cobrar. Cuando termines el día, la cerrás desde la caja.", boton: "Ir a vender",
        enlace: "/cajero", salida: true });
  });

  it("filas y píldoras: hecho sólo lo que el servidor dijo true; la del personal es siempre un consejo", () => {
    const hechos = con({ modalidad_elegida: true, respaldo_escribible: true, equipo: "true" });
    assert.deepStrictEqual(H.filas(hechos).map((f) => [f.numero, f.estado]),
      [[1, "hecho"], [2, "pendiente"], [3, "pendiente"], [4, "consejo"], [5, "hecho"]]);
    assert.strictEqual(H.filas(hechos)[0].texto, "Ya elegiste cómo atiende tu local. Lo podés cambiar en Administración.");
    assert.deepStrictEqual(H.filas(null).map((f) => f.estado), ["pendiente", "pendiente", "pendiente", "consejo", "pendiente"]);
    const personal = H.filas(hechos)[3];
    assert.deepStrictEqual([personal.titulo, personal.texto, personal.boton, personal.enlace],
      ["Que tu personal entre fácil", "Cada celular lee un QR una sola vez y entra, sin tipear direcciones.",
       "Vincular celulares", "/admin/aparatos"]);
    // Only a real true ticks a pill.
    assert.deepStrictEqual(H.pildoras(hechos).map((p) => [p.texto, p.hecho, p.enlace]),
      [["Usuario y local", false, null], ["Formas de cobro", false, "/asistente/cobros"],
       ["Primer producto", false, "/asistente/producto"], ["Tu equipo", false, "/asistente/equipo"]]);
  });

  it("al salir: primero la modalidad, después lo que falta para vender, en el orden de las píldoras", () => {
    assert.strictEqual(H.alSalir(null), null);
    assert.deepStrictEqual(H.alSalir(NINGUNO), { tipo: "modalidad" });
    // A reading without the fact does not block on it.
    assert.strictEqual(H.alSalir({}).tipo, "confirmar");
    assert.deepStrictEqual(H.alSalir(con({ modalidad_elegida: true })), { tipo: "confirmar",
      texto: "Todavía te falta para vender: usuario y local, formas de cobro, primer producto. Podés seguir igual y " +
        "completarlo después." });
    assert.strictEqual(H.alSalir(con({ modalidad_elegida: true, usuario_y_local: true, equipo: false })).texto,
      "Todavía te falta para vender: formas de cobro, primer producto. Podés seguir igual y completarlo después.");
    assert.strictEqual(H.alSalir(con({ modalidad_elegida: true, usuario_y_local: true, formas_de_cobro: true,
                                       plato_vendible: true })), null);
  });
});

describe("las formas de cobro", () => {
  it("el orden: efectivo, transferencia, débito, crédito y el resto como vino", () => {
    const cuentas = [["PedidosYa", "otro"], ["Tarjeta de crédito", "credito"], ["Bancard", "qr"],
                     ["Transferencia", "transferencia"], ["Efectivo", "efectivo"], ["Tarjeta de débito", "debito"],
                     ["Caja chica", "efectivo"]].map(([nombre, metodo_pago]) => ({ nombre, metodo_pago }));
    assert.deepStrictEqual(K.ordenar(cuentas).map((c) => c.nombre),
      ["Efectivo", "Caja chica", "Transferencia", "Tarjeta de débito", "Tarjeta de crédito", "PedidosYa", "Bancard"]);
  });

  it("la comisión: en el campo como porcentaje con coma, y de vuelta como fracción sobre el texto", () => {
    for (const [fraccion, campo] of [[0.025, "2,5"], [0, "0"], [null, ""], [undefined, ""], [0.07, "7"],
                                     [0.12345, "12,35"], [1, "100"], [0.001, "0,1"]]) {
      assert.strictEqual(K.comisionACampo(fraccion), campo, String(fraccion));
    }
    for (const [texto, fraccion] of [["2.5", 0.025], ["100", 1], ["0", 0], ["7", 0.07], ["12.75", 0.1275],
                                     ["0.1", 0.001], ["150", 1.5], ["0.33", 0.0033], ["007.5", 0.075]]) {
      assert.strictEqual(K.fraccionDeTexto(texto), fraccion, texto);
    }
    // Moving the point on the text is exact where dividing the float is not.
    assert.notStrictEqual(Number("0.07") / 100, 0.0007);
    assert.strictEqual(K.fraccionDeTexto("0.07"), 0.0007);
    assert.strictEqual(K.lineaDeMetodo("credito"), "Suele tardar más en llegarte que el débito.");
    assert.strictEqual(K.lineaDeMetodo("otro"), "");
    assert.deepStrictEqual([K.diasACampo(null), K.diasACampo(0), K.diasACampo(3)], ["", "0", "3"]);
  });
});

describe("el primer producto", () => {
  const U = { kg: ["masa", 1000000], g: ["masa", 1000], litro: ["volumen", 1000000], ml: ["volumen", 1000],
              unidad: ["unidad", 1000] };

  it("el costo de una línea en la unidad del insumo, redondeado con medios hacia arriba", () => {
    const casos = [
      ["150", "g", 35000, "kg", 5250],
      ["0.25", "kg", 35000, "kg", 8750],
      ["1.5", "g", 1, "g", 2],        // 1.5 → 2
      ["2.5", "g", 1, "g", 3],        // halves go up, never to even
      ["0.3", "litro", 10, "ml", 3000],
      ["3", "unidad", 1800, "unidad", 5400],
      ["100", "ml", 35000, "kg", null], // two dimensions
      ["", "g", 35000, "kg", null],
      ["150", "g", null, "kg", null],
      ["150", "g", 35000, "taza", null],
    ];
    for (const [cant, u, costo, uc, esperado] of casos) {
      assert.strictEqual(P.costoLinea(cant, u, costo, uc, U), esperado, [cant, u, costo, uc].join(" "));
    }
  });

  it("lo que falta no cuenta como 0; ganancia y margen como los muestran las dos vistas", () => {
    assert.deepStrictEqual(P.totales([5250, null, 100]), { faltan: 1, total: 5350, alguno: true });
    assert.deepStrictEqual(P.totales([null]), { faltan: 1, total: 0, alguno: false });
    const gs = (n) => "Gs. " + n;
    const casos = [
      [3000, 8000, "Gs. 3000", "Ganás 38 de cada 100 que vendés"],  // 37.5 → 38
      [1, 8, "Gs. 1", "Ganás 13 de cada 100 que vendés"],           // 12.5 → 13
      [0, 5000, "Gs. 0", "Ganás 0 de cada 100 que vendés"],
      [-1000, 5000, "−Gs. 1000", ""],
      [null, 5000, "—", ""],
      [3000, 0, "Gs. 3000", ""],
    ];
    for (const [g, p, ganancia, margen] of casos) {
      assert.strictEqual(P.textoGanancia(g, gs), ganancia);
      assert.strictEqual(P.textoMargen(g, p), margen, String([g, p]));
    }
    for (const [nombre, ini] of [["Coca Cola", "CC"], ["  agua  mineral con gas", "am"], ["", "·"], ["   ", "·"],
                                 ["Ñandutí", "Ñ"]]) {
      assert.strictEqual(P.iniciales(nombre), ini);
    }
  });
});
