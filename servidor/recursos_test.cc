#include "servidor/recursos.h"

#include <gtest/gtest.h>

#include <string>

#include "pruebas/apoyo.h"

namespace servidor::recursos {
namespace {

TEST(Recursos, CadaArchivoIncrustadoEsIgualAlDelArbol) {
  auto t = todos();
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(std::tie(t[i - 1].arbol, t[i - 1].nombre), std::tie(t[i].arbol, t[i].nombre));
    }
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

TEST(Recursos, NombresQueNoEstan) {
  for (std::string_view n : {"", "no-existe.html", "./base.html", "a//b.html", "Base.html"}) {
    EXPECT_FALSE(buscar("plantillas", n).has_value()) << n;
  }
  EXPECT_FALSE(buscar("otro", "base.html").has_value());
}

}  // namespace
}  // namespace servidor::recursos
