/*
 * Checks, writes, lists, orders and retires rows of the productos table in SQLite, and holds the
 * rules on price, tax, station and recipe that those writes share. An update first checks and
 * normalizes the body's pairs in place, builds the SET list from them, and only then opens a
 * session that compares them with stored rows and writes. Creation does its work on the caller's
 * session, where asking for the next display order also takes the write lock. Failures travel as
 * ErrorNegocio inside Res and PROBAR leaves the function at the first one, so the order of the
 * checks decides which message the user gets. Values are bound through ? parameters, and their
 * order must match the text assembled beside them.
 */
#include "nucleo/productos.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "nucleo/a_negocio.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/inventario/recetas.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo::productos {
namespace {

using puro::falla;
using puro::ValorPy;

// The columns an update may name. orden and visible_menu are absent because they change through
// operations of their own, fijar_orden_productos and fijar_visible_menu.
constexpr std::array<std::string_view, 13> kActualizables = {
    "nombre_plato", "precio_venta", "id_categoria", "activo",      "iva_porcentaje", "gravado",   "unidad_medida_set",
    "codigo_interno", "vendido_por", "imagen_url", "descripcion", "id_estacion",    "se_prepara"};

std::string repr(const ValorPy& v) { return py::repr_o_error(v); }

// ValorPy integers can be larger than SQLite's 64-bit ones. A number such as 9223372036854775808,
// one above the largest int64_t, ends as FueraDeRango and not as a Valor refusal.
Res<int64_t> a_i64_o_fuera(const puro::Entero& n) {
  auto r = puro::a_i64(n);
  if (!r) return falla(ErrorNegocio::FueraDeRango());
  return *r;
}

// The comparison is exact: "KG", " kg" and a value that is not text are all refused.
bool es_vendido_por(const ValorPy& v) {
  const std::string* s = v.como_str();
  return s && (*s == "unidad" || *s == "kg");
}

// Parameters come out in the order of the pairs, so the column list or SET list must be built from
// the same campos in the same order. The two extra places are for the product id and the station
// that guardar_producto appends.
Res<std::vector<ValorSql>> parametros_de(const CamposCuerpo& campos) {
  std::vector<ValorSql> r;
  r.reserve(campos.size() + 2);
  for (const auto& [k, v] : campos) r.push_back(PROBAR(py::valor_a_parametro_sql(v)));
  return r;
}

// Creation and update both convert here, so an equal price is stored as the same integer by either
// path.
Res<int64_t> guaranies_de(double precio) {
  return cantidades_plata::a_guaranies(cantidades_plata::NumeroPy(precio), "El precio de venta");
}

// The parentless case needs its own text because in SQL a comparison with NULL by = matches no
// row. COALESCE covers an empty set, where MAX is NULL: the first sibling gets 0 + 1 = 1. Siblings
// at 1, 2 and 5 give 6, so gaps are not filled.
std::string_view sql_siguiente_orden(Hermanos h, bool con_padre) {
  switch (h) {
    case Hermanos::ProductosDeCategoria:
      return con_padre ? "SELECT COALESCE(MAX(orden), 0) + 1 AS n FROM productos WHERE id_categoria = ?"
                       : "SELECT COALESCE(MAX(orden), 0) + 1 AS n FROM productos WHERE id_categoria IS NULL";
    // There is no default label, so an enumerator added to Hermanos without a case here would end
    // up in the categorias_productos queries below.
    case Hermanos::CategoriasDePadre:
      break;
  }
  return con_padre ? "SELECT COALESCE(MAX(orden), 0) + 1 AS n FROM categorias_productos WHERE id_padre = ?"
                   : "SELECT COALESCE(MAX(orden), 0) + 1 AS n FROM categorias_productos WHERE id_padre IS NULL";
}

// A write of a product that SQLite refused: a repeated name is the user's
// to fix, told with the name as given; a null name breaks NOT NULL on the
// same column and stays an internal error, as does every other refusal.
ErrorNegocio error_de_escritura(ErrorSqlite e, const ValorPy& nombre_plato) {
  // This needs the extended result code: the plain SQLITE_CONSTRAINT has another value and would
  // not match. SQLite names the table and column in the message, and that text is what tells a
  // repeated name from a clash on some other unique column.
  if (e.codigo == SQLITE_CONSTRAINT_UNIQUE && e.texto.find("productos.nombre_plato") != std::string::npos)
    return valor("Ya existe el producto '" + py::texto_de_valor(nombre_plato) + "'");
  return ErrorNegocio(std::move(e));
}

// Only the presence of a row counts, not what it holds. The SQL must carry one ? for the id.
Res<bool> existe(const Conexion& c, std::string_view sql, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, sql, {ValorSql::entero(id)}));
  return fila.has_value();
}

}  // namespace

Res<int64_t> siguiente_orden(ConexionBd& conexion, Hermanos hermanos, std::optional<int64_t> padre) {
  const Conexion& c = *PROBAR(iniciar_escritura(conexion));
  std::vector<ValorSql> p;
  if (padre) p.push_back(ValorSql::entero(*padre));
  // p holds a value exactly when the chosen SQL has a ?, since both depend on whether padre is
  // set.
  auto fila = PROBAR(leer_una_fila(c, sql_siguiente_orden(hermanos, padre.has_value()), p));
  // An aggregate without GROUP BY yields one row even over an empty table, so the two refusals
  // here are internal errors and not something the user can cause.
  if (!fila) return falla(ErrorNegocio::Interno("siguiente_orden sin fila"));
  auto n = py::fila_buscar(*fila, "n");
  if (!n) return falla(ErrorNegocio::Interno("siguiente_orden sin número"));
  return *n;
}

// Null is refused like any other value that is not text, so both callers test for it first and
// give it their own meaning.
Res<std::string> validar_descripcion(const ValorPy& v) {
  const std::string* s = v.como_str();
  if (!s) return falla(valor("La descripción tiene que ser texto"));
  std::string recortada(puro::pytexto::strip(*s));
  // The length is taken after trimming, so 300 characters surrounded by blanks pass and 301 do
  // not.
  const std::size_t n = puro::pytexto::contar_caracteres(recortada);
  if (n > 300)
    return falla(valor("La descripción no puede pasar de 300 caracteres (tiene " + std::to_string(n) +
                       "). Acortala: es lo que el comensal lee en el menú"));
  return recortada;
}

// Works pair by pair and stops at the first refusal, when earlier pairs may already be rewritten.
// Callers therefore pass a copy of their own and drop it on failure. Null is let through for
// unidad_medida_set and codigo_interno, where it stays null.
Res<puro::Nada> validar_campos_fiscales(CamposCuerpo& campos) {
  if (ValorPy* v = buscar_campo(campos, "gravado")) {
    // Booleans are excluded before comparing because under Python's equality True equals 1 and
    // False equals 0. An accepted value stays as it came, unlike the fields below.
    const bool vale = !v->como_bool() && (py::igual_a_entero(*v, 0) || py::igual_a_entero(*v, 1));
    if (!vale) return falla(valor("La afectación IVA tiene que ser 1 (gravado) o 0 (exento), recibido " + repr(*v)));
  }
  if (ValorPy* v = buscar_campo(campos, "iva_porcentaje")) {
    const int64_t n = PROBAR(como_valor(a_entero(*v, "La tasa de IVA")));
    // Zero is a valid rate here, while the unit code below must be above zero. The integer that
    // passed the test replaces the original value, so what is stored is what was checked.
    if (n != 0 && n != 5 && n != 10)
      return falla(valor("La tasa de IVA tiene que ser una de (0, 5, 10) (recibido " + std::to_string(n) + ")"));
    *v = ValorPy::Int(n);
  }
  if (ValorPy* v = buscar_campo(campos, "unidad_medida_set"); v && !v->es(ValorPy::Tipo::None)) {
    const int64_t n = PROBAR(como_valor(a_entero(*v, "La unidad de medida SET")));
    if (n <= 0)
      return falla(valor("La unidad de medida SET tiene que ser un código positivo (recibido " + std::to_string(n) +
                         ")"));
    *v = ValorPy::Int(n);
  }
  if (ValorPy* v = buscar_campo(campos, "codigo_interno"); v && !v->es(ValorPy::Tipo::None)) {
    const std::string* s = v->como_str();
    if (!s) return falla(valor("El campo 'codigo_interno' tiene que ser texto (recibido " + repr(*v) + ")"));
    // recortado is a view into the text that *v holds, so it is copied into a new string before
    // the assignment replaces that text. " A1 " becomes "A1", and a text of blanks alone becomes
    // null.
    std::string_view recortado = puro::pytexto::strip(*s);
    *v = recortado.empty() ? ValorPy::None() : ValorPy::Str(std::string(recortado));
  }
  return puro::Nada{};
}

// guardar_producto calls this twice: before its UPDATE, and again after an UPDATE that changed no
// row, to find out the reason.
Res<puro::Nada> comprobar_estacion(const Conexion& c, int64_t id_estacion) {
  auto fila = PROBAR(leer_una_fila(c, "SELECT nombre_interno, activo FROM estaciones WHERE id = ?",
                                   {ValorSql::entero(id_estacion)}));
  if (!fila) return falla(valor("Estación " + std::to_string(id_estacion) + " no existe"));
  if (!celda_verdadera(fila->celda("activo")))
    return falla(valor("La estación «" + py::fila_texto(*fila, "nombre_interno").value_or("") +
                       "» está archivada: restaurala antes de asignarle platos"));
  return puro::Nada{};
}

Res<puro::Nada> exigir_receta(const Conexion& c, int64_t id_producto) {
  return exigir_receta(c, id_producto, PROBAR(inventario::fila_cuenta_lineas_receta(c, id_producto)));
}

Res<puro::Nada> exigir_receta(const Conexion& c, int64_t id_producto, int64_t lineas) {
  if (lineas > 0) return puro::Nada{};
  // The name is read only once the refusal is certain, so a product with a recipe costs no extra
  // query. If no name is found, the message says, for example, 'id=7'.
  auto nombre = PROBAR(inventario::fila_nombre_plato(c, id_producto));
  return falla(valor("El producto '" + nombre.value_or("id=" + std::to_string(id_producto)) +
                     "' no tiene receta cargada — no se puede vender (el sistema no podría calcular su costo). "
                     "Cargá al menos un ingrediente."));
}

bool campo_no_actualizable(std::string_view clave) {
  return std::find(kActualizables.begin(), kActualizables.end(), clave) == kActualizables.end();
}

// The checks that need no database run first, then the category, then the order number. The
// description is checked after siguiente_orden has taken the write lock, so a refusal there leaves
// an open transaction for the owner of the session to end.
Res<int64_t> insertar_producto(ConexionBd& conexion, const CamposNuevos& campos) {
  // Three states: when the value is null the column is left out of the INSERT, otherwise it is
  // written as 1 or 0. The listing counts a NULL in this column as 1.
  std::optional<bool> se_prepara;
  if (!campos.se_prepara.es(ValorPy::Tipo::None))
    se_prepara = PROBAR(como_valor(entrada::a_booleano(campos.se_prepara, "«Se prepara»")));
  if (!es_vendido_por(campos.vendido_por)) return falla(valor("vendido_por debe ser 'unidad' o 'kg'"));
  const int64_t precio = PROBAR(guaranies_de(campos.precio));
  // campos is const and the validation rewrites values, so it works on a copy.
  CamposCuerpo fiscales = campos.fiscales;
  PROBAR(validar_campos_fiscales(fiscales));

  std::optional<int64_t> categoria;
  if (!campos.id_categoria.es(ValorPy::Tipo::None)) {
    const puro::Entero* n = campos.id_categoria.como_int();
    // One message serves both a value that is not an integer and an id without a row. The text "3"
    // is refused here even if category 3 exists, because nothing converts it.
    const std::string no_existe = "La categoría " + repr(campos.id_categoria) + " no existe";
    if (!n) return falla(valor(no_existe));
    categoria = PROBAR(a_i64_o_fuera(*n));
    if (!PROBAR(existe(conexion.conexion, "SELECT 1 FROM categorias_productos WHERE id = ?", *categoria)))
      return falla(valor(no_existe));
  }
  // Runs after the category is known to exist, so a body refused above never takes the write lock.
  // An empty categoria numbers the product among those without a category.
  const int64_t orden = PROBAR(siguiente_orden(conexion, Hermanos::ProductosDeCategoria, categoria));

  CamposCuerpo columnas;
  columnas.emplace_back("nombre_plato", campos.nombre_plato);
  columnas.emplace_back("precio_venta", ValorPy::Int(precio));
  columnas.emplace_back("id_categoria", campos.id_categoria);
  columnas.emplace_back("vendido_por", campos.vendido_por);
  columnas.emplace_back("orden", ValorPy::Int(orden));
  // The keys of fiscales go into the INSERT text as column names, so they must be the four that
  // CamposNuevos lists.
  for (auto& f : fiscales) columnas.push_back(std::move(f));
  if (se_prepara) columnas.emplace_back("se_prepara", ValorPy::Int(*se_prepara ? 1 : 0));
  if (!campos.descripcion.es(ValorPy::Tipo::None)) {
    std::string d = PROBAR(validar_descripcion(campos.descripcion));
    // A description of blanks alone is treated like a missing one: the column is left out.
    if (!d.empty()) columnas.emplace_back("descripcion", ValorPy::Str(std::move(d)));
  }
  const std::vector<ValorSql> parametros = PROBAR(parametros_de(columnas));

  // Names and ? marks grow together over the same columnas that produced parametros, so the nth
  // name, mark and value belong together. columnas must not change between the two steps.
  std::string nombres, marcas;
  for (const auto& [k, v] : columnas) {
    if (!nombres.empty()) nombres += ", ", marcas += ", ";
    nombres += k;
    marcas += "?";
  }
  // siguiente_orden already started the write on this session. The call is repeated to obtain the
  // connection and relies on being repeatable within one session.
  const Conexion& c = *PROBAR(iniciar_escritura(conexion));
  auto hecho = ejecutar_sentencia(c, "INSERT INTO productos (" + nombres + ") VALUES (" + marcas + ")", parametros);
  if (hecho) return hecho->ultimo_id;
  return falla(error_de_escritura(std::move(hecho).error(), campos.nombre_plato));
}

Res<int64_t> crear_producto(const std::filesystem::path& ruta, const CamposNuevos& campos) {
  return en_sesion(ruta, [&](ConexionBd& c) { return insertar_producto(c, campos); });
}

// campos is taken by value because the steps below rewrite it into the form to be stored. No
// session is open yet, so a badly formed body is refused without touching the database.
Res<ValorRespuesta> actualizar_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                        CamposCuerpo campos) {
  PROBAR(comprobar_claves(campos, kActualizables));
  if (ValorPy* v = buscar_campo(campos, "precio_venta")) {
    const double x = PROBAR(como_valor(entrada::a_numero_finito(*v, "El precio de venta")));
    // The sign is tested on the number as given, before its conversion to guaraníes, so -0.4 is
    // refused too.
    if (x < 0) return falla(valor("precio_venta no puede ser negativo"));
    *v = ValorPy::Int(PROBAR(guaranies_de(x)));
  }
  if (const ValorPy* v = buscar_campo(campos, "vendido_por"); v && !es_vendido_por(*v))
    return falla(valor("vendido_por debe ser 'unidad' o 'kg'"));
  // Null skips the check and clears the column, and a text of blanks becomes null with the same
  // effect.
  if (ValorPy* v = buscar_campo(campos, "descripcion"); v && !v->es(ValorPy::Tipo::None)) {
    std::string d = PROBAR(validar_descripcion(*v));
    *v = d.empty() ? ValorPy::None() : ValorPy::Str(std::move(d));
  }
  if (ValorPy* v = buscar_campo(campos, "se_prepara"))
    *v = ValorPy::Int(PROBAR(como_valor(entrada::a_booleano(*v, "«Se prepara»"))) ? 1 : 0);
  // Null removes the station. Anything else leaves here as an integer, which is how
  // guardar_producto recognizes that there is a station to check.
  if (ValorPy* v = buscar_campo(campos, "id_estacion"); v && !v->es(ValorPy::Tipo::None))
    *v = ValorPy::Int(PROBAR(como_valor(a_entero(*v, "La estación"))));
  PROBAR(validar_campos_fiscales(campos));
  // The SET list and the later parameters both follow campos, so from here on no pair may be
  // added, removed or moved.
  const std::string asignaciones = unir_asignaciones(campos);
  const int64_t id = PROBAR(a_i64_o_fuera(id_producto));
  return guardar_producto(ruta, id, campos, asignaciones);
}

// Reads and refusals come before the write lock, so a rejected update does not take it. What was
// read may have changed by the time of the write, which is why the UPDATE tests the station again
// and the count of changed rows is examined.
Res<ValorRespuesta> guardar_producto(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& campos,
                                     const std::string& asignaciones) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = s.conexion;
    const std::string no_existe = "Producto " + std::to_string(id) + " no existe";
    auto actual =
        PROBAR(leer_una_fila(c, "SELECT nombre_plato, vendido_por FROM productos WHERE id = ?", {ValorSql::entero(id)}));
    if (!actual) return falla(valor(no_existe));

    if (const ValorPy* v = buscar_campo(campos, "vendido_por")) {
      const std::string antes = str_de_celda(actual->celda("vendido_por"));
      const std::string despues = py::texto_de_valor(*v);
      // The recipe is looked up only when the form of sale really changes. Sending "kg" for a
      // product sold by "kg" passes, while "kg" to "unidad" is refused once one recipe line
      // exists, since its quantities are written per unit of sale.
      if (despues != antes && PROBAR(existe(c, "SELECT 1 FROM recetas WHERE id_producto = ? LIMIT 1", id)))
        return falla(valor("No se puede cambiar cómo se vende '" + str_de_celda(actual->celda("nombre_plato")) +
                           "' de '" + antes + "' a '" + despues + "': su receta está escrita por 1 " + antes +
                           ". Creá un producto nuevo con la otra forma de venta."));
    }
    std::optional<int64_t> estacion;
    // With a null id_estacion, estacion stays empty and the UPDATE clears the column without a
    // station test.
    if (const ValorPy* v = buscar_campo(campos, "id_estacion"); v && v->como_int()) {
      estacion = PROBAR(a_i64_o_fuera(*v->como_int()));
      PROBAR(comprobar_estacion(c, *estacion));
    }
    // Activation is recognized as a number equal to 1 or the text "1", and either requires a
    // recipe line. Setting 0 asks for nothing, so a product without a recipe can still be
    // archived.
    if (const ValorPy* v = buscar_campo(campos, "activo");
        v && ((v->como_str() && *v->como_str() == "1") || py::igual_a_entero(*v, 1)))
      PROBAR(exigir_receta(c, id));

    // Order of the parameters: the SET values, the product id, then the station for EXISTS.
    // Setting only id_estacion to 4 on product 9 binds 4, 9, 4.
    std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
    parametros.push_back(ValorSql::entero(id));
    std::string sql = "UPDATE productos SET " + asignaciones + " WHERE id = ?";
    // The condition makes the station check part of the write itself, so a station archived after
    // comprobar_estacion ran leaves the row unchanged.
    if (estacion) {
      parametros.push_back(ValorSql::entero(*estacion));
      sql += " AND EXISTS (SELECT 1 FROM estaciones WHERE id = ? AND activo = 1)";
    }
    PROBAR(iniciar_escritura(s));
    auto escrito = ejecutar_sentencia(c, sql, parametros);
    if (!escrito) {
      // Only the message for a repeated name uses this value. An update without nombre_plato
      // passes None.
      const ValorPy* nombre = buscar_campo(campos, "nombre_plato");
      return falla(error_de_escritura(std::move(escrito).error(), nombre ? *nombre : ValorPy::None()));
    }
    const Ejecutada hecho = *escrito;
    // No changed row means that the station stopped being valid or the product disappeared. The
    // repeated check reports the first case, and if it passes, the second one remains. Without a
    // station, a missing product shows up in the SELECT below and gets the same message.
    if (hecho.cambiadas == 0 && estacion) {
      PROBAR(comprobar_estacion(c, *estacion));
      return falla(valor(no_existe));
    }
    auto fila = PROBAR(leer_una_fila(c, "SELECT * FROM productos WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return falla(valor(no_existe));
    return py::fila_a_respuesta(std::move(*fila));
  });
}

std::string texto_de_celda(const ValorSql& celda) {
  if (const int64_t* n = celda.si_entero()) return std::to_string(*n);
  if (const std::string* s = celda.si_texto()) return *s;
  return py::valor_sql_a_texto(celda);
}

ValorRespuesta url_imagen(const ValorSql& id, const ValorSql& foto_version, const ValorSql& imagen_url) {
  // For id 7 and version "ab" the result is "/api/productos/7/foto?v=ab". A version that is null
  // or empty falls back to the stored imagen_url.
  if (const std::string* v = foto_version.si_texto(); v && !v->empty())
    return ValorRespuesta::texto("/api/productos/" + texto_de_celda(id) + "/foto?v=" + *v);
  return valor_sql_a_py(imagen_url);
}

ValorRespuesta url_miniatura(const ValorSql& id, const ValorSql& mini_version) {
  // There is no fallback to imagen_url here: without a thumbnail version the answer is null.
  if (const std::string* v = mini_version.si_texto(); v && !v->empty())
    return ValorRespuesta::texto("/api/productos/" + texto_de_celda(id) + "/foto/mini?v=" + *v);
  return ValorRespuesta::nulo();
}

Res<ValorRespuesta> listar_productos(const std::filesystem::path& ruta) {
  // The photo's columns come from memory (nucleo/memoria_fotos.h): read
  // from the tables they would walk every picture.
  static constexpr std::string_view kSql =
      "SELECT p.id, p.nombre_plato, p.precio_venta, p.activo, p.visible_menu, p.vendido_por, p.imagen_url, "
      "p.descripcion, p.gravado, p.iva_porcentaje, p.codigo_interno, p.unidad_medida_set, "
      "p.id_categoria, c.nombre AS categoria, pc.nombre AS categoria_padre, p.id_estacion, "
      "e.nombre_interno AS estacion, p.se_prepara, (COALESCE(p.se_prepara, 1) = 1) AS va_a_cocina, "
      "(SELECT COUNT(*) FROM recetas r WHERE r.id_producto = p.id) AS lineas_receta "
      "FROM productos p "
      "LEFT JOIN categorias_productos c ON c.id = p.id_categoria "
      "LEFT JOIN categorias_productos pc ON pc.id = c.id_padre "
      "LEFT JOIN estaciones e ON e.id = p.id_estacion "
      "ORDER BY c.nombre, p.nombre_plato";
  // Carries both results out of the session, so the answer is built after it has ended. The shared
  // pointer keeps the photo data alive while the loop below holds references into it.
  struct Leido {
    std::shared_ptr<const memoria_fotos::Fotos> fotos;
    std::vector<FilaPy> filas;
  };
  Leido leido = PROBAR(en_sesion(ruta, [&](ConexionBd& s) -> Res<Leido> {
    auto fotos = PROBAR(memoria_fotos::fotos_de(s));
    return Leido{std::move(fotos), PROBAR(leer_filas(s.conexion, kSql))};
  }));
  ValorRespuesta::Lista lista;
  lista.reserve(leido.filas.size());
  for (FilaPy& f : leido.filas) {
    // id refers to a cell inside f, so the inner loop must not move cells out of f.entradas or
    // resize it.
    const ValorSql& id = f.celda("id");
    const memoria_fotos::Foto& foto = memoria_fotos::foto_de(*leido.fotos, id);
    ValorRespuesta::Dict d;
    // Six keys are added to the selected columns: three after descripcion and three at the end.
    d.reserve(f.entradas.size() + 6);
    for (auto& [nombre, celda] : f.entradas) {
      if (nombre == "imagen_url")
        d.push_back({nombre, url_imagen(id, foto.version, celda)});
      else if (nombre == "va_a_cocina")
        d.push_back({nombre, ValorRespuesta::booleano(celda_verdadera(celda))});
      else
        d.push_back({nombre, valor_sql_a_py(celda)});
      // The photo keys take their place in the answer from the descripcion column. Renaming or
      // removing that column in the SELECT would drop all three.
      if (nombre == "descripcion") {
        d.push_back({"foto_version", valor_sql_a_py(foto.version)});
        d.push_back({"foto_ancho", valor_sql_a_py(foto.ancho)});
        d.push_back({"foto_alto", valor_sql_a_py(foto.alto)});
      }
    }
    d.push_back({"tiene_foto", ValorRespuesta::booleano(celda_verdadera(foto.version))});
    d.push_back({"tiene_miniatura", ValorRespuesta::booleano(celda_verdadera(foto.miniatura))});
    d.push_back({"imagen_mini_url", url_miniatura(id, foto.miniatura)});
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

Res<std::vector<FilaPy>> listar_unidades_set(const std::filesystem::path& ruta) {
  return consultar_filas(ruta, "SELECT codigo, representante, descripcion FROM unidades_medida_set ORDER BY codigo");
}

Res<int64_t> fijar_visible_menu(const std::filesystem::path& ruta, int64_t id, bool visible) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(c, "UPDATE productos SET visible_menu = ? WHERE id = ?",
                                                      {ValorSql::entero(visible ? 1 : 0), ValorSql::entero(id)}));
    // SQLite counts the rows matched by WHERE even when the value stays the same. Setting a
    // visible product to visible gives 1, so 0 means that no product has the id.
    return hecho.cambiadas;
  });
}

Res<std::optional<ValorRespuesta>> cambiar_visible_menu(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_producto, const ValorPy& visible) {
  const bool b = PROBAR(como_valor(entrada::a_booleano(visible, "visible")));
  const int64_t id = PROBAR(a_i64_o_fuera(id_producto));
  // An empty optional tells the caller that the product does not exist, which is a normal answer
  // and not an error.
  if (PROBAR(fijar_visible_menu(ruta, id, b)) == 0) return std::optional<ValorRespuesta>();
  return std::optional<ValorRespuesta>(
      ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"visible", ValorRespuesta::booleano(b)}}));
}

Res<ValorRespuesta> ordenar_productos(const std::filesystem::path& ruta, const ValorPy& id_categoria,
                                      const ValorPy& ids) {
  if (id_categoria.es(ValorPy::Tipo::None)) return falla(valor("Falta id_categoria"));
  const puro::Entero categoria = PROBAR(py::int_de_valor(id_categoria));
  const std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  // Sorting is done on a copy because the order of lista is the very order to be stored.
  // std::unique only sees neighbours, so 5, 3, 5 must first become 3, 5, 5 for the repetition to
  // show.
  std::vector<puro::Entero> unicos = lista;
  std::sort(unicos.begin(), unicos.end());
  if (std::unique(unicos.begin(), unicos.end()) != unicos.end()) return falla(valor("Hay productos repetidos"));
  return fijar_orden_productos(ruta, categoria, lista);
}

// Expects ids without repetitions: for 5, 3, 5 the count below would find 2 products against 3 ids
// and refuse the list with a message about missing products.
Res<ValorRespuesta> fijar_orden_productos(const std::filesystem::path& ruta, const puro::Entero& id_categoria,
                                          const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const Conexion& c = s.conexion;
    const int64_t categoria = PROBAR(a_i64_o_fuera(id_categoria));
    if (!PROBAR(existe(c, "SELECT 1 FROM categorias_productos WHERE id = ?", categoria)))
      return falla(valor("Categoría " + std::to_string(categoria) + " no existe"));
    std::vector<ValorSql> parametros;
    parametros.reserve(ids.size() + 1);
    for (const auto& n : ids) parametros.push_back(ValorSql::entero(PROBAR(a_i64_o_fuera(n))));
    // An empty list changes nothing, takes no write lock and simply answers the current order.
    if (!ids.empty()) {
      const std::string marcas = marcadores_de_parametros(ids.size());
      // The category is added to a copy because parametros must keep one id per position for the
      // updates below.
      std::vector<ValorSql> con_categoria = parametros;
      con_categoria.push_back(ValorSql::entero(categoria));
      auto fila = PROBAR(leer_una_fila(
          c, "SELECT COUNT(*) AS n FROM productos WHERE id IN (" + marcas + ") AND id_categoria = ?", con_categoria));
      // One count covers both faults: of three ids, one that is unknown or belongs to another
      // category leaves 2, which differs from 3. Nothing has been written at this point.
      if (!fila || py::fila_buscar(*fila, "n") != static_cast<int64_t>(ids.size()))
        return falla(valor("Algún producto no existe o no pertenece a esa categoría"));
      PROBAR(iniciar_escritura(s));
      // Position becomes number: 8, 3, 5 stores 1 for product 8, 2 for 3 and 3 for 5. Products of
      // the category that are not in the list keep the orden they had.
      for (std::size_t i = 0; i < parametros.size(); ++i)
        PROBAR(ejecutar_sentencia(c, "UPDATE productos SET orden = ? WHERE id = ?",
                                  {ValorSql::entero(static_cast<int64_t>(i) + 1), parametros[i]}));
    }
    // Read in the same session after the updates, so the rows already show the new numbers.
    auto filas = PROBAR(leer_filas(c, "SELECT id, nombre_plato, orden FROM productos WHERE id_categoria = ? ORDER BY orden",
                                   {ValorSql::entero(categoria)}));
    return py::filas_a_lista(std::move(filas));
  });
}

Res<std::optional<ValorRespuesta>> retirar_producto(const std::filesystem::path& ruta, int64_t id) {
  using memoria_fotos::Escritura;
  // Goes through memoria_fotos::escribir and not en_sesion because a deletion must also reach the
  // photo data kept in memory, through e.
  return memoria_fotos::escribir(ruta, [&](ConexionBd& s, Escritura& e) -> Res<std::optional<ValorRespuesta>> {
    auto r = PROBAR(retirar_registro(s, "SELECT 1 FROM productos WHERE id = ?", "DELETE FROM productos WHERE id = ?",
                                     "UPDATE productos SET activo = 0 WHERE id = ?", id));
    // The key "borrado" in the answer separates a real deletion from archiving. An archived
    // product keeps its row and its photo, so its entry in memory must stay, and an empty r means
    // there was no product to retire.
    if (r && std::any_of(r->si_dict()->begin(), r->si_dict()->end(),
                         [](const EntradaRespuesta& x) { return x.clave == "borrado"; }))
      e.sin_foto(id);  // its photo went with it
    return r;
  });
}

}  // namespace nucleo::productos
