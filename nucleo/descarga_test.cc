#include "nucleo/descarga.h"

#include <gtest/gtest.h>

namespace nucleo {
namespace {

TEST(DisposicionDeDescarga, UnNombreAsciiQuedaComoEsYOtroVaEnUtf8) {
  const struct {
    std::string nombre, disposicion;
  } casos[] = {
      {"velmo-datos_2026-03-05_21h07.tar", "attachment; filename=velmo-datos_2026-03-05_21h07.tar"},
      {"metricas-respuesta.zip", "attachment; filename=metricas-respuesta.zip"},
      {"Copetín_Don_Ramón_2026-03-05_2107.tar",
       "attachment; filename=\"Copet_n_Don_Ram_n_2026-03-05_2107.tar\"; "
       "filename*=UTF-8''Copet%C3%ADn_Don_Ram%C3%B3n_2026-03-05_2107.tar"},
      // What would end the header's parameter or its quotes is encoded too.
      {"Café;Bar's (1)%.tar",
       "attachment; filename=\"Caf_;Bar's (1)%.tar\"; filename*=UTF-8''Caf%C3%A9%3BBar%27s%20%281%29%25.tar"},
      {"Ñandú_🍔.tar", "attachment; filename=\"_and___.tar\"; filename*=UTF-8''%C3%91and%C3%BA_%F0%9F%8D%94.tar"},
      // A byte that is no UTF-8 is one "_" and its own escape.
      {std::string("x\xff.tar"), "attachment; filename=\"x_.tar\"; filename*=UTF-8''x%FF.tar"},
  };
  for (const auto& c : casos) EXPECT_EQ(disposicion_de_descarga(c.nombre), c.disposicion) << c.nombre;
}

}  // namespace
}  // namespace nucleo
