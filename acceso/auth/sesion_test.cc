/*
 * Exercises the login, the session lookup, the logout and the two parsers of ids and expiries. The
 * fixture tests create people with crear_usuario, log in through one helper under a fixed clock,
 * and then query sesiones_usuario, acceso.sesion_lugar and acceso.fallos_login, because the answer
 * alone does not show what was stored or counted. Several tests edit those tables with plain SQL
 * to reach states the login would not produce. The parser tests use no database and run from
 * tables of input and expected value.
 */
#include "acceso/auth/sesion.h"

#include <gtest/gtest.h>

#include <memory>

#include "acceso/apoyo_pruebas.h"
#include "acceso/auth/usuarios.h"
#include "acceso/sesiones.h"
#include "nucleo/json_respuesta.h"

namespace acceso::auth {
namespace {

using pruebas_acceso::json;
using pruebas_acceso::Lugar;
using puro::ValorPy;
using puro::tiempo::FechaHora;

// The quarter second is deliberate: it makes the expiry carry microseconds (".250000") and lets a
// stored expiry equal now exactly.
constexpr FechaHora kAhora{{2025, 3, 10}, 12 * 3600, 250'000'000};  // 2025-03-10 12:00:00.25 UTC

// Members are built in the order written and destroyed in reverse, and that order matters: s opens
// from l, c refers into s, and f keeps its files under l.t.
class Entradas : public testing::Test {
 protected:
  Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;
  // The limiter runs on its own test monotonic clock, separate from the wall clock that hora
  // fixes.
  std::unique_ptr<freno::Freno> f =
      std::move(freno::abrir_freno(l.t / "host", std::make_shared<reloj::MonotonoDePrueba>())).valor();
  puro::tiempo::HoraFijaDelHilo hora{kAhora};

  // Arguments are JSON source, so a text needs its inner quotes, several roles go as an array, and
  // null means absent. A refusal marks the test as failed but does not stop it; the id is then 0.
  std::int64_t usuario(std::string_view nombre, std::string_view roles, std::string_view mesas = "null") {
    auto id = crear_usuario(c, {json(nombre), json(roles), json("\"Clave1\""), json(mesas), json("null")});
    EXPECT_TRUE(id) << id.error();
    return id ? *id : 0;
  }

  // The defaults give a correct login from this PC with no role or station requested. Passing JSON
  // lets a test send a wrong type, such as 5 for the password.
  ResAuth<RespuestaLogin> entrar(std::string_view nombre, std::string_view pin = "\"Clave1\"",
                                 std::string_view estacion = "null", std::string_view rol = "null",
                                 OrigenPedido origen = OrigenIp{"127.0.0.1"}) {
    return iniciar_sesion(c, *f, origen, json(nombre), json(pin), json(estacion), json(rol));
  }

  // Counts rows, not attempts: one failure from an IP address adds two.
  int fallos() const { return std::stoi(l.uno("SELECT COUNT(*) FROM acceso.fallos_login")); }
};

TEST_F(Entradas, LaSesionDuraDosDiasYSoloGuardaElResumenDelToken) {
  const std::int64_t ana = usuario("\"ana\"", "\"cajero\"", "\"1-5\"");
  // The name is trimmed before the search, so " ana " finds ana and the session carries "ana".
  auto r = entrar("\" ana \"");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->token.size(), 48u);
  EXPECT_EQ(r->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Comparing the whole text also pins the key order and the final newline. The expiry is kAhora
  // plus 172'800 seconds: the same time of day on 12 March.
  EXPECT_EQ(*nucleo::serializar_json(r->a_json()),
            "{\"expira\":\"2025-03-12T12:00:00.250000+00:00\",\"id_estacion_elegida\":null,\"id_usuario\":" +
                std::to_string(ana) + ",\"rol\":\"cajero\",\"roles\":[\"cajero\"],\"token\":\"" + r->token + "\"}\n");

  // The token itself is stored nowhere: the session and its place hold its digest.
  const std::string resumen = sesiones::resumen_de_token(r->token);
  EXPECT_EQ(resumen.size(), 64u);
  EXPECT_EQ(l.uno("SELECT token || '|' || fecha_expiracion || '|' || rol_elegido FROM sesiones_usuario"),
            resumen + "|2025-03-12T12:00:00.250000+00:00|cajero");
  // quote() turns a NULL into the text NULL; joining a bare NULL with || would make the whole
  // result NULL. No device is recorded because the login came from 127.0.0.1.
  EXPECT_EQ(l.uno("SELECT token_sha || '|' || quote(id_aparato) FROM acceso.sesion_lugar"), resumen + "|NULL");

  auto sesion = sesion_por_token(c, r->token);
  ASSERT_TRUE(sesion && *sesion);
  EXPECT_EQ(**sesion, (SesionUsuario{ana, "cajero", "ana", r->token, nucleo::ValorRespuesta::texto("1-5"),
                                     nucleo::ValorRespuesta::nulo()}));
  // The lookup digests whatever it receives, so the stored digest is digested once more and
  // matches no row.
  EXPECT_FALSE(*sesion_por_token(c, resumen)) << "the digest is not a token";
  EXPECT_FALSE(*sesion_por_token(c, ""));

  ASSERT_TRUE(cerrar_sesion(c, r->token));
  EXPECT_FALSE(*sesion_por_token(c, r->token));

  // From an address that is neither this PC nor a paired device: no place.
  ASSERT_TRUE(entrar("\"ana\"", "\"Clave1\"", "null", "null", OrigenIp{"192.168.0.9"}));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "1");
}

TEST_F(Entradas, SoloLosFallosDeCredencialesCuentan) {
  // Retiring the first ana frees the name for a second. The login has to pick the active row of
  // the two.
  usuario("\"ana\"", "\"mozo\"");
  l.ejecutar("UPDATE usuarios SET activo = 0 WHERE nombre = 'ana'");
  usuario("\"ana\"", "\"mozo\"");  // the active one
  const ErrorAuth invalidas = ErrorAuth::Valor(std::string(kCredencialesInvalidas));
  struct Caso {
    const char* nombre;
    const char* pin;
    ErrorAuth error;
    int cuentan;  // failure rows added: the name key and the address key
  } casos[] = {
      {"\"nadie\"", "\"Clave1\"", invalidas, 2},
      {"\"ana\"", "\"clave1\"", invalidas, 2},
      {"\"ana\"", "\"\"", invalidas, 2},
      {"\"ana\"", "null", invalidas, 2},
      {"\"ana\"", "5", ErrorAuth::Interno("TypeError: pin int"), 0},
      {"5", "\"Clave1\"", ErrorAuth::Interno("AttributeError: 'int' object has no attribute 'strip'"), 0},
  };
  for (const auto& caso : casos) {
    // Rows pile up from case to case (2, 4, 6, 8), so each case is measured by its difference. The
    // two cases of a wrong type must add 0, because their reservation is released.
    const int antes = fallos();
    auto r = entrar(caso.nombre, caso.pin);
    ASSERT_FALSE(r) << caso.nombre << " " << caso.pin;
    EXPECT_EQ(r.error(), caso.error) << caso.nombre << " " << caso.pin;
    EXPECT_EQ(fallos() - antes, caso.cuentan) << caso.nombre << " " << caso.pin;
  }
  // The right password clears the name's failures, even when the role is
  // then refused (told like a wrong password).
  auto rol = entrar("\"ana\"", "\"Clave1\"", "null", "\"admin\"");
  ASSERT_FALSE(rol);
  EXPECT_EQ(rol.error(), invalidas);
  // The pattern matches only ana's name key, so the rows left by "nadie" do not disturb the count.
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.fallos_login WHERE clave LIKE 'login:%:ana'"), "0");
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM sesiones_usuario"), "0") << "no session after a refusal";
}

TEST_F(Entradas, ElRolElegido) {
  const std::int64_t id = usuario("\"ana\"", "[\"mozo\", \"cajero\"]");
  auto sin_rol = entrar("\"ana\"");
  ASSERT_FALSE(sin_rol);
  // The roles were given as mozo, cajero and come back in byte order, which is what a role picker
  // receives.
  EXPECT_EQ(sin_rol.error(), ErrorAuth::ElegirRol({"cajero", "mozo"}));
  auto mozo = entrar("\"ana\"", "\"Clave1\"", "null", "\"mozo\"");
  ASSERT_TRUE(mozo) << mozo.error();
  EXPECT_EQ(mozo->rol, "mozo");
  EXPECT_EQ(mozo->roles, (std::vector<std::string>{"cajero", "mozo"}));
  EXPECT_EQ(l.uno("SELECT rol_elegido FROM sesiones_usuario"), "mozo");

  // Losing the chosen role ends the session; so does retiring.
  l.ejecutar("DELETE FROM usuario_roles WHERE rol = 'mozo'");
  EXPECT_FALSE(*sesion_por_token(c, mozo->token));
  // Only cajero is left, so the login that asked for a choice above now picks it unprompted.
  auto cajero = entrar("\"ana\"");
  ASSERT_TRUE(cajero);
  EXPECT_TRUE(*sesion_por_token(c, cajero->token));
  l.ejecutar("UPDATE usuarios SET activo = 0 WHERE id = " + std::to_string(id));
  EXPECT_FALSE(*sesion_por_token(c, cajero->token));

  // Only usuario_roles is emptied; usuarios.rol is not touched by this statement, and the login
  // must still find no role.
  l.ejecutar("UPDATE usuarios SET activo = 1; DELETE FROM usuario_roles");
  auto ninguno = entrar("\"ana\"");
  ASSERT_FALSE(ninguno);
  EXPECT_EQ(ninguno.error(), ErrorAuth::Valor("Tu usuario no tiene ningún rol asignado. Pedíselo al dueño."));
}

TEST_F(Entradas, LaEstacionDeProduccion) {
  usuario("\"chef\"", "\"produccion\"");
  // Only the seeded "Cocina" (id 1) is active: chosen without asking.
  auto una = entrar("\"chef\"");
  ASSERT_TRUE(una) << una.error();
  EXPECT_EQ(una->id_estacion_elegida, 1);
  l.ejecutar("INSERT INTO estaciones (id, nombre_interno) VALUES (7, 'Barra'); "
             "INSERT INTO estaciones (id, nombre_interno, activo) VALUES (8, 'Parrilla vieja', 0)");
  auto dos = entrar("\"chef\"");
  ASSERT_FALSE(dos);
  // Two active stations force a choice. Barra (7) is expected before Cocina (1), so the list is
  // not in ascending id order, and the archived 8 is left out.
  EXPECT_EQ(dos.error(), ErrorAuth::ElegirEstacion({{7, "Barra"}, {1, "Cocina"}}));
  // The value is parsed first and looked up afterwards: "+1_0" becomes 10, and the refusal names
  // 10. An archived station gets its own message, distinct from one that does not exist.
  struct Caso {
    const char* estacion;
    std::optional<std::int64_t> elegida;
    std::string error;
  } casos[] = {
      {"\" 7 \"", 7, ""},
      {"7.0", 7, ""},
      {"\"+1_0\"", std::nullopt, "Estación 10 no existe"},
      {"\"seven\"", std::nullopt, "La estación tiene que ser un número"},
      {"[7]", std::nullopt, "La estación tiene que ser un número"},
      {"8", std::nullopt, "La estación «Parrilla vieja» está archivada: elegí otra"},
      {"99", std::nullopt, "Estación 99 no existe"},
  };
  for (const auto& caso : casos) {
    auto r = entrar("\"chef\"", "\"Clave1\"", caso.estacion);
    if (caso.elegida) {
      ASSERT_TRUE(r) << caso.estacion << " " << r.error();
      EXPECT_EQ(r->id_estacion_elegida, caso.elegida) << caso.estacion;
    } else {
      ASSERT_FALSE(r) << caso.estacion;
      EXPECT_EQ(r.error(), ErrorAuth::Valor(caso.error)) << caso.estacion;
    }
  }
  // With no active station the login still succeeds, just without one, so the kitchen is not
  // locked out.
  l.ejecutar("UPDATE estaciones SET activo = 0");
  auto ninguna = entrar("\"chef\"");
  ASSERT_TRUE(ninguna);
  EXPECT_EQ(ninguna->id_estacion_elegida, std::nullopt);
  // Other roles never carry a station, whatever they send.
  usuario("\"ana\"", "\"mozo\"");
  // "x" is not a number and would be refused for produccion, like "seven" above; for mozo it
  // raises no error.
  auto mozo = entrar("\"ana\"", "\"Clave1\"", "\"x\"");
  ASSERT_TRUE(mozo);
  EXPECT_EQ(mozo->id_estacion_elegida, std::nullopt);
}

TEST(EnteroDeJson, ComoLoLeeLaLlegada) {
  // Floats are cut toward zero (-7.9 gives -7, not -8). 9223372036854775807 is the largest 64-bit
  // value, and one more gives none, as a number or as text. The text "5.0" is refused although the
  // number 7.0 is accepted as a station, and 1e15 passes while 1e16 would be written with an
  // exponent.
  const std::pair<const char*, std::optional<std::int64_t>> casos[] = {
      {"7", 7},
      {"-7", -7},
      {"true", 1},
      {"false", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"7.9", 7},
      {"-7.9", -7},
      {"0.0", 0},
      {"0.00001", 0},
      {"0.000001", std::nullopt},  // written with an exponent
      {"1e15", 1000000000000000},
      {"1e16", std::nullopt},
      {"\" 12 \"", 12},
      {"\"1_000\"", 1000},
      {"\"+5\"", 5},
      {"\"-5\"", -5},
      {"\"++5\"", std::nullopt},
      {"\"5.0\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"9223372036854775808\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(entero_de_json(json(texto)), esperado) << texto;
}

TEST(FechaDeExpiracion, FormasQueSeLeen) {
  // Results are in UTC: 12:00 at -03:00 becomes 15:00, and 23:30 without an offset becomes 02:30
  // of the next day. Seconds may be missing only when there is no offset. A point without digits,
  // an offset without its colon, a date alone and impossible dates such as 30 February give none.
  const std::pair<const char*, std::optional<FechaHora>> casos[] = {
      {"2030-01-01T12:00:00+00:00", FechaHora{{2030, 1, 1}, 12 * 3600, 0}},
      {"2030-01-01T12:00:00Z", FechaHora{{2030, 1, 1}, 12 * 3600, 0}},
      {"2030-01-01 12:00:00.5-03:00", FechaHora{{2030, 1, 1}, 15 * 3600, 500'000'000}},
      // Without an offset: a wall time of Paraguay (-03).
      {"2030-01-01 12:00:00", FechaHora{{2030, 1, 1}, 15 * 3600, 0}},
      {"2030-01-01T12:00", FechaHora{{2030, 1, 1}, 15 * 3600, 0}},
      {"2030-01-01T23:30:00.123456", FechaHora{{2030, 1, 2}, 2 * 3600 + 1800, 123'456'000}},
      {"2030-01-01T12:00+00:00", std::nullopt},
      {"2030-01-01T12:00:00.", std::nullopt},
      {"2030-01-01T12:00:00+0000", std::nullopt},
      {"2030-13-01T12:00:00", std::nullopt},
      {"2030-02-30T12:00:00", std::nullopt},
      {"2030-01-01", std::nullopt},
      {"x", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(leer_fecha_expiracion(texto), esperado) << texto;
}

TEST_F(Entradas, LaSesionValeHastaSuVencimientoInclusive) {
  const std::int64_t ana = usuario("\"ana\"", "\"mozo\"");
  // Inserts the row directly, since a login can only write an expiry 48 hours ahead. The digest is
  // stored, so the lookup can be given the plain name as token.
  const auto sesion = [&](const std::string& token, const std::string& expira) {
    l.ejecutar("INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion, rol_elegido) VALUES (" +
               std::to_string(ana) + ", '" + sesiones::resumen_de_token(token) + "', '" + expira + "', 'mozo')");
  };
  sesion("antes", "2025-03-10T12:00:01+00:00");
  // Equal to kAhora to the microsecond: the last instant at which the session is valid.
  sesion("justo", "2025-03-10T12:00:00.250000+00:00");
  sesion("despues", "2025-03-10T11:59:59+00:00");
  sesion("local", "2025-03-10 09:00:01");  // 12:00:01 UTC
  // An expiry that cannot be read means no session, not an error.
  sesion("rota", "pronto");
  for (const char* vale : {"antes", "justo", "local"}) EXPECT_TRUE(*sesion_por_token(c, vale)) << vale;
  for (const char* no : {"despues", "rota"}) EXPECT_FALSE(*sesion_por_token(c, no)) << no;
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM sesiones_usuario"), "5") << "expired rows stay";
}

TEST_F(Entradas, EnUnAparatoVinculado) {
  const std::int64_t id = usuario("\"ana\"", "\"mozo\"");
  usuario("\"beto\"", "\"mozo\"");
  l.ejecutar("INSERT INTO acceso.aparatos (id, nombre, clave) VALUES (3, 'Caja', x'00')");
  // Links only ana to device 3; beto stays off its list. The alta column borrows the person's
  // creation date.
  l.ejecutar("INSERT INTO acceso.aparato_personas (id_aparato, id_usuario, alta) SELECT 3, id, fecha_creacion FROM "
             "usuarios WHERE id = " + std::to_string(id));
  auto r = entrar("\"ana\"", "\"Clave1\"", "null", "null", OrigenAparato{3});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(l.uno("SELECT id_aparato FROM acceso.sesion_lugar"), "3");

  // Someone the device does not list is refused there, and it counts.
  auto beto = entrar("\"beto\"", "\"Clave1\"", "null", "null", OrigenAparato{3});
  ASSERT_FALSE(beto);
  // The password was right, so the refusal comes from the device's list alone.
  EXPECT_EQ(beto.error(), ErrorAuth::Valor("Este aparato no está habilitado para beto. Pedile al admin que lo agregue "
                                            "en Administración › Aparatos."));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM acceso.fallos_login"), "1") << "a device has only the name key";
}

TEST_F(Entradas, EsperaAQuienEstaEscribiendo) {
  usuario("\"ana\"", "[\"mozo\", \"cajero\"]");
  // The other writer changes only cargo, which plays no part in the login, so the result must be
  // the same as without it.
  auto r = pruebas_acceso::cuando_espere_al_otro(c, l.base, "UPDATE usuarios SET cargo = 'Caja' WHERE nombre = 'ana'",
                                                 [&] { return entrar("\"ana\"", "\"Clave1\"", "null", "\"mozo\""); });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(l.uno("SELECT rol_elegido FROM sesiones_usuario"), "mozo");
}

TEST_F(Entradas, SinLugarNoHaySesion) {
  usuario("\"ana\"", "\"mozo\"");
  // RAISE(ABORT) undoes just the failing insert, not the transaction around it. The empty
  // sesiones_usuario below therefore shows that the login itself leaves no session without its
  // place.
  l.ejecutar("CREATE TRIGGER acceso.sin_lugar BEFORE INSERT ON sesion_lugar BEGIN SELECT RAISE(ABORT, 'sin lugar'); END");
  auto r = entrar("\"ana\"");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Interno("sqlite: sin lugar"));
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM sesiones_usuario"), "0");
}

}  // namespace
}  // namespace acceso::auth
