/*
 * Checks the token digest, the rules of place and the cleanup of stale places, the last two on
 * databases opened through the Lugar fixture. Rows are written with the functions under test and
 * then also read with plain SQL, so the stored form is checked along with the answers. The cleanup
 * test carries its rows from one stage to the next, so its steps depend on their order.
 */
#include "acceso/sesiones.h"

#include <gtest/gtest.h>

#include "acceso/apoyo_pruebas.h"

namespace acceso::sesiones {
namespace {

using pruebas_acceso::Lugar;

TEST(ResumenDeToken, EsElSha256EnHexadecimal) {
  // Fixed digests pin the algorithm and the lower-case form. A change in either would leave stored
  // rows that no lookup finds.
  EXPECT_EQ(resumen_de_token(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(resumen_de_token("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(LugarDeLaSesion, SoloValeDondeSeAbrio) {
  Lugar l;
  auto s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  ASSERT_TRUE(anotar_lugar(c, "pc", std::nullopt));
  ASSERT_TRUE(anotar_lugar(c, "tres", 4));
  ASSERT_TRUE(anotar_lugar(c, "tres", 3));  // the later place replaces the earlier
  // `negativa` is the expected refusal, or none when the place must be accepted. Token "sin_fila"
  // is never recorded.
  struct Caso {
    const char* token;
    LugarPedido lugar;
    std::optional<std::string_view> negativa;
  } casos[] = {
      {"pc", LugarPedido::pc(), std::nullopt},
      {"pc", LugarPedido::aparato(3), kAbiertaEnLaPc},
      {"pc", LugarPedido::otro(), kAbiertaEnLaPc},
      {"sin_fila", LugarPedido::pc(), std::nullopt},  // no row reads as this PC
      {"sin_fila", LugarPedido::aparato(3), kAbiertaEnLaPc},
      {"tres", LugarPedido::aparato(3), std::nullopt},
      {"tres", LugarPedido::aparato(4), kAbiertaEnOtroAparato},
      {"tres", LugarPedido::pc(), kAbiertaEnOtroAparato},
      {"tres", LugarPedido::otro(), kAbiertaEnOtroAparato},
  };
  for (const auto& caso : casos) {
    auto r = comprobar_lugar(c, caso.token, caso.lugar);
    // The call itself must succeed even when the place is refused, so this is asserted before the
    // answer is read.
    ASSERT_TRUE(r) << caso.token;
    EXPECT_EQ(*r, caso.negativa) << caso.token << " " << static_cast<int>(caso.lugar.tipo);
  }
  EXPECT_EQ(l.uno("SELECT id_aparato FROM acceso.sesion_lugar WHERE token_sha = '" + resumen_de_token("tres") + "'"),
            "3");
  ASSERT_TRUE(olvidar_lugar(c, "tres"));
  // The first star opens the result, the second the optional. Device 3 was accepted before;
  // without its row the session counts as the PC's and the device is refused.
  EXPECT_EQ(**comprobar_lugar(c, "tres", LugarPedido::aparato(3)), kAbiertaEnLaPc);
}

TEST(LimpiarLugares, QuedanLosDeSesionesQueExisten) {
  Lugar l;
  auto s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  const std::int64_t ana = pruebas_acceso::persona(l, "ana");
  // The sessions table gets digests, not plain tokens, because the cleanup compares that column
  // directly with token_sha.
  for (const char* token : {"viva", "otra_viva"})
    l.ejecutar("INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion) VALUES (" + std::to_string(ana) +
               ", '" + resumen_de_token(token) + "', 'x')");
  for (const char* token : {"viva", "otra_viva"}) ASSERT_TRUE(anotar_lugar(c, token, std::nullopt));
  EXPECT_EQ(*limpiar_lugares(c), 0);
  for (const char* token : {"ida", "vieja"}) ASSERT_TRUE(anotar_lugar(c, token, 2));
  // Four places are recorded and two have no session: two are deleted, two stay.
  EXPECT_EQ(*limpiar_lugares(c), 2);
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "2");

  // A business database without sessions (an older one) is left alone.
  auto vacia = instalacion::abrir_con_acceso(l.acceso);
  ASSERT_TRUE(vacia);
  EXPECT_EQ(*limpiar_lugares(*vacia), 0);
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "2");

  // One whose table lets a token be NULL: that row keeps nobody's place.
  ASSERT_TRUE(vacia->ejecutar_lote("CREATE TABLE main.sesiones_usuario (token TEXT); INSERT INTO main.sesiones_usuario "
                                   "VALUES (NULL), ('" + resumen_de_token("viva") + "')"));
  // Of the two places left only "viva" has a session here, so one row goes. If the subquery let
  // the NULL through, NOT IN would give NULL for "otra_viva" and nothing would be deleted.
  EXPECT_EQ(*limpiar_lugares(*vacia), 1);
  EXPECT_EQ(l.uno("SELECT token_sha FROM acceso.sesion_lugar"), resumen_de_token("viva"));
}

}  // namespace
}  // namespace acceso::sesiones
