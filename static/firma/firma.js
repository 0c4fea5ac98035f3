// Signs the requests of a paired device. Loaded as a classic script before
// any other script of the page, so that it replaces fetch before the page's
// first request; the hashing comes from noble-hashes (served beside this
// file), because browsers offer their own only on secure pages and the staff
// pages are opened over plain HTTP on the local network.
//
// Each signed request carries X-Aparato (the device id), X-Contador (a
// counter that only goes up) and X-Firma: the HMAC-SHA256 under the device's
// key of six lines: the label, the method, the path with its query, the
// SHA-256 of the body, the id and the counter. The server accepts each
// counter once; one already spent (another tab took it first) is answered
// with "contador_repetido", and the request is sent again with a new one.
(function () {
  'use strict';

  var ETIQUETA_PEDIDO = 'velmora/pedido/1';
  var ETIQUETA_VINCULO = 'velmora/vincular/1';
  var CLAVE_APARATO = 'velmo_aparato';
  var CLAVE_CONTADOR = 'velmo_aparato_contador';
  var INTENTOS = 3;

  var script = document.currentScript;
  var base = new URL('../vendor/noble-hashes-1.0.0/esm/',
                     script && script.src ? script.src : new URL('/static/firma/firma.js', location.href));
  var fetchDeLaPagina = window.fetch;
  var carga = null;

  function leer() {
    try {
      var r = JSON.parse(localStorage.getItem(CLAVE_APARATO));
      if (r && typeof r === 'object' && r.id !== undefined && r.id !== null && r.id !== '' &&
          typeof r.clave === 'string' && r.clave !== '') {
        return r;
      }
    } catch (e) {
      // Unreadable storage counts as no device.
    }
    return null;
  }

  function guardar(aparato) {
    localStorage.setItem(CLAVE_APARATO, JSON.stringify(aparato));
    localStorage.setItem(CLAVE_CONTADOR, '0');
  }

  function olvidar() {
    try { localStorage.removeItem(CLAVE_APARATO); } catch (e) { /* nothing to forget */ }
    try { localStorage.removeItem(CLAVE_CONTADOR); } catch (e) { /* nothing to forget */ }
  }

  // One load shared by every caller; a failed one is tried again next time.
  function cargar() {
    if (!carga) {
      carga = Promise.all([
        import(new URL('hmac.js', base).href),
        import(new URL('sha256.js', base).href),
        import(new URL('utils.js', base).href),
      ]).then(function (m) {
        return { hmac: m[0].hmac, sha256: m[1].sha256, bytesToHex: m[2].bytesToHex };
      }, function (e) {
        carga = null;
        throw e;
      });
    }
    return carga;
  }

  function utf8(texto) {
    return new TextEncoder().encode(texto);
  }

  function deBase64url(texto) {
    var b64 = String(texto).replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4 !== 0) b64 += '=';
    var crudo = atob(b64);
    var bytes = new Uint8Array(crudo.length);
    for (var i = 0; i < crudo.length; i++) bytes[i] = crudo.charCodeAt(i);
    return bytes;
  }

  function firmar(lib, clave, partes) {
    return lib.bytesToHex(lib.hmac(lib.sha256, deBase64url(clave), utf8(partes.join('\n'))));
  }

  function siguienteContador() {
    var texto = localStorage.getItem(CLAVE_CONTADOR);
    var n = /^[0-9]+$/.test(texto || '') ? Number(texto) : 0;
    if (!Number.isSafeInteger(n)) n = 0;
    n += 1;
    localStorage.setItem(CLAVE_CONTADOR, String(n));
    return n;
  }

  // The path and query exactly as the request line carries them: "?" stays
  // when the query is empty, the fragment never goes.
  function rutaYConsulta(url) {
    var sinFragmento = url.href.split('#')[0];
    return sinFragmento.slice(url.origin.length) || '/';
  }

  function esContadorRepetido(respuesta) {
    if (respuesta.status !== 401) return Promise.resolve(false);
    return respuesta.clone().json().then(function (cuerpo) {
      return !!cuerpo && cuerpo.firma === 'contador_repetido';
    }, function () {
      return false;
    });
  }

  function enviarFirmado(pedido, aparato) {
    var url = new URL(pedido.url);
    var sinCuerpo = pedido.method === 'GET' || pedido.method === 'HEAD';
    return Promise.all([pedido.clone().arrayBuffer(), cargar()]).then(function (r) {
      var cuerpo = new Uint8Array(r[0]);
      var lib = r[1];
      var resumen = lib.bytesToHex(lib.sha256(cuerpo));
      function intento(n) {
        var contador = siguienteContador();
        var cabeceras = new Headers(pedido.headers);
        cabeceras.set('X-Aparato', String(aparato.id));
        cabeceras.set('X-Contador', String(contador));
        cabeceras.set('X-Firma', firmar(lib, aparato.clave, [
          ETIQUETA_PEDIDO, pedido.method, rutaYConsulta(url), resumen, String(aparato.id), String(contador),
        ]));
        var copia = new Request(pedido, { headers: cabeceras, body: sinCuerpo ? undefined : cuerpo });
        return fetchDeLaPagina.call(window, copia).then(function (respuesta) {
          if (n >= INTENTOS) return respuesta;
          return esContadorRepetido(respuesta).then(function (repetido) {
            return repetido ? intento(n + 1) : respuesta;
          });
        });
      }
      return intento(1);
    });
  }

  window.fetch = function (entrada, opciones) {
    var aparato = leer();
    if (!aparato) return fetchDeLaPagina.apply(window, arguments);
    var pedido;
    try {
      // A text or URL is resolved against the page as the browser's own
      // fetch does.
      pedido = entrada instanceof Request ? new Request(entrada, opciones)
        : new Request(new URL(String(entrada), document.baseURI || location.href).href, opciones);
    } catch (e) {
      return fetchDeLaPagina.apply(window, arguments);
    }
    if (new URL(pedido.url).origin !== location.origin) return fetchDeLaPagina.apply(window, arguments);
    return enviarFirmado(pedido, aparato);
  };

  window.velmoAparato = {
    leer: leer,
    guardar: guardar,
    olvidar: olvidar,
    cargar: cargar,
    firmar: firmar,
    deBase64url: deBase64url,
    utf8: utf8,
    // The pairing page signs its proof with this label.
    etiquetaVinculo: ETIQUETA_VINCULO,
  };
})();
