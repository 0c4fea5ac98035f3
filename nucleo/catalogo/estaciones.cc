/*
 * Validates what callers send about stations and turns it into SQL on estaciones and productos.
 * Functions that take Python-style values clean them first and hand plain ones to a saving
 * counterpart, which opens a session with en_sesion, checks on s.conexion, and only then calls
 * iniciar_escritura and writes. PROBAR passes a refusal up, so a failed step ends the function.
 * Calls share no state but the database, and what a check saw may have changed by the time the
 * write begins, so several writers look again afterwards.
 */
#include "nucleo/catalogo/estaciones.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/atender.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/entrada.h"
#include "nucleo/impresora_campos.h"
#include "nucleo/ingredientes.h"
#include "nucleo/productos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {
namespace {

// Create and rename both pass through here, so a name is compared and stored in the same trimmed
// form: "  Barra " becomes "Barra", and a name of spaces alone is refused.
Res<std::string> nombre_de_estacion(const ValorPy& nombre) {
  std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return falla(valor("Falta el nombre de la estación"));
  return limpio;
}

// Both texts are built on the first call and live as long as the program, so the returned
// reference stays valid. VISTA_IMPRESORA is spliced in to give the listing the same printer keys
// as the single-row queries below.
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

const std::string& sql_estacion_impresora() {
  static const std::string s = "SELECT id, nombre_interno, " + std::string(VISTA_IMPRESORA) + " FROM estaciones WHERE id = ?";
  return s;
}

}  // namespace

Res<ValorRespuesta> listar_estaciones(const std::filesystem::path& ruta, FiltroEstaciones filtro) {
  return py::filas_a_lista(PROBAR(consultar_filas(ruta, sql_estaciones(filtro))));
}

Res<puro::Nada> exigir_estacion(const Conexion& c, int64_t id) {
  if (!PROBAR(leer_una_fila(c, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
    return falla(valor("Estación " + std::to_string(id) + " no existe"));
  return puro::Nada{};
}

Res<puro::Nada> exigir_producto(const Conexion& c, int64_t id) {
  if (!PROBAR(leer_una_fila(c, "SELECT 1 FROM productos WHERE id = ?", {ValorSql::entero(id)})))
    return falla(valor("Producto " + std::to_string(id) + " no existe"));
  return puro::Nada{};
}

Res<int64_t> crear_estacion(const std::filesystem::path& ruta, const ValorPy& nombre) {
  return insertar_estacion(ruta, PROBAR(nombre_de_estacion(nombre)));
}

// The lookup gives a readable refusal and comes before iniciar_escritura, so a taken name never
// starts a write. A name taken between the two is still stopped by the column's UNIQUE.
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

Res<ValorRespuesta> guardar_nombre_estacion(const std::filesystem::path& ruta, int64_t id, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_estacion(s.conexion, id));
    // Without id <> ? a station would clash with itself: station 3 changing "barra" to "Barra"
    // matches its own row under the caseless comparison.
    if (PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE nombre_interno = ? AND id <> ?",
                             {ValorSql::texto(nombre), ValorSql::entero(id)})))
      return falla(valor("Ya existe una estación «" + nombre + "»"));
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(c, "UPDATE estaciones SET nombre_interno = ? WHERE id = ?",
                              {ValorSql::texto(nombre), ValorSql::entero(id)}));
    // If the station disappeared after the first check, the UPDATE matches no row and reports no
    // error; this read finds that out, and otherwise returns the name as stored.
    auto fila = PROBAR(leer_una_fila(c, "SELECT id, nombre_interno FROM estaciones WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return falla(valor("Estación " + std::to_string(id) + " no existe"));
    return py::fila_a_respuesta(std::move(*fila));
  });
}

Res<std::vector<int64_t>> ids_de_productos(const ValorPy& ids) {
  std::vector<int64_t> r;
  // One unacceptable element refuses the whole list, so no partial assignment follows. Order and
  // duplicates are kept.
  for (const ValorPy& e : PROBAR(py::elementos_de(ids))) {
    auto n = a_entero(e, "El producto");
    if (!n) return falla(valor(std::move(n).error()));
    r.push_back(*n);
  }
  return r;
}

Res<int64_t> asignar_estacion(const std::filesystem::path& ruta, const ValorPy& ids, const ValorPy& id_estacion) {
  const std::vector<int64_t> lista = PROBAR(ids_de_productos(ids));
  if (lista.empty()) return falla(valor("No hay productos para asignar"));
  // Stays empty when None was sent, which means taking the products off their station; 0 is not
  // None and is converted like any other value.
  std::optional<int64_t> estacion;
  if (!id_estacion.es(ValorPy::Tipo::None)) {
    auto n = a_entero(id_estacion, "La estación");
    if (!n) return falla(valor(std::move(n).error()));
    estacion = *n;
  }
  return guardar_estacion_de_productos(ruta, estacion, lista);
}

Res<int64_t> guardar_estacion_de_productos(const std::filesystem::path& ruta, std::optional<int64_t> id_estacion,
                                           const std::vector<int64_t>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    // Parameters must follow the order of the question marks. Station 4 with products 7 and 9
    // binds 4, 7, 9, 4: the new value, the IN list and the EXISTS check; without a station, just
    // 7, 9. A repeated id still updates its row once.
    std::vector<ValorSql> parametros;
    if (id_estacion) {
      PROBAR(productos::comprobar_estacion(s.conexion, *id_estacion));
      parametros.push_back(ValorSql::entero(*id_estacion));
    }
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
    // Zero rows has two causes when a station is given: none of the ids exists, or the station
    // stopped being active. Checking again tells them apart, failing for the second and letting 0
    // through for the first.
    if (hecho.cambiadas == 0 && id_estacion) PROBAR(productos::comprobar_estacion(c, *id_estacion));
    return hecho.cambiadas;
  });
}

Res<std::optional<ValorRespuesta>> retirar_estacion(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    // A missing station is a successful answer holding nothing, not an error, so callers must look
    // inside the optional.
    if (!PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
      return std::optional<ValorRespuesta>();
    const bool borrado = PROBAR(ingredientes::borrar_o_archivar(s, "DELETE FROM estaciones WHERE id = ?",
                                                                "UPDATE estaciones SET activo = 0 WHERE id = ?", id));
    if (borrado)
      return std::optional<ValorRespuesta>(
          ValorRespuesta::dict({{"id", ValorRespuesta::entero(id)}, {"borrado", ValorRespuesta::booleano(true)}}));
    // Reached only when the station was archived, not deleted; without this step its products
    // would keep naming an inactive station. There is no filter on the product's own state, so
    // with 3 products on the station the answer says 3 even if some are archived.
    const Ejecutada sueltos = PROBAR(ejecutar_sentencia(
        s.conexion, "UPDATE productos SET id_estacion = NULL WHERE id_estacion = ?", {ValorSql::entero(id)}));
    return std::optional<ValorRespuesta>(ValorRespuesta::dict({
        {"id", ValorRespuesta::entero(id)},
        {"archivado", ValorRespuesta::booleano(true)},
        {"platos_sin_estacion", ValorRespuesta::entero(sueltos.cambiadas)},
    }));
  });
}

Res<std::optional<ValorRespuesta>> restaurar_estacion(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<std::optional<ValorRespuesta>> {
    if (!PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM estaciones WHERE id = ?", {ValorSql::entero(id)})))
      return std::optional<ValorRespuesta>();
    const Conexion& c = *PROBAR(iniciar_escritura(s));
    // Only the flag comes back: products that retirar_estacion took off the station stay without
    // one until they are assigned again. A station that is already active passes through
    // unchanged.
    PROBAR(ejecutar_sentencia(c, "UPDATE estaciones SET activo = 1 WHERE id = ?", {ValorSql::entero(id)}));
    auto fila = PROBAR(leer_una_fila(c, sql_estacion_entera(), {ValorSql::entero(id)}));
    if (!fila) return std::optional<ValorRespuesta>();
    return std::optional<ValorRespuesta>(py::fila_a_respuesta(std::move(*fila)));
  });
}

Res<ValorRespuesta> configurar_impresora_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                                  const puro::DictPy& cuerpo) {
  CamposCuerpo campos;
  for (auto& [clave, v] : PROBAR(impresora_campos::campos_de_impresora(cuerpo))) {
    // Undoes the aliases of VISTA_IMPRESORA, since the UPDATE needs real column names. Other keys,
    // such as ip, pass as they are: {tipo, ip} becomes {impresora_tipo, ip}.
    std::string columna = clave == "tipo"             ? "impresora_tipo"
                          : clave == "nombre_windows" ? "impresora_windows"
                          : clave == "ancho_mm"       ? "impresora_ancho_mm"
                          : clave == "sin_tildes"     ? "impresora_sin_tildes"
                                                      : clave;
    campos.emplace_back(std::move(columna), std::move(v));
  }
  return guardar_impresora_estacion(ruta, PROBAR(id_de(id_estacion)), std::move(campos));
}

Res<ValorRespuesta> guardar_impresora_estacion(const std::filesystem::path& ruta, int64_t id, CamposCuerpo campos) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    PROBAR(exigir_estacion(s.conexion, id));
    if (const ValorPy* ip = buscar_campo(campos, "ip")) {
      auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT ip FROM estaciones WHERE id = ?", {ValorSql::entero(id)}));
      // ip points into campos, and the emplace_back below may move its elements, so the value is
      // taken out first.
      const ValorSql nueva = PROBAR(py::valor_a_parametro_sql(*ip));
      const ValorSql guardada = fila ? fila->celda("ip") : ValorSql::nulo();
      // Equal means both NULL or both the same text; NULL against text, or any other type, counts
      // as a change and clears the mac. A body without ip never gets here and leaves the mac
      // alone.
      const bool igual = (guardada.tipo() == ValorSql::Tipo::Null && nueva.tipo() == ValorSql::Tipo::Null) ||
                         (guardada.si_texto() && nueva.si_texto() && *guardada.si_texto() == *nueva.si_texto());
      // A new address is another printer: its hardware address is looked up again.
      if (!igual) campos.emplace_back("impresora_mac", ValorPy::None());
    }
    // Must come after the mac may have been added: the values have to line up with the assignments
    // unir_asignaciones writes from the same campos, with the id last for the WHERE.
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

}  // namespace nucleo::catalogo
