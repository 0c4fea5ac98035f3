/*
 * Runs actualizar_usuario against a real SQLite database copied afresh for each test, and compares
 * its answers and errors with exact texts. The fixture reduces the users and the sessions to one
 * string each, so a test can show that a refusal left both untouched or which sessions a change
 * ended. Two tests add a second writer, to check that the update waits for the lock and judges the
 * administrators by what the other one committed.
 */
#include "acceso/auth/actualizar.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <thread>

#include "acceso/apoyo_pruebas.h"
#include "acceso/auth/usuarios.h"
#include "nucleo/json_respuesta.h"

namespace acceso::auth {
namespace {

using pruebas_acceso::json;
using pruebas_acceso::Lugar;
using puro::ValorPy;

// Gives the kind of error together with its text, as in Valor("Falta el nombre"), so a comparison
// also catches the right message under the wrong kind.
std::string mostrar(const ErrorAuth& e) {
  std::ostringstream o;
  o << e;
  return o.str();
}

// Two administrators (1 Ana, 2 Beto), a waiter (3 Caro) with two sessions
// and a retired cashier (4 Dani); passwords "Clave1".
class Actualizar : public testing::Test {
 protected:
  // The creation order matters: the tests refer to these people by the ids 1 to 4.
  void SetUp() override {
    for (const char* u : {"[\"Ana\", \"admin\"]", "[\"Beto\", \"admin\"]", "[\"Caro\", \"mozo\"]", "[\"Dani\", \"cajero\"]"}) {
      const auto v = json(u);
      const auto& par = *v.como_lista();
      ASSERT_TRUE(crear_usuario(c, {par[0], par[1], ValorPy::Str("Clave1"), ValorPy::None(), ValorPy::None()}));
    }
    // Dani is created active like the rest and retired here by plain SQL. Tokens a and b are
    // Caro's, c is Ana's and d is Beto's.
    l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = 4;"
               "INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion) VALUES (3, 'a', 'x'), (3, 'b', 'x'),"
               " (1, 'c', 'x'), (2, 'd', 'x')");
  }

  // One entry per user: id, name, main role, active flag, title, tables and the sorted role list.
  // quote() turns NULL into the word NULL; without it the concatenation would be NULL and
  // group_concat would drop that user from the result.
  std::string usuarios() const {
    return l.uno("SELECT group_concat(fila, ';') FROM (SELECT u.id || ':' || u.nombre || ':' || u.rol || ':' || "
                 "u.activo || ':' || quote(u.cargo) || ':' || quote(u.mesas_asignadas) || ':' || "
                 "(SELECT group_concat(rol) FROM (SELECT rol FROM usuario_roles WHERE id_usuario = u.id ORDER BY rol)) "
                 "AS fila FROM usuarios u ORDER BY u.id)");
  }
  // Tokens are single letters, so "abcd" means that no session was closed and "cd" that Caro's two
  // are gone.
  std::string sesiones() const { return l.uno("SELECT group_concat(token, '') FROM (SELECT token FROM sesiones_usuario ORDER BY token)"); }

  // The order of these members matters: s is opened from l, and c refers into s. Destruction runs
  // backwards, so the connection is let go before the folder that holds its files.
  Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  const std::string antes_usuarios = "1:Ana:admin:1:NULL:NULL:admin;2:Beto:admin:1:NULL:NULL:admin;"
                                     "3:Caro:mozo:1:NULL:NULL:mozo;4:Dani:cajero:0:NULL:NULL:cajero";
};

TEST_F(Actualizar, RechazosSinCambiarNada) {
  const std::string debil =
      "Valor(\"La contraseña debe tener al menos 6 caracteres, con al menos una letra, un número y una mayúscula.\")";
  struct Caso {
    int64_t id;
    CambiosUsuario cambios;
    std::string error;
  };
  // Cases with two faults fix the reading order: a bad role is reported before a bad password, and
  // a weak password before an unknown user. "Abcd1" has all the kinds of character but is only
  // five long, and the valid name sent with it must not be saved. The "Ana" case gets furthest: it
  // is refused by the UPDATE itself.
  const Caso casos[] = {
      {3, {}, "Valor(\"Nada para actualizar\")"},
      {3, {.actor = 1}, "Valor(\"Nada para actualizar\")"},
      {99, {.cargo = json("\"x\"")}, "Valor(\"Usuario 99 no existe\")"},
      {99, {.pin = json("\"corta\"")}, debil},  // the input is read before the database
      {3, {.pin = json("\"Abcd1\""), .nombre = json("\"Caro2\"")}, debil},
      {3, {.pin = json("\"\"")}, debil},
      {3, {.pin = json("123456")}, "Interno(\"TypeError: pin int\")"},
      {3, {.roles = json("[\"jefe\"]"), .pin = json("1")},
       "Valor(\"Rol inválido: 'jefe'. Permitidos: mozo, cajero, admin, produccion, gerencia\")"},
      {3, {.nombre = json("\"  \"")}, "Valor(\"Falta el nombre\")"},
      {3, {.nombre = json("0")}, "Interno(\"AttributeError: 'int' object has no attribute 'strip'\")"},
      {3, {.mesas_asignadas = json("\"a\"")}, "Valor(\"Mesa inválida: 'a'. Usá números, ej: 1,5,10-20.\")"},
      {3, {.nombre = json("\"Ana\"")},
       "Valor(\"Ya hay alguien activo que se llama 'Ana'. Si es la misma persona, reactivala; si es otra, usá un "
       "nombre distinto (nunca reuses la ficha de alguien: su historial quedaría a nombre del nuevo).\")"},
  };
  // The cases share one database, so a write that slipped through in any of them would show in the
  // comparison after the loop.
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    auto r = actualizar_usuario(c, casos[i].id, casos[i].cambios);
    ASSERT_FALSE(r) << i;
    EXPECT_EQ(mostrar(r.error()), casos[i].error) << i;
  }
  EXPECT_EQ(usuarios(), antes_usuarios);
  EXPECT_EQ(sesiones(), "abcd");
}

TEST_F(Actualizar, UltimoAdministrador) {
  const std::string ultimo = "Valor(\"" + std::string(kMensajeUltimoAdmin) + "\")";
  // This leaves Ana as the last active administrator and ends Beto's session d, which is why "abc"
  // is expected at the end.
  ASSERT_TRUE(actualizar_usuario(c, 2, {.activo = false}));  // retiring another admin while one stays
  const std::string antes = usuarios();
  EXPECT_EQ(mostrar(actualizar_usuario(c, 1, {.activo = false}).error()), ultimo);
  // Here she stays active and loses the role instead, which the same check must catch.
  EXPECT_EQ(mostrar(actualizar_usuario(c, 1, {.roles = json("[\"cajero\"]")}).error()), ultimo);
  // The last admin retiring themself hears about the last admin first.
  EXPECT_EQ(mostrar(actualizar_usuario(c, 1, {.actor = 1, .activo = false}).error()), ultimo);
  EXPECT_EQ(usuarios(), antes) << "each refusal rolled its change back";
  EXPECT_EQ(sesiones(), "abc");
}

TEST_F(Actualizar, EsperaAQuienEstaEscribiendo) {
  const CambiosUsuario cambios{.nombre = json("\"Carolina\"")};
  // The other connection changes Dani while this one renames Caro. The rename has to wait for that
  // commit and then succeed.
  auto r = pruebas_acceso::cuando_espere_al_otro(c, l.base, "UPDATE usuarios SET cargo = 'Caja' WHERE id = 4",
                                                 [&] { return actualizar_usuario(c, 3, cambios); });
  ASSERT_TRUE(r) << r.error();
  // One string shows both writes: the new name and the title set by the other connection.
  EXPECT_EQ(l.uno("SELECT nombre || ':' || (SELECT cargo FROM usuarios WHERE id = 4) FROM usuarios WHERE id = 3"),
            "Carolina:Caja");
}

TEST_F(Actualizar, DosAdministradoresSeDanDeBajaUnoAlOtro) {
  // Each administrator works on a connection of their own, so the two updates compete for the
  // database lock.
  nucleo::ConexionBd de_ana = l.abrir(), de_beto = l.abrir();
  const ErrorAuth ultimo = ErrorAuth::Valor(std::string(kMensajeUltimoAdmin));
  // Which thread gets the lock first depends on timing, hence several rounds; each one starts by
  // reactivating both.
  for (int ronda = 0; ronda < 10; ++ronda) {
    l.ejecutar("UPDATE usuarios SET activo = 1 WHERE id IN (1, 2)");
    // Holds both threads until the two have arrived, so that their updates start as close together
    // as possible.
    std::latch a_la_vez(2);
    std::optional<ResAuth<nucleo::ValorRespuesta>> de_beto_r;
    std::thread t([&] {
      a_la_vez.arrive_and_wait();
      de_beto_r.emplace(actualizar_usuario(de_beto.conexion, 1, {.actor = 2, .activo = false}));
    });
    a_la_vez.arrive_and_wait();
    const auto ana = actualizar_usuario(de_ana.conexion, 2, {.actor = 1, .activo = false});
    // The other thread fills de_beto_r, so it may be read only after this join.
    t.join();
    const auto& beto = *de_beto_r;
    // One of them stays; the other hears why, never a database failure.
    ASSERT_NE(ana.ok(), beto.ok()) << ronda;
    // The second to get the lock finds its own user already retired. If Ana's change commits
    // first, Beto is inactive, and retiring Ana would leave no administrator.
    EXPECT_EQ((ana.ok() ? beto : ana).error(), ultimo) << ronda;
    EXPECT_EQ(l.uno("SELECT group_concat(id) FROM usuarios WHERE activo = 1 AND rol = 'admin'"), ana.ok() ? "1" : "2")
        << ronda;
  }
}

TEST_F(Actualizar, NoDarseDeBajaASiMismo) {
  // Beto is still active, so the last-administrator check passes and the refusal comes from the
  // comparison with the actor.
  auto r = actualizar_usuario(c, 1, {.actor = 1, .activo = false});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Valor("No podés darte de baja a vos mismo: pedíselo a otro administrador."));
  EXPECT_EQ(usuarios(), antes_usuarios);
  EXPECT_EQ(sesiones(), "abcd");
  // Acting on oneself is refused for a retirement alone; a rename goes through, and its outer
  // blanks are trimmed.
  auto nombre = actualizar_usuario(c, 1, {.actor = 1, .nombre = json("\" Anita \"")});
  ASSERT_TRUE(nombre);
  EXPECT_EQ(*nucleo::serializar_json(*nombre), "{\"actualizado\":true,\"id_usuario\":1,\"sesiones_cerradas\":0}\n");
  EXPECT_EQ(l.uno("SELECT nombre FROM usuarios WHERE id = 1"), "Anita");
}

TEST_F(Actualizar, RetirarYReactivar) {
  auto r = actualizar_usuario(c, 3, {.actor = 1, .activo = false});
  ASSERT_TRUE(r);
  EXPECT_EQ(*nucleo::serializar_json(*r), "{\"actualizado\":true,\"id_usuario\":3,\"sesiones_cerradas\":2}\n");
  EXPECT_EQ(sesiones(), "cd");
  // Reactivating only sets the flag, and needs the name free among the active.
  ASSERT_TRUE(crear_usuario(c, {json("\"Caro\""), json("\"mozo\""), json("\"Clave1\""), json("null"), json("null")}));
  // The retired Caro did not reserve the name, so a second Caro could be created. Reactivating the
  // first would make two active ones; as no new name is given, the message uses the stored one.
  auto repetido = actualizar_usuario(c, 3, {.activo = true});
  ASSERT_FALSE(repetido);
  EXPECT_EQ(repetido.error(), ErrorAuth::Valor(mensaje_nombre_repetido("Caro")));
  // Name and flag change in the same UPDATE, so the row never becomes active under the taken name.
  // The count is 0 because the retirement already closed the sessions.
  auto con_otro_nombre = actualizar_usuario(c, 3, {.nombre = json("\"Carolina\""), .activo = true});
  ASSERT_TRUE(con_otro_nombre);
  EXPECT_EQ(*nucleo::serializar_json(*con_otro_nombre), "{\"actualizado\":true,\"id_usuario\":3,\"sesiones_cerradas\":0}\n");
  EXPECT_EQ(l.uno("SELECT nombre || activo FROM usuarios WHERE id = 3"), "Carolina1");
}

TEST_F(Actualizar, NuevaClaveCierraLasSesiones) {
  auto r = actualizar_usuario(c, 3, {.pin = json("\"Nueva22\"")});
  ASSERT_TRUE(r);
  EXPECT_EQ(*nucleo::serializar_json(*r), "{\"actualizado\":true,\"id_usuario\":3,\"sesiones_cerradas\":2}\n");
  EXPECT_EQ(sesiones(), "cd");
  EXPECT_TRUE(*comprobar_clave_de_usuario(c, 3, "Nueva22"));
  // The old password must stop working, not just the new one start.
  EXPECT_FALSE(*comprobar_clave_de_usuario(c, 3, "Clave1"));
}

TEST_F(Actualizar, CamposSueltos) {
  // The range is given backwards, "30-1", and is stored as "1-30"; the title loses its outer
  // blanks.
  auto r = actualizar_usuario(c, 3, {.roles = json("[\"mozo\", \"cajero\"]"), .cargo = json("\" Jefa \""),
                                     .mesas_asignadas = json("\"30-1\"")});
  ASSERT_TRUE(r);
  EXPECT_EQ(*nucleo::serializar_json(*r), "{\"actualizado\":true,\"id_usuario\":3,\"sesiones_cerradas\":0}\n");
  EXPECT_EQ(l.uno("SELECT rol || ':' || cargo || ':' || mesas_asignadas FROM usuarios WHERE id = 3"), "cajero:Jefa:1-30");
  EXPECT_EQ(sesiones(), "abcd") << "changing roles closes no session";
  // A JSON null is a field that is present and clears the column, unlike an absent field, which
  // leaves it alone.
  ASSERT_TRUE(actualizar_usuario(c, 3, {.cargo = json("null"), .mesas_asignadas = json("null")}));
  EXPECT_EQ(l.uno("SELECT quote(cargo) || quote(mesas_asignadas) FROM usuarios WHERE id = 3"), "NULLNULL");
  ASSERT_TRUE(actualizar_usuario(c, 3, {.cargo = json("\"x\"")}));
  // Empty text clears the title as null does; the line before stores "x" so that there is
  // something to clear.
  ASSERT_TRUE(actualizar_usuario(c, 3, {.cargo = json("\"\"")}));
  EXPECT_EQ(l.uno("SELECT quote(cargo) FROM usuarios WHERE id = 3"), "NULL");
  // A retired user exists: their details can be changed.
  ASSERT_TRUE(actualizar_usuario(c, 4, {.roles = json("\"gerencia\"")}));
  EXPECT_EQ(l.uno("SELECT rol FROM usuarios WHERE id = 4"), "gerencia");
}

}  // namespace
}  // namespace acceso::auth
