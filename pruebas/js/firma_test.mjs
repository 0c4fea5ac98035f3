// The signing script of paired devices, on a page with a stand-in network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, createHmac } from 'node:crypto';
import { abrirPagina } from './entorno_firma.mjs';

const CLAVE = Buffer.from(Array.from({ length: 32 }, (_, i) => i * 7 + 1));
const CLAVE64 = CLAVE.toString('base64url');

function firmaEsperada(metodo, rutaYConsulta, cuerpo, id, contador) {
  const resumen = createHash('sha256').update(cuerpo).digest('hex');
  const texto = ['velmora/pedido/1', metodo, rutaYConsulta, resumen, String(id), String(contador)].join('\n');
  return createHmac('sha256', CLAVE).update(texto, 'utf8').digest('hex');
}

function json(estado, cuerpo) {
  return new Response(JSON.stringify(cuerpo), { status: estado, headers: { 'content-type': 'application/json' } });
}

test('firma los pedidos del propio origen y lleva el contador', async () => {
  const p = abrirPagina();
  p.aparato.guardar({ id: 7, clave: CLAVE64, nombre: 'Celu de la barra' });
  assert.equal(p.almacen.getItem('velmo_aparato_contador'), '0');

  const cuerpo = '{"nombre":"Ñandú","n":1}';
  const r = await fetch('/api/mesa/3/pedido?x=%20&y', {
    method: 'POST', body: cuerpo, headers: { 'X-Auth-Token': 'abc', 'Content-Type': 'application/json' },
  });
  assert.equal(r.status, 200);
  assert.equal(p.enviados.length, 1);
  const [enviado] = p.enviados[0];
  assert.equal(enviado.url, 'http://192.168.0.10:8080/api/mesa/3/pedido?x=%20&y');
  assert.equal(enviado.headers.get('x-aparato'), '7');
  assert.equal(enviado.headers.get('x-contador'), '1');
  assert.equal(enviado.headers.get('x-firma'), firmaEsperada('POST', '/api/mesa/3/pedido?x=%20&y', cuerpo, 7, 1));
  assert.equal(enviado.headers.get('x-auth-token'), 'abc');
  assert.equal(await enviado.text(), cuerpo);
  assert.equal(p.almacen.getItem('velmo_aparato_contador'), '1');

  // A GET goes without a body, an empty query keeps its "?", the counter goes on.
  await fetch(new Request('http://192.168.0.10:8080/api/mesas?#arriba'));
  const [get] = p.enviados[1];
  assert.equal(get.method, 'GET');
  assert.equal(get.body, null);
  assert.equal(get.headers.get('x-contador'), '2');
  assert.equal(get.headers.get('x-firma'), firmaEsperada('GET', '/api/mesas?', '', 7, 2));
});

test('reintenta hasta tres veces cuando el contador ya se usó', async () => {
  const repetido = () => json(401, { error: 'Ese pedido ya se recibió.', firma: 'contador_repetido' });
  const casos = [
    { nombre: 'a la tercera', respuestas: [repetido, repetido, () => json(200, { ok: true })], llamadas: 3, estado: 200 },
    { nombre: 'se rinde', respuestas: [repetido, repetido, repetido, repetido], llamadas: 3, estado: 401 },
    { nombre: 'otro 401', respuestas: [() => json(401, { error: 'no autenticado' }), repetido], llamadas: 1, estado: 401 },
    { nombre: '401 sin JSON', respuestas: [() => new Response('no', { status: 401 }), repetido], llamadas: 1, estado: 401 },
    { nombre: '503', respuestas: [() => json(503, { firma: 'base_ocupada' }), repetido], llamadas: 1, estado: 503 },
  ];
  for (const caso of casos) {
    const p = abrirPagina({ responder: (_, n) => caso.respuestas[n - 1]() });
    p.aparato.guardar({ id: 7, clave: CLAVE64, nombre: 'x' });
    p.almacen.setItem('velmo_aparato_contador', 'no es un número');
    const r = await fetch('/api/x', { method: 'POST', body: 'hola' });
    assert.equal(r.status, caso.estado, caso.nombre);
    assert.equal(p.enviados.length, caso.llamadas, caso.nombre);
    for (let i = 0; i < p.enviados.length; i++) {
      const [enviado] = p.enviados[i];
      assert.equal(enviado.headers.get('x-contador'), String(i + 1), caso.nombre);
      assert.equal(enviado.headers.get('x-firma'), firmaEsperada('POST', '/api/x', 'hola', 7, i + 1), caso.nombre);
      assert.equal(await enviado.text(), 'hola', caso.nombre);
    }
  }
});

test('sin aparato o hacia otro origen el pedido sale como vino', async () => {
  const p = abrirPagina();
  const opciones = { method: 'POST', body: 'x' };
  await fetch('/api/x', opciones);
  assert.deepEqual(p.enviados[0], ['/api/x', opciones]);

  p.aparato.guardar({ id: 7, clave: CLAVE64, nombre: 'x' });
  await fetch('http://192.168.0.10:9000/api/x', opciones);
  await fetch('https://192.168.0.10:8080/api/x');
  assert.deepEqual(p.enviados[1], ['http://192.168.0.10:9000/api/x', opciones]);
  assert.deepEqual(p.enviados[2], ['https://192.168.0.10:8080/api/x']);
  assert.equal(p.almacen.getItem('velmo_aparato_contador'), '0');
});

test('el aparato guardado se lee solo si está completo', () => {
  const p = abrirPagina();
  const casos = [
    ['{"id": 3, "clave": "abc", "nombre": "x"}', true],
    ['{"id": 3, "clave": ""}', false],
    ['{"clave": "abc"}', false],
    ['{"id": "", "clave": "abc"}', false],
    ['[1, 2]', false],
    ['no es JSON', false],
    [null, false],
  ];
  for (const [guardado, vale] of casos) {
    if (guardado === null) p.almacen.removeItem('velmo_aparato'); else p.almacen.setItem('velmo_aparato', guardado);
    assert.equal(p.aparato.leer() !== null, vale, String(guardado));
  }
  p.aparato.guardar({ id: 3, clave: 'abc', nombre: 'x' });
  p.aparato.olvidar();
  assert.equal(p.almacen.getItem('velmo_aparato'), null);
  assert.equal(p.almacen.getItem('velmo_aparato_contador'), null);
});

test('firmar y deBase64url dan lo mismo que la criptografía de Node', async () => {
  const p = abrirPagina();
  const lib = await p.aparato.cargar();
  assert.equal(await p.aparato.cargar(), lib);
  assert.deepEqual(Array.from(p.aparato.deBase64url('_w')), [0xff]);
  assert.deepEqual(Array.from(p.aparato.deBase64url('__8')), [0xff, 0xff]);
  assert.deepEqual(Buffer.from(p.aparato.deBase64url(CLAVE64)), CLAVE);
  const partes = [p.aparato.etiquetaVinculo, '0123456789abcdef0123456789abcdef'];
  assert.equal(p.aparato.firmar(lib, CLAVE64, partes),
               createHmac('sha256', CLAVE).update(partes.join('\n'), 'utf8').digest('hex'));
  assert.deepEqual(Array.from(p.aparato.utf8('ñ')), [0xc3, 0xb1]);
});
