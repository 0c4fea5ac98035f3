/*
 * Pins down behaviour that users of response headers and file bodies rely on: header names match
 * whatever their case, and a file comes out in pieces while a guard object stays held. The file
 * tests work in a temporary folder of their own, and a flag set by the guard's deleter shows when
 * it is released.
 */
#include "nucleo/respuesta_http.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pruebas/apoyo.h"

namespace nucleo {
namespace {

TEST(Cabeceras, PonerReemplazaSinMirarMayusculas) {
  Cabeceras c;
  c.agregar("Set-Cookie", "a=1");
  c.agregar("Vary", "Origin");
  c.agregar("set-cookie", "b=2");
  EXPECT_EQ(c.valores("SET-COOKIE"), (std::vector<std::string_view>{"a=1", "b=2"}));
  // Both earlier cookies go and the new pair lands at the end, spelled as given here, so Vary
  // moves to index 0.
  c.poner("SET-cookie", "c=3");
  ASSERT_EQ(c.pares().size(), 2u);
  EXPECT_EQ(c.pares()[0], (Cabeceras::Par{"Vary", "Origin"}));
  EXPECT_EQ(c.pares()[1], (Cabeceras::Par{"SET-cookie", "c=3"}));
  EXPECT_EQ(c.valor("set-cookie"), std::optional<std::string_view>("c=3"));
  c.quitar("vary");
  EXPECT_FALSE(c.tiene("Vary"));
  EXPECT_EQ(c.valor("x-no"), std::nullopt);
}

TEST(CuerpoDeArchivo, TrozosDeHasta256KiBYLaGuardiaAlFinal) {
  pruebas::CarpetaTemporal t;
  std::string contenido(2 * CuerpoDeArchivo::kTrozo + 10, 'x');
  // Marks the start of the second piece, so that delivering the first one twice would change the
  // joined text.
  contenido[CuerpoDeArchivo::kTrozo] = 'y';
  pruebas::escribir_archivo(t / "a.bin", contenido);
  bool suelta = false;
  // A shared_ptr runs its deleter even for a null pointer. The guard is moved into abrir because a
  // copy kept here would hold the flag at false.
  std::shared_ptr<void> guardia(nullptr, [&](void*) { suelta = true; });
  auto cuerpo = CuerpoDeArchivo::abrir(t / "a.bin", std::move(guardia));
  ASSERT_TRUE(cuerpo);
  std::vector<std::size_t> tamanos;
  std::string leido;
  while (true) {
    auto trozo = cuerpo->siguiente();
    ASSERT_TRUE(trozo) << trozo.error();
    if (!*trozo) break;
    EXPECT_FALSE(suelta) << "la guardia se soltó antes del final";
    tamanos.push_back((*trozo)->size());
    leido += **trozo;
  }
  EXPECT_EQ(tamanos, (std::vector<std::size_t>{CuerpoDeArchivo::kTrozo, CuerpoDeArchivo::kTrozo, 10}));
  EXPECT_EQ(leido, contenido);
  EXPECT_TRUE(suelta);
}

TEST(CuerpoDeArchivo, FallasYGuardiaAlDescartarlo) {
  pruebas::CarpetaTemporal t;
  EXPECT_EQ(CuerpoDeArchivo::abrir(t / "no-existe").error(),
            "El sistema no puede encontrar la ruta especificada. (os error 3)");
  // A folder opens without error and fails only at the first read.
  auto carpeta = CuerpoDeArchivo::abrir(t.ruta());
  ASSERT_TRUE(carpeta);
  EXPECT_EQ(carpeta->siguiente().error(), "Acceso denegado. (os error 5)");

  pruebas::escribir_archivo(t / "b.bin", "abc");
  bool suelta = false;
  {
    auto cuerpo = CuerpoDeArchivo::abrir(t / "b.bin", std::shared_ptr<void>(nullptr, [&](void*) { suelta = true; }));
    ASSERT_TRUE(cuerpo);
    // The guard has to travel with the move and go only when the block ends.
    CuerpoDeArchivo movido = std::move(*cuerpo);
    EXPECT_FALSE(suelta);
  }
  EXPECT_TRUE(suelta) << "descartar el cuerpo no soltó la guardia";
}

}  // namespace
}  // namespace nucleo
