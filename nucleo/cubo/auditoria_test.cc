/*
 * Checks the audit of the stored derived fields against a real database file in a temporary
 * folder. A test fills sales whose fields are right, spoils some with plain SQL, runs the sample
 * for a given seed, then compares the differences returned and the notices left in resumen_avisos.
 * The helpers share just the path of the file, so a step sees what earlier ones stored there. The
 * last test needs no database and pins the text form of single cells.
 */
#include "nucleo/cubo/auditoria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/nueva.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo::cubo {
namespace {

// 2025-01-15 02:30 UTC is 2025-01-14 23:30 in Paraguay.
constexpr const char* kUtc = "2025-01-15 02:30:00";
constexpr const char* kLocal = "2025-01-14 23:30:00";

class Auditoria : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ruta.parent_path());
    ASSERT_TRUE(base::nueva::crear_desde_contrato(ruta));
    correr("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 12000)");
  }
  // An ASSERT inside this helper ends the helper alone; the test that called it goes on after the
  // failure is recorded.
  void correr(const std::string& sql) {
    auto s = abrir_conexion(ruta);
    ASSERT_TRUE(s);
    auto r = s->conexion.ejecutar_lote(sql);
    ASSERT_TRUE(r) << r.error().texto << "\n" << sql;
  }
  // n sales whose derived fields are right, each with one line of 1.5
  // units at 12000.
  void ventas(int n) {
    // The amount follows the rule for units: 1500 x 12000 / 1000 = 18000. The second INSERT reads
    // the whole ventas table, so a second call in one test would give the earlier sales another
    // line. The tests count on ids that run from 1 to n in a new database.
    correr("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
           ") INSERT INTO ventas (fecha_venta, fecha_local, total) SELECT '" + kUtc + "', '" + kLocal +
           "', 18000 FROM k; INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, "
           "precio_cobrado, costo_total_linea, importe) SELECT id, 1, 1500, 'unidad', 12000, 0, 18000 FROM ventas");
  }
  std::string avisos() {
    auto s = abrir_conexion(ruta);
    auto f = leer_filas(s->conexion, "SELECT periodo, detalle FROM resumen_avisos ORDER BY id");
    std::string t;
    for (const auto& fila : *f) t += str_de_celda(fila.entradas[0].second) + "|" + str_de_celda(fila.entradas[1].second) + "\n";
    return t;
  }
  std::vector<DiferenciaDerivada> muestra(uint64_t semilla) {
    auto r = muestra_de_ventas(ruta, semilla);
    // A failed check becomes an empty list below, so this EXPECT is what tells it from a sample
    // without differences.
    EXPECT_TRUE(r) << r.error().mensaje;
    return r.valor_o(std::vector<DiferenciaDerivada>{});
  }
  static std::vector<int64_t> ids(const std::vector<DiferenciaDerivada>& d) {
    std::vector<int64_t> r;
    for (const auto& x : d) r.push_back(x.id);
    return r;
  }

  pruebas::CarpetaTemporal carpeta;
  std::filesystem::path ruta = carpeta / "datos" / "pos.db";
};

TEST_F(Auditoria, UnaDiferenciaDejaUnAvisoDeLaMuestra) {
  ventas(150);
  correr("UPDATE ventas SET fecha_local = NULL WHERE id = 41");
  EXPECT_EQ(ids(muestra(0)), std::vector<int64_t>{41});
  EXPECT_EQ(avisos(), "cubo muestra|1 diferencia(s) en lo derivado: ventas.fecha_local #41: guardado None / recalculado "
                      "'2025-01-14 23:30:00'\n");

  // With fewer than 200 sales every sale is in the sample, whatever the seed.
  correr("DELETE FROM resumen_avisos; UPDATE ventas SET fecha_local = NULL; UPDATE detalle_ventas SET importe = 17999 "
         "WHERE id = 97");
  const auto todas = muestra(0x9e3779b97f4a7c15ULL);
  // 150 dates plus one amount. The dates come first, in sale order, which is why position i - 1
  // holds sale i.
  ASSERT_EQ(todas.size(), 151u);
  for (int64_t i = 1; i <= 150; ++i) EXPECT_EQ(todas[i - 1].id, i);
  EXPECT_EQ(todas.back(), (DiferenciaDerivada{"detalle_ventas.importe", "17999", 97, "18000"}));
  const std::string aviso = avisos();
  EXPECT_TRUE(aviso.starts_with("cubo muestra|151 diferencia(s) en lo derivado: ventas.fecha_local #1: guardado None / "
                                "recalculado '2025-01-14 23:30:00'; ventas.fecha_local #2: "))
      << aviso;
  // The notice spells out twenty differences and then ends, while its count still gives all 151.
  EXPECT_NE(aviso.find("#20: guardado None / recalculado '2025-01-14 23:30:00'\n"), std::string::npos) << aviso;
  EXPECT_EQ(aviso.find("#21"), std::string::npos) << aviso;
}

TEST_F(Auditoria, LaMuestraSonLasUltimas200YLasQueSorteaLaSemilla) {
  ventas(1000);
  correr("UPDATE ventas SET fecha_local = NULL WHERE id IN (9, 10, 11, 12, 799, 800, 801, 1000)");
  // Sales 801 to 1000 are the last 200, so 801 is in and 800 is out unless drawn. Among the older
  // ones the seed decides: 0 draws 9 and 12, the other seed 11 and 12.
  EXPECT_EQ(ids(muestra(0)), (std::vector<int64_t>{9, 12, 801, 1000}));
  EXPECT_EQ(ids(muestra(12345678901234567890ULL)), (std::vector<int64_t>{11, 12, 801, 1000}));
}

TEST_F(Auditoria, SinVentasOSinDiferenciasNoSeEscribeNada) {
  EXPECT_TRUE(muestra(0).empty());
  ventas(3);
  EXPECT_TRUE(muestra(0).empty());
  EXPECT_EQ(avisos(), "");
}

TEST_F(Auditoria, LoGuardadoSeComparaConLoRecalculado) {
  correr("INSERT INTO ventas (id, fecha_venta, fecha_local) VALUES (1, '2025-01-15 02:30:00', '2025-01-14 23:31:00'), "
         "(2, 'ayer', NULL), (3, 'ayer', '2025-01-14 23:30:00'), (4, '2025-01-15T02:30:00+00:00', '2025-01-14 "
         "23:30:00');"
         "INSERT INTO detalle_ventas (id, id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
         "costo_total_linea, importe) VALUES (1, 1, 1, 12500, 'kg', 1000, 0, 13), (2, 1, 1, 12500, 'kg', 1000, 0, "
         "12), (3, 2, 1, 1000, 'unidad', 5000, 0, NULL)");
  auto s = abrir_conexion(ruta);
  ASSERT_TRUE(s);
  const std::vector<int64_t> p = {0};
  auto r = revisar_derivados(*s, "v.id > ?", p);
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(*r, (std::vector<DiferenciaDerivada>{
                    {"ventas.fecha_local", "'2025-01-14 23:31:00'", 1, "'2025-01-14 23:30:00'"},
                    {"ventas.fecha_local", "'2025-01-14 23:30:00'", 3, "None"},
                    {"detalle_ventas.importe", "12", 2, "13"},
                    {"detalle_ventas.importe", "None", 3, "5000"},
                }));
  EXPECT_EQ(avisos(), "");  // only avisar_diferencias writes
}

TEST(ReprCelda, ComoElReprDePython) {
  EXPECT_EQ(repr_celda(ValorSql::nulo()), "None");
  EXPECT_EQ(repr_celda(ValorSql::entero(-17999)), "-17999");
  EXPECT_EQ(repr_celda(ValorSql::real(18000.0)), "18000.0");
  EXPECT_EQ(repr_celda(ValorSql::real(std::nan(""))), "nan");
  EXPECT_EQ(repr_celda(ValorSql::texto("it's")), "\"it's\"");
  EXPECT_EQ(repr_celda(ValorSql::texto("ñ")), "'ñ'");
  EXPECT_EQ(repr_celda(ValorSql::blob({1, 255})), "[1, 255]");
}

}  // namespace
}  // namespace nucleo::cubo
