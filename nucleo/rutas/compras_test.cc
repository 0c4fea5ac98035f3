/*
 * Drives the purchase registration and listing handlers with whole requests, then compares the
 * exact status and JSON body and reads the tables back with SQL. The fixture gives each test its
 * own database object, seeded with one supplier and one account, and the admin and gerencia
 * services both work on that same database. Steps inside a test depend on each other: later
 * purchases refer to ingredients and aliases left by earlier ones, and the expected ids count the
 * successful registrations so far.
 */
#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/rutas/inventario.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::kPagina500;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

constexpr std::string_view kCompras = "/api/admin/compras";

struct RutasCompras : ::testing::Test {
  void SetUp() override {
    // Request bodies rely on these ids: 3 is the supplier that exists and 4 the account, while the
    // tests use 9 and 8 as ids with no row. The zero opening balance means the balance read later
    // is exactly the sum of what purchases moved.
    ASSERT_EQ(base.ejecutar("INSERT INTO proveedores (id, nombre) VALUES (3, 'Molino');"
                            "INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (4, 'Caja', "
                            "'efectivo', 0)"),
              "");
  }
  // A null quien means the admin services, so only tests about another role need to pass one. The
  // pointer is dereferenced during the call and not kept.
  Respondido registrar(const std::string& cuerpo, ServiciosDePrueba* quien = nullptr) {
    return pedir(api_registrar_compra, quien ? *quien : admin, "POST", kCompras, {}, cuerpo);
  }
  // An absent consulta means a request with no query string, which is a different case from
  // "limite=" with an empty value.
  Respondido listar(std::optional<std::string> consulta, ServiciosDePrueba* quien = nullptr) {
    return pedir(api_listar_compras, quien ? *quien : admin, "GET", kCompras, {}, std::nullopt, std::move(consulta));
  }
  // Must stay declared before the services: members are initialised in declaration order and both
  // services take base.ruta(). Destruction runs in reverse, so the services go before the
  // database.
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
};

// A single item without an id, so it resolves by name. Quantity is a JSON string and price a
// number; the line is worth 2 x 5000 = 10000, the total expected wherever this item is bought
// alone.
constexpr const char* kHarina = R"({"nombre": "Harina", "unidad": "kg", "cantidad": "2", "precio_unitario": 5000})";

TEST_F(RutasCompras, RegistrarYAprender) {
  EXPECT_EQ(registrar(std::string(R"({"id_proveedor": 3, "items": [)") + kHarina + "]}"),
            (Respondido{201, R"({"alias_no_aprendidos":[],"id_compra":1,"ingredientes_actualizados":[],)"
                             R"("ingredientes_creados":["Harina"]})"}));
  // In SQL, joining text with NULL gives NULL for the whole expression, so the nullable columns go
  // through quote(), which turns NULL into the word NULL.
  EXPECT_EQ(base.celda("SELECT total || ' ' || id_proveedor || ' ' || quote(id_cuenta_origen) || ' ' || quote(nota) "
                       "FROM compras"),
            "10000 3 NULL NULL");
  // Ids as int() reads them (" 1 ", 1.9, true); "" and 0 resolve by name;
  // the pasted text is stripped and learned for the item named by id; an
  // account of 0 is none.
  EXPECT_EQ(registrar(R"({"id_proveedor": 3, "id_cuenta_origen": 0, "nota": "factura 12", "items": [)"
                      R"({"nombre": "Harina", "id_ingrediente": " 1 ", "texto_original": "  HARINA 000 x 25kg ", )"
                      R"("unidad": "g", "cantidad": "500", "precio_unitario": 5.5},)"
                      R"({"nombre": "harina", "id_ingrediente": 1.9, "unidad": "kg", "cantidad": 1, "precio_unitario": 1},)"
                      R"({"nombre": "Sal", "id_ingrediente": "", "texto_original": "SAL", "unidad": "g", )"
                      R"("cantidad": "1", "precio_unitario": 0, "sin_cargo": true},)"
                      R"({"nombre": "Ajo", "id_ingrediente": 0, "unidad": "unidad", "cantidad": "2", )"
                      R"("precio_unitario": 100}]})"),
            (Respondido{201, R"({"alias_no_aprendidos":[],"id_compra":2,"ingredientes_actualizados":["Harina"],)"
                             R"("ingredientes_creados":["Sal","Ajo"]})"}));
  // Joining all rows proves there is exactly one alias: the text "SAL" came with an empty id and
  // was not learned. The key is lower-cased as well as stripped.
  EXPECT_EQ(base.celda("SELECT group_concat(texto_normalizado || ':' || id_ingrediente || ':' || veces_confirmado) "
                       "FROM alias_ingredientes"),
            "harina 000 x 25kg:1:1");
  // The purchase line keeps the pasted text with its original case, stripped only at the ends, and
  // stores NULL where none was sent.
  EXPECT_EQ(base.celda("SELECT group_concat(quote(texto_original)) FROM detalle_compras WHERE id_compra = 2"),
            "'HARINA 000 x 25kg',NULL,'SAL',NULL");
  // Prices apply to the unit on the line, with no conversion: 500 x 5.5 = 2750, plus 1 x 1, plus 0
  // for the free salt, plus 2 x 100 = 200, gives 2951.
  EXPECT_EQ(base.celda("SELECT nota || ' ' || quote(id_cuenta_origen) || ' ' || total FROM compras WHERE id = 2"),
            "factura 12 NULL 2951");
  EXPECT_EQ(registrar(R"({"id_proveedor": 3, "id_cuenta_origen": 4, "items": [{"nombre": "Harina", "id_ingrediente": )"
                      R"(true, "texto_original": "HARINA 000 x 25KG", "unidad": "kg", "cantidad": "1", )"
                      R"("precio_unitario": 1000}]})")
                .estado,
            201);
  // The third purchase's text differs from the learned one only in case, so it confirms the same
  // alias and the count goes from 1 to 2.
  EXPECT_EQ(base.celda("SELECT veces_confirmado FROM alias_ingredientes"), "2");
  // Movements and balances are held in hundredths and a purchase is negative: 1 x 1000 becomes
  // -100000. The purchase total, by contrast, is read back in whole units.
  EXPECT_EQ(base.celda("SELECT tipo || ' ' || monto || ' ' || nota FROM movimientos_cuenta"), "compra -100000 Compra #3");
  EXPECT_EQ(base.celda("SELECT saldo_actual FROM cuentas_financieras"), "-100000");
}

TEST_F(RutasCompras, RechazosEnSuOrden) {
  // A std::string copy lets the cases below join it to literals with +, which two plain character
  // pointers do not allow.
  const std::string item = kHarina;
  std::string largas;
  // Builds 501 items, one above the limit. Each has a numeric name, which alone yields kPagina500,
  // so getting the 400 instead shows that the count is checked first.
  for (int i = 0; i < 501; ++i) largas += std::string(i ? "," : "") + R"({"nombre": 5})";
  struct Caso {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {"{}", error(400, "Falta id_proveedor")},
      {R"({"items": 5})", error(400, "Falta id_proveedor")},
      {R"({"id_proveedor": 3})", error(400, "La compra no tiene items")},
      {R"({"id_proveedor": 3, "items": []})", error(400, "La compra no tiene items")},
      {R"({"id_proveedor": 3, "items": {}})", error(400, "La compra no tiene items")},
      {R"({"id_proveedor": 3, "items": 5})", kPagina500},
      {R"({"id_proveedor": 3, "items": "ab"})", kPagina500},
      {R"({"id_proveedor": 3, "items": {"nombre": 1}})", kPagina500},
      {R"({"id_proveedor": 3, "items": [7]})", kPagina500},
      {R"({"id_proveedor": 3, "items": [{"nombre": 5}]})", kPagina500},
      // Too many lines are refused before any line is read.
      {R"({"id_proveedor": 3, "items": [)" + largas + "]}",
       error(400, "La compra tiene demasiadas l\\u00edneas: como m\\u00e1ximo 500.")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "  "}]})", error(400, "Item 1: falta el nombre del ingrediente")},
      {R"({"id_proveedor": 3, "items": [)" + item + R"(, {"nombre": " Harina ", "id_ingrediente": "x"}]})",
       error(400, "Item 2 (Harina): id_ingrediente inv\\u00e1lido")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "id_ingrediente": "1.5"}]})",
       error(400, "Item 1 (Harina): id_ingrediente inv\\u00e1lido")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "id_ingrediente": NaN}]})",
       error(400, "Item 1 (Harina): id_ingrediente inv\\u00e1lido")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "id_ingrediente": [1]}]})",
       error(400, "Item 1 (Harina): id_ingrediente inv\\u00e1lido")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "id_ingrediente": Infinity}]})",
       error(400, "El identificador est\\u00e1 fuera de rango")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "texto_original": 5}]})", kPagina500},
      // Every item is read before the supplier.
      {R"({"id_proveedor": null, "items": [{"nombre": "Harina"}]})",
       error(400, "El proveedor tiene que ser un n\\u00famero entero (recibido None)")},
      {R"({"id_proveedor": 99999999999999999999, "items": [{"nombre": "Harina"}]})",
       error(400, "El proveedor est\\u00e1 fuera de rango (recibido 99999999999999999999)")},
      {R"({"id_proveedor": 3, "id_cuenta_origen": "4", "items": [{"nombre": "Harina"}]})",
       error(400, "La cuenta de origen tiene que ser un n\\u00famero entero (recibido '4')")},
      // Then the operation's own refusals.
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "unidad": "kg", "cantidad": "2", "precio_unitario": 0, )"
       R"("sin_cargo": "true"}]})",
       error(400, "\\u00cdtem 1 (Harina): el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, "
                  "pon\\u00e9 el precio")},
      {R"({"id_proveedor": 3, "fecha_compra": "ayer", "items": [)" + item + "]}",
       error(400, "La fecha no es v\\u00e1lida: us\\u00e1 el formato aaaa-mm-dd")},
      {R"({"id_proveedor": 3, "items": [{"nombre": "Harina", "id_ingrediente": 18446744073709551616, "precio_unitario": 1}]})",
       error(400, "El identificador est\\u00e1 fuera de rango")},
      {R"({"id_proveedor": 9, "items": [)" + item + "]}", kPagina500},
      {R"({"id_proveedor": 3, "id_cuenta_origen": 8, "items": [)" + item + "]}", kPagina500},
      {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
  };
  // Cases share one database and run in order. Streaming the body into the failure message
  // identifies which case broke, and the loop carries on.
  for (const auto& c : casos) EXPECT_EQ(registrar(c.cuerpo), c.esperado) << c.cuerpo;
  // Counts cannot be negative, so a sum of 0 means both tables are empty. This covers late
  // failures too: the purchase for supplier 9 names a new ingredient, and that must not remain
  // either.
  EXPECT_EQ(base.celda("SELECT (SELECT count(*) FROM compras) + (SELECT count(*) FROM ingredientes)"), "0");
}

TEST_F(RutasCompras, GerenciaYLista) {
  const std::string cuerpo = std::string(R"({"id_proveedor": 3, "items": [)") + kHarina + "]}";
  // Two separate settings: one governs whether gerencia may register, the other whether it sees
  // amounts. Only the first is switched back on below, so costs stay hidden for the listing
  // checks.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 0, gerencia_ve_costos = 0"), "");
  EXPECT_EQ(registrar(cuerpo, &gerencia),
            error(403, "Gerencia puede ver y contar, pero no modificar: el due\\u00f1o lo habilita en Local \\u203a "
                       "Personal."));
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1"), "");
  // 24 purchases exceed the default page of 20, so the default, the unlimited and the explicit
  // limits give different counts.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(registrar(cuerpo, &gerencia).estado, 201);
  // One shared date makes the expected row predictable and leaves the id to break the tie: with a
  // limit of 1 the row returned is id 24, the newest.
  ASSERT_EQ(base.ejecutar("UPDATE compras SET fecha_compra = '2026-01-02 03:04:05'"), "");
  const std::string fila25 = R"("cuenta":null,"fecha_compra":"2026-01-02 03:04:05","id":24,"items":1,"nota":null,)"
                             R"("proveedor":"Molino")";
  // The limit arrives as " 1 " once decoded and is still read as 1. Admin gets the total;
  // gerencia, in the next check, gets the same row with the total key left out, not set to null.
  EXPECT_EQ(listar("limite=%201%20"), (Respondido{200, "[{" + fila25 + R"(,"total":10000}])"}));
  EXPECT_EQ(listar("limite=1", &gerencia), (Respondido{200, "[{" + fila25 + "}]"}));
  // Counts rows by occurrences of the quoted key "id":, which appears once per row; the closing
  // quote keeps longer keys beginning with id from matching.
  auto cuantas = [&](std::optional<std::string> consulta) {
    const std::string c = listar(std::move(consulta)).cuerpo;
    std::size_t n = 0;
    for (std::size_t pos = c.find("\"id\":"); pos != std::string::npos; pos = c.find("\"id\":", pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(cuantas(std::nullopt), 20u);
  // A negative limit means no limit, so all 24 rows come back, whereas 0 is honoured as zero rows
  // and does not fall back to the default.
  EXPECT_EQ(cuantas("limite=-1"), 24u);
  EXPECT_EQ(cuantas("limite=0"), 0u);
  EXPECT_EQ(listar("limite=abc"), error(400, "invalid literal for int() with base 10: 'abc'"));
  EXPECT_EQ(listar("limite="), error(400, "invalid literal for int() with base 10: ''"));
  EXPECT_EQ(listar("limite=99999999999999999999"), error(400, "El identificador est\\u00e1 fuera de rango"));
  ServiciosDePrueba mozo{base.ruta(), "mozo"};
  // The role itself is refused here, with a message listing the accepted roles, unlike the earlier
  // 403, which came from a setting that gerencia can have enabled.
  EXPECT_EQ(listar(std::nullopt, &mozo), error(403, "requiere rol: admin, gerencia"));
}

}  // namespace
}  // namespace nucleo::rutas
