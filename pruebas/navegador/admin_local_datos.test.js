// The tab "Datos y respaldo" of /admin's local section in Debian's
// chromium against velmo-rs: its three reads at once, the data folder, the
// automatic backups' settings, the backup and metrics downloads, the
// restore of a copy and the deletion of the data. What the tab shows is
// checked against what the routes answer; the answers a real server does
// not give on its own (a warning, a partial deletion) are the server's
// answer changed on its way to the page.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const velmora = require("./velmora");
const personal = require("./personal");
const { texto, esperar, toastEs, grabar, perderRespuestas, restaurarCopia, relojPY } = require("./pagina");

const l = personal.local();
const api = (...a) => l.api(...a);

async function abrirDatos(antes, contexto) {
  const p = await l.conSesion(l.admin, "admin", "/admin#local/datos", { antes, contexto });
  await p.waitForSelector("#datosTarjetas:not([hidden]), #datosCarga .adm-falla");
  return p;
}

// Answers a route with `json` (and `estado`) instead of the server.
async function contestar(p, ruta, estado, json, metodo) {
  await p.route(l.servidor.url + ruta, (r) => {
    if (metodo && r.request().method() !== metodo) return r.continue();
    return r.fulfill({ status: estado, contentType: "application/json", body: JSON.stringify(json) });
  });
}

describe("carga de la pestaña", () => {
  it("lee sus tres rutas a la vez, una vez cada una, y muestra la carpeta y lo que se borra como lo contesta el servidor", async () => {
    const p = await l.conSesion(l.admin, "admin", "/admin#local/resumen");
    await p.waitForSelector("#saludRespaldo[data-estado]");
    const pedidos = [];
    p.on("request", (q) => {
      const u = new URL(q.url());
      if (u.pathname.startsWith("/api/")) pedidos.push(q.method() + " " + u.pathname);
    });
    // At once: no answer comes back before all three are asked.
    let vistos = 0, soltar;
    const todos = new Promise((r) => { soltar = r; });
    await p.route(/\/api\/(admin\/datos|config|backup\/estado)$/, async (r) => {
      if (++vistos === 3) soltar();
      await Promise.race([todos, new Promise((x) => setTimeout(x, 5000))]);
      return r.continue();
    });
    const inicio = Date.now();
    await p.evaluate(() => { location.hash = "#local/datos"; });
    await p.waitForSelector("#datosTarjetas:not([hidden])");
    assert.ok(Date.now() - inicio < 4000, "las tres lecturas salieron juntas");
    await p.waitForTimeout(300);
    assert.deepStrictEqual(pedidos.slice().sort(), ["GET /api/admin/datos", "GET /api/backup/estado", "GET /api/config"]);

    const datos = (await api("/api/admin/datos", undefined, l.admin)).datos;
    assert.strictEqual(await texto(p, "#datosCarpeta"), datos.carpeta);
    assert.deepStrictEqual(await p.$$eval("#datosDesaparece li", (ls) => ls.map((x) => x.textContent)), datos.desaparece);
    assert.deepStrictEqual(await p.$$eval("#datosAvisos p", (ls) => ls.map((x) => x.textContent)), datos.avisos);
    const config = (await api("/api/config", undefined, l.admin)).datos;
    assert.strictEqual(await p.inputValue("#respaldoCarpeta"), config.backup_dir || "");
    assert.deepStrictEqual([await p.isChecked("#dispInicio"), await p.isChecked("#dispCierre")],
      ["inicio", "cierre_caja"].map((d) => config.backup_disparadores.split(",").includes(d)));
    const estado = (await api("/api/backup/estado", undefined, l.admin)).datos;
    if (estado.ultimo) {
      assert.match(await texto(p, "#respaldoInsignia"), /^Último: hace \d+ (min|h)$/);
      assert.strictEqual(await texto(p, "#respaldoEstado code"), estado.ultimo.ruta);
    } else {
      assert.strictEqual(await texto(p, "#respaldoInsignia"), "Nunca se hizo un respaldo");
    }
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });

  it("sin el estado del respaldo la pestaña carga igual; sin los datos dice que no pudo, y el reintento la carga", async () => {
    let p = await abrirDatos((q) => q.route(l.servidor.url + "/api/backup/estado", (r) => r.abort()));
    assert.strictEqual(await texto(p, "#respaldoInsignia"), "No se pudo consultar");
    assert.strictEqual(await texto(p, "#respaldoEstado"), "No se pudo leer el estado del respaldo.");
    assert.ok(await p.isHidden("#respaldoFalla"));
    await p.context().close();

    p = await abrirDatos((q) => contestar(q, "/api/admin/datos", 500, { error: "x" }));
    assert.strictEqual(await texto(p, "#datosCarga .adm-falla p"), "No se pudo cargar Datos y respaldo.");
    assert.ok(await p.isHidden("#datosTarjetas"));
    await p.unroute(l.servidor.url + "/api/admin/datos");
    await p.click("#datosCarga >> text=Reintentar");
    await p.waitForSelector("#datosTarjetas:not([hidden])");
    assert.strictEqual(await texto(p, "#datosCarga"), "");
    await p.context().close();
  });

  it("un respaldo que falló se ve con su edad y su motivo, como texto, en la zona horaria que tenga el navegador", async () => {
    // The server writes the failure's date as Paraguay's local time, without
    // an offset (microseconds when there are any): the age is the
    // restaurant's wherever the browser's clock is set.
    const fecha = new Date(relojPY().getTime() - 3 * 3600 * 1000).toISOString().slice(0, 19) + ".250000";
    for (const zona of ["America/Asuncion", "Asia/Tokyo", "America/Los_Angeles", undefined]) {
      const p = await abrirDatos((q) => contestar(q, "/api/backup/estado", 200,
        { ultimo: null, ultima_falla: { fecha, motivo: "<b>Sin lugar</b> en el pendrive" }, salud: "atencion", salud_motivo: "x" }),
      { timezoneId: zona });
      if (zona) assert.strictEqual(await p.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone), zona);
      assert.strictEqual(await texto(p, "#respaldoInsignia"), "Nunca se hizo un respaldo");
      assert.strictEqual(await texto(p, "#respaldoFalla strong"), "Un respaldo falló hace 3 h.", zona);
      assert.strictEqual(await texto(p, "#respaldoFalla p"), "<b>Sin lugar</b> en el pendrive");
      assert.strictEqual(await p.locator("#respaldoFalla b").count(), 0);
      await p.context().close();
    }
  });
});

describe("la carpeta de los datos", () => {
  it("«Copiar» deja la ruta en el portapapeles y «Abrir carpeta» la abre en la PC", async () => {
    const p = await abrirDatos();
    await p.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: l.servidor.url });
    const carpeta = (await api("/api/admin/datos", undefined, l.admin)).datos.carpeta;
    await p.click("#datosCopiar");
    await toastEs(p, "Ruta copiada");
    assert.strictEqual(await p.evaluate(() => navigator.clipboard.readText()), carpeta);

    const abrir = grabar(p, "/api/admin/datos/abrir-carpeta");
    await p.click("#datosAbrir");
    await esperar(p, () => document.getElementById("datosAbrirMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#datosAbrirMensaje"), "Carpeta abierta en la PC del POS.");
    assert.strictEqual(await p.getAttribute("#datosAbrirMensaje", "class"), "adm-ok");
    assert.strictEqual(abrir.length, 1);

    await contestar(p, "/api/admin/datos/abrir-carpeta", 500, { error: "No se pudo abrir la carpeta desde acá: nada", carpeta });
    await p.click("#datosAbrir");
    await esperar(p, () => document.getElementById("datosAbrirMensaje").className === "adm-peligro");
    assert.strictEqual(await texto(p, "#datosAbrirMensaje"), "No se pudo abrir la carpeta desde acá: nada");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});

describe("los respaldos automáticos", () => {
  it("«Guardar» manda la carpeta recortada y los disparadores; un aviso del servidor se muestra; una respuesta perdida se reintenta", async () => {
    const p = await abrirDatos();
    const envios = grabar(p, "/api/config");
    await p.check("#dispInicio");
    await p.check("#dispCierre");
    await p.fill("#respaldoCarpeta", "  /media/pendrive/copias  ");
    await p.click("#respaldoGuardar");
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#respaldoGuardarMensaje"), "✓ Guardado");
    assert.deepStrictEqual(envios, [["POST", { backup_dir: "/media/pendrive/copias", backup_disparadores: "inicio,cierre_caja" }]]);
    const config = (await api("/api/config", undefined, l.admin)).datos;
    assert.deepStrictEqual([config.backup_dir, config.backup_disparadores], ["/media/pendrive/copias", "inicio,cierre_caja"]);
    // The check mark goes after two seconds.
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").textContent === "");

    // The server's warning about the folder, beside what was saved.
    await p.route(l.servidor.url + "/api/config", async (r) => {
      if (r.request().method() !== "POST") return r.continue();
      const real = await r.fetch();
      const json = Object.assign(await real.json(), { aviso_backup_dir: "Esa carpeta está en la misma PC." });
      return r.fulfill({ response: real, json });
    });
    await p.uncheck("#dispCierre");
    await p.click("#respaldoGuardar");
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").className === "adm-aviso");
    assert.strictEqual(await texto(p, "#respaldoGuardarMensaje"), "Guardado. Esa carpeta está en la misma PC.");
    assert.deepStrictEqual(envios[1], ["POST", { backup_dir: "/media/pendrive/copias", backup_disparadores: "inicio" }]);
    assert.strictEqual((await api("/api/config", undefined, l.admin)).datos.backup_disparadores, "inicio");
    await p.unroute(l.servidor.url + "/api/config");

    // The answer lost on the way back: the page says it could not save;
    // pressing again saves the same settings.
    await perderRespuestas(p, l.servidor.url + "/api/config", 1, "POST");
    await p.uncheck("#dispInicio");
    await p.click("#respaldoGuardar");
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").className === "adm-peligro");
    assert.strictEqual(await texto(p, "#respaldoGuardarMensaje"), "No se pudo guardar");
    await p.click("#respaldoGuardar");
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").className === "adm-ok");
    assert.strictEqual((await api("/api/config", undefined, l.admin)).datos.backup_disparadores, "");
    assert.deepStrictEqual(envios.slice(2), [["POST", { backup_dir: "/media/pendrive/copias", backup_disparadores: "" }],
      ["POST", { backup_dir: "/media/pendrive/copias", backup_disparadores: "" }]]);
    // A refusal says the server's sentence.
    await contestar(p, "/api/config", 400, { error: "La carpeta no existe" }, "POST");
    await p.click("#respaldoGuardar");
    await esperar(p, () => document.getElementById("respaldoGuardarMensaje").textContent === "La carpeta no existe");
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
    await api("/api/config", { backup_dir: "", backup_disparadores: "inicio,cierre_caja" }, l.admin);
  });

  it("«Respaldar ahora» descarga la copia con el nombre del servidor, avisa y abre los consejos; sin nombre es backup.db", async () => {
    const p = await abrirDatos();
    const [descarga] = await Promise.all([p.waitForEvent("download"), p.click("#respaldoAhora")]);
    await toastEs(p, "Backup realizado.");
    assert.match(descarga.suggestedFilename(), /\.tar$/);
    const estado = (await api("/api/backup/estado", undefined, l.admin)).datos;
    assert.strictEqual(estado.ultimo.archivo, descarga.suggestedFilename());
    const bytes = require("node:fs").readFileSync(await descarga.path());
    assert.strictEqual(bytes.length, require("node:fs").statSync(estado.ultimo.ruta).size);
    await esperar(p, () => document.getElementById("modalAdmin").open);
    assert.strictEqual(await texto(p, "#modalTitulo"), "Consejos de seguridad");
    assert.strictEqual(await texto(p, "#modalCuerpo strong"),
      "Esto contiene todos los datos financieros de tu local; recomendamos guardarlo de manera independiente a este equipo.");
    assert.deepStrictEqual(await p.$$eval("#modalCuerpo ol", (os) => os.map((o) => o.children.length)), [4, 3]);
    await p.click("#consejosEntendido");
    await esperar(p, () => !document.getElementById("modalAdmin").open);
    assert.strictEqual(await texto(p, "#respaldoAhora"), "Respaldar ahora (descarga)");
    assert.strictEqual(await p.isEnabled("#respaldoAhora"), true);

    await p.route(l.servidor.url + "/api/admin/backup/descargar", (r) => r.fulfill({ status: 200, contentType: "application/x-tar", body: "copia" }));
    const [otra] = await Promise.all([p.waitForEvent("download"), p.click("#respaldoAhora")]);
    assert.strictEqual(otra.suggestedFilename(), "backup.db");
    await p.click("#consejosEntendido");
    await p.unroute(l.servidor.url + "/api/admin/backup/descargar");

    await contestar(p, "/api/admin/backup/descargar", 500, { error: "No hay lugar en el disco" });
    await p.click("#respaldoAhora");
    await esperar(p, () => document.getElementById("respaldoAhoraMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#respaldoAhoraMensaje"), "No hay lugar en el disco");
    await p.unroute(l.servidor.url + "/api/admin/backup/descargar");
    await p.route(l.servidor.url + "/api/admin/backup/descargar", (r) => r.abort());
    await p.click("#respaldoAhora");
    await esperar(p, () => /^No se pudo generar el backup: /.test(document.getElementById("respaldoAhoraMensaje").textContent));
    assert.strictEqual(await p.isEnabled("#respaldoAhora"), true);
    await p.context().close();
  });

  it("un local con acentos guarda la copia con su nombre tal cual", async () => {
    const antes = (await api("/api/config", undefined, l.admin)).datos.nombre_local;
    assert.strictEqual((await api("/api/config", { nombre_local: "Copetín Don Ramón" }, l.admin)).estado, 200);
    try {
      const p = await abrirDatos();
      const [descarga] = await Promise.all([p.waitForEvent("download"), p.click("#respaldoAhora")]);
      const estado = (await api("/api/backup/estado", undefined, l.admin)).datos;
      assert.match(estado.ultimo.archivo, /^Copetín_Don_Ramón_.+\.tar$/);
      assert.strictEqual(descarga.suggestedFilename(), estado.ultimo.archivo);
      await p.click("#consejosEntendido");
      await p.context().close();
    } finally {
      await api("/api/config", { nombre_local: antes }, l.admin);
    }
  });

  it("las métricas de respuesta bajan como metricas-respuesta.zip; sin mediciones lo dice", async () => {
    const p = await abrirDatos();
    const real = await api("/api/admin/metricas-respuesta/descargar", undefined, l.admin);
    if (real.estado === 200) {
      const [descarga] = await Promise.all([p.waitForEvent("download"), p.click("#metricasDescargar")]);
      assert.strictEqual(descarga.suggestedFilename(), "metricas-respuesta.zip");
    } else {
      assert.deepStrictEqual(real.datos, { error: "Todavía no hay mediciones." });
    }
    await contestar(p, "/api/admin/metricas-respuesta/descargar", 404, { error: "Todavía no hay mediciones." });
    await p.click("#metricasDescargar");
    await esperar(p, () => document.getElementById("metricasMensaje").textContent !== "");
    assert.strictEqual(await texto(p, "#metricasMensaje"), "Todavía no hay mediciones.");
    await p.unroute(l.servidor.url + "/api/admin/metricas-respuesta/descargar");
    await p.route(l.servidor.url + "/api/admin/metricas-respuesta/descargar", (r) => r.abort());
    await p.click("#metricasDescargar");
    await esperar(p, () => document.getElementById("metricasMensaje").textContent === "No se pudieron descargar las mediciones. Volvé a intentar.");
    assert.strictEqual(await p.isEnabled("#metricasDescargar"), true);
    await p.context().close();
  });
});

describe("eliminar los datos", () => {
  it("el botón espera la contraseña y la casilla; una contraseña mala deja el diálogo abierto y no borra nada", async () => {
    const p = await abrirDatos();
    const carpeta = (await api("/api/admin/datos", undefined, l.admin)).datos.carpeta;
    await p.click("#datosBorrar");
    await esperar(p, () => document.getElementById("dialogoBorrarDatos").open);
    assert.strictEqual(await texto(p, "#borrarCarpeta"), carpeta);
    assert.strictEqual(await p.evaluate(() => document.activeElement.id), "borrarClave");
    assert.deepStrictEqual(await p.$eval("#borrarClave", (i) => [i.type, i.autocomplete]), ["password", "current-password"]);
    assert.strictEqual(await p.isDisabled("#borrarConfirmar"), true);
    await p.fill("#borrarClave", "Mala1");
    assert.strictEqual(await p.isDisabled("#borrarConfirmar"), true);
    await p.check("#borrarEntiendo");
    assert.strictEqual(await p.isEnabled("#borrarConfirmar"), true);
    await p.fill("#borrarClave", "");
    assert.strictEqual(await p.isDisabled("#borrarConfirmar"), true);
    await p.fill("#borrarClave", "Mala1");

    const pedidos = grabar(p, "/api/admin/datos/eliminar");
    await p.click("#borrarConfirmar");
    await esperar(p, () => document.getElementById("borrarError").textContent !== "");
    assert.strictEqual(await texto(p, "#borrarError"), "Contraseña incorrecta. No se eliminó nada.");
    assert.deepStrictEqual(pedidos, [["POST", { pin: "Mala1" }]]);
    assert.strictEqual(await p.evaluate(() => document.getElementById("dialogoBorrarDatos").open), true);
    assert.deepStrictEqual([await texto(p, "#borrarConfirmar"), await p.isEnabled("#borrarConfirmar")], ["Eliminar los datos", true]);
    assert.ok(require("node:fs").existsSync(require("node:path").join(l.servidor.carpeta, "data", "pos.db")));
    await p.click("#borrarCancelar");
    await esperar(p, () => !document.getElementById("dialogoBorrarDatos").open);
    assert.strictEqual(await texto(p, "#datosBorrarResultado"), "");
    await p.context().close();
  });

  it("el resultado dice cuántos se borraron y, en el color de aviso, lo que quedó", async () => {
    const casos = [
      [{ carpeta: "x", borrados: ["a", "b", "c", "d", "e"], no_borrados: [] },
        "Listo: se eliminaron 5 elemento(s). Cerrá Velmora y volvé a abrirlo.", "adm-ok"],
      [{ carpeta: "x", borrados: ["c", "d", "e"], no_borrados: ["a", "b"] },
        "Se eliminaron 3 elemento(s). Quedó sin borrar: a · b. Cerrá Velmora y volvé a abrirlo.", "adm-aviso"],
    ];
    const p = await abrirDatos();
    for (const [respuesta, esperado, clase] of casos) {
      await contestar(p, "/api/admin/datos/eliminar", 200, respuesta);
      await p.click("#datosBorrar");
      await p.fill("#borrarClave", "Clave1");
      await p.check("#borrarEntiendo");
      await p.click("#borrarConfirmar");
      await esperar(p, () => !document.getElementById("dialogoBorrarDatos").open);
      assert.deepStrictEqual([await texto(p, "#datosBorrarResultado"), await p.getAttribute("#datosBorrarResultado", "class")], [esperado, clase]);
      await p.unroute(l.servidor.url + "/api/admin/datos/eliminar");
    }
    await p.context().close();
  });

  it("con la contraseña buena se vacía la carpeta y la cuenta es la del servidor", async () => {
    const servidor = await velmora.arrancar();
    try {
      const admin = await velmora.primerAdmin(servidor);
      const p = await personal.conSesion(l.navegador, servidor.url, admin, "admin", "/admin#local/datos");
      await p.waitForSelector("#datosTarjetas:not([hidden])");
      await p.click("#datosBorrar");
      await p.fill("#borrarClave", "Clave1");
      await p.check("#borrarEntiendo");
      const respuesta = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/datos/eliminar");
      await p.click("#borrarConfirmar");
      const r = await (await respuesta).json();
      await esperar(p, () => !document.getElementById("dialogoBorrarDatos").open);
      assert.ok(r.borrados.includes("pos.db"), JSON.stringify(r));
      const esperado = r.no_borrados.length
        ? `Se eliminaron ${r.borrados.length} elemento(s). Quedó sin borrar: ${r.no_borrados.join(" · ")}. Cerrá Velmora y volvé a abrirlo.`
        : `Listo: se eliminaron ${r.borrados.length} elemento(s). Cerrá Velmora y volvé a abrirlo.`;
      assert.strictEqual(await texto(p, "#datosBorrarResultado"), esperado);
      assert.ok(!require("node:fs").existsSync(require("node:path").join(servidor.carpeta, "data", "pos.db")));
      await p.context().close();
    } finally {
      await servidor.parar();
    }
  });

  it("después, hasta volver a abrir Velmora, todo dice que se eliminaron; reabierto, se instala y se restaura la copia", async () => {
    const fs = require("node:fs");
    const path = require("node:path");
    const SENTENCIA = "Se eliminaron los datos de esta instalación. Cerrá Velmora y volvé a abrirlo.";
    let servidor = await velmora.arrancar();
    try {
      const admin = await velmora.primerAdmin(servidor);
      assert.strictEqual((await velmora.pedirApi(servidor, "/api/config", { nombre_local: "Copetín Don Ramón" }, admin)).estado, 200);
      // The copy the owner takes home first.
      const bajada = await fetch(servidor.url + "/api/admin/datos/descargar", { headers: { "X-Auth-Token": admin } });
      assert.strictEqual(bajada.status, 200);
      const copia = { name: "copia.tar", mimeType: "application/x-tar", buffer: Buffer.from(await bajada.arrayBuffer()) };

      // Another screen stays open while the data go; its clock is the
      // test's, to bring its next minute's checks at once.
      const otra = await personal.conSesion(l.navegador, servidor.url, admin, "admin", "/admin#local/resumen",
        { antes: (q) => q.clock.install() });
      await otra.waitForSelector("#saludRespaldo[data-estado]");
      const p = await personal.conSesion(l.navegador, servidor.url, admin, "admin", "/admin#local/datos");
      await p.waitForSelector("#datosTarjetas:not([hidden])");
      await p.click("#datosBorrar");
      await p.fill("#borrarClave", "Clave1");
      await p.check("#borrarEntiendo");
      await p.click("#borrarConfirmar");
      await esperar(p, () => !document.getElementById("dialogoBorrarDatos").open);

      // What the open screen asks next is told the data are gone, and says
      // so; no box claims that cash, printing and closing go on.
      await otra.clock.runFor(61000);
      await esperar(otra, (t) => document.getElementById("alertaFiscalTitulo").textContent === t, SENTENCIA);
      assert.strictEqual(await texto(otra, "#alertaFiscalTexto"), "");
      assert.ok(await otra.isHidden("#alertaInstalacion"));
      await otra.evaluate(() => { location.hash = "#menu/productos"; });
      await esperar(otra, (t) => document.querySelector(".adm-falla") && document.querySelector(".adm-falla").textContent.includes(t), SENTENCIA);
      assert.ok(!(await otra.evaluate(() => document.body.innerText)).includes("siguen funcionando normal"));
      await otra.reload();
      assert.strictEqual(await texto(otra, "#datosEliminados"), SENTENCIA);
      const salud = await velmora.pedirApi(servidor, "/api/salud");
      assert.deepStrictEqual([salud.estado, salud.datos], [503, { error: SENTENCIA }]);
      const config = await velmora.pedirApi(servidor, "/api/config");
      assert.deepStrictEqual([config.estado, config.datos], [503, { error: SENTENCIA }]);
      const pagina = await fetch(servidor.url + "/mozo");
      assert.strictEqual(pagina.status, 503);
      assert.ok((await pagina.text()).includes(SENTENCIA));
      assert.ok(!fs.existsSync(path.join(servidor.carpeta, "data", "pos.db")), "no new database where the data were");
      assert.deepStrictEqual(p.errores, []);
      assert.deepStrictEqual(otra.errores, []);
      await p.context().close();
      await otra.context().close();

      // Opened again: a new installation, into which the copy goes back.
      servidor = await velmora.reabrir(servidor);
      const inst = await velmora.abrirPagina(l.navegador, servidor.url + "/instalar");
      await inst.fill("#nombre", "dueña");
      await inst.fill("#pin", "Clave2");
      const creado = inst.waitForResponse((x) => new URL(x.url()).pathname === "/api/bootstrap-admin");
      await inst.click("#crear");
      assert.strictEqual((await creado).status(), 201);
      // The page moves on as soon as the administrator exists, which can
      // take the answer's body with it: the session comes from a login.
      const entrada = await velmora.pedirApi(servidor, "/api/login", { nombre: "dueña", pin: "Clave2" });
      assert.strictEqual(entrada.estado, 200, JSON.stringify(entrada.datos));
      const nueva = entrada.datos.token;
      await inst.context().close();
      const q = await personal.conSesion(l.navegador, servidor.url, nueva, "admin", "/admin#local/datos");
      await q.waitForSelector("#datosTarjetas:not([hidden])");
      const respuesta = await restaurarCopia(q, copia);
      assert.strictEqual(respuesta.status(), 200, await respuesta.text());
      await esperar(q, () => document.getElementById("restaurarMensaje").className === "adm-ok");
      await q.context().close();
      assert.strictEqual((await velmora.pedirApi(servidor, "/api/config")).datos.nombre_local, "Copetín Don Ramón");
      assert.strictEqual((await velmora.pedirApi(servidor, "/api/login", { nombre: "admin", pin: "Clave1" })).estado, 200);
    } finally {
      await servidor.parar();
    }
  });
});

// Last: the restore puts a copy in place of this server's database.
describe("restaurar una copia", () => {
  const CONFIRMACION = "Esto va a REEMPLAZAR TODA la base actual (ventas, stock, turnos, comprobantes) por el archivo \"copia.tar\". " +
    "Se guarda un respaldo de la base actual antes de pisarla, pero esta acción no se puede deshacer desde acá.\n\n¿Confirmás que querés restaurar?";

  it("sin archivo no se puede; cancelar no manda nada; el error del servidor se muestra tal cual; una copia buena se restaura", async () => {
    // A real copy of this server, as the owner downloaded it.
    const r = await fetch(l.servidor.url + "/api/admin/backup/descargar", { headers: { "X-Auth-Token": l.admin } });
    assert.strictEqual(r.status, 200);
    const copia = { name: "copia.tar", mimeType: "application/x-tar", buffer: Buffer.from(await r.arrayBuffer()) };

    const p = await abrirDatos();
    assert.strictEqual(await texto(p, "#restaurarZona"), "Arrastrá un respaldo (.tar) o una copia .db acá, o hacé click para elegirlo");
    assert.strictEqual(await p.getAttribute("#restaurarArchivo", "accept"), ".tar,.db");
    assert.strictEqual(await p.isDisabled("#restaurarBoton"), true);
    const subidas = grabar(p, "/api/admin/backup/restaurar");
    // Dragging over the zone marks it; a drop takes the first file.
    const marcada = await p.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File(["x"], "soltada.db"));
      dt.items.add(new File(["y"], "otra.db"));
      const z = document.getElementById("restaurarZona");
      z.dispatchEvent(new DragEvent("dragover", { dataTransfer: dt, bubbles: true, cancelable: true }));
      const encima = z.classList.contains("adm-soltar-encima");
      z.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
      return [encima, z.classList.contains("adm-soltar-encima")];
    });
    assert.deepStrictEqual(marcada, [true, false]);
    assert.strictEqual(await texto(p, "#restaurarElegido"), "Elegido: soltada.db");
    // A click on the zone, or Enter on it, opens the picker.
    const [selector] = await Promise.all([p.waitForEvent("filechooser"), p.click("#restaurarZona")]);
    await selector.setFiles(copia);
    assert.strictEqual(await texto(p, "#restaurarElegido"), "Elegido: copia.tar");
    // Enter and Space on the zone open the same picker. A second real picker
    // right after the first is left to the browser's own queue, which under
    // load may not open it in time, so these count the clicks they give the
    // file input instead.
    await p.evaluate(() => {
      window.clicsAlArchivo = 0;
      document.getElementById("restaurarArchivo").addEventListener("click", (e) => { window.clicsAlArchivo++; e.preventDefault(); });
    });
    await p.focus("#restaurarZona");
    await p.keyboard.press("Enter");
    await p.keyboard.press(" ");
    assert.strictEqual(await p.evaluate(() => window.clicsAlArchivo), 2);
    assert.strictEqual(await texto(p, "#restaurarElegido"), "Elegido: copia.tar");
    assert.strictEqual(await p.isEnabled("#restaurarBoton"), true);

    await p.click("#restaurarBoton");
    await esperar(p, () => document.getElementById("dialogoConfirmar").open);
    assert.strictEqual(await p.textContent("#dialogoTexto"), CONFIRMACION);
    await p.click("#dialogoConfirmar button.btn-ghost[data-confirmar=no]");
    await esperar(p, () => !document.getElementById("dialogoConfirmar").open);
    await p.waitForTimeout(200);
    assert.deepStrictEqual(subidas, []);

    await contestar(p, "/api/admin/backup/restaurar", 400, { error: "Falta el archivo .db a restaurar" });
    await p.click("#restaurarBoton");
    await p.click("#dialogoAceptar");
    await esperar(p, () => document.getElementById("restaurarMensaje").className === "adm-peligro");
    assert.strictEqual(await texto(p, "#restaurarMensaje"), "Falta el archivo .db a restaurar");
    assert.strictEqual(await p.isEnabled("#restaurarBoton"), true);
    await p.unroute(l.servidor.url + "/api/admin/backup/restaurar");
    // The size refusal of an unpaired device is plain text.
    await p.route(l.servidor.url + "/api/admin/backup/restaurar",
      (q) => q.fulfill({ status: 413, contentType: "text/plain", body: "413 Request Entity Too Large" }));
    await p.click("#restaurarBoton");
    await p.click("#dialogoAceptar");
    await esperar(p, () => document.getElementById("restaurarMensaje").textContent === "No se pudo restaurar el backup");
    await p.unroute(l.servidor.url + "/api/admin/backup/restaurar");

    // The real one, sent as a form: the server keeps the base it replaced
    // beside the backups.
    const tipos = [];
    p.on("request", (q) => {
      if (new URL(q.url()).pathname === "/api/admin/backup/restaurar") tipos.push(q.headers()["content-type"]);
    });
    const respuesta = p.waitForResponse((x) => new URL(x.url()).pathname === "/api/admin/backup/restaurar");
    await p.click("#restaurarBoton");
    await p.click("#dialogoAceptar");
    assert.strictEqual((await respuesta).status(), 200, await (await respuesta).text());
    await esperar(p, () => document.getElementById("restaurarMensaje").className === "adm-ok");
    assert.strictEqual(await texto(p, "#restaurarMensaje"), "Base restaurada. Recargá la página (puede pedirte iniciar sesión de nuevo).");
    await toastEs(p, "Backup restaurado.");
    assert.strictEqual(await texto(p, "#restaurarElegido"), "");
    assert.strictEqual(await p.inputValue("#restaurarArchivo"), "");
    assert.strictEqual(await p.isDisabled("#restaurarBoton"), true);
    assert.strictEqual(tipos.length, 1);
    assert.match(tipos[0], /^multipart\/form-data; boundary=/);
    const respaldos = require("node:fs").readdirSync(require("node:path").join(l.servidor.carpeta, "data", "backups"));
    assert.ok(respaldos.some((n) => n.startsWith("pre_destructiva_")), JSON.stringify(respaldos));
    assert.deepStrictEqual(p.errores, []);
    await p.context().close();
  });
});
