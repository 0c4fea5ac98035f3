// The supplier routes, the archived records of each kind and the keep
// marks of the clean-up, each called as the dispatch calls it.
#include <gtest/gtest.h>

#include <string>

#include "nucleo/catalogo.h"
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

// These patterns go to pedir as written, placeholders included; the value for each placeholder
// travels apart, in the list that follows the pattern.
constexpr std::string_view kProveedores = "/api/admin/proveedores";
constexpr std::string_view kProveedor = "/api/admin/proveedores/<int:id_proveedor>";
constexpr std::string_view kRestaurar = "/api/admin/proveedores/<int:id_proveedor>/restaurar";
constexpr std::string_view kArchivados = "/api/admin/archivados/<tipo>";
constexpr std::string_view kMantener = "/api/admin/limpieza/mantener";

// GoogleTest builds a new fixture for each test, so ids start again at 1 and no test sees the rows
// of another. The base has to stay declared before admin, because admin's initializer calls
// base.ruta().
struct Proveedores : ::testing::Test {
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};

  Respondido crear(const std::string& cuerpo) { return pedir(api_crear_proveedor, admin, "POST", kProveedores, {}, cuerpo); }
  Respondido editar(const std::string& id, const std::string& cuerpo) {
    return pedir(api_actualizar_proveedor, admin, "PUT", kProveedor, {id}, cuerpo);
  }
  Respondido listar() { return pedir(api_listar_proveedores, admin, "GET", kProveedores); }
  Respondido archivados(const std::string& tipo) { return pedir(api_listar_archivados, admin, "GET", kArchivados, {tipo}); }
  // Folds the whole table into one text, so a single comparison covers each row and column.
  // quote() keeps NULL and '' apart and also keeps the row: joining a bare NULL with || would make
  // the whole line NULL, and group_concat would skip it. With no rows the cell is NULL, which
  // celda hands back as "None".
  std::string filas() {
    return base.celda(
        "SELECT group_concat(id || ':' || nombre || ':' || quote(telefono) || ':' || quote(contacto) || ':' || activo, ' | ') "
        "FROM (SELECT * FROM proveedores ORDER BY id)");
  }
};

// Names are compared without regard to case, accents, outer spaces or the length of inner gaps,
// while the stored name keeps its own spelling.
TEST_F(Proveedores, NombresIgualesAlNormalizarseChocanAunArchivados) {
  ASSERT_EQ(crear(R"({"nombre": " Distribuidora Norte ", "telefono": " 0981 ", "contacto": "Ana"})"),
            (Respondido{201, R"({"id":1})"}));
  // Written by SQL because this row has to start out archived; its telephone and contact stay
  // NULL, as the last check shows.
  ASSERT_EQ(base.ejecutar("INSERT INTO proveedores (nombre, activo) VALUES ('Almacén Sur', 0)"), "");
  // Each pair holds the name sent and the stored name that the error has to quote. In the third,
  // the C++ text holds a backslash and a t, which the JSON reader turns into a real tab, so a tab
  // between words counts as a space.
  const std::pair<const char*, const char*> choques[] = {
      {"  distribuidora   NORTE ", "Distribuidora Norte"},
      {"Distribuidóra Norte", "Distribuidora Norte"},
      {"DISTRIBUIDORA\\tnorte", "Distribuidora Norte"},
      {"almacen sur", "Almacén Sur"},  // archived, its name stays reserved
  };
  for (const auto& [nombre, existente] : choques)
    EXPECT_EQ(crear(std::string(R"({"nombre": ")") + nombre + "\"}"),
              error(400, std::string("Ya existe el proveedor '") + existente + "'"))
        << nombre;
  // The duplicate is told before a bad telephone is looked at.
  EXPECT_EQ(crear(R"({"nombre": "distribuidora norte", "telefono": null})"),
            error(400, "Ya existe el proveedor 'Distribuidora Norte'"));
  // Two rows remain, so no refused creation wrote anything. The first also shows the trimming: "
  // 0981 " was stored as '0981'.
  EXPECT_EQ(filas(), "1:Distribuidora Norte:'0981':'Ana':1 | 2:Almacén Sur:NULL:NULL:0");
}

// A creation treats an absent, null, blank or zero name as missing, but a name of 5 ends in the
// error page. The telephone and the contact may be left out, yet a null or a number in them ends
// in the error page too.
TEST_F(Proveedores, AltaGuardaTextosNuncaNull) {
  const Respondido falta = error(400, "Falta el nombre del proveedor");
  EXPECT_EQ(crear("{}"), falta);
  EXPECT_EQ(crear(R"({"nombre": null})"), falta);
  EXPECT_EQ(crear(R"({"nombre": " \u3000 "})"), falta);
  EXPECT_EQ(crear(R"({"nombre": 0})"), falta);
  EXPECT_EQ(crear(R"({"nombre": 5})"), kPagina500);
  EXPECT_EQ(crear(R"({"nombre": "Uno", "telefono": null})"), kPagina500);
  EXPECT_EQ(crear(R"({"nombre": "Uno", "contacto": 12})"), kPagina500);
  // "None" stands for an empty table: the refused creations left no row, so the next one gets id
  // 1.
  EXPECT_EQ(filas(), "None");
  EXPECT_EQ(crear(R"({"nombre": "Uno"})"), (Respondido{201, R"({"id":1})"}));
  EXPECT_EQ(crear(R"({"nombre": "Dos", "telefono": "   ", "contacto": ""})"), (Respondido{201, R"({"id":2})"}));
  // An absent field, a blank one and an empty one all end as '', which quote() shows as two quotes
  // and not as NULL.
  EXPECT_EQ(filas(), "1:Uno:'':'':1 | 2:Dos:'':'':1");
}

// An edit changes just the fields that the body names and answers with the whole row. Unlike a
// creation, it answers a null or a number in a text field with a 400 that names the field.
TEST_F(Proveedores, EdicionCampoPorCampo) {
  ASSERT_EQ(crear(R"({"nombre": "Norte", "telefono": "1", "contacto": "Ana"})").estado, 201);
  ASSERT_EQ(crear(R"({"nombre": "Sur"})").estado, 201);
  const std::string norte = R"({"id": 1, "nombre": "Norte", "contacto": "Ana", "telefono": "1", "activo": 1})";
  EXPECT_EQ(editar("1", "{}"), ok(norte));
  // An unknown key is passed over, so this body has the same effect as an empty one.
  EXPECT_EQ(editar("1", R"({"otro": 1})"), ok(norte));
  EXPECT_EQ(editar("1", R"({"telefono": null})"), error(400, "El teléfono tiene que ser texto"));
  EXPECT_EQ(editar("1", R"({"nombre": 3})"), error(400, "El nombre tiene que ser texto"));
  // The telephone in this body is valid, but the bad contact refuses the whole edit: the row still
  // has '1' further down.
  EXPECT_EQ(editar("1", R"({"telefono": "2", "contacto": false})"), error(400, "El contacto tiene que ser texto"));
  EXPECT_EQ(editar("1", R"({"nombre": "  "})"), error(400, "Falta el nombre del proveedor"));
  EXPECT_EQ(editar("1", R"({"nombre": "SUR"})"), error(400, "Ya existe el proveedor 'Sur'"));
  // The two edits of supplier 9 fix the order of the checks: the type of the name comes first, and
  // only a well-formed body gets as far as the 404.
  EXPECT_EQ(editar("9", R"({"nombre": 3})"), error(400, "El nombre tiene que ser texto"));
  EXPECT_EQ(editar("9", R"({"nombre": "X"})"), error(404, "Ese proveedor no existe"));
  // Twenty digits do not fit in 64 bits, so the id is refused as out of range and not looked up as
  // some other number.
  EXPECT_EQ(editar("99999999999999999999", R"({"nombre": "X"})"), error(400, "El identificador está fuera de rango"));
  EXPECT_EQ(filas(), "1:Norte:'1':'Ana':1 | 2:Sur:'':'':1");
  // Its own name in another case passes; the empty text clears a field.
  EXPECT_EQ(editar("1", R"({"contacto": "", "nombre": " NÓRTE ", "telefono": " 0981 "})"),
            ok(R"({"id": 1, "nombre": "NÓRTE", "contacto": "", "telefono": "0981", "activo": 1})"));
}

// Follows suppliers through deletion or archiving, the two lists and the return. Ids follow the
// order of creation, from 1 for zorro to 5 for Bodega.
TEST_F(Proveedores, RetiroListadoYRestauracion) {
  for (const char* n : {"zorro", "Zeta", "almacén", "ñandú", "Bodega"})
    ASSERT_EQ(crear(std::string(R"({"nombre": ")") + n + "\"}").estado, 201);
  // The order expected is that of the UTF-8 bytes: capitals come before small letters, so Zeta
  // precedes almacén, and ñ, whose first byte is above the ASCII range, comes last.
  EXPECT_EQ(listar(), ok(R"([{"id": 5, "nombre": "Bodega", "telefono": "", "contacto": ""},
      {"id": 2, "nombre": "Zeta", "telefono": "", "contacto": ""},
      {"id": 3, "nombre": "almacén", "telefono": "", "contacto": ""},
      {"id": 1, "nombre": "zorro", "telefono": "", "contacto": ""},
      {"id": 4, "nombre": "ñandú", "telefono": "", "contacto": ""}])"));
  // The purchase is what separates the two deletions below: supplier 3 is in use and gets
  // archived, while supplier 5 has no purchase and its row goes, so a second deletion finds
  // nothing.
  ASSERT_EQ(base.ejecutar("INSERT INTO compras (id_proveedor) VALUES (3)"), "");
  EXPECT_EQ(pedir(api_archivar_proveedor, admin, "DELETE", kProveedor, {"3"}), ok(R"({"id": 3, "archivado": true})"));
  EXPECT_EQ(pedir(api_archivar_proveedor, admin, "DELETE", kProveedor, {"5"}), ok(R"({"id": 5, "borrado": true})"));
  EXPECT_EQ(pedir(api_archivar_proveedor, admin, "DELETE", kProveedor, {"5"}), error(404, "Ese proveedor no existe"));
  // This is 2 to the 64th; cut down to 64 bits it would turn into 0, so the range has to be
  // checked while the digits are read.
  EXPECT_EQ(pedir(api_archivar_proveedor, admin, "DELETE", kProveedor, {"18446744073709551616"}),
            error(400, "El identificador está fuera de rango"));
  // The search stops before the accented letter, so it works whether the body writes that letter
  // as it is or escaped.
  EXPECT_EQ(listar().cuerpo.find("almac"), std::string::npos);
  EXPECT_EQ(listar().cuerpo.find("Bodega"), std::string::npos);
  EXPECT_EQ(archivados("proveedor"), ok(R"([{"id": 3, "nombre": "almacén"}])"));
  // Archived, it can still be renamed; restored, it is listed again.
  EXPECT_EQ(editar("3", R"({"telefono": "5"})").estado, 200);
  EXPECT_EQ(pedir(api_restaurar_proveedor, admin, "POST", kRestaurar, {"3"}),
            ok(R"({"id": 3, "nombre": "almacén", "contacto": "", "telefono": "5", "activo": 1})"));
  // Supplier 5 was deleted and not archived, so there is no row left to bring back.
  EXPECT_EQ(pedir(api_restaurar_proveedor, admin, "POST", kRestaurar, {"5"}), error(404, "Ese proveedor no existe"));
  EXPECT_EQ(archivados("proveedor"), ok("[]"));
}

// Management may read the supplier list, but creating a supplier and reading the archived records
// are refused to it. Both sets of services share one database, so the empty table at the end shows
// that the refused creation wrote nothing.
TEST_F(Proveedores, SoloElAdministradorEscribe) {
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  EXPECT_EQ(pedir(api_listar_proveedores, gerencia, "GET", kProveedores), ok("[]"));
  EXPECT_EQ(pedir(api_crear_proveedor, gerencia, "POST", kProveedores, {}, R"({"nombre": "X"})").estado, 403);
  EXPECT_EQ(pedir(api_listar_archivados, gerencia, "GET", kArchivados, {"producto"}).estado, 403);
  EXPECT_EQ(filas(), "None");
}

// A creation that waits for the write lock reads the names only once it
// holds it, so a name written meanwhile in another form is refused.
TEST_F(Proveedores, DosAltasDelMismoNombreALaVez) {
  const Respondido segunda = apoyo::mientras_otro_escribe(base.ruta(), "INSERT INTO proveedores (nombre) VALUES ('Norte')",
                                                          [&] { return crear(R"({"nombre": "NORTE"})"); });
  EXPECT_EQ(segunda, error(400, "Ya existe el proveedor 'Norte'"));
  // The NULL fields show that the surviving row is the one the other writer inserted by SQL; a row
  // created through the route would hold ''.
  EXPECT_EQ(filas(), "1:Norte:NULL:NULL:1");
}

// Each kind is read from its own table, and rows that are still active are left out.
TEST_F(Proveedores, ArchivadosDeCadaTipo) {
  // Stations, suppliers and products each get an active row beside the archived ones, so a list
  // that forgot to filter would show it.
  ASSERT_EQ(base.ejecutar("INSERT INTO estaciones (nombre_interno, activo) VALUES ('Barra', 0), ('bar', 0), ('zeta', 1);"
                          "INSERT INTO proveedores (nombre, activo) VALUES ('bodega', 0), ('Almacén', 0), ('Activo', 1);"
                          "INSERT INTO productos (nombre_plato, precio_venta, activo) VALUES ('Pizza', 1, 0), ('Agua', 1, 1);"),
            "");
  EXPECT_EQ(archivados("producto"), ok(R"([{"id": 1, "nombre": "Pizza"}])"));
  const std::string estaciones = archivados("estacion").cuerpo;
  // By bytes "Barra" would come first, since capitals sort before small letters; finding "bar"
  // ahead of it shows that case does not decide the order of stations.
  EXPECT_LT(estaciones.find("\"bar\""), estaciones.find("\"Barra\"")) << estaciones;
  // Almacén was inserted second but comes first, so the list goes by name and not by id.
  EXPECT_EQ(archivados("proveedor"), ok(R"([{"id": 2, "nombre": "Almacén"}, {"id": 1, "nombre": "bodega"}])"));
  for (const char* t : {"etiqueta", "preparado", "ingrediente"}) EXPECT_EQ(archivados(t), ok("[]")) << t;
  // The kind has to match exactly: another case, a plural, a trailing space and an empty text are
  // all unknown, and the message repeats the text as received.
  for (const char* t : {"Producto", "productos", "producto ", "", "mesa"})
    EXPECT_EQ(archivados(t), error(404, std::string("Tipo desconocido: ") + t)) << t;
  EXPECT_EQ(archivados("x' OR 1=1 --"), error(404, "Tipo desconocido: x' OR 1=1 --"));
}

// Marking and unmarking share their checks, and both can be repeated without an error.
TEST_F(Proveedores, MarcasDeMantener) {
  auto marcar = [&](const std::string& cuerpo) {
    return pedir(api_marcar_mantener, admin, "POST", kMantener, {}, cuerpo);
  };
  // The DELETE carries the kind and the id in its body, since the path has no placeholder for
  // them.
  auto desmarcar = [&](const std::string& cuerpo) {
    return pedir(api_desmarcar_mantener, admin, "DELETE", kMantener, {}, cuerpo);
  };
  // Orders by date first; the descending kind settles ties, putting producto before ingrediente.
  auto marcas = [&] {
    return base.celda("SELECT group_concat(tipo || ':' || id_entidad, ' ') FROM (SELECT * FROM limpieza_mantenidos ORDER BY fecha, tipo DESC)");
  };
  // The id is checked before the kind, which is why "mesa" with true complains about the entity.
  // The value received is echoed in Python's notation: None, '7', 7.0, True. 9223372036854775808
  // is one above the largest 64-bit integer and gets a range message of its own.
  const std::pair<const char*, Respondido> refusals[] = {
      {R"({"tipo": "producto"})", error(400, "La entidad tiene que ser un número entero (recibido None)")},
      {R"({"tipo": "producto", "id": "7"})", error(400, "La entidad tiene que ser un número entero (recibido '7')")},
      {R"({"tipo": "producto", "id": 7.0})", error(400, "La entidad tiene que ser un número entero (recibido 7.0)")},
      {R"({"tipo": "mesa", "id": true})", error(400, "La entidad tiene que ser un número entero (recibido True)")},
      {R"({"tipo": "producto", "id": 9223372036854775808})",
       error(400, "La entidad está fuera de rango (recibido 9223372036854775808)")},
      {R"({"tipo": "mesa", "id": 7})", error(400, "Tipo desconocido: mesa")},
      {R"({"tipo": "Producto", "id": 7})", error(400, "Tipo desconocido: Producto")},
      {R"({"id": 7})", error(400, "Tipo desconocido: ")},
      {R"({"tipo": null, "id": 7})", error(400, "Tipo desconocido: None")},
      {R"({"tipo": 3, "id": 7})", error(400, "Tipo desconocido: 3")},
  };
  for (const auto& [cuerpo, esperado] : refusals) {
    EXPECT_EQ(marcar(cuerpo), esperado) << cuerpo;
    EXPECT_EQ(desmarcar(cuerpo), esperado) << cuerpo;
  }
  EXPECT_EQ(marcas(), "None");
  const Respondido creado{201, R"({"ok":true})"};
  EXPECT_EQ(marcar(R"({"tipo": "producto", "id": 7})"), creado);
  const std::string fecha = base.celda("SELECT fecha FROM limpieza_mantenidos");
  // The date is moved far back so that a second mark that rewrote it would show; two marks made
  // within the same second could otherwise carry the same date.
  ASSERT_EQ(base.ejecutar("UPDATE limpieza_mantenidos SET fecha = '2020-01-01 00:00:00'"), "");
  EXPECT_EQ(marcar(R"({"tipo": "producto", "id": 7})"), creado);
  EXPECT_EQ(base.celda("SELECT fecha FROM limpieza_mantenidos"), "2020-01-01 00:00:00");  // the first mark stays
  // No ingredient has this id, and the mark is accepted all the same: the entity is not looked up.
  EXPECT_EQ(marcar(R"({"tipo": "ingrediente", "id": 999999})"), creado);
  EXPECT_EQ(marcas(), "producto:7 ingrediente:999999");
  EXPECT_EQ(desmarcar(R"({"tipo": "producto", "id": 7})"), ok(R"({"ok": true})"));
  // Removing a mark that is already gone gives the same answer as removing it the first time.
  EXPECT_EQ(desmarcar(R"({"tipo": "producto", "id": 7})"), ok(R"({"ok": true})"));
  EXPECT_EQ(marcas(), "ingrediente:999999");
  EXPECT_FALSE(fecha.empty());
}

}  // namespace
}  // namespace nucleo::rutas
