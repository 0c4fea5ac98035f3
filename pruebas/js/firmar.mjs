// Runs the signing script as a page would, for tests in other languages:
// reads a JSON file {"aparato": {"id", "clave"}, "pedidos": [{"url",
// "metodo", "cuerpo"}], "prueba": [parts]} and writes to standard output
// what reached the network for each request (method, path with query, body
// and the three signature headers) and the pairing proof over the parts.
import { readFileSync } from 'node:fs';
import { abrirPagina } from './entorno_firma.mjs';

const pedido = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const p = abrirPagina();
const salida = { enviados: [], prueba: null };
if (pedido.prueba) {
  const lib = await p.aparato.cargar();
  const [clave, ...partes] = pedido.prueba;
  salida.prueba = p.aparato.firmar(lib, clave, [p.aparato.etiquetaVinculo, ...partes]);
}
if (pedido.aparato) p.aparato.guardar(pedido.aparato);
for (const { url, metodo, cuerpo } of pedido.pedidos || []) {
  await fetch(url, { method: metodo, body: cuerpo });
  const [enviado] = p.enviados[p.enviados.length - 1];
  const u = new URL(enviado.url);
  salida.enviados.push({
    metodo: enviado.method,
    ruta: u.href.split('#')[0].slice(u.origin.length),
    cuerpo: await enviado.text(),
    aparato: enviado.headers.get('x-aparato'),
    contador: enviado.headers.get('x-contador'),
    firma: enviado.headers.get('x-firma'),
  });
}
process.stdout.write(JSON.stringify(salida));
