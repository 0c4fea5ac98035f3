/*
 * Checks which rows the summary comparison lists, in which group and order, and how many it just
 * counts. Tests plant figure maps in a, b_ and ventanas and call resumir(), which hands
 * armar_resumen a measuring function that answers from those maps and logs the periods asked for
 * in medidos. The noise settings and ingredient names still come from the fixture's database, so a
 * test changes them through SQL before calling resumir() again. The last test plants no maps: it
 * stores sales and goes through resumen_comparado.
 */
#include "caja/comparacion/resumen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"

namespace caja::comparacion {
namespace {

using apoyo::de;
using apoyo::j;
using apoyo::junio_contra_mayo;
using nucleo::ValorRespuesta;

// Figures planted as Ints keep the differences exact and print in the JSON without a decimal
// point: 1000, not 1000.0.
NumeroExacto I(int64_t n) { return NumeroExacto::Int(n); }

// The summary over planted figure maps: A's, B's and the earlier windows'
// (the last of `ventanas` is the one next to B; windows before them have
// no charge and no figure), with the database only for the settings, the
// dishes, the prices and the ingredient names.
class Resumen : public apoyo::BaseDeJunio {
 protected:
  // The lambda takes a single period, which picks the overload of armar_resumen that measures one
  // by one. A and B are recognised by equality with the parameters; another period is looked up by
  // its distance to B.
  Res<ResultadoResumen> resumir() {
    // Emptied first so that medidos holds the periods of the latest call alone; a test may call
    // resumir() several times.
    medidos.clear();
    const ParametrosComparacion p = junio_contra_mayo();
    // Lists 52 windows whatever ruido_ventanas says, so the distance to B can be found for
    // settings up to that many.
    const auto todas = *ventanas_anteriores(p, 52);
    return armar_resumen(b.ruta(), p, [&](const std::filesystem::path&, const PeriodoComparado& periodo) {
      medidos.push_back(periodo);
      if (periodo == p.a) return Res<MedicionPeriodo>(a);
      if (periodo == p.b) return Res<MedicionPeriodo>(b_);
      // How many windows lie between this one and B.
      const auto antes_de_b = static_cast<size_t>(todas.end() - std::find(todas.begin(), todas.end(), periodo)) - 1;
      // With four planted windows, distance 0 takes ventanas[3], distance 3 takes ventanas[0] and
      // distance 4 gets an empty measurement. A period that is not among the 52 wraps round to the
      // largest size_t and ends here too.
      if (antes_de_b >= ventanas.size()) return Res<MedicionPeriodo>(MedicionPeriodo{});
      return Res<MedicionPeriodo>(ventanas[ventanas.size() - 1 - antes_de_b]);
    });
  }
  // The "clave" of each row of a group.
  static std::vector<std::string> claves(const ResultadoResumen& r, size_t grupo) {
    // grupo is an index into kGruposDelResumen: 0 observados, 1 estimaciones, 2 otras.
    std::vector<std::string> t;
    for (const ValorRespuesta& f : r.grupos.at(grupo).second) t.push_back(*de(f, "clave").si_texto());
    return t;
  }
  // Sets the flag beside the map that says the period had a charge. A default MedicionPeriodo
  // stands for a period without one, which, as B, removes the sales rows altogether.
  static MedicionPeriodo con_cobros(MapaDeCifras m) { return {std::move(m), true}; }

  // b is the fixture's database, so B's measurement is b_. Both measurements keep their values
  // between calls of resumir(), so a loop has to assign them again for each case.
  MedicionPeriodo a, b_;
  std::vector<MedicionPeriodo> ventanas;
  std::vector<PeriodoComparado> medidos;
};

// Nothing is planted, as the log is what matters. Comparing the whole vector fixes the order too
// (A, B, then the windows from oldest to newest) and would catch a period measured twice.
TEST_F(Resumen, MideAByYCadaVentanaUnaVezEnOrden) {
  ASSERT_TRUE(resumir());
  std::vector<PeriodoComparado> esperados{junio_contra_mayo().a, junio_contra_mayo().b};
  const auto ocho = ventanas_anteriores(junio_contra_mayo(), 8);
  esperados.insert(esperados.end(), ocho->begin(), ocho->end());
  EXPECT_EQ(medidos, esperados);

  // The next call reads the new settings: 2 + 12 = 14 periods. The last one measured is the window
  // next to B, which ends on 30 April.
  b.sql("UPDATE configuracion_local SET ruido_ventanas = 12, ruido_factor = 2.5");
  const auto r = resumir();
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(medidos.size(), 14u);
  EXPECT_EQ(medidos.back().hasta, (Fecha{2024, 4, 30}));
  EXPECT_EQ(j(de(r->regla, "factor")), "2.5");
  EXPECT_EQ(j(de(r->regla, "ventanas")), "12");
}

// 72 and 73 lie on either side of the threshold, and -73 shows that the size of the change counts,
// not its sign. The noise comes from the changes 20, -30 and 40: their mean is 10, the squared
// distances 100, 1600 and 900 add up to 2600, and the root of 2600 / 2 is 36.0555.
TEST_F(Resumen, LoQueNoSuperaElRuidoSoloSeCuenta) {
  // The sales of the last four windows: 100, 120, 90, 130, a noise of
  // 36.0555 and, with the factor 2, a threshold of 72.111.
  for (int64_t v : {100, 120, 90, 130}) ventanas.push_back(con_cobros({{"ventas", I(v)}, {"cobros", I(10)}}));
  const struct {
    int64_t dif;
    bool listada;
  } casos[] = {{72, false}, {73, true}, {-73, true}};
  for (const auto& c : casos) {
    a = con_cobros({{"ventas", I(1000 + c.dif)}, {"cobros", I(10)}});
    // B stays at 1000, so the expected percentage is 73 / 1000 = 0.073.
    b_ = con_cobros({{"ventas", I(1000)}, {"cobros", I(10)}});
    const auto r = resumir();
    ASSERT_TRUE(r) << r.error().mensaje;
    // The charges did not move (a noise of 0, a change of 0): counted too.
    EXPECT_EQ(r->dentro_del_ruido, c.listada ? 1 : 2) << c.dif;
    ASSERT_EQ(r->grupos.at(0).second.size(), c.listada ? 1u : 0u) << c.dif;
    if (!c.listada) continue;
    const ValorRespuesta& fila = r->grupos.at(0).second.at(0);
    EXPECT_EQ(j(fila), R"j({"clave": "ventas", "etiqueta": "Ventas del período", "grupo": "observados", "a": )j" +
                           std::to_string(1000 + c.dif) + R"j(, "b": 1000, "dif": )j" + std::to_string(c.dif) +
                           R"j(, "var_pct": )j" + (c.dif > 0 ? "0.073" : "-0.073") +
                           R"j(, "motivo_sin_pct": null, "unidad": "Gs.", "metodo": "observado", "fuente": )j"
                           R"j("ventas.total (sin propina, D109)", "impacto_gs": )j" + std::to_string(c.dif) +
                           R"j(, "ruido": 36.0555, "ventanas_con_datos": 4, "marca": null, "ver_en_detalle": )j"
                           R"j({"pestana": "ventas", "corte": "tiempo"}})j");
  }
}

// No case has history, so a row that can be compared is listed even with a change of 0, and
// dentro_del_ruido stays at 0 throughout.
TEST_F(Resumen, SinCobrosEnBLasVentasNoTienenConQueCompararse) {
  const MedicionPeriodo vendio = con_cobros({{"ventas", I(500)}, {"cobros", I(2)}, {"ticket", I(250)}});
  const struct {
    const char* caso;
    MedicionPeriodo a, b;
    std::vector<std::string> observados, otras;
  } casos[] = {
      // B without a charge: neither listed nor counted.
      {"sin cobros en B", vendio, {}, {}, {}},
      {"sin cobros en ninguno", {}, {}, {}, {}},
      // A without one reads 0 (its ticket has no difference).
      {"sin cobros en A", {}, vendio, {"ventas"}, {"cobros"}},
      // Nothing moved, and without history that is shown, marked.
      {"sin cambio ni historia", vendio, vendio, {"ventas"}, {"ticket", "cobros"}},
  };
  for (const auto& c : casos) {
    a = c.a;
    b_ = c.b;
    const auto r = resumir();
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(claves(*r, 0), c.observados) << c.caso;
    // The order is checked as well: ticket and cobros tie for lack of history, so they keep the
    // order they were built in.
    EXPECT_EQ(claves(*r, 2), c.otras) << c.caso;
    EXPECT_EQ(r->dentro_del_ruido, 0) << c.caso;
  }
  // A's missing charges read 0, so dif is 0 - 2 = -2. The noise is null rather than 0, since 0
  // would mean a figure measured as steady.
  a = {};
  b_ = vendio;
  const auto r = resumir();
  ASSERT_TRUE(r) << r.error().mensaje;
  const ValorRespuesta& cobros = r->grupos.at(2).second.at(0);
  EXPECT_EQ(j(de(cobros, "a")), "0");
  EXPECT_EQ(j(de(cobros, "dif")), "-2");
  EXPECT_EQ(j(de(cobros, "ruido")), "null");
  EXPECT_EQ(j(de(cobros, "ventanas_con_datos")), "0");
  EXPECT_EQ(j(de(cobros, "marca")), "\"sin historia para medir el ruido\"");
  EXPECT_EQ(j(de(cobros, "impacto_gs")), "null");
}

// In byte order "desvio:10" comes before "desvio:9". Both have an impact of 2000, so that order
// decides the tie; compared as numbers, 9 would come first.
TEST_F(Resumen, DesviosPorBytesDeSuClaveYOrdenPorImpacto) {
  b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (10, 'Queso', 'queso', 'kg')");
  a = con_cobros({{"ventas", I(1200)},
                  {"desvio:10", I(-3000)},
                  {"desvio:9", I(-2000)},
                  {"desvio:+7", I(-1300)},
                  {"desvio:77", I(5)}});
  b_ = con_cobros({{"ventas", I(1000)}, {"desvio:10", I(-1000)}, {"desvio:9", I(0)}, {"desvio:+7", I(-1000)}});
  const auto r = resumir();
  ASSERT_TRUE(r) << r.error().mensaje;
  // Impacts 200 (sales), 2000 (10), 2000 (9), 300 (+7); 77 only in A is
  // neither listed nor counted.
  EXPECT_EQ(claves(*r, 0), (std::vector<std::string>{"desvio:10", "desvio:9", "desvio:+7", "ventas"}));
  EXPECT_EQ(r->dentro_del_ruido, 0);
  // The first row's impact is 2000 while its dif is -2000, unlike the sales, whose impact keeps
  // the sign of dif.
  const auto& filas = r->grupos.at(0).second;
  EXPECT_EQ(j(filas.at(0)),
            R"j({"clave": "desvio:10", "etiqueta": "Queso · desvío de conteo", "grupo": "observados", "a": -3000, )j"
            R"j("b": -1000, "dif": -2000, "var_pct": null, "motivo_sin_pct": "sin ventas en el período de )j"
            R"j(comparación", "unidad": "Gs.", "metodo": "observado", "fuente": "contabilidad._cadena_de_costo (dos )j"
            R"j(conteos, costo promedio de HOY)", "impacto_gs": 2000, "ruido": null, "ventanas_con_datos": 0, )j"
            R"j("marca": "sin historia para medir el ruido", "ver_en_detalle": {"pestana": "costo", "corte": )j"
            R"j("ingrediente"}})j");
  // Without a name the label falls back to the id as parsed: the key "desvio:+7" stays as written
  // in clave, but its label says 7.
  EXPECT_EQ(j(de(filas.at(1), "etiqueta")), "\"9 · desvío de conteo\"");
  EXPECT_EQ(j(de(filas.at(2), "etiqueta")), "\"7 · desvío de conteo\"");
}

// The ticket changes by 60, above the threshold of 2 * 25.1661 = 50.33, a ratio of about 2.4. The
// charges move by just 1 and still come first, because a missing history outranks a ratio.
TEST_F(Resumen, EnOtrasPrimeroLoQueNoTieneHistoria) {
  // The ticket's last four windows: 100, 110, 90, 120 (noise 25.1661); the
  // charges have none.
  for (int64_t t : {100, 110, 90, 120}) ventanas.push_back(con_cobros({{"ventas", I(0)}, {"ticket", I(t)}}));
  a = con_cobros({{"ventas", I(0)}, {"cobros", I(11)}, {"ticket", I(160)}});
  b_ = con_cobros({{"ventas", I(0)}, {"cobros", I(10)}, {"ticket", I(100)}});
  const auto r = resumir();
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(claves(*r, 2), (std::vector<std::string>{"cobros", "ticket"}));
  EXPECT_EQ(j(de(r->grupos.at(2).second.at(1), "ruido")), "25.1661");
}

TEST_F(Resumen, LaRespuestaSobreLaBase) {
  b.linea(b.venta("2024-06-03 15:00:00", 30000), 1, 1000, "unidad", 30000, 1000000);
  b.linea(b.venta("2024-05-03 15:00:00", 45000), 1, 1000, "unidad", 45000, 1000000);
  const auto r = resumen_comparado(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  std::vector<std::string> claves_de_respuesta;
  // Walks the dict in its stored order, so the order of the keys is part of what is checked.
  for (const auto& e : *r->si_dict()) claves_de_respuesta.push_back(e.clave);
  EXPECT_EQ(claves_de_respuesta, (std::vector<std::string>{"periodos", "regla", "observados", "estimaciones", "otras",
                                                           "dentro_del_ruido", "aviso_estimaciones"}));
  EXPECT_EQ(j(de(*r, "periodos")), j(describir_periodos(junio_contra_mayo())));
  EXPECT_EQ(j(de(*r, "aviso_estimaciones")), "\"las estimaciones van aparte: no se suman a lo observado\"");
  EXPECT_EQ(j(de(de(*r, "regla"), "texto")),
            "\"entra lo que supera 2 desvíos de las 8 ventanas previas de igual largo; con menos de 4 ventanas con "
            "datos entra igual, marcado\"");
  // The three impacts tie at 15,000 in size, so the rows appear in the order they were built.
  std::vector<std::string> observados;
  for (const ValorRespuesta& f : *de(*r, "observados").si_lista())
    observados.push_back(*de(f, "etiqueta").si_texto() + " " + j(de(f, "impacto_gs")));
  // Sales -15,000; the dish's margin effect (price +15,000 at a cost of
  // 10,000 on both sides) and its sales.
  EXPECT_EQ(observados, (std::vector<std::string>{"Ventas del período -15000", "Milanesa · vendido -15000",
                                                  "Milanesa · margen -15000"}));
  EXPECT_EQ(j(de(*r, "dentro_del_ruido")), "0");
}

}  // namespace
}  // namespace caja::comparacion
