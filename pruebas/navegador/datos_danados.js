// What the damaged-data page tests share: SQL on a database file outside a
// server, the data a stopped server leaves (the model each test copies),
// and a database file spoiled as a failing disk or another program leaves
// it.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const sqlEn = (archivo, texto) => execFileSync(process.env.VELMORA_SQL, [archivo, texto]).toString("utf8").trim();

// Stops `servidor` (as the owner closes the program) and keeps its data
// and host folders, without the backups folder, in a new temporary folder,
// their logs folded in; the server's own folder goes.
async function tomarModelo(servidor) {
  const fin = new Promise((res) => servidor.proceso.once("exit", res));
  servidor.proceso.kill("SIGTERM");
  await fin;
  const modelo = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-modelo-"));
  for (const f of ["data", "host"]) fs.cpSync(path.join(servidor.carpeta, f), path.join(modelo, f), { recursive: true });
  fs.rmSync(path.join(modelo, "data", "backups"), { recursive: true, force: true });
  // The last connection to close folds what is left of the log in.
  for (const f of ["pos.db", "kelp.db"]) sqlEn(path.join(modelo, "data", f), "SELECT 1");
  await servidor.parar();
  return modelo;
}

const TEXTO = "Esto no es una base de datos: lo escribió otro programa encima.\n";

// Spoils the database file at `archivo`, out of write-ahead mode (bytes 18
// and 19 of the header) so that what SQLite reads is the damage: without
// `tabla`, text where the database was; with it, the root page of that
// table overwritten; with "*", every page after the first. The bytes
// spoiled, [from, to): a server may still write the rest (a page it never
// reads, the header) before it meets the damage.
function danar(archivo, tabla) {
  if (!tabla) {
    for (const f of ["-wal", "-shm"]) fs.rmSync(archivo + f, { force: true });
    fs.writeFileSync(archivo, TEXTO);
    return [0, Buffer.byteLength(TEXTO)];
  }
  const raiz = tabla === "*" ? 2 : Number(sqlEn(archivo, "SELECT rootpage FROM sqlite_master WHERE name = '" + tabla + "'"));
  assert.ok(raiz > 1, tabla);
  // The query's connection folded its log in as it closed.
  for (const f of ["-wal", "-shm"]) fs.rmSync(archivo + f, { force: true });
  const bytes = fs.readFileSync(archivo);
  const pagina = bytes.readUInt16BE(16) === 1 ? 65536 : bytes.readUInt16BE(16);
  bytes[18] = bytes[19] = 1;
  const rango = [(raiz - 1) * pagina, tabla === "*" ? bytes.length : raiz * pagina];
  bytes.fill(0xa5, ...rango);
  fs.writeFileSync(archivo, bytes);
  return rango;
}

module.exports = { sqlEn, tomarModelo, danar, TEXTO };
