#include "caja/contabilidad/costos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::contabilidad::costos {
namespace {

using nucleo::ValorRespuesta;
using precalculo::apoyo::medianoche;

// Expected word for word under two keys: no_mide in the real-cost report and cmv_real_no_mide in
// the income statement. A change to the wording must be made here and in the code together.
const std::string kNoMide =
    "el CMV real vale sólo para los ingredientes con dos conteos aprobados en el período (ver `cobertura`), y el "
    "desvío no dice su CAUSA (D21: informa, no acusa). Los valores en guaraníes usan el costo promedio de HOY (D2), "
    "no el de cada momento del período";
// The reason for an ingredient with exactly one approved count inside the period; a rejected count
// does not add to that number.
const std::string kUnConteo =
    "se contó una sola vez en el período: hacen falta dos conteos aprobados para saber cuánto se usó de verdad";
// The reason for an ingredient with no approved count inside the period, even if it was counted
// before the period began.
const std::string kNingunConteo =
    "no se contó en el período: sin dos conteos aprobados el costo real no se sabe, y no se estima";

// Instants of June 2024, a past month of the fixed clock.
const std::string kT1 = "2024-06-10 12:00:00", kTm = "2024-06-15 12:00:00", kT2 = "2024-06-20 12:00:00";

// Comparing text instead of values also pins the order of the keys and the kind of each number: an
// Int shows as 0 and a float as 0.0, and the tests rely on that difference.
std::string j(const ValorRespuesta& v) { return valor_a_json(v); }

// Finds a key by walking the entries and returns a reference into `d`, so `d` must outlive the
// result. When `d` is a temporary, use the result within the same expression or copy it.
const ValorRespuesta& de(const ValorRespuesta& d, std::string_view clave) {
  static const ValorRespuesta nulo;
  if (const auto* e = d.si_dict())
    for (const auto& [k, v] : *e)
      if (k == clave) return v;
  // A missing key, or a value that is not a Dict, marks the test as failed without stopping it;
  // the static null gives the caller something valid to go on with.
  ADD_FAILURE() << "sin " << clave << " en " << j(d);
  return nulo;
}

// Keeps the order in which the Dict holds its keys, so a comparison checks their order as well as
// their presence. A value that is not a Dict gives an empty vector.
std::vector<std::string> claves(const ValorRespuesta& d) {
  std::vector<std::string> r;
  if (const auto* e = d.si_dict())
    for (const auto& [k, v] : *e) r.push_back(k);
  return r;
}

// Like `de`, returns a reference into its argument, with the same need to keep that argument
// alive.
const ValorRespuesta& elemento(const ValorRespuesta& lista, size_t i) {
  static const ValorRespuesta nulo;
  const auto* l = lista.si_lista();
  // Covers a value that is not a list and an index past its end; either one would otherwise be
  // undefined behaviour in the return below.
  if (!l || i >= l->size()) {
    ADD_FAILURE() << "sin elemento " << i << " en " << j(lista);
    return nulo;
  }
  return (*l)[i];
}

// Harina (1, kg) at 1000 Gs/kg, Carne (2, kg) at 2500, Aceite (3, litro) at
// 8000; a user who counts; the cut-off date the stand-in reader answers.
class Costos : public ::testing::Test {
 protected:
  Costos() {
    // The reader captures `this` and looks at `corte` and `falla_de_corte` when it is called, so a
    // test changes the cut-off just by assigning to them before its next call.
    usar_lector_de_corte([this](const std::filesystem::path& ruta)
                             -> puro::Resultado<std::optional<Fecha>, std::string> {
      EXPECT_EQ(ruta, b.ruta());
      // A set failure wins over a set date.
      if (falla_de_corte) return puro::falla(*falla_de_corte);
      return corte;
    });
    // The cost of a kilo or litre is costo_valor / 100 for costo_por_base base units: 100000 over
    // 1000000 is 1000 Gs per kg of Harina.
    b.sql("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00');"
          "UPDATE ingredientes SET costo_valor = 100000, costo_por_base = 1000000 WHERE id = 1;"
          "UPDATE ingredientes SET costo_valor = 250000, costo_por_base = 1000000 WHERE id = 2;"
          "UPDATE ingredientes SET costo_valor = 800000, costo_por_base = 1000000 WHERE id = 3;");
  }
  // The installed reader points into this fixture and outlives it unless replaced. Handing in an
  // empty one drops that pointer before the members are destroyed.
  ~Costos() override { usar_lector_de_corte({}); }

  // A count session at `fecha` with its lines (ingredient, approved base
  // quantity); the id of its first line.
  int64_t conteo(const std::string& fecha, const std::vector<std::pair<int64_t, int64_t>>& lineas,
                 const std::string& estado = "aprobada") const {
    b.sql("INSERT INTO conteos_sesion (estado, id_usuario_conteo) VALUES ('" + estado + "', 1)");
    int64_t primera = 0;
    for (const auto& [ing, cantidad] : lineas) {
      // The lines attach to the session with the highest id, which is the one just inserted above.
      // All lines share `fecha`, so two instants need two calls.
      b.sql("INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
            "((SELECT max(id) FROM conteos_sesion), " + std::to_string(ing) + ", '" + fecha + "', " +
            std::to_string(cantidad) + ")");
      // Taken after the first insertion alone, so later lines do not move it; with no lines the
      // result stays 0. A test uses this id to tie a count line to its stock adjustment.
      if (!primera) primera = b.entero("SELECT max(id) FROM conteos_linea");
    }
    return primera;
  }
  // `cantidad_base` of the ingredient goes into `por_base` of the dish: 200000 per 1000 is 200 g a
  // unit, and 100000 per 1000000 is 100 g a kilo. `merma` is in basis points, so 1000 is 10 %.
  void receta(int64_t producto, int64_t ingrediente, int64_t cantidad_base, int64_t por_base, int64_t merma = 0) const {
    b.sql("INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base, merma_puntos_basicos) VALUES "
          "(" + std::to_string(producto) + ", " + std::to_string(ingrediente) + ", " + std::to_string(cantidad_base) +
          ", " + std::to_string(por_base) + ", " + std::to_string(merma) + ")");
  }
  // One paid sale of one line, in June.
  void vendido(int64_t producto, int64_t base, const std::string& vendido_por, int64_t importe) const {
    // The last argument, the cost stored with the line, is 0 on purpose: the dish costs these
    // tests expect come from the recipe and today's ingredient costs, not from the sold line.
    b.linea(b.venta("2024-06-10 15:00:00", importe), producto, base, vendido_por, importe, 0);
  }

  // Opens a new session for each report. A failed report is recorded as a test failure and an
  // empty result is returned, so the caller's own checks still run.
  CostoRealPeriodo real(const std::string& desde, const std::string& hasta, bool mermas) {
    auto s = b.sesion();
    auto r = calcular_costo_real(s, desde, hasta, mermas);
    EXPECT_TRUE(r) << r.error();
    return r ? std::move(r).valor() : CostoRealPeriodo{};
  }
  CostoRealPeriodo junio(bool mermas = false) {
    // The upper bound is the local midnight that opens 1 July, and it is exclusive: all of 30 June
    // is in and nothing of July is.
    return real(medianoche("2024-06-01"), medianoche("2024-07-01"), mermas);
  }

  // Members are built in this order and destroyed in reverse, so the fixed clock is in force
  // before the members below are built and goes away after them.
  puro::tiempo::HoraFijaDelHilo hora{precalculo::apoyo::kJulio};
  precalculo::apoyo::BaseResumida b;
  // Empty means that no cut-off date is kept, which the answers show as a null fecha_corte.
  std::optional<Fecha> corte;
  std::optional<std::string> falla_de_corte;
};

TEST_F(Costos, ElPeriodoEsElMesEnCursoOLasFechasDadas) {
  // With neither date the period is the clock's current month, July 2024; its end is the midnight
  // of 1 August, the first instant outside it.
  auto r = costo_real_del_periodo(b.ruta(), std::nullopt, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(j(de(*r, "desde")), "\"" + medianoche("2024-07-01") + "\"");
  EXPECT_EQ(j(de(*r, "hasta")), "\"" + medianoche("2024-08-01") + "\"");

  // The limit applies to the difference between the two dates, not to the days counted
  // inclusively. From 1 January 2024 to 1 January 2025 there are 366 days, as 2024 is a leap year,
  // and that passes; one day more makes 367 and is refused.
  const struct {
    Fecha desde, hasta;
    std::string error;
  } casos[] = {
      {{2026, 3, 5}, {2026, 3, 1}, "la fecha 'desde' (05/03/2026) es posterior a 'hasta' (01/03/2026)"},
      {{2024, 1, 1}, {2025, 1, 2}, "el período no puede superar 366 días"},
      {{2024, 1, 1}, {2025, 1, 1}, ""},
  };
  for (const auto& c : casos) {
    // The report and the statement must refuse the same ranges with the same text; an empty
    // expected text stands for success.
    for (const auto& e : {costo_real_del_periodo(b.ruta(), c.desde, c.hasta),
                          estado_de_resultados(b.ruta(), 30, c.desde, c.hasta)}) {
      EXPECT_EQ(e ? "" : e.error().mensaje, c.error);
      if (!e) {
        EXPECT_EQ(e.error().clase, nucleo::ErrorNegocio::Clase::Valor);
      }
    }
  }

  // The statement: the last `dias` days up to today, or the dates given;
  // periodo_dias is what was asked for either way.
  for (const auto& [dias, primero] :
       {std::pair{30, "2024-06-16"}, std::pair{1, "2024-07-15"}, std::pair{0, "2024-07-15"}}) {
    // Today counts as one of the days: 30 days ending on 15 July start on 16 June, 29 days
    // earlier. Asking for 0 days gives the same period as asking for 1.
    r = estado_de_resultados(b.ruta(), dias, std::nullopt, std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(j(de(*r, "desde")), "\"" + medianoche(primero) + "\"") << dias;
    EXPECT_EQ(j(de(*r, "hasta")), "\"" + medianoche("2024-07-16") + "\"");
  }
  // The two dates win over `dias`. June has 30 days, yet periodo_dias must still answer the 7 that
  // was passed in.
  r = estado_de_resultados(b.ruta(), 7, Fecha{2024, 6, 1}, Fecha{2024, 6, 30});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(j(de(*r, "periodo_dias")), "7");
  EXPECT_EQ(j(de(*r, "hasta")), "\"" + medianoche("2024-07-01") + "\"");
}

TEST_F(Costos, SinDosConteosNoHayCostoRealPeroSiUsoTeoricoYCompras) {
  // The one approved count of Harina in June. If the rejected count below were accepted too,
  // Harina would have a window and a real use in place of nulls.
  conteo(kT1, {{1, 2000000}});
  conteo("2024-06-12 12:00:00", {{1, 0}}, "rechazada");
  conteo("2024-05-20 12:00:00", {{2, 9000000}});  // before the period
  b.movimiento(1, "venta", -300000, "2024-06-05 12:00:00");
  b.movimiento(1, "compra", 1000000, "2024-06-06 12:00:00");
  b.movimiento(2, "venta", -200000, "2024-06-07 12:00:00");
  // If this July sale were counted, Carne's theoretical use would be 0.9 kg instead of 0.2.
  b.movimiento(2, "venta", -700000, "2024-07-02 12:00:00");  // after it

  auto r = costo_real_del_periodo(b.ruta(), Fecha{2024, 6, 1}, Fecha{2024, 6, 30});
  ASSERT_TRUE(r) << r.error();
  const std::string desde = medianoche("2024-06-01"), hasta = medianoche("2024-07-01");
  // Builds the part that rows without two counts share: the window is the whole period and
  // whatever depends on a real use is null. The two loss figures are present because this report
  // is asked for with losses included.
  const auto fila = [&](const std::string& principio, const std::string& motivo) {
    return "{" + principio + ", \"merma_declarada\": 0.0, \"diferencia_de_conteo\": 0.0, \"desde\": \"" + desde +
           "\", \"hasta\": \"" + hasta +
           "\", \"conteo_inicial\": null, \"conteo_final\": null, \"uso_real\": null, \"costo_real\": null, "
           "\"diferencia\": null, \"diferencia_pct\": null, \"valor_desvio\": null, \"sin_dato\": true, "
           "\"motivo\": \"" +
           motivo + "\"}";
  };
  // Rows go by ingredient name, not by id: Aceite, Carne, Harina. The totals are null and not 0,
  // since an unknown real cost must not read as a cost of nothing. Harina's 0.3 kg at 1000 Gs
  // makes its 300.0.
  EXPECT_EQ(j(*r),
            "{\"desde\": \"" + desde + "\", \"hasta\": \"" + hasta + "\", \"ingredientes\": [" +
                fila("\"id_ingrediente\": 3, \"ingrediente\": \"Aceite\", \"unidad\": \"litro\", \"costo_promedio\": "
                     "8000.0, \"uso_teorico\": 0.0, \"costo_teorico\": 0.0, \"compras\": 0.0",
                     kNingunConteo) +
                ", " +
                fila("\"id_ingrediente\": 2, \"ingrediente\": \"Carne\", \"unidad\": \"kg\", \"costo_promedio\": "
                     "2500.0, \"uso_teorico\": 0.2, \"costo_teorico\": 500.0, \"compras\": 0.0",
                     kNingunConteo) +
                ", " +
                fila("\"id_ingrediente\": 1, \"ingrediente\": \"Harina\", \"unidad\": \"kg\", \"costo_promedio\": "
                     "1000.0, \"uso_teorico\": 0.3, \"costo_teorico\": 300.0, \"compras\": 1.0",
                     kUnConteo) +
                "], \"cmv_real\": null, \"cmv_teorico_comparable\": null, \"cobertura\": {\"con_dos_conteos\": 0, "
                "\"sin_dos_conteos\": 3}, \"platos\": [], \"no_mide\": \"" +
                kNoMide + "\", \"fecha_corte\": null}");

  // No ingredients at all: no rows, no totals, and the dishes still.
  vendido(3, 1000, "unidad", 8000);
  // The rows that refer to an ingredient are deleted before the ingredients themselves.
  b.sql("DELETE FROM conteos_linea; DELETE FROM movimientos_inventario; DELETE FROM ingredientes");
  const CostoRealPeriodo vacio = junio();
  EXPECT_EQ(j(de(vacio.respuesta, "ingredientes")), "[]");
  EXPECT_EQ(j(de(vacio.respuesta, "cobertura")), "{\"con_dos_conteos\": 0, \"sin_dos_conteos\": 0}");
  EXPECT_EQ(j(de(vacio.respuesta, "cmv_real")) + j(de(vacio.respuesta, "cmv_teorico_comparable")), "nullnull");
  EXPECT_FALSE(vacio.cmv_real);
  // Gaseosa has no recipe, so its row does not depend on the ingredients that were deleted.
  EXPECT_EQ(j(de(elemento(de(vacio.respuesta, "platos"), 0), "plato")), "\"Gaseosa\"");
}

TEST_F(Costos, ElUsoRealVaDelPrimerAlUltimoConteo) {
  conteo(kT1, {{1, 2000000}, {2, 5000000}});
  // Had this count been taken as the last one, Carne's final quantity would be 1.0 kg instead of
  // 3.0.
  conteo(kTm, {{2, 1000000}});  // in between: ignored
  conteo(kT2, {{1, 1500000}, {2, 3000000}});
  // Carne's window is kT1 exclusive to kT2 inclusive.
  b.movimiento(2, "compra", 1000000, kT1);
  b.movimiento(2, "compra", 1000000, "2024-06-12 12:00:00");
  b.movimiento(2, "venta", -500000, "2024-06-18 12:00:00");
  b.movimiento(2, "venta", -1500000, kT2);
  // Inside June but after Carne's last count, so it must not enter the theoretical use, which
  // would otherwise be 6.0 kg.
  b.movimiento(2, "venta", -4000000, "2024-06-25 12:00:00");
  // Aceite counted twice at one instant: an empty window.
  conteo("2024-06-16 12:00:00", {{3, 4000000}});
  // With equal instants the line inserted first is the initial count and the later one the final:
  // 4.0, then 3.0. The purchase below falls on that same instant and belongs to no window, so the
  // real use is 4 + 0 - 3 = 1 litre.
  conteo("2024-06-16 12:00:00", {{3, 3000000}});
  b.movimiento(3, "compra", 500000, "2024-06-16 12:00:00");

  const CostoRealPeriodo r = junio();
  const ValorRespuesta& filas = de(r.respuesta, "ingredientes");
  // With a theoretical use of 0 there is nothing to divide by, so diferencia_pct is null although
  // the difference itself is known.
  EXPECT_EQ(j(elemento(filas, 0)),
            "{\"id_ingrediente\": 3, \"ingrediente\": \"Aceite\", \"unidad\": \"litro\", \"costo_promedio\": 8000.0, "
            "\"uso_teorico\": 0.0, \"costo_teorico\": 0.0, \"compras\": 0.0, \"desde\": \"2024-06-16 12:00:00\", "
            "\"hasta\": \"2024-06-16 12:00:00\", \"conteo_inicial\": 4.0, \"conteo_final\": 3.0, \"uso_real\": 1.0, "
            "\"costo_real\": 8000.0, \"diferencia\": 1.0, \"diferencia_pct\": null, \"valor_desvio\": 8000.0, "
            "\"sin_dato\": false, \"motivo\": null}");
  // Real use is 5 + 1 - 3 = 3 kg and theoretical use 0.5 + 1.5 = 2 kg. The excess of 1 kg is 50 %
  // of the theoretical use and is worth 2500 Gs.
  EXPECT_EQ(j(elemento(filas, 1)),
            "{\"id_ingrediente\": 2, \"ingrediente\": \"Carne\", \"unidad\": \"kg\", \"costo_promedio\": 2500.0, "
            "\"uso_teorico\": 2.0, \"costo_teorico\": 5000.0, \"compras\": 1.0, \"desde\": \"" + kT1 +
                "\", \"hasta\": \"" + kT2 +
                "\", \"conteo_inicial\": 5.0, \"conteo_final\": 3.0, \"uso_real\": 3.0, \"costo_real\": 7500.0, "
                "\"diferencia\": 1.0, \"diferencia_pct\": 50.0, \"valor_desvio\": 2500.0, \"sin_dato\": false, "
                "\"motivo\": null}");
  EXPECT_EQ(j(elemento(filas, 2)),
            "{\"id_ingrediente\": 1, \"ingrediente\": \"Harina\", \"unidad\": \"kg\", \"costo_promedio\": 1000.0, "
            "\"uso_teorico\": 0.0, \"costo_teorico\": 0.0, \"compras\": 0.0, \"desde\": \"" + kT1 +
                "\", \"hasta\": \"" + kT2 +
                "\", \"conteo_inicial\": 2.0, \"conteo_final\": 1.5, \"uso_real\": 0.5, \"costo_real\": 500.0, "
                "\"diferencia\": 0.5, \"diferencia_pct\": null, \"valor_desvio\": 500.0, \"sin_dato\": false, "
                "\"motivo\": null}");
  // The sum over the counted ingredients: 8000 + 7500 + 500.
  EXPECT_EQ(j(de(r.respuesta, "cmv_real")), "16000.0");
  // Adds the theoretical cost of the same counted ingredients, so that the two totals can be
  // compared; here Carne alone has any.
  EXPECT_EQ(j(de(r.respuesta, "cmv_teorico_comparable")), "5000.0");
  EXPECT_EQ(j(de(r.respuesta, "cobertura")), "{\"con_dos_conteos\": 3, \"sin_dos_conteos\": 0}");
  EXPECT_EQ(r.con_dos_conteos, 3);
  EXPECT_EQ(r.sin_dos_conteos, 0);
  ASSERT_TRUE(r.cmv_real);
  EXPECT_EQ(py::numero_a_texto(*r.cmv_real), "16000.0");

  // The ratios reach the dishes: Carne's 1.5 scales a dish's real cost;
  // Harina and Aceite, with no theoretical use, leave theirs unknown.
  b.sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (4, 'Asado', 50000), (5, 'Pan', 5000)");
  receta(4, 2, 200000, 1000);  // 200 g of Carne a unit
  receta(5, 1, 100000, 1000);
  // Two units take 0.4 kg of Carne at 2500 Gs, 1000 Gs in theory; the ratio 3 / 2 = 1.5 raises
  // that to 1500.
  vendido(4, 2000, "unidad", 100000);
  vendido(5, 1000, "unidad", 5000);
  // A copy, not a reference: the report returned by junio() is a temporary that dies at the end of
  // this statement.
  const ValorRespuesta platos = de(junio().respuesta, "platos");
  EXPECT_EQ(j(de(elemento(platos, 0), "costo_teorico")) + " " + j(de(elemento(platos, 0), "costo_real")),
            "1000.0 1500.0");
  // Harina does have two counts here; what it lacks is a theoretical use to divide by, which is
  // why the message names both causes.
  EXPECT_EQ(j(de(elemento(platos, 1), "motivo")),
            "\"sin costo real: Harina no tiene dos conteos aprobados en el período (o no tuvo uso teórico contra el "
            "cual medir el desvío)\"");
}

TEST_F(Costos, CadaVentanaDeMovimientosSeLeeUnaVez) {
  const auto lecturas = [&] {
    auto s = b.sesion();
    precalculo::apoyo::Traza traza(s);
    EXPECT_TRUE(calcular_costo_real(s, medianoche("2024-06-01"), medianoche("2024-07-01"), false));
    // Counts the traced statements that name the live movements table, so the test measures how
    // many reads are made rather than what they return.
    return std::count_if(traza.sentencias.begin(), traza.sentencias.end(), [](const std::string& q) {
      return q.find("movimientos_inventario") != std::string::npos;
    });
  };
  conteo(kT1, {{1, 2000000}});
  conteo(kT2, {{1, 1000000}});
  const auto una_de_cada = lecturas();  // Harina's window, and the period for Carne and Aceite
  // Guards the comparisons below: if the search matched no statement at all, two counts of 0 would
  // be equal and prove nothing.
  EXPECT_GT(una_de_cada, 0);

  b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (4, 'Sal', 'sal', 'g'), "
        "(5, 'Leche', 'leche', 'litro'), (6, 'Queso', 'queso', 'kg');"
        "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
        "(1, 2, '" + kT1 + "', 5), (2, 2, '" + kT2 + "', 3), (1, 4, '" + kT1 + "', 5), (2, 4, '" + kT2 + "', 3)");
  // Carne and Sal now share Harina's window, and Leche joins Aceite in the whole period. Three
  // more ingredients to report but the same two windows, hence the same number of reads.
  EXPECT_EQ(lecturas(), una_de_cada);

  // Queso is counted at kTm and kT2, a pair of bounds that no other ingredient has, so its window
  // needs reads of its own.
  conteo(kTm, {{6, 7}});  // a second window
  conteo(kT2, {{6, 2}});
  const auto con_otra = lecturas();
  EXPECT_GT(con_otra, una_de_cada);

  // Without any uncounted ingredient the period is not read at all.
  b.sql("DELETE FROM ingredientes WHERE id IN (3, 5)");
  // Aceite and Leche were the two ingredients left without counts; once they are gone, no row uses
  // the whole period as its window.
  EXPECT_LT(lecturas(), con_otra);
}

TEST_F(Costos, MermasDeclaradasYDiferenciasDeConteoDentroDeLaVentana) {
  conteo(kT1, {{1, 2000000}});
  // The id is kept so that this line can be linked below to the adjustment it caused; that link is
  // what sets a count difference apart from a plain adjustment.
  const int64_t linea = conteo(kT2, {{1, 1500000}});
  b.movimiento(1, "merma", -100000, "2024-06-12 12:00:00");
  b.movimiento(1, "merma", -400000, "2024-06-05 12:00:00");  // before Harina's window
  // The last count's own adjustment, without a reason: a count difference.
  b.sql("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha, id_referencia, "
        "tipo_referencia) VALUES (1, 'ajuste', -50000, '" + kT2 + "', 2, 'conteos_sesion');"
        "UPDATE conteos_linea SET id_movimiento = (SELECT max(id) FROM movimientos_inventario) WHERE id = " +
        std::to_string(linea));
  // A reconciled cancelled line that used 200 g and gave back 50 g.
  b.sql("PRAGMA foreign_keys = OFF;"
        "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "estado_linea, reconciliado) VALUES (50, 99, 1, 1000, 'unidad', 0, 'cancelado', 1);"
        "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha, id_referencia, "
        "tipo_referencia) VALUES (1, 'venta', -200000, '2024-06-13 12:00:00', 50, 'detalle_pedido'), (1, "
        "'devolucion', 50000, '2024-06-13 13:00:00', 50, 'detalle_pedido')");
  // Carne has no counts, so its window is the whole of June and this loss of 5 June enters, while
  // Harina's loss of the same instant does not.
  b.movimiento(2, "merma", -300000, "2024-06-05 12:00:00");
  b.movimiento(2, "ajuste", -300000, "2024-06-05 12:00:00");  // neither a loss nor a count's

  const CostoRealPeriodo r = junio(true);
  const ValorRespuesta& carne = elemento(de(r.respuesta, "ingredientes"), 1);
  const ValorRespuesta& harina = elemento(de(r.respuesta, "ingredientes"), 2);
  // The declared loss is 0.1 kg thrown away plus the 0.2 - 0.05 = 0.15 kg net of the cancelled
  // line. The count's own adjustment of 0.05 kg is shown apart, as a positive quantity.
  EXPECT_EQ(j(de(harina, "merma_declarada")) + " " + j(de(harina, "diferencia_de_conteo")), "0.25 0.05");
  EXPECT_EQ(j(de(carne, "merma_declarada")) + " " + j(de(carne, "diferencia_de_conteo")), "0.3 0.0");
  // The cancelled line's net 0.15 kg is in the theoretical use as well. Real use is 2.0 - 1.5 =
  // 0.5 kg, and the excess 0.35 / 0.15 gives 233.33 %.
  EXPECT_EQ(j(de(harina, "uso_teorico")) + " " + j(de(harina, "uso_real")) + " " + j(de(harina, "diferencia_pct")),
            "0.15 0.5 233.33");

  // Without losses the two keys are absent, not null or zero; when present they stand between
  // compras and desde.
  const auto sin = claves(elemento(de(junio(false).respuesta, "ingredientes"), 2));
  EXPECT_EQ(sin, (std::vector<std::string>{"id_ingrediente", "ingrediente", "unidad", "costo_promedio", "uso_teorico",
                                           "costo_teorico", "compras", "desde", "hasta", "conteo_inicial",
                                           "conteo_final", "uso_real", "costo_real", "diferencia", "diferencia_pct",
                                           "valor_desvio", "sin_dato", "motivo"}));
}

TEST_F(Costos, ElCorteDeDatosYLaMermaDeReceta) {
  receta(1, 1, 200000, 1000, 1000);  // 200 g of Harina a unit, 10 % waste
  vendido(1, 2000, "unidad", 90000);
  const auto costo_teorico = [](const CostoRealPeriodo& r) {
    return j(de(elemento(de(r.respuesta, "platos"), 0), "costo_teorico"));
  };
  // Without a cut-off the waste is left out: 2 units of 0.2 kg at 1000 Gs.
  EXPECT_EQ(costo_teorico(junio()), "400.0");

  // June lies wholly before a cut-off on 1 July: its recipes count waste.
  corte = Fecha{2024, 7, 1};
  CostoRealPeriodo r = junio();
  EXPECT_EQ(j(de(r.respuesta, "fecha_corte")), "\"01/07/2024\"");
  // The period ends exactly at the cut-off's midnight and still counts as before it. The 10 %
  // waste turns 0.4 kg into 0.44.
  EXPECT_EQ(costo_teorico(r), "440.0");
  ASSERT_TRUE(r.corte);
  EXPECT_EQ(r.corte->utc, medianoche("2024-07-01"));
  // One day earlier the cut-off falls inside June, and the waste is left out for the whole period,
  // not just for the days after it.
  corte = Fecha{2024, 6, 30};
  EXPECT_EQ(costo_teorico(junio()), "400.0");

  falla_de_corte = "\tkelp.db: file is not a database";
  auto s = b.sesion();
  auto fallida = calcular_costo_real(s, medianoche("2024-06-01"), medianoche("2024-07-01"), false);
  ASSERT_FALSE(fallida);
  EXPECT_EQ(fallida.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  // The reader's text must arrive unchanged, leading tab included.
  EXPECT_EQ(fallida.error().mensaje, *falla_de_corte);

  usar_lector_de_corte({});
  EXPECT_EQ(corte_de_datos(b.ruta()).error().clase, nucleo::ErrorNegocio::Clase::Interno);
}

TEST_F(Costos, UnCortePorPedidoLeeCadaBaseUnaVezEnSuAlcance) {
  int lecturas = 0;
  // The day of the date answered is the number of the reading, so each check below shows which
  // reading an answer came from. Failed readings advance the number too.
  usar_lector_de_corte([&](const std::filesystem::path& ruta) -> puro::Resultado<std::optional<Fecha>, std::string> {
    ++lecturas;
    if (ruta != b.ruta()) return puro::falla(std::string("\tkelp.db: file is not a database"));
    return std::optional<Fecha>(Fecha{2024, 7, lecturas});
  });
  // Gives 0 both for a failure and for no cut-off, a value that no real day has.
  const auto dia = [](const Res<std::optional<CorteDeDatos>>& r) { return r && *r ? (*r)->fecha.dia : 0; };
  {
    const UnCortePorPedido pedido;
    EXPECT_EQ(dia(corte_de_datos(b.ruta())), 1);
    EXPECT_EQ(dia(corte_de_datos(b.ruta())), 1);  // the first reading again, though the file now says 2
    {
      const UnCortePorPedido anidado;  // a scope of its own reads again
      EXPECT_EQ(dia(corte_de_datos(b.ruta())), 2);
    }
    // When the inner scope ends, the outer one is in force again with its own reading, still the
    // first.
    EXPECT_EQ(dia(corte_de_datos(b.ruta())), 1);
    const auto otra = corte_de_datos("/otra/pos.db");  // another base: its own reading, failure included
    ASSERT_FALSE(otra);
    EXPECT_EQ(otra.error().mensaje, "\tkelp.db: file is not a database");
    EXPECT_FALSE(corte_de_datos("/otra/pos.db"));
    // Three readings for six calls: the outer scope's, the nested scope's and the failed one,
    // whose second call was answered from the kept failure.
    EXPECT_EQ(lecturas, 3);
  }
  EXPECT_EQ(dia(corte_de_datos(b.ruta())), 4);  // outside any scope each call reads
  EXPECT_EQ(dia(corte_de_datos(b.ruta())), 5);
}

TEST_F(Costos, CadaPlatoConSuCostoTeoricoYReal) {
  // Torta is made with Masa, Masa contains Relleno and Relleno contains Masa again. This cycle
  // must spoil Torta's row alone and leave the other dishes with their figures.
  b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) VALUES "
        "(4, 'Tomate', 'tomate', 'kg', 300000, 1000000), (5, 'Cebolla', 'cebolla', 'kg', 200000, 1000000), "
        "(6, 'Sal', 'sal', 'g', 100, 1000);"
        "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (4, 'Sopa', 20000), (5, 'Helado', 5000), "
        "(6, 'Torta', 12000), (7, 'Ñoquis', 10000), (8, 'Viejo', 1000);"
        "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Masa', 'masa', 'kg'), "
        "(2, 'Relleno', 'relleno', 'kg');"
        "INSERT INTO recetas (id_producto, id_preparado, id_subreceta, cantidad_base, por_base) VALUES "
        "(6, NULL, 1, 1000, 1000), (NULL, 1, 2, 1000, 1000), (NULL, 2, 1, 1000, 1000)");
  receta(1, 1, 200000, 1000, 1000);  // Milanesa: 200 g of Harina a unit, 10 % waste
  receta(2, 4, 100000, 1000);        // Pollo: Tomate and Cebolla, without ratios
  receta(2, 5, 50000, 1000);
  receta(4, 6, 10000, 1000);         // Sopa: Sal, deleted below, and Harina
  receta(4, 1, 100000, 1000);
  receta(5, 1, 100000, 1000000);     // Helado: 100 g of Harina a kg
  receta(7, 2, 100000, 1000);        // Ñoquis: Carne, whose ratio is none
  vendido(1, 2000, "unidad", 90000);
  vendido(2, 1000, "unidad", 30000);
  vendido(3, 3000, "unidad", 24000);
  vendido(4, 1000, "unidad", 20000);
  vendido(5, 3000, "unidad", 15000);  // three units, before it was sold by the kilo
  // The half kilo adds to the three units as plain numbers, 3.5 in all. At 0.1 kg of Harina each
  // that is 350 Gs in theory and 437.5 with the ratio 1.25.
  vendido(5, 500000, "kg", 10000);
  vendido(6, 1000, "unidad", 12000);
  vendido(7, 1000, "unidad", 10000);
  vendido(8, 1000, "unidad", 1000);
  // Foreign keys are off because the deleted rows are still named by a recipe and a sold line.
  // Viejo, a dish sold but no longer on the menu, must give no row.
  b.sql("PRAGMA foreign_keys = OFF; UPDATE productos SET vendido_por = 'kg' WHERE id = 5;"
        "DELETE FROM ingredientes WHERE id = 6; DELETE FROM productos WHERE id = 8");

  // Two ways of having no ratio: Carne is in the map with none, while Tomate, Cebolla and Sal are
  // not in it at all. Both must leave the real cost unknown.
  const RazonesDeUso razones{{1, 1.25}, {2, std::nullopt}};
  const std::string motivo = " no tiene dos conteos aprobados en el período (o no tuvo uso teórico contra el cual "
                             "medir el desvío)\"}";
  const auto plato = [](std::string inicio, std::string resto) {
    return "{\"id_producto\": " + inicio + ", \"costo_teorico\": " + resto;
  };
  // Dishes go in byte order, so Ñoquis comes last: in UTF-8 its first byte is above the ASCII
  // letters. Missing ingredients are listed by name, Cebolla before Tomate though the recipe has
  // them the other way round, and the deleted Sal shows as its id, 6. Gaseosa, without a recipe,
  // costs an Int 0 and is not marked as lacking data.
  const std::vector<std::string> esperados = {
      plato("3, \"plato\": \"Gaseosa\", \"unidades\": 3.0, \"ingresos\": 24000.0",
            "0, \"margen_teorico\": 24000.0, \"costo_real\": 0, \"margen_real\": 24000.0, \"sin_dato\": false, "
            "\"motivo\": null}"),
      plato("5, \"plato\": \"Helado\", \"unidades\": 3.5, \"ingresos\": 25000.0",
            "350.0, \"margen_teorico\": 24650.0, \"costo_real\": 437.5, \"margen_real\": 24562.5, \"sin_dato\": "
            "false, \"motivo\": null}"),
      plato("1, \"plato\": \"Milanesa\", \"unidades\": 2.0, \"ingresos\": 90000.0",
            "400.0, \"margen_teorico\": 89600.0, \"costo_real\": 500.0, \"margen_real\": 89500.0, \"sin_dato\": "
            "false, \"motivo\": null}"),
      plato("2, \"plato\": \"Pollo\", \"unidades\": 1.0, \"ingresos\": 30000.0",
            "400.0, \"margen_teorico\": 29600.0, \"costo_real\": null, \"margen_real\": null, \"sin_dato\": true, "
            "\"motivo\": \"sin costo real: Cebolla, Tomate" + motivo),
      plato("4, \"plato\": \"Sopa\", \"unidades\": 1.0, \"ingresos\": 20000.0",
            "100.0, \"margen_teorico\": 19900.0, \"costo_real\": null, \"margen_real\": null, \"sin_dato\": true, "
            "\"motivo\": \"sin costo real: 6" + motivo),
      plato("6, \"plato\": \"Torta\", \"unidades\": 1.0, \"ingresos\": 12000.0",
            "null, \"margen_teorico\": null, \"costo_real\": null, \"margen_real\": null, \"sin_dato\": true, "
            "\"motivo\": \"Ciclo de preparados detectado (id=1): un preparado no puede contenerse a sí mismo, ni "
            "directa ni indirectamente\"}"),
      plato("7, \"plato\": \"Ñoquis\", \"unidades\": 1.0, \"ingresos\": 10000.0",
            "250.0, \"margen_teorico\": 9750.0, \"costo_real\": null, \"margen_real\": null, \"sin_dato\": true, "
            "\"motivo\": \"sin costo real: Carne" + motivo),
  };
  auto s = b.sesion();
  auto r = costo_real_por_plato(s, medianoche("2024-06-01"), medianoche("2024-07-01"), razones, false);
  ASSERT_TRUE(r) << r.error();
  // Stops the test on a wrong number of rows, before the loop indexes them.
  ASSERT_EQ(r->size(), esperados.size());
  for (size_t i = 0; i < esperados.size(); ++i) EXPECT_EQ(j((*r)[i]), esperados[i]);

  // With the recipes' waste Milanesa needs 10 % more Harina.
  r = costo_real_por_plato(s, medianoche("2024-06-01"), medianoche("2024-07-01"), razones, true);
  ASSERT_TRUE(r) << r.error();
  // Index 2 is Milanesa in the order above. The waste enters first and the ratio after: 0.4 kg *
  // 1.1 * 1000 = 440, then * 1.25 = 550.
  EXPECT_EQ(j(de((*r)[2], "costo_teorico")) + " " + j(de((*r)[2], "costo_real")), "440.0 550.0");
}

TEST_F(Costos, ElEstadoDeResultadosDelPeriodo) {
  b.sql("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
        "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, id_usuario) VALUES (1, 1, 0, 1);"
        "INSERT INTO categorias_gastos (id, nombre, tipo) VALUES (1, 'Alquiler', 'fijo'), (2, 'Insumos', "
        "'variable');"
        "INSERT INTO gastos (id_categoria, id_cuenta_origen, monto, fecha_gasto) VALUES (1, 1, 2000, '2024-06-05 "
        "12:00:00'), (1, 1, 9999, '2024-05-05 12:00:00');"
        "INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, fecha, id_categoria) VALUES "
        "(1, 1, 'gasto', 1000, 'verdura', '2024-06-12 12:00:00', 2), (1, 1, 'reintegro', 500, 'devolución', "
        "'2024-06-11 12:00:00', NULL), (1, 1, 'retiro', 7000, 'banco', '2024-06-11 12:00:00', NULL)");
  // 10000 Gs with 100 Gs of commission (in hundredths) and 3000 Gs of cost.
  b.linea(b.venta("2024-06-10 15:00:00", 10000, "pagada", "NULL", "0", 10000), 1, 1000, "unidad", 10000, 300000);
  // A cancelled sale must add nothing: gross income stays at 10000.
  b.venta("2024-06-10 16:00:00", 4000, "cancelada");

  auto r = estado_de_resultados(b.ruta(), 30, Fecha{2024, 6, 1}, Fecha{2024, 6, 30});
  ASSERT_TRUE(r) << r.error();
  // Net income is 10000 - 500 - 100 = 9400, and less the cost of 3000 the margin is 6400, 68.09 %
  // of net. Expenses are 2000 of rent and 1000 from the drawer; the May expense and the 7000
  // withdrawal stay out, which leaves 3400.
  EXPECT_EQ(j(*r),
            "{\"periodo_dias\": 30, \"desde\": \"" + medianoche("2024-06-01") + "\", \"hasta\": \"" +
                medianoche("2024-07-01") +
                "\", \"ingresos_brutos\": 10000, \"reintegros\": 500, \"fecha_corte\": null, "
                "\"comisiones_pasarelas\": 100.0, \"ingresos_netos\": 9400.0, \"propinas_no_son_ingreso\": 0, "
                "\"cmv\": 3000.0, \"margen_bruto\": 6400.0, \"margen_bruto_pct\": 68.09, \"cmv_es_teorico\": true, "
                "\"cmv_real\": null, \"cmv_teorico_comparable\": null, \"margen_bruto_real\": null, "
                "\"margen_bruto_real_pct\": null, \"cmv_real_cobertura\": {\"con_dos_conteos\": 0, "
                "\"sin_dos_conteos\": 3}, \"cmv_real_no_mide\": \"" +
                kNoMide +
                "\", \"opex_fijos\": 2000, \"opex_variables\": 1000, \"opex_sin_categoria\": 0, \"opex_total\": "
                "3000, \"utilidad_neta\": 3400.0, \"utilidad_neta_pct\": 36.17}");

  // Refunds count from the cut-off day on; a drawer expense without a
  // category is still an expense.
  corte = Fecha{2024, 6, 15};
  b.sql("INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, fecha) VALUES (1, 1, "
        "'reintegro', 300, 'otra', '2024-06-20 12:00:00'), (1, 1, 'gasto', 700, 'hielo', '2024-06-21 12:00:00')");
  // The refund of 500 on 11 June is before the cut-off and drops out, so net income is 10000 - 300
  // - 100 = 9600. The cut-off does not touch expenses: those of 5 and 12 June still count in the
  // 3700.
  r = estado_de_resultados(b.ruta(), 30, Fecha{2024, 6, 1}, Fecha{2024, 6, 30});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(j(de(*r, "reintegros")) + " " + j(de(*r, "fecha_corte")) + " " + j(de(*r, "ingresos_netos")),
            "300 \"15/06/2024\" 9600.0");
  EXPECT_EQ(j(de(*r, "opex_sin_categoria")) + " " + j(de(*r, "opex_total")), "700 3700");
}

TEST_F(Costos, ElEstadoDeResultadosSinVentasYConElCostoReal) {
  // Joins the figures asked for with spaces, so one comparison covers several keys. Each call runs
  // the statement again over June and sees the rows added since the last one.
  const auto estado = [&](const std::vector<std::string>& claves_vistas) {
    auto r = estado_de_resultados(b.ruta(), 30, Fecha{2024, 6, 1}, Fecha{2024, 6, 30});
    EXPECT_TRUE(r) << r.error();
    std::string visto;
    for (const auto& k : claves_vistas) visto += (visto.empty() ? "" : " ") + j(r ? de(*r, k) : ValorRespuesta());
    return visto;
  };
  const std::vector<std::string> cifras = {"ingresos_brutos", "comisiones_pasarelas", "cmv", "propinas_no_son_ingreso",
                                           "ingresos_netos", "margen_bruto_pct", "utilidad_neta_pct"};
  // With no sales the amounts are Int 0, and the percentages are 0 as well instead of a division
  // by zero.
  EXPECT_EQ(estado(cifras), "0 0 0 0 0 0 0");

  // Commissions are a float even when whole; NETOS is then a float rounded.
  b.linea(b.venta("2024-06-10 15:00:00", 50000, "pagada", "NULL", "2500", 150000), 1, 1000, "unidad", 50000, 0);
  // The tip of 2500 is reported but kept out of net income: 50000 - 1500 = 48500. The sold line
  // costs nothing, so both percentages are 100.
  EXPECT_EQ(estado(cifras), "50000 1500.0 0.0 2500 48500.0 100.0 100.0");

  // The real margin only when every ingredient has two counts.
  const std::vector<std::string> reales = {"cmv_real", "cmv_teorico_comparable", "margen_bruto_real",
                                           "margen_bruto_real_pct", "cmv_real_cobertura"};
  conteo(kT1, {{1, 2000000}});
  conteo(kT2, {{1, 1500000}});
  // Harina alone gives a real cost, 0.5 kg at 1000 Gs, but setting that against the income of all
  // sales would overstate the margin, so the real margin stays null.
  EXPECT_EQ(estado(reales),
            "500.0 0.0 null null {\"con_dos_conteos\": 1, \"sin_dos_conteos\": 2}");
  b.sql("INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
        "(1, 2, '" + kT1 + "', 5), (2, 2, '" + kT2 + "', 5), (1, 3, '" + kT1 + "', 5), (2, 3, '" + kT2 + "', 5)");
  // Carne and Aceite were counted with equal quantities at both ends, so they add coverage and no
  // cost. The margin is 48500 - 500 = 48000, or 98.97 % of net income.
  EXPECT_EQ(estado(reales), "500.0 0.0 48000.0 98.97 {\"con_dos_conteos\": 3, \"sin_dos_conteos\": 0}");
}

TEST(Porcentajes, DeUnNumeroSobreOtro) {
  using py::NumeroExacto;
  // Mixes Int and Float on both sides. A zero divisor, negative zero included, must give an Int 0,
  // which the text shows as 0 and not 0.0.
  const struct {
    NumeroExacto a, b;
    std::string visto;
  } casos[] = {
      {NumeroExacto::Int(6400), NumeroExacto::Float(9400.0), "68.09"},
      {NumeroExacto::Int(1), NumeroExacto::Int(3), "33.33"},
      {NumeroExacto::Int(5), NumeroExacto::Int(0), "0"},
      {NumeroExacto::Float(5.0), NumeroExacto::Float(-0.0), "0"},
      {NumeroExacto::Int(-1), NumeroExacto::Int(8), "-12.5"},
      {NumeroExacto::Float(1.0), NumeroExacto::Float(8.0), "12.5"},
  };
  for (const auto& c : casos) {
    auto r = porcentaje_de(c.a, c.b);
    ASSERT_TRUE(r);
    EXPECT_EQ(j(*r), c.visto) << c.visto;
  }
}

// Day and month are padded to two digits, so 5 March gives 05/03; no date gives null rather than
// an empty text.
TEST(FechaATexto, DiaMesYAnioConCeros) {
  EXPECT_EQ(j(fecha_a_texto(Fecha{2026, 3, 5})), "\"05/03/2026\"");
  EXPECT_EQ(j(fecha_a_texto(std::nullopt)), "null");
}

}  // namespace
}  // namespace caja::contabilidad::costos
