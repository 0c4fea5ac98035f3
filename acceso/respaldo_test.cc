/*
 * Runs conciliar_tras_restaurar on a SQLite database filled row by row, then checks both the
 * notices it returns and what the tables hold afterwards. Each test makes its own Conciliacion,
 * whose helpers insert devices, permissions and recovery options with a chosen user id and
 * creation time; a row is stale when main.usuarios lacks that pair. Rows are prepared and read
 * back through l, while the code under test runs on the connection in s.
 */
#include "acceso/respaldo.h"

#include <gtest/gtest.h>

#include "acceso/apoyo_pruebas.h"
#include "acceso/sesiones.h"

namespace acceso::respaldo {
namespace {

using pruebas_acceso::Lugar;
using pruebas_acceso::persona;

// The tests count on persona giving this creation time when none is passed: ana is made without
// one, and rows recorded with kAlta must match her.
constexpr const char* kAlta = "2024-03-01 10:00:00";

struct Conciliacion {
  Lugar l;
  // Opened from l, so it has to be declared after it: members are built in this order and
  // destroyed in reverse, s before l.
  nucleo::ConexionBd s = l.abrir();

  // A database error is reported by the EXPECT and then answered as an empty list, so a test that
  // expects no notices still fails on it.
  std::vector<std::string> correr() {
    auto r = conciliar_tras_restaurar(s.conexion);
    EXPECT_TRUE(r) << (r ? "" : r.error().texto);
    return r ? *r : std::vector<std::string>{};
  }
  // por and alta are pasted in as SQL, which lets a caller pass NULL; a date must bring its own
  // quotes. activo is left to the table's default, which the tests expect to be 1.
  void aparato(int id, const std::string& nombre, const std::string& por, const std::string& alta) {
    l.ejecutar("INSERT INTO acceso.aparatos (id, nombre, clave, vinculado_por, vinculado_por_alta) VALUES (" +
               std::to_string(id) + ", '" + nombre + "', x'00', " + por + ", " + alta + ")");
  }
  // The INSERT names no columns, so the values must keep the table's order: device, user, creation
  // time. alta brings its own quotes here too.
  void permiso(int aparato, std::int64_t usuario, const std::string& alta = std::string("'") + kAlta + "'") {
    l.ejecutar("INSERT INTO acceso.aparato_personas VALUES (" + std::to_string(aparato) + ", " +
               std::to_string(usuario) + ", " + alta + ")");
  }
  // Takes the bare date and adds the quotes itself, unlike the two helpers above. The questions
  // and pending tables get extra columns, filled with fixed values that no test looks at.
  void recuperacion(const std::string& tabla, std::int64_t usuario, const std::string& alta) {
    const std::string extra = tabla == "recuperacion_preguntas" ? "n, pregunta, " : tabla == "recuperacion_codigo_pendiente" ? "ultimos4, " : "";
    const std::string valores = tabla == "recuperacion_preguntas" ? "1, 'p', " : tabla == "recuperacion_codigo_pendiente" ? "'1234', " : "";
    l.ejecutar("INSERT INTO acceso." + tabla + " (id_usuario, " + extra + "hash, sal, alta) VALUES (" +
               std::to_string(usuario) + ", " + valores + "x'00', x'00', '" + alta + "')");
  }
  // The inner SELECT puts the notices in id order before they are joined with "|". group_concat
  // over no rows is NULL, which coalesce turns into the empty text.
  std::string avisos() const { return l.uno("SELECT coalesce(group_concat(texto, '|'), '') FROM (SELECT texto FROM acceso.avisos ORDER BY id)"); }
};

// Device 2 covers the pairing without a pairer: there is nobody to look up, so it must stay
// active.
TEST(ConciliarTrasRestaurar, DatosCoherentesNoCambianNada) {
  Conciliacion k;
  const std::int64_t ana = persona(k.l, "ana");
  k.aparato(1, "Caja", std::to_string(ana), std::string("'") + kAlta + "'");
  k.aparato(2, "Sin dueño", "NULL", "NULL");
  k.permiso(1, ana);
  k.recuperacion("recuperacion_codigo", ana, kAlta);
  EXPECT_TRUE(k.correr().empty());
  EXPECT_EQ(k.l.uno("SELECT group_concat(activo) FROM acceso.aparatos"), "1,1");
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.aparato_personas"), "1");
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo"), "1");
  EXPECT_EQ(k.avisos(), "");
}

// Four people cover the possible matches: same id and time, same id with another time, present but
// inactive, and absent. Device 2 permits all four, so only ana's row survives and the notice
// counts 3.
TEST(ConciliarTrasRestaurar, LoDeQuienNoEstaOYaNoEsElMismoSeVa) {
  Conciliacion k;
  const std::int64_t ana = persona(k.l, "ana");                        // as recorded
  const std::int64_t beto = persona(k.l, "beto", "mozo", 1, "2025-01-01 00:00:00");  // recreated since
  const std::int64_t carla = persona(k.l, "carla", "mozo", 0);         // present but retired
  const std::int64_t ido = 99;                                          // gone
  k.aparato(1, "Caja", std::to_string(beto), std::string("'") + kAlta + "'");
  k.aparato(2, "Barra", std::to_string(carla), std::string("'") + kAlta + "'");  // stays: retired is present
  k.aparato(3, "Caja", std::to_string(ido), std::string("'") + kAlta + "'");
  k.permiso(2, ana);
  k.permiso(2, carla);
  k.permiso(2, beto);
  k.permiso(2, ido);
  k.recuperacion("recuperacion_codigo", ido, kAlta);
  k.recuperacion("recuperacion_preguntas", beto, kAlta);
  k.recuperacion("recuperacion_preguntas", carla, kAlta);  // a retired person keeps hers
  k.recuperacion("recuperacion_codigo_pendiente", ido, kAlta);
  // This token belongs to no session made here, so its place must be gone at the end.
  ASSERT_TRUE(sesiones::anotar_lugar(k.s.conexion, "de otra base", std::nullopt));

  // The texts in respaldo.cc sit in an unnamed namespace and cannot be reached from here, so they
  // are spelled out; a change of wording has to be made in both places.
  const std::string caja =
      "Se desvinculó el aparato «Caja»: lo había vinculado un usuario que no está, o que ya no es la misma persona, en "
      "la base de hoy (pasa al restaurar una copia). Si lo siguen usando, vinculalo de nuevo desde Administración.";
  const std::string recuperacion =
      "Se borraron opciones de recuperación de una cuenta que no está, o que ya no es la misma persona, en la base de "
      "hoy (pasa al restaurar una copia). Esa cuenta tiene que volver a configurarlas en Administración › Seguridad "
      "del acceso.";
  const std::string personas =
      "Se sacaron de la lista de los aparatos 3 personas que no están en la base de hoy, o que están dadas de baja. "
      "Revisá las listas en Administración › Aparatos.";
  // Two devices of one name and the two recovery tables give one notice each.
  EXPECT_EQ(k.correr(), (std::vector<std::string>{caja, recuperacion, personas}));
  // Each device reads as id:activo:motivo_baja. Device 2 stays at 1 without a reason, since the
  // pairing check ignores whether carla is active.
  EXPECT_EQ(k.l.uno("SELECT group_concat(id || ':' || activo || ':' || coalesce(motivo_baja, '-'), ' ') FROM "
                    "acceso.aparatos"),
            "1:0:quien lo vinculó no está, o ya no es la misma persona, en la base de hoy 2:1:- "
            "3:0:quien lo vinculó no está, o ya no es la misma persona, en la base de hoy");
  EXPECT_NE(k.l.uno("SELECT desvinculado_el FROM acceso.aparatos WHERE id = 1"), "NULL");
  EXPECT_EQ(k.l.uno("SELECT group_concat(id_usuario) FROM acceso.aparato_personas"), std::to_string(ana));
  EXPECT_EQ(k.l.uno("SELECT group_concat(id_usuario) FROM acceso.recuperacion_preguntas"), std::to_string(carla));
  // Two counts joined as text: "0" and "0" give "00".
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo") + k.l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo_pendiente"), "00");
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "0");
  EXPECT_EQ(k.avisos(), caja + "|" + recuperacion + "|" + personas);

  // Unpaired devices are skipped by activo = 1 and the deleted rows are gone, so the first run's
  // three notices are not stored again.
  EXPECT_TRUE(k.correr().empty()) << "a second run finds nothing left";
  EXPECT_EQ(k.avisos(), caja + "|" + recuperacion + "|" + personas);
}

TEST(ConciliarTrasRestaurar, UnaFallaDejaLoQueYaSeHizo) {
  Conciliacion k;
  k.aparato(1, "Caja", "99", std::string("'") + kAlta + "'");
  for (const char* token : {"uno", "dos"}) ASSERT_TRUE(sesiones::anotar_lugar(k.s.conexion, token, std::nullopt));
  // The trigger refuses only the row of "dos", but RAISE(ABORT) undoes the whole statement, so
  // "uno" must still be there as well: hence the count of 2 below. Its message comes back as the
  // error's texto.
  k.l.ejecutar("CREATE TRIGGER acceso.no_se_borra BEFORE DELETE ON sesion_lugar WHEN old.token_sha = '" +
               sesiones::resumen_de_token("dos") + "' BEGIN SELECT RAISE(ABORT, 'no se borra'); END");
  auto r = conciliar_tras_restaurar(k.s.conexion);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "no se borra");
  EXPECT_EQ(k.l.uno("SELECT activo FROM acceso.aparatos"), "0") << "the unpairing before the failure stays";
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "2");
  EXPECT_EQ(k.avisos(), "") << "notices are written at the end";

  // The next run finishes the work; what was done stays done, without a notice.
  k.l.ejecutar("DROP TRIGGER acceso.no_se_borra");
  EXPECT_TRUE(k.correr().empty());
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.sesion_lugar"), "0");
}

TEST(ConciliarTrasRestaurar, UnaPersonaEnSingularYElCodigoPendienteEnSilencio) {
  Conciliacion k;
  const std::int64_t carla = persona(k.l, "carla", "mozo", 0);
  k.aparato(1, "Caja", "NULL", "NULL");
  k.permiso(1, carla);
  k.recuperacion("recuperacion_codigo_pendiente", 42, kAlta);
  // The list holds exactly one notice, which also proves that deleting the pending code of the
  // absent user 42 added none.
  EXPECT_EQ(k.correr(), (std::vector<std::string>{
                            "Se sacó de la lista de los aparatos 1 persona que no está en la base de hoy, o que está "
                            "dada de baja. Revisá las listas en Administración › Aparatos."}));
  EXPECT_EQ(k.l.uno("SELECT COUNT(*) FROM acceso.recuperacion_codigo_pendiente"), "0");
}

}  // namespace
}  // namespace acceso::respaldo
