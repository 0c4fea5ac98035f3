#include "plataforma/notificacion.h"

#include <gtest/gtest.h>

namespace plataforma::notificacion {
namespace {

TEST(Notificacion, TextoDeUnCampoFijo) {
  const char16_t entero[] = {u'Ñ', u'a', 0xD83D, 0xDE00, 0, u'x'};
  EXPECT_EQ(texto_de_campo(entero, 6), "Ña\xF0\x9F\x98\x80");
  // A field cut between the two halves of a pair keeps a lone half.
  const char16_t cortado[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(texto_de_campo(cortado, 3), "a\xEF\xBF\xBD");
  const char16_t lleno[] = {u'a', u'b'};  // no terminating zero: the size ends it
  EXPECT_EQ(texto_de_campo(lleno, 2), "ab");
}

TEST(Notificacion, MenuSimuladoEligeSoloLineasHabilitadas) {
  AreaSimulada a;
  std::vector<ItemMenu> items = {{1000, "Velmora ● Operativo", false, true}, {1001, "", true, false},
                                 {1002, "Abrir Velmora", false, false}};
  a.elegir("Velmora ● Operativo");
  EXPECT_EQ(a.mostrar_menu(0, items), 0u);
  a.elegir("Abrir Velmora");
  EXPECT_EQ(a.mostrar_menu(0, items), 1002u);
  EXPECT_EQ(a.mostrar_menu(0, items), 0u);
  EXPECT_EQ(a.diario.con_prefijo("elegido"), std::vector<std::string>{"elegido Abrir Velmora"});
  EXPECT_EQ(a.diario.lineas()[0], "menu [Velmora ● Operativo] | - | Abrir Velmora");
}

}  // namespace
}  // namespace plataforma::notificacion
