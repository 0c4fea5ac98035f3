/*
 * Reads and writes the SQLite rows behind categories, stations, tags, suppliers, suggested
 * products and archived records. Writes that start from request values come in two steps: an outer
 * function checks and cleans the values, then an inner one opens a session with en_sesion, looks
 * up the rows it depends on, calls iniciar_escritura and makes the change. PROBAR unwraps a result
 * or returns its error from the enclosing function or lambda, so the first failure ends the work.
 * Several calls by id answer a missing row with an empty optional instead of an error.
 */
#include "nucleo/catalogo.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/atender.h"
#include "nucleo/entrada.h"
#include "nucleo/iconos.h"
#include "nucleo/impresora_campos.h"
#include "nucleo/ingredientes.h"
#include "nucleo/productos.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {
namespace {

using puro::falla;
using puro::ValorPy;

// Request ids arrive with no size limit, while the database keys are 64-bit; an id such as 2^63 is
// refused as out of range here instead of being cut to some other row's id.
Res<int64_t> id_de(const puro::Entero& n) {
  auto i = puro::a_i64(n);
  if (!i) return falla(ErrorNegocio::FueraDeRango());
  return *i;
}

// Gives the first field with that key, or null. The pointer goes into the vector itself, so it
// stops being valid as soon as a field is added or erased.
ValorPy* par(CamposCuerpo& campos, std::string_view clave) {
  auto it = std::find_if(campos.begin(), campos.end(), [&](const auto& p) { return p.first == clave; });
  return it == campos.end() ? nullptr : &it->second;
}

// Values come out in the order of campos, which has to be the order of the column names in the SET
// list they are bound to. The extra reserved place is for the id that callers append for the WHERE
// clause.
Res<std::vector<ValorSql>> parametros_de(const CamposCuerpo& campos) {
  std::vector<ValorSql> r;
  r.reserve(campos.size() + 1);
  for (const auto& [k, v] : campos) r.push_back(PROBAR(py::valor_a_parametro_sql(v)));
  return r;
}

// Builds the placeholders for an IN list: 3 with "," gives "?,?,?", and 0 gives an empty string.
std::string marcas_de(std::size_t n, std::string_view separador) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) r += separador;
    r += "?";
  }
  return r;
}

// Shared by creating and renaming, so both clean the name in the same way and refuse one that is
// blank once cleaned.
Res<std::string> nombre_de_estacion(const ValorPy& nombre) {
  std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return falla(valor("Falta el nombre de la estación"));
  return limpio;
}

// The printer columns come from VISTA_IMPRESORA, so each statement is joined once, on first use,
// and kept for the life of the program; that is what makes returning a reference valid.
const std::string& sql_estaciones(FiltroEstaciones filtro) {
  static const std::string todas =
      "SELECT id, nombre_interno, " + std::string(VISTA_IMPRESORA) + ", activo FROM estaciones ORDER BY nombre_interno";
  static const std::string activas = "SELECT id, nombre_interno, " + std::string(VISTA_IMPRESORA) +
                                     ", activo FROM estaciones WHERE activo = 1 ORDER BY nombre_interno";
  return filtro == FiltroEstaciones::Activas ? activas : todas;
}

const std::string& sql_estacion_entera() {
  static const std::string s =
      "SELECT id, nombre_interno, " + std::string(VISTA_IMPRESORA) + ", activo FROM estaciones WHERE id = ?";
  return s;
}

// The same row without activo, for the answer to a printer change; restoring a station reads the
// full one.
const std::string& sql_estacion_impresora() {
  static const std::string s = "SELECT id, nombre_interno, " + std::string(VISTA_IMPRESORA) + " FROM estaciones WHERE id = ?";
  return s;
}

constexpr std::string_view kFilaEtiqueta = "SELECT id, clave, label, icono, color, activo FROM etiquetas WHERE id = ?";
// The columns an update may touch. clave is left out on purpose of the rule that a tag keeps the
// key it was created with: changing the label does not change it.
constexpr std::string_view kCamposEtiqueta[] = {"label", "icono", "color", "activo"};

bool es_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads the tag back from the database, so callers answer with the stored row, defaults included,
// and not with the values they were sent.
Res<ValorRespuesta> leer_etiqueta(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, kFilaEtiqueta, {ValorSql::entero(id)}));
  if (!fila) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
  return py::fila_a_respuesta(std::move(*fila));
}

Res<bool> hay_etiqueta(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, "SELECT 1 FROM etiquetas WHERE id = ?", {ValorSql::entero(id)}));
  return fila.has_value();
}

// Stops at the first id that does not fit in 64 bits, so the caller gets either the whole list or
// an error.
Res<std::vector<int64_t>> ids_de_64(const std::vector<puro::Entero>& ids) {
  std::vector<int64_t> r;
  r.reserve(ids.size());
  for (const auto& n : ids) r.push_back(PROBAR(id_de(n)));
  return r;
}

}  // namespace

// Each subcategory sorts under its parent: the first two keys take the parent's orden and name
// where there is one, and the IS NOT NULL test, 0 for a top category and 1 for a child, puts the
// parent first. With a parent at orden 2 and its child at orden 1, the keys begin (2, parent name,
// 0) and (2, parent name, 1), so the child follows its parent despite its lower orden.
Res<ValorRespuesta> listar_categorias(const std::filesystem::path& ruta) {
  auto filas = PROBAR(consultar_filas(
      ruta,
      "SELECT c.id, c.nombre, c.id_padre, c.orden, p.nombre AS padre FROM categorias_productos c "
      "LEFT JOIN categorias_productos p ON p.id = c.id_padre "
      "ORDER BY COALESCE(p.orden, c.orden), COALESCE(p.nombre, c.nombre), c.id_padre IS NOT NULL, c.orden, c.nombre"));
  return py::filas_a_lista(std::move(filas));
}

Res<int64_t> crear_categoria(const std::filesystem::path& ruta, const ValorPy& nombre, const ValorPy& id_padre) {
  const std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return falla(valor("Falta el nombre de la categoría"));
  return insertar_categoria(ruta, id_padre, limpio);
}

// With a None parent the new row is a top category. Otherwise the parent must exist and be a top
// category itself, which is what keeps the tree at two levels and lets listar_categorias sort with
// a single join.
Res<int64_t> insertar_categoria(const std::filesystem::path& ruta, const ValorPy& id_padre, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    ValorSql padre = ValorSql::nulo();
    std::optional<int64_t> padre_entero;
    if (!id_padre.es(ValorPy::Tipo::None)) {
      padre = PROBAR(py::valor_a_parametro_sql(id_padre));
      // SQLite's affinity decides the match ("4" and 4.0 find category 4);
      // the id it found is what the new row stores and counts under.
      auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT id, id_padre FROM categorias_productos WHERE id = ?", {padre}));
      if (!fila) return falla(valor("Categoría padre " + py::texto_de_valor(id_padre) + " no existe"));
      // A parent that has a parent of its own would make the new row a third level.
      if (fila->celda("id_padre").tipo() != ValorSql::Tipo::Null)
        return falla(valor("Máximo dos niveles: el padre elegido ya es un subtipo"));
      padre_entero = py::fila_buscar(*fila, "id");
    }
    // padre_entero stays empty for a top category, so the new place is counted among the siblings
    // the row will really have.
    const int64_t orden =
        PROBAR(productos::siguiente_orden(s, productos::Hermanos::CategoriasDePadre, padre_entero));
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(
        s.conexion, "INSERT INTO categorias_productos (nombre, id_padre, orden) VALUES (?, ?, ?)",
        {ValorSql::texto(nombre), padre, ValorSql::entero(orden)}));
    return hecho.ultimo_id;
  });
}

// Checks the list as a whole, saves it, then answers with the full category list, read in a
// session of its own after the save.
Res<ValorRespuesta> ordenar_categorias(const std::filesystem::path& ruta, const ValorPy& ids) {
  const std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  // Duplicates are looked for in a sorted copy, because lista itself must keep the order sent:
  // that order is the data being saved.
  std::vector<puro::Entero> unicos = lista;
  std::sort(unicos.begin(), unicos.end());
  if (std::unique(unicos.begin(), unicos.end()) != unicos.end()) return falla(valor("Hay categorías repetidas"));
  PROBAR(guardar_orden_categorias(ruta, lista));
  return listar_categorias(ruta);
}

// Renumbers only the categories it is given; siblings left out of the list keep the orden they
// had. The ids must be distinct, since the existence check compares the number of rows with the
// number of ids.
Res<puro::Nada> guardar_orden_categorias(const std::filesystem::path& ruta, const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    std::vector<ValorSql> parametros;
    for (const auto& n : ids) {
      auto i = puro::a_i64(n);
      if (!i) return falla(ErrorNegocio::FueraDeRango());
      parametros.push_back(ValorSql::entero(*i));
    }
    // An empty list changes nothing and succeeds; it also leaves early because filas.front() below
    // needs at least one row.
    if (parametros.empty()) return puro::Nada{};
    const std::string marcas = marcadores_de_parametros(parametros.size());
    auto filas = PROBAR(
        leer_filas(s.conexion, "SELECT id, id_padre FROM categorias_productos WHERE id IN (" + marcas + ")", parametros));
    // The IN query returns one row per id that exists, so with distinct ids fewer rows means that
    // some id is unknown.
    if (filas.size() < parametros.size()) return falla(valor("Alguna categoría no existe"));
    // orden only has meaning among siblings, so each row's parent is compared with that of the
    // first row.
    for (const auto& f : filas)
      if (!(f.celda("id_padre") == filas.front().celda("id_padre")))
        return falla(valor("Todas las categorías a reordenar tienen que ser hermanas (mismo padre)"));
    PROBAR(iniciar_escritura(s));
    // Places start at 1: for the ids 7, 3, 9 the rows get orden 1, 2 and 3 in that sequence.
    for (std::size_t i = 0; i < parametros.size(); ++i)
      PROBAR(ejecutar_sentencia(s.conexion, "UPDATE categorias_productos SET orden = ? WHERE id = ?",
                                {ValorSql::entero(static_cast<int64_t>(i) + 1), parametros[i]}));
    return puro::Nada{};
  });
}

// --- Stations -------------------------------------------------------------

Res<ValorRespuesta> listar_estaciones(const std::filesystem::path& ruta, FiltroEstaciones filtro) {
  return py::filas_a_lista(PROBAR(consultar_filas(ruta, sql_estaciones(filtro))));
}

// Looks only for the row, so an archived station passes. Code that assigns products uses
// productos::comprobar_estacion as well.
Res<puro::Nada> exigir_estacion(const Conexion& c, int64_t id) {
  if (!PROBAR(leer_una_fila(c, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
    return falla(valor("Estación " + std::to_string(id) + " no existe"));
  return puro::Nada{};
}

// Used before replacing a product's tags or suggestions, so that an unknown id gets a message
// naming it before anything is deleted.
Res<puro::Nada> exigir_producto(const Conexion& c, int64_t id) {
  if (!PROBAR(leer_una_fila(c, "SELECT 1 FROM productos WHERE id = ?", {ValorSql::entero(id)})))
    return falla(valor("Producto " + std::to_string(id) + " no existe"));
  return puro::Nada{};
}

Res<int64_t> crear_estacion(const std::filesystem::path& ruta, const ValorPy& nombre) {
  return insertar_estacion(ruta, PROBAR(nombre_de_estacion(nombre)));
}

// Expects a name already cleaned by nombre_de_estacion. The lookup has no filter on activo, so an
// archived station still holds its name and a new one cannot take it.
Res<int64_t> insertar_estacion(const std::filesystem::path& ruta, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    // The column's NOCASE collation decides the clash, as its UNIQUE does.
    if (PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE nombre_interno = ?", {ValorSql::texto(nombre)})))
      return falla(valor("Ya existe una estación «" + nombre + "»"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    return PROBAR(ejecutar_sentencia(c, "INSERT INTO estaciones (nombre_interno) VALUES (?)", {ValorSql::texto(nombre)}))
        .ultimo_id;
  });
}

Res<ValorRespuesta> renombrar_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                       const ValorPy& nombre) {
  const std::string limpio = PROBAR(nombre_de_estacion(nombre));
  return guardar_nombre_estacion(ruta, PROBAR(id_de(id_estacion)), limpio);
}

// The final read uses the connection of the write, so the answer shows the row as just updated.
Res<ValorRespuesta> guardar_nombre_estacion(const std::filesystem::path& ruta, int64_t id, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_estacion(s.conexion, id));
    // The station's own row is left out of the search; without that, saving a name unchanged, or
    // changing only its capitals, would clash with itself.
    if (PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE nombre_interno = ? AND id <> ?",
                             {ValorSql::texto(nombre), ValorSql::entero(id)})))
      return falla(valor("Ya existe una estación «" + nombre + "»"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE estaciones SET nombre_interno = ? WHERE id = ?",
                              {ValorSql::texto(nombre), ValorSql::entero(id)}));
    auto fila = PROBAR(leer_una_fila(c, "SELECT id, nombre_interno FROM estaciones WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return falla(valor("Estación " + std::to_string(id) + " no existe"));
    return py::fila_a_respuesta(std::move(*fila));
  });
}

// Converts the elements one by one and fails on the first that is not an integer. a_entero reports
// its error as text, which is wrapped here into a business error.
Res<std::vector<int64_t>> ids_de_productos(const ValorPy& ids) {
  std::vector<int64_t> r;
  for (const ValorPy& e : PROBAR(py::elementos_de(ids))) {
    auto n = a_entero(e, "El producto");
    if (!n) return falla(valor(std::move(n).error()));
    r.push_back(*n);
  }
  return r;
}

// A None station is a valid request and means taking the products off their station. An empty
// product list is refused before the write, which would otherwise have an empty IN list.
Res<int64_t> asignar_estacion(const std::filesystem::path& ruta, const ValorPy& ids, const ValorPy& id_estacion) {
  const std::vector<int64_t> lista = PROBAR(ids_de_productos(ids));
  if (lista.empty()) return falla(valor("No hay productos para asignar"));
  std::optional<int64_t> estacion;
  if (!id_estacion.es(ValorPy::Tipo::None)) {
    auto n = a_entero(id_estacion, "La estación");
    if (!n) return falla(valor(std::move(n).error()));
    estacion = *n;
  }
  return guardar_estacion_de_productos(ruta, estacion, lista);
}

// Returns how many product rows matched. An id with no product is passed over without an error,
// and a repeated id counts once, since the UPDATE visits each row once.
Res<int64_t> guardar_estacion_de_productos(const std::filesystem::path& ruta, std::optional<int64_t> id_estacion,
                                           const std::vector<int64_t>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    std::vector<ValorSql> parametros;
    if (id_estacion) {
      PROBAR(productos::comprobar_estacion(s.conexion, *id_estacion));
      parametros.push_back(ValorSql::entero(*id_estacion));
    }
    // The binding order follows the text of the statement: the station for SET, the product ids
    // for IN, and the station again for EXISTS. Station 2 with products 4 and 9 binds 2, 4, 9, 2.
    for (int64_t id : ids) parametros.push_back(ValorSql::entero(id));
    std::string sql = (id_estacion ? "UPDATE productos SET id_estacion = ? WHERE id IN ("
                                   : "UPDATE productos SET id_estacion = NULL WHERE id IN (") +
                      marcas_de(ids.size(), ",") + ")";
    if (id_estacion) {
      // The station is checked again inside the write: one archived since
      // the check above receives nothing.
      sql += " AND EXISTS (SELECT 1 FROM estaciones WHERE id = ? AND activo = 1)";
      parametros.push_back(ValorSql::entero(*id_estacion));
    }
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(c, sql, parametros));
    // Zero changes has two possible causes: the station was no longer available, or no id named a
    // product. Checking the station again turns the first into its proper error; the second falls
    // through and returns 0.
    if (hecho.cambiadas == 0 && id_estacion) PROBAR(productos::comprobar_estacion(c, *id_estacion));
    return hecho.cambiadas;
  });
}

// Three outcomes: an empty optional when the id has no row, "borrado" when the station was
// deleted, and "archivado" when it was only switched off, with the number of products that lost
// it.
Res<std::optional<ValorRespuesta>> retirar_estacion(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
      return std::optional<ValorRespuesta>();
    const bool borrado = PROBAR(ingredientes::borrar_o_archivar(s, "DELETE FROM estaciones WHERE id = ?",
                                                                "UPDATE estaciones SET activo = 0 WHERE id = ?", id));
    if (borrado)
      return std::optional<ValorRespuesta>(
          ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"borrado", ValorRespuesta::booleano(true)}}));
    // Only an archived station gets this far. Its row remains, so products could go on pointing to
    // it; they are released here and the count goes into platos_sin_estacion.
    const Ejecutada sueltos = PROBAR(ejecutar_sentencia(
        s.conexion, "UPDATE productos SET id_estacion = NULL WHERE id_estacion = ?", {ValorSql::entero(id)}));
    return std::optional<ValorRespuesta>(ValorRespuesta::dict({
        {"id", ValorRespuesta::entero(id)},
        {"archivado", ValorRespuesta::booleano(true)},
        {"platos_sin_estacion", ValorRespuesta::entero(sueltos.cambiadas)},
    }));
  });
}

// Sets only activo. Products released when the station was archived are not attached to it again
// and have to be assigned anew.
Res<std::optional<ValorRespuesta>> restaurar_estacion(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
      return std::optional<ValorRespuesta>();
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE estaciones SET activo = 1 WHERE id = ?", {ValorSql::entero(id)}));
    auto fila = PROBAR(leer_una_fila(c, sql_estacion_entera(), {ValorSql::entero(id)}));
    if (!fila) return std::optional<ValorRespuesta>();
    return std::optional<ValorRespuesta>(py::fila_a_respuesta(std::move(*fila)));
  });
}

// The request uses short keys and the table prefixed columns, so "tipo" becomes impresora_tipo and
// "ancho_mm" impresora_ancho_mm; a key outside the four renamed ones, such as ip, is already the
// column name. The keys end up in the text of the UPDATE, so they must come through
// campos_de_impresora.
Res<ValorRespuesta> configurar_impresora_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                                  const puro::DictPy& cuerpo) {
  CamposCuerpo campos;
  for (auto& [clave, v] : PROBAR(impresora_campos::campos_de_impresora(cuerpo))) {
    std::string columna = clave == "tipo"             ? "impresora_tipo"
                          : clave == "nombre_windows" ? "impresora_windows"
                          : clave == "ancho_mm"       ? "impresora_ancho_mm"
                          : clave == "sin_tildes"     ? "impresora_sin_tildes"
                                                      : clave;
    campos.emplace_back(std::move(columna), std::move(v));
  }
  return guardar_impresora_estacion(ruta, PROBAR(id_de(id_estacion)), std::move(campos));
}

// Takes campos by value because it may add impresora_mac to them before building the statement.
// The keys must already be column names.
Res<ValorRespuesta> guardar_impresora_estacion(const std::filesystem::path& ruta, int64_t id, CamposCuerpo campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_estacion(s.conexion, id));
    // ip points into campos, and the append at the end of this block may move the vector's
    // storage, so the pointer must not be used after it.
    if (const ValorPy* ip = par(campos, "ip")) {
      auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT ip FROM estaciones WHERE id = ?", {ValorSql::entero(id)}));
      const ValorSql nueva = PROBAR(py::valor_a_parametro_sql(*ip));
      const ValorSql guardada = fila ? fila->celda("ip") : ValorSql::nulo();
      // Equal means both NULL or both the same text. Going from NULL to an address, or back,
      // counts as a change.
      const bool igual = (guardada.tipo() == ValorSql::Tipo::Null && nueva.tipo() == ValorSql::Tipo::Null) ||
                         (guardada.si_texto() && nueva.si_texto() && *guardada.si_texto() == *nueva.si_texto());
      // A new address is another printer: its hardware address is looked up again.
      if (!igual) campos.emplace_back("impresora_mac", ValorPy::None());
    }
    // Built after the address check, so that a cleared impresora_mac is among both the values and
    // the SET list. The id comes last, matching the WHERE clause.
    std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
    parametros.push_back(ValorSql::entero(id));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE estaciones SET " + unir_asignaciones(campos) + " WHERE id = ?", parametros));
    auto fila = PROBAR(leer_una_fila(c, sql_estacion_impresora(), {ValorSql::entero(id)}));
    if (!fila) return falla(valor("Estación " + std::to_string(id) + " no existe"));
    return py::fila_a_respuesta(std::move(*fila));
  });
}

Res<std::optional<int64_t>> leer_mi_estacion(const std::filesystem::path& ruta, const std::string& resumen_token) {
  return en_sesion(ruta, [&](ConexionBd& s) { return atender::fila_estacion_elegida(s.conexion, resumen_token); });
}

// --- Tags -----------------------------------------------------------------

Res<ValorRespuesta> listar_etiquetas(const std::filesystem::path& ruta) {
  return py::filas_a_lista(
      PROBAR(consultar_filas(ruta, "SELECT id, clave, label, icono, color, activo FROM etiquetas ORDER BY label")));
}

// Changes the fields in place: a label is trimmed and an icon trimmed or turned into None, so
// callers must go on with campos and not with the values they received. Fields that are absent are
// not demanded, which lets creation and partial updates share it.
Res<puro::Nada> validar_campos_etiqueta(CamposCuerpo& campos) {
  for (auto& [k, v] : campos) {
    if (k != "label") continue;
    // None, an empty string and other false values become empty text and so get the message about
    // the missing name, not a label reading "None".
    const std::string texto = py::es_verdadero(v) ? py::texto_de_valor(v) : std::string();
    const std::string limpio(puro::pytexto::strip(texto));
    if (limpio.empty()) return falla(valor("La etiqueta necesita un nombre"));
    v = ValorPy::Str(limpio);
  }
  for (auto& [k, v] : campos) {
    if (k != "icono" || v.es(ValorPy::Tipo::None)) continue;
    const std::string* t = v.como_str();
    if (!t) return falla(valor("El ícono de la etiqueta se elige de la lista de íconos del POS"));
    const std::string limpio(puro::pytexto::strip(*t));
    // A blank icon is stored as None, the same as choosing no icon; any other text must be in the
    // icon list.
    if (limpio.empty()) {
      v = ValorPy::None();
    } else if (iconos::existe_icono(limpio)) {
      v = ValorPy::Str(limpio);
    } else {
      return falla(valor("«" + limpio +
                         "» no es un ícono del POS: elegilo de la lista de íconos (o «Sin ícono»). Los emoji ya no se "
                         "usan en las etiquetas."));
    }
  }
  // An empty or None colour skips the format check and is kept as it came. Otherwise the text must
  // have seven characters: "#3B6D11" passes, "#3B6" fails on its length and "#3B6D1G" on its last
  // digit.
  if (const ValorPy* color = par(campos, "color"); color && py::es_verdadero(*color)) {
    const std::string t = py::texto_de_valor(*color);
    if (t.size() != 7 || t[0] != '#' || !std::all_of(t.begin() + 1, t.end(), es_hex))
      return falla(valor("El color va en formato #RRGGBB (ej: #3B6D11)"));
  }
  return puro::Nada{};
}

// Keeps a to z and 0 to 9 of the normalised label and joins the runs between them with one
// underscore. A gap is only noted when seen and written when the next kept character arrives, so
// normalised text " a -- b! " gives "a_b", with no underscore at either end. Labels that differ
// only in spacing or signs therefore share a key.
Res<std::string> clave_de_etiqueta(const std::string& label) {
  const std::string normal = texto::normalizar_texto(label);
  std::string clave;
  bool en_hueco = false;
  for (char ch : normal) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      if (en_hueco && !clave.empty()) clave += '_';
      en_hueco = false;
      clave += ch;
    } else {
      en_hueco = true;
    }
  }
  // A label made only of signs passes validar_campos_etiqueta but leaves nothing to build a key
  // from.
  if (clave.empty()) return falla(valor("La etiqueta necesita un nombre con letras o números"));
  return clave;
}

// The label goes first in campos because it is read back by position after the check.
Res<ValorRespuesta> crear_etiqueta(const std::filesystem::path& ruta, const ValorPy& label, const ValorPy& icono,
                                   const ValorPy& color) {
  CamposCuerpo campos{{"label", label}, {"icono", icono}, {"color", color}};
  PROBAR(validar_campos_etiqueta(campos));
  // The pointer cannot be null here: a successful check has replaced the label with a non-empty
  // ValorPy::Str.
  const std::string limpio = *campos[0].second.como_str();
  const std::string clave = PROBAR(clave_de_etiqueta(limpio));
  // The label travels as its own argument from here on, so only icono and color are left in
  // campos.
  campos.erase(campos.begin());
  return insertar_etiqueta(ruta, clave, limpio, campos);
}

// Looks for a clash by key, not by label, and names the existing tag in the refusal, since its
// label may be written differently from the new one.
Res<ValorRespuesta> insertar_etiqueta(const std::filesystem::path& ruta, const std::string& clave,
                                      const std::string& label, const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    if (auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT label FROM etiquetas WHERE clave = ?", {ValorSql::texto(clave)})))
      return falla(valor("Ya existe una etiqueta «" + py::fila_texto(*fila, "label").value_or("") + "»"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    std::vector<ValorSql> parametros{ValorSql::texto(clave), ValorSql::texto(label)};
    // The values are bound in the fixed order of the INSERT's columns whatever the order of
    // campos; a field that is absent becomes NULL.
    for (const char* k : {"icono", "color"}) {
      const ValorPy* v = nullptr;
      for (const auto& [clave_campo, valor_campo] : campos)
        if (clave_campo == k) v = &valor_campo;
      parametros.push_back(v ? PROBAR(py::valor_a_parametro_sql(*v)) : ValorSql::nulo());
    }
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(
        c, "INSERT INTO etiquetas (clave, label, icono, color) VALUES (?, ?, ?, ?)", parametros));
    return leer_etiqueta(c, hecho.ultimo_id);
  });
}

// The keys are checked first because guardar_etiqueta puts them into the text of its UPDATE, where
// only the values are bound.
Res<ValorRespuesta> actualizar_etiqueta(const std::filesystem::path& ruta, const puro::Entero& id_etiqueta,
                                        CamposCuerpo campos) {
  PROBAR(comprobar_claves(campos, kCamposEtiqueta));
  PROBAR(validar_campos_etiqueta(campos));
  for (auto& [k, v] : campos)
    if (k == "activo") {
      // Just the text "1" or a value equal to 1 switches the tag on; anything else, such as 2 or
      // "true", is stored as 0.
      const bool uno = (v.como_str() && *v.como_str() == "1") || py::igual_a_entero(v, 1);
      v = ValorPy::Int(uno ? 1 : 0);
    }
  return guardar_etiqueta(ruta, PROBAR(id_de(id_etiqueta)), campos);
}

// Writes the fields as given, so the keys and values must have been through actualizar_etiqueta.
// The id is looked up first to tell a missing tag from an update that changes nothing.
Res<ValorRespuesta> guardar_etiqueta(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    if (!PROBAR(hay_etiqueta(s.conexion, id))) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
    std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
    parametros.push_back(ValorSql::entero(id));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE etiquetas SET " + unir_asignaciones(campos) + " WHERE id = ?", parametros));
    return leer_etiqueta(c, id);
  });
}

Res<bool> existe_etiqueta(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) { return hay_etiqueta(s.conexion, id); });
}

Res<puro::Nada> borrar_etiqueta_sin_uso(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    if (!PROBAR(hay_etiqueta(s.conexion, id))) return falla(valor("Etiqueta " + std::to_string(id) + " no existe"));
    // The use is read under the write lock: a product given the tag after an
    // earlier look would lose it silently to the links' cascade.
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    auto usos = PROBAR(leer_filas(c,
                                  "SELECT p.nombre_plato FROM producto_etiquetas pe JOIN productos p ON p.id = "
                                  "pe.id_producto WHERE pe.id_etiqueta = ? ORDER BY p.nombre_plato",
                                  {ValorSql::entero(id)}));
    // retirar_etiqueta relies on this refusal being of class Valor: it is the signal to archive
    // instead.
    if (!usos.empty()) return falla(valor("La etiqueta está en uso"));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM etiquetas WHERE id = ?", {ValorSql::entero(id)}));
    return puro::Nada{};
  });
}

// Tries to delete and falls back to archiving. A Valor error from the delete is taken as the tag
// being in use, and activo is set to 0; an error of another class, such as a database failure, is
// returned as it is. Each step opens a session of its own, and the delete repeats the use check
// under its write lock.
Res<std::optional<ValorRespuesta>> retirar_etiqueta(const std::filesystem::path& ruta, int64_t id) {
  if (!PROBAR(existe_etiqueta(ruta, id))) return std::optional<ValorRespuesta>();
  auto borrado = borrar_etiqueta_sin_uso(ruta, id);
  if (borrado)
    return std::optional<ValorRespuesta>(
        ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"borrado", ValorRespuesta::booleano(true)}}));
  if (borrado.error().clase != ErrorNegocio::Clase::Valor) return falla(std::move(borrado).error());
  PROBAR(actualizar_etiqueta(ruta, puro::Entero(id), {{"activo", ValorPy::Int(0)}}));
  return std::optional<ValorRespuesta>(
      ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"archivado", ValorRespuesta::booleano(true)}}));
}

// --- Tags of a product and suggested products -------------------------------

Res<ValorRespuesta> etiquetas_de_producto(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    auto filas = PROBAR(leer_filas(s.conexion,
                                   "SELECT id_etiqueta FROM producto_etiquetas WHERE id_producto = ? ORDER BY id_etiqueta",
                                   {ValorSql::entero(id_producto)}));
    ValorRespuesta::Lista r;
    for (auto& f : filas) r.push_back(valor_sql_a_py(f.celda("id_etiqueta")));
    return ValorRespuesta::lista(std::move(r));
  });
}

// Sorts the ids and drops repeats, so [5, 2, 5] is saved and answered as [2, 5]. Repeats do no
// harm because a product's tags have no order; fijar_sugeridos, where position counts, refuses
// them.
Res<ValorRespuesta> fijar_etiquetas_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                             const ValorPy& ids) {
  std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  std::sort(lista.begin(), lista.end());
  lista.erase(std::unique(lista.begin(), lista.end()), lista.end());
  return reemplazar_etiquetas_producto(ruta, PROBAR(id_de(id_producto)), lista);
}

// COUNT gives the number of matching rows, so comparing it with the size of ids only makes sense
// when the ids are distinct.
Res<int64_t> contar_etiquetas_por_ids(const Conexion& c, const std::vector<int64_t>& ids) {
  std::vector<ValorSql> parametros;
  for (int64_t id : ids) parametros.push_back(ValorSql::entero(id));
  auto fila = PROBAR(leer_una_fila(c, "SELECT COUNT(*) AS n FROM etiquetas WHERE id IN (" + marcas_de(ids.size(), ", ") + ")",
                                   parametros));
  return fila ? py::fila_buscar(*fila, "n").value_or(0) : 0;
}

// Replaces the whole set of links, so an empty list clears the product's tags. The product and the
// tags are checked before the DELETE, and a refused list leaves the links as they were. ids must
// hold no repeats.
Res<ValorRespuesta> reemplazar_etiquetas_producto(const std::filesystem::path& ruta, int64_t id_producto,
                                                  const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    const std::vector<int64_t> lista = PROBAR(ids_de_64(ids));
    if (!lista.empty() && PROBAR(contar_etiquetas_por_ids(s.conexion, lista)) != static_cast<int64_t>(lista.size()))
      return falla(valor("Alguna etiqueta no existe"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM producto_etiquetas WHERE id_producto = ?", {ValorSql::entero(id_producto)}));
    ValorRespuesta::Lista r;
    for (int64_t id : lista) {
      PROBAR(ejecutar_sentencia(c, "INSERT INTO producto_etiquetas (id_producto, id_etiqueta) VALUES (?, ?)",
                                {ValorSql::entero(id_producto), ValorSql::entero(id)}));
      r.push_back(ValorRespuesta::entero(id));
    }
    return ValorRespuesta::lista(std::move(r));
  });
}

// Shows only suggestions whose own activo is 1, in the order saved by guardar_sugeridos.
Res<ValorRespuesta> listar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    return py::filas_a_lista(PROBAR(leer_filas(
        s.conexion,
        "SELECT s.id_producto_sugerido AS id, p.nombre_plato, s.orden FROM sugeridos s JOIN productos p ON p.id = "
        "s.id_producto_sugerido WHERE s.id_producto = ? AND s.activo = 1 ORDER BY s.orden",
        {ValorSql::entero(id_producto)})));
  });
}

// The order of the ids is the order in which they are suggested, so repeats are refused and not
// silently merged, and the search for them works on a sorted copy. The product itself may not
// appear in its own list.
Res<ValorRespuesta> fijar_sugeridos(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                    const ValorPy& ids) {
  const std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  std::vector<puro::Entero> unicos = lista;
  std::sort(unicos.begin(), unicos.end());
  if (std::unique(unicos.begin(), unicos.end()) != unicos.end()) return falla(valor("Hay sugeridos repetidos"));
  if (std::find(lista.begin(), lista.end(), id_producto) != lista.end())
    return falla(valor("Un producto no puede sugerirse a sí mismo"));
  const int64_t id = PROBAR(id_de(id_producto));
  PROBAR(guardar_sugeridos(ruta, id, lista));
  return listar_sugeridos(ruta, id);
}

// Rewrites the product's list from scratch; an empty one removes all its suggestions.
Res<puro::Nada> guardar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto,
                                  const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    PROBAR(exigir_producto(s.conexion, id_producto));
    std::vector<int64_t> lista;
    // Every id is converted and looked up before the DELETE, so the first unknown product stops
    // the call with the old list still in place, and the message names that product.
    for (const auto& n : ids) {
      lista.push_back(PROBAR(id_de(n)));
      PROBAR(exigir_producto(s.conexion, lista.back()));
    }
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "DELETE FROM sugeridos WHERE id_producto = ?", {ValorSql::entero(id_producto)}));
    // orden is the position counted from 1, the number listar_sugeridos sorts by.
    for (std::size_t i = 0; i < lista.size(); ++i)
      PROBAR(ejecutar_sentencia(c, "INSERT INTO sugeridos (id_producto, id_producto_sugerido, orden) VALUES (?, ?, ?)",
                                {ValorSql::entero(id_producto), ValorSql::entero(lista[i]),
                                 ValorSql::entero(static_cast<int64_t>(i) + 1)}));
    return puro::Nada{};
  });
}

// --- Names read by the name patterns ---------------------------------------

Res<std::vector<FilaPy>> productos_con_estacion(const std::filesystem::path& ruta) {
  return consultar_filas(ruta,
                         "SELECT p.id, p.nombre_plato, p.id_estacion, e.nombre_interno AS estacion FROM productos p "
                         "LEFT JOIN estaciones e ON e.id = p.id_estacion ORDER BY p.nombre_plato");
}

Res<std::vector<FilaPy>> nombres_de_productos(const std::filesystem::path& ruta) {
  return consultar_filas(ruta, "SELECT nombre_plato FROM productos ORDER BY id");
}

// Reads both lists over one session. Products come in no set order, so callers must not depend on
// it.
Res<CategoriasYProductos> categorias_y_productos(const std::filesystem::path& ruta) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<CategoriasYProductos> {
    CategoriasYProductos r;
    r.categorias = PROBAR(leer_filas(s.conexion, "SELECT id, nombre FROM categorias_productos ORDER BY id"));
    r.productos = PROBAR(leer_filas(s.conexion, "SELECT nombre_plato, id_categoria FROM productos"));
    return r;
  });
}

// --- Suppliers ---------------------------------------------------------------

namespace {

constexpr std::string_view kFilaProveedor = "SELECT id, nombre, contacto, telefono, activo FROM proveedores WHERE id = ?";

Res<bool> hay_proveedor(const Conexion& c, int64_t id) {
  return PROBAR(leer_una_fila(c, "SELECT 1 FROM proveedores WHERE id = ?", {ValorSql::entero(id)})).has_value();
}

// An empty optional stands for a supplier that is not there; what to make of that is left to the
// caller.
Res<std::optional<ValorRespuesta>> leer_proveedor(const Conexion& c, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, kFilaProveedor, {ValorSql::entero(id)}));
  if (!fila) return std::optional<ValorRespuesta>();
  return std::optional<ValorRespuesta>(py::fila_a_respuesta(std::move(*fila)));
}

// The duplicate rule, under the write lock so that two names equal once
// normalised cannot both pass it in a race.
Res<puro::Nada> exigir_nombre_libre(ConexionBd& s, const std::string& normalizado, std::optional<int64_t> id_excluido) {
  const Conexion& c = *PROBAR(iniciar_escritura(s));
  if (auto otro = PROBAR(buscar_proveedor_parecido(c, normalizado, id_excluido)))
    return falla(valor("Ya existe el proveedor '" + *otro + "'"));
  return puro::Nada{};
}

}  // namespace

Res<ValorRespuesta> listar_proveedores(const std::filesystem::path& ruta) {
  return py::filas_a_lista(PROBAR(
      consultar_filas(ruta, "SELECT id, nombre, telefono, contacto FROM proveedores WHERE activo = 1 ORDER BY nombre")));
}

// Returns the stored name of the first supplier, by id, whose normalised form matches, so the
// message can quote it as written. The comparison runs here, row by row, because the normalising
// is done by texto::normalizar_texto and not in SQL. Archived suppliers are searched too and keep
// their names taken. id_excluido leaves out the supplier being edited.
Res<std::optional<std::string>> buscar_proveedor_parecido(const Conexion& c, std::string_view normalizado,
                                                          std::optional<int64_t> id_excluido) {
  auto filas = PROBAR(id_excluido ? leer_filas(c, "SELECT id, nombre FROM proveedores WHERE id != ? ORDER BY id",
                                               {ValorSql::entero(*id_excluido)})
                                  : leer_filas(c, "SELECT id, nombre FROM proveedores ORDER BY id"));
  for (const FilaPy& f : filas) {
    const std::string nombre = py::fila_texto(f, "nombre").value_or("");
    if (texto::normalizar_texto(nombre) == normalizado) return std::optional<std::string>(nombre);
  }
  return std::optional<std::string>();
}

// The cleaned name is stored and its normalised form is used only for the duplicate search, so
// both are passed on.
Res<int64_t> crear_proveedor(const std::filesystem::path& ruta, const std::optional<ValorPy>& nombre,
                             const std::optional<ValorPy>& telefono, const std::optional<ValorPy>& contacto) {
  const std::string limpio = PROBAR(py::texto_limpio(nombre ? &*nombre : nullptr));
  if (limpio.empty()) return falla(valor("Falta el nombre del proveedor"));
  return insertar_proveedor(ruta, limpio, texto::normalizar_texto(limpio), telefono, contacto);
}

// normalizado must be the normalised form of nombre, or the duplicate check looks for the wrong
// name.
Res<int64_t> insertar_proveedor(const std::filesystem::path& ruta, const std::string& nombre,
                                const std::string& normalizado, const std::optional<ValorPy>& telefono,
                                const std::optional<ValorPy>& contacto) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    PROBAR(exigir_nombre_libre(s, normalizado, std::nullopt));
    // A phone or contact that was not sent is stored as empty text and not as NULL. The write has
    // already begun inside exigir_nombre_libre, so the INSERT needs no call of its own.
    const std::string tel = telefono ? PROBAR(py::strip_texto(*telefono)) : std::string();
    const std::string con = contacto ? PROBAR(py::strip_texto(*contacto)) : std::string();
    return PROBAR(ejecutar_sentencia(s.conexion, "INSERT INTO proveedores (nombre, telefono, contacto) VALUES (?, ?, ?)",
                                     {ValorSql::texto(nombre), ValorSql::texto(tel), ValorSql::texto(con)}))
        .ultimo_id;
  });
}

// Reads just three keys of the body and ignores the rest, so the column names that reach the
// UPDATE come from kCampos and never from the request. A key that is absent leaves its column
// alone; one that is present must be text.
Res<std::optional<ValorRespuesta>> actualizar_proveedor(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_proveedor, const ValorPy& cuerpo) {
  // The request key, which is also the column, beside the word used in the message.
  static constexpr std::pair<std::string_view, std::string_view> kCampos[] = {
      {"nombre", "nombre"}, {"telefono", "teléfono"}, {"contacto", "contacto"}};
  CamposCuerpo campos;
  for (const auto& [clave, etiqueta] : kCampos) {
    const ValorPy* v = py::obtener(cuerpo, clave);
    if (!v) continue;
    const std::string* t = v->como_str();
    if (!t) return falla(valor("El " + std::string(etiqueta) + " tiene que ser texto"));
    campos.emplace_back(std::string(clave), ValorPy::Str(std::string(puro::pytexto::strip(*t))));
  }
  // Only the name may not be blank; an empty phone or contact is accepted and clears the stored
  // one. The name's como_str cannot be null, since the loop above builds each value as text.
  if (const ValorPy* nombre = par(campos, "nombre"); nombre && nombre->como_str()->empty())
    return falla(valor("Falta el nombre del proveedor"));
  return guardar_proveedor(ruta, PROBAR(id_de(id_proveedor)), campos);
}

// With no fields it writes nothing and returns the supplier as stored. A nombre value must be
// text, because it is read without a null check.
Res<std::optional<ValorRespuesta>> guardar_proveedor(const std::filesystem::path& ruta, int64_t id,
                                                     const CamposCuerpo& campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(hay_proveedor(s.conexion, id))) return std::optional<ValorRespuesta>();
    if (!campos.empty()) {
      for (const auto& [k, v] : campos)
        if (k == "nombre") PROBAR(exigir_nombre_libre(s, texto::normalizar_texto(*v.como_str()), id));
      std::vector<ValorSql> parametros = PROBAR(parametros_de(campos));
      parametros.push_back(ValorSql::entero(id));
      const Conexion& c = *PROBAR(iniciar_escritura(s));
      PROBAR(ejecutar_sentencia(c, "UPDATE proveedores SET " + unir_asignaciones(campos) + " WHERE id = ?", parametros));
    }
    return leer_proveedor(s.conexion, id);
  });
}

Res<std::optional<ValorRespuesta>> retirar_proveedor(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    return retirar_registro(s, "SELECT 1 FROM proveedores WHERE id = ?", "DELETE FROM proveedores WHERE id = ?",
                            "UPDATE proveedores SET activo = 0 WHERE id = ?", id);
  });
}

// Sets activo without a new duplicate search: archived names stay reserved in
// buscar_proveedor_parecido, so no later supplier can have taken this one.
Res<std::optional<ValorRespuesta>> restaurar_proveedor(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(hay_proveedor(s.conexion, id))) return std::optional<ValorRespuesta>();
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE proveedores SET activo = 1 WHERE id = ?", {ValorSql::entero(id)}));
    return leer_proveedor(c, id);
  });
}

// --- Archived records and keep marks -----------------------------------------

namespace {

// Each row gives the kind as requests name it, its table, and the column that holds its display
// name. The last two are joined into SQL as plain text, so they must stay constants. A new kind
// needs a table with id and activo columns.
constexpr Archivable kArchivables[] = {
    {"producto", "productos", "nombre_plato"}, {"estacion", "estaciones", "nombre_interno"},
    {"etiqueta", "etiquetas", "label"},        {"preparado", "preparados", "nombre"},
    {"proveedor", "proveedores", "nombre"},    {"ingrediente", "ingredientes", "nombre"},
};

}  // namespace

// The pointer leads into a constant table and stays valid for the whole run; null means an unknown
// kind.
const Archivable* tabla_de_archivables(std::string_view tipo) {
  for (const Archivable& a : kArchivables)
    if (a.tipo == tipo) return &a;
  return nullptr;
}

// The name column is renamed to nombre, so the answer has the same shape for each kind: a
// product's nombre_plato and a tag's label both arrive as nombre.
Res<ValorRespuesta> listar_archivados(const std::filesystem::path& ruta, const Archivable& tipo) {
  // Only the program's own table of kinds reaches the statement's text.
  const std::string sql = "SELECT id, " + std::string(tipo.columna) + " AS nombre FROM " + std::string(tipo.tabla) +
                          " WHERE activo = 0 ORDER BY " + std::string(tipo.columna);
  return py::filas_a_lista(PROBAR(consultar_filas(ruta, sql)));
}

// A kind that is not text ends in the same refusal as an unknown word. After the lookup, the key
// stored with the mark is the table's own and not the request's value.
Res<puro::Nada> marcar_mantener(const std::filesystem::path& ruta, const ValorPy& tipo, int64_t id_entidad,
                                bool mantener) {
  const std::string* clave = tipo.como_str();
  const Archivable* a = clave ? tabla_de_archivables(*clave) : nullptr;
  if (!a) return falla(valor("Tipo desconocido: " + py::texto_de_valor(tipo)));
  return guardar_mantener(ruta, *a, id_entidad, mantener);
}

Res<puro::Nada> guardar_mantener(const std::filesystem::path& ruta, const Archivable& tipo, int64_t id_entidad,
                                 bool mantener) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    // Both statements take the kind and then the id, which is why they can share one parameter
    // list. Removing a mark that is not there deletes no rows and still succeeds, and OR IGNORE
    // passes over an insert that would break a uniqueness rule.
    PROBAR(ejecutar_sentencia(c,
                              mantener ? "INSERT OR IGNORE INTO limpieza_mantenidos (tipo, id_entidad) VALUES (?, ?)"
                                       : "DELETE FROM limpieza_mantenidos WHERE tipo = ? AND id_entidad = ?",
                              {ValorSql::texto(std::string(tipo.tipo)), ValorSql::entero(id_entidad)}));
    return puro::Nada{};
  });
}

}  // namespace nucleo::catalogo
