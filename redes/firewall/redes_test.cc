#include "redes/firewall/redes.h"

#include <gtest/gtest.h>

#include <thread>

namespace redes::firewall {
namespace {

using plataforma::redes::RedesSimuladas;
using Lista = std::vector<std::string>;

TEST(RedesConectadas, NombresYCategoriasEnSuOrden) {
  RedesSimuladas vacia;
  EXPECT_EQ(redes_conectadas(vacia), std::vector<RedConectada>{});  // none connected: the empty list

  RedesSimuladas sim;
  sim.redes = {
      {std::u16string(u"Wi-Fi del local"), 1}, {std::u16string(u"Oficina"), 2},
      {std::make_optional(std::optional<std::u16string>()), 0},  // a null string
      {std::u16string(u"Ra\xD800ra\0resto", 11), 3}, {std::u16string(u"Otra"), -1},
  };
  EXPECT_EQ(redes_conectadas(sim), (std::vector<RedConectada>{{"Wi-Fi del local", "privado"},
                                                              {"Oficina", "dominio"},
                                                              {"", "publico"},
                                                              {"Ra\uFFFDra", "desconocido"},
                                                              {"Otra", "desconocido"}}));
  // Every object fetched is released; the apartment opens and closes around the calls.
  const Lista diario = sim.diario.lineas();
  EXPECT_EQ(diario.front(), "iniciar_com");
  EXPECT_EQ(diario.back(), "terminar_com");
  EXPECT_EQ(sim.diario.con_prefijo("liberar").size(), 7u);
  EXPECT_EQ(sim.sin_liberar(), 0u);
  // COM starts on a thread of the query's own, never on the caller's.
  EXPECT_NE(sim.hilo_com, std::thread::id());
  EXPECT_NE(sim.hilo_com, std::this_thread::get_id());
}

TEST(RedesConectadas, NuncaUnaListaAMedias) {
  const struct {
    const char* que;
    std::function<void(RedesSimuladas&)> preparar;
    std::optional<std::vector<RedConectada>> esperado;
  } casos[] = {
      {"la segunda de tres no da su categoría", [](auto& s) { s.redes[1].categoria.reset(); }, std::nullopt},
      {"la tercera no da su nombre", [](auto& s) { s.redes[2].nombre.reset(); }, std::nullopt},
      {"no se crea el administrador", [](auto& s) { s.crea = false; }, std::nullopt},
      {"no se enumeran", [](auto& s) { s.enumera = false; }, std::nullopt},
      // A failed Next ends the list with what came before it.
      {"Next falla en la segunda", [](auto& s) { s.falla_siguiente_en = 1; },
       std::vector<RedConectada>{{"A", "publico"}}},
  };
  for (const auto& c : casos) {
    RedesSimuladas sim;
    sim.redes = {{std::u16string(u"A"), 0}, {std::u16string(u"B"), 1}, {std::u16string(u"C"), 1}};
    c.preparar(sim);
    EXPECT_EQ(redes_conectadas(sim), c.esperado) << c.que;
    EXPECT_EQ(sim.sin_liberar(), 0u) << c.que;  // whatever happened, nothing stays held
  }
}

TEST(RedesConectadas, ElApartamentoSeCierraSoloSiAbrio) {
  const std::pair<std::int32_t, bool> casos[] = {
      {plataforma::redes::kS_OK, true},
      {plataforma::redes::kS_FALSE, true},
      {static_cast<std::int32_t>(0x80010106u), false},  // RPC_E_CHANGED_MODE: the query runs anyway
  };
  for (const auto& [resultado, cierra] : casos) {
    RedesSimuladas sim;
    sim.resultado_com = resultado;
    sim.redes = {{std::u16string(u"A"), 1}};
    EXPECT_EQ(redes_conectadas(sim), (std::vector<RedConectada>{{"A", "privado"}}));
    EXPECT_EQ(sim.diario.con_prefijo("terminar_com").size(), cierra ? 1u : 0u) << resultado;
  }
}

TEST(RedesConectadas, EnLinuxLaConsultaFalla) { EXPECT_EQ(redes_conectadas(), std::nullopt); }

}  // namespace
}  // namespace redes::firewall
