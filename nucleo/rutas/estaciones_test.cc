// The routes of stations and their printers, tags, a product's tags and
// its suggested products, each called as the dispatch calls it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "nucleo/entrada.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/rutas/catalogo.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::json;
using apoyo::kPagina500;
using apoyo::ok;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

// Patterns given to pedir next to the handler. The list in braces supplies the value for the
// placeholder as text, so a test can also send an id too large for any integer type; patterns
// without a placeholder take an empty list or none.
constexpr std::string_view kEstaciones = "/api/admin/estaciones";
constexpr std::string_view kEstacion = "/api/admin/estaciones/<int:id_estacion>";
constexpr std::string_view kImpresora = "/api/admin/estaciones/<int:id_estacion>/impresora";
constexpr std::string_view kAsignar = "/api/admin/estaciones/asignar";
constexpr std::string_view kRestaurarEstacion = "/api/admin/estaciones/<int:id_estacion>/restaurar";
constexpr std::string_view kEtiquetas = "/api/admin/etiquetas";
constexpr std::string_view kEtiqueta = "/api/admin/etiquetas/<int:id_etiqueta>";
constexpr std::string_view kRestaurarEtiqueta = "/api/admin/etiquetas/<int:id_etiqueta>/restaurar";
constexpr std::string_view kEtiquetasProducto = "/api/admin/productos/<int:id_producto>/etiquetas";
constexpr std::string_view kSugeridos = "/api/admin/productos/<int:id_producto>/sugeridos";

// googletest builds a new fixture object for each TEST_F, so a test starts with its own base and
// sees none of the rows another test wrote. The helpers pass the request body as raw JSON text,
// which lets a test send malformed types, and return the whole Respondido so that status and body
// are compared together.
struct Alrededor : ::testing::Test {
  BaseDePrueba base;
  // Has to stay below base: members are initialised in declaration order, and this initialiser
  // already calls base.ruta().
  ServiciosDePrueba admin{base.ruta(), "admin"};

  Respondido crear_estacion(const std::string& cuerpo) {
    return pedir(api_crear_estacion, admin, "POST", kEstaciones, {}, cuerpo);
  }
  Respondido impresora(const std::string& id, const std::string& cuerpo) {
    return pedir(api_configurar_impresora_estacion, admin, "PUT", kImpresora, {id}, cuerpo);
  }
  Respondido asignar(const std::string& cuerpo) { return pedir(api_asignar_estacion, admin, "POST", kAsignar, {}, cuerpo); }
  Respondido crear_etiqueta(const std::string& cuerpo) {
    return pedir(api_crear_etiqueta, admin, "POST", kEtiquetas, {}, cuerpo);
  }
  Respondido editar_etiqueta(const std::string& id, const std::string& cuerpo) {
    return pedir(api_actualizar_etiqueta, admin, "PUT", kEtiqueta, {id}, cuerpo);
  }
  Respondido fijar_etiquetas(const std::string& id, const std::string& cuerpo) {
    return pedir(api_fijar_etiquetas, admin, "PUT", kEtiquetasProducto, {id}, cuerpo);
  }
  Respondido fijar_sugeridos(const std::string& id, const std::string& cuerpo) {
    return pedir(api_fijar_sugeridos, admin, "PUT", kSugeridos, {id}, cuerpo);
  }
  // Products 1..n named P1..Pn.
  void productos(int n) {
    // A failed ASSERT here leaves only this helper, not the test that called it; gtest also
    // requires the function to return void for ASSERT to compile. The ids are written explicitly,
    // so tests can rely on product 3 being P3.
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(base.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (" + std::to_string(i) +
                              ", 'P" + std::to_string(i) + "', 1000)"),
                "");
  }
  std::string estacion_de(int producto) {
    // quote() turns a missing station into the text NULL and an id into its digits, so several
    // results can be joined and compared at once: products 1 and 2 at station 5 and product 3 at
    // none read as "55NULL".
    return base.celda("SELECT quote(id_estacion) FROM productos WHERE id = " + std::to_string(producto));
  }
};

TEST_F(Alrededor, EstacionesAltaNombreYListado) {
  // The name is read from the starting data instead of being written here; it serves further down
  // as a name that belongs to another station.
  const std::string seed = base.celda("SELECT nombre_interno FROM estaciones ORDER BY id LIMIT 1");
  const std::string n = base.celda("SELECT COUNT(*) FROM estaciones");
  // The first insert is expected to get the highest id plus one: with 3 as the highest, "4".
  // COALESCE covers an empty table, where MAX is NULL, and gives "1".
  const std::string nueva = std::to_string(std::stoi(base.celda("SELECT COALESCE(MAX(id), 0) FROM estaciones")) + 1);

  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "  Plancha "})"), (Respondido{201, "{\"id\":" + nueva + "}"}));
  // Reads the defaults a station gets when only its name is sent, and the name without its outer
  // spaces. ip needs quote() because in SQL a NULL operand makes the whole || chain NULL.
  EXPECT_EQ(base.celda("SELECT nombre_interno || '|' || activo || '|' || impresora_tipo || '|' || impresora_ancho_mm || "
                       "'|' || impresora_sin_tildes || '|' || quote(ip) FROM estaciones WHERE id = " + nueva),
            "Plancha|1|red|80|0|NULL");
  // ASCII case collides (the requested name is shown), an accented capital does not.
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "PLANCHA"})"), error(400, "Ya existe una estación «PLANCHA»"));
  // This test has created only Plancha so far, so the collision is with a station of the starting
  // data.
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "COCINA"})"), error(400, "Ya existe una estación «COCINA»"));
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "Área"})").estado, 201);
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "área"})").estado, 201);
  // A blank, absent, null or false name counts as missing. The number 5 below does not: it gets
  // past that answer and ends in the 500 page.
  for (const char* cuerpo : {R"({"nombre_interno": "   "})", "{}", R"({"nombre_interno": null})",
                             R"({"nombre_interno": false})"})
    EXPECT_EQ(crear_estacion(cuerpo), error(400, "Falta el nombre de la estación")) << cuerpo;
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": 5})"), kPagina500);
  EXPECT_EQ(crear_estacion("[1]"), error(400, "El cuerpo del pedido tiene que ser un objeto JSON"));
  // Only Plancha, Área and área were added, hence the 3; every refused body above left the table
  // as it was.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM estaciones"), std::to_string(std::stoi(n) + 3));

  // Renaming: its own name in another case, never another station's.
  EXPECT_EQ(pedir(api_renombrar_estacion, admin, "PUT", kEstacion, {nueva}, R"({"nombre_interno": "plancha"})"),
            ok("{\"id\": " + nueva + ", \"nombre_interno\": \"plancha\"}"));
  EXPECT_EQ(pedir(api_renombrar_estacion, admin, "PUT", kEstacion, {nueva}, "{\"nombre_interno\": \"" + seed + "\"}"),
            error(400, "Ya existe una estación «" + seed + "»"));
  EXPECT_EQ(pedir(api_renombrar_estacion, admin, "PUT", kEstacion, {"999"}, R"({"nombre_interno": "x"})"),
            error(400, "Estación 999 no existe"));
  // Both the name and the id are bad here, and the name is the one reported, so it is checked
  // first. With a usable name the next call reaches the id, whose twenty digits exceed 64 bits.
  EXPECT_EQ(pedir(api_renombrar_estacion, admin, "PUT", kEstacion, {"99999999999999999999"}, R"({"nombre_interno": ""})"),
            error(400, "Falta el nombre de la estación"));
  EXPECT_EQ(pedir(api_renombrar_estacion, admin, "PUT", kEstacion, {"99999999999999999999"}, R"({"nombre_interno": "x"})"),
            error(400, "El identificador está fuera de rango"));

  // The list: every station, 11 keys each, by name without regard to ASCII case.
  const Respondido lista = pedir(api_listar_estaciones, admin, "GET", kEstaciones);
  ASSERT_EQ(lista.estado, 200);
  // The text searched for is the whole object, with its keys in alphabetical order, so a key
  // added, dropped or moved makes this fail. It also shows the lower-case name left by the rename.
  EXPECT_NE(lista.cuerpo.find("{\"activo\":1,\"ancho_mm\":80,\"id\":" + nueva +
                              ",\"ip\":null,\"mac\":null,\"nombre_impresora\":null,\"nombre_interno\":\"plancha\","
                              "\"nombre_windows\":null,\"puerto\":null,\"sin_tildes\":0,\"tipo\":\"red\"}"),
            std::string::npos)
      << lista.cuerpo;
  // The first query sorts with the column's own collation and the second spells out NOCASE, so
  // they agree when the column ignores ASCII case by itself. Under a bytewise order "plancha"
  // would sort after every name that starts with an ASCII capital.
  EXPECT_EQ(base.celda("SELECT group_concat(nombre_interno, ',') FROM (SELECT nombre_interno FROM estaciones "
                       "ORDER BY nombre_interno)"),
            base.celda("SELECT group_concat(nombre_interno, ',') FROM (SELECT nombre_interno FROM estaciones "
                       "ORDER BY nombre_interno COLLATE NOCASE)"));
}

TEST_F(Alrededor, AsignarProductosAUnaEstacion) {
  productos(3);
  ASSERT_EQ(crear_estacion(R"({"nombre_interno": "Plancha"})").estado, 201);
  const std::string id = base.celda("SELECT id FROM estaciones WHERE nombre_interno = 'Plancha'");
  // The tail of each body below: it closes the object opened by the "ids" part and names Plancha
  // as the station.
  const std::string con = ", \"id_estacion\": " + id + "}";

  // An id without a product is skipped, not refused: of the three sent, 999 matches nothing and
  // the count is 2.
  EXPECT_EQ(asignar("{\"ids\": [1, 2, 999]" + con), ok(R"({"asignados": 2})"));
  EXPECT_EQ(estacion_de(1) + estacion_de(2) + estacion_de(3), id + id + "NULL");
  // A repeated id counts once; a product already there counts as changed.
  EXPECT_EQ(asignar("{\"ids\": [1, 1]" + con), ok(R"({"asignados": 1})"));
  EXPECT_EQ(asignar("{\"ids\": [999]" + con), ok(R"({"asignados": 0})"));
  // A null station takes the products off whatever station they have. Product 3 had none and still
  // counts, so the answer is 2 although only product 1 changes.
  EXPECT_EQ(asignar(R"({"ids": [1, 3], "id_estacion": null})"), ok(R"({"asignados": 2})"));
  EXPECT_EQ(estacion_de(1) + estacion_de(2) + estacion_de(3), "NULL" + id + "NULL");

  // ids is walked as a Python iterable would be. An empty or falsy value (null, 0) means no
  // products, the string "12" yields '1' first, an object yields its keys, and 5 or true cannot be
  // walked and give the 500 page. Elements must be real integers: 2.0, true and '3' are refused,
  // not converted.
  struct Caso {
    std::string cuerpo;
    Respondido respuesta;
  } casos[] = {
      {"{\"ids\": []" + con, error(400, "No hay productos para asignar")},
      {"{\"ids\": null" + con, error(400, "No hay productos para asignar")},
      {"{\"ids\": 0" + con, error(400, "No hay productos para asignar")},
      {"{\"ids\": \"12\"" + con, error(400, "El producto tiene que ser un número entero (recibido '1')")},
      {"{\"ids\": [1, 2.0]" + con, error(400, "El producto tiene que ser un número entero (recibido 2.0)")},
      {"{\"ids\": [true]" + con, error(400, "El producto tiene que ser un número entero (recibido True)")},
      {"{\"ids\": [99999999999999999999]" + con,
       error(400, "El producto está fuera de rango (recibido 99999999999999999999)")},
      {"{\"ids\": {\"3\": 0}" + con, error(400, "El producto tiene que ser un número entero (recibido '3')")},
      {"{\"ids\": 5" + con, kPagina500},
      {"{\"ids\": true" + con, kPagina500},
      {R"({"ids": [2], "id_estacion": "3"})", error(400, "La estación tiene que ser un número entero (recibido '3')")},
      {R"({"ids": [2], "id_estacion": 999})", error(400, "Estación 999 no existe")},
  };
  for (const auto& c : casos) EXPECT_EQ(asignar(c.cuerpo), c.respuesta) << c.cuerpo;

  // Set directly in the table because the archiving route would also take product 2 off the
  // station. Here only the flag changes, and that alone must be enough to refuse the assignment.
  ASSERT_EQ(base.ejecutar("UPDATE estaciones SET activo = 0 WHERE id = " + id), "");
  EXPECT_EQ(asignar("{\"ids\": [1]" + con),
            error(400, "La estación «Plancha» está archivada: restaurala antes de asignarle platos"));
  // Product 1 was named in several refused bodies, among them [1, 2.0], and still has no station:
  // one bad element stops the whole request.
  EXPECT_EQ(estacion_de(1), "NULL");
}

// Retiring has two outcomes, told apart by the key in the answer: "borrado" when nothing refers to
// the station and its row goes, "archivado" when something does and the row stays with activo at
// 0.
TEST_F(Alrededor, RetirarYRestaurarEstacion) {
  productos(3);
  ASSERT_EQ(crear_estacion(R"({"nombre_interno": "Plancha"})").estado, 201);
  ASSERT_EQ(crear_estacion(R"({"nombre_interno": "Vacía"})").estado, 201);
  const std::string id = base.celda("SELECT id FROM estaciones WHERE nombre_interno = 'Plancha'");
  const std::string vacia = base.celda("SELECT id FROM estaciones WHERE nombre_interno = 'Vacía'");
  // Gives Plancha two products, while Vacía stays unused, so that the same DELETE can be seen
  // taking both paths.
  ASSERT_EQ(asignar("{\"ids\": [1, 2], \"id_estacion\": " + id + "}").estado, 200);

  EXPECT_EQ(pedir(api_archivar_estacion, admin, "DELETE", kEstacion, {vacia}),
            ok("{\"id\": " + vacia + ", \"borrado\": true}"));
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM estaciones WHERE id = " + vacia), "0");
  // Archiving also detaches the products and reports how many: 2 here, the ones assigned above.
  // Because that link is lost, restoring the station cannot bring them back.
  EXPECT_EQ(pedir(api_archivar_estacion, admin, "DELETE", kEstacion, {id}),
            ok("{\"id\": " + id + ", \"archivado\": true, \"platos_sin_estacion\": 2}"));
  EXPECT_EQ(estacion_de(1) + estacion_de(2), "NULLNULL");
  EXPECT_EQ(base.celda("SELECT activo FROM estaciones WHERE id = " + id), "0");
  EXPECT_EQ(asignar("{\"ids\": [1], \"id_estacion\": " + id + "}"),
            error(400, "La estación «Plancha» está archivada: restaurala antes de asignarle platos"));
  // Archived, its name is still taken; with nothing naming it, retiring again deletes it.
  EXPECT_EQ(crear_estacion(R"({"nombre_interno": "plancha"})"), error(400, "Ya existe una estación «plancha»"));

  const Respondido restaurada = pedir(api_restaurar_estacion, admin, "POST", kRestaurarEstacion, {id});
  ASSERT_EQ(restaurada.estado, 200);
  // Matches from activo through id, which are neighbours in the alphabetical key order, so one
  // search checks that this very station is active again.
  EXPECT_NE(restaurada.cuerpo.find("\"activo\":1,\"ancho_mm\":80,\"id\":" + id), std::string::npos) << restaurada.cuerpo;
  EXPECT_EQ(estacion_de(1), "NULL");  // reactivating gives the products back to nobody

  // A staff session or a print job that names it keeps it, archived with no products to take off.
  ASSERT_EQ(base.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (50, 'u', 'mozo', x'00', x'00'); "
                          "INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion, id_estacion_elegida) "
                          "VALUES (50, 'abc', '2099-01-01', " + id + ")"),
            "");
  // Plancha has no products by now, so without the session row this call would delete it as it did
  // Vacía. The session turns the outcome into an archive with a count of 0.
  EXPECT_EQ(pedir(api_archivar_estacion, admin, "DELETE", kEstacion, {id}),
            ok("{\"id\": " + id + ", \"archivado\": true, \"platos_sin_estacion\": 0}"));

  // Both handlers share a signature and are called directly, so the restore one also runs here
  // with DELETE and the plain station pattern. For them an unknown station is a 404, whereas
  // renaming, assigning and setting the printer answer 400 with the number.
  for (auto h : {api_archivar_estacion, api_restaurar_estacion}) {
    EXPECT_EQ(pedir(h, admin, "DELETE", kEstacion, {"999"}), error(404, "Esa estación no existe"));
    EXPECT_EQ(pedir(h, admin, "DELETE", kEstacion, {"99999999999999999999"}),
              error(400, "El identificador está fuera de rango"));
  }
}

TEST_F(Alrededor, ImpresoraDeLaEstacion) {
  ASSERT_EQ(crear_estacion(R"({"nombre_interno": "Plancha"})").estado, 201);
  const std::string id = base.celda("SELECT id FROM estaciones WHERE nombre_interno = 'Plancha'");
  // Reads the printer columns as one string in a fixed order: ip, port, hardware address, type,
  // width, accent flag, Windows name, printer name. quote() keeps a NULL visible and apart from an
  // empty text, and stops it from turning the whole string NULL.
  auto fila = [&] {
    return base.celda("SELECT quote(ip) || ' ' || quote(puerto) || ' ' || quote(impresora_mac) || ' ' || impresora_tipo "
                      "|| ' ' || impresora_ancho_mm || ' ' || impresora_sin_tildes || ' ' || quote(impresora_windows) "
                      "|| ' ' || quote(nombre_impresora) FROM estaciones WHERE id = " + id);
  };
  // Puts in a hardware address and a port that differ from what the next answer shows, so that
  // answer proves both are reset when a new ip arrives without a port: mac becomes null and puerto
  // goes from 9200 to 9100. The unknown key "otra" is ignored there because ip is a known one.
  ASSERT_EQ(base.ejecutar("UPDATE estaciones SET impresora_mac = 'aa:bb', puerto = 9200 WHERE id = " + id), "");

  // The answer: id, nombre_interno and the printer view, without activo.
  EXPECT_EQ(impresora(id, R"({"ip": " 192.168.0.50 ", "otra": 1})"),
            ok("{\"id\": " + id + ", \"nombre_interno\": \"Plancha\", \"nombre_impresora\": null, \"ip\": "
               "\"192.168.0.50\", \"puerto\": 9100, \"tipo\": \"red\", \"nombre_windows\": null, \"ancho_mm\": 80, "
               "\"sin_tildes\": 0, \"mac\": null}"));
  // The same address again keeps the hardware address the printing learnt.
  ASSERT_EQ(base.ejecutar("UPDATE estaciones SET impresora_mac = 'aa:bb' WHERE id = " + id), "");
  // Only the port changes, so 'aa:bb' survives; it belongs to the address, not to the port.
  EXPECT_EQ(impresora(id, R"({"ip": "192.168.0.50", "puerto": 9101})").estado, 200);
  EXPECT_EQ(fila(), "'192.168.0.50' 9101 'aa:bb' red 80 0 NULL NULL");
  // No ip is sent, so address and hardware address stay. The values are normalised on the way in:
  // 58.0 is stored as 58, true as 1, and both names lose their outer spaces.
  EXPECT_EQ(impresora(id, R"({"puerto": 70000, "tipo": "usb", "nombre_windows": "  EPSON ", "ancho_mm": 58.0,
                              "sin_tildes": true, "nombre_impresora": " Cocina "})")
                .estado,
            200);
  EXPECT_EQ(fila(), "'192.168.0.50' 70000 'aa:bb' usb 58 1 'EPSON' 'Cocina'");
  // An empty ip clears the address together with its port and hardware address. A blank or false
  // name becomes NULL, while type, width and accent flag keep their values because their keys are
  // absent.
  EXPECT_EQ(impresora(id, R"({"ip": "", "nombre_windows": "   ", "nombre_impresora": false})").estado, 200);
  EXPECT_EQ(fila(), "NULL NULL NULL usb 58 1 NULL NULL");
  // An explicit null port is stored as NULL; the default 9100 is used only when the key is left
  // out beside an ip, as in the first request of this test.
  EXPECT_EQ(impresora(id, R"({"ip": "10.0.0.9", "puerto": null})").estado, 200);
  EXPECT_EQ(fila(), "'10.0.0.9' NULL NULL usb 58 1 NULL NULL");

  // The first row of "USB" with port "x" has two errors and reports the type, so the type is
  // checked before the port; it also shows that the type is case-sensitive. The width must be
  // numeric and equal 58 or 80, so "80" fails, and the accent flag takes a boolean only, so 1
  // fails where true passed.
  struct Caso {
    const char* cuerpo;
    Respondido respuesta;
  } casos[] = {
      {R"({"otra": 1})", error(400, "Nada para configurar")},
      {"{}", error(400, "Nada para configurar")},
      {R"({"tipo": "USB", "puerto": "x"})", error(400, "El tipo de impresora tiene que ser 'red' o 'usb'")},
      {R"({"tipo": null})", error(400, "El tipo de impresora tiene que ser 'red' o 'usb'")},
      {R"({"nombre_windows": 5})", error(400, "El nombre de la impresora de Windows tiene que ser un texto")},
      {R"({"ancho_mm": 58.5})", error(400, "El ancho del papel tiene que ser 58 u 80 mm")},
      {R"({"ancho_mm": "80"})", error(400, "El ancho del papel tiene que ser 58 u 80 mm")},
      {R"({"ancho_mm": [80]})", kPagina500},
      {R"({"sin_tildes": 1})", error(400, "'Imprimir sin tildes' tiene que ser verdadero o falso")},
      {R"({"puerto": "9100"})", error(400, "El puerto tiene que ser un número entero (recibido '9100')")},
      {R"({"puerto": 99999999999999999999})",
       error(400, "El puerto está fuera de rango (recibido 99999999999999999999)")},
      {R"({"ip": 5})", kPagina500},
      {R"({"nombre_impresora": [1]})", kPagina500},
  };
  for (const auto& c : casos) EXPECT_EQ(impresora(id, c.cuerpo), c.respuesta) << c.cuerpo;
  // The same row as before the loop: none of the refused bodies wrote anything.
  EXPECT_EQ(fila(), "'10.0.0.9' NULL NULL usb 58 1 NULL NULL");
  EXPECT_EQ(impresora("999", R"({"ip": "1.2.3.4"})"), error(400, "Estación 999 no existe"));
  EXPECT_EQ(impresora("99999999999999999999", R"({"ip": "1.2.3.4"})"), error(400, "El identificador está fuera de rango"));
}

TEST_F(Alrededor, EtiquetasAltaYListado) {
  // Tags collide by the key made from the label, not by the label itself: "sin-tacc" and "Sin
  // TACC" give the same key. The message shows the label already stored, where the station message
  // shows the requested name.
  EXPECT_EQ(crear_etiqueta(R"({"label": "sin-tacc"})"), error(400, "Ya existe una etiqueta «Sin TACC»"));
  // The key drops the accent and the "!" and joins the words with an underscore, giving
  // aji_picante, while the label keeps its own spelling. Label and icon are trimmed and the colour
  // keeps its lower case. The id is 4 because the starting data holds three tags.
  const Respondido creada = crear_etiqueta(R"({"label": " Ají picante! ", "icono": " hoja ", "color": "#3b6d11"})");
  EXPECT_EQ(creada, (Respondido{201, json(R"({"id": 4, "clave": "aji_picante", "label": "Ají picante!",
                                              "icono": "hoja", "color": "#3b6d11", "activo": 1})")}));
  // An icon of only spaces becomes null, but an empty colour stays an empty string.
  EXPECT_EQ(crear_etiqueta(R"({"label": "100% vegano", "icono": "  ", "color": ""})"),
            (Respondido{201, json(R"({"id": 5, "clave": "100_vegano", "label": "100% vegano", "icono": null,
                                      "color": "", "activo": 1})")}));
  // A false colour is stored as it came: false is bound as 0, which the
  // column's TEXT affinity keeps as "0".
  EXPECT_NE(crear_etiqueta(R"({"label": "Dulce", "color": false})").cuerpo.find("\"color\":\"0\","), std::string::npos);
  // A non-zero number is accepted as a label and becomes the text 12. The search relies on clave
  // and color being neighbours in the sorted keys.
  EXPECT_NE(crear_etiqueta(R"({"label": 12, "color": null})").cuerpo.find("\"clave\":\"12\",\"color\":null"),
            std::string::npos);

  // "¡¡!!" is not blank but leaves no letter or digit for a key, so it has its own message. Icons
  // must match the list exactly, so "Hoja" fails where "hoja" passes, and a false icon is refused.
  // A colour needs "#" and exactly six hexadecimal digits and is not trimmed: five digits, a G or
  // a leading space all fail.
  struct Caso {
    const char* cuerpo;
    const char* mensaje;
  } casos[] = {
      {"{}", "La etiqueta necesita un nombre"},
      {R"({"label": "   "})", "La etiqueta necesita un nombre"},
      {R"({"label": 0})", "La etiqueta necesita un nombre"},
      {R"({"label": "¡¡!!"})", "La etiqueta necesita un nombre con letras o números"},
      {R"({"label": "x", "icono": 5})", "El ícono de la etiqueta se elige de la lista de íconos del POS"},
      {R"({"label": "x", "icono": false})", "El ícono de la etiqueta se elige de la lista de íconos del POS"},
      {R"({"label": "x", "icono": "Hoja"})",
       "«Hoja» no es un ícono del POS: elegilo de la lista de íconos (o «Sin ícono»). Los emoji ya no se usan en las "
       "etiquetas."},
      {R"({"label": "x", "color": "3B6D11"})", "El color va en formato #RRGGBB (ej: #3B6D11)"},
      {R"({"label": "x", "color": " #3B6D11"})", "El color va en formato #RRGGBB (ej: #3B6D11)"},
      {R"({"label": "x", "color": "#3B6D1"})", "El color va en formato #RRGGBB (ej: #3B6D11)"},
      {R"({"label": "x", "color": "#3B6D1G"})", "El color va en formato #RRGGBB (ej: #3B6D11)"},
  };
  for (const auto& c : casos) EXPECT_EQ(crear_etiqueta(c.cuerpo), error(400, c.mensaje)) << c.cuerpo;
  // The icon is valid here, so the check gets as far as the colour, and a list gives the ordinary
  // 400 instead of the 500 page.
  EXPECT_EQ(crear_etiqueta(R"({"label": "x", "icono": "hoja", "color": [1]})"),
            error(400, "El color va en formato #RRGGBB (ej: #3B6D11)"));

  const Respondido lista = pedir(api_listar_etiquetas, admin, "GET", kEtiquetas);
  EXPECT_EQ(lista.estado, 200);
  // Three tags from the starting data plus the four created above; no refused body left a row.
  EXPECT_EQ(base.celda("SELECT group_concat(label, '|') FROM (SELECT label FROM etiquetas ORDER BY label)"),
            "100% vegano|12|Ají picante!|Dulce|Picante|Sin TACC|Veggie");
  // Compares the positions of the first and last labels of that order inside the response body.
  EXPECT_LT(lista.cuerpo.find("100% vegano"), lista.cuerpo.find("Veggie"));
}

TEST_F(Alrededor, EtiquetasEdicionRetiroYRestauracion) {
  // Only the label changes. The key stays "veggie", so the renamed tag goes on blocking new labels
  // that produce that key.
  EXPECT_EQ(editar_etiqueta("1", R"({"label": " Vegano "})"),
            ok(R"({"id": 1, "clave": "veggie", "label": "Vegano", "icono": "hoja", "color": "#3B6D11", "activo": 1})"));
  EXPECT_EQ(editar_etiqueta("1", R"({"label": "!!"})").estado, 200);  // no key is computed again
  // One unknown field refuses the whole edit, even beside a valid label. The message lists the
  // unknown names sorted and once each: nombre, clave, nombre is reported as ['clave', 'nombre'].
  struct Caso {
    const char* id;
    const char* cuerpo;
    Respondido respuesta;
  } casos[] = {
      {"1", "{}", error(400, "Nada para actualizar")},
      {"1", R"({"clave": "x", "label": "y"})", error(400, "Campos no permitidos: ['clave']")},
      {"1", R"({"nombre": 1, "clave": "x", "nombre": 2})", error(400, "Campos no permitidos: ['clave', 'nombre']")},
      {"1", R"({"label": ""})", error(400, "La etiqueta necesita un nombre")},
      {"99", R"({"label": "x"})", error(400, "Etiqueta 99 no existe")},
      {"99999999999999999999", R"({"label": "x"})", error(400, "El identificador está fuera de rango")},
      {"1", R"({"id_etiqueta": 2})", kPagina500},
  };
  for (const auto& c : casos) EXPECT_EQ(editar_etiqueta(c.id, c.cuerpo), c.respuesta) << c.cuerpo;
  // Still the label from the edit before the loop, so the "y" sent along with the unknown clave
  // was not stored.
  EXPECT_EQ(base.celda("SELECT label FROM etiquetas WHERE id = 1"), "!!");

  // activo: "1", 1, 1.0 and true are 1; anything else is 0.
  struct Activo {
    const char* valor;
    const char* guardado;
  } activos[] = {{"\"1\"", "1"}, {"1", "1"}, {"1.0", "1"}, {"true", "1"},
                 {"\"true\"", "0"}, {"\"0\"", "0"}, {"2", "0"}, {"null", "0"}};
  // Each value is pasted into the body as raw JSON, so "\"1\"" is sent as a string and "1" as a
  // number. The last case, null, leaves tag 2 at 0, which is its state when it is retired below.
  for (const auto& a : activos) {
    EXPECT_EQ(editar_etiqueta("2", std::string("{\"activo\": ") + a.valor + "}").estado, 200) << a.valor;
    EXPECT_EQ(base.celda("SELECT activo FROM etiquetas WHERE id = 2"), a.guardado) << a.valor;
  }

  // Retiring: deleted when no product carries it, archived (links kept) when one does, archived or not.
  productos(1);
  // The only product carrying tag 1 is itself archived, and it must still count as a use. Tag 2
  // has no link at all.
  ASSERT_EQ(base.ejecutar("UPDATE productos SET activo = 0; INSERT INTO producto_etiquetas VALUES (1, 1)"), "");
  EXPECT_EQ(pedir(api_archivar_etiqueta, admin, "DELETE", kEtiqueta, {"2"}), ok(R"({"id": 2, "borrado": true})"));
  // Retiring an archived tag that is still in use repeats the same answer and does not delete it.
  for (int vez = 0; vez < 2; ++vez)
    EXPECT_EQ(pedir(api_archivar_etiqueta, admin, "DELETE", kEtiqueta, {"1"}), ok(R"({"id": 1, "archivado": true})"));
  // "0 1" means archived with its one link kept; stations, by contrast, lose their products when
  // archived.
  EXPECT_EQ(base.celda("SELECT activo || ' ' || (SELECT COUNT(*) FROM producto_etiquetas) FROM etiquetas WHERE id = 1"),
            "0 1");
  // The list includes archived tags as well as active ones.
  EXPECT_NE(pedir(api_listar_etiquetas, admin, "GET", kEtiquetas).cuerpo.find("\"activo\":0"), std::string::npos);
  // The archived tag's key still blocks a new one.
  EXPECT_EQ(crear_etiqueta(R"({"label": "VEGGIE"})"), error(400, "Ya existe una etiqueta «!!»"));
  // Tag 2 was really deleted above, so retiring it again finds nothing and gives 404. Restoring an
  // unknown tag, at the end of this test, gives 400 with its number.
  EXPECT_EQ(pedir(api_archivar_etiqueta, admin, "DELETE", kEtiqueta, {"2"}), error(404, "Esa etiqueta no existe"));
  EXPECT_EQ(pedir(api_archivar_etiqueta, admin, "DELETE", kEtiqueta, {"99999999999999999999"}),
            error(400, "El identificador está fuera de rango"));

  EXPECT_EQ(pedir(api_restaurar_etiqueta, admin, "POST", kRestaurarEtiqueta, {"1"}),
            ok(R"({"id": 1, "clave": "veggie", "label": "!!", "icono": "hoja", "color": "#3B6D11", "activo": 1})"));
  EXPECT_EQ(pedir(api_restaurar_etiqueta, admin, "POST", kRestaurarEtiqueta, {"99"}),
            error(400, "Etiqueta 99 no existe"));
}

// A product given the tag while the retirement waits for the write lock
// keeps it: the use is read once the lock is held, and the tag is archived.
TEST_F(Alrededor, RetirarEtiquetaMientrasOtroSeLaPone) {
  productos(1);
  // A second connection to the same database file plays the other user, since the lock has to be
  // held by someone other than the handler.
  auto otra = abrir_conexion(base.ruta());
  ASSERT_TRUE(otra);
  // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The link to tag 2
  // exists from here on but stays invisible to other connections until the COMMIT.
  ASSERT_TRUE(otra->conexion.ejecutar_lote("BEGIN IMMEDIATE; INSERT INTO producto_etiquetas VALUES (1, 2)"));
  // Written by the thread and read by the test only after join(), so it needs no lock of its own.
  Respondido r{0, ""};
  std::thread retiro([&] { r = pedir(api_archivar_etiqueta, admin, "DELETE", kEtiqueta, {"2"}); });
  // Gives the thread time to reach the lock and wait there. If it is slower than this, it starts
  // after the COMMIT, sees the link and gives the same answer, so the delay cannot cause a false
  // failure that way. The handler's wait for the lock must outlast this pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(otra->conexion.ejecutar_lote("COMMIT"));
  retiro.join();
  // Had the use been read before the lock was held, the tag would have looked unused and been
  // deleted, with "borrado" in the answer.
  EXPECT_EQ(r, ok(R"({"id": 2, "archivado": true})"));
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM producto_etiquetas WHERE id_etiqueta = 2"), "1");
}

TEST_F(Alrededor, EtiquetasDeUnProducto) {
  productos(2);
  auto ver = [&](const std::string& id) { return pedir(api_etiquetas_producto, admin, "GET", kEtiquetasProducto, {id}); };
  EXPECT_EQ(ver("1"), ok("[]"));
  // The answer is the stored set, without repeats and in ascending order, not the list as sent.
  EXPECT_EQ(fijar_etiquetas("1", R"({"ids": [3, 1, 3]})"), ok("[1, 3]"));
  EXPECT_EQ(ver("1"), ok("[1, 3]"));
  // A string is walked by characters, so "12" means tags 1 and 2. Elements are converted as
  // Python's int() would: "2" gives 2, 3.9 is cut to 3 and true is 1. Assigning products to a
  // station refuses those same kinds of value.
  EXPECT_EQ(fijar_etiquetas("2", R"({"ids": "12"})"), ok("[1, 2]"));
  EXPECT_EQ(fijar_etiquetas("2", R"({"ids": ["2", 3.9, true]})"), ok("[1, 2, 3]"));

  // The ids are converted before the product is looked up: product 42 with "x" reports the
  // conversion, and only with valid ids reports the missing product.
  struct Caso {
    const char* id;
    const char* cuerpo;
    Respondido respuesta;
  } casos[] = {
      {"1", R"({"ids": [1, 99]})", error(400, "Alguna etiqueta no existe")},
      {"1", R"({"ids": [99999999999999999999]})", error(400, "El identificador está fuera de rango")},
      {"1", R"({"ids": ["x"]})", error(400, "invalid literal for int() with base 10: 'x'")},
      {"1", R"({"ids": 5})", kPagina500},
      {"1", R"({"ids": [null]})", kPagina500},
      {"42", R"({"ids": [1]})", error(400, "Producto 42 no existe")},
      {"42", R"({"ids": ["x"]})", error(400, "invalid literal for int() with base 10: 'x'")},
  };
  for (const auto& c : casos) EXPECT_EQ(fijar_etiquetas(c.id, c.cuerpo), c.respuesta) << c.cuerpo;
  // [1, 99] was refused whole, so the earlier set is intact and not half replaced.
  EXPECT_EQ(ver("1"), ok("[1, 3]"));
  EXPECT_EQ(ver("42"), error(400, "Producto 42 no existe"));

  // Archived tags may be set; no ids removes them all.
  ASSERT_EQ(base.ejecutar("UPDATE etiquetas SET activo = 0 WHERE id = 2"), "");
  // Setting replaces the whole set: tags 1 and 3 go and only 2 remains.
  EXPECT_EQ(fijar_etiquetas("1", R"({"ids": [2]})"), ok("[2]"));
  EXPECT_EQ(fijar_etiquetas("1", "{}"), ok("[]"));

  // gerencia reads a product's tags; writing them follows the owner's setting.
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  EXPECT_EQ(pedir(api_etiquetas_producto, gerencia, "GET", kEtiquetasProducto, {"2"}), ok("[1, 2, 3]"));
  EXPECT_EQ(pedir(api_fijar_etiquetas, gerencia, "PUT", kEtiquetasProducto, {"2"}, "{}").estado, 403);
  EXPECT_EQ(pedir(api_sugeridos_producto, gerencia, "GET", kSugeridos, {"2"}), error(403, "requiere rol: admin"));
}

TEST_F(Alrededor, SugeridosEnSuOrden) {
  productos(5);
  // Unlike tags, suggestions keep the order sent, and orden counts from 1. The second call
  // replaces the list, and its string "35" is walked as 3 and then 5.
  EXPECT_EQ(fijar_sugeridos("2", R"({"ids": [5, 3]})"),
            ok(R"([{"id": 5, "nombre_plato": "P5", "orden": 1}, {"id": 3, "nombre_plato": "P3", "orden": 2}])"));
  EXPECT_EQ(fijar_sugeridos("2", R"({"ids": "35"})"),
            ok(R"([{"id": 3, "nombre_plato": "P3", "orden": 1}, {"id": 5, "nombre_plato": "P5", "orden": 2}])"));
  // Repeats are looked for after conversion, so "5" and 5.7 both collide with 5. [2, 2] is both a
  // repeat and a product suggesting itself, and the repeat is reported first.
  struct Caso {
    const char* cuerpo;
    Respondido respuesta;
  } casos[] = {
      {R"({"ids": [5, "5"]})", error(400, "Hay sugeridos repetidos")},
      {R"({"ids": [5, 5.7]})", error(400, "Hay sugeridos repetidos")},
      {R"({"ids": [2, 2]})", error(400, "Hay sugeridos repetidos")},
      {R"({"ids": [2]})", error(400, "Un producto no puede sugerirse a sí mismo")},
      {R"({"ids": [5, 999]})", error(400, "Producto 999 no existe")},
      {R"({"ids": [99999999999999999999]})", error(400, "El identificador está fuera de rango")},
      {R"({"ids": 7})", kPagina500},
  };
  for (const auto& c : casos) EXPECT_EQ(fijar_sugeridos("2", c.cuerpo), c.respuesta) << c.cuerpo;
  // The list set before the loop, in the same order: no refused body touched it.
  EXPECT_EQ(pedir(api_sugeridos_producto, admin, "GET", kSugeridos, {"2"}),
            ok(R"([{"id": 3, "nombre_plato": "P3", "orden": 1}, {"id": 5, "nombre_plato": "P5", "orden": 2}])"));
  EXPECT_EQ(fijar_sugeridos("42", R"({"ids": [1]})"), error(400, "Producto 42 no existe"));
  EXPECT_EQ(pedir(api_sugeridos_producto, admin, "GET", kSugeridos, {"42"}), error(400, "Producto 42 no existe"));
  // Archived products may be suggested; an empty list removes every suggestion.
  ASSERT_EQ(base.ejecutar("UPDATE productos SET activo = 0 WHERE id = 4"), "");
  EXPECT_EQ(fijar_sugeridos("2", R"({"ids": [4]})"), ok(R"([{"id": 4, "nombre_plato": "P4", "orden": 1}])"));
  // An empty list, null and a missing key all clear the suggestions; the first pass removes
  // product 4 and the other two find nothing left.
  for (const char* vacio : {R"({"ids": []})", R"({"ids": null})", "{}"}) EXPECT_EQ(fijar_sugeridos("2", vacio), ok("[]"));
}

}  // namespace
}  // namespace nucleo::rutas
