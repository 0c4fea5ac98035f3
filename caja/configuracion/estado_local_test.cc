/*
 * Runs the link, invoicing, version and latest sale functions against a test database made anew in
 * each test that needs one, and checks the truth rule for cells by itself. The reads are unwrapped
 * with valor_o, mostly with a fallback that differs from the expected value, so that a failed read
 * shows up as a mismatch.
 */
#include "caja/configuracion/estado_local.h"

#include <gtest/gtest.h>

#include <cmath>

#include "caja/configuracion/apoyo_pruebas.h"

namespace caja::configuracion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::ValorPy;

TEST(EstadoLocal, EnlaceGuardadoSinBlancosYConSusMayusculas) {
  apoyo::BaseDePrueba b;
  // Only the outer blanks and the line break go; the capitals of scheme and host are stored as
  // typed.
  auto guardado = guardar_enlace_comunidad(b.ruta(), ValorPy::Str("  HTTPS://Comunidad.example/Grupo \n"));
  ASSERT_TRUE(guardado);
  EXPECT_EQ(*guardado, "HTTPS://Comunidad.example/Grupo");
  EXPECT_EQ(leer_enlace_comunidad(b.ruta()).valor_o(ValorSql::nulo()), ValorSql::texto(*guardado));
}

TEST(EstadoLocal, EnlacesRechazados) {
  apoyo::BaseDePrueba b;
  const ErrorNegocio no_texto = ErrorNegocio::Valor("El enlace tiene que ser un texto que empiece con https://");
  const ErrorNegocio mal = ErrorNegocio::Valor("El enlace tiene que empezar con https:// y no llevar espacios");
  // Values that are not text get one message and bad texts the other. The case with U+00A0 needs
  // decoding to be caught, as neither of its two bytes is an ASCII blank; the blank texts strip
  // down to nothing and fail the length test.
  const std::pair<ValorPy, ErrorNegocio> casos[] = {
      {ValorPy::Int(5), no_texto},
      {ValorPy::None(), no_texto},
      {ValorPy::Str("http://comunidad.example"), mal},
      {ValorPy::Str("https://"), mal},
      {ValorPy::Str("https:///x"), mal},
      {ValorPy::Str("https://\u00a0x"), mal},
      {ValorPy::Str("https://comunidad.example/un grupo"), mal},
      {ValorPy::Str("ñttps://x"), mal},
      {ValorPy::Str(""), mal},
      {ValorPy::Str("   "), mal},
  };
  const ValorSql antes = leer_enlace_comunidad(b.ruta()).valor_o(ValorSql::nulo());
  for (const auto& [v, e] : casos) EXPECT_EQ(guardar_enlace_comunidad(b.ruta(), v).error(), e) << v;
  EXPECT_EQ(leer_enlace_comunidad(b.ruta()).valor_o(ValorSql::nulo()), antes);
}

TEST(EstadoLocal, SinFilaElEnlaceNoSeGuardaNiSeLee) {
  apoyo::BaseDePrueba b;
  ASSERT_EQ(b.ejecutar("DELETE FROM configuracion_local"), "");
  // An UPDATE that matches no row is no error, so saving reports success although the read below
  // finds nothing.
  EXPECT_TRUE(guardar_enlace_comunidad(b.ruta(), ValorPy::Str("https://x.example")));
  EXPECT_EQ(leer_enlace_comunidad(b.ruta()).valor_o(ValorSql::texto("?")), ValorSql::nulo());
}

TEST(EstadoLocal, Facturacion) {
  apoyo::BaseDePrueba b;
  // This fallback equals none of the states expected in this test, so an error cannot pass for a
  // right answer.
  EXPECT_EQ(leer_estado_facturacion(b.ruta()).valor_o(EstadoFacturacion{true, true, true, false, true}), EstadoFacturacion{});
  // X'' is a blob of zero bytes and counts as false, which leaves the key as not loaded.
  ASSERT_EQ(b.ejecutar("UPDATE config_facturacion SET biller_habilitado = 0, api_url = 'x', tenant_id = 'y', "
                       "api_key_cifrada = X''"),
            "");
  EstadoFacturacion esperado;
  esperado.api_url_cargada = esperado.tenant_id_cargado = true;
  EXPECT_EQ(leer_estado_facturacion(b.ruta()).valor_o(EstadoFacturacion{true, true, true, false, true}), esperado);
  EXPECT_FALSE(pide_datos_de_receptor(esperado));  // an empty key is not a key
  EXPECT_TRUE(pide_datos_de_receptor({false, false, true, true, true}));
  EXPECT_TRUE(pide_datos_de_receptor({true, false, false, false, false}));

  // X'00' holds one byte, so the key now counts as loaded although that byte is zero.
  ASSERT_EQ(b.ejecutar("UPDATE config_facturacion SET biller_habilitado = 1, api_key_cifrada = X'00'; "
                       "INSERT INTO configuracion_contribuyente (id, ruc_emisor, razon_social) VALUES (1, '80000000-1', 'Ña Eva SA')"),
            "");
  esperado = {true, true, true, true, true};
  EXPECT_EQ(leer_estado_facturacion(b.ruta()).valor_o(EstadoFacturacion{true, true, true, false, true}), esperado);

  // The taxpayer row stays, so its flag remains true while the other four fall back to false.
  ASSERT_EQ(b.ejecutar("DELETE FROM config_facturacion"), "");
  esperado = {false, true, false, false, false};
  EXPECT_EQ(leer_estado_facturacion(b.ruta()).valor_o(EstadoFacturacion{true, true, true, false, true}), esperado);
}

TEST(EstadoLocal, VersionYUltimaVenta) {
  apoyo::BaseDePrueba b;
  EXPECT_EQ(leer_version_base(b.ruta()).valor_o(ValorSql::nulo()), ValorSql::entero(115));
  // The fallback of -1 tells a failed read from the NULL that an empty sales table gives.
  EXPECT_EQ(leer_ultima_venta(b.ruta()).valor_o(ValorSql::entero(-1)), ValorSql::nulo());
  ASSERT_EQ(b.ejecutar("DELETE FROM schema_version; INSERT INTO ventas (fecha_venta) VALUES ('2024-05-01 12:00:00'), "
                       "('2024-06-01 09:30:00')"),
            "");
  // With no versions left, COALESCE turns the NULL of MAX into 0.
  EXPECT_EQ(leer_version_base(b.ruta()).valor_o(ValorSql::nulo()), ValorSql::entero(0));
  EXPECT_EQ(leer_ultima_venta(b.ruta()).valor_o(ValorSql::nulo()), ValorSql::texto("2024-06-01 09:30:00"));
}

TEST(EstadoLocal, VerdadDeUnaCelda) {
  // Numbers are false when equal to zero, which takes in -0.0 but not NaN; texts and blobs are
  // false when empty, so the text "0" and a single zero byte are true.
  const std::pair<ValorSql, bool> casos[] = {
      {ValorSql::nulo(), false},         {ValorSql::entero(0), false},     {ValorSql::entero(-1), true},
      {ValorSql::real(0.0), false},      {ValorSql::real(-0.0), false},    {ValorSql::real(NAN), true},
      {ValorSql::texto(""), false},      {ValorSql::texto("0"), true},     {ValorSql::blob({}), false},
      {ValorSql::blob({0}), true},
  };
  for (const auto& [c, v] : casos) EXPECT_EQ(celda_verdadera(c), v) << nucleo::str_de_celda(c);
}

}  // namespace
}  // namespace caja::configuracion
