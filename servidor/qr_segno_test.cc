#include "servidor/qr_segno.h"

#include <gtest/gtest.h>
#include <qrcodegen/qrcodegen.hpp>

#include "servidor/qr_apoyo_pruebas.h"

namespace servidor::qr_segno {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

std::string texto_de(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(QrSvg, ElDeUnDigitoTieneSuFormaFijaYSeLeeDeVuelta) {
  const auto svg = qr_svg("1");
  ASSERT_TRUE(svg);
  EXPECT_TRUE(svg->starts_with("<svg width=\"100\" height=\"100\" class=\"segno\"><g transform=\"scale(4)\">")) << *svg;
  EXPECT_NE(svg->find("<path fill=\"#fff\" d=\"M0 0h25v25h-25z\"/>"), std::string::npos);
  EXPECT_NE(svg->find("<path class=\"qrline\" stroke=\"#1c1917\" d=\"M2 2.5h7"), std::string::npos);
  EXPECT_TRUE(svg->ends_with("\"/></g></svg>"));
  // The background path is the shorter one here, so it goes first.
  EXPECT_LT(svg->find("fill="), svg->find("qrline"));
  EXPECT_EQ(pruebas_qr::leer_svg(*svg), "1");
  EXPECT_EQ(qr_svg("1"), svg) << "the same text always draws the same picture";
}

TEST(QrSvg, ModoNivelYVersionPorTexto) {
  struct Caso {
    std::string texto;
    Modo modo;
    int version;
    Nivel nivel;
  };
  const std::vector<Caso> casos = {
      {"", Modo::Alfanumerico, 1, Nivel::H},
      {"0123456789", Modo::Numerico, 1, Nivel::H},
      {"0123456789a", Modo::Byte, 1, Nivel::Q},
      {"HTTP://192.168.0.10:8000/MESA/4", Modo::Alfanumerico, 2, Nivel::M},
      // 17 bytes fill version 1 only at L (148 of 152 bits; M holds 128).
      {"mesa-17-caracters", Modo::Byte, 1, Nivel::L},
      {"mesa-18-caracteres", Modo::Byte, 2, Nivel::Q},
      // ñ is U+00F1: one byte in ISO-8859-1.
      {"ñandú", Modo::Byte, 1, Nivel::H},
  };
  for (const Caso& c : casos) {
    const auto s = simbolo_qr(c.texto);
    ASSERT_TRUE(s) << c.texto;
    EXPECT_EQ(s->modo, c.modo) << c.texto;
    EXPECT_EQ(s->version, c.version) << c.texto;
    EXPECT_EQ(s->nivel, c.nivel) << c.texto;
    EXPECT_EQ(s->matriz.n, 17 + 4 * c.version) << c.texto;
  }
}

TEST(QrSvg, LosBytesSonLatinUnoSalvoQueHayaUnCaracterMayor) {
  EXPECT_EQ(texto_de(bytes_del_texto("ñandú")), "\xF1" "and\xFA");
  EXPECT_EQ(texto_de(bytes_del_texto("5 €")), "5 \xE2\x82\xAC");
  EXPECT_EQ(texto_de(bytes_del_texto("ñ €")), "\xC3\xB1 \xE2\x82\xAC");
  EXPECT_EQ(texto_de(bytes_del_texto("\xFF\xFE")), "\xFF\xFE") << "bytes that are not UTF-8 stay";
  // What a reader finds is the payload's bytes, with no ECI before them.
  for (const std::string& t : {std::string("Mesa ñandú"), std::string("Mesa 5 €")})
    EXPECT_EQ(pruebas_qr::leer_svg(*qr_svg(t)), texto_de(bytes_del_texto(t))) << t;
}

TEST(QrSvg, ElMasLargoQueEntraYElQueNo) {
  // Byte mode at version 40, level L: 4 + 16 + 8 × 2953 of 23648 bits.
  const std::string entra(2953, 'a');
  const auto s = simbolo_qr(entra);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->version, 40);
  EXPECT_EQ(pruebas_qr::leer_svg(matriz_a_svg(s->matriz)), entra);
  EXPECT_EQ(qr_svg(entra + "a"), std::nullopt);
  EXPECT_EQ(qr_svg(std::string(7090, '1')), std::nullopt) << "nor in numeric mode";
}

// Every capacity, at its exact limit, against the generator: a segment of
// that many bits is accepted at that version and level, one bit more is not.
TEST(QrSvg, LasCapacidadesSonLasDelGenerador) {
  const std::pair<Nivel, QrCode::Ecc> niveles[] = {{Nivel::L, QrCode::Ecc::LOW},
                                                   {Nivel::M, QrCode::Ecc::MEDIUM},
                                                   {Nivel::Q, QrCode::Ecc::QUARTILE},
                                                   {Nivel::H, QrCode::Ecc::HIGH}};
  auto cabe = [](int v, QrCode::Ecc e, int bits) {
    const int cuenta = QrSegment::Mode::BYTE.numCharCountBits(v);
    std::vector<QrSegment> s{QrSegment(QrSegment::Mode::BYTE, 0, std::vector<bool>(bits - 4 - cuenta, false))};
    try {
      QrCode::encodeSegments(s, e, v, v, 0, false);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (const auto& [nivel, ecc] : niveles)
    for (int v = 1; v <= 40; ++v) {
      const int cap = capacidad_bits(v, nivel);
      EXPECT_TRUE(cabe(v, ecc, cap)) << v;
      EXPECT_FALSE(cabe(v, ecc, cap + 1)) << v;
    }
}

Matriz de_filas(const std::vector<std::string>& filas) {
  Matriz m;
  m.n = static_cast<int>(filas.size());
  for (const std::string& f : filas)
    for (char c : f) m.celdas.push_back(c == '1' ? 1 : 0);
  return m;
}

std::vector<std::uint8_t> linea(std::string_view s) {
  std::vector<std::uint8_t> l;
  for (char c : s) l.push_back(c == '1' ? 1 : 0);
  return l;
}

TEST(QrSvg, ReglaDelPatronDeBuscador) {
  const std::pair<std::string_view, int> casos[] = {
      {"1011101", 40},              // at both edges: outside counts as light
      {"10111010000", 40},
      {"1111011101", 40},           // light after it, off the edge
      {"11110111011111", 0},        // dark on both sides
      {"1101011101011", 0},         // the four before and after are not all light
      {"10111010111010", 40},       // the one sharing the counted one's last module is not searched
      {"10111010000101110100001", 80},
      {"1111101110111010000", 40},  // one not counted, the next found four after it
      {"101110", 0},
  };
  for (const auto& [l, puntos] : casos) EXPECT_EQ(puntaje_n3(linea(l)), puntos) << l;
}

TEST(QrSvg, LasCuatroReglasDelPuntaje) {
  // 5 × 5 all light: N1 5 runs of 5 in rows and in columns (3 each), N2 16
  // blocks, N4 the dark share is 0 %: 10 × 10.
  EXPECT_EQ(puntaje_mascara(de_filas({"00000", "00000", "00000", "00000", "00000"})), 30 + 48 + 100);
  // A checkerboard has no runs, no blocks and 13 of 25 dark (52 %).
  EXPECT_EQ(puntaje_mascara(de_filas({"10101", "01010", "10101", "01010", "10101"})), 0);
  // Two dark rows: N1 in those rows (3 + 3) and every column has no run;
  // N2 the four blocks inside the pair and 8 in the three light rows; 40 %.
  EXPECT_EQ(puntaje_mascara(de_filas({"11111", "11111", "00000", "00000", "00000"})), 3 * 5 + 4 * 3 + 8 * 3 + 20);
}

TEST(QrSvg, LaCopiaDePuntajeAclaraFormatoModuloOscuroYVersion) {
  for (const auto& [version, aclarados] : {std::pair{1, 31}, std::pair{6, 31}, std::pair{7, 31 + 36}}) {
    Matriz m;
    m.n = 17 + 4 * version;
    m.celdas.assign(static_cast<std::size_t>(m.n) * m.n, 1);
    const Matriz c = matriz_para_puntaje(m);
    int claros = 0;
    for (std::uint8_t x : c.celdas) claros += x == 0;
    EXPECT_EQ(claros, aclarados) << version;
    EXPECT_EQ(c.en(8, m.n - 8), 0);
  }
}

TEST(QrSvg, LaMascaraElegidaEsLaDeMenorPuntaje) {
  const std::string texto = "http://192.168.0.10:8000/mesa/12?t=abc";
  const auto s = simbolo_qr(texto);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->nivel, Nivel::M);
  const std::vector<QrSegment> segs{QrSegment::makeBytes(bytes_del_texto(texto))};
  int mejor = 0;
  int puntaje_mejor = -1;
  std::vector<Matriz> matrices;
  for (int k = 0; k < 8; ++k) {
    const QrCode q = QrCode::encodeSegments(segs, QrCode::Ecc::MEDIUM, s->version, s->version, k, false);
    Matriz m;
    m.n = q.getSize();
    for (int y = 0; y < m.n; ++y)
      for (int x = 0; x < m.n; ++x) m.celdas.push_back(q.getModule(x, y));
    const int p = puntaje_mascara(matriz_para_puntaje(m));
    if (puntaje_mejor < 0 || p < puntaje_mejor) {
      puntaje_mejor = p;
      mejor = k;
    }
    matrices.push_back(std::move(m));
  }
  EXPECT_EQ(s->mascara, mejor);
  EXPECT_EQ(s->matriz, matrices[static_cast<std::size_t>(mejor)]);
  EXPECT_EQ(pruebas_qr::leer_svg(matriz_a_svg(s->matriz)), texto);
}

TEST(QrSvg, ColoresYCaminoDeLasCorridas) {
  EXPECT_EQ(color_web("#FFFFFF"), "#fff");
  EXPECT_EQ(color_web("#000000"), "#000");
  EXPECT_EQ(color_web("#1C1917"), "#1c1917");
  // Runs across rows: a negative horizontal move keeps its sign, only the
  // first vertical coordinate carries ".5".
  const Matriz m = de_filas({"1101", "0000", "0110", "1000"});
  const std::string svg = dibujar(m, Dibujo{.borde = 1, .escala = 3, .oscuro = "#000000"});
  EXPECT_EQ(svg,
            "<svg width=\"18\" height=\"18\" class=\"segno\"><g transform=\"scale(3)\">"
            "<path fill=\"#fff\" d=\"M0 0h6v6h-6z\"/>"
            "<path class=\"qrline\" stroke=\"#000\" d=\"M1 1.5h2m1 0h1m-3 2h2m-3 1h1\"/></g></svg>");
}

}  // namespace
}  // namespace servidor::qr_segno
