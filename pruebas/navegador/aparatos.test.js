// The first run, the login and the pairing of a phone in Debian's chromium.
// The PC is a context on 127.0.0.1; the phone is another context that
// reaches the server through a small forwarding proxy whose upstream socket
// is bound to 127.0.0.2, so the server sees another device.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { arrancar, abrirNavegador, abrirPagina, abrirProxy } = require("./velmora");

let servidor;
let navegador;
let proxy;
let urlTelefono;
let token;

async function api(ruta, cuerpo, metodo) {
  const r = await fetch(servidor.url + ruta, {
    method: metodo || (cuerpo === undefined ? "GET" : "POST"),
    headers: { "Content-Type": "application/json", "X-Auth-Token": token },
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  return { estado: r.status, datos: await r.json() };
}

before(async () => {
  servidor = await arrancar();
  navegador = await abrirNavegador();
  proxy = await abrirProxy(servidor.puerto);
  urlTelefono = "http://127.0.0.1:" + proxy.address().port;
});
after(async () => {
  if (proxy) proxy.close();
  if (navegador) await navegador.close();
  if (servidor) await servidor.parar();
});

describe("entrada y aparatos", () => {
  it("el primer arranque revisa la contraseña en la página y crea el admin", async () => {
    const p = await abrirPagina(navegador);
    const fallidas = [];
    p.on("response", (r) => { if (r.status() >= 400) fallidas.push(r.status() + " " + r.url()); });
    await p.goto(servidor.url + "/instalar");
    // The first screen a new owner sees comes with every file it names, its
    // own style sheet among them.
    assert.deepStrictEqual(fallidas, []);
    assert.match(await p.evaluate(() => getComputedStyle(document.getElementById("titular")).fontFamily), /^Georgia/);
    const creaciones = [];
    p.on("request", (r) => { if (r.url().endsWith("/api/bootstrap-admin")) creaciones.push(r.postData()); });
    await p.fill("#nombre", "admin");
    for (const clave of ["Ab1cd", "abc123"]) {
      await p.fill("#pin", clave);
      await p.click("#crear");
      assert.strictEqual(await p.textContent("#errPin"), "Usá al menos 6 caracteres, una letra, un número y una mayúscula.");
      assert.strictEqual(await p.getAttribute("#pin", "aria-invalid"), "true");
    }
    assert.deepStrictEqual(creaciones, [], "nothing is sent while a field is wrong");
    await p.fill("#pin", "Clave1 ");
    await p.click("#crear");
    // Either the restaurant's name is stored and the assistant follows, or
    // (while its route answers an error) the page says so and goes on.
    await p.waitForFunction(() => location.pathname === "/asistente/acceso" ||
      !document.getElementById("seguir").hidden);
    if (await p.evaluate(() => location.pathname) !== "/asistente/acceso") {
      assert.match(await p.textContent("#avisoTexto"),
        /^Tu usuario quedó creado, pero no pudimos guardar el nombre del local \(.+\)\. Lo cambiás después desde Local\. Seguimos con el paso 2\.$/);
      assert.ok(await p.locator("#crear").isHidden());
    }
    assert.deepStrictEqual(creaciones.map((c) => JSON.parse(c)), [{ nombre: "admin", pin: "Clave1" }]);
    token = await p.evaluate(() => localStorage.getItem("velmo_token"));
    assert.match(token, /^[0-9a-f]{48}$/);
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_pantalla")), null);
    await p.context().close();

    assert.strictEqual((await fetch(servidor.url + "/instalar", { redirect: "manual" })).status, 302);
  });

  it("el admin elige Caja, vuelve directo y con ?cambiar elige otra vez", async () => {
    const p = await abrirPagina(navegador, servidor.url + "/login");
    assert.strictEqual(await p.locator("#primerAdmin").count(), 0);
    await p.fill("#nombre", "admin");
    await p.fill("#pin", "Clave1");
    await p.press("#pin", "Enter");
    await p.locator("#pasoPantalla").waitFor();
    await p.click("#pantallas >> text=Caja");
    await p.waitForURL(servidor.url + "/cajero");
    await p.goto(servidor.url + "/login");
    await p.waitForURL(servidor.url + "/cajero");
    await p.goto(servidor.url + "/login?cambiar");
    await p.locator("#pasoPantalla").waitFor();
    assert.strictEqual(await p.evaluate(() => localStorage.getItem("velmo_pantalla")), "/cajero");
    await p.context().close();
  });

  it("un celular se vincula con el QR de la PC y su persona entra eligiendo el rol", async () => {
    const alta = await api("/api/usuarios", { nombre: "Lili", roles: ["cajero", "mozo"], pin: "Clave1" });
    assert.strictEqual(alta.estado, 201);
    const lili = (await api("/api/admin/usuarios")).datos.find((u) => u.nombre === "Lili").id;

    const pc = await abrirPagina(navegador, null);
    await pc.context().addInitScript((t) => localStorage.setItem("velmo_token", t), token);
    await pc.goto(servidor.url + "/admin/aparatos");
    await pc.locator("#lista-personas input[value='" + lili + "']").waitFor();
    await pc.click("#boton-qr");
    assert.strictEqual(await pc.textContent("#err-nombre"), "Completá este campo.");
    assert.strictEqual(await pc.textContent("#err-personas"), "Elegí al menos una persona que va a entrar en este aparato.");
    await pc.fill("#nombre", "Celular de la caja");
    await pc.check("#lista-personas input[value='" + lili + "']");
    const [respuesta] = await Promise.all([
      pc.waitForResponse((r) => r.url().endsWith("/api/admin/aparatos/qr")),
      pc.click("#boton-qr"),
    ]);
    const qr = await respuesta.json();
    await pc.locator("#qr-img").waitFor();
    assert.strictEqual(await pc.textContent("#qr-vence"),
      "Sirve una sola vez y vence en 5 minutos. No lo compartas: quien lo lea queda vinculado.");
    assert.ok((await pc.getAttribute("#qr-img", "src")).startsWith("data:image/svg+xml;charset=utf-8,%3Csvg"));
    // The picture really draws: chromium decodes it at 280 pixels.
    assert.strictEqual(await pc.evaluate(() => document.getElementById("qr-img").naturalWidth > 0), true);

    const tel = await abrirPagina(navegador, null);
    const fragmento = qr.url.slice(qr.url.indexOf("#"));
    await tel.goto(urlTelefono + "/vincular" + fragmento);
    await tel.waitForFunction(() => document.getElementById("estado").textContent.startsWith("Listo"));
    assert.strictEqual(await tel.textContent("#estado"),
      "Listo: este aparato quedó vinculado como «Celular de la caja». Ya podés entrar con tu usuario.");
    assert.strictEqual(await tel.evaluate(() => location.href), urlTelefono + "/vincular", "the key left the address");
    assert.ok(await tel.locator("#entrar").isVisible());
    const inicio = Date.now();
    await pc.waitForFunction(() => document.getElementById("estado").textContent === "Listo: el aparato quedó vinculado.",
      null, { timeout: 5000 });
    assert.ok(Date.now() - inicio < 3500, "seen by the next polls");
    assert.ok(await pc.locator("#qr").isHidden());
    assert.match(await pc.textContent("#vinculados"), /Celular de la caja · todavía no se usó\s*Entran: Lili/);
    assert.deepStrictEqual(pc.errores, []);

    // The paired phone logs Lili in: a role to choose, a trailing space dropped.
    const logins = [];
    tel.on("request", (r) => { if (r.url().endsWith("/api/login")) logins.push(JSON.parse(r.postData())); });
    await tel.click("#entrar");
    await tel.waitForURL(urlTelefono + "/login");
    await tel.fill("#nombre", "Lili");
    await tel.fill("#pin", "Clave1 ");
    await tel.click("#entrar");
    await tel.locator("#pickerRolSel").waitFor();
    assert.strictEqual(await tel.textContent("#err"), "Elegí con qué rol entrás y tocá Entrar.");
    await tel.selectOption("#pickerRolSel", "mozo");
    await tel.click("#entrar");
    await tel.waitForURL(urlTelefono + "/mozo");
    assert.deepStrictEqual(logins, [{ nombre: "Lili", pin: "Clave1" }, { nombre: "Lili", pin: "Clave1", rol: "mozo" }]);
    assert.ok((await api("/api/admin/aparatos")).datos[0].ultimo_uso, "the login was signed by the phone");
    await tel.context().close();
    await pc.context().close();
  });

  it("un enlace sin código no manda nada", async () => {
    const tel = await abrirPagina(navegador, null);
    const pedidos = [];
    tel.on("request", (r) => { if (r.url().includes("/api/")) pedidos.push(r.url()); });
    await tel.goto(urlTelefono + "/vincular#sinpunto");
    assert.strictEqual(await tel.textContent("#estado"),
      "Este enlace no trae un código de vínculo. Volvé a leer el QR desde Administración.");
    assert.deepStrictEqual(pedidos, []);
    await tel.context().close();
  });
});
