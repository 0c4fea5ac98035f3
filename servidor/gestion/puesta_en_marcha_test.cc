/*
 * Checks the checklist against real databases, a new BaseDePrueba per scenario, prepared with
 * plain SQL. Most tests go through verdaderos, which boils the nine facts down to the names of the
 * true ones, or respuesta, which gives the serialized JSON. Comparing the whole list of names
 * means a fact that turns true by mistake fails a case just as a missing one does. The remaining
 * tests cover the backup folder, the falta flag, a failing read and the trimming of settings text.
 */
#include "servidor/gestion/puesta_en_marcha.h"

#include <gtest/gtest.h>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;
using nucleo::rutas::apoyo::BaseDePrueba;

// The facts that are true, in answer order, or the measurement's error.
std::string verdaderos(const BaseDePrueba& b) {
  // A failed measurement comes back in angle brackets, so it can't pass for a list of facts, nor
  // for the empty string that means none is true.
  auto h = hechos_puesta_en_marcha(b.ruta());
  if (!h) return "<" + h.error().mensaje + ">";
  std::string r;
  // The separator goes before every name but the first, so two true facts read "plato_vendible
  // equipo" with no space at either end.
  for (const auto& [hecho, medido] : *h)
    if (medido) r += (r.empty() ? "" : " ") + std::string(hecho);
  return r;
}

// Measures again on each call, so a test can change the data between two calls and see the new
// answer.
std::string respuesta(const BaseDePrueba& b) {
  auto h = hechos_puesta_en_marcha(b.ruta());
  if (!h) return "<" + h.error().mensaje + ">";
  return nucleo::serializar_json(respuesta_puesta_en_marcha(*h)).value_or("?");
}

// The role is written to both tables, and last_insert_rowid() ties the second row to the user just
// inserted, so the two statements have to stay together and in this order.
constexpr std::string_view kUsuario =
    "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo) VALUES ('{n}', '{r}', x'00', x'00', {a});"
    "INSERT INTO usuario_roles (id_usuario, rol) VALUES (last_insert_rowid(), '{r}');";

// Fills the template by plain text replacement. Values go in as they are, so a name must not hold
// a quote.
std::string usuario(std::string nombre, std::string rol, bool activo = true) {
  std::string sql(kUsuario);
  for (auto [marca, valor] : {std::pair<std::string, std::string>{"{n}", nombre}, {"{r}", rol},
                              {"{a}", activo ? "1" : "0"}}) {
    // The search restarts from the beginning until the marker is gone: {r} occurs twice, so it
    // takes two replacements. A value containing its own marker would keep this loop going
    // forever.
    for (std::size_t i; (i = sql.find(marca)) != std::string::npos;) sql.replace(i, marca.size(), valor);
  }
  return sql;
}

// The JSON shows its keys alphabetically, so it says nothing about the order of the array; the
// second half checks that order on the facts themselves.
TEST(PuestaEnMarcha, UnaBaseNuevaNoTieneNada) {
  BaseDePrueba b;
  EXPECT_EQ(respuesta(b),
            "{\"falta\":true,\"hechos\":{\"caja_abierta\":false,\"cliente_por_qr\":false,\"equipo\":false,"
            "\"formas_de_cobro\":false,\"modalidad_elegida\":false,\"plato_vendible\":false,\"qr_origen\":false,"
            "\"respaldo_escribible\":false,\"usuario_y_local\":false}}\n");
  auto h = hechos_puesta_en_marcha(b.ruta());
  ASSERT_TRUE(h);
  std::vector<std::string_view> orden;
  for (const auto& [hecho, medido] : *h) orden.push_back(hecho);
  EXPECT_EQ(orden, (std::vector<std::string_view>{"plato_vendible", "caja_abierta", "cliente_por_qr", "qr_origen",
                                                  "respaldo_escribible", "usuario_y_local", "formas_de_cobro",
                                                  "equipo", "modalidad_elegida"}));
}

// Each row is one small change to a new database and the exact facts it should turn on. Many come
// in pairs that differ in a single condition, so a failure points to that condition.
TEST(PuestaEnMarcha, CadaHechoSeMideEnLosDatos) {
  struct Caso {
    const char* nombre;
    std::string sql;
    std::string_view esperados;
  };
  // The dish is hidden from the menu on purpose: plato_vendible depends on the recipe here, not on
  // visible_menu.
  const std::string producto =
      "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('Harina', 'harina', 'kg');"
      "INSERT INTO productos (nombre_plato, precio_venta, visible_menu) VALUES ('Pizza', 50000, 0);";
  // The ids are 1 because the dish and the ingredient are the first rows of their tables.
  const std::string receta = "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 1, 1);";
  // Left open after VALUES: each case adds its own tuple of name, type, active and confirmed,
  // including one account that isn't cash.
  const std::string efectivo = "INSERT INTO cuentas_financieras (nombre, tipo, activo, configuracion_confirmada) VALUES ";
  const std::string sesion = "INSERT INTO sesiones_mesa (mesa, estado) VALUES ('4', 'cerrada');";
  // The open cash shift uses an unconfirmed account (1, 0), which keeps formas_de_cobro out of the
  // expected list. In the same way, a lone admin gives usuario_y_local but not equipo, which needs
  // a second active user. The origin x'41' is a blob, so it doesn't count as text although its
  // byte is a letter.
  const std::vector<Caso> casos = {
      {"producto sin receta", producto, ""},
      {"con receta aunque no se vea en el menú", producto + receta, "plato_vendible"},
      {"producto archivado", producto + receta + "UPDATE productos SET activo = 0;", ""},
      {"caja de efectivo abierta",
       efectivo + "('Caja', 'efectivo', 1, 0); INSERT INTO turnos_caja (id_cuenta, monto_apertura) VALUES (1, 0);",
       "caja_abierta"},
      {"turno abierto en otra cuenta",
       efectivo + "('Banco', 'banco', 1, 0); INSERT INTO turnos_caja (id_cuenta, monto_apertura) VALUES (1, 0);", ""},
      {"comensal con token en una mesa cerrada", sesion + "INSERT INTO comensales (id_sesion, etiqueta, token) VALUES (1, 'A', 'x');",
       "cliente_por_qr"},
      {"comensal sin token", sesion + "INSERT INTO comensales (id_sesion, etiqueta) VALUES (1, 'A');", ""},
      {"origen guardado", "UPDATE configuracion_local SET origen_cliente = 'http://192.168.0.10:8000';", "qr_origen"},
      {"origen en blanco", "UPDATE configuracion_local SET origen_cliente = ' \t ';", ""},
      {"origen que no es texto", "UPDATE configuracion_local SET origen_cliente = x'41';", ""},
      {"local y admin activo", "UPDATE configuracion_local SET nombre_local = 'Lo de Ana';" + usuario("ana", "admin"),
       "usuario_y_local"},
      {"nombre en blanco", "UPDATE configuracion_local SET nombre_local = '   ';" + usuario("ana", "admin"), ""},
      {"admin inactivo", "UPDATE configuracion_local SET nombre_local = 'Lo de Ana';" + usuario("ana", "admin", false), ""},
      {"local con un mozo solo", "UPDATE configuracion_local SET nombre_local = 'Lo de Ana';" + usuario("beto", "mozo"), ""},
      {"cuenta activa confirmada", efectivo + "('Caja', 'efectivo', 1, 1);", "formas_de_cobro"},
      {"activa sin confirmar", efectivo + "('Caja', 'efectivo', 1, 0);", ""},
      {"confirmada inactiva", efectivo + "('Caja', 'efectivo', 0, 1);", ""},
      {"un solo usuario activo", usuario("beto", "mozo") + usuario("ceci", "cajero", false), ""},
      {"dos activos de cualquier rol", usuario("beto", "mozo") + usuario("ceci", "produccion"), "equipo"},
      {"modalidad elegida", "UPDATE configuracion_local SET modalidad_atencion = 'mesa';", "modalidad_elegida"},
      {"sin fila de ajustes", "DELETE FROM configuracion_local;", ""},
  };
  for (const Caso& c : casos) {
    // Created inside the loop so that rows don't carry over and the fixed ids of 1 hold in every
    // case.
    BaseDePrueba b;
    ASSERT_EQ(b.ejecutar(c.sql), "") << c.nombre;
    EXPECT_EQ(verdaderos(b), c.esperados) << c.nombre;
  }
}

TEST(PuestaEnMarcha, LaCarpetaDeCopiasTieneQueEstarYDejarEscribir) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "pendrive");
  pruebas::escribir_archivo(t / "archivo", "x");
  struct Caso {
    std::string carpeta;
    bool escribible;
  };
  // In order: a folder that exists, the same one padded with spaces and a newline that trimming
  // removes, a path whose parent is missing too, a plain file, and a blank setting.
  for (const Caso& c : std::vector<Caso>{{(t / "pendrive").string(), true},
                                         {"  " + (t / "pendrive").string() + "\n", true},
                                         {(t / "no-esta" / "adentro").string(), false},
                                         {(t / "archivo").string(), false},
                                         {"   ", false}}) {
    BaseDePrueba b;
    ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_dir = '" + c.carpeta + "'"), "");
    EXPECT_EQ(verdaderos(b), c.escribible ? "respaldo_escribible" : "") << c.carpeta;
  }
  // The checklist never makes the folder, and leaves no probe behind.
  EXPECT_FALSE(fs::exists(t / "no-esta"));
  // Runs after the two cases that probed this folder, so a file left by either would show up here.
  EXPECT_TRUE(fs::is_empty(t / "pendrive"));
}

// Starts with everything in place except an open shift, then opens the shift, then takes away one
// fact that counts. The flag should move only at the last step.
TEST(PuestaEnMarcha, FaltaNoCuentaLaCaja) {
  pruebas::CarpetaTemporal t;
  BaseDePrueba b;
  // The account is inserted without its active and confirmed flags and still satisfies
  // formas_de_cobro, so the test leans on the table's defaults. Two users are needed: the admin
  // for usuario_y_local and a second one for equipo.
  ASSERT_EQ(b.ejecutar(
                "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('Harina', 'harina', 'kg');"
                "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Pizza', 50000);"
                "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 1, 1);"
                "INSERT INTO sesiones_mesa (mesa) VALUES ('1');"
                "INSERT INTO comensales (id_sesion, etiqueta, token) VALUES (1, 'A', 'x');"
                "UPDATE configuracion_local SET origen_cliente = 'http://pc:8000', nombre_local = 'Lo de Ana', "
                "modalidad_atencion = 'mostrador', backup_dir = '" + t.ruta().string() + "';"
                "INSERT INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo');" +
                usuario("ana", "admin") + usuario("beto", "mozo")),
            "");
  EXPECT_EQ(verdaderos(b),
            "plato_vendible cliente_por_qr qr_origen respaldo_escribible usuario_y_local formas_de_cobro equipo "
            "modalidad_elegida");
  EXPECT_NE(respuesta(b).find("\"falta\":false"), std::string::npos);
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id_cuenta, monto_apertura) VALUES (1, 0)"), "");
  EXPECT_NE(respuesta(b).find("\"falta\":false"), std::string::npos);
  // A NULL modality turns modalidad_elegida false, and that alone is enough to raise falta.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET modalidad_atencion = NULL"), "");
  EXPECT_NE(respuesta(b).find("\"falta\":true"), std::string::npos);
}

// Without its table, the cliente_por_qr query can't run. The outcome must be an error that names
// the table, not a list with that fact set to false, which would look like a restaurant with no
// customers yet.
TEST(PuestaEnMarcha, UnaLecturaQueFallaNoContestaNada) {
  BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("DROP TABLE comensales"), "");
  auto h = hechos_puesta_en_marcha(b.ruta());
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  EXPECT_NE(h.error().mensaje.find("comensales"), std::string::npos) << h.error().mensaje;
}

TEST(PuestaEnMarcha, TextoDeConfiguracion) {
  nucleo::FilaPy f;
  // The leading U+2003 is a space outside ASCII, so this checks that trimming covers Unicode
  // spaces while leaving the inner ones alone.
  f.poner("a", nucleo::ValorSql::texto("\u2003 Lo de Ana \n"));
  // A number isn't converted: 5 gives "", not "5".
  f.poner("b", nucleo::ValorSql::entero(5));
  f.poner("c", nucleo::ValorSql::nulo());
  EXPECT_EQ(texto_de_configuracion(f, "a"), "Lo de Ana");
  EXPECT_EQ(texto_de_configuracion(f, "b"), "");
  EXPECT_EQ(texto_de_configuracion(f, "c"), "");
  // This column was not put in the row, and it reads like a NULL one.
  EXPECT_EQ(texto_de_configuracion(f, "falta"), "");
}

}  // namespace
}  // namespace servidor::gestion
