/*
 * Builds WebP headers byte by byte and checks how they are measured, then drives photos and
 * thumbnails through upload, reading and removal on a test database. Small helpers flatten each
 * result (refusal, missing product, changed photo or stored data) into one string, so a case is a
 * plain text comparison. The database tests run as sequences: each expectation depends on the rows
 * left by the calls before it.
 */
#include "nucleo/fotos.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::fotos {
namespace {

using rutas::apoyo::BaseDePrueba;

// Little-endian: the low `bytes` bytes of n, lowest first, higher ones dropped. le(1279, 3) gives
// FF 04 00.
std::string le(uint32_t n, int bytes) {
  std::string r;
  for (int i = 0; i < bytes; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
  return r;
}

// The RIFF size field stays zero, since the measuring does not depend on it. The prefix takes 12
// bytes, so the chunk name starts at offset 12.
std::string riff(std::string chunk) { return "RIFF" + le(0, 4) + "WEBP" + chunk; }
// An extended-format header of w x h; `relleno` bytes follow it.
std::string vp8x(uint32_t w, uint32_t h, std::size_t relleno = 0) {
  // Sides are stored minus one in 24 bits, which is how 16777216 fits as FF FF FF. The header
  // comes to exactly 30 bytes.
  return riff("VP8X" + le(10, 4) + le(0, 4) + le(w - 1, 3) + le(h - 1, 3)) + std::string(relleno, 'x');
}
std::string vp8l(uint32_t w, uint32_t h) {
  // Both sides go minus one into 14 bits each, width in the low ones, so 16384 is the largest
  // side. The whole header is 25 bytes.
  const uint32_t bits = (w - 1) | (h - 1) << 14;
  return riff("VP8L" + le(5, 4) + "\x2F" + le(bits, 4));
}
// This format stores the sides as they are, not minus one, so it can express a zero side.
std::string vp8(uint32_t w, uint32_t h) {
  return riff("VP8 " + le(10, 4) + le(0, 3) + "\x9D\x01\x2A" + le(w, 2) + le(h, 2));
}

std::string medida(const std::string& datos) {
  auto r = medir_webp(datos);
  if (!r) return r.error().mensaje;
  return std::to_string(r->first) + "x" + std::to_string(r->second);
}

// The truncated cases are each one byte short of their header: 29 of 30 for VP8X and VP8, 24 of 25
// for VP8L. The height 480 | 0xC000 shows that the top two bits of a VP8 side are not part of the
// size.
TEST(MedirWebp, CabecerasYSusRechazos) {
  std::string vp8l_sin_firma = vp8l(5, 5);
  // Offset 20 is the signature byte: 12 of prefix, 4 of chunk name and 4 of chunk size.
  vp8l_sin_firma[20] = 0x2E;
  std::string vp8_cero = vp8(0, 7);
  const std::pair<std::string, std::string> casos[] = {
      {vp8x(1280, 720), "1280x720"},
      {vp8x(16777216, 1), "16777216x1"},
      {vp8l(16384, 3000), "16384x3000"},
      {vp8l(1, 1), "1x1"},
      {vp8(640, 480 | 0xC000), "640x480"},
      {std::string(19, 'R'), "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)"},
      {"\x89PNG\r\n\x1a\n" + std::string(30, '\0'), "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)"},
      {"RIFF" + le(0, 4) + "WAVEfmt " + std::string(20, '\0'),
       "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)"},
      {riff("VP9X" + std::string(20, '\0')), "Formato WebP no reconocido (sólo VP8/VP8L/VP8X)"},
      {riff("VP8Y" + std::string(20, '\0')), "Formato WebP no reconocido (sólo VP8/VP8L/VP8X)"},
      {vp8x(10, 10).substr(0, 29), "Cabecera VP8X inválida o truncada"},
      {vp8l_sin_firma, "Cabecera VP8L inválida o truncada"},
      {vp8l(5, 5).substr(0, 24), "Cabecera VP8L inválida o truncada"},
      {vp8(5, 5).substr(0, 29), "Cabecera VP8 inválida o truncada"},
      {vp8_cero, "Dimensiones de imagen inválidas"},
  };
  for (const auto& [datos, esperado] : casos) {
    SCOPED_TRACE(esperado);
    EXPECT_EQ(medida(datos), esperado);
  }
  EXPECT_EQ(version_de_imagen(""), "e3b0c44298fc1c14");
}

// Product 1 exists before each test and has no photo; 99 serves as the id of no product.
class Fotos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 1000)"), "");
  }
  std::string subir(const std::string& datos, int64_t id = 1) {
    auto r = subir_foto_producto(base.ruta(), puro::Entero(id), datos);
    if (!r) return r.error().mensaje;
    if (!*r) return "<sin producto>";
    return serializar_json(**r).value_or("");
  }
  // The error is checked first, then the state, because the answer holds a thumbnail only when it
  // was stored.
  std::string mini(const std::string& datos, std::optional<std::string> version, int64_t id = 1) {
    auto r = subir_miniatura_producto(base.ruta(), puro::Entero(id), datos, version);
    if (!r) return r.error().mensaje;
    if (r->estado == SubidaMiniatura::Estado::SinProducto) return "<sin producto>";
    if (r->estado == SubidaMiniatura::Estado::FotoCambiada) return "<409>";
    return serializar_json(r->respuesta).value_or("");
  }
  std::string leer(bool miniatura) {
    auto r = leer_foto_producto(base.ruta(), puro::Entero(1), miniatura);
    if (!r) return r.error().mensaje;
    if (!*r) return "<nada>";
    return std::to_string((*r)->webp.size()) + " " + (*r)->version;
  }
  BaseDePrueba base;
};

TEST_F(Fotos, SubirFotoLimites) {
  const std::string foto = vp8x(1280, 720);
  const std::string v = version_de_imagen(foto);
  EXPECT_EQ(subir(foto), "{\"alto\":720,\"ancho\":1280,\"bytes\":30,\"id_producto\":1,\"version\":\"" + v + "\"}\n");
  EXPECT_EQ(base.celda("SELECT length(webp) || ' ' || typeof(webp) FROM fotos_producto"), "30 blob");
  EXPECT_EQ(subir(vp8x(1281, 10)), "La imagen mide más de 1280px de lado");
  EXPECT_EQ(subir(std::string(19, 'x')), "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)");
  // With both a bad file and an unknown product, the file's refusal wins.
  EXPECT_EQ(subir(std::string(19, 'x'), 99), "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)");
  EXPECT_EQ(subir(""), "Falta la imagen");
  EXPECT_EQ(subir(vp8x(10, 10), 99), "<sin producto>");
  // The 30 header bytes plus the filler land exactly on the limit, which is still accepted; one
  // byte more is refused.
  const std::string justa = vp8x(10, 10, TOPE_BYTES_FOTO - 30);
  EXPECT_NE(subir(justa).find("\"bytes\":3145728,"), std::string::npos);
  EXPECT_EQ(subir(justa + "x"), "La imagen pesa más de 3072 KB");
  // The refused upload left the earlier row as it was.
  EXPECT_EQ(base.celda("SELECT bytes FROM fotos_producto"), "3145728");
}

TEST_F(Fotos, LaMiniaturaValeSoloConSuFoto) {
  const std::string foto = vp8x(800, 600), otra = vp8x(800, 601), chica = vp8l(288, 288);
  EXPECT_EQ(mini(chica, std::nullopt), "Falta la versión de la foto de la que sale la miniatura");
  EXPECT_EQ(mini(chica, ""), "Falta la versión de la foto de la que sale la miniatura");
  EXPECT_EQ(mini(chica, "abc"), "<409>");  // no photo yet
  ASSERT_NE(subir(foto), "");
  const std::string v = version_de_imagen(foto);
  EXPECT_EQ(mini(vp8l(289, 100), v), "La miniatura mide más de 288px de lado");
  // These bytes are no WebP either, so the answer shows that weight is checked before the header.
  EXPECT_EQ(mini(std::string(TOPE_BYTES_MINIATURA + 1, 'x'), v), "La miniatura pesa más de 512 KB");
  EXPECT_EQ(mini("", v), "Falta la miniatura");
  EXPECT_EQ(mini(chica, v, 99), "<sin producto>");
  EXPECT_EQ(mini(chica, v), "{\"alto\":288,\"ancho\":288,\"bytes\":25,\"id_producto\":1,\"version\":\"" +
                                version_de_imagen(chica) + "\",\"version_foto\":\"" + v + "\"}\n");
  EXPECT_EQ(leer(true), "25 " + version_de_imagen(chica));
  EXPECT_EQ(leer(false), "30 " + v);

  ASSERT_NE(subir(foto), "");  // the same picture again keeps its thumbnail
  EXPECT_EQ(leer(true), "25 " + version_de_imagen(chica));
  // One pixel more of height changes the bytes and hence the version, so the old thumbnail no
  // longer counts.
  ASSERT_NE(subir(otra), "");
  EXPECT_EQ(leer(true), "<nada>");
  EXPECT_EQ(mini(chica, v), "<409>");
  // Zero rows means the new photo deleted the old thumbnail, rather than reading merely hiding it.
  EXPECT_EQ(base.celda("SELECT count(*) FROM miniaturas_producto"), "0");

  // A stale row left by other means is never served.
  ASSERT_EQ(base.ejecutar("INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, "
                          "version_foto) VALUES (1, x'00', 1, 1, 1, 'v', 'vieja')"),
            "");
  EXPECT_EQ(leer(true), "<nada>");

  auto q = quitar_foto_producto(base.ruta(), 1);
  ASSERT_TRUE(q && *q);
  EXPECT_EQ(serializar_json(**q).value_or(""), "{\"quitada\":true}\n");
  // Removing the photo also takes the stale row, whatever version it names.
  EXPECT_EQ(base.celda("SELECT count(*) FROM miniaturas_producto"), "0");
  // A product without a photo answers false, while an unknown product answers none.
  q = quitar_foto_producto(base.ruta(), 1);
  EXPECT_EQ(serializar_json(**q).value_or(""), "{\"quitada\":false}\n");
  q = quitar_foto_producto(base.ruta(), 99);
  ASSERT_TRUE(q);
  EXPECT_FALSE(*q);
  EXPECT_EQ(leer(false), "<nada>");
  // 2^64 does not fit a 64-bit id, and that is an error, not an absent photo.
  auto fuera = leer_foto_producto(base.ruta(), puro::Entero(1) << 64, false);
  ASSERT_FALSE(fuera);
  EXPECT_EQ(fuera.error().clase, ErrorNegocio::Clase::FueraDeRango);
}

}  // namespace
}  // namespace nucleo::fotos
