/*
 * Runs the staff-user operations against a real database and checks both what they answer and what
 * they leave in the tables. The fixture holds the database place and one open connection:
 * operations run on that connection, while `l.ejecutar` prepares or damages rows directly and
 * `l.uno` reads one value back as text. Answers are dereferenced with `*` where success is
 * expected, and inspected through `error()` where a refusal is. After each refused creation the
 * tests also count rows, because a refusal must leave nothing half written.
 */
#include "acceso/auth/usuarios.h"

#include <gtest/gtest.h>

#include "acceso/apoyo_pruebas.h"
#include "nucleo/json_respuesta.h"
#include "plataforma/azar.h"

namespace acceso::auth {
namespace {

using pruebas_acceso::json;
using pruebas_acceso::Lugar;
using puro::ValorPy;

// Each argument is JSON text, so a string needs its own quotes: `"\"Ana\""` is the name Ana, while
// `"7"` is the number 7 and lets a test send a wrong type. The default password passes the rule
// with exactly six characters, a capital and a digit.
DatosUsuarioNuevo datos(std::string_view nombre, std::string_view roles, std::string_view pin = "\"Clave1\"",
                        std::string_view mesas = "null", std::string_view cargo = "null") {
  return {json(nombre), json(roles), json(pin), json(mesas), json(cargo)};
}

// The order of the members matters: the session is opened from the place and `c` refers into the
// session, so each needs the one before it. Destruction goes the other way, and the session ends
// before its place.
class Usuarios : public testing::Test {
 protected:
  Lugar l;
  nucleo::ConexionBd s = l.abrir();
  nucleo::Conexion& c = s.conexion;
};

// The input is untidy on purpose. Name and title lose their outer spaces, the tables " 20 - 10, 5"
// become "10-20,5" (range turned round, list order kept), and the primary role is cajero although
// mozo was sent first.
TEST_F(Usuarios, CrearGuardaLaFilaYSusRoles) {
  auto id = crear_usuario(c, datos("\"  Ana \"", "[\"mozo\", \"cajero\"]", "\" Clave1 \"", "\" 20 - 10, 5\"",
                                   "\" Moza \""));
  ASSERT_TRUE(id) << id.error();
  // In SQL, `||` with a NULL gives NULL, so one column left unset would spoil the whole line. On
  // blobs `length` counts bytes: 32 of hash and 16 of salt.
  const std::string fila = "SELECT nombre || '|' || rol || '|' || mesas_asignadas || '|' || cargo || '|' || activo || "
                           "'|' || length(pin_hash) || '|' || length(pin_salt) FROM usuarios WHERE id = " +
                           std::to_string(*id);
  EXPECT_EQ(l.uno(fila), "Ana|cajero|10-20,5|Moza|1|32|16");
  EXPECT_EQ(l.uno("SELECT group_concat(rol, ',') FROM (SELECT rol FROM usuario_roles ORDER BY rol)"), "cajero,mozo");
  // The password is kept exactly as typed, spaces included.
  EXPECT_TRUE(*comprobar_clave_de_usuario(c, *id, " Clave1 "));
  EXPECT_FALSE(*comprobar_clave_de_usuario(c, *id, "Clave1"));
  EXPECT_FALSE(*comprobar_clave_de_usuario(c, *id + 1, " Clave1 "));

  // Roles may also come as a single string instead of a list, and an empty title is stored as
  // NULL, not as "".
  auto otro = crear_usuario(c, datos("\"Beto\"", "\"admin\"", "\"Clave2\"", "null", "\"\""));
  ASSERT_TRUE(otro);
  // `quote` turns NULL into the word NULL; joined bare, the result could not tell which column was
  // null.
  EXPECT_EQ(l.uno("SELECT quote(cargo) || quote(mesas_asignadas) FROM usuarios WHERE nombre = 'Beto'"), "NULLNULL");
  EXPECT_NE(l.uno("SELECT hex(pin_salt) FROM usuarios WHERE nombre = 'Ana'"),
            l.uno("SELECT hex(pin_salt) FROM usuarios WHERE nombre = 'Beto'"));
}

// Several rows break more than one rule, and the expected error shows which check comes first:
// 'Admin' with password 3 is refused for the role, a blank name with password 3 for the name.
TEST_F(Usuarios, CrearRechazaEnOrdenYNoEscribeNada) {
  const std::string debil =
      "Valor(\"La contraseña debe tener al menos 6 caracteres, con al menos una letra, un número y una mayúscula.\")";
  struct Caso {
    DatosUsuarioNuevo datos;
    std::string error;
  };
  // Values that count as false and wrong types part ways here. The name 0 is a missing name, but 7
  // is an internal type error; for the tables even 0 is a type error, and only null passes as
  // absent.
  const Caso casos[] = {
      {datos("\"Ana\"", "[\"Admin\"]", "3"), "Valor(\"Rol inválido: 'Admin'. Permitidos: mozo, cajero, admin, produccion, gerencia\")"},
      {datos("\"   \"", "\"mozo\"", "3"), "Valor(\"Falta el nombre\")"},
      {datos("0", "\"mozo\""), "Valor(\"Falta el nombre\")"},
      {datos("7", "\"mozo\""), "Interno(\"AttributeError: 'int' object has no attribute 'strip'\")"},
      {datos("\"Ana\"", "\"mozo\"", "null"), debil},
      {datos("\"Ana\"", "\"mozo\"", "\"\""), debil},
      {datos("\"Ana\"", "\"mozo\"", "false", "5"), debil},  // a false pin counts as missing, before the tables
      {datos("\"Ana\"", "\"mozo\"", "123456"), "Interno(\"TypeError: pin int\")"},
      {datos("\"Ana\"", "\"mozo\"", "\"Clave\""), debil},
      {datos("\"Ana\"", "\"mozo\"", "\"Clave1\"", "\"1-\""),
       "Valor(\"Rango de mesas inválido: '1-'. Usá números como 10-20.\")"},
      {datos("\"Ana\"", "\"mozo\"", "\"Clave1\"", "0"),
       "Interno(\"AttributeError: 'int' object has no attribute 'strip'\")"},
      {datos("\"Ana\"", "\"mozo\"", "\"Clave1\"", "null", "[1]"),
       "Interno(\"AttributeError: 'list' object has no attribute 'strip'\")"},
  };
  for (const auto& caso : casos) {
    auto r = crear_usuario(c, caso.datos);
    ASSERT_FALSE(r);
    // The printed form carries the kind of error as well as its message, so a Valor that turned
    // into an Interno with the same text would still fail.
    std::ostringstream o;
    o << r.error();
    EXPECT_EQ(o.str(), caso.error);
  }
  EXPECT_EQ(l.uno("SELECT count(*) FROM usuarios"), "0");
}

TEST_F(Usuarios, NombreActivoRepetido) {
  ASSERT_TRUE(crear_usuario(c, datos("\"ana\"", "\"mozo\"")));
  // The leading space checks that names are compared after trimming: " ana" collides with "ana".
  auto r = crear_usuario(c, datos("\" ana\"", "\"cajero\""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Valor("Ya hay alguien activo que se llama 'ana'. Si es la misma persona, reactivala; si "
                                        "es otra, usá un nombre distinto (nunca reuses la ficha de alguien: su "
                                        "historial quedaría a nombre del nuevo)."));
  EXPECT_EQ(l.uno("SELECT count(*) FROM usuarios"), "1");
  // The one role left is the first user's mozo; the refused cajero was not added to it.
  EXPECT_EQ(l.uno("SELECT count(*) FROM usuario_roles"), "1");
  // A retired row keeps its name; a new person of that name gets a new row.
  l.ejecutar("UPDATE usuarios SET activo = 0");
  auto nuevo = crear_usuario(c, datos("\"ana\"", "\"cajero\""));
  ASSERT_TRUE(nuevo);
  // Id 2 proves that a new row was made and the retired row 1 was not revived.
  EXPECT_EQ(*nuevo, 2);
  EXPECT_FALSE(*comprobar_clave_de_usuario(c, 1, "Clave1")) << "a retired user never logs in";
  EXPECT_TRUE(*comprobar_clave_de_usuario(c, 2, "Clave1"));
}

// Stands in for a system generator that fails at every request, so that creation stops when it
// needs a salt.
class SinAzarDelSistema final : public plataforma::azar::FuenteAzar {
 public:
  bool llenar(std::span<unsigned char>) override { return false; }
};

TEST_F(Usuarios, SinBytesAleatoriosNoQuedaNada) {
  SinAzarDelSistema rota;
  plataforma::azar::reemplazar(&rota);
  auto r = crear_usuario(c, datos("\"ana\"", "\"mozo\""));
  // Put back before the first ASSERT, which leaves the test on failure: the global source would
  // otherwise keep pointing at the destroyed local `rota` in later tests.
  plataforma::azar::reemplazar(nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Interno("el sistema operativo no dio bytes aleatorios"));
  EXPECT_EQ(l.uno("SELECT count(*) FROM usuarios"), "0");
}

// Ids follow creation: Zoe 1, Ana 2, Beto 3, Abel 4. The listing gives Beto first (admin sorts
// before mozo), then Ana and Zoe by name; Ana's primary role is mozo, the lower of her two.
TEST_F(Usuarios, ListarEnSuOrden) {
  ASSERT_TRUE(crear_usuario(c, datos("\"Zoe\"", "[\"mozo\"]", "\"Clave1\"", "\"1-5\"")));
  ASSERT_TRUE(crear_usuario(c, datos("\"Ana\"", "[\"mozo\", \"produccion\"]")));
  ASSERT_TRUE(crear_usuario(c, datos("\"Beto\"", "[\"admin\"]", "\"Clave1\"", "null", "\"Dueño\"")));
  ASSERT_TRUE(crear_usuario(c, datos("\"Abel\"", "[\"admin\"]")));
  l.ejecutar("UPDATE usuarios SET activo = 0, fecha_creacion = '2024-01-02 03:04:05' WHERE nombre = 'Abel'");
  // One fixed date for everybody makes the JSON below comparable as a whole text.
  l.ejecutar("UPDATE usuarios SET fecha_creacion = '2024-01-01 00:00:00'");
  auto activos = listar_usuarios(c, false);
  ASSERT_TRUE(activos);
  EXPECT_EQ(*nucleo::serializar_json(*activos),
            "[{\"activo\":1,\"cargo\":\"Due\\u00f1o\",\"fecha_creacion\":\"2024-01-01 00:00:00\",\"id\":3,"
            "\"mesas_asignadas\":null,\"nombre\":\"Beto\",\"roles\":[\"admin\"]},"
            "{\"activo\":1,\"cargo\":null,\"fecha_creacion\":\"2024-01-01 00:00:00\",\"id\":2,"
            "\"mesas_asignadas\":null,\"nombre\":\"Ana\",\"roles\":[\"mozo\",\"produccion\"]},"
            "{\"activo\":1,\"cargo\":null,\"fecha_creacion\":\"2024-01-01 00:00:00\",\"id\":1,"
            "\"mesas_asignadas\":\"1-5\",\"nombre\":\"Zoe\",\"roles\":[\"mozo\"]}]\n");
  const auto todos = *listar_usuarios(c, true);
  ASSERT_EQ(todos.si_lista()->size(), 4u);
  const auto& ultimo = *todos.si_lista()->back().si_dict();
  EXPECT_EQ(ultimo[5].valor, nucleo::ValorRespuesta::texto("Abel")) << "retired users come last";
  EXPECT_EQ(ultimo[0].valor, nucleo::ValorRespuesta::entero(0));
}

TEST_F(Usuarios, ExistenciaYNombre) {
  EXPECT_FALSE(*hay_usuarios(c));
  EXPECT_EQ(*nombre_de_usuario(c, 1), std::nullopt);
  // Inserted by hand and already retired, so both answers below show that inactive rows count.
  l.ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo) VALUES ('ana', 'mozo', x'00', x'00', 0)");
  EXPECT_TRUE(*hay_usuarios(c));
  EXPECT_EQ(*nombre_de_usuario(c, 1), "ana");
  // A damaged password row never verifies and is no error.
  l.ejecutar("UPDATE usuarios SET activo = 1, pin_hash = 'texto'");
  // The row was made active again first; otherwise the false could come from retirement and say
  // nothing about the hash.
  EXPECT_FALSE(*comprobar_clave_de_usuario(c, 1, "Clave1"));
}

TEST_F(Usuarios, UltimoAdminActivo) {
  // With no users at all the check already refuses: it asks for an admin to exist, not for one to
  // have been removed.
  auto r = exigir_admin_activo(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Valor(std::string(kMensajeUltimoAdmin)));
  // The second statement relies on the new row getting id 1. The role is written in both tables,
  // so only `activo` separates the refusal from the later success.
  l.ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo) VALUES ('ana', 'admin', x'00', x'00', 0);"
             "INSERT INTO usuario_roles VALUES (1, 'admin')");
  EXPECT_FALSE(exigir_admin_activo(c)) << "a retired admin does not count";
  l.ejecutar("UPDATE usuarios SET activo = 1");
  EXPECT_TRUE(exigir_admin_activo(c));
}

TEST_F(Usuarios, CerrarSesiones) {
  l.ejecutar("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('ana', 'mozo', x'00', x'00'), ('beto', 'mozo', x'00', x'00');"
             "INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion) VALUES (1, 'a', 'x'), (1, 'b', 'x'), (2, 'c', 'x')");
  // Both sessions of user 1 go, whatever their expiry text; a second call finds none and answers
  // 0, not an error. Token c, of user 2, must survive.
  EXPECT_EQ(*cerrar_sesiones_de_usuario(c, 1), 2);
  EXPECT_EQ(*cerrar_sesiones_de_usuario(c, 1), 0);
  EXPECT_EQ(l.uno("SELECT group_concat(token) FROM sesiones_usuario"), "c");
}

TEST_F(Usuarios, CuentasDelPrimerArranque) {
  EXPECT_EQ(*sembrar_cuentas_financieras(c), 4);
  // `typeof` next to the balance tells an integer 0 ("integer0") from a real one ("real0.0").
  // `quote` keeps NULL visible: the cards have no commission or settlement days yet, which differs
  // from the 0 of cash and transfer.
  EXPECT_EQ(l.uno("SELECT group_concat(fila, ';') FROM (SELECT nombre || ',' || tipo || ',' || "
                  "quote(comision_porcentaje) || ',' || quote(dias_liquidacion) || ',' || typeof(saldo_actual) || "
                  "saldo_actual || ',' || metodo_pago || ',' || configuracion_confirmada AS fila FROM "
                  "cuentas_financieras ORDER BY id)"),
            "Efectivo,efectivo,0.0,0,integer0,efectivo,0;Transferencia,banco,0.0,0,integer0,transferencia,0;"
            "Tarjeta de débito,tarjeta,NULL,NULL,integer0,debito,0;Tarjeta de crédito,tarjeta,NULL,NULL,integer0,"
            "credito,0");
  EXPECT_EQ(*sembrar_cuentas_financieras(c), 0);
  // Leaves one of the four accounts, to show that seeding does not fill gaps: accounts that were
  // deleted do not come back.
  l.ejecutar("DELETE FROM cuentas_financieras WHERE nombre <> 'Transferencia'");
  EXPECT_EQ(*sembrar_cuentas_financieras(c), 0) << "any account present";
  EXPECT_EQ(l.uno("SELECT count(*) FROM cuentas_financieras"), "1");
}

TEST_F(Usuarios, FallaDeSentencia) {
  // `usuarios` stays in place, so the failure comes only when the roles are written, with the
  // user's row already inserted in the same transaction.
  l.ejecutar("PRAGMA foreign_keys = OFF; DROP TABLE usuario_roles");
  auto r = crear_usuario(c, datos("\"ana\"", "\"mozo\""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorAuth::Interno("sqlite: no such table: usuario_roles"));
  EXPECT_EQ(l.uno("SELECT count(*) FROM usuarios"), "0") << "the insert was rolled back";
}

}  // namespace
}  // namespace acceso::auth
