// What the page tests share: a built velmo-rs started on a folder of its own
// and a free loopback port, Debian's chromium driven by playwright-core, and
// the frame's inline scripts run under node with a small DOM stand-in.
//
//   const v = require("./velmora");
//   const srv = await v.arrancar();           // srv.url, srv.carpeta, srv.parar()
//   const otra = await v.reabrir(srv);        // closed and opened again on its files
//   const nav = await v.abrirNavegador();     // a playwright Browser
//   const pag = await v.abrirPagina(nav, srv.url + "/nada");
//
// VELMO_RS names the executable (CTest sets it); VELMORA_CHROMIUM the browser
// (default /usr/bin/chromium).
"use strict";

const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

// Ports for the servers under test come from above the kernel's ephemeral
// range (32768-60999 here), where neither client connections nor the C++
// tests (20000-32767) draw theirs, starting at a random place per process.
const PRIMER_PUERTO = 61000, ULTIMO_PUERTO = 65535;
let siguientePuerto = PRIMER_PUERTO + Math.floor(Math.random() * (ULTIMO_PUERTO - PRIMER_PUERTO + 1));

function probarPuerto(puerto) {
  return new Promise((resolver) => {
    const s = net.createServer();
    s.unref();
    s.once("error", () => resolver(false));
    s.listen(puerto, "127.0.0.1", () => s.close(() => resolver(true)));
  });
}

async function puertoLibre() {
  for (let intento = 0; intento <= ULTIMO_PUERTO - PRIMER_PUERTO; intento++) {
    const puerto = siguientePuerto;
    siguientePuerto = puerto === ULTIMO_PUERTO ? PRIMER_PUERTO : puerto + 1;
    if (await probarPuerto(puerto)) return puerto;
  }
  throw new Error("no hay puerto libre");
}

// Whether the process `pid` holds the listening socket of the port, on
// loopback or on every address: another test's server may have taken the
// port first, and its answers must not pass for ours.
function escuchaEn(pid, puerto) {
  const hex = puerto.toString(16).toUpperCase().padStart(4, "0");
  const inodos = new Set();
  for (const linea of fs.readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
    const c = linea.trim().split(/\s+/);
    if (c.length > 9 && (c[1] === "0100007F:" + hex || c[1] === "00000000:" + hex) && c[3] === "0A") inodos.add("socket:[" + c[9] + "]");
  }
  if (inodos.size === 0) return false;
  let fds;
  try { fds = fs.readdirSync("/proc/" + pid + "/fd"); } catch (e) { return false; }
  for (const fd of fds) {
    try { if (inodos.has(fs.readlinkSync("/proc/" + pid + "/fd/" + fd))) return true; } catch (e) {}
  }
  return false;
}

// The servers this process started and has not stopped. However the test
// process ends, they end with it: a normal end or process.exit() (which
// playwright-core may call before any after hook has run) and the signals
// that end it stop them here; a process killed outright takes them along
// through the parent-death signal they are started with (setpriv).
const vivos = new Set();

function pararVivos() {
  for (const v of vivos) {
    try { v.hijo.kill("SIGKILL"); } catch (e) {}
    try { fs.rmSync(v.carpeta, { recursive: true, force: true, maxRetries: 5 }); } catch (e) {}
  }
  vivos.clear();
}
process.on("exit", pararVivos);
for (const senal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.once(senal, () => {
    pararVivos();
    process.kill(process.pid, senal);
  });
}

async function esperarSalud(url, hijo, limiteMs, fallo, ruta) {
  const hasta = Date.now() + limiteMs;
  while (Date.now() < hasta) {
    if (fallo()) throw fallo();
    if (hijo.exitCode !== null) throw new Error("velmo-rs terminó con " + hijo.exitCode);
    try {
      const r = await fetch(url + ruta);
      if (r.ok && escuchaEn(hijo.pid, Number(new URL(url).port))) return;
    } catch (e) {}
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("velmo-rs no contestó en " + limiteMs + " ms");
}

// Starts velmo-rs on a new temporary folder (data in data/, host files in
// host/) listening on loopback only; `entorno` adds variables (for example
// {POS_SIN_AUTH: "1"}); `preparar`, when given, is called with the folder
// before the server starts; `listo`: the address that answers 200 once it
// serves (in recovery mode "/recuperacion"); `argumentos`: more options of
// the command line (for example ["--raiz", folder]). The folder is deleted
// by parar().
async function arrancar({ entorno = {}, limiteMs = 20000, preparar = null, listo = "/api/salud", argumentos = [] } = {}) {
  // A port found free can still be taken before the server binds it; the
  // server then stops at once, and another port is tried.
  for (let intento = 1; ; intento++) {
    try {
      return await arrancarUnaVez(entorno, limiteMs, preparar, listo, argumentos);
    } catch (e) {
      if (intento >= 5 || !e.puertoOcupado) throw e;
    }
  }
}

async function arrancarUnaVez(entorno, limiteMs, preparar, listo, argumentos) {
  if (!process.env.VELMO_RS) throw new Error("falta VELMO_RS: la ruta de velmo-rs");
  const programa = path.resolve(process.env.VELMO_RS);
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-pagina-"));
  fs.mkdirSync(path.join(carpeta, "data"));
  fs.mkdirSync(path.join(carpeta, "host"));
  if (preparar) preparar(carpeta);
  const puerto = await puertoLibre();
  const salida = fs.openSync(path.join(carpeta, "velmora.log"), "a");
  const hijo = spawn("setpriv", ["--pdeathsig", "SIGKILL", "--", programa, "--puerto", String(puerto)].concat(argumentos), {
    cwd: carpeta,
    stdio: ["ignore", salida, salida],
    env: Object.assign({}, process.env, {
      POS_DATA_ROOT: path.join(carpeta, "data"),
      POS_HOST_ROOT: path.join(carpeta, "host"),
      POS_ESCUCHA_SOLO_LOCAL: "1",
      POS_SIN_NAVEGADOR: "1",
      POS_SIN_CUADROS: "1",
      POS_SIN_BANDEJA: "1",
      TMPDIR: carpeta,
    }, entorno),
  });
  fs.closeSync(salida);
  const vivo = { hijo, carpeta };
  vivos.add(vivo);
  let fallo = null;
  hijo.on("error", (e) => { fallo = e; });
  const url = "http://127.0.0.1:" + puerto;
  const parar = async () => {
    if (hijo.exitCode === null && hijo.signalCode === null) {
      const fin = new Promise((r) => hijo.once("exit", r));
      hijo.kill("SIGTERM");
      const plazo = setTimeout(() => hijo.kill("SIGKILL"), 10000);
      await fin;
      clearTimeout(plazo);
    }
    vivos.delete(vivo);
    fs.rmSync(carpeta, { recursive: true, force: true });
  };
  try {
    await esperarSalud(url, hijo, limiteMs, () => fallo, listo);
  } catch (e) {
    const registro = fs.existsSync(path.join(carpeta, "velmora.log"))
      ? fs.readFileSync(path.join(carpeta, "velmora.log"), "utf8") : "";
    await parar();
    const error = new Error(e.message + "\n" + registro);
    error.puertoOcupado = registro.includes("siendo usado por otro programa");
    throw error;
  }
  return { url, puerto, carpeta, proceso: hijo, parar };
}

// Closes `servidor` (as the owner closes the program) and opens it again on
// its data and host files, copied into the new server's folder before it
// starts; `opciones` as arrancar's (its `preparar` runs after the copy). The
// old folder goes; the new server is returned.
async function reabrir(servidor, opciones = {}) {
  if (servidor.proceso.exitCode === null && servidor.proceso.signalCode === null) {
    const fin = new Promise((r) => servidor.proceso.once("exit", r));
    servidor.proceso.kill("SIGTERM");
    await fin;
  }
  const nuevo = await arrancar(Object.assign({}, opciones, {
    preparar: (carpeta) => {
      for (const f of ["data", "host"]) fs.cpSync(path.join(servidor.carpeta, f), path.join(carpeta, f), { recursive: true });
      if (opciones.preparar) opciones.preparar(carpeta);
    },
  }));
  await servidor.parar();
  return nuevo;
}

// Debian's chromium, headless; the sandbox needs an unprivileged user, so it
// is turned off only when the tests run as root (as CI does). It runs in a
// UTF-8 locale, as a browser in anyone's desktop session does: started from
// a shell with none (a bare system's root, env -i), chromium saves a file
// whose name is not ASCII as "download".
async function abrirNavegador() {
  const { chromium } = require("playwright-core");
  const argumentos = [];
  if (typeof process.getuid === "function" && process.getuid() === 0) argumentos.push("--no-sandbox");
  return chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM || "/usr/bin/chromium",
    args: argumentos,
    env: Object.assign({}, process.env, { LC_ALL: "C.UTF-8" }),
    headless: true,
  });
}

// A page of a new context (its own storage), opened at `url` unless none;
// the page's uncaught errors and the console's errors (but the browser's own
// line for each address that answered an error) are kept in pagina.errores
// for the test to check.
async function abrirPagina(navegador, url, opciones = {}) {
  const contexto = await navegador.newContext(opciones);
  const pagina = await contexto.newPage();
  pagina.errores = [];
  pagina.on("pageerror", (e) => pagina.errores.push(String(e)));
  pagina.on("console", (m) => {
    if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) pagina.errores.push(m.text());
  });
  if (url) await pagina.goto(url);
  return pagina;
}

// Runs SQL on the business database of a running server, opened as the
// server opens it (this build's SQLite and the system's SQL functions,
// waiting for the server's write lock): the rows it printed, one a line,
// cells joined by "|".
function sql(servidor, texto) {
  return execFileSync(process.env.VELMORA_SQL, [path.join(servidor.carpeta, "data", "pos.db"), texto])
    .toString("utf8").trim();
}

// Makes the first administrator of a new server, "admin" with "Clave1";
// its session token.
async function primerAdmin(servidor) {
  const r = await fetch(servidor.url + "/api/bootstrap-admin", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ nombre: "admin", pin: "Clave1" }),
  });
  const datos = await r.json();
  if (r.status !== 201) throw new Error("no se creó el primer administrador: " + JSON.stringify(datos));
  return datos.token;
}

// A JSON request to a running server: a GET without `cuerpo`, else a POST
// (or `metodo`), with the session token when given. The status, the answer
// read as JSON (its text when it is not JSON) and its media type.
async function pedirApi(servidor, ruta, cuerpo, token, metodo) {
  const cabeceras = { "Content-Type": "application/json" };
  if (token) cabeceras["X-Auth-Token"] = token;
  const r = await fetch(servidor.url + ruta, {
    method: metodo || (cuerpo === undefined ? "GET" : "POST"), headers: cabeceras,
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  const texto = await r.text();
  let datos;
  try { datos = JSON.parse(texto); } catch (e) { datos = texto; }
  return { estado: r.status, datos, tipo: r.headers.get("content-type") };
}

// Another device of the network as the server sees it: a forwarding proxy
// on a free loopback port whose upstream sockets to `puerto` are bound to
// 127.0.0.2. Its net.Server (close() it after use).
function abrirProxy(puerto) {
  return new Promise((resolver) => {
    const s = net.createServer((entrada) => {
      const salida = net.connect({ host: "127.0.0.1", port: puerto, localAddress: "127.0.0.2" });
      entrada.pipe(salida);
      salida.pipe(entrada);
      const cerrar = () => { entrada.destroy(); salida.destroy(); };
      entrada.on("error", cerrar);
      salida.on("error", cerrar);
    });
    s.listen(0, "127.0.0.1", () => resolver(s));
  });
}

// A receipt printer stand-in on a free loopback port: answers every status
// query (DLE EOT n) with "online, paper present" and keeps what else it
// receives. {servidor, puerto, recibido}.
function impresoraFalsa() {
  const recibido = [];
  const s = net.createServer((c) => {
    c.on("data", (d) => {
      for (let i = 0; i + 1 < d.length; i++) if (d[i] === 0x10 && d[i + 1] === 0x04) c.write(Buffer.from([0x12]));
      if (!(d.length === 3 && d[0] === 0x10)) recibido.push(d);
    });
    c.on("error", () => {});
  });
  return new Promise((ok) => s.listen(0, "127.0.0.1", () => ok({ servidor: s, puerto: s.address().port, recibido })));
}

module.exports = { arrancar, reabrir, abrirNavegador, abrirPagina, abrirProxy, puertoLibre, sql, primerAdmin, pedirApi, impresoraFalsa };
