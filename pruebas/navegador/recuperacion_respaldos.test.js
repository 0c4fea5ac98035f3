// Damaged data and nothing but the program's own dated backups, put right
// from the recovery screen in Debian's chromium against velmo-rs: an
// installation that served for a few days (three backups in data/backups,
// one a day) and never restored (no safety copy), then each damage a power
// cut or a failing disk leaves, in turn: a damaged kelp.db, text over
// pos.db, a damaged page the start meets, a damaged page the administration
// page meets while the server runs. Each time the screen says the data are
// damaged and offers the newest backup that passes its check, with its
// date; its restore brings back every row of that backup in both databases
// (or, for a damaged kelp.db beside a sound pos.db, that backup's kelp.db
// and every row pos.db held), keeps what was damaged aside as it was, and
// the next start serves. A damaged kelp.db is also mended where no backup
// carries the restaurant's name, from those of before it was named or from
// the copy a restore kept, with the report date to check.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { arrancar, reabrir, abrirNavegador, abrirPagina, primerAdmin, pedirApi, sql } = require("./velmora");
const personal = require("./personal");
const { sqlEn, tomarModelo, danar } = require("./datos_danados");

const NOMBRE = "Bar de la copia";
const PREFIJO = "Bar_de_la_copia_";
const HORA = 3600 * 1000;

// The entries of a backup package (a ustar archive): name → bytes, with
// where each one's bytes begin in the archive.
function entradas(paquete) {
  const r = {};
  for (let p = 0; p + 512 <= paquete.length;) {
    const cabecera = paquete.subarray(p, p + 512);
    if (cabecera.every((b) => b === 0)) break;
    const nombre = cabecera.subarray(0, 100).toString("utf8").replace(/\0.*$/s, "");
    const tamano = parseInt(cabecera.subarray(124, 136).toString("ascii").replace(/\0.*$/s, ""), 8);
    r[nombre] = { desde: p + 512, bytes: paquete.subarray(p + 512, p + 512 + tamano) };
    p += 512 + Math.ceil(tamano / 512) * 512;
  }
  return r;
}

// The package with page `pagina` of its database `nombre` overwritten, its
// headers intact: an archive that reads and fails its check.
function estropeado(paquete, nombre, pagina) {
  const copia = Buffer.from(paquete);
  const e = entradas(copia)[nombre];
  const tamano = e.bytes.readUInt16BE(16) === 1 ? 65536 : e.bytes.readUInt16BE(16);
  copia.fill(0xa5, e.desde + (pagina - 1) * tamano, e.desde + pagina * tamano);
  return copia;
}

// Every row of every table of the database at `archivo` but the summaries
// (a restore empties them for their rebuild), sorted, read from a copy.
function filas(archivo) {
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-filas-"));
  try {
    const copia = path.join(carpeta, "base.db");
    fs.copyFileSync(archivo, copia);
    const tablas = sqlEn(copia, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").split("\n")
      .filter((t) => t && !/^resumen_(dia|mes)/.test(t));
    const todo = sqlEn(copia, tablas.map((t) => `SELECT '${t}', * FROM "${t}";`).join("\n"));
    return todo.split("\n").sort();
  } finally {
    fs.rmSync(carpeta, { recursive: true, force: true });
  }
}

function filasDelPaquete(paquete, nombre) {
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-paquete-"));
  try {
    fs.writeFileSync(path.join(carpeta, nombre), entradas(paquete)[nombre].bytes);
    return filas(path.join(carpeta, nombre));
  } finally {
    fs.rmSync(carpeta, { recursive: true, force: true });
  }
}

let navegador, modelo;
const respaldos = [];  // the packages of the three days, oldest first

before(async () => {
  navegador = await abrirNavegador();
  // Three days of service, a backup at the end of each; and what was
  // recorded after the last one, which its restore cannot bring back.
  const primero = await arrancar();
  const admin = await primerAdmin(primero);
  assert.strictEqual((await pedirApi(primero, "/api/config", { nombre_local: NOMBRE }, admin)).estado, 200);
  for (let dia = 1; dia <= 4; dia++) {
    sql(primero, `INSERT INTO proveedores (nombre) VALUES ('Proveedor del día ${dia}')`);
    if (dia === 4) break;
    const r = await fetch(primero.url + "/api/admin/datos/descargar", { headers: { "X-Auth-Token": admin } });
    assert.strictEqual(r.status, 200);
    respaldos.push(Buffer.from(await r.arrayBuffer()));
  }
  modelo = await tomarModelo(primero);
});

after(async () => {
  if (navegador) await navegador.close();
  if (modelo) fs.rmSync(modelo, { recursive: true, force: true });
});

// The damages, each on the model's files and its backups; `roto`, a
// fourth backup, newer, that fails its check. With text over pos.db the
// restaurant's name cannot be read, and backups go by their dated names.
const casos = [
  { nombre: "kelp.db dañado", danar: (d) => danar(path.join(d, "kelp.db"), "*"), archivo: "kelp.db", soloKelp: true },
  { nombre: "texto en lugar de pos.db", danar: (d) => danar(path.join(d, "pos.db")), archivo: "pos.db" },
  {
    nombre: "una página dañada que encuentra el arranque",
    danar: (d) => danar(path.join(d, "pos.db"), "schema_version"), archivo: "pos.db",
  },
  {
    nombre: "una página dañada que encuentra la página de administración",
    danar: (d) => danar(path.join(d, "pos.db"), "proveedores"), archivo: "pos.db", atendiendo: true,
  },
  {
    nombre: "texto en lugar de pos.db, con el backup más nuevo roto",
    danar: (d) => danar(path.join(d, "pos.db")), archivo: "pos.db",
    roto: (p) => estropeado(p, "pos.db", 2),
  },
  {
    nombre: "kelp.db dañado, con el kelp.db del backup más nuevo roto",
    danar: (d) => danar(path.join(d, "kelp.db"), "*"), archivo: "kelp.db", soloKelp: true,
    roto: (p) => estropeado(p, "kelp.db", 2),
  },
  // No backup under the restaurant's name: those of the first start,
  // taken before it was named, count; and with no backup at all, the
  // package an administrator's restore kept. Each with the report date to
  // check.
  {
    nombre: "kelp.db dañado, con sólo los backups de antes de ponerle nombre al local",
    danar: (d) => danar(path.join(d, "kelp.db"), "*"), archivo: "kelp.db", soloKelp: true,
    prefijo: "pos_restaurante_", aviso: "puede no ser la de tus datos, porque ese backup lleva otro nombre de local.",
  },
  {
    nombre: "kelp.db dañado, con sólo la copia que guardó una restauración",
    danar: (d) => danar(path.join(d, "kelp.db"), "*"), archivo: "kelp.db", soloKelp: true, salvaguarda: true,
    aviso: "puede no ser la de tus datos, porque esa copia guardó tus datos de antes de que se reemplazaran con otra.",
  },
];

describe("datos dañados, con sólo los backups del programa", () => {
  for (const caso of casos) {
    it(caso.nombre + ": vuelve el backup más nuevo que sirve y lo dañado queda aparte", async () => {
      const ahora = Date.now();
      // Backups of the three days; with `roto`, a fourth, newer, that fails
      // its check. Their names say when each was taken; as copied back
      // from a pendrive, their files' times run the other way.
      const prefijo = caso.prefijo || PREFIJO;
      let escritos = respaldos.map((p, i) => ({ nombre: `${prefijo}2026-12-${25 + i}_22h00.tar`, paquete: p, cuando: ahora - i * HORA }));
      if (caso.roto) escritos.push({ nombre: `${prefijo}2026-12-28_22h00.tar`, paquete: caso.roto(respaldos[2]), cuando: ahora - 3 * HORA });
      // A safety copy goes by its file's time: 27/12/2026 22:00 in Paraguay.
      if (caso.salvaguarda) escritos = [{ nombre: "pre_destructiva_2026-12-27_220000.tar", paquete: respaldos[2], cuando: Date.UTC(2026, 11, 28, 1) }];
      const elegido = escritos[escritos.length === 1 ? 0 : 2];
      const [dia, hora] = ["27/12/2026", "22:00"];  // its name's, Paraguay's time
      let danado;
      const servidor = await arrancar({
        listo: caso.atendiendo ? "/api/salud" : "/recuperacion",
        preparar: (carpeta) => {
          for (const f of ["data", "host"]) fs.cpSync(path.join(modelo, f), path.join(carpeta, f), { recursive: true });
          const datos = path.join(carpeta, "data");
          fs.mkdirSync(path.join(datos, "backups"));
          for (const e of escritos) {
            const ruta = path.join(datos, "backups", e.nombre);
            fs.writeFileSync(ruta, e.paquete);
            fs.utimesSync(ruta, new Date(e.cuando), new Date(e.cuando));
          }
          const rango = caso.danar(datos);
          danado = { rango, bytes: fs.readFileSync(path.join(datos, caso.archivo)).subarray(...rango) };
        },
      });
      const datos = path.join(servidor.carpeta, "data");
      const backups = path.join(datos, "backups");
      let cerrado = false;
      try {
        let p;
        if (caso.atendiendo) {
          // The server serves; the supplier list the page asks for meets
          // the damage, and that request already answers as recovery.
          const admin = (await pedirApi(servidor, "/api/login", { nombre: "admin", pin: "Clave1" })).datos.token;
          assert.ok(admin);
          let lista;
          p = await personal.conSesion(navegador, servidor.url, admin, "admin", "/admin#inventario/agregar", {
            antes: async (pg) => { lista = pg.waitForResponse((r) => r.url().endsWith("/api/admin/proveedores")); },
          });
          const r = await lista;
          assert.strictEqual(r.status(), 503, await r.text());
          assert.strictEqual((await r.json()).recuperacion, "/recuperacion");
          await p.goto(servidor.url + "/admin");
          assert.strictEqual(new URL(p.url()).pathname, "/recuperacion");
          p.errores = [];
        } else {
          p = await abrirPagina(navegador, servidor.url + "/recuperacion");
        }

        // What happened, said as damage; SQLite's own words in a box.
        assert.strictEqual(await p.title(), "Los datos de esta computadora están dañados — Velmo-lab");
        assert.strictEqual(await p.locator("h1").textContent(), "Los datos de esta computadora están dañados");
        const todo = await p.locator("main").textContent();
        assert.match(todo, /Suele pasar por un corte de luz mientras el POS guardaba algo, o por una falla del disco/);
        assert.match(await p.locator("#detalleDano").textContent(), /^Qué contestó SQLite/);
        for (const falso of ["actualiz", "no vuelvas a abrirlo"]) assert.ok(!todo.includes(falso), falso);
        assert.ok((await p.locator("#dondeBusco").textContent()).startsWith("El POS buscó las copias en " + backups + "."));

        // The newest backup that serves, by name and date.
        const oferta = await p.locator("[data-salida=restaurar]").textContent();
        assert.ok(oferta.includes(elegido.nombre), oferta);
        const fecha = await p.locator(".fecha-copia").textContent();
        assert.ok(fecha.includes(dia) && fecha.includes(hora), fecha + " ≠ " + dia + " " + hora);
        assert.match(oferta, caso.soloKelp ? /Tu pos\.db está sano y no se toca/ : /Lo que se registró después \(ventas/);
        if (caso.aviso) assert.ok(oferta.includes(caso.aviso), oferta);
        else assert.ok(!oferta.includes("puede no ser la de tus datos"), oferta);
        assert.strictEqual(await p.locator("#otroNombre").count(), caso.prefijo ? 1 : 0);

        const boton = p.locator("#btnRestaurar");
        await boton.click();
        const respuesta = p.waitForResponse((r) => r.url().endsWith("/recuperacion/restaurar"));
        await boton.click();
        const r = await respuesta;
        assert.strictEqual(r.status(), 200, await r.text());
        assert.deepStrictEqual(await r.json(), { copia: path.join(backups, elegido.nombre), origen: 115, salvaguarda: !!caso.salvaguarda });
        await p.waitForFunction(() => !document.getElementById("resultado").hidden);
        const listo = await p.locator("#resultado").textContent();
        const deAhi = caso.salvaguarda ? "de la copia" : "del backup";
        assert.ok(listo.startsWith(caso.soloKelp
          ? "Listo. Se puso en su lugar el kelp.db " + deAhi + " del " + fecha + ": tu pos.db quedó como estaba"
          : "Listo. Tu base volvió al backup del " + fecha + ", y la que tenías quedó guardada aparte"), listo);
        assert.strictEqual(listo.includes("La fecha desde la que cuentan los informes salió " +
          (caso.salvaguarda ? "de esa copia" : "de ese backup") + " y puede no ser la de tus datos."), !!caso.aviso, listo);
        assert.deepStrictEqual(p.errores, []);
        await p.context().close();

        // Closed: the rows of that backup (pos.db's own for a damaged
        // kelp.db alone), and the damaged file kept as it was.
        const fin = new Promise((res) => servidor.proceso.once("exit", res));
        servidor.proceso.kill("SIGTERM");
        await fin;
        cerrado = true;
        const paquete = elegido.paquete;
        assert.deepStrictEqual(filas(path.join(datos, "kelp.db")), filasDelPaquete(paquete, "kelp.db"));
        const posEsperado = caso.soloKelp ? filas(path.join(modelo, "data", "pos.db")) : filasDelPaquete(paquete, "pos.db");
        assert.deepStrictEqual(filas(path.join(datos, "pos.db")), posEsperado);
        assert.ok(posEsperado.some((f) => f.startsWith("proveedores|") && f.includes("Proveedor del día " + (caso.soloKelp ? 4 : 3))));
        const aparte = fs.readdirSync(backups).filter((n) => n.endsWith("_base_ilegible"));
        assert.strictEqual(aparte.length, 1, JSON.stringify(aparte));
        const guardado = fs.readFileSync(path.join(backups, aparte[0], caso.archivo));
        assert.ok(guardado.subarray(...danado.rango).equals(danado.bytes), "kept as it was, its damage included");
        if (caso.soloKelp) {
          const log = fs.readFileSync(path.join(datos, "pos.log"), "utf8");
          const origen = caso.salvaguarda
            ? "de la copia que el POS guardó aparte el " + dia + " " + hora + " antes de reemplazar los datos con otra"
            : "del backup del " + dia + " " + hora;
          const aviso = !caso.aviso ? ""
            : caso.salvaguarda ? ". La fecha desde la que cuentan los informes salió de esa copia y puede no ser la de los datos: esa copia guardó los datos de antes de reemplazarlos con otra"
            : ". La fecha desde la que cuentan los informes salió de ese backup y puede no ser la de los datos: ese backup lleva otro nombre de local";
          assert.ok(log.includes("kelp.db estaba dañado y se puso en su lugar el " + origen +
            " (" + path.join(backups, elegido.nombre) + "); pos.db quedó como estaba. El kelp.db dañado quedó guardado aparte en " +
            path.join(backups, aparte[0]) + aviso + "\n"), log);
        }
      } catch (e) {
        await servidor.parar();
        throw e;
      }
      assert.ok(cerrado);
      // Opened again: it serves, with the restaurant's name.
      const reabierto = await reabrir(servidor);
      try {
        assert.strictEqual((await pedirApi(reabierto, "/api/config")).datos.nombre_local, NOMBRE);
        assert.strictEqual((await pedirApi(reabierto, "/api/login", { nombre: "admin", pin: "Clave1" })).estado, 200);
      } finally {
        await reabierto.parar();
      }
    });
  }
});
