/*
 * Checks the settings record against real temporary databases, and the helpers for trigger lists
 * and request values mostly on values built in memory. The database tests change the seeded table
 * through SQL first and then load it through the public functions, so the generated query, the
 * session and the fallback are exercised together. Each of them builds its own BaseDePrueba, so no
 * test depends on another's changes.
 */
#include "caja/configuracion/ajustes.h"

#include <gtest/gtest.h>

#include "caja/configuracion/apoyo_pruebas.h"

namespace caja::configuracion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::ValorPy;

std::vector<std::string> claves(const ConfiguracionLocal& c) {
  std::vector<std::string> r;
  for (const auto& [k, v] : c.entradas) r.push_back(k);
  return r;
}

TEST(Ajustes, SinFilaLosValoresDeRespaldo) {
  apoyo::BaseDePrueba b;
  // Removes the row a new database starts with, which is what sends the read to the fallback
  // record.
  ASSERT_EQ(b.ejecutar("DELETE FROM configuracion_local"), "");
  auto c = cargar_configuracion(b.ruta());
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, configuracion_por_defecto());
  EXPECT_EQ(c->entradas.size(), 20u);
  EXPECT_EQ(c->celda("minutos_mesa_vacia"), ValorSql::entero(10));
  EXPECT_EQ(c->celda("moneda"), ValorSql::texto("PYG"));
  EXPECT_EQ(c->celda("ruido_factor"), ValorSql::real(2.0));
  EXPECT_EQ(claves(*c).front(), "nombre_local");
  EXPECT_EQ(claves(*c).back(), "ruido_factor");
}

TEST(Ajustes, LaFilaComoEsta) {
  apoyo::BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET taxa_servicio_porcentaje = 1, nombre_local = 'Lo de Ña Eva', "
                       "modalidad_atencion = 'mesa'"),
            "");
  auto c = cargar_configuracion_externa(b.ruta());
  ASSERT_TRUE(c);
  // Only the keys are compared, since the values differ: a row that was read must list its columns
  // in the order of the fallback record.
  EXPECT_EQ(claves(*c), claves(configuracion_por_defecto()));
  EXPECT_EQ(c->celda("taxa_servicio_porcentaje"), ValorSql::real(1.0));  // the column's REAL affinity
  EXPECT_EQ(c->celda("nombre_local"), ValorSql::texto("Lo de Ña Eva"));
  EXPECT_EQ(c->celda("backup_dir"), ValorSql::nulo());  // NULL stays NULL, no fallback
  EXPECT_EQ(c->celda("minutos_mesa_vacia"), ValorSql::entero(10));  // the seed row's, not the column default
  EXPECT_EQ(c->celda("modalidad_atencion"), ValorSql::texto("mesa"));
}

TEST(Ajustes, UnaBaseDanada) {
  apoyo::BaseDePrueba b;
  // The query names every key, so a dropped column makes it fail. The error must come through and
  // not be covered by the fallback values, which are for a missing row only.
  ASSERT_EQ(b.ejecutar("ALTER TABLE configuracion_local DROP COLUMN ruido_factor"), "");
  auto c = cargar_configuracion(b.ruta());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), ErrorNegocio::Interno("no such column: ruido_factor"));
}

TEST(Ajustes, DisparadoresDeBackup) {
  // The cases fix the matching rules: blanks and tabs around a piece are ignored, "Inicio" fails
  // because case counts, and "inicio_x" fails because the whole piece must match.
  struct Caso {
    const char* lista;
    bool inicio, cierre;
  } casos[] = {
      {" inicio , cierre_caja ", true, true},
      {"inicio,cierre_caja", true, true},
      {"Inicio", false, false},
      {"", false, false},
      {",,cierre_caja\t,", false, true},
      {"inicio_x", false, false},
  };
  for (const auto& c : casos) {
    ConfiguracionLocal conf = configuracion_por_defecto();
    conf.poner("backup_disparadores", ValorSql::texto(c.lista));
    EXPECT_EQ(disparador_en_lista(conf, "inicio"), c.inicio) << c.lista;
    EXPECT_EQ(disparador_en_lista(conf, "cierre_caja"), c.cierre) << c.lista;
  }
  // A number in the cell is read as an empty list, whose single empty piece does not match even an
  // empty name.
  ConfiguracionLocal sin_texto = configuracion_por_defecto();
  sin_texto.poner("backup_disparadores", ValorSql::entero(1));
  EXPECT_FALSE(disparador_en_lista(sin_texto, ""));

  apoyo::BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET backup_disparadores = 'cierre_caja'"), "");
  // valor_o is given the opposite of the expected answer, so a read that fails also fails the
  // check.
  EXPECT_EQ(disparador_de_backup_activo(b.ruta(), "cierre_caja").valor_o(false), true);
  EXPECT_EQ(disparador_de_backup_activo(b.ruta(), "inicio").valor_o(true), false);
}

TEST(Ajustes, TextoOVacio) {
  // Every falsy kind gives "". The "x" passed to valor_o would show up if one of them returned an
  // error.
  for (const ValorPy& v : {ValorPy::None(), ValorPy::Bool(false), ValorPy::Int(0), ValorPy::Float(0.0),
                           ValorPy::List(), ValorPy::Dict(), ValorPy::Str("")})
    EXPECT_EQ(texto_o_vacio(v).valor_o("x"), "") << v;
  // U+3000, the ideographic space, is stripped too, as Python's strip does.
  EXPECT_EQ(texto_o_vacio(ValorPy::Str("\u3000 caja\n")).valor_o(""), "caja");
  // Truthy values that are not text: the error must carry Python's type name, so true is reported
  // as "bool" and not "int".
  const std::pair<ValorPy, const char*> errores[] = {
      {ValorPy::Int(5), "int"}, {ValorPy::Bool(true), "bool"}, {ValorPy::Float(0.5), "float"},
      {ValorPy::List({ValorPy::None()}), "list"}, {ValorPy::Dict({{"a", ValorPy::None()}}), "dict"}};
  for (const auto& [v, tipo] : errores)
    EXPECT_EQ(texto_o_vacio(v).error(),
              ErrorNegocio::Interno(std::string("AttributeError: '") + tipo + "' object has no attribute 'strip'"));
}

TEST(Ajustes, CamposDelCuerpo) {
  puro::DictPy cuerpo = {{"a", ValorPy::Int(1)}, {"b", ValorPy::Int(2)}};
  reemplazar_campo(cuerpo, "b", ValorPy::Str("x"));
  // No entry has the key "c", so the body must stay at two entries: replacing never inserts.
  reemplazar_campo(cuerpo, "c", ValorPy::Str("y"));
  EXPECT_EQ(cuerpo, (puro::DictPy{{"a", ValorPy::Int(1)}, {"b", ValorPy::Str("x")}}));
  EXPECT_EQ(*buscar_campo(cuerpo, "a"), ValorPy::Int(1));
  EXPECT_EQ(buscar_campo(cuerpo, "c"), nullptr);
}

}  // namespace
}  // namespace caja::configuracion
