/*
 * Checks the loss analysis twice: its exact arithmetic on fractions read from text, and the whole
 * check on histories written by SQL into a test database. In the fixture, punto writes one count
 * line with its session and movement, mover writes the sales and returns between counts, and
 * puntos chains both into a regular history. Tests then call revisar, which goes through the
 * database path as production callers do, and read back what was stored with alertas. Points must
 * be dated in ascending order, because the history is sorted by date and the intervals follow from
 * it.
 */
#include "nucleo/diferencia_conteo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/fraccion.h"

namespace nucleo::diferencia_conteo {
namespace {

using rutas::apoyo::BaseDePrueba;

// Reads "numerator/denominator". The slash is required: without one, npos + 1 wraps to 0 and both
// halves take the whole text, so "3" would read as 3/3.
FraccionPy leer_fraccion(const std::string& t) {
  const auto barra = t.find('/');
  return *puro::fraccion::nueva(puro::Entero(t.substr(0, barra)), puro::Entero(t.substr(barra + 1)));
}

// The expected texts are in lowest terms: 200'000 over 20'000'000 is compared as "1/100".
std::string texto(const FraccionPy& f) { return f.numerador.str() + "/" + f.denominador.str(); }

// The median and the percentage text against CPython's statistics.median
// on fractions and exact half-up rounding.
TEST(DiferenciaConteo, MedianaYPorcentajeComoCPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/diferencia_conteo.tsv");
  // Keeps a truncated case file from passing with hardly a comparison made.
  ASSERT_GT(casos.size(), 60u);
  for (const auto& c : casos) {
    std::vector<FraccionPy> razones;
    // Cuts the first column at its spaces, with j at the end of the current piece. For "1/2 1/3"
    // the pieces are [0, 3) and [4, 7); the last one has no space after it, so j falls back to the
    // size and the loop ends.
    for (std::size_t i = 0, j; i < c[0].size(); i = j + 1) {
      j = c[0].find(' ', i);
      if (j == std::string::npos) j = c[0].size();
      razones.push_back(leer_fraccion(c[0].substr(i, j - i)));
    }
    const FraccionPy m = mediana(razones);
    EXPECT_EQ(texto(m), c[1]) << c[0];
    EXPECT_EQ(porcentaje_texto(m), c[2]) << c[0];
  }
}

// Both limits are strict. 8/100 against a median of 4/100 is exactly double and passes as normal;
// 5/100 is well above twice 1/100 but not above 5 %; 51/1000 clears both limits when the median is
// 0.
TEST(DiferenciaConteo, LaDecisionExigeSuperarElDobleYCincoPorCiento) {
  struct Caso {
    const char* razon;
    const char* mediana;
    bool anomala;
  } casos[] = {
      {"6/100", "2/100", true},  {"5/100", "1/100", false}, {"8/100", "4/100", false},
      {"1/10", "1/20", false},   {"51/1000", "0/1", true},  {"1/20", "0/1", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(supera_lo_habitual(leer_fraccion(c.razon), leer_fraccion(c.mediana)), c.anomala)
        << c.razon << " " << c.mediana;
}

// One ingredient in kg (Harina) and the history the tests write: each
// point is a line of an approved count with its movement; sales between.
class Historia : public ::testing::Test {
 protected:
  void SetUp() override {
    // Harina is in kg while quantities are stored in mg, so 2'500'000 reads as "2,5 kg". Sal is
    // there to show that another ingredient's movements stay out.
    ASSERT_EQ(base.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', "
                            "x'00', x'00');"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                            "(1, 'Harina', 'harina', 'kg'), (2, 'Sal', 'sal', 'g')"),
              "");
  }
  // The approved count line at `fecha` whose movement is `movimiento`
  // (none: no movement); its id.
  int64_t punto(const std::string& fecha, std::optional<int64_t> movimiento, const char* que_paso = nullptr,
                int64_t ingrediente = 1) {
    const std::string s = std::to_string(++sesiones);
    std::string sql = "INSERT INTO conteos_sesion (id, id_usuario_conteo, estado) VALUES (" + s + ", 1, 'aprobada');";
    std::string mov = "NULL";
    if (movimiento) {
      // The type is 'merma' even for a positive quantity; the sign is what tells a loss from a
      // surplus. Being neither a sale nor a return, this row adds nothing to the interval's
      // consumption.
      sql += "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (" +
             std::to_string(ingrediente) + ", 'merma', " + std::to_string(*movimiento) + ", '" + fecha + "');";
      // Evaluated when the line is inserted, right after the movement above, so it finds that
      // movement's id.
      mov = "(SELECT MAX(id) FROM movimientos_inventario)";
    }
    sql += "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_observada_base, "
           "cantidad_aprobada_base, stock_teorico_base, stock_al_aplicar_base, id_movimiento, que_paso, "
           "motivo_ajuste) VALUES (" +
           s + ", " + std::to_string(ingrediente) + ", '" + fecha + "', 0, 0, 0, 0, " + mov + ", " +
           (que_paso ? "'" + std::string(que_paso) + "'" : "NULL") + ", 'x')";
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and this function has
    // to return an id.
    EXPECT_EQ(base.ejecutar(sql), "");
    return std::stoll(base.celda("SELECT MAX(id) FROM conteos_linea"));
  }
  void mover(const std::string& fecha, const char* tipo, int64_t cantidad, int64_t ingrediente = 1) {
    ASSERT_EQ(base.ejecutar("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (" +
                            std::to_string(ingrediente) + ", '" + tipo + "', " + std::to_string(cantidad) + ", '" +
                            fecha + "')"),
              "");
  }
  // The zero padding makes the order of the texts the order of the days; without it "10" would
  // sort before "3".
  static std::string dia(int d) { return "2026-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + " 12:00:00"; }
  // Points on days 1, 3, 5...: before each after the first, 20 kg sold and
  // the loss given (mg).
  std::vector<int64_t> puntos(std::vector<int64_t> perdidas) {
    // The first point has no movement and only opens the history. Loss i is sold for on day 2i + 2
    // and counted on day 2i + 3, so ids[i + 1] belongs to perdidas[i] and the next free day is 2n
    // + 2.
    std::vector<int64_t> ids{punto(dia(1), std::nullopt)};
    for (std::size_t i = 0; i < perdidas.size(); ++i) {
      mover(dia(2 * static_cast<int>(i) + 2), "venta", -20'000'000);
      ids.push_back(punto(dia(2 * static_cast<int>(i) + 3), -perdidas[i]));
    }
    return ids;
  }
  std::optional<DiferenciaConteo> revisar(int64_t id_linea) {
    auto r = revisar_faltante_de_linea(base.ruta(), id_linea);
    // An error is recorded as a test failure here, so an empty result in a passing test means that
    // the check ran and found no point to judge.
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::nullopt;
  }
  std::string alertas() {
    // Without rows group_concat yields NULL, which celda gives as "None". A NULL in one of the
    // joined columns would turn that row's text into NULL and drop it from the result.
    return base.celda("SELECT group_concat(senal || '|' || id_entidad || '|' || esperado || '|' || real || '|' || "
                      "residual || '|' || z || '|' || detalle, '\n') FROM alertas_anomalia");
  }

  BaseDePrueba base;
  int sesiones = 0;
};

TEST_F(Historia, UnaPerdidaInusualDejaSuAlertaConLaFrase) {
  // The earlier shares are 1/20 three times, so the median is 5 %. The last one is 2.5/20 = 12.5
  // %, above both 10 % and 5 %. In the stored row the last 2.5 is the ratio 12.5/5, and the one
  // before it is the loss in kg.
  const auto ids = puntos({1'000'000, 1'000'000, 1'000'000, 2'500'000});
  const auto d = revisar(ids.back());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->anomala);
  EXPECT_EQ(d->muestras, 3);
  EXPECT_EQ(d->faltante, 2'500'000);
  EXPECT_EQ(d->consumo, 20'000'000);
  EXPECT_EQ(alertas(),
            "merma|1|5.0|12.5|2.5|2.5|{\"faltante\":\"2,5 kg\",\"habitual\":\"5\",\"id_linea\":" +
                std::to_string(ids.back()) + ",\"id_sesion\":5,\"ingrediente\":\"Harina\",\"porcentaje\":\"12,5\","
                "\"texto\":\"Faltan 2,5 kg de Harina sin explicar: el 12,5 % de lo que se usó desde el último conteo. "
                "Lo habitual es 5 %.\"}");
}

TEST_F(Historia, SinTresRazonesPreviasNoHayAlerta) {
  // The last share is 9/20 = 45 %, yet two earlier shares are too few for a median, and without
  // one nothing is called anomalous here.
  const auto ids = puntos({1'000'000, 1'000'000, 9'000'000});
  const auto d = revisar(ids.back());
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->anomala);
  EXPECT_FALSE(d->mediana);
  EXPECT_EQ(d->muestras, 2);
  // The first point has no interval, whatever its loss.
  const auto primero = revisar(ids.front());
  ASSERT_TRUE(primero);
  EXPECT_FALSE(primero->tiene_intervalo);
  EXPECT_EQ(alertas(), "None");
}

TEST_F(Historia, SoloSeUsanLasSeisRazonesMasNuevas) {
  // Nine earlier shares: three old ones of 50 % would lift the median.
  const auto ids = puntos({10'000'000, 10'000'000, 10'000'000, 200'000, 200'000, 200'000, 200'000, 200'000,
                           200'000, 2'000'000});
  const auto d = revisar(ids.back());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->muestras, 6);
  // The recent shares are 200'000 / 20'000'000 = 1/100. The judged one is 2'000'000 / 20'000'000 =
  // 1/10, above both 2/100 and 5/100.
  EXPECT_EQ(texto(*d->mediana), "1/100");
  EXPECT_TRUE(d->anomala);
}

TEST_F(Historia, LosIntervalosSinConsumoSeSaltean) {
  // Positions 1, 2 and 4 sold; position 3 had nothing sold; position 5 is
  // judged on the shares of 4, 2 and 1.
  std::vector<int64_t> ids{punto(dia(1), std::nullopt)};
  mover(dia(2), "venta", -20'000'000);
  ids.push_back(punto(dia(3), -1'000'000));
  mover(dia(4), "venta", -20'000'000);
  ids.push_back(punto(dia(5), -2'000'000));
  ids.push_back(punto(dia(7), -9'000'000));
  mover(dia(8), "venta", -10'000'000);
  // A return of zero leaves the 10 kg sold as the interval's consumption, so its share is 0.3/10 =
  // 3/100.
  mover(dia(8), "devolucion", 0);
  ids.push_back(punto(dia(9), -300'000));
  mover(dia(10), "venta", -10'000'000);
  ids.push_back(punto(dia(11), -3'000'000));
  const auto d = revisar(ids.back());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->muestras, 3);
  EXPECT_EQ(texto(*d->mediana), "1/20");  // 3/100, 1/20, 1/10
  EXPECT_EQ(texto(*d->razon), "3/10");
  EXPECT_TRUE(d->anomala);
}

TEST_F(Historia, UnaPerdidaSinNadaUsadoEsAnomalaYLoDice) {
  // Three shares of 0 give a median of 0, which is enough history to judge the next point.
  const auto ids = puntos({0, 0, 0});
  mover(dia(8), "venta", -5'000'000);
  mover(dia(8), "devolucion", 5'000'000);  // a sale and its return: nothing used
  const int64_t ultimo = punto(dia(9), -1'500'000);
  const auto d = revisar(ultimo);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->anomala);
  EXPECT_EQ(d->consumo, 0);
  // Consumption of 0 allows no division, so the share stays empty: the stored percentage is null,
  // and the sentence says that nothing was used.
  EXPECT_FALSE(d->razon);
  EXPECT_EQ(alertas(),
            "merma|1|0.0|0.0|1.5|0.0|{\"faltante\":\"1,5 kg\",\"habitual\":\"0\",\"id_linea\":" + std::to_string(ultimo) +
                ",\"id_sesion\":5,\"ingrediente\":\"Harina\",\"porcentaje\":null,\"texto\":\"Faltan 1,5 kg de Harina "
                "sin explicar, y desde el último conteo no se usó nada.\"}");
  (void)ids;
}

TEST_F(Historia, LasPerdidasExplicadasOQueSubenNoFaltan) {
  // Three shares of 1/20. The explained point adds a 0, and the median of 0, 1/20, 1/20, 1/20 is
  // the mean of the middle two, still 1/20.
  const auto ids = puntos({1'000'000, 1'000'000, 1'000'000});
  mover(dia(8), "venta", -20'000'000);
  const int64_t explicada = punto(dia(9), -9'000'000, "perdida");
  mover(dia(10), "venta", -20'000'000);
  const int64_t sobra = punto(dia(11), 9'000'000);
  for (int64_t id : {explicada, sobra}) {
    const auto d = revisar(id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->faltante, 0);
    EXPECT_FALSE(d->anomala);
  }
  // The explained point's interval still counts, with a share of 0.
  const auto d = revisar(sobra);
  EXPECT_EQ(texto(*d->mediana), "1/20");
  EXPECT_EQ(d->muestras, 4);
  (void)ids;
}

TEST_F(Historia, LosMovimientosDelBordeVanAlIntervaloQueTerminaAhi) {
  const int64_t a = punto(dia(1), std::nullopt);
  const int64_t b = punto(dia(3), std::nullopt);
  // The interval is open at its start and closed at its end: the 7 sold at a's time fall outside,
  // the 5 at b's time fall inside, and the 1 belongs to Sal.
  mover(dia(1), "venta", -7);  // at a's time: before a
  mover(dia(3), "venta", -5);  // at b's time: b's interval
  mover(dia(3), "venta", -1, 2);
  auto s = abrir_conexion(base.ruta());
  auto historia = lineas_aprobadas(s->conexion, 1);
  ASSERT_TRUE(historia);
  ASSERT_EQ(historia->size(), 2u);
  EXPECT_EQ((*historia)[0].id, a);
  EXPECT_EQ((*historia)[1].id, b);
  auto i = intervalo(s->conexion, 1, *historia, 1);
  ASSERT_TRUE(i && *i);
  EXPECT_EQ((*i)->consumo, 5);
  ASSERT_TRUE((*i)->razon);  // no loss over 5 mg used: a share of 0
  EXPECT_EQ(texto(*(*i)->razon), "0/1");
}

TEST_F(Historia, UnaLineaQueNoEstaEnLaHistoriaNoSeJuzga) {
  // The line has an approved quantity and a count time, so the rejected session alone keeps it out
  // of the history.
  ASSERT_EQ(base.ejecutar("INSERT INTO conteos_sesion (id, id_usuario_conteo, estado) VALUES (90, 1, 'rechazada');"
                          "INSERT INTO conteos_linea (id, id_sesion, id_ingrediente, fecha_conteo, "
                          "cantidad_observada_base, cantidad_aprobada_base) VALUES (900, 90, 1, '2026-01-01', 1, 1)"),
            "");
  EXPECT_FALSE(revisar(900));
  // No line has this id; that too gives an empty result and not an error.
  EXPECT_FALSE(revisar(901));
}

}  // namespace
}  // namespace nucleo::diferencia_conteo
