#include "servidor/app/estaticos.h"

#include <gtest/gtest.h>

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
  for (std::string_view ruta : {"SRC/tailwind.css", "../static/src/tailwind.css", "src/../../src/tailwind.css", "src",
                                "src/", ".", "", "no-existe.css"})
    EXPECT_FALSE(servir_estatico(ruta)) << ruta;
  EXPECT_EQ(archivos_estaticos().size(), reunir_archivos().size());
  EXPECT_TRUE(archivos_estaticos().count("src/tailwind.css"));
}

}  // namespace
}  // namespace servidor::app
