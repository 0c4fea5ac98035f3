#!/usr/bin/python3
"""Fills a running server, through its own admin routes, with the catalogue
tools/carga_menu loads: 8 categories with 16 subcategories, 12 tags and
300 products, each with one recipe line (on a prepared item), two tags and
three suggested products; or gives those products a WebP photo of 1280 x 960
(about 150 KB), or one of 1280 x 880 that weighs about 3 MB, and its current
288 x 216 thumbnail. Then reads GET /api/menu and checks that every product
came out as built.

Run with Debian's python3 and python3-pil (tools/preparar installs it):
    tools/catalogo_menu.py http://127.0.0.1:PORT TOKEN catalogo
    tools/catalogo_menu.py http://127.0.0.1:PORT TOKEN fotos
    tools/catalogo_menu.py http://127.0.0.1:PORT TOKEN fotos-grandes"""

import http.client
import io
import json
import random
import sys
import urllib.parse

PRODUCTOS = 300
CATEGORIAS = 8
SUBCATEGORIAS = 16
ETIQUETAS = 12
SUGERIDOS = 3
FOTOS_DISTINTAS = 8  # the products take them in turn: encoding is the slow part


class Servidor:
    """One kept-alive connection: 2,000 requests on fresh connections would
    measure the TCP handshake, not the routes."""

    def __init__(self, url, token):
        u = urllib.parse.urlsplit(url)
        self.conexion = http.client.HTTPConnection(u.hostname, u.port, timeout=60)
        self.token = token

    def pedir(self, metodo, ruta, cuerpo=None, tipo="application/json", esperado=(200, 201)):
        datos = json.dumps(cuerpo).encode() if tipo == "application/json" and cuerpo is not None else cuerpo
        cabeceras = {"X-Auth-Token": self.token}
        if datos is not None:
            cabeceras["Content-Type"] = tipo
        self.conexion.request(metodo, ruta, body=datos, headers=cabeceras)
        r = self.conexion.getresponse()
        texto = r.read()
        self.bytes_ultima = len(texto)
        if r.status not in esperado:
            sys.exit(f"{metodo} {ruta}: {r.status} {texto[:300]!r}")
        return json.loads(texto) if texto else None

    def nuevo(self, ruta, cuerpo):
        r = self.pedir("POST", ruta, cuerpo)
        return r["id"] if isinstance(r, dict) and "id" in r else r


def armar_catalogo(s):
    grupos = [s.nuevo("/api/admin/categorias-productos", {"nombre": f"Grupo {i}"}) for i in range(1, CATEGORIAS + 1)]
    subs = [s.nuevo("/api/admin/categorias-productos", {"nombre": f"Sub {i}", "id_padre": grupos[i % CATEGORIAS]})
            for i in range(1, SUBCATEGORIAS + 1)]
    categorias = grupos + subs
    etiquetas = [s.nuevo("/api/admin/etiquetas", {"label": f"Etiqueta {i}", "icono": None, "color": "#00AA00"})
                 for i in range(1, ETIQUETAS + 1)]
    base = s.nuevo("/api/admin/preparados", {"nombre": "Base de la casa", "unidad_medida": "kg"})
    productos = [s.nuevo("/api/admin/productos", {"nombre_plato": f"Plato {i}", "precio_venta": 1000 * i,
                                                  "id_categoria": categorias[i % len(categorias)],
                                                  "descripcion": f"Descripción del plato {i}"})
                 for i in range(1, PRODUCTOS + 1)]
    for i, p in enumerate(productos):
        s.pedir("POST", f"/api/admin/productos/{p}/receta", {"id_subreceta": base, "cantidad_necesaria": "0.2"})
        s.pedir("PUT", f"/api/admin/productos/{p}/etiquetas",
                {"ids": [etiquetas[i % ETIQUETAS], etiquetas[(i + 5) % ETIQUETAS]]})
        s.pedir("PUT", f"/api/admin/productos/{p}/sugeridos",
                {"ids": [productos[(i + k) % PRODUCTOS] for k in range(1, SUGERIDOS + 1)]})


def webp(semilla, ancho, alto):
    """A picture with the grain of a photograph, so that it weighs what one
    does: colour fields blended with fine noise."""
    from PIL import Image

    r = random.Random(semilla)
    w, h = ancho // 16, alto // 16
    img = Image.frombytes("RGB", (w, h), r.randbytes(w * h * 3)).resize((ancho, alto), Image.BICUBIC)
    ruido = Image.frombytes("L", (ancho, alto), r.randbytes(ancho * alto)).convert("RGB")
    b = io.BytesIO()
    Image.blend(img, ruido, 0.05).save(b, "WEBP", quality=75, method=0)
    return b.getvalue()


def webp_pesado(semilla):
    """A picture of pure grain at the highest quality: about 3 MB, near the
    largest photo the server takes (3,145,728 bytes)."""
    from PIL import Image

    r = random.Random(semilla)
    b = io.BytesIO()
    Image.frombytes("RGB", (1280, 880), r.randbytes(1280 * 880 * 3)).save(b, "WEBP", quality=100, method=0)
    return b.getvalue()


def poner_fotos(s, pesadas):
    foto = webp_pesado if pesadas else (lambda i: webp(i, 1280, 960))
    fotos = [(foto(i), webp(i, 288, 216)) for i in range(FOTOS_DISTINTAS)]
    menu = s.pedir("GET", "/api/menu")
    for i, plato in enumerate(menu):
        foto, mini = fotos[i % FOTOS_DISTINTAS]
        p = plato["id"]
        v = s.pedir("POST", f"/api/admin/productos/{p}/foto", foto, "image/webp")["version"]
        s.pedir("POST", f"/api/admin/productos/{p}/foto/mini?version={v}", mini, "image/webp")
    return sum(len(f) for f, _ in fotos) // FOTOS_DISTINTAS, sum(len(m) for _, m in fotos) // FOTOS_DISTINTAS


def comprobar(s, con_fotos):
    menu = s.pedir("GET", "/api/menu")
    malos = [p["id"] for p in menu
             if len(p["tags"]) != 2 or len(p["sugeridos"]) != SUGERIDOS
             or (p["imagen_mini_url"] is not None) != con_fotos or (p["foto_ancho"] == 1280) != con_fotos]
    if len(menu) != PRODUCTOS or malos:
        sys.exit(f"el menú no salió como se armó: {len(menu)} platos, distintos {malos[:10]}")
    return s.bytes_ultima


def main():
    url, token, que = sys.argv[1:4]
    s = Servidor(url, token)
    if que == "catalogo":
        armar_catalogo(s)
        print(f"catálogo: {PRODUCTOS} platos, menú de {comprobar(s, False)} bytes")
    elif que in ("fotos", "fotos-grandes"):
        foto, mini = poner_fotos(s, que == "fotos-grandes")
        print(f"fotos: {PRODUCTOS} de unos {foto // 1000} KB, miniaturas de unos {mini // 1000} KB, "
              f"menú de {comprobar(s, True)} bytes")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
