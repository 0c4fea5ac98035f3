/*
 * Sends requests to the count handlers through pedir, as different roles over one test database,
 * and compares the status and body with the expected answer. Where a request must not write, or
 * the answer does not show what was stored, the test reads the table as well. The steps inside a
 * test build on each other: a count is opened, counted, closed and reviewed in that order, and the
 * helpers assume that the first session and its first line both have id 1.
 */
#include "nucleo/rutas/conteos.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::kPagina500;
using apoyo::ok;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

// Route rules with typed placeholders. The values go to pedir in a separate list and as text,
// which lets a test send an id too large for any integer type.
constexpr std::string_view kAbrir = "/api/conteo";
constexpr std::string_view kLineas = "/api/conteo/<int:id_sesion>/lineas";
constexpr std::string_view kLinea = "/api/conteo/<int:id_sesion>/linea/<int:id_linea>";
constexpr std::string_view kCerrar = "/api/conteo/<int:id_sesion>/cerrar";
constexpr std::string_view kDetalle = "/api/admin/conteos/<int:id_sesion>";
constexpr std::string_view kRevision = "/api/admin/conteos/<int:id_sesion>/revision";
constexpr std::string_view kAjuste = "/api/admin/inventario/<int:id_ingrediente>/ajuste";

// The test services' user is 7; Harina (kg) holds 12 kg.
struct RutasConteo : ::testing::Test {
  // Stock is stored in small whole units: 12000000 is 12 kg, so a kilogram is 1000000. ejecutar
  // answers an empty text on success, and a failed ASSERT here keeps the test body from running on
  // half-filled tables.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES "
                            "(7, 'Ana', 'admin', x'00', x'00'), (8, 'Otro', 'admin', x'00', x'00');"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                            "costo_valor) VALUES (1, 'Harina', 'harina', 'kg', 12000000, 3)"),
              "");
  }
  Respondido abrir(ServiciosDePrueba& s, const std::string& cuerpo) { return pedir(api_abrir_conteo, s, "POST", kAbrir, {}, cuerpo); }
  Respondido contar(ServiciosDePrueba& s, const std::string& cuerpo) {
    return pedir(api_registrar_linea_conteo, s, "POST", kLinea, {"1", "1"}, cuerpo);
  }
  Respondido cerrar(ServiciosDePrueba& s) { return pedir(api_cerrar_conteo, s, "POST", kCerrar, {"1"}); }

  // Must stay above the services: members are built in the order they are declared, and each
  // service takes base.ruta() in its initialiser.
  BaseDePrueba base;
  ServiciosDePrueba mozo{base.ruta(), "mozo"};
  ServiciosDePrueba admin{base.ruta(), "admin"};
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  // No role means no identity, so the request reaches the handler with an empty user.
  ServiciosDePrueba sin_usuario{base.ruta(), std::nullopt};
};

TEST_F(RutasConteo, LaPantallaDeConteoDeAPrincipioAFin) {
  EXPECT_EQ(abrir(sin_usuario, "{}"), error(400, "Falta el usuario que cuenta"));
  // The refused opening left no row behind, which is why the next one can expect id_sesion 1.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM conteos_sesion"), "0");
  // gerencia counts without gerencia_puede_modificar.
  EXPECT_EQ(abrir(gerencia, "{\"nota\": 5}"), (Respondido{201, "{\"id_sesion\":1,\"lineas\":1}"}));
  EXPECT_EQ(abrir(mozo, "{\"nota\": \"" + std::string(300, 'x') + "\"}").estado, 201);
  // false gives an empty note, stored as NULL and not as the text "False".
  EXPECT_EQ(abrir(mozo, "{\"nota\": false}").estado, 201);
  // quote turns NULL into the word NULL. Without it the third row would become NULL as a whole and
  // group_concat would drop it, hiding that session.
  EXPECT_EQ(base.celda("SELECT group_concat(quote(length(nota)) || ':' || quote(substr(nota, 1, 1)), ',') FROM "
                       "conteos_sesion"),
            "1:'5',200:'x',NULL:NULL");

  // Three sessions exist by now, so 9 matches none of them.
  EXPECT_EQ(pedir(api_lineas_conteo, mozo, "GET", kLineas, {"9"}), error(400, "No hay ningún conteo tuyo con ese número"));
  for (const char* cuerpo : {"{}", "{\"cantidad\": null}"})
    EXPECT_EQ(contar(gerencia, cuerpo), error(400, "Falta la cantidad contada")) << cuerpo;
  EXPECT_EQ(contar(gerencia, "{\"cantidad\": 0}"),
            (Respondido{200, "{\"cantidad_observada\":0.0,\"id_ingrediente\":1,\"id_linea\":1,\"id_sesion\":1}"}));
  // Recording a line has no message for a missing user: an empty user simply is not the one who
  // opened the count.
  EXPECT_EQ(contar(sin_usuario, "{\"cantidad\": \"1\"}"), error(400, "Este conteo lo está haciendo otra persona"));
  // The same oversized id is sent without and with a user. The first answer complains of the user,
  // so the user is checked before the range of the id.
  EXPECT_EQ(pedir(api_lineas_conteo, sin_usuario, "GET", kLineas, {"99999999999999999999"}),
            error(400, "Falta el usuario que consulta el conteo"));
  // Twenty nines exceed the largest signed 64-bit number, 9223372036854775807. The id is refused,
  // not wrapped round to some other session.
  EXPECT_EQ(pedir(api_lineas_conteo, gerencia, "GET", kLineas, {"99999999999999999999"}),
            error(400, "El identificador está fuera de rango"));
  EXPECT_EQ(pedir(api_lineas_conteo, gerencia, "GET", kLineas, {"1"}),
            (Respondido{200, "[{\"cantidad_observada\":0.0,\"id_linea\":1,\"ingrediente\":\"Harina\","
                             "\"unidad_medida\":\"kg\"}]"}));
  // The refused closing must leave the count open, or the next closing would fail.
  EXPECT_EQ(cerrar(sin_usuario), error(400, "Falta el usuario que cierra el conteo"));
  EXPECT_EQ(cerrar(gerencia),
            (Respondido{200, "{\"contadas\":1,\"estado\":\"pendiente_revision\",\"id_sesion\":1,\"total\":1}"}));
  // Once closed, the count takes neither a second closing nor another quantity, even from the user
  // who opened it.
  EXPECT_EQ(cerrar(gerencia), error(400, "Este conteo ya fue enviado a revisión"));
  EXPECT_EQ(contar(gerencia, "{\"cantidad\": \"1\"}"), error(400, "Este conteo ya fue enviado a revisión"));
}

// One closed count goes through a series of refused reviews and is approved near the end. The
// approval succeeds only if none of the refusals changed the state of the count.
TEST_F(RutasConteo, RevisionYDetalle) {
  abrir(admin, "{}");
  contar(admin, "{\"cantidad\": \"10\"}");
  cerrar(admin);
  auto revisar = [&](ServiciosDePrueba& s, const std::string& cuerpo) {
    return pedir(api_revisar_conteo, s, "POST", kRevision, {"1"}, cuerpo);
  };
  EXPECT_EQ(revisar(gerencia, "{\"decision\": \"aprobar\"}").estado, 403) << "gerencia_puede_modificar is off";
  // The body has no decision either, so the answer shows that the shape of the corrections is
  // checked first.
  EXPECT_EQ(revisar(admin, "{\"correcciones\": \"x\"}"), error(400, "`correcciones` tiene que ser una lista"));
  std::string muchas;
  for (int i = 0; i < 2001; ++i) muchas += std::string(i ? "," : "") + "{\"id_linea\": 1, \"cantidad\": \"9\"}";
  EXPECT_EQ(revisar(admin, "{\"decision\": \"aprobar\", \"correcciones\": [" + muchas + "]}"),
            error(400, "La revisi\\u00f3n trae demasiadas correcciones: como m\\u00e1ximo 2000."));
  // The decision is case-sensitive. This request also lacks a user, yet the decision is the error
  // reported; with the decision spelled right, the next request gets as far as the missing user.
  EXPECT_EQ(revisar(sin_usuario, "{\"decision\": \"Aprobar\"}"),
            error(400, "La decisión tiene que ser 'aprobar' o 'rechazar'"));
  EXPECT_EQ(revisar(sin_usuario, "{\"decision\": \"aprobar\"}"), error(400, "Falta el usuario que revisa"));
  // With the setting on, gerencia passes the permission check and meets the next rule. All
  // services with a role act as user 7, who also made this count.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1"), "");
  EXPECT_EQ(revisar(gerencia, "{\"decision\": \"aprobar\"}"),
            error(400, "Este conteo lo hiciste vos: lo revisa otra persona"));

  // For gerencia the key itself must be absent, not merely null, while gerencia_ve_costos is off.
  // Admin sees it for the same count.
  const std::string detalle = pedir(api_conteo_detalle, gerencia, "GET", kDetalle, {"1"}).cuerpo;
  EXPECT_EQ(detalle.find("costo_promedio"), std::string::npos) << detalle;
  EXPECT_NE(pedir(api_conteo_detalle, admin, "GET", kDetalle, {"1"}).cuerpo.find("\"costo_promedio\":30000.0"),
            std::string::npos);
  EXPECT_EQ(pedir(api_conteo_detalle, admin, "GET", kDetalle, {"2"}), error(400, "El conteo 2 no existe"));

  // An empty object stands for no corrections. The reviewer is again user 7, but as admin may
  // approve their own count. The single line, counted as 10 against 12 in stock, gives one
  // movement.
  EXPECT_EQ(revisar(admin, "{\"decision\": \"aprobar\", \"correcciones\": {}}"),
            (Respondido{200, "{\"estado\":\"aprobada\",\"id_sesion\":1,\"lineas_aplicadas\":1,\"lineas_en_espera\":0,"
                             "\"lineas_superadas\":0,\"movimientos\":1,\"no_aplicadas\":[]}"}));
  // A review is final: a later decision is refused even when it differs from the first.
  EXPECT_EQ(revisar(admin, "{\"decision\": \"rechazar\"}"), error(400, "Este conteo ya fue revisado"));
}

TEST_F(RutasConteo, AjusteDeStock) {
  auto ajustar = [&](ServiciosDePrueba& s, const std::string& cuerpo) {
    return pedir(api_ajuste_por_cantidad_nueva, s, "POST", kAjuste, {"1"}, cuerpo);
  };
  // The two required fields are checked in turn, so an empty body reports only the quantity.
  EXPECT_EQ(ajustar(admin, "{}"), error(400, "Falta la cantidad nueva"));
  EXPECT_EQ(ajustar(admin, "{\"cantidad_nueva\": \"1\", \"estimado_visto\": null}"),
            error(400, "Falta el stock que se veía"));
  // estimado_visto matches the 12 kg from SetUp. The body is kept in a variable because it is sent
  // twice with the same idempotency_key.
  const std::string cuerpo =
      "{\"cantidad_nueva\": \"10\", \"estimado_visto\": \"12\", \"version_visto\": 0, \"que_paso\": "
      "\"correccion_conteo\", \"idempotency_key\": \"k\"}";
  // gerencia adjusts without gerencia_puede_modificar; it waits for review.
  const Respondido r = ajustar(gerencia, cuerpo);
  EXPECT_EQ(r.estado, 200);
  EXPECT_NE(r.cuerpo.find("\"estado\":\"pendiente_revision\""), std::string::npos) << r;
  EXPECT_NE(r.cuerpo.find("\"movimiento\":null"), std::string::npos) << r;
  // The repeated key is recognised and answered as a resend.
  EXPECT_NE(ajustar(gerencia, cuerpo).cuerpo.find("\"reenviado\":true"), std::string::npos);
  // Neither request touched the stock: it is still 12 kg, not the 10 asked for.
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes"), "12000000");
}

TEST_F(RutasConteo, LaBandejaDeConteos) {
  constexpr std::string_view kBandeja = "/api/admin/conteos";
  // With no counts the tray is an empty list, not an error.
  EXPECT_EQ(pedir(api_conteos_bandeja, admin, "GET", kBandeja), ok("[]"));
  abrir(admin, "{\"nota\": \"semanal\"}");
  contar(admin, "{\"cantidad\": \"10\"}");
  cerrar(admin);
  // The count has to be reviewed for fecha_revision and reviso to be filled; rejecting it is
  // enough.
  pedir(api_revisar_conteo, admin, "POST", kRevision, {"1"}, "{\"decision\": \"rechazar\"}");
  // Every key with its kind: the times as stored, reviso a name once reviewed.
  const std::string fila = base.celda(
      "SELECT json_object('id_sesion', 1, 'estado', 'rechazada', 'nota', 'semanal', 'fecha_apertura', "
      "fecha_apertura, 'fecha_cierre', fecha_cierre, 'fecha_revision', fecha_revision, 'conto', 'Ana', 'reviso', "
      "'Ana', 'total', 1, 'contadas', 1, 'superadas', 0) FROM conteos_sesion WHERE fecha_revision IS NOT NULL");
  // The times depend on the clock, so the expected row is built from the stored ones. The keys are
  // compared along with their values.
  EXPECT_EQ(pedir(api_conteos_bandeja, gerencia, "GET", kBandeja), ok("[" + fila + "]"));
  EXPECT_EQ(pedir(api_conteos_bandeja, mozo, "GET", kBandeja), error(403, "requiere rol: admin, gerencia"));
}

// Huevo (unidad) is 3 short, Queso (kg) holds 2 kg and Fondo (kg) sits near
// the lowest stock the system holds.
TEST_F(RutasConteo, LaDiscrepanciaSoloProponeElAjuste) {
  // Units are stored in thousandths, so -3000 is 3 short. Queso is inactive and must still be
  // compared. Fondo sits 5 above the 64-bit minimum of -9223372036854775808, so subtracting it
  // from 1 kg overflows and the request must be refused.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, activo) "
                          "VALUES (2, 'Huevo', 'huevo', 'unidad', -3000, 1), (3, 'Queso', 'queso', 'kg', 2000000, 0), "
                          "(4, 'Fondo', 'fondo', 'kg', -9223372036854775803, 1)"),
            "");
  auto comparar = [&](const std::string& cuerpo) {
    return pedir(api_discrepancia_stock, admin, "POST", "/api/admin/discrepancia-stock", {}, cuerpo);
  };
  const std::string nota = "Reconciliaci\u00f3n: el conteo f\u00edsico difiere en ";
  const std::string fin = " del stock estimado por el sistema";
  // The difference is counted minus system. Queso: 1.5 - 2.0 = -0.5, a shortage proposed as
  // "merma". Huevo: 2 - (-3) = 5, a surplus proposed as "ajuste". Equal amounts, such as "2.000"
  // against 2.0, propose nothing. The suggested quantity is written with a point and the note with
  // a comma and a sign.
  struct Caso {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {R"({"id_ingrediente": 3, "stock_fisico": "1.5"})",
       ok(R"({"id_ingrediente": 3, "nombre": "Queso", "unidad": "kg", "stock_sistema": 2.0, "stock_fisico": 1.5,
              "diferencia": -0.5, "ajuste_sugerido": {"cantidad": "-0.5", "tipo": "merma", "nota": ")" +
          nota + "-0,5 kg" + fin + "\"}}")},
      {R"({"id_ingrediente": 2, "stock_fisico": 2})",
       ok(R"({"id_ingrediente": 2, "nombre": "Huevo", "unidad": "unidad", "stock_sistema": -3.0, "stock_fisico": 2.0,
              "diferencia": 5.0, "ajuste_sugerido": {"cantidad": "5", "tipo": "ajuste", "nota": ")" +
          nota + "+5 unidades" + fin + "\"}}")},
      {R"({"id_ingrediente": 3, "stock_fisico": "2.000"})",
       ok(R"({"id_ingrediente": 3, "nombre": "Queso", "unidad": "kg", "stock_sistema": 2.0, "stock_fisico": 2.0,
              "diferencia": 0.0, "ajuste_sugerido": null})")},
      {R"({"id_ingrediente": 3, "stock_fisico": 0})",
       ok(R"({"id_ingrediente": 3, "nombre": "Queso", "unidad": "kg", "stock_sistema": 2.0, "stock_fisico": 0.0,
              "diferencia": -2.0, "ajuste_sugerido": {"cantidad": "-2", "tipo": "merma", "nota": ")" +
          nota + "-2 kg" + fin + "\"}}")},
      {R"({"id_ingrediente": 3, "stock_fisico": "-1"})", error(400, "El conteo f\u00edsico no puede ser negativo")},
      {R"({"id_ingrediente": 2, "stock_fisico": "1.5"})",
       error(400, "La cantidad del conteo f\u00edsico en unidad va entera (recibido '1.5')")},
      {R"({"id_ingrediente": 2, "stock_fisico": 1.0})",
       error(400, "La cantidad del conteo f\u00edsico viaja como texto decimal, no como n\u00famero JSON (recibido "
                  "1.0)")},
      {R"({"id_ingrediente": 3})", error(400, "Faltan id_ingrediente y/o stock_fisico")},
      {R"({"stock_fisico": 1})", error(400, "Faltan id_ingrediente y/o stock_fisico")},
      {R"({"id_ingrediente": "3", "stock_fisico": 1})",
       error(400, "El ingrediente tiene que ser un n\u00famero entero (recibido '3')")},
      {R"({"id_ingrediente": false, "stock_fisico": 1})",
       error(400, "El ingrediente tiene que ser un n\u00famero entero (recibido False)")},
      {R"({"id_ingrediente": null, "stock_fisico": 1})",
       error(400, "El ingrediente tiene que ser un n\u00famero entero (recibido None)")},
      {R"({"id_ingrediente": 999, "stock_fisico": 1})", error(400, "Ingrediente 999 no existe")},
      {R"({"id_ingrediente": 4, "stock_fisico": 1})", error(400, "El identificador est\u00e1 fuera de rango")},
  };
  for (const auto& c : casos) EXPECT_EQ(comparar(c.cuerpo), c.esperado) << c.cuerpo;
  // Narrower than the tray and the review: gerencia is turned away here.
  EXPECT_EQ(pedir(api_discrepancia_stock, gerencia, "POST", "/api/admin/discrepancia-stock", {},
                  R"({"id_ingrediente": 3, "stock_fisico": 1})"),
            error(403, "requiere rol: admin"));
  // After all those comparisons there is no movement, and the four stocks are exactly the inserted
  // ones.
  EXPECT_EQ(base.celda("SELECT (SELECT COUNT(*) FROM movimientos_inventario) || ' ' || group_concat(stock_base, ' ') "
                       "FROM ingredientes"),
            "0 12000000 -3000 2000000 -9223372036854775803");
}

}  // namespace
}  // namespace nucleo::rutas
