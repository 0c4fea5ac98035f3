// The administration page on a 390×844 phone and on a 1366×768 PC, in
// Debian's chromium against velmo-rs: every section and tab is used
// without scrolling the page sideways (a table may slide inside its own
// box), the bar and the tab bars stay short, and the rows of the
// ingredient list keep their parts apart and show what the route answers.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const personal = require("./personal");

const l = personal.local();
const api = (...a) => l.api(...a);

// Every section of the page and its tabs, as the page itself lists them.
const secciones = (p) => p.$$eval("section[data-seccion]", (ss) => ss.map((s) => [s.getAttribute("data-seccion"),
  Array.from(s.querySelectorAll(".adm-pestanas [data-pestana]"), (b) => b.getAttribute("data-pestana"))]));

// What sticks out of the screen on the open section: the page's own width,
// the elements beyond the right edge that no box of their own lets slide,
// and the rows the open tab bar takes.
function medir(p) {
  return p.evaluate(() => {
    const ancho = innerWidth;
    const seccion = document.querySelector("section[data-seccion]:not([hidden])");
    const fuera = [];
    for (const e of seccion.querySelectorAll("*")) {
      const r = e.getBoundingClientRect();
      if (!r.width || r.right <= ancho + 0.5) continue;
      let x = e.parentElement, desliza = false;
      for (; x && x !== document.body; x = x.parentElement) {
        const o = getComputedStyle(x).overflowX;
        if ((o === "auto" || o === "scroll") && x.getBoundingClientRect().right <= ancho + 0.5) { desliza = true; break; }
      }
      if (!desliza) fuera.push((e.id ? "#" + e.id : e.tagName.toLowerCase() + "." + e.className) + " → " + Math.round(r.right));
    }
    const barra = seccion.querySelector(".adm-pestanas");
    const tabs = barra ? Array.from(barra.querySelectorAll("[data-pestana]")).filter((b) => b.offsetParent) : [];
    return {
      pagina: document.documentElement.scrollWidth,
      fuera: fuera.slice(0, 5),
      filasDePestanas: new Set(tabs.map((b) => Math.round(b.getBoundingClientRect().top))).size,
      barraDentro: !barra || barra.getBoundingClientRect().right <= ancho + 0.5,
    };
  });
}

describe("cada sección en el celular y en la PC", () => {
  // Long names of a real restaurant, in the rows and the cards.
  before(async () => {
    const proveedor = await api("/api/admin/proveedores", { nombre: "Distribuidora del Este Sociedad Anónima" }, l.admin);
    assert.strictEqual(proveedor.estado, 201, JSON.stringify(proveedor.datos));
    for (let i = 1; i <= 4; i++) {
      const r = await api("/api/admin/ingredientes", { nombre: "Harina de trigo 000 de molino número " + i, unidad_medida: "kg",
                                                       cantidad: "12.5", precio_unitario: 8500 }, l.admin);
      assert.strictEqual(r.estado, 201, JSON.stringify(r.datos));
      if (i % 2) {
        const c = await api("/api/admin/ingredientes/" + r.datos.id, { id_proveedor_preferido: proveedor.datos.id, stock_minimo: "20" },
                            l.admin, "PUT");
        assert.strictEqual(c.estado, 200, JSON.stringify(c.datos));
      }
    }
    await api("/api/admin/productos", { nombre_plato: "Milanesa napolitana con papas fritas y ensalada", precio_venta: 45000 }, l.admin);
    await api("/api/config", { origen_cliente: "http://192.168.0.10:8080" }, l.admin);
  });

  for (const [ancho, alto] of [[390, 844], [1366, 768]]) {
    it(`a ${ancho}×${alto} ninguna pestaña hace correr la página de costado`, async () => {
      const p = await l.conSesion(l.admin, "admin", "/admin#inicio/bandeja", { antes: (x) => x.setViewportSize({ width: ancho, height: alto }) });
      await p.waitForSelector("#bandejaCaja:not([aria-busy]) > *");
      const barra = await p.$eval(".adm-barra", (b) => [b.getBoundingClientRect().height, getComputedStyle(b).position]);
      if (ancho === 390) assert.ok(barra[0] <= 120 && barra[1] !== "sticky", JSON.stringify(barra));
      for (const [seccion, pestanas] of await secciones(p)) {
        for (const pestana of pestanas.length ? pestanas : [null]) {
          const hash = "#" + seccion + (pestana ? "/" + pestana : "");
          await p.evaluate((h) => { location.hash = h; }, hash);
          await p.waitForFunction((s) => !document.getElementById("sec-" + s).hidden, seccion);
          await p.waitForLoadState("networkidle");
          const m = await medir(p);
          // On the phone a tab bar is one row that slides; on the PC it may wrap.
          assert.deepStrictEqual([m.pagina, m.fuera, ancho > 390 || m.filasDePestanas <= 1, m.barraDentro], [ancho, [], true, true], hash);
        }
      }
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    });
  }

  it("a 390 px cada ingrediente muestra lo que contesta la ruta, sin encimar nombre, cifras y botones", async () => {
    const lista = (await api("/api/admin/ingredientes", undefined, l.admin)).datos;
    const p = await l.conSesion(l.admin, "admin", "/admin#inventario/lista", { antes: (x) => x.setViewportSize({ width: 390, height: 844 }) });
    await p.waitForSelector("#listaIngredientes [data-ingrediente]");
    const filas = await p.$$eval("#listaIngredientes [data-ingrediente]", (fs) => fs.map((f) => {
      const caja = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
      const partes = Array.from(f.children).filter((c) => c.getBoundingClientRect().width > 0).map(caja);
      let encima = false;
      for (let i = 0; i < partes.length; i++) {
        for (let k = i + 1; k < partes.length; k++) {
          const [a, b] = [partes[i], partes[k]];
          if (a[0] < b[2] - 0.5 && b[0] < a[2] - 0.5 && a[1] < b[3] - 0.5 && b[1] < a[3] - 0.5) encima = true;
        }
      }
      const fila = f.getBoundingClientRect();
      const botones = Array.from(f.querySelectorAll("button"), (b) => b.getBoundingClientRect());
      return { id: Number(f.getAttribute("data-ingrediente")), encima, dentro: botones.every((b) => b.right <= fila.right && b.left >= fila.left),
               nombre: f.querySelector(".adm-fila-nombre").textContent, proveedor: f.querySelector('[data-campo="proveedor"]').textContent,
               stock: f.querySelector('[data-campo="stock"]').textContent, derecha: fila.right };
    }));
    assert.strictEqual(filas.length, lista.length);
    for (const f of filas) {
      const i = lista.find((x) => x.id === f.id);
      const stock = await p.evaluate(([v, u]) => cantPY(v) + " " + u, [i.stock_actual, i.unidad_medida]);
      assert.deepStrictEqual([f.nombre, f.proveedor, f.stock], [i.nombre, i.proveedor || "Sin proveedor", stock]);
      assert.ok(!f.encima && f.dentro && f.derecha <= 390, JSON.stringify(f));
    }
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
