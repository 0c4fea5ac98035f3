// The local section of /admin in Debian's chromium against velmo-rs: the
// summary's health cards (the last backup, the fiscal documents), the
// cash desk's printer and the stations' test prints (with a receipt
// printer stand-in on loopback), the Salón tab's address and QR sheet, and
// the invoicing tab. What the page shows is checked against what the
// routes answer; the backup states a new server does not have are its
// answer changed on the way to the page.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, grabar, desviar, perderRespuestas } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);
const sql = (t) => velmora.sql(l.servidor, t);

// The cash desk's printer, on loopback.
let impresora;
before(async () => { impresora = await velmora.impresoraFalsa(); });
after(() => { if (impresora) impresora.servidor.close(); });

async function abrir(ruta, antes) {
  return l.conSesion(l.admin, "admin", ruta, { antes });
}

const HORA = 3600;

describe("resumen", () => {
  it("la tarjeta del último respaldo según el estado que contesta el servidor", async () => {
    const ahora = () => Date.now() / 1000;
    const casos = [
      [() => ({ ultimo: { ruta: "x", mtime: ahora() - 30 * HORA }, salud: "ok" }), "hace 1 día(s) — está viejo", "atencion", "Ver respaldo"],
      [() => ({ ultimo: { ruta: "x", mtime: ahora() - 36 * HORA }, salud: "ok" }), "hace 2 día(s) — está viejo", "atencion", "Ver respaldo"],
      [() => ({ ultimo: { ruta: "x", mtime: ahora() - 1.5 * HORA }, salud: "ok" }), "hace 2 h", "bien", "Ver respaldo"],
      [() => ({ ultimo: { ruta: "x", mtime: ahora() - 10 }, salud: "ok" }), "hace 1 min", "bien", "Ver respaldo"],
      [() => ({ ultimo: null, salud: "ok" }), "Nunca se hizo un respaldo", "atencion", "Elegir carpeta",
        "Todavía no se generó ninguna copia de esta instalación. Elegí una carpeta en un pendrive."],
      [() => ({ ultimo: null, salud: "atencion", salud_motivo: "La carpeta <i>E:</i> no está" }), "Necesita atención", "atencion",
        "Ver respaldo", "La carpeta <i>E:</i> no está"],
      [() => ({ ultimo: null, salud: "atencion", salud_motivo: null }), "Necesita atención", "atencion", "Ver respaldo", "Revisá el respaldo."],
      [null, "No se pudo consultar", "problema", "Ver respaldo", "No se pudo leer el estado del respaldo."],
    ];
    await api("/api/config", { backup_dir: "", backup_disparadores: "inicio,cierre_caja" }, l.admin);
    for (const [estado, etiqueta, clase, rotulo, explicacion] of casos) {
      const p = await abrir("/admin#local/resumen", (q) => q.route(l.servidor.url + "/api/backup/estado", (r) => estado
        ? r.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(estado()) }) : r.abort()));
      await p.waitForSelector("#saludRespaldo[data-estado]");
      const tarjeta = "#saludRespaldo [data-salud]";
      assert.deepStrictEqual([await texto(p, tarjeta + " .badge"), await p.getAttribute("#saludRespaldo", "data-estado"),
        await texto(p, tarjeta + " button")], [etiqueta, clase, rotulo]);
      assert.strictEqual(await texto(p, tarjeta + " p"),
        explicacion || "Carpeta la carpeta por defecto, al lado de la base. Dispara al iniciar y al cerrar caja.");
      assert.strictEqual(await p.locator("#saludRespaldo i").count(), 0);
      await p.context().close();
    }

    // The real state, with a folder and one trigger: every button opens the data tab.
    await api("/api/config", { backup_dir: "/media/pendrive", backup_disparadores: "cierre_caja" }, l.admin);
    const p = await abrir("/admin#local/resumen");
    await p.waitForSelector("#saludRespaldo[data-estado]");
    const estado = (await api("/api/backup/estado", undefined, l.admin)).datos;
    if (estado.salud !== "atencion" && estado.ultimo) {
      assert.strictEqual(await texto(p, "#saludRespaldo p"), "Carpeta /media/pendrive. Dispara al cerrar caja.");
    }
    await p.click("#saludRespaldo button");
    await p.waitForSelector("#panelLocalDatos:not([hidden])");
    assert.strictEqual(await p.evaluate(() => location.hash), "#local/datos");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
    await api("/api/config", { backup_dir: "", backup_disparadores: "inicio,cierre_caja" }, l.admin);
  });

  it("los documentos sin conciliar: ninguno en una instalación nueva, y «Ver documentos» abre Facturación", async () => {
    const real = await api("/api/facturacion/sin-conciliar", undefined, l.admin);
    assert.strictEqual(real.datos.cantidad, 0);
    const p = await abrir("/admin#local/resumen");
    await p.waitForSelector("#saludDocumentos[data-estado]");
    assert.deepStrictEqual([await texto(p, "#saludDocumentos .badge"), await p.getAttribute("#saludDocumentos", "data-estado"),
      await texto(p, "#saludDocumentos [data-salud] p")], ["Ninguno", "bien", "Todos los documentos fiscales están conciliados con la DNIT."]);

    const lecturas = [];
    p.on("request", (q) => { if (new URL(q.url()).pathname === "/api/facturacion/config") lecturas.push(q.method()); });
    await p.click("#saludDocumentos button");
    await p.waitForSelector("#facturacionCaja .adm-falla");
    assert.strictEqual(await p.evaluate(() => location.hash), "#local/facturacion");
    assert.strictEqual(await texto(p, "#facturacionCaja .adm-falla p"), "No se pudo cargar la configuración de facturación.");
    await p.click("#facturacionCaja >> text=Reintentar");
    await esperar(p, () => document.querySelector("#facturacionCaja .adm-falla") !== null);
    await p.waitForTimeout(100);
    assert.deepStrictEqual(lecturas, ["GET", "GET"]);
    await p.context().close();

    // What a server with pending documents or without an answer would show.
    for (const [respuesta, etiqueta, clase, explicacion] of [
      [{ cantidad: 2, documentos: [], mensajes: { operativo: "Hay 2 sin confirmar." } }, "2 factura(s)", "atencion", "Hay 2 sin confirmar."],
      [{ cantidad: 1, documentos: [], mensajes: {} }, "1 factura(s)", "atencion", "El proveedor todavía no confirmó estos documentos. Se reintenta solo."],
      [null, "No se pudo consultar", "problema", "No se pudo consultar el estado de los documentos."],
    ]) {
      const q = await abrir("/admin#local/resumen", (x) => x.route(l.servidor.url + "/api/facturacion/sin-conciliar", (r) => respuesta
        ? r.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(respuesta) })
        : r.fulfill({ status: 404, contentType: "application/json", body: '{"error": "no encontrado"}' })));
      await q.waitForSelector("#saludDocumentos[data-estado]");
      assert.deepStrictEqual([await texto(q, "#saludDocumentos .badge"), await q.getAttribute("#saludDocumentos", "data-estado"),
        await texto(q, "#saludDocumentos [data-salud] p")], [etiqueta, clase, explicacion]);
      await q.context().close();
    }
  });
});

describe("pruebas de impresión", () => {
  it("la impresora de caja: «Imprimir prueba» guarda el formulario entero, manda la prueba y muestra el mensaje", async () => {
    const p = await abrir("/admin#local/resumen");
    await p.waitForSelector("#impresoraCaja select");
    const leida = (await api("/api/admin/impresora-caja", undefined, l.admin)).datos;
    const caja = p.locator("#impresoraCaja");
    assert.strictEqual(await caja.getByLabel("Alias en el ticket").inputValue(), leida.nombre_impresora || "");
    assert.strictEqual(await caja.getByLabel("Impresora").inputValue(), leida.tipo);

    const guardados = grabar(p, "/api/admin/impresora-caja");
    const pruebas = grabar(p, "/api/admin/impresora/prueba");
    await caja.getByLabel("Alias en el ticket").fill("  Caja 1 ");
    await caja.getByLabel("IP").fill("127.0.0.1");
    await caja.getByLabel("Puerto").fill(String(impresora.puerto));
    await caja.getByLabel("Papel").selectOption("58");
    // The test page is held until the line under way has been read: saved
    // and printed first, it would be gone before the test looked.
    const soltar = (await desviar(p, "**/api/admin/impresora/prueba")).retener();
    const respuesta = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/impresora/prueba");
    await caja.getByRole("button", { name: "Imprimir prueba" }).click();
    assert.strictEqual(await texto(p, "#impresoraCaja [role=status]"), "Guardando y mandando la hoja de prueba…");
    soltar();
    const contestada = await (await respuesta).json();
    await esperar(p, () => document.querySelector("#impresoraCaja [role=status]").textContent !== "Guardando y mandando la hoja de prueba…");
    assert.strictEqual(await texto(p, "#impresoraCaja [role=status]"), contestada.mensaje);
    assert.strictEqual(contestada.estado, "impresa", JSON.stringify(contestada));
    assert.deepStrictEqual(guardados, [["PUT", { nombre_impresora: "Caja 1", tipo: "red", sin_tildes: false, ip: "127.0.0.1",
      puerto: impresora.puerto, nombre_windows: null, ancho_mm: 58 }]]);
    assert.deepStrictEqual(pruebas, [["POST", { destino: "caja" }]]);
    const ahora = (await api("/api/admin/impresora-caja", undefined, l.admin)).datos;
    assert.deepStrictEqual([ahora.nombre_impresora, ahora.ip, ahora.puerto, ahora.ancho_mm], ["Caja 1", "127.0.0.1", impresora.puerto, 58]);
    assert.ok(impresora.recibido.length > 0, "la hoja de prueba llegó a la impresora");
    assert.strictEqual(await caja.getByRole("button", { name: "Imprimir prueba" }).isEnabled(), true);

    // An empty port on a network printer is 9100; a lost answer to the
    // test is said as no connection, and pressing again tries again.
    await caja.getByLabel("Puerto").fill("");
    await perderRespuestas(p, l.servidor.url + "/api/admin/impresora/prueba", 1);
    await p.route(l.servidor.url + "/api/admin/impresora-caja", (r) => r.request().method() === "PUT"
      ? r.fulfill({ status: 200, contentType: "application/json", body: "{}" }) : r.continue());
    await caja.getByRole("button", { name: "Imprimir prueba" }).click();
    await esperar(p, () => document.querySelector("#impresoraCaja [role=status]").textContent === "Sin conexión con el programa: no se pudo probar.");
    assert.strictEqual(guardados[1][1].puerto, 9100);
    await p.unroute(l.servidor.url + "/api/admin/impresora-caja");
    // A refused save stops before the test.
    await p.route(l.servidor.url + "/api/admin/impresora-caja", (r) => r.request().method() === "PUT"
      ? r.fulfill({ status: 400, contentType: "application/json", body: '{"error": "La IP no es válida"}' }) : r.continue());
    const antes = pruebas.length;
    await caja.getByRole("button", { name: "Imprimir prueba" }).click();
    await esperar(p, () => document.querySelector("#impresoraCaja [role=status]").textContent === "La IP no es válida");
    assert.strictEqual(pruebas.length, antes);
    await p.unroute(l.servidor.url + "/api/admin/impresora-caja");

    // "Guardar" alone saves the whole form, with no test.
    await caja.getByLabel("Impresora").selectOption("usb");
    await caja.getByLabel("Nombre en Windows").fill("Caja USB");
    await caja.getByRole("button", { name: "Guardar" }).click();
    await esperar(p, () => document.getElementById("toast").textContent === "Impresora de caja guardada.");
    assert.deepStrictEqual(guardados.at(-1), ["PUT", { nombre_impresora: "Caja 1", tipo: "usb", sin_tildes: false, ip: null,
      puerto: null, nombre_windows: "Caja USB", ancho_mm: 58 }]);
    const guardada = (await api("/api/admin/impresora-caja", undefined, l.admin)).datos;
    assert.deepStrictEqual([guardada.tipo, guardada.nombre_windows, guardada.ip], ["usb", "Caja USB", null]);
    assert.strictEqual(pruebas.length, antes);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("una estación: «Imprimir prueba» guarda su impresora y muestra lo que contesta la prueba", async () => {
    const alta = await api("/api/admin/estaciones", { nombre_interno: "Barra" }, l.admin);
    assert.strictEqual(alta.estado, 201, JSON.stringify(alta.datos));
    const id = alta.datos.id;
    const p = await abrir("/admin#menu/estaciones");
    const tarjeta = p.locator(`#listaEstaciones [data-estacion="${id}"]`);
    await tarjeta.waitFor();
    const guardados = grabar(p, `/api/admin/estaciones/${id}/impresora`);
    const pruebas = grabar(p, "/api/admin/impresora/prueba");
    await tarjeta.getByLabel("Impresora", { exact: true }).selectOption("usb");
    await tarjeta.getByLabel("Nombre en Windows").fill(" EPSON TM-T20 ");
    await tarjeta.getByLabel("Imprimir sin tildes").check();
    const respuesta = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/impresora/prueba");
    await tarjeta.getByRole("button", { name: "Imprimir prueba" }).click();
    const contestada = await respuesta;
    const cuerpo = await contestada.json();
    const linea = `#listaEstaciones [data-estacion="${id}"] [role=status]`;
    await esperar(p, (s) => document.querySelector(s).textContent !== "Guardando y mandando la hoja de prueba…", linea);
    assert.strictEqual(await texto(p, linea), contestada.ok() ? cuerpo.mensaje : cuerpo.error);
    assert.deepStrictEqual(guardados, [["PUT", { nombre_impresora: null, tipo: "usb", sin_tildes: true, ip: null, puerto: null,
      nombre_windows: "EPSON TM-T20", ancho_mm: 80 }]]);
    assert.deepStrictEqual(pruebas, [["POST", { destino: id }]]);
    const estacion = (await api("/api/admin/estaciones", undefined, l.admin)).datos.find((e) => e.id === id);
    assert.deepStrictEqual([estacion.tipo, estacion.nombre_windows, estacion.sin_tildes], ["usb", "EPSON TM-T20", 1]);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("salón", () => {
  it("sin dirección guardada la hoja lo pide; los rangos se revisan antes de agregar", async () => {
    await api("/api/config", { origen_cliente: "" }, l.admin);
    const p = await abrir("/admin#local/salon");
    await p.waitForSelector("#origenInsignia:not(:empty)");
    const estado = (await api("/api/admin/qr/estado", undefined, l.admin)).datos;
    assert.strictEqual(await texto(p, "#origenInsignia"), "Sin guardar");
    assert.strictEqual(await texto(p, "#origenTexto"), estado.ip_detectada
      ? `Todavía no guardaste un origen. IP detectada ahora: ${estado.ip_detectada}.` : "Todavía no guardaste un origen para los QR.");
    assert.strictEqual(await texto(p, "#qrNota"), "Todavía no agregaste ninguna mesa en esta pantalla.");
    assert.ok(await p.isHidden("#hojaQr"));
    assert.strictEqual(await p.isDisabled("#qrImprimirAgregadas"), true);

    const qr = grabar(p, "/api/admin/qr/svg");
    for (const [desde, hasta, error] of [
      ["1", "300", "Máximo 200 mesas por rango -- agregalas en tandas."],
      ["5", "3", "El rango tiene que ir de un número menor a uno mayor o igual."],
      ["", "3", "El rango tiene que ir de un número menor a uno mayor o igual."],
    ]) {
      await p.fill("#mesaDesde", desde);
      await p.fill("#mesaHasta", hasta);
      await p.click("#mesaAgregarRango");
      assert.strictEqual(await texto(p, "#mesasError"), error);
    }
    await p.click("#mesaAgregar");
    assert.strictEqual(await texto(p, "#mesasError"), "Escribí un identificador.");
    await p.fill("#mesaIdentificador", "Terraza 3");
    await p.click("#mesaAgregar");
    await p.waitForSelector("#hojaQr:not([hidden])");
    assert.strictEqual(await texto(p, "#hojaQr"), "Guardá la dirección de arriba antes de generar el QR.");
    assert.strictEqual(await p.isDisabled("#qrImprimirAgregadas"), true);
    assert.deepStrictEqual(qr, []);
    // Said at the buttons, and the tables added wait for the address.
    assert.strictEqual((await texto(p, "#mesasSinOrigen")).replace(/\s+/g, " "), "Todavía no guardaste la dirección de arriba: " +
      "las mesas que agregues quedan anotadas acá y sus QR salen apenas la guardes.");
    await p.fill("#origenCampo", "http://127.0.0.1:" + l.servidor.puerto);
    await p.click("#origenGuardar");
    await p.waitForSelector("#hojaQr .adm-qr[data-mesa='Terraza 3']");
    assert.deepStrictEqual(qr, [["POST", { identificadores: ["Terraza 3"] }]]);
    assert.ok(await p.isHidden("#mesasSinOrigen"));
    assert.strictEqual(await p.isDisabled("#qrImprimirAgregadas"), false);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
    await api("/api/config", { origen_cliente: "" }, l.admin);
  });

  it("con la dirección guardada, las mesas agregadas salen en tarjetas con su QR, su dirección, el local y la fecha, y se imprimen", async () => {
    sql("UPDATE configuracion_local SET nombre_local = 'La <b>Esquina</b>', mesas_del_local = NULL WHERE id = 1");
    const p = await abrir("/admin#local/salon", (q) => q.addInitScript(() => {
      window.impresiones = 0;
      window.print = () => { window.impresiones++; };
    }));
    await p.waitForSelector("#origenInsignia:not(:empty)");
    const envios = grabar(p, "/api/config");
    await p.fill("#origenCampo", "  http://127.0.0.1:" + l.servidor.puerto + "//  ");
    await p.click("#origenGuardar");
    await esperar(p, () => document.getElementById("origenInsignia").textContent !== "Sin guardar");
    assert.deepStrictEqual(envios, [["POST", { origen_cliente: "http://127.0.0.1:" + l.servidor.puerto + "//" }]]);
    const estado = (await api("/api/admin/qr/estado", undefined, l.admin)).datos;
    assert.strictEqual(await p.inputValue("#origenCampo"), estado.origen_cliente);
    assert.strictEqual(await texto(p, "#origenInsignia"), estado.coincide ? "Coincide" : "Puede haber cambiado");
    if (!estado.coincide) {
      assert.strictEqual(await texto(p, "#origenTexto"), `La IP actual parece ser ${estado.ip_detectada || "(no detectada)"}. ` +
        `Los QR ya impresos apuntan a ${estado.origen_cliente}.`);
    }
    await p.click("#origenUsarIp");
    assert.strictEqual(await p.inputValue("#origenCampo"), estado.sugerido || estado.origen_cliente);

    const qr = grabar(p, "/api/admin/qr/svg");
    await p.fill("#mesaDesde", "1");
    await p.fill("#mesaHasta", "2");
    await p.click("#mesaAgregarRango");
    await p.waitForSelector("#hojaQr .adm-qr[data-mesa='2']");
    assert.deepStrictEqual(qr, [["POST", { identificadores: ["1", "2"] }]]);
    const contestado = (await api("/api/admin/qr/svg", { identificadores: ["1", "2"] }, l.admin)).datos;
    const hoy = await p.evaluate(() => { const d = new Date(); return [d.getDate(), d.getMonth() + 1].map((n) => String(n).padStart(2, "0")).join("/") + "/" + d.getFullYear(); });
    const tarjetas = await p.$$eval("#hojaQr .adm-qr", (ts) => ts.map((t) => [t.querySelector(".adm-qr-mesa").textContent,
      t.querySelector(".adm-qr-url").textContent, t.querySelector(".adm-nota").textContent, t.querySelectorAll("svg").length, t.querySelectorAll("b").length]));
    assert.deepStrictEqual(tarjetas, contestado.map((q) => ["Mesa " + q.identificador, q.url, "La <b>Esquina</b> · " + hoy, 1, 0]));
    assert.strictEqual(contestado[0].url, "http://127.0.0.1:" + l.servidor.puerto + "/mesa/1");
    // The same table again changes nothing; a new one rebuilds the sheet.
    await p.click("#mesaAgregarRango");
    await p.waitForTimeout(200);
    assert.strictEqual(qr.length, 1);
    await p.fill("#mesaIdentificador", "Terraza 3");
    await p.click("#mesaAgregar");
    await p.waitForSelector("#hojaQr .adm-qr[data-mesa='Terraza 3']");
    assert.deepStrictEqual(qr[1], ["POST", { identificadores: ["1", "2", "Terraza 3"] }]);
    assert.strictEqual(await texto(p, "#hojaQr .adm-qr[data-mesa='Terraza 3'] .adm-qr-url"), "http://127.0.0.1:" + l.servidor.puerto + "/mesa/Terraza%203");
    await p.click("#qrImprimirAgregadas");
    assert.strictEqual(await p.evaluate(() => window.impresiones), 1);

    // "Imprimir los QR" without declared tables says so and prints nothing.
    await p.click("#qrImprimirTodas");
    assert.strictEqual(await texto(p, "#qrNota"), "Todavía no declaraste las mesas del local.");
    assert.strictEqual(await p.evaluate(() => window.impresiones), 1);
    // A refusal of the server is said in the sheet.
    await p.route(l.servidor.url + "/api/admin/qr/svg", (r) => r.fulfill({ status: 500, contentType: "text/html", body: "<h1>500</h1>" }));
    await p.fill("#mesaIdentificador", "4");
    await p.click("#mesaAgregar");
    await esperar(p, () => document.getElementById("hojaQr").textContent === "No se pudo generar el QR");
    assert.strictEqual(await p.isDisabled("#qrImprimirAgregadas"), true);
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("cada código llena su tarjeta, centrado y con el nombre de la mesa debajo, en pantalla y al imprimir, a 2 y 3 columnas", async () => {
    await api("/api/config", { origen_cliente: "http://192.168.0.10:8080" }, l.admin);
    const medir = (p) => p.$$eval("#hojaQr .adm-qr", (ts) => ts.map((t) => {
      const caja = t.getBoundingClientRect(), estilo = getComputedStyle(t);
      const dentro = caja.width - parseFloat(estilo.paddingLeft) - parseFloat(estilo.paddingRight) -
        parseFloat(estilo.borderLeftWidth) - parseFloat(estilo.borderRightWidth);
      const svg = t.querySelector("svg").getBoundingClientRect();
      const marcas = t.querySelector("svg path.qrline, svg path:last-child").getBoundingClientRect();
      const nombre = t.querySelector(".adm-qr-mesa").getBoundingClientRect();
      return { fila: Math.round(caja.top), mesa: t.getAttribute("data-mesa"), lleno: svg.width / dentro, cuadrado: svg.height / svg.width,
               centro: Math.abs((svg.left - caja.left) - (caja.right - svg.right)), dibujo: marcas.width / svg.width,
               nombreDebajo: nombre.top >= svg.bottom - 1 && nombre.top - svg.bottom < 24 };
    }));
    for (const [ancho, columnas] of [[800, 2], [1366, 3]]) {
      const p = await abrir("/admin#local/salon", (q) => q.setViewportSize({ width: ancho, height: 900 }));
      await p.waitForSelector("#origenInsignia:not(:empty)");
      await p.fill("#mesaDesde", "1");
      await p.fill("#mesaHasta", "4");
      await p.click("#mesaAgregarRango");
      await p.waitForSelector("#hojaQr .adm-qr[data-mesa='4'] svg");
      for (const medio of ["screen", "print"]) {
        await p.emulateMedia({ media: medio });
        const tarjetas = await medir(p);
        assert.deepStrictEqual(tarjetas.map((t) => t.mesa), ["1", "2", "3", "4"]);
        assert.strictEqual(tarjetas.filter((t) => t.fila === tarjetas[0].fila).length, columnas, medio + " " + ancho);
        for (const t of tarjetas) {
          const donde = medio + " " + ancho + " mesa " + t.mesa + " " + JSON.stringify(t);
          assert.ok(t.lleno > 0.97 && t.lleno <= 1.01, donde);
          assert.ok(Math.abs(t.cuadrado - 1) < 0.01 && t.centro <= 1.5 && t.nombreDebajo, donde);
          assert.ok(t.dibujo > 0.7, "the code is drawn across its box: " + donde);
        }
      }
      assert.deepStrictEqual(p.errores, []);
      await p.context().close();
    }
  });

  it("«Imprimir los QR» arma la hoja de las mesas declaradas y la imprime", async () => {
    await api("/api/config", { origen_cliente: "http://192.168.0.10:8080" }, l.admin);
    sql("UPDATE configuracion_local SET mesas_del_local = '1-3' WHERE id = 1");
    const declaradas = (await api("/api/admin/qr/estado", undefined, l.admin)).datos.mesas_declaradas;
    assert.ok(declaradas.length > 0, JSON.stringify(declaradas));
    const p = await abrir("/admin#local/salon", (q) => q.addInitScript(() => {
      window.impresiones = 0;
      window.print = () => { window.impresiones++; };
    }));
    await p.waitForSelector("#origenInsignia:not(:empty)");
    assert.deepStrictEqual(await p.$$eval("#mesasDeclaradas .badge", (bs) => bs.map((b) => b.textContent)), declaradas.map((m) => "Mesa " + m));
    await p.click("#qrImprimirTodas");
    await esperar(p, () => window.impresiones === 1);
    assert.deepStrictEqual(await p.$$eval("#hojaQr .adm-qr", (ts) => ts.map((t) => t.getAttribute("data-mesa"))), declaradas.map(String));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
