/*
 * Checks the media types, the lookup and the built-in files themselves. Small byte readers decode
 * WebP, icon and PNG headers straight from the served views, so the pictures' real sizes are
 * compared without an image library. The last test scans templates, scripts and style sheets for
 * static addresses and looks each one up in the same map that servir_estatico uses.
 */
#include "servidor/app/estaticos.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "servidor/recursos.h"

namespace servidor::app {
namespace {

TEST(TipoDeContenido, PorExtension) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"a.WEBP", "image/webp"},
      {"x.svg", "image/svg+xml; charset=utf-8"},
      {"LEEME", "application/octet-stream"},
      {".css", "application/octet-stream"},  // a leading dot is no extension
      {"img/x.tar.gz", "application/octet-stream"},
      {"dir.css/archivo", "application/octet-stream"},
      {"firma/firma.js", "text/javascript; charset=utf-8"},
      {"m.mjs", "text/javascript; charset=utf-8"},
      {"src/tailwind.css", "text/css; charset=utf-8"},
      {"a.HTM", "text/html; charset=utf-8"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.csv", "text/csv; charset=utf-8"},
      {"a.xml", "application/xml; charset=utf-8"},
      {"a.json", "application/json"},
      {"a.png", "image/png"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"img/velmora.ico", "image/vnd.microsoft.icon"},
      {"f.woff2", "font/woff2"},
      {"d.pdf", "application/pdf"},
      {"w.wasm", "application/wasm"},
      {"a.", "application/octet-stream"},
  };
  for (const auto& [ruta, tipo] : casos) EXPECT_EQ(tipo_de_contenido(ruta), tipo) << ruta;
}

TEST(ServirEstatico, SoloElArbolIncorporado) {
  const auto fuente = recursos::buscar("static", "src/tailwind.css");
  ASSERT_TRUE(fuente);
  for (std::string_view ruta : {"src/tailwind.css", "img/../src/tailwind.css", "src//./tailwind.css"}) {
    auto r = servir_estatico(ruta);
    ASSERT_TRUE(r) << ruta;
    EXPECT_EQ(r->estado, 200);
    EXPECT_EQ(r->cabeceras.valor("content-type"), "text/css; charset=utf-8");
    EXPECT_EQ(r->cabeceras.valor("cache-control"), "no-cache");
    // Served from the program's own bytes, not a copy.
    EXPECT_EQ(std::get<std::string_view>(r->cuerpo).data(), fuente->data());
  }
  // Keys match by exact case and name files only, so a directory finds nothing. On a disk
  // ../static/src/tailwind.css could lead back to the file, but here the leading .. stays in the
  // key and misses.
  for (std::string_view ruta : {"SRC/tailwind.css", "../static/src/tailwind.css", "src/../../src/tailwind.css", "src",
                                "src/", ".", "", "no-existe.css"})
    EXPECT_FALSE(servir_estatico(ruta)) << ruta;
  EXPECT_EQ(archivos_estaticos().size(), reunir_archivos().size());
  EXPECT_TRUE(archivos_estaticos().count("src/tailwind.css"));
}

// Starts at the highest byte and works down to the first: 20 03 gives 0x0320, which is 800. n may
// be at most 4, and the caller must have checked that en + n lies within s, since the index is
// unchecked.
std::uint32_t bytes_le(std::string_view s, std::size_t en, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[en + i]);
  return v;
}
std::uint32_t bytes_be(std::string_view s, std::size_t en) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[en + i]);
  return v;
}

// Width and height of a WebP picture (lossy, lossless or extended).
std::pair<std::uint32_t, std::uint32_t> medidas_webp(std::string_view b) {
  // Thirty bytes cover the furthest read below, bytes 28 and 29 of the height. {0, 0} matches no
  // expected size, so an unreadable picture fails the comparison.
  if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP") return {0, 0};
  const std::string_view trozo = b.substr(12, 4);
  // The low 14 bits are the size; the two above them hold a scaling hint and are masked off.
  if (trozo == "VP8 ") return {bytes_le(b, 26, 2) & 0x3FFF, bytes_le(b, 28, 2) & 0x3FFF};
  // Both sides are stored less one in 24 bits: 800 is kept as 799, so 1 is added back.
  if (trozo == "VP8X") return {bytes_le(b, 24, 3) + 1, bytes_le(b, 27, 3) + 1};
  if (trozo == "VP8L") {
    // One 32-bit word packs the width less one in bits 0 to 13 and the height less one in bits 14
    // to 27: 800 by 400 is 799 + 399 * 16384 = 6538015.
    const std::uint32_t v = bytes_le(b, 21, 4);
    return {(v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1};
  }
  return {0, 0};
}

TEST(ArchivosDelMarco, FigurasConSusMedidasYElIconoConSeisPng) {
  const struct {
    std::string_view nombre;
    std::uint32_t ancho, alto;
  } figuras[] = {
      {"img/caja-abierta.webp", 800, 400},         {"img/celular-wifi.webp", 800, 400},
      {"img/compro-hecho.webp", 1774, 887},        {"img/lo-preparo.webp", 1774, 887},
      {"img/menu-o-factura.webp", 1774, 887},      {"img/login-ingredientes.webp", 1024, 1536},
      {"img/modalidad-mesa.webp", 1200, 800},      {"img/modalidad-mostrador.webp", 1200, 800},
  };
  for (const auto& f : figuras) {
    auto r = servir_estatico(f.nombre);
    ASSERT_TRUE(r) << f.nombre;
    EXPECT_EQ(r->cabeceras.valor("content-type"), "image/webp");
    EXPECT_EQ(medidas_webp(std::get<std::string_view>(r->cuerpo)), std::pair(f.ancho, f.alto)) << f.nombre;
  }

  auto ico = servir_estatico("img/velmora.ico");
  ASSERT_TRUE(ico);
  const std::string_view b = std::get<std::string_view>(ico->cuerpo);
  // A header of 6 bytes plus six directory entries of 16, 102 in all; the ASSERT stops the test
  // before the loop reads past a shorter file.
  ASSERT_GE(b.size(), 6u + 6 * 16);
  EXPECT_EQ(bytes_le(b, 0, 2), 0u);
  EXPECT_EQ(bytes_le(b, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(bytes_le(b, 4, 2), 6u);
  const std::uint32_t lados[] = {16, 24, 32, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    const std::size_t e = 6 + 16 * i;
    // The side has a single byte, which cannot hold 256, so 0 stands for it.
    const std::uint32_t lado = static_cast<unsigned char>(b[e]) == 0 ? 256 : static_cast<unsigned char>(b[e]);
    EXPECT_EQ(lado, lados[i]);
    EXPECT_EQ(bytes_le(b, e + 6, 2), 32u) << lado;
    const std::uint32_t largo = bytes_le(b, e + 8, 4), desde = bytes_le(b, e + 12, 4);
    ASSERT_LE(desde + largo, b.size());
    const std::string_view png = b.substr(desde, largo);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << lado;
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Offset 16 follows the 8-byte signature and the chunk's 4-byte length and 4-byte type.
    EXPECT_EQ(bytes_be(png, 16), lado);
    EXPECT_EQ(bytes_be(png, 20), lado);
    EXPECT_EQ(static_cast<unsigned char>(png[24]), 8) << "8 bits per channel";
    EXPECT_EQ(static_cast<unsigned char>(png[25]), 6) << "RGBA";
  }
}

// The style sheet is built from the templates: the classes they use are in
// it, with the theme's values, and its dark variants follow the root's class.
TEST(ArchivosDelMarco, HojaDeEstilosDeLasPlantillas) {
  auto r = servir_estatico("tailwind.css");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cabeceras.valor("content-type"), "text/css; charset=utf-8");
  const std::string_view css = std::get<std::string_view>(r->cuerpo);
  // The colours are left open so that an alpha part may follow, and the brace after each class
  // keeps a longer class name from matching.
  for (std::string_view regla : {".bg-velmo-cream{", "background-color:rgb(250 247 240", ".text-velmo-burgundy{",
                                 "color:rgb(97 33 33", ".max-w-md{", ".min-h-screen{", ".mb-2\\.5{"})
    EXPECT_NE(css.find(regla), std::string_view::npos) << regla;
  EXPECT_EQ(css.find("@tailwind"), std::string_view::npos);
}

// Every static address a template or a built-in script names is served:
// a page must never ask the browser for a file the program does not hold.
TEST(ArchivosDelMarco, CadaDireccionEstaticaNombradaExiste) {
  // The character class leaves out ? and quotes, so /static/a.js?v=2 yields a.js.
  const std::regex direccion(R"(/static/([A-Za-z0-9._/-]+))");
  const std::regex url_for(R"(url_for\(\s*['"]static['"]\s*,\s*filename\s*=\s*['"]([^'"]+)['"])");
  std::vector<std::string> faltan;
  size_t vistas = 0;
  for (const auto& r : recursos::todos()) {
    const bool texto = r.arbol == "plantillas" || r.nombre.ends_with(".js") || r.nombre.ends_with(".css");
    if (!texto) continue;
    // The match iterators point into this copy, so it must live through both patterns.
    const std::string bytes(r.bytes);
    for (const std::regex* patron : {&direccion, &url_for})
      for (auto m = std::sregex_iterator(bytes.begin(), bytes.end(), *patron); m != std::sregex_iterator(); ++m) {
        const std::string ruta = (*m)[1];
        if (ruta.ends_with("/")) continue;  // a prefix the script completes
        ++vistas;
        if (!archivos_estaticos().count(ruta)) faltan.push_back(std::string(r.arbol) + "/" + std::string(r.nombre) + ": " + ruta);
      }
  }
  // Without a floor, patterns that matched nothing would leave faltan empty and pass.
  EXPECT_GT(vistas, 10u);
  EXPECT_EQ(faltan, std::vector<std::string>{});
}

}  // namespace
}  // namespace servidor::app
