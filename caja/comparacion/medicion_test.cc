#include "caja/comparacion/medicion.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/comparacion/apoyo_pruebas.h"

namespace caja::comparacion {
namespace {

using precalculo::apoyo::medianoche;

// "clave=valor" of every key, in key order, each value as JSON.
std::string mapa(const MedicionPeriodo& m) {
  std::string t;
  for (const auto& [clave, valor] : m.mapa)
    t += (t.empty() ? "" : " ") + clave + "=" + valor_a_json(numero_opcional_a_valor(valor));
  return t;
}

class Medicion : public apoyo::BaseDeJunio {
 protected:
  void compra(const std::string& fecha, int64_t ingrediente, int64_t base, int64_t valor_por_kg) const {
    b.sql("INSERT INTO compras (fecha_compra, total) VALUES ('" + fecha + "', 0)");
    b.sql("INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) "
          "VALUES ((SELECT max(id) FROM compras), " + std::to_string(ingrediente) + ", " + std::to_string(base) +
          ", " + std::to_string(valor_por_kg) + ", 1000000)");
  }
  MedicionPeriodo junio() {
    auto m = medir_periodo(b.ruta(), apoyo::junio_contra_mayo().a);
    EXPECT_TRUE(m) << m.error().mensaje;
    return m ? std::move(m).valor() : MedicionPeriodo{};
  }
};

TEST_F(Medicion, VentasCobrosTicketYCadaPlato) {
  // Milanesa: 30,000 for a cost of 10,000; Gaseosa given away.
  b.linea(b.venta("2024-06-03 15:00:00", 33000), 1, 1000, "unidad", 30000, 1000000);
  b.linea(b.venta("2024-06-04 15:00:00", 33000), 3, 1000, "unidad", 0, 50000);
  b.venta("2024-06-05 15:00:00", 34000);
  b.venta("2024-06-05 16:00:00", 99000, "cancelada");
  compra("2024-06-02 10:00:00", 2, 3000000, 1000001);  // 10,000.01 a kg
  compra("2024-05-02 10:00:00", 1, 1000000, 900000);   // in May
  const MedicionPeriodo m = junio();
  EXPECT_TRUE(m.hay_cobros);
  EXPECT_EQ(mapa(m),
            "cobros=3 margen:1=66.67 precio_compra:2=10000.01 ticket=33333 vendido:1=30000 vendido:3=0 ventas=100000");
}

TEST_F(Medicion, ElTicketRedondeaLaMitadAlPar) {
  b.venta("2024-06-03 15:00:00", 2);
  b.venta("2024-06-04 15:00:00", 3);
  EXPECT_EQ(mapa(junio()), "cobros=2 ticket=2 ventas=5");
}

TEST_F(Medicion, SinCobrosNoHayVentasPeroSiPreciosYDesvios) {
  b.sql("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00');"
        "UPDATE ingredientes SET costo_valor = 100000, costo_por_base = 1000000;"
        "INSERT INTO conteos_sesion (id, estado, id_usuario_conteo) VALUES (1, 'aprobada', 1), (2, 'aprobada', 1);"
        "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
        "(1, 1, '2024-06-02 12:00:00', 5000000), (2, 1, '2024-06-20 12:00:00', 3000000)");
  compra("2024-06-02 10:00:00", 3, 1000000, 800000);
  const MedicionPeriodo m = junio();
  EXPECT_FALSE(m.hay_cobros);
  // Two kilos gone with nothing sold, at 1,000 a kilo, as the report values them.
  EXPECT_EQ(mapa(m), "desvio:1=2000.0 precio_compra:3=8000.0");
}

TEST(ValorEnVentana, UnPlatoQueNoSeVendioValeCeroSiHuboCobros) {
  MedicionPeriodo con{{{"vendido:1", NumeroExacto::Int(500)}, {"ventas", NumeroExacto::Int(500)}}, true};
  const MedicionPeriodo sin{{{"precio_compra:2", NumeroExacto::Float(1.5)}}, false};
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(con, "vendido:1")), "500");
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(con, "vendido:2")), "0");
  EXPECT_EQ(valor_en_ventana(con, "margen:2"), std::nullopt);
  EXPECT_EQ(valor_en_ventana(sin, "vendido:2"), std::nullopt);
  EXPECT_EQ(valor_en_ventana(sin, "ventas"), std::nullopt);
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(sin, "precio_compra:2")), "1.5");
}

}  // namespace
}  // namespace caja::comparacion
