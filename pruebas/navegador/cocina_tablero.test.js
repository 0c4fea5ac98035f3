// What the station screen decides from the kitchen board, under node.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const T = require(path.join(__dirname, "..", "..", "static", "cocina", "tablero.js"));

const cant = (v) => String(v).replace(".", ",");
const FRIO = 1, CALIENTE = 2;

function linea(id, extra = {}) {
  return Object.assign({
    id_detalle: id, producto: "Plato " + id, cantidad: 1.0, unidad: "unidad", estado: "pendiente",
    pagada: false, avisado: 0, agotada: false, id_estacion: null, minutos: 0, comensal: "Sin asignar",
  }, extra);
}
function grupo(etiqueta, lineas, extra = {}) {
  return Object.assign({ id_sesion: 1, etiqueta, canal: null, lineas }, extra);
}

describe("reparto por estación", () => {
  it("cada línea va a la sección de su estación, las sin estación a la mía", () => {
    const mesa = grupo("Mesa 4", [
      linea(1, { id_estacion: FRIO }), linea(2, { id_estacion: CALIENTE }), linea(3),
      linea(4, { id_estacion: CALIENTE, estado: "cancelado" }),
    ]);
    const soloCaliente = grupo("Mesa 7", [linea(5, { id_estacion: CALIENTE })]);
    const r = T.repartir([mesa, soloCaliente], FRIO);
    assert.deepStrictEqual(r.mias.map((g) => [g.etiqueta, g.lineas.map((l) => l.id_detalle)]), [["Mesa 4", [1, 3]]]);
    assert.deepStrictEqual(r.otras.map((g) => [g.etiqueta, g.lineas.map((l) => l.id_detalle)]),
      [["Mesa 4", [2]], ["Mesa 7", [5]]]);
    assert.deepStrictEqual(r.canceladas.map((c) => [c.grupo.etiqueta, c.linea.id_detalle, c.mia]), [["Mesa 4", 4, false]]);
    assert.strictEqual(T.contarLineas(r.otras), 2);
    // The board's own group keeps all its lines.
    assert.strictEqual(mesa.lineas.length, 4);

    // Without a station everything is mine.
    const sin = T.repartir([mesa, soloCaliente], null);
    assert.deepStrictEqual(sin.mias.map((g) => g.lineas.length), [3, 1]);
    assert.deepStrictEqual(sin.otras, []);
    assert.strictEqual(sin.canceladas[0].mia, true);
  });

  it("títulos de las secciones", () => {
    assert.strictEqual(T.tituloMia(null, {}), "Comandas");
    assert.strictEqual(T.tituloMia(FRIO, { 1: "Frío" }), "Mi estación · Frío");
    assert.strictEqual(T.tituloMia(9, { 1: "Frío" }), "Mi estación · sin nombre");
    assert.strictEqual(T.tituloOtras(1), "Otras estaciones · 1 línea");
    assert.strictEqual(T.tituloOtras(3), "Otras estaciones · 3 líneas");
    assert.strictEqual(T.textoCola(0, 0), "Sin comandas pendientes");
    assert.strictEqual(T.textoCola(1, 0), "1 tarjeta en la cola · 0 más abajo");
    assert.strictEqual(T.textoCola(5, 2), "5 tarjetas en la cola · 2 más abajo");
  });
});

describe("tarjetas", () => {
  it("corta una cuenta en tarjetas de 4 en el orden del tablero", () => {
    const seis = grupo("Mesa 2", [1, 2, 3, 4, 5, 6].map((i) => linea(i, { minutos: i === 6 ? 12 : i })));
    const t = T.tarjetas(seis);
    assert.deepStrictEqual(t.map((x) => [x.titulo + x.sufijo, x.lineas.map((l) => l.id_detalle)]),
      [["Mesa 2 · 1/2", [1, 2, 3, 4]], ["Mesa 2 · 2/2", [5, 6]]]);
    assert.deepStrictEqual(t.map((x) => [x.reloj, x.color, x.leyenda]), [
      ["4 min", "verde", "Espera del plato más antiguo · 4 líneas"],
      ["12 min", "ambar", "Espera del plato más antiguo · 2 líneas"],
    ]);
    const una = T.tarjetas(grupo("Mesa 3", [linea(7, { minutos: 25 })]));
    assert.deepStrictEqual(una.map((x) => [x.titulo + x.sufijo, x.color, x.leyenda]),
      [["Mesa 3", "rojo", "Espera del plato más antiguo · 1 línea"]]);
    assert.strictEqual(T.tarjetas(grupo("Mesa 1", [1, 2, 3, 4].map((i) => linea(i)))).length, 1);
  });

  it("colores por minutos de espera", () => {
    const casos = [[0, "verde"], [9, "verde"], [10, "ambar"], [19, "ambar"], [20, "rojo"], [90, "rojo"]];
    for (const [m, c] of casos) assert.strictEqual(T.color(m), c, String(m));
  });

  it("el canal va en mayúsculas, salvo que la etiqueta ya empiece con él", () => {
    const casos = [
      ["Mesa 4", null, null],
      ["Mesa 4", "Delivery", "DELIVERY"],
      ["Delivery #3", "Delivery", null],
      ["DELIVERY #3", "Delivery", null],
      ["Para llevar #2", "PedidosYa", "PEDIDOSYA"],
    ];
    for (const [etiqueta, canal, esperado] of casos) {
      assert.strictEqual(T.tarjetas(grupo(etiqueta, [linea(1)], { canal }))[0].canal, esperado, etiqueta);
    }
  });
});

describe("conteos", () => {
  it("cuenta sobre toda la respuesta, con sus plurales", () => {
    const comandas = [
      grupo("Mesa 1", [linea(1, { minutos: 20, id_estacion: CALIENTE }), linea(2, { minutos: 19 }),
        linea(3, { estado: "cancelado", minutos: 40 })]),
      grupo("Mesa 2", [linea(4, { agotada: true, minutos: 30 })]),
      grupo("Mesa 3", []),
    ];
    const c = T.contar(comandas);
    assert.deepStrictEqual(c, { cuentas: 2, lineas: 2, demora: 1, canceladas: 2 });
    assert.deepStrictEqual(T.textosDeConteo(c), ["2 cuentas", "2 líneas por preparar", "1 con demora", "2 canceladas"]);
    assert.deepStrictEqual(T.textosDeConteo({ cuentas: 1, lineas: 1, demora: 0, canceladas: 1 }),
      ["1 cuenta", "1 línea por preparar", "1 cancelada"]);
    assert.deepStrictEqual(T.textosDeConteo(T.contar([])), ["0 cuentas", "0 líneas por preparar"]);
  });
});

describe("rojo y parpadeo", () => {
  it("parpadea 25 s desde que la tablet la ve roja y olvida cuando deja de serlo", () => {
    const rojas = new Map();
    const t0 = 1000000;
    T.seguirRojas(rojas, [linea(1, { minutos: 19 })], t0);
    assert.strictEqual(T.parpadea([linea(1)], rojas, t0), false);
    T.seguirRojas(rojas, [linea(1, { minutos: 20 })], t0 + 5000);
    assert.strictEqual(T.parpadea([linea(1)], rojas, t0 + 5000), true);
    assert.strictEqual(T.finDeParpadeo(rojas, t0 + 5000), 25000);
    // Later loads keep the first moment it was seen red.
    T.seguirRojas(rojas, [linea(1, { minutos: 21 })], t0 + 20000);
    assert.strictEqual(T.parpadea([linea(1)], rojas, t0 + 29999), true);
    assert.strictEqual(T.parpadea([linea(1)], rojas, t0 + 30000), false);
    assert.strictEqual(T.finDeParpadeo(rojas, t0 + 30000), null);
    // A line no longer red (or gone) forgets; red again blinks again.
    T.seguirRojas(rojas, [linea(1, { minutos: 5 })], t0 + 40000);
    assert.strictEqual(rojas.size, 0);
    T.seguirRojas(rojas, [linea(1, { minutos: 20 })], t0 + 50000);
    assert.strictEqual(T.parpadea([linea(1)], rojas, t0 + 50000), true);
    T.seguirRojas(rojas, [], t0 + 51000);
    assert.strictEqual(rojas.size, 0);
  });
});

describe("cancelaciones", () => {
  it("anuncia cada una una vez y recarga cuando termina la ventana más larga", () => {
    const inicios = new Map();
    const t0 = 500000;
    let r = T.seguirCanceladas(inicios, [7], t0);
    assert.deepStrictEqual(r, { nuevas: [7], recarga: 15050 });
    r = T.seguirCanceladas(inicios, [7, 8], t0 + 5000);
    assert.deepStrictEqual(r, { nuevas: [8], recarga: 15050 });
    r = T.seguirCanceladas(inicios, [7, 8], t0 + 16000);
    assert.deepStrictEqual(r, { nuevas: [], recarga: 4050 });
    r = T.seguirCanceladas(inicios, [7, 8], t0 + 20000);
    assert.deepStrictEqual(r, { nuevas: [], recarga: null });
    assert.strictEqual(T.enVentana(inicios, 8, t0 + 19999), true);
    assert.strictEqual(T.enVentana(inicios, 8, t0 + 20000), false);
    // Gone from the board, forgotten.
    T.seguirCanceladas(inicios, [8], t0 + 21000);
    assert.deepStrictEqual(Array.from(inicios.keys()), [8]);
  });

  it("la tablet marca sola sólo las de su estación, vencidas, sin repetir y con permiso", () => {
    const inicios = new Map([[1, 0], [2, 0], [3, 10000], [4, 0]]);
    const canceladas = [
      { linea: linea(1), mia: true },
      { linea: linea(2), mia: false },
      { linea: linea(3), mia: true },
      { linea: linea(4), mia: true },
      { linea: linea(5), mia: true },
    ];
    const enCurso = new Set([4]);
    assert.deepStrictEqual(T.porMarcarVistas(canceladas, inicios, enCurso, 15000, true), [1]);
    assert.deepStrictEqual(T.porMarcarVistas(canceladas, inicios, new Set(), 25000, true), [1, 3, 4]);
    assert.deepStrictEqual(T.porMarcarVistas(canceladas, inicios, new Set(), 25000, false), []);
  });
});

describe("textos", () => {
  it("líneas, modos y avisos de agotado", () => {
    assert.strictEqual(T.textoLinea(linea(1, { cantidad: 2.0, producto: "Empanada" }), cant), "2 × Empanada");
    assert.strictEqual(T.textoLinea(linea(1, { cantidad: 0.0, avisado: 0.5, agotada: true, producto: "Asado" }), cant),
      "0,5 × Asado");
    assert.deepStrictEqual(["llevar", "local", "mesa", null].map(T.insigniaModo), ["PARA LLEVAR", "COMER AQUÍ", null, null]);
    assert.deepStrictEqual([0, 0.0, 1.0, 0.25].map((a) => T.avisado({ avisado: a })), [false, false, true, true]);
  });

  it("el diálogo de agotado pregunta la cantidad sólo si está cobrado y hay más de una unidad o es por peso", () => {
    const impago = "Se cancela este pedido y el plato sale del menú del cliente hasta que la caja lo reactive.";
    const cobrado = "Ya está cobrado: no se cancela. Se avisa a la caja para que lo reintegre, y el plato sale del menú del cliente hasta que la caja lo reactive.";
    const casos = [
      [{ pagada: false, unidad: "unidad", cantidad: 3.0 }, impago, false],
      [{ pagada: false, unidad: "kg", cantidad: 0.5 }, impago, false],
      [{ pagada: true, unidad: "unidad", cantidad: 1.0 }, cobrado, false],
      [{ pagada: true, unidad: "unidad", cantidad: 2.0 }, cobrado, true],
      [{ pagada: true, unidad: "kg", cantidad: 0.5 }, cobrado, true],
    ];
    for (const [l, texto, pregunta] of casos) {
      assert.deepStrictEqual(T.planAgotado(l), { texto, pregunta }, JSON.stringify(l));
    }
  });

  it("la barra de deshacer", () => {
    const casos = [
      [{ accion: "terminado_cocina", cantidad: 2.0, producto: "Milanesa", etiqueta: "Mesa 4", minutos: 3 },
        "Terminado · 2 × Milanesa · Mesa 4 · hace 3 min"],
      [{ accion: "entregado", cantidad: 0.5, producto: "Asado", etiqueta: "Delivery #2", minutos: 0 },
        "Entregado · 0,5 × Asado · Delivery #2 · hace 0 min"],
      [{ accion: "atendido", comensal: "Ana", etiqueta: "Mesa 1", minutos: null }, "Atendido · Ana · Mesa 1"],
      [{ accion: "atendido", comensal: null, etiqueta: "Mesa 1" }, "Atendido · La mesa · Mesa 1"],
      [{ accion: "otra", etiqueta: "Mesa 1" }, null],
      [null, null],
    ];
    for (const [u, esperado] of casos) assert.strictEqual(T.textoDeAccion(u, cant), esperado, JSON.stringify(u));
  });

  it("avisos de impresión de mi estación", () => {
    const avisos = [
      { id: 1, tipo: "comanda", id_estacion: FRIO, estado: "fallo", numero: 12, nombre: "Frío", motivo: "sin papel" },
      { id: 2, tipo: "comanda", id_estacion: CALIENTE, estado: "fallo", numero: 13, nombre: "Parrilla", motivo: "x" },
      { id: 3, tipo: "cuenta", id_estacion: null, estado: "fallo", numero: 14, nombre: "Caja", motivo: "x" },
      { id: 4, tipo: "comanda", id_estacion: FRIO, estado: "desconocido", numero: 15, nombre: "Frío", motivo: null },
      { id: 5, tipo: "comanda", id_estacion: FRIO, estado: "retenido", numero: 16, nombre: "Frío", motivo: "apagada",
        reimpresion: true, mesa: "4" },
      { id: 6, tipo: "comanda", id_estacion: FRIO, estado: "retenido", numero: 17, nombre: "Frío", motivo: "apagada",
        reimpresion: false, mesa: null },
    ];
    assert.deepStrictEqual(T.avisosDeMiEstacion(avisos, FRIO).map((a) => a.id), [1, 4, 5, 6]);
    assert.deepStrictEqual(T.avisosDeMiEstacion(avisos, null).map((a) => a.id), [1, 2, 4, 5, 6]);
    assert.deepStrictEqual(T.avisosDeMiEstacion({ error: "x" }, null), []);
    assert.deepStrictEqual([1, 4, 5, 6].map((i) => T.textoDeAviso(avisos[i - 1])), [
      { titulo: "La comanda 12 no se imprimió", detalle: "sin papel", botones: ["reimprimir"] },
      { titulo: "No se sabe si salió la comanda 15", detalle: "", botones: ["reimprimir", "ya_salio"] },
      { titulo: "La comanda 16 espera a la impresora (reimpresión) · Mesa 4", detalle: "Frío: apagada", botones: [] },
      { titulo: "La comanda 17 espera a la impresora", detalle: "Frío: apagada", botones: [] },
    ]);
  });
});
