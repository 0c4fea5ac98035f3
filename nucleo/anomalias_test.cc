/*
 * Runs the signals against freshly built databases and judges two things: the answer, flattened to
 * JSON text, and the rows left in the tables. A baseline is either warmed up through six
 * observations or written straight into its table when a test needs a mean, variance or count that
 * equal residuals cannot give. The next observation then shows whether it alerts, which leaves the
 * baseline alone, or folds in, which raises n_obs. Later tests go through the observers of
 * discounts, cash and cancellations, and then through resolving and listing alerts. Within a test
 * the steps share one database, so alert ids and baselines depend on their order.
 */
#include "nucleo/anomalias.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nucleo/api.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "pruebas/apoyo.h"
#include "puro/pyrepr.h"

namespace nucleo::anomalias {
namespace {

using puro::Entero;
using rutas::apoyo::BaseDePrueba;

// Answer or error as one comparable string. An error comes out in angle brackets, so it cannot
// pass for an answer. Expected strings have to list their keys alphabetically, which is not the
// order the header shows.
std::string texto(const Res<ValorRespuesta>& r) {
  if (!r) return "<" + forma_diagnostica(r.error()) + ">";
  auto t = serializar_json(*r);
  if (!t) return "<sin JSON>";
  // Drops the last character of the serialized text, which the expected strings do not carry.
  return t->substr(0, t->size() - 1);
}

// Makes an exact integer where a plain literal such as 5.0 is a float. The difference is visible
// in the answers: an amount of entero(0) prints as 0, an amount of 0.0 as 0.0.
NumeroPy entero(int64_t n) { return Entero(n); }

// The baseline row of a key as "media var n" (Python's str() of each
// cell), or "<none>".
std::string base_de(const BaseDePrueba& b, const std::string& senal, int64_t entidad) {
  auto s = abrir_conexion(b.ruta());
  if (!s) return "<" + s.error().mensaje + ">";
  // The query leaves the context out of the key, so this helper suits tests that keep a single
  // context per signal and entity.
  auto f = leer_una_fila(s->conexion,
                         "SELECT ewma_media, ewma_var, n_obs FROM linea_base_anomalia WHERE senal = ? AND id_entidad = ?",
                         {ValorSql::texto(senal), ValorSql::entero(entidad)});
  if (!f) return "<" + f.error().mensaje + ">";
  if (!*f) return "<none>";
  std::string r;
  for (const auto& [nombre, celda] : (*f)->entradas) r += (r.empty() ? "" : " ") + str_de_celda(celda);
  return r;
}

// The rows of a table as one string, for before and after comparisons. quote() keeps text,
// integers, floats and NULL apart and stops a NULL cell from turning the whole concatenation into
// NULL. The update time is included, so even a rewrite with equal numbers can show.
std::string fila_entera(const BaseDePrueba& b, const std::string& tabla) {
  return b.celda("SELECT group_concat(quote(id) || '|' || quote(senal) || '|' || quote(id_entidad) || '|' || "
                 "quote(ewma_media) || '|' || quote(ewma_var) || '|' || quote(n_obs) || '|' || quote(actualizado)) "
                 "FROM " + tabla);
}

// Six equal residuals of `r` for the key, as the caja observer takes them.
void calentar(const BaseDePrueba& b, const std::string& senal, int64_t entidad, double r) {
  // With expected 0.0 the residual is r itself, so the key ends with mean r, variance 0 and n_obs
  // 6, and the caller's next observation is the first one tested. ASSERT_EQ needs a function that
  // returns void.
  for (int i = 1; i <= 6; ++i) {
    auto a = observar_senal(b.ruta(), senal, entidad, 0.0, r, "", 1.0, std::nullopt);
    ASSERT_EQ(texto(a), "{\"alerta\":false,\"motivo\":\"warmup\",\"n_obs\":" + std::to_string(i) +
                            ",\"residual\":" + puro::pyrepr::repr_float(r) + ",\"z\":0.0}");
  }
}

TEST(Anomalias, RestarYLeerCeldasComoPython) {
  // 2^1100 lies beyond the largest double (just under 2^1024). Subtracting two such integers must
  // therefore stay in integers to give 7, while mixing one with 0.5 forces the float conversion
  // that fails.
  const Entero grande = Entero(1) << 1100;
  EXPECT_EQ(std::get<Entero>(*restar_numeros_py(grande + 7, grande)), Entero(7));
  EXPECT_EQ(std::get<double>(*restar_numeros_py(entero(3), 0.5)), 2.5);
  EXPECT_EQ(restar_numeros_py(grande, 0.5).error(), ErrorNegocio::FueraDeRango());

  EXPECT_EQ(std::get<Entero>(*columna_a_numero(ValorSql::entero(-4))), Entero(-4));
  EXPECT_EQ(std::get<double>(*columna_a_numero(ValorSql::real(2.5))), 2.5);
  // Text is refused even when it looks like a number: "12" is not parsed.
  EXPECT_EQ(columna_a_numero(ValorSql::texto("12")).error(), ErrorNegocio::Interno("TypeError: Text(\"12\")"));
  EXPECT_EQ(columna_a_numero(ValorSql::nulo()).error(), ErrorNegocio::Interno("TypeError: Null"));
  // 2^53 + 1 has no double of its own. It lies halfway between two neighbours, and the tie goes to
  // the even one, 2^53.
  EXPECT_EQ(*columna_a_float(ValorSql::entero(9007199254740993)), 9007199254740992.0);
  EXPECT_EQ(columna_a_float(ValorSql::blob({1, 2})).error(), ErrorNegocio::Interno("REAL esperado: Blob([1, 2])"));
}

// The baseline grows through six observations, the seventh is tested: a
// deviation in the signal's direction alerts and leaves the baseline as it
// was, an equal one folds in with z 0.
TEST(Anomalias, CalentamientoYPrimeraPrueba) {
  struct Caso {
    std::string senal;
    double septimo;
    bool alerta;
  };
  // Caja, descuento and merma alert downwards, anulacion upwards. Six equal residuals leave a
  // variance of 0, so even half a unit is far past three deviations: descuento at 99.5 against a
  // mean of 100 already alerts.
  const std::vector<Caso> casos = {
      {"caja", 90.0, true},      {"caja", 110.0, false},      {"caja", 100.0, false},
      {"descuento", 99.5, true}, {"anulacion", 100.5, true},  {"anulacion", 99.0, false},
      {"anulacion", 100.0, false}, {"merma", 50.0, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.senal + " " + std::to_string(c.septimo));
    BaseDePrueba b;
    auto primera = observar_senal(b.ruta(), c.senal, 3, 0.0, 100.0, "", 1.0, std::nullopt);
    EXPECT_EQ(texto(primera), "{\"alerta\":false,\"motivo\":\"warmup\",\"n_obs\":1,\"residual\":100.0,\"z\":0.0}");
    EXPECT_EQ(base_de(b, c.senal, 3), "100.0 0.0 1");
    for (int i = 2; i <= 6; ++i) ASSERT_TRUE(observar_senal(b.ruta(), c.senal, 3, 0.0, 100.0, "", 1.0, std::nullopt));
    EXPECT_EQ(base_de(b, c.senal, 3), "100.0 0.0 6");
    const std::string antes = fila_entera(b, "linea_base_anomalia");

    auto r = observar_senal(b.ruta(), c.senal, 3, 0.0, c.septimo, "", 1.0, std::nullopt);
    ASSERT_TRUE(r) << texto(r);
    const std::string t = texto(r);
    if (c.alerta) {
      // Only the start is compared, since residual and z change with the case. The id is 1 because
      // every case has its own database.
      EXPECT_EQ(t.substr(0, 30), "{\"alerta\":true,\"id_alerta\":1,\"");
      // n_obs stays at 6 in an alert because the observation was not folded in; the other branch
      // expects 7.
      EXPECT_NE(t.find("\"monto_gs\":1.0,\"n_obs\":6,"), std::string::npos) << t;
      EXPECT_EQ(fila_entera(b, "linea_base_anomalia"), antes);
      EXPECT_EQ(b.celda("SELECT senal || ' ' || estado || ' ' || quote(detalle) FROM alertas_anomalia"),
                c.senal + " nueva NULL");
    } else {
      // With a variance of 0 the expected figures correspond to a deviation of 1e-9 instead of
      // zero: (110 - 100) / 1e-9 = 1e10 and (99 - 100) / 1e-9 = -1e9.
      const std::string z = c.septimo == 100.0  ? "0.0"
                            : c.septimo > 100.0 ? "10000000000.0"
                                                : "-1000000000.0";
      EXPECT_EQ(t, "{\"alerta\":false,\"n_obs\":7,\"residual\":" + puro::pyrepr::repr_float(c.septimo) +
                       ",\"z\":" + z + "}");
      EXPECT_EQ(b.celda("SELECT n_obs FROM linea_base_anomalia"), "7");
      EXPECT_EQ(b.celda("SELECT count(*) FROM alertas_anomalia"), "0");
    }
  }
}

// On a baseline of mean 0 and variance 1, z is the residual itself: the
// threshold is inclusive, the stored z unrounded, a negative amount never
// alerts and an amount of 0 can.
TEST(Anomalias, UmbralMontoYZGuardada) {
  struct Caso {
    std::string senal;
    double residual;
    NumeroPy monto;
    std::string respuesta;
    std::string z_guardada;  // "" without an alert
  };
  // The pair -3.0 and -2.999 shows that the threshold is applied before rounding: both answer z
  // -3.0, but only the first alerts. The NaN amount matters because every comparison with NaN is
  // false, so the guard must ask for an amount of at least 0; asking whether it is below 0 would
  // let NaN through.
  const std::vector<Caso> casos = {
      {"caja", -3.0, 1.0, "{\"alerta\":true,\"id_alerta\":1,\"monto_gs\":1.0,\"n_obs\":6,\"residual\":-3.0,\"z\":-3.0}", "-3.0"},
      {"caja", -2.999, 1.0, "{\"alerta\":false,\"n_obs\":7,\"residual\":-2.999,\"z\":-3.0}", ""},
      {"caja", -3.14159, entero(0),
       "{\"alerta\":true,\"id_alerta\":1,\"monto_gs\":0,\"n_obs\":6,\"residual\":-3.14159,\"z\":-3.14}", "-3.14159"},
      {"caja", -50.0, entero(-1), "{\"alerta\":false,\"n_obs\":7,\"residual\":-50.0,\"z\":-50.0}", ""},
      {"caja", -50.0, -0.5, "{\"alerta\":false,\"n_obs\":7,\"residual\":-50.0,\"z\":-50.0}", ""},
      {"caja", -50.0, std::nan(""), "{\"alerta\":false,\"n_obs\":7,\"residual\":-50.0,\"z\":-50.0}", ""},
      {"caja", 50.0, 1.0, "{\"alerta\":false,\"n_obs\":7,\"residual\":50.0,\"z\":50.0}", ""},
      {"anulacion", 3.0, 1.0, "{\"alerta\":true,\"id_alerta\":1,\"monto_gs\":1.0,\"n_obs\":6,\"residual\":3.0,\"z\":3.0}", "3.0"},
      {"anulacion", -9.0, 1.0, "{\"alerta\":false,\"n_obs\":7,\"residual\":-9.0,\"z\":-9.0}", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.senal + " " + std::to_string(c.residual));
    BaseDePrueba b;
    // Written directly because warming up with equal residuals would leave a variance of 0. With
    // mean 0 and variance 1, z = (residual - 0) / 1.
    ASSERT_EQ(b.ejecutar("INSERT INTO linea_base_anomalia (senal, id_entidad, ewma_media, ewma_var, n_obs) VALUES ('" +
                         c.senal + "', 1, 0.0, 1.0, 6)"),
              "");
    EXPECT_EQ(texto(observar_senal(b.ruta(), c.senal, 1, 0.0, c.residual, "", c.monto, std::nullopt)), c.respuesta);
    EXPECT_EQ(b.celda("SELECT z FROM alertas_anomalia"), c.z_guardada.empty() ? "<none>" : c.z_guardada);
  }
}

// The fold of every step against the same arithmetic run by CPython, bit
// for bit: the answer's z and the stored mean and variance.
TEST(Anomalias, SecuenciasComoCPython) {
  // One database serves the whole case file, so its rows are consecutive steps of each key and
  // their order matters.
  BaseDePrueba b;
  for (const auto& f : pruebas::leer_casos("nucleo/casos/anomalias.tsv")) {
    // The columns are signal, entity, residual, alert flag, z, n_obs, mean and variance. The count
    // comes before the mean in the file but last in base_de, hence the order 6, 7, 5 below.
    ASSERT_EQ(f.size(), 8u);
    const int64_t entidad = std::stoll(f[1]);
    const double x = std::strtod(f[2].c_str(), nullptr);
    // An amount of 0.0 still lets an alert happen, so the flag depends on the residuals alone.
    auto r = observar_senal(b.ruta(), f[0], entidad, 0.0, x, "", 0.0, std::nullopt);
    ASSERT_TRUE(r) << texto(r);
    const ValorRespuesta* alerta = nullptr;
    const ValorRespuesta* z = nullptr;
    // The pointers look into the dict held by r and are valid only while r lives.
    for (const auto& e : *r->si_dict()) {
      if (e.clave == "alerta") alerta = &e.valor;
      if (e.clave == "z") z = &e.valor;
    }
    ASSERT_TRUE(alerta && z);
    EXPECT_EQ(*alerta->si_bool(), f[3] == "1") << f[2];
    // Python's repr is the shortest text that reads back as the same float, so equal texts mean
    // equal values without any tolerance.
    EXPECT_EQ(puro::pyrepr::repr_float(*z->si_calculado()), f[4]) << f[2];
    EXPECT_EQ(base_de(b, f[0], entidad), f[6] + " " + f[7] + " " + f[5]) << f[2];
  }
}

TEST(Anomalias, SenalDesconocidaNoTocaNada) {
  pruebas::CarpetaTemporal t;
  // Signal names are case sensitive. The path names a database that does not exist, so getting the
  // name error rather than one about opening shows which check comes first.
  auto r = observar_senal(t / "no_existe.db", "Caja", 1, 0.0, 1.0, "", 1.0, std::nullopt);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("Señal desconocida: Caja"));
  EXPECT_FALSE(std::filesystem::exists(t / "no_existe.db"));
}

// A failed evaluation rolls back; an integer beyond the float range is
// refused before anything is written.
TEST(Anomalias, FallasNoEscriben) {
  BaseDePrueba b;
  // Each entity is set up for a different failure: 1 has a mean that is text, which SQLite keeps
  // as text even in a REAL column because it does not read as a number; 4 has the largest 64-bit
  // count. Entity 4 is later given residual 5, exactly its mean, so it does not alert and has to
  // be folded, which needs a count one higher.
  ASSERT_EQ(b.ejecutar("INSERT INTO linea_base_anomalia (senal, id_entidad, ewma_media, ewma_var, n_obs) VALUES "
                       "('caja', 1, 'x', 0.0, 6), ('caja', 2, 5.0, 0.0, 6), ('caja', 4, 5.0, 0.0, 9223372036854775807)"),
            "");
  const std::string antes = fila_entera(b, "linea_base_anomalia");
  EXPECT_EQ(observar_caja(b.ruta(), 1, entero(10), entero(4)).error(),
            ErrorNegocio::Interno("REAL esperado: Text(\"x\")"));
  const NumeroPy enorme = Entero(1) << 1030;
  // The exact difference 4 - 2^1030 can be formed as an integer but has no float to be compared
  // with the mean of 5.0.
  EXPECT_EQ(observar_caja(b.ruta(), 2, enorme, entero(4)).error(), ErrorNegocio::FueraDeRango());
  // A first observation binds its residual: beyond 64 bits it is refused.
  EXPECT_EQ(observar_caja(b.ruta(), 3, Entero(1) << 70, entero(0)).error(), ErrorNegocio::FueraDeRango());
  // A count at the top of 64 bits cannot grow.
  EXPECT_EQ(observar_caja(b.ruta(), 4, entero(0), entero(5)).error(), ErrorNegocio::FueraDeRango());
  // Equal text also proves that entity 3, which had no row before, did not gain one.
  EXPECT_EQ(fila_entera(b, "linea_base_anomalia"), antes);
}

// The cash observer: integers stay exact, a surplus puts 0.0 at stake.
TEST(Anomalias, Caja) {
  BaseDePrueba b;
  calentar(b, "caja", 9, 10.0);
  // 95 - 100 = -5 against a mean of 10 gives (-5 - 10) / 1e-9 = -1.5e10. The amount at stake is
  // the missing cash, 5, still an integer.
  auto faltante = observar_caja(b.ruta(), 9, entero(100), entero(95));
  EXPECT_EQ(texto(faltante), "{\"alerta\":true,\"id_alerta\":1,\"monto_gs\":5,\"n_obs\":6,\"residual\":-5,\"z\":-15000000000.0}");
  // A surplus can alert too, since the residual is judged against the entity's usual one and not
  // against zero: 5 is below the mean of 10. n_obs is still 6 because the first alert was not
  // folded in.
  auto sobrante = observar_caja(b.ruta(), 9, entero(100), entero(105));
  EXPECT_EQ(texto(sobrante), "{\"alerta\":true,\"id_alerta\":2,\"monto_gs\":0.0,\"n_obs\":6,\"residual\":5,\"z\":-5000000000.0}");
  // The table gives back floats where the answer kept integers: 100 went in and 100.0 is read.
  EXPECT_EQ(b.celda("SELECT group_concat(quote(esperado) || ' ' || quote(real) || ' ' || quote(monto_gs), '; ') "
                    "FROM alertas_anomalia"),
            "100.0 95.0 5.0; 100.0 105.0 0.0");
}

TEST(Anomalias, PrecioListaYDescuento) {
  BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("PRAGMA foreign_keys = OFF; "
                       "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (5, 'Pizza', 20000), "
                       "(6, 'Flan', 7500); "
                       "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, "
                       "precio_cobrado, precio_lista) VALUES (17, 1, 5, 1000, 'unidad', 15000, 15000), "
                       "(18, 1, 5, 1000, 'unidad', 15000, 15000), (19, 1, 5, 1000, 'unidad', 15000, NULL), "
                       "(20, 1, 5, 1000, 'unidad', 15000, 15000); "
                       "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario) VALUES "
                       "(17, 'aplicar', 1000, 1), (17, 'modificar', 3000, 1), "
                       "(18, 'aplicar', 1000, 1), (18, 'eliminar', 1000, 1), (19, 'aplicar', 500, 1)"),
            "");
  auto par = [&](std::optional<int64_t> linea, int64_t producto) -> std::string {
    auto r = precio_lista_y_descuento(b.ruta(), linea, producto);
    if (!r) return "<" + forma_diagnostica(r.error()) + ">";
    // Prints integers without a decimal point and floats with one, so a stored discount (3000) can
    // be told from the default for none (0.0).
    auto uno = [](const NumeroPy& n) {
      if (auto* e = std::get_if<Entero>(&n)) return e->str();
      return puro::pyrepr::repr_float(std::get<double>(n));
    };
    return uno(r->first) + " " + uno(r->second);
  };
  // The latest discount row replaces the earlier one: 3000, not 1000 + 3000.
  EXPECT_EQ(par(17, 5), "15000 3000");
  // A removal counts as no discount even though its own row carries an amount of 1000.
  EXPECT_EQ(par(18, 5), "15000 0.0");
  EXPECT_EQ(par(19, 5), "20000 0.0");   // no list price: the product's, its discounts not looked at
  EXPECT_EQ(par(20, 5), "15000 0.0");   // no discount row
  EXPECT_EQ(par(std::nullopt, 6), "7500 0.0");
  EXPECT_EQ(par(99, 5), "20000 0.0");
  EXPECT_EQ(par(99, 77), "<Valor(\"Producto inexistente\")>");
}

// The discount observer measures the line charged against its list price
// minus its discount; the alert carries the line's detail, and a line
// charged above what it should cost puts 0.0 at stake.
TEST(Anomalias, Descuento) {
  BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("PRAGMA foreign_keys = OFF; "
                       "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (5, 'Pizza', 20000); "
                       "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, "
                       "precio_cobrado, precio_lista) VALUES (17, 1, 5, 2000, 'unidad', 12000, 15000); "
                       "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario) VALUES "
                       "(17, 'aplicar', 3000, 1)"),
            "");
  // Charged exactly at list minus discount: residual and amount 0.
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(texto(observar_descuento(b.ruta(), 4, 5, 2.0, 12000, 17)),
              "{\"alerta\":false,\"motivo\":\"warmup\",\"n_obs\":" + std::to_string(i) + ",\"residual\":0.0,\"z\":0.0}");
  // Expected is (15000 - 3000) * 2 = 24000 and real is 11000 * 2 = 22000, so the residual is -2000
  // and the amount at stake 2000. Against mean 0 and variance 0, z is -2000 / 1e-9 = -2e12.
  auto bajo = observar_descuento(b.ruta(), 4, 5, 2.0, 11000, 17);
  EXPECT_EQ(texto(bajo),
            "{\"alerta\":true,\"id_alerta\":1,\"monto_gs\":2000.0,\"n_obs\":6,\"residual\":-2000.0,\"z\":-2000000000000.0}");
  // Without a line the product's sale price stands in with no discount: 20000 * 1.5 = 30000
  // expected, 18000 * 1.5 = 27000 charged.
  auto sin_linea = observar_descuento(b.ruta(), 4, 5, 1.5, 18000, std::nullopt);
  EXPECT_EQ(texto(sin_linea),
            "{\"alerta\":true,\"id_alerta\":2,\"monto_gs\":3000.0,\"n_obs\":6,\"residual\":-3000.0,\"z\":-3000000000000.0}");
  // The stored detail is compared as exact text, so its key order and the spaces after colons and
  // commas count, and a missing line is written as null.
  EXPECT_EQ(b.celda("SELECT group_concat(esperado || ' ' || real || ' ' || detalle, '; ') FROM alertas_anomalia"),
            "24000.0 22000.0 {\"id_producto\": 5, \"cantidad\": 2.0, \"id_detalle\": 17}; "
            "30000.0 27000.0 {\"id_producto\": 5, \"cantidad\": 1.5, \"id_detalle\": null}");

  // A mean above: a line charged above list minus discount still alerts
  // (z below), with 0.0 at stake.
  ASSERT_EQ(b.ejecutar("UPDATE linea_base_anomalia SET ewma_media = 5000.0"), "");
  // 12500 * 2 - 24000 = +1000, which is 4000 below the mean just set, so z is -4000 / 1e-9 =
  // -4e12.
  auto encima = observar_descuento(b.ruta(), 4, 5, 2.0, 12500, 17);
  EXPECT_EQ(texto(encima),
            "{\"alerta\":true,\"id_alerta\":3,\"monto_gs\":0.0,\"n_obs\":6,\"residual\":1000.0,\"z\":-4000000000000.0}");
  EXPECT_EQ(observar_descuento(b.ruta(), 4, 77, 1.0, 100, std::nullopt).error(),
            ErrorNegocio::Valor("Producto inexistente"));

  // The charge's entry drops each line's failure and goes on.
  const api::LineaCobrada lineas[] = {{77, 1.0, 100, std::nullopt}, {5, 2.0, 11000, 17}};
  // The first line names product 77, which does not exist, and fails; the second must still be
  // observed and brings the alerts from three to four.
  api::senales_descuento(b.ruta(), 4, lineas);
  EXPECT_EQ(b.celda("SELECT count(*) FROM alertas_anomalia"), "4");
}

// Only flagged entries are observed, with the context given; one entry's
// failure does not stop the next.
TEST(Anomalias, Anulaciones) {
  BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("INSERT INTO linea_base_anomalia (senal, id_entidad, contexto, ewma_media, ewma_var, n_obs) "
                       "VALUES ('anulacion', 1, 't1', 'x', 0.0, 6)"),
            "");
  // Entity 1 fails on its text mean, 2 is not flagged, and 3 comes after the failure and must
  // still get its first row, whose mean is its own amount, 2.0.
  const EntradaAnulacion entradas[] = {{1, true, 4.0}, {2, false, 3.0}, {3, true, 2.0}};
  observar_anulaciones(b.ruta(), entradas, "t1");
  EXPECT_EQ(b.celda("SELECT group_concat(id_entidad || ':' || contexto || ':' || ewma_media, ' ') FROM "
                    "(SELECT * FROM linea_base_anomalia ORDER BY id)"),
            "1:t1:x 3:t1:2.0");
  // This entry gives no context, so entity 3 gets a second baseline under '' beside the one under
  // 't1': the context is part of the key.
  api::senal_anulacion(b.ruta(), entradas);
  EXPECT_EQ(b.celda("SELECT count(*) FROM linea_base_anomalia WHERE contexto = '' AND id_entidad = 3"), "1");
}

TEST(Anomalias, Resolucion) {
  BaseDePrueba b;
  // Alert 1 has a baseline to fold into, 2 is a merma, 3 has a baseline but will be confirmed, and
  // 4 belongs to a key with no baseline.
  ASSERT_EQ(b.ejecutar(
                "INSERT INTO linea_base_anomalia (senal, id_entidad, ewma_media, ewma_var, n_obs) VALUES "
                "('caja', 1, 0.0, 0.0, 6), ('descuento', 1, 0.0, 0.0, 6); "
                "INSERT INTO alertas_anomalia (id, senal, id_entidad, esperado, real, residual, z, estado) VALUES "
                "(1, 'caja', 1, 0, 4, 4.0, 4e9, 'nueva'), (2, 'merma', 1, 0, 1, 1.0, -5, 'nueva'), "
                "(3, 'descuento', 1, 0, 1, 1.0, -5, 'nueva'), (4, 'anulacion', 8, 0, 1, 1.0, 9, 'nueva')"),
            "");
  using puro::ValorPy;
  auto resolver = [&](ValorPy id, ValorPy estado) { return texto(resolver_alerta(b.ruta(), id, estado)); };
  const ValorPy uno = ValorPy::Int(1);
  // The id 2^64 is itself out of range, so getting the state error shows that the state is checked
  // before the id.
  for (const ValorPy& malo : {ValorPy::Str("Confirmada"), ValorPy::Str("legítima"), ValorPy::Str("nueva"),
                              ValorPy::Int(1), ValorPy::None()})
    EXPECT_EQ(resolver(ValorPy::Int(Entero(1) << 64), malo), "<Valor(\"estado inválido\")>");
  // 2^63 is the first integer above the signed 64-bit range.
  EXPECT_EQ(resolver(ValorPy::Int(Entero(1) << 63), ValorPy::Str("confirmada")), "<FueraDeRango>");
  EXPECT_EQ(resolver(ValorPy::Int(99), ValorPy::Str("confirmada")), "<Valor(\"Alerta inexistente\")>");

  EXPECT_EQ(resolver(uno, ValorPy::Str("legitima")), "{\"base_actualizada\":true,\"estado\":\"legitima\",\"id_alerta\":1}");
  // Folding residual 4 into mean 0 and variance 0 matches a weight of one quarter for the new
  // value: mean 0.25 * 4 = 1, variance 0.75 * (0 + 0.25 * 4 * 4) = 3.
  EXPECT_EQ(base_de(b, "caja", 1), "1.0 3.0 7");
  EXPECT_EQ(resolver(uno, ValorPy::Str("descartada")), "<Valor(\"La alerta ya fue resuelta (legitima)\")>");
  // The refused second resolution must not fold the residual again.
  EXPECT_EQ(base_de(b, "caja", 1), "1.0 3.0 7");

  EXPECT_EQ(resolver(ValorPy::Int(2), ValorPy::Str("legitima")),
            "{\"base_actualizada\":false,\"estado\":\"legitima\",\"id_alerta\":2}");
  // For a merma the answer echoes the state asked for, "legitima", but the refusal afterwards
  // names it "Visto".
  EXPECT_EQ(resolver(ValorPy::Int(2), ValorPy::Str("legitima")), "<Valor(\"La alerta ya fue resuelta (Visto)\")>");
  EXPECT_EQ(resolver(ValorPy::Int(3), ValorPy::Str("confirmada")),
            "{\"base_actualizada\":false,\"estado\":\"confirmada\",\"id_alerta\":3}");
  // Confirming an alert means its residual was a real anomaly, so the baseline must not learn from
  // it.
  EXPECT_EQ(base_de(b, "descuento", 1), "0.0 0.0 6");
  EXPECT_EQ(resolver(ValorPy::Int(3), ValorPy::Str("confirmada")), "<Valor(\"La alerta ya fue resuelta (confirmada)\")>");
  // No baseline for the alert's key: nothing folded.
  EXPECT_EQ(resolver(ValorPy::Int(4), ValorPy::Str("legitima")),
            "{\"base_actualizada\":false,\"estado\":\"legitima\",\"id_alerta\":4}");
  EXPECT_EQ(base_de(b, "anulacion", 8), "<none>");

  // A residual that is no number fails the fold and rolls the state back.
  ASSERT_EQ(b.ejecutar("INSERT INTO alertas_anomalia (id, senal, id_entidad, esperado, real, residual, z) VALUES "
                       "(5, 'caja', 1, 0, 1, 'x', -5)"),
            "");
  // The caja baseline of entity 1 exists, so the fold is really attempted and fails on the
  // residual, not for want of a row.
  EXPECT_EQ(resolver_alerta(b.ruta(), ValorPy::Int(5), ValorPy::Str("legitima")).error(),
            ErrorNegocio::Interno("REAL esperado: Text(\"x\")"));
  EXPECT_EQ(b.celda("SELECT estado FROM alertas_anomalia WHERE id = 5"), "nueva");
}

// Only new alerts, newest first, every column.
TEST(Anomalias, ListaDeNuevas) {
  BaseDePrueba b;
  // Dates and ids are chosen so that newest first is the reverse of insertion order, with a
  // confirmed alert dated between the two new ones. Context and amount are left out of the insert
  // and appear in the answer as "" and 0.0, and the detail '{}' comes back as text, not as a
  // nested dict.
  ASSERT_EQ(b.ejecutar("INSERT INTO alertas_anomalia (id, senal, id_entidad, esperado, real, residual, z, estado, "
                       "detalle, fecha) VALUES "
                       "(1, 'caja', 1, 10, 4, -6, -7.5, 'nueva', NULL, '2026-01-02 10:00:00'), "
                       "(2, 'merma', 3, 1, 0.5, -0.5, -4, 'confirmada', 'd', '2026-01-03 10:00:00'), "
                       "(3, 'descuento', 2, 5, 4, -1, -3.25, 'nueva', '{}', '2026-01-04 09:00:00')"),
            "");
  EXPECT_EQ(texto(alertas_nuevas(b.ruta())),
            "[{\"contexto\":\"\",\"detalle\":\"{}\",\"esperado\":5.0,\"estado\":\"nueva\",\"fecha\":\"2026-01-04 "
            "09:00:00\",\"id\":3,\"id_entidad\":2,\"monto_gs\":0.0,\"real\":4.0,\"residual\":-1.0,\"senal\":\"descuento\","
            "\"z\":-3.25},{\"contexto\":\"\",\"detalle\":null,\"esperado\":10.0,\"estado\":\"nueva\",\"fecha\":"
            "\"2026-01-02 10:00:00\",\"id\":1,\"id_entidad\":1,\"monto_gs\":0.0,\"real\":4.0,\"residual\":-6.0,"
            "\"senal\":\"caja\",\"z\":-7.5}]");
}

}  // namespace
}  // namespace nucleo::anomalias
