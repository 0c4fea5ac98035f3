/*
 * Checks the reorder proposal end to end, from rows in a scratch database to the message text and
 * the WhatsApp link. The first test calls the two text builders directly. The others insert
 * suppliers and ingredients through BaseDePrueba, run propuesta_reposicion on its path and read
 * the result with clave and json. In the inserted rows 1000000 base units are one kg or litro, and
 * 1000 are one g or unidad.
 */
#include "nucleo/reportes_inventario/reposicion.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::reportes_inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

// The result refers into `d`, which must be a dict and must outlive it. A missing key gives the
// shared static value, so there is always something to refer to.
const ValorRespuesta& clave(const ValorRespuesta& d, std::string_view k) {
  static const ValorRespuesta nulo;
  for (const EntradaRespuesta& e : *d.si_dict())
    if (e.clave == k) return e.valor;
  return nulo;
}
// Serialized text ends in a newline, which is why joined expectations below have one after each
// value. A value JSON cannot carry shows up as a plain mismatch.
std::string json(const ValorRespuesta& v) { return serializar_json(v).value_or("<sin JSON>"); }

TEST(Reposicion, MensajeDelEjemplo) {
  EXPECT_EQ(redactar_mensaje({{"Harina", "25 kg"}, {"Huevos", "30 unidades"}}, {"Sal"}),
            "Hola, me está faltando harina (25 kg), huevos (30 unidades). ¿Podrías acercarme un pedido lo antes "
            "posible? Aparte, tengo que revisar el stock de sal: te paso la cantidad en cuanto lo confirme. ¡Gracias!");
  // With nothing to order, the review sentence takes over the greeting and drops "Aparte".
  // Lowercasing reaches past ASCII: ÑANDÚ becomes ñandú.
  EXPECT_EQ(redactar_mensaje({}, {"Sal", "ÑANDÚ"}),
            "Hola, tengo que revisar el stock de sal, ñandú: te paso la cantidad en cuanto lo confirme. ¡Gracias!");
  // Two empty lists leave only the closing word, without a greeting.
  EXPECT_EQ(redactar_mensaje({}, {}), "¡Gracias!");
  // The text is percent-encoded byte by byte as UTF-8: ¡ is C2 A1, í is C3 AD, and a space becomes
  // %20, not a plus sign.
  EXPECT_EQ(enlace_whatsapp("595981", "¡Hola, sí!"), "https://wa.me/595981?text=%C2%A1Hola%2C%20s%C3%AD%21");
}

TEST(Reposicion, AgrupaPorProveedorYCalculaLoQueFalta) {
  BaseDePrueba base;
  // An empty string from ejecutar means that the SQL ran. Two rows must stay out of every list:
  // Archivado is inactive, and Sobra has 11 against a minimum of 10.
  EXPECT_EQ(base.ejecutar(
                "INSERT INTO proveedores (id, nombre, telefono) VALUES (1, 'Molinos', '0981 123-456'), "
                "(2, 'Almacén', NULL), (3, 'Zeta', ' - ');"
                "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                "stock_minimo_base, id_proveedor_preferido, activo) VALUES "
                "(1, 'Harina', 'harina', 'kg', 0, 25000000, 1, 1), "
                "(2, 'Huevos', 'huevos', 'unidad', 0, 30000, 1, 1), "
                "(3, 'Sal', 'sal', 'g', -5000, 0, 1, 1), "
                "(4, 'Tomate', 'tomate', 'unidad', 2500, 10000, 2, 1), "
                "(5, 'Queso Paraguay', 'queso paraguay', 'kg', 1234500, 5000000, 2, 1), "
                "(6, 'Ajo', 'ajo', 'kg', -1000000, 2000000, 2, 1), "
                "(7, 'Aceite', 'aceite', 'litro', 1000000, 1000000, NULL, 1), "
                "(8, 'Pimienta', 'pimienta', 'g', -1, 0, 3, 1), "
                "(9, 'Archivado', 'archivado', 'g', -1, 10, 1, 0), "
                "(10, 'Sobra', 'sobra', 'g', 11, 10, 1, 1)"),
            "");
  // Pins the time that reloj_sistema gives on this thread to 15:04:05. `generado` is expected
  // three hours earlier, at 12:04:05.
  puro::tiempo::HoraFijaDelHilo hora({{2026, 3, 10}, 15 * 3600 + 4 * 60 + 5, 0});
  auto r = propuesta_reposicion(base.ruta(), puro::tiempo::reloj_sistema());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(json(clave(*r, "generado")), "\"2026-03-10T12:04:05\"\n");
  const auto& proveedores = *clave(*r, "proveedores").si_lista();
  ASSERT_EQ(proveedores.size(), 3u);  // by supplier name: Almacén, Molinos, Zeta
  const ValorRespuesta& almacen = proveedores[0];
  // Ajo has -1 kg against a minimum of 2, and the order is for 2 kg. Queso needs 5000000 - 1234500
  // = 3765500, written 3,7655 kg with a decimal comma. Tomate lacks 7.5 units and is ordered as 8.
  EXPECT_EQ(*clave(almacen, "mensaje").si_texto(),
            "Hola, me está faltando ajo (2 kg), queso paraguay (3,7655 kg), tomate (8 unidades). ¿Podrías acercarme "
            "un pedido lo antes posible? ¡Gracias!");
  EXPECT_EQ(json(clave(almacen, "whatsapp")) + json(clave(almacen, "sin_telefono")) +
                json(clave(almacen, "link_whatsapp")),
            "null\ntrue\nnull\n");
  // A negative stock counts as none for the order, not for `faltante`.
  EXPECT_EQ(json(clave(almacen, "items").si_lista()->front()),
            "{\"faltante\":3.0,\"id_ingrediente\":6,\"ingrediente\":\"Ajo\",\"stock_actual\":-1.0,\"stock_base\":"
            "-1000000,\"stock_minimo\":2.0,\"stock_minimo_base\":2000000,\"unidad\":\"kg\"}\n");
  const ValorRespuesta& molinos = proveedores[1];
  const std::string mensaje =
      "Hola, me está faltando harina (25 kg), huevos (30 unidades). ¿Podrías acercarme un pedido lo antes posible? "
      "Aparte, tengo que revisar el stock de sal: te paso la cantidad en cuanto lo confirme. ¡Gracias!";
  // Sal is negative but has no minimum, so no quantity can be worked out and it goes to the review
  // sentence.
  EXPECT_EQ(*clave(molinos, "mensaje").si_texto(), mensaje);
  // Spaces and the dash are dropped, and the leading 0 gives way to 595: 0981 123-456 becomes
  // 595981123456. `telefono` below keeps the stored spelling.
  EXPECT_EQ(*clave(molinos, "whatsapp").si_texto(), "595981123456");
  EXPECT_EQ(*clave(molinos, "link_whatsapp").si_texto(), enlace_whatsapp("595981123456", mensaje));
  EXPECT_EQ(json(clave(molinos, "id_proveedor")) + json(clave(molinos, "proveedor")) + json(clave(molinos, "telefono")),
            "1\n\"Molinos\"\n\"0981 123-456\"\n");
  // Harina, Huevos and Sal: an ingredient under review is still an item.
  EXPECT_EQ(clave(molinos, "items").si_lista()->size(), 3u);
  const ValorRespuesta& zeta = proveedores[2];
  EXPECT_EQ(*clave(zeta, "mensaje").si_texto(),
            "Hola, tengo que revisar el stock de pimienta: te paso la cantidad en cuanto lo confirme. ¡Gracias!");
  // The stored phone ' - ' has no digits and counts as no phone, just like the NULL of Almacén.
  EXPECT_EQ(json(clave(zeta, "sin_telefono")), "true\n");
  // Aceite sits exactly at its minimum, so it is listed although `faltante` is 0.0. Without a
  // preferred supplier it goes here and not into a message.
  EXPECT_EQ(json(clave(*r, "sin_proveedor")),
            "[{\"faltante\":0.0,\"id_ingrediente\":7,\"ingrediente\":\"Aceite\",\"stock_actual\":1.0,\"stock_base\":"
            "1000000,\"stock_minimo\":1.0,\"stock_minimo_base\":1000000,\"unidad\":\"litro\"}]\n");
}

TEST(Reposicion, VacioYTelefonoQueNoEsTexto) {
  BaseDePrueba base;
  auto r = propuesta_reposicion(base.ruta(), puro::tiempo::reloj_sistema());
  ASSERT_TRUE(r);
  // An empty database gives two empty lists, not an error or nulls.
  EXPECT_EQ(json(clave(*r, "proveedores")) + json(clave(*r, "sin_proveedor")), "[]\n[]\n");
  // A phone stored as a blob ends the whole proposal.
  ASSERT_EQ(base.ejecutar("INSERT INTO proveedores (id, nombre, telefono) VALUES (1, 'Uno', x'39');"
                          "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_base, "
                          "stock_minimo_base, id_proveedor_preferido) VALUES ('A', 'a', 'g', 0, 5, 1)"),
            "");
  EXPECT_EQ(propuesta_reposicion(base.ruta(), puro::tiempo::reloj_sistema()).error(),
            ErrorNegocio::Interno("TypeError: expected string or bytes-like object, got Blob([57])"));
}

}  // namespace
}  // namespace nucleo::reportes_inventario
