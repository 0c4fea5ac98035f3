// A page for the signing script under Node: the script and the vendored
// hashing modules laid out as the server serves them, in a folder of their
// own; an import map's stand-in for the library's crypto module; and the
// page's window, location, localStorage and fetch, the last one recorded.
import { mkdtempSync, mkdirSync, writeFileSync, copyFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir, homedir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const raiz = process.env.VELMORA_FUENTES || join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const cache = process.env.VELMORA_CACHE || join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'velmora');
const noble = process.env.VELMORA_NOBLE_DIR || join(cache, 'noble-hashes-1.0.0');
export const MODULOS = ['_sha2.js', 'cryptoBrowser.js', 'hmac.js', 'sha256.js', 'utils.js'];

let carpeta = null;

function armarCarpeta() {
  if (carpeta) return carpeta;
  carpeta = mkdtempSync(join(tmpdir(), 'velmo-firma-'));
  process.on('exit', () => rmSync(carpeta, { recursive: true, force: true }));
  const esm = join(carpeta, 'static', 'vendor', 'noble-hashes-1.0.0', 'esm');
  mkdirSync(esm, { recursive: true });
  for (const m of MODULOS) copyFileSync(join(noble, 'esm', m), join(esm, m));
  // Node reads .js files as ES modules only inside a package that says so.
  writeFileSync(join(esm, 'package.json'), '{"type": "module"}');
  mkdirSync(join(carpeta, 'static', 'firma'), { recursive: true });
  copyFileSync(join(raiz, 'static', 'firma', 'firma.js'), join(carpeta, 'static', 'firma', 'firma.js'));
  // What the pages' import map does for '@noble/hashes/crypto'.
  const paquete = join(carpeta, 'node_modules', '@noble', 'hashes');
  mkdirSync(paquete, { recursive: true });
  writeFileSync(join(paquete, 'package.json'),
                '{"name": "@noble/hashes", "type": "module", "exports": {"./crypto": "./crypto.js"}}');
  writeFileSync(join(paquete, 'crypto.js'),
                `export { crypto } from ${JSON.stringify(pathToFileURL(join(esm, 'cryptoBrowser.js')).href)};\n`);
  return carpeta;
}

class Almacen {
  constructor() { this.m = new Map(); }
  getItem(k) { return this.m.has(k) ? this.m.get(k) : null; }
  setItem(k, v) { this.m.set(k, String(v)); }
  removeItem(k) { this.m.delete(k); }
}

// Loads the script afresh on a page at `origen`. `responder` answers each
// request that reaches the network (a Request) with a Response; every call
// of the network is recorded in `enviados` with its arguments.
export function abrirPagina({ origen = 'http://192.168.0.10:8080', responder } = {}) {
  const dir = armarCarpeta();
  const enviados = [];
  const red = function (...args) {
    enviados.push(args);
    if (!responder) return Promise.resolve(new Response('{}'));
    const [entrada, opciones] = args;
    const pedido = entrada instanceof Request ? entrada : new Request(new URL(String(entrada), location.href), opciones);
    return Promise.resolve(responder(pedido, enviados.length));
  };
  globalThis.window = globalThis;
  globalThis.location = new URL(origen + '/mozo');
  globalThis.localStorage = new Almacen();
  globalThis.document = { currentScript: { src: pathToFileURL(join(dir, 'static', 'firma', 'firma.js')).href } };
  globalThis.fetch = red;
  // A classic script: run as the page runs it, in the global scope.
  (0, eval)(readFileSync(join(dir, 'static', 'firma', 'firma.js'), 'utf8'));
  return { aparato: globalThis.velmoAparato, enviados, almacen: globalThis.localStorage, red };
}
