/*
 * Creates, edits, retires and costs prepared items, where rows of recetas tie an item to its own
 * lines (id_preparado) and to the recipes that use it (id_subreceta). The functions that take a
 * path reach the database on their own; the counting helpers and costear_preparado work on a
 * connection the caller already holds. Creating and updating take two steps: the first checks
 * incoming values, the second compares them with stored rows and writes. Costing walks down the
 * recipes, carrying the path of items above and the costs already found in that walk.
 */
#include "nucleo/preparados.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/a_negocio.h"
#include "nucleo/binario.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"

namespace nucleo::preparados {
namespace {

using puro::falla;
using puro::ValorPy;

ErrorNegocio no_existe(int64_t id) { return valor("Preparado " + std::to_string(id) + " no existe"); }

// `otro` is the row of the prepared item that holds the name already.
ErrorNegocio ya_existe(const FilaPy& otro) {
  return valor("Ya existe un preparado llamado '" + str_de_celda(otro.celda("nombre")) + "'");
}

// Runs a COUNT query whose only parameter is the id. A result without a row, without columns or
// with a cell that is not an integer counts as 0, while a failed query is passed on as an error.
Res<int64_t> contar(const Conexion& c, std::string_view sql, int64_t id) {
  auto fila = PROBAR(leer_una_fila(c, sql, {ValorSql::entero(id)}));
  if (!fila || fila->entradas.empty()) return int64_t{0};
  const int64_t* n = fila->entradas.front().second.si_entero();
  return n ? *n : 0;
}

}  // namespace

Res<ValorRespuesta> listar_preparados(const std::filesystem::path& ruta, bool solo_activos) {
  // The order is that of the name as stored, not of its normalised form.
  auto filas = PROBAR(consultar_filas(ruta, solo_activos ? "SELECT id, nombre, unidad_medida, activo FROM preparados "
                                                           "WHERE activo = 1 ORDER BY nombre"
                                                         : "SELECT id, nombre, unidad_medida, activo FROM preparados "
                                                           "ORDER BY nombre"));
  return py::filas_a_lista(std::move(filas));
}

Res<int64_t> crear_preparado(const std::filesystem::path& ruta, const ValorPy& nombre, const ValorPy& unidad) {
  // The unit is checked here and not in insertar_preparado, so whoever calls that one directly
  // must bring a valid unit.
  if (!ingredientes::es_unidad_valida(unidad)) return falla(valor("unidad_medida inválida: " + py::texto_de_valor(unidad)));
  return insertar_preparado(ruta, nombre, unidad);
}

Res<int64_t> insertar_preparado(const std::filesystem::path& ruta, const ValorPy& nombre, const ValorPy& unidad) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    // The name is stripped before the write begins, so a value that is not text is refused without
    // taking the write lock.
    std::string limpio = PROBAR(py::strip_texto(nombre));
    Conexion* w = PROBAR(iniciar_escritura(s));
    ValorSql u = PROBAR(py::valor_a_parametro_sql(unidad));
    // The normalised form is made from limpio now because limpio is moved into the INSERT below.
    // It decides whether two names are the same: " Salsa  Rosa " is stored as "Salsa  Rosa" and
    // normalised to "salsa rosa", which "SALSA rosa" also gives.
    std::string normalizado = texto::normalizar_texto(limpio);
    // Read under the write lock: no other creation can take the name between.
    if (auto otro = PROBAR(leer_una_fila(*w, "SELECT nombre FROM preparados WHERE nombre_normalizado = ?",
                                         {ValorSql::texto(normalizado)})))
      return falla(ya_existe(*otro));
    auto hecho = ejecutar_sentencia(*w, "INSERT INTO preparados (nombre, nombre_normalizado, unidad_medida) VALUES (?, ?, ?)",
                                    {ValorSql::texto(std::move(limpio)), ValorSql::texto(std::move(normalizado)), std::move(u)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    return hecho->ultimo_id;
  });
}

Res<ValorRespuesta> actualizar_preparado(const std::filesystem::path& ruta, const puro::Entero& id, CamposCuerpo datos) {
  static constexpr std::array<std::string_view, 3> permitidos{"nombre", "unidad_medida", "activo"};
  // Must run before the rest: the keys that pass here become column names in guardar_preparado's
  // UPDATE, and an empty list of changes is refused here, before it could leave that statement
  // with nothing to set.
  PROBAR(comprobar_claves(datos, permitidos));
  // A null unit is present with a value, so it is checked and refused; only an absent key skips
  // the test.
  if (const ValorPy* u = buscar_campo(std::as_const(datos), "unidad_medida"); u && !ingredientes::es_unidad_valida(*u))
    return falla(valor("unidad_medida inválida: " + py::texto_de_valor(*u)));
  // Compared as Python compares numbers, so true passes as 1.
  if (const ValorPy* a = buscar_campo(std::as_const(datos), "activo");
      a && !py::igual_a_entero(*a, 0) && !py::igual_a_entero(*a, 1))
    return falla(valor("activo debe ser 0 o 1"));
  if (ValorPy* n = buscar_campo(datos, "nombre")) {
    std::string limpio = PROBAR(py::strip_texto(*n));
    if (limpio.empty()) return falla(valor("El nombre no puede quedar vacío"));
    std::string normalizado = texto::normalizar_texto(limpio);
    *n = ValorPy::Str(std::move(limpio));
    // Added after the key check, which would refuse this key from a caller. Appending may
    // reallocate the list and leave n dangling, so the stripped name is written through n first.
    datos.emplace_back("nombre_normalizado", ValorPy::Str(std::move(normalizado)));
  }
  // The id may be larger than 64 bits; it is narrowed only here, so a bad field is reported before
  // an id out of range.
  auto id64 = puro::a_i64(id);
  if (!id64) return falla(ErrorNegocio::FueraDeRango());
  return py::fila_a_respuesta(PROBAR(guardar_preparado(ruta, *id64, datos)));
}

Res<FilaPy> guardar_preparado(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& cambios) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<FilaPy> {
    const Conexion& c = s.conexion;
    // Reads the current unit and doubles as the existence check, which comes before the refusals
    // about unit and name.
    auto actual = PROBAR(leer_una_fila(c, "SELECT unidad_medida FROM preparados WHERE id = ?", {ValorSql::entero(id)}));
    if (!actual) return falla(no_existe(id));
    const std::string unidad = py::fila_texto(*actual, "unidad_medida").value_or("");
    // Sending the unit the item already has is no change and passes even when recipes use it, so a
    // form may send back every field.
    if (const ValorPy* u = buscar_campo(cambios, "unidad_medida"); u && u->como_str() && *u->como_str() != unidad) {
      const int64_t propias = PROBAR(fila_cuenta_lineas_propias(c, id));
      const int64_t usos = PROBAR(fila_cuenta_usos_como_subreceta(c, id));
      // Either kind of line is enough to refuse: the item's own quantities are written per unit of
      // it, and the recipes that use it state their quantities in that unit.
      if (propias != 0 || usos != 0)
        return falla(valor("No se puede cambiar la unidad de '" + unidad + "' a '" + *u->como_str() +
                           "': la receta ya está escrita POR UNIDAD de '" + unidad + "' (" + std::to_string(propias) +
                           " línea(s) propia(s), usado en " + std::to_string(usos) +
                           " receta(s)). Cambiarla multiplicaría o dividiría todas las cantidades sin tocar los "
                           "números. Creá un preparado nuevo con la unidad correcta."));
    }
    if (const ValorPy* n = buscar_campo(cambios, "nombre_normalizado"); n && n->como_str()) {
      // The item's own row is left out, so changing only capitals or spacing, as in "SALSA  verde"
      // to "salsa Verde", does not clash with itself.
      auto otro = PROBAR(leer_una_fila(c, "SELECT nombre FROM preparados WHERE nombre_normalizado = ? AND id != ?",
                                       {ValorSql::texto(*n->como_str()), ValorSql::entero(id)}));
      if (otro) return falla(ya_existe(*otro));
    }
    std::vector<ValorSql> parametros;
    parametros.reserve(cambios.size() + 1);
    // Parameters follow the order of cambios, the same list that unir_asignaciones turns into
    // assignments, and the id goes last for the WHERE. Sorting or filtering one without the other
    // would write values into the wrong columns.
    for (const auto& [k, v] : cambios) parametros.push_back(PROBAR(py::valor_a_parametro_sql(v)));
    parametros.push_back(ValorSql::entero(id));
    Conexion* w = PROBAR(iniciar_escritura(s));
    auto hecho = ejecutar_sentencia(
        *w, "UPDATE preparados SET " + unir_asignaciones(cambios) + ", fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?",
        parametros);
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // Read through the writing connection after the UPDATE, so the answer carries the new values
    // and the new fecha_actualizacion.
    auto fila = PROBAR(leer_una_fila(*w, "SELECT * FROM preparados WHERE id = ?", {ValorSql::entero(id)}));
    // Deleted by another session after the existence check: say so rather
    // than answer a row that is gone.
    if (!fila) return falla(no_existe(id));
    return std::move(*fila);
  });
}

Res<puro::Nada> dar_de_baja_preparado(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    Conexion* w = PROBAR(iniciar_escritura(s));
    auto hecho = ejecutar_sentencia(
        *w, "UPDATE preparados SET activo = 0, fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?", {ValorSql::entero(id)});
    if (!hecho) return falla(ErrorNegocio::Interno(hecho.error().texto));
    // The UPDATE counts the rows it matches, even one already inactive, so repeating the call
    // succeeds and 0 means that the id does not exist.
    if (hecho->cambiadas == 0) return falla(no_existe(id));
    return puro::Nada{};
  });
}

Res<std::optional<ValorRespuesta>> archivar_o_borrar_preparado(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    // The statements are passed in the order existence check, deletion, archiving. This archiving
    // UPDATE does not set fecha_actualizacion, unlike dar_de_baja_preparado.
    return retirar_registro(s, "SELECT 1 FROM preparados WHERE id = ?", "DELETE FROM preparados WHERE id = ?",
                            "UPDATE preparados SET activo = 0 WHERE id = ?", id);
  });
}

Res<int64_t> fila_cuenta_lineas_propias(const Conexion& conexion, int64_t id_preparado) {
  return contar(conexion, "SELECT COUNT(*) FROM recetas WHERE id_preparado = ?", id_preparado);
}

Res<int64_t> fila_cuenta_usos_como_subreceta(const Conexion& conexion, int64_t id_preparado) {
  return contar(conexion, "SELECT COUNT(*) FROM recetas WHERE id_subreceta = ?", id_preparado);
}

// camino is taken by value, so each branch extends its own copy: when 1 uses 3 and 4 and both use
// 2, the paths are {1, 3, 2} and {1, 4, 2}, and meeting 2 again is no cycle. costeados is taken by
// reference because the whole walk shares it.
Res<CostoPreparado> costear_preparado(Conexion& conexion, int64_t id, std::vector<int64_t> camino,
                                      inventario::CostosDelRecorrido& costeados) {
  if (std::find(camino.begin(), camino.end(), id) != camino.end())
    return falla(valor("Ciclo detectado en preparado " + std::to_string(id)));
  // Added before the lines are costed, so an item that reaches itself further down finds its own
  // id and the walk ends.
  camino.push_back(id);
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT nombre, unidad_medida FROM preparados WHERE id = ?",
                                   {ValorSql::entero(id)}));
  if (!fila) return falla(no_existe(id));
  CostoPreparado r{py::fila_texto(*fila, "nombre").value_or(""), py::fila_texto(*fila, "unidad_medida").value_or(""), {}};
  r.costo = PROBAR(inventario::costo_receta_preparado(conexion, id, r.unidad, camino, costeados));
  return r;
}

Res<ValorRespuesta> costo_preparado(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Starts empty on each call, so no cost outlives the request and a changed price shows in the
    // next one.
    inventario::CostosDelRecorrido costeados;
    CostoPreparado c = PROBAR(costear_preparado(s.conexion, id, {}, costeados));
    ValorRespuesta::Lista detalle;
    detalle.reserve(c.costo.detalle.size());
    for (const auto& d : c.costo.detalle)
      detalle.push_back(ValorRespuesta::dict({{"tipo", ValorRespuesta::texto(d.tipo)},
                                              {"nombre", ValorRespuesta::texto(d.nombre)},
                                              {"cantidad_efectiva", ValorRespuesta::calculado(d.cantidad)},
                                              {"costo", ValorRespuesta::calculado(redondear_float(d.subtotal, 2))}}));
    // Both figures are the same cost of one unit, rounded to 2 and to 4 decimals: 7.08333 gives
    // 7.08 and 7.0833. Rounding happens only in the answer, so the rounded lines of the detail
    // need not add up exactly to the total.
    return ValorRespuesta::dict({{"nombre", ValorRespuesta::texto(c.nombre)},
                                 {"unidad", ValorRespuesta::texto(c.unidad)},
                                 {"costo_tanda", ValorRespuesta::calculado(redondear_float(c.costo.costo, 2))},
                                 {"costo_unitario", ValorRespuesta::calculado(redondear_float(c.costo.costo, 4))},
                                 {"detalle", ValorRespuesta::lista(std::move(detalle))}});
  });
}

}  // namespace nucleo::preparados
