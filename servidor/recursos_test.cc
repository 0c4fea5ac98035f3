#include "servidor/recursos.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "pruebas/apoyo.h"

namespace servidor::recursos {
namespace {

constexpr std::string_view kVendido = "vendor/noble-hashes-1.0.0/esm/";

TEST(Recursos, CadaArchivoIncrustadoEsIgualAlDelArbol) {
  auto t = todos();
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(std::tie(t[i - 1].arbol, t[i - 1].nombre), std::tie(t[i].arbol, t[i].nombre));
    }
    if (t[i].nombre.starts_with(kVendido)) continue;
    // The style sheet is made by the build; every other file is the tree's.
    if (t[i].arbol == "static" && t[i].nombre == "tailwind.css") {
      EXPECT_FALSE(t[i].bytes.empty());
    } else {
      std::string en_disco =
          pruebas::leer_archivo(pruebas::fuente(std::string(t[i].arbol) + "/" + std::string(t[i].nombre)));
      EXPECT_EQ(t[i].bytes, en_disco) << t[i].arbol << "/" << t[i].nombre;
    }
    auto b = buscar(t[i].arbol, t[i].nombre);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->data(), t[i].bytes.data());
  }
}

TEST(Recursos, LaBibliotecaDeHashesVaSinCambios) {
  // The third-party modules come from outside the tree: each must be the
  // file whose sha256 is pinned, and all of them must be there.
  std::map<std::string, std::string> fijados;
  std::istringstream lineas(pruebas::leer_archivo(pruebas::fuente("tools/noble-hashes.sha256")));
  for (std::string sha, nombre; lineas >> sha >> nombre;) fijados[std::string(kVendido) + nombre] = sha;
  ASSERT_EQ(fijados.size(), 5u);
  std::map<std::string, std::string> incrustados;
  for (const auto& r : todos())
    if (r.arbol == "static" && r.nombre.starts_with(kVendido))
      incrustados[std::string(r.nombre)] = acceso::azar::a_hex(acceso::cripto::sha256(acceso::cripto::bytes_de(r.bytes)));
  EXPECT_EQ(incrustados, fijados);
  EXPECT_TRUE(buscar("static", "firma/firma.js"));
}

TEST(Recursos, NombresQueNoEstan) {
  for (std::string_view n : {"", "no-existe.html", "./base.html", "a//b.html", "Base.html"}) {
    EXPECT_FALSE(buscar("plantillas", n).has_value()) << n;
  }
  EXPECT_FALSE(buscar("otro", "base.html").has_value());
}

}  // namespace
}  // namespace servidor::recursos
