// The page-test harness stops the servers it started however the test
// process ends: process.exit() before any after hook has run (as
// playwright-core may do), an uncaught exception, a signal, or a kill.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

// A node process that starts a server with the harness, tells its pid and
// folder, and, once told to on its standard input, ends as `como` says (or
// waits for a signal).
function arrancarHijo(como) {
  const guion = `
    const v = require(${JSON.stringify(path.join(__dirname, "velmora.js"))});
    v.arrancar().then((s) => {
      process.stdout.write(JSON.stringify({ pid: s.proceso.pid, carpeta: s.carpeta }) + "\\n");
      process.stdin.once("data", () => {
        const como = ${JSON.stringify(como)};
        if (como === "exit") process.exit(3);
        if (como === "excepcion") throw new Error("a propósito");
      });
    }, (e) => { console.error(e); process.exit(9); });`;
  const hijo = spawn(process.execPath, ["-e", guion], { stdio: ["pipe", "pipe", "pipe"] });
  let salida = "", errores = "";
  hijo.stderr.on("data", (d) => { errores += d; });
  const fin = new Promise((r) => hijo.once("exit", (codigo, senal) => r({ codigo, senal })));
  const servidor = new Promise((resolver, rechazar) => {
    hijo.stdout.on("data", (d) => {
      salida += d;
      if (salida.includes("\n")) resolver(JSON.parse(salida.split("\n")[0]));
    });
    fin.then(() => { if (!salida.includes("\n")) rechazar(new Error("el hijo no arrancó el servidor: " + errores)); });
  });
  return { hijo, servidor, fin };
}

// Whether the process still runs (a zombie waiting for its reaper does not).
function corre(pid) {
  try {
    const estado = fs.readFileSync("/proc/" + pid + "/stat", "utf8").replace(/^.*\) /s, "")[0];
    return estado !== "Z" && estado !== "X";
  } catch (e) {
    return false;
  }
}

async function esperarQueTermine(pid, limiteMs) {
  const hasta = Date.now() + limiteMs;
  while (corre(pid) && Date.now() < hasta) await new Promise((r) => setTimeout(r, 50));
  return !corre(pid);
}

describe("el arnés de las pruebas de páginas", () => {
  for (const como of ["exit", "excepcion", "SIGTERM", "SIGINT", "SIGHUP", "SIGKILL"]) {
    it("para su servidor cuando el proceso de prueba termina por " + como, async () => {
      const { hijo, servidor, fin } = arrancarHijo(como);
      const { pid, carpeta } = await servidor;
      assert.ok(corre(pid));
      if (como.startsWith("SIG")) hijo.kill(como);
      else hijo.stdin.write("ya\n");
      await fin;
      assert.ok(await esperarQueTermine(pid, 10000), "velmo-rs " + pid + " sigue andando");
      // Killed outright, the harness had no chance to clean its folder.
      if (como !== "SIGKILL") assert.ok(!fs.existsSync(carpeta), carpeta);
      else fs.rmSync(carpeta, { recursive: true, force: true });
    });
  }
});
