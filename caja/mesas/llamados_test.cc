/*
 * Tests waiter calls from the first tap to their closing, through llamar_mozo and the db functions
 * that list and attend them. The fixture gives two table sessions with one guest each, and an
 * order in the first. The tests follow a call's effects on other tables as well: it keeps its
 * session open, and attending it closes the session and records the waiter's last action. The
 * messages of explicar_llamado_cerrado are checked through db::atender_llamado.
 */
#include "caja/mesas/llamados.h"

#include <gtest/gtest.h>

#include "caja/db/llamados.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/py/respuesta.h"

namespace caja::mesas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::ValorPy;

using apoyo::clave;

class Llamados : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.ejecutar("INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (1, '3', 'mesa'), (2, '4', 'mesa');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta) VALUES (1, 1, 'Ana'), (2, 2, 'Eva');"
                         "INSERT INTO pedidos (id_sesion) VALUES (1)"),
              "");
  }
  apoyo::BaseDeMesas b;
};

TEST_F(Llamados, ElMotivoEsUnoDeLosTresTalCual) {
  // Near misses: another case, a leading blank and values that are no text. The session and the
  // guest are valid here, so only the motive can be at fault.
  for (const ValorPy& m : {ValorPy::Str("Cobro"), ValorPy::Str(" cobro"), ValorPy::None(), ValorPy::Int(1)})
    EXPECT_EQ(llamar_mozo(b.ruta(), 1, m, 1).error(),
              ErrorNegocio::Valor("Motivo inválido. Permitidos: pedido_nuevo, cobro, consulta"));
  const struct {
    int64_t sesion;
    std::optional<int64_t> comensal;
    std::string error;
  } malos[] = {{9, 1, "Sesión 9 no existe"}, {1, 2, "Ese comensal no es de esta sesión"}};
  // Session 9 does not exist; guest 2 does, but belongs to session 2.
  for (const auto& m : malos)
    EXPECT_EQ(llamar_mozo(b.ruta(), m.sesion, ValorPy::Str("cobro"), m.comensal).error(), ErrorNegocio::Valor(m.error));
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = 2"), "");
  EXPECT_EQ(llamar_mozo(b.ruta(), 2, ValorPy::Str("cobro"), 2).error(), ErrorNegocio::Valor("La sesión está cerrada"));
  // None of the seven refused calls left a row.
  EXPECT_EQ(b.entero("SELECT count(*) FROM llamados"), 0);
}

TEST_F(Llamados, UnSegundoToqueDevuelveElMismoLlamado) {
  // The call without a guest is tried as well, because in SQL NULL = NULL is not true and a plain
  // comparison would not find the earlier call.
  for (std::optional<int64_t> comensal : {std::optional<int64_t>(1), std::optional<int64_t>()}) {
    auto primero = llamar_mozo(b.ruta(), 1, ValorPy::Str("cobro"), comensal);
    ASSERT_TRUE(primero) << primero.error();
    auto segundo = llamar_mozo(b.ruta(), 1, ValorPy::Str("cobro"), comensal);
    ASSERT_TRUE(segundo) << segundo.error();
    EXPECT_EQ(clave(*primero, "nuevo"), ValorRespuesta::booleano(true));
    EXPECT_EQ(clave(*segundo, "nuevo"), ValorRespuesta::booleano(false));
    EXPECT_EQ(clave(*segundo, "id_llamado"), clave(*primero, "id_llamado"));
    EXPECT_EQ(clave(*segundo, "requiere_atencion"), ValorRespuesta::booleano(true));
  }
  auto otro = llamar_mozo(b.ruta(), 1, ValorPy::Str("consulta"), 1);
  ASSERT_TRUE(otro);
  EXPECT_EQ(clave(*otro, "nuevo"), ValorRespuesta::booleano(true));
  // One call with the guest, one without and one with another motive: the repeated taps added
  // nothing.
  EXPECT_EQ(b.entero("SELECT count(*) FROM llamados"), 3);

  auto lista = db::llamados_pendientes(b.ruta());
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->size(), 3u);
  const ValorRespuesta& l = (*lista)[0];
  EXPECT_EQ(clave(l, "etiqueta"), ValorRespuesta::texto("Mesa 3"));
  EXPECT_EQ(clave(l, "comensal"), ValorRespuesta::texto("Ana"));
  EXPECT_EQ(clave(l, "minutos"), ValorRespuesta::entero(int64_t{0}));
  // The answer must not carry canal_del_titulo among its keys.
  for (const auto& e : *l.si_dict()) EXPECT_NE(e.clave, "canal_del_titulo");
}

TEST_F(Llamados, AtenderDejaLaUltimaAccionYCierraLaMesaCompleta) {
  const int64_t ana = b.usuario("Ana", "mozo"), sin_nombre = b.usuario("", "mozo"), beto = b.usuario("Beto", "mozo");
  auto llamado = llamar_mozo(b.ruta(), 1, ValorPy::Str("cobro"), 1);
  ASSERT_TRUE(llamado);
  const int64_t id = static_cast<int64_t>(*clave(*llamado, "id_llamado").si_entero());
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "abierta");  // the call keeps it open

  // This is the only pending call of session 1, so attending it also closes the session, as
  // checked below.
  auto r = db::atender_llamado(b.ruta(), id, ana, std::string("mozo"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(clave(*r, "estado"), ValorRespuesta::texto("atendido"));
  EXPECT_EQ(clave(*r, "id_sesion"), ValorRespuesta::entero(int64_t{1}));
  EXPECT_NE(clave(*r, "fecha_resolucion"), ValorRespuesta::nulo());
  EXPECT_EQ(b.texto("SELECT accion || ' ' || id_hecho FROM ultima_accion WHERE id_usuario = " + std::to_string(ana)),
            "atendido " + std::to_string(id));
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");

  EXPECT_EQ(db::atender_llamado(b.ruta(), id, beto, std::string("mozo")).error(),
            ErrorNegocio::Valor("Ese llamado ya lo atendió Ana"));
  // No WHERE is needed, since the table holds a single call in this test.
  ASSERT_EQ(b.ejecutar("UPDATE llamados SET id_usuario_resuelve = " + std::to_string(sin_nombre)), "");
  EXPECT_EQ(db::atender_llamado(b.ruta(), id, beto, std::string("mozo")).error(),
            ErrorNegocio::Valor("Ese llamado ya lo atendió otro mozo"));
  EXPECT_EQ(db::atender_llamado(b.ruta(), 999, beto, std::string("mozo")).error(),
            ErrorNegocio::Valor("Ese llamado (999) no existe"));
  // "vencido" has a text of its own, while "deshecho" gets the general one. The update overwrites
  // the state directly, so the call can be tried again in each.
  for (const auto& [estado, texto] :
       {std::pair{"vencido", "Ese llamado se cerró solo: hacía rato que en esa mesa no quedaba nada pendiente"},
        std::pair{"deshecho", "Ese llamado ya no está pendiente"}}) {
    ASSERT_EQ(b.ejecutar(std::string("UPDATE llamados SET estado = '") + estado + "'"), "");
    EXPECT_EQ(db::atender_llamado(b.ruta(), id, beto, std::string("mozo")).error(), ErrorNegocio::Valor(texto));
  }
  // Only the first waiter's success is recorded; the five refused attempts of the second left no
  // last action.
  EXPECT_EQ(b.entero("SELECT count(*) FROM ultima_accion"), 1);
}

}  // namespace
}  // namespace caja::mesas
