// A small stand-in for the browser, enough to run the frame's shared script
// under node: the root element's attributes and classes, the two storages,
// the location, fetch and the document's events. Elements the page would
// have (the dialogs) are absent, so the script takes its no-dialog paths.
"use strict";

const vm = require("node:vm");

// The pages' CustomEvent: Node has it from 19 on; Debian 12's Node 18 has
// only Event (and its Web Crypto only as crypto.webcrypto).
const EventoConDetalle = globalThis.CustomEvent || class extends Event {
  constructor(tipo, opciones = {}) {
    super(tipo, opciones);
    this.detail = opciones.detail === undefined ? null : opciones.detail;
  }
};

// The inline scripts of a rendered page, in document order (the import map
// and scripts loaded from a file are left out).
function scriptsEnLinea(html) {
  const r = [];
  const patron = /<script(\s[^>]*)?>([\s\S]*?)<\/script>/g;
  let m;
  while ((m = patron.exec(html))) {
    const atributos = m[1] || "";
    if (/\bsrc=/.test(atributos) || /type="importmap"/.test(atributos)) continue;
    r.push(m[2]);
  }
  return r;
}

class Almacen {
  constructor(inicial = {}, { roto = false } = {}) {
    this.datos = new Map(Object.entries(inicial));
    this.roto = roto;
  }
  _revisar() {
    if (this.roto) throw new Error("SecurityError: el almacenamiento está bloqueado");
  }
  getItem(k) { this._revisar(); return this.datos.has(k) ? this.datos.get(k) : null; }
  setItem(k, v) { this._revisar(); this.datos.set(k, String(v)); }
  removeItem(k) { this._revisar(); this.datos.delete(k); }
}

function raiz(atributos) {
  const attrs = new Map(Object.entries(atributos));
  const clases = new Set();
  return {
    getAttribute: (k) => (attrs.has(k) ? attrs.get(k) : null),
    setAttribute: (k, v) => attrs.set(k, String(v)),
    classList: {
      add: (c) => clases.add(c),
      remove: (c) => clases.delete(c),
      contains: (c) => clases.has(c),
      toggle: (c, si) => ((si === undefined ? !clases.has(c) : si) ? clases.add(c) : clases.delete(c)),
    },
  };
}

// Runs the page's inline scripts in a fresh context, after `preludio` (a
// function without arguments, run in that context first); answers the
// context (the script's globals are its properties) and what the stand-in
// recorded.
function cargarMarco(html, {
  ruta = "/nada", fragmento = "", local = {}, sesion = {}, localRoto = false, temaPantalla = "",
  fetch = async () => new Response("{}", { status: 200 }), confirmar = () => false, preludio = null,
} = {}) {
  const registro = { navegaciones: [], reemplazos: [], eventos: [], pedidos: [], consola: [] };
  const ubicacion = {
    pathname: ruta,
    hash: fragmento,
    get href() { return "http://127.0.0.1" + ruta + fragmento; },
    set href(v) { registro.navegaciones.push(v); },
    replace: (v) => registro.reemplazos.push(v),
  };
  const documento = {
    documentElement: raiz({ "data-tema-pantalla": temaPantalla }),
    getElementById: () => null,
    querySelector: () => null,
    activeElement: null,
    addEventListener: () => {},
    dispatchEvent: (e) => registro.eventos.push({ tipo: e.type, detalle: e.detail }),
  };
  const contexto = {
    document: documento,
    location: ubicacion,
    localStorage: new Almacen(local, { roto: localRoto }),
    sessionStorage: new Almacen(sesion),
    fetch: (...a) => { registro.pedidos.push(a); return fetch(...a); },
    confirm: confirmar,
    alert: () => {},
    console: {
      warn: (...a) => registro.consola.push(a.join(" ")),
      log: (...a) => registro.consola.push(a.join(" ")),
      error: (...a) => registro.consola.push(a.join(" ")),
    },
    addEventListener: () => {},
    setTimeout, clearTimeout, setInterval, clearInterval,
    AbortController, Response, Headers, CustomEvent: EventoConDetalle,
    crypto: globalThis.crypto || require("node:crypto").webcrypto,
    navigator: {},
    isSecureContext: false,
  };
  contexto.window = contexto;
  vm.createContext(contexto);
  if (preludio) vm.runInContext("(" + preludio + ")();", contexto);
  for (const codigo of scriptsEnLinea(html)) vm.runInContext(codigo, contexto);
  return { g: contexto, registro };
}

// A value of the page's realm as a plain one, so that deepStrictEqual
// compares contents rather than prototypes.
const plano = (x) => (x === undefined ? undefined : JSON.parse(JSON.stringify(x)));

module.exports = { cargarMarco, scriptsEnLinea, plano, Almacen };
