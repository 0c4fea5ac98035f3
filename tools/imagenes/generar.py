#!/usr/bin/python3
"""Draws the pictures of the screens and the program's icon: simple flat
illustrations in the brand's colours at the pixel sizes the pages show them
at, written as WebP, and the icon as one .ico of six 32-bit PNG images.

Run with Debian's python3 and python3-pil (tools/preparar installs it):
    tools/imagenes/generar.py            # writes static/img/
The outputs are committed; run it again only to change a drawing."""

import os
import sys

from PIL import Image, ImageDraw

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SALIDA = os.path.join(RAIZ, "static", "img")

CREMA = (250, 247, 240)
TINTA = (28, 25, 23)
BORGONA = (97, 33, 33)
OLIVA = (107, 117, 74)
PIEDRA = (235, 231, 224)
TERRACOTA = (176, 101, 74)
OCRE = (230, 203, 140)
ARENA = (230, 220, 198)
OLIVA_CLARO = (164, 178, 125)
PAPEL = (255, 252, 247)
VERDE = (47, 94, 67)

ESCALA = 2  # drawn at twice the size and reduced, for smooth edges


class Lienzo:
    def __init__(self, ancho, alto, fondo):
        self.ancho, self.alto = ancho, alto
        self.img = Image.new("RGB", (ancho * ESCALA, alto * ESCALA), fondo)
        self.d = ImageDraw.Draw(self.img)

    def _p(self, caja):
        return [round(v * ESCALA) for v in caja]

    def rect(self, x0, y0, x1, y1, relleno, borde=TINTA, ancho=3, radio=0):
        self.d.rounded_rectangle(self._p((x0, y0, x1, y1)), radius=radio * ESCALA, fill=relleno,
                                 outline=borde, width=round(ancho * ESCALA))

    def circulo(self, cx, cy, r, relleno, borde=TINTA, ancho=3):
        self.d.ellipse(self._p((cx - r, cy - r, cx + r, cy + r)), fill=relleno, outline=borde,
                       width=round(ancho * ESCALA))

    def arco(self, cx, cy, r, desde, hasta, color=TINTA, ancho=6):
        self.d.arc(self._p((cx - r, cy - r, cx + r, cy + r)), desde, hasta, fill=color, width=round(ancho * ESCALA))

    def poligono(self, puntos, relleno, borde=TINTA, ancho=3):
        self.d.polygon([round(v * ESCALA) for p in puntos for v in p], fill=relleno, outline=borde,
                       width=round(ancho * ESCALA))

    def linea(self, puntos, color=TINTA, ancho=3):
        self.d.line([round(v * ESCALA) for p in puntos for v in p], fill=color, width=round(ancho * ESCALA))

    def sombra(self, x0, y0, x1, y1, radio=0, desvio=8):
        self.d.rounded_rectangle(self._p((x0 + desvio, y0 + desvio, x1 + desvio, y1 + desvio)),
                                 radius=radio * ESCALA, fill=TINTA)

    def imagen(self):
        return self.img.resize((self.ancho, self.alto), Image.LANCZOS)


def persona(l, cx, base, alto, color):
    cabeza = alto * 0.16
    l.circulo(cx, base - alto + cabeza, cabeza, (222, 184, 150))
    l.rect(cx - alto * 0.22, base - alto + 2 * cabeza + 4, cx + alto * 0.22, base, color, radio=alto * 0.08)


def caja_abierta():
    l = Lienzo(800, 400, CREMA)
    l.circulo(640, 90, 50, OCRE, borde=None)
    l.sombra(220, 150, 580, 340, 12)
    l.rect(220, 150, 580, 340, TERRACOTA, radio=12)
    l.rect(250, 180, 550, 240, PAPEL, radio=6)
    for i in range(4):
        l.rect(260 + i * 72, 260, 316 + i * 72, 310, PIEDRA, radio=6)
    l.poligono([(220, 150), (300, 60), (500, 60), (580, 150)], OCRE)
    l.linea([(330, 210), (470, 210)], TINTA, 4)
    l.circulo(140, 300, 40, OLIVA_CLARO)
    l.circulo(680, 300, 30, OLIVA)
    return l.imagen()


def celular_wifi():
    l = Lienzo(800, 400, CREMA)
    l.sombra(330, 60, 470, 360, 22)
    l.rect(330, 60, 470, 360, TINTA, radio=22)
    l.rect(342, 90, 458, 320, PAPEL, borde=None, radio=6)
    l.circulo(400, 340, 9, PIEDRA, borde=None)
    for r in (40, 75, 110):
        l.arco(590, 240, r, 225, 315, TERRACOTA, 10)
    l.circulo(590, 240, 10, TERRACOTA, borde=None)
    l.rect(360, 120, 440, 150, OCRE, borde=None, radio=4)
    l.rect(360, 170, 440, 190, PIEDRA, borde=None, radio=4)
    l.rect(360, 200, 420, 220, PIEDRA, borde=None, radio=4)
    l.circulo(180, 280, 60, OLIVA_CLARO)
    return l.imagen()


def compro_hecho():
    l = Lienzo(1774, 887, ARENA)
    l.rect(0, 640, 1774, 887, PIEDRA, borde=None)
    l.sombra(560, 260, 1210, 700, 16, 14)
    l.rect(560, 260, 1210, 700, OCRE, radio=16, ancho=5)
    l.poligono([(560, 260), (680, 160), (1090, 160), (1210, 260)], (240, 219, 164), ancho=5)
    l.rect(800, 380, 970, 560, PAPEL, radio=10, ancho=5)
    l.linea([(830, 430), (940, 430)], TINTA, 6)
    l.linea([(830, 480), (910, 480)], TINTA, 6)
    l.circulo(1400, 540, 110, TERRACOTA, ancho=5)
    l.circulo(1400, 540, 60, (220, 140, 110), borde=None)
    l.rect(260, 420, 420, 700, OLIVA, radio=30, ancho=5)
    l.rect(300, 380, 380, 430, PIEDRA, radio=8, ancho=5)
    return l.imagen()


def lo_preparo():
    l = Lienzo(1774, 887, CREMA)
    l.rect(0, 650, 1774, 887, (214, 196, 170), borde=None)
    l.sombra(600, 420, 1150, 640, 120, 14)
    l.d.ellipse(l._p((600, 420, 1150, 640)), fill=TINTA)
    l.d.ellipse(l._p((630, 440, 1120, 610)), fill=(70, 62, 56))
    l.rect(1130, 505, 1480, 555, TINTA, borde=None, radio=25)
    l.circulo(780, 520, 45, OCRE, ancho=5)
    l.circulo(900, 500, 38, OLIVA_CLARO, ancho=5)
    l.circulo(990, 540, 34, TERRACOTA, ancho=5)
    for x in (760, 880, 1000):
        l.arco(x, 330, 50, 200, 340, PIEDRA, 12)
    l.circulo(300, 480, 120, OLIVA, ancho=5)
    l.circulo(330, 430, 60, OLIVA_CLARO, borde=None)
    return l.imagen()


def menu_o_factura():
    l = Lienzo(1774, 887, PIEDRA)
    l.sombra(520, 120, 900, 760, 10, 14)
    l.rect(520, 120, 900, 760, PAPEL, radio=10, ancho=5)
    l.rect(560, 170, 860, 220, BORGONA, borde=None, radio=6)
    for i in range(7):
        y = 270 + i * 62
        l.linea([(570, y), (760, y)], TINTA, 6)
        l.linea([(800, y), (850, y)], TERRACOTA, 6)
    l.sombra(980, 200, 1280, 700, 10, 14)
    l.rect(980, 200, 1280, 700, (255, 255, 255), radio=10, ancho=5)
    for i in range(5):
        l.linea([(1020, 270 + i * 60), (1240, 270 + i * 60)], (150, 140, 130), 6)
    l.rect(1020, 590, 1240, 640, OLIVA, borde=None, radio=6)
    for i, (x, y) in enumerate([(1420, 230), (1480, 330), (1390, 400)]):
        l.poligono([(x, y - 40), (x + 14, y - 14), (x + 40, y), (x + 14, y + 14), (x, y + 40), (x - 14, y + 14),
                    (x - 40, y), (x - 14, y - 14)], OCRE, ancho=4)
    return l.imagen()


def login_ingredientes():
    l = Lienzo(1024, 1536, BORGONA)
    colores = [TERRACOTA, OCRE, OLIVA_CLARO, OLIVA, PIEDRA, (220, 140, 110)]
    k = 0
    for fila in range(7):
        for col in range(4):
            cx = 130 + col * 255 + (60 if fila % 2 else 0)
            cy = 130 + fila * 215
            r = 70 + (fila * 7 + col * 13) % 40
            l.circulo(cx, cy, r, colores[k % len(colores)], ancho=5)
            if k % 3 == 0:
                l.linea([(cx, cy - r), (cx + 20, cy - r - 40)], OLIVA, 8)
            k += 1
    l.rect(262, 620, 762, 916, CREMA, radio=20, ancho=6)
    l.linea([(332, 720), (692, 720)], BORGONA, 14)
    l.linea([(372, 800), (652, 800)], TERRACOTA, 10)
    return l.imagen()


def modalidad_mesa():
    l = Lienzo(1200, 800, CREMA)
    l.rect(0, 600, 1200, 800, (214, 196, 170), borde=None)
    l.d.ellipse(l._p((380, 470, 900, 560)), fill=(176, 120, 80), outline=TINTA, width=6)
    l.rect(620, 540, 660, 700, TINTA, borde=None)
    persona(l, 470, 520, 260, OLIVA)
    persona(l, 810, 520, 260, TERRACOTA)
    persona(l, 250, 700, 480, TINTA)
    l.rect(220, 300, 320, 520, PAPEL, radio=8)  # the apron
    l.rect(300, 360, 400, 430, PIEDRA, radio=6)  # the tablet
    return l.imagen()


def modalidad_mostrador():
    l = Lienzo(1200, 800, CREMA)
    persona(l, 330, 560, 420, TINTA)
    l.rect(290, 260, 370, 520, PAPEL, radio=8)
    persona(l, 860, 560, 380, TERRACOTA)
    l.rect(0, 520, 1200, 800, (176, 120, 80), borde=TINTA, ancho=6)
    l.rect(600, 430, 760, 520, OCRE, radio=30)  # the sandwich
    l.linea([(610, 470), (750, 470)], OLIVA, 10)
    l.rect(60, 380, 220, 520, PIEDRA, radio=8)  # the register
    l.rect(80, 400, 200, 440, TINTA, borde=None, radio=4)
    return l.imagen()


def icono():
    lado = 256 * ESCALA
    img = Image.new("RGBA", (lado, lado), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((16, 16, lado - 16, lado - 16), radius=110, fill=BORGONA + (255,))
    d.ellipse((110, 110, lado - 110, lado - 110), fill=CREMA + (255,))
    d.ellipse((190, 190, lado - 190, lado - 190), fill=TERRACOTA + (255,))
    d.polygon([(150, 120), (256, 400), (362, 120), (322, 120), (256, 300), (190, 120)], fill=OLIVA + (255,))
    return img.resize((256, 256), Image.LANCZOS)


PINTURAS = {
    "caja-abierta.webp": caja_abierta,
    "celular-wifi.webp": celular_wifi,
    "compro-hecho.webp": compro_hecho,
    "lo-preparo.webp": lo_preparo,
    "menu-o-factura.webp": menu_o_factura,
    "login-ingredientes.webp": login_ingredientes,
    "modalidad-mesa.webp": modalidad_mesa,
    "modalidad-mostrador.webp": modalidad_mostrador,
}


def main():
    os.makedirs(SALIDA, exist_ok=True)
    for nombre, pintar in PINTURAS.items():
        pintar().save(os.path.join(SALIDA, nombre), "WEBP", quality=82, method=6)
    icono().save(os.path.join(SALIDA, "velmora.ico"), "ICO",
                 sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (256, 256)])
    for nombre in sorted(os.listdir(SALIDA)):
        print(nombre, os.path.getsize(os.path.join(SALIDA, nombre)), file=sys.stderr)


if __name__ == "__main__":
    main()
