/*
 * Changes, retires and restores ingredient rows and deletes aliases in the database at `ruta`. An
 * update has two stages: actualizar_ingrediente checks the body's keys, the references' types and
 * the id's range without touching the database, then aplicar_actualizacion_ingrediente checks what
 * depends on stored data and writes. Its checks come before iniciar_escritura, so a refusal leaves
 * before the write begins. Update and restore read the row again after writing to answer with its
 * view, and a row that has vanished by then turns the answer into none.
 */
#include "nucleo/ingredientes/edicion.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada.h"
#include "nucleo/filas.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/py/filas.h"
#include "puro/pytexto.h"

namespace nucleo::ingredientes {

namespace {

using puro::ValorPy;

// The body's keys and the columns they write: the UPDATE's text is built
// only from this table.
struct Campo {
  std::string_view clave, columna;
};
// actualizar_ingrediente picks these entries by position for its list of allowed keys, so a new
// field has to be added there as well.
constexpr std::array<Campo, 3> kCampos{{
    {"id_categoria", "id_categoria"},
    {"id_proveedor_preferido", "id_proveedor_preferido"},
    {"stock_minimo", "stock_minimo_base"},
}};

// A reference named by the body must exist; null clears it unchecked.
puro::Resultado<puro::Nada, ErrorNegocio> comprobar_referencia(const Conexion& c, const ValorPy& valor,
                                                              std::string_view sql, std::string_view etiqueta) {
  // Anything that is not an integer passes here just as null does, so the references must already
  // be Int or None on arrival.
  const puro::Entero* n = valor.como_int();
  if (!n) return puro::Nada{};
  const std::optional<int64_t> id = puro::a_i64(*n);
  if (!id) return puro::falla(ErrorNegocio::FueraDeRango());
  if (!PROBAR(leer_una_fila(c, sql, {ValorSql::entero(*id)})))
    return puro::falla(ErrorNegocio::Valor(std::string(etiqueta) + " " + std::to_string(*id) + " no existe"));
  return puro::Nada{};
}

}  // namespace

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> actualizar_ingrediente(const std::filesystem::path& ruta,
                                                                                   const puro::Entero& id,
                                                                                   CamposCuerpo cambios) {
  static constexpr std::array<std::string_view, 3> permitidos{kCampos[0].clave, kCampos[1].clave, kCampos[2].clave};
  PROBAR(comprobar_claves(cambios, permitidos));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> referencias{
      {{"id_categoria", "La categoría"}, {"id_proveedor_preferido", "El proveedor"}}};
  // The table sets the order, not the body: when both references are malformed, the category's
  // message is the one returned.
  for (const auto& [clave, etiqueta] : referencias)
    for (auto& [k, v] : cambios) {
      if (k != clave || v.es(ValorPy::Tipo::None)) continue;
      auto n = a_entero(v, etiqueta);
      if (!n) return puro::falla(ErrorNegocio::Valor(std::move(n).error()));
      v = ValorPy::Int(*n);
    }
  const std::optional<int64_t> id64 = puro::a_i64(id);
  if (!id64) return puro::falla(ErrorNegocio::FueraDeRango());
  return aplicar_actualizacion_ingrediente(ruta, *id64, cambios);
}

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> aplicar_actualizacion_ingrediente(
    const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& cambios) {
  using Respuesta = std::optional<ValorRespuesta>;
  // The row may be deleted between the unit's read and the write lock:
  // then nothing is kept of the update.
  return en_sesion_o_nada(ruta, [&](ConexionBd& s) -> puro::Resultado<Respuesta, ErrorNegocio> {
    auto actual = PROBAR(leer_una_fila(s.conexion, "SELECT unidad_medida FROM ingredientes WHERE id = ?",
                                       {ValorSql::entero(id)}));
    // The id is settled before the fields are looked at: an unknown id with a minimum of "-1" gets
    // none, not the quantity's message.
    if (!actual) return Respuesta();
    const std::string unidad = py::valor_sql_a_texto(actual->celda("unidad_medida"));
    std::vector<std::string> asignaciones;
    std::vector<ValorSql> valores;
    std::optional<int64_t> minimo;
    for (const auto& [clave, valor] : cambios) {
      auto campo = std::find_if(kCampos.begin(), kCampos.end(), [&](const Campo& c) { return c.clave == clave; });
      // Not reached through actualizar_ingrediente, whose key check comes first; for a direct
      // caller it keeps an unknown key out of the SQL.
      if (campo == kCampos.end()) return puro::falla(ErrorNegocio::Interno("campo no actualizable: " + clave));
      if (clave == "stock_minimo") {
        auto base = cantidad_a_base_por_nombre(valor, unidad,
                                               OpcionesCantidad{"La cantidad del stock mínimo", false, true});
        if (!base) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
        // Converted now, in the ingredient's own unit, but assigned after the loop, so its
        // placeholder follows those of the references. For an ingredient in kg, "2.5" becomes
        // 2500000.
        minimo = *base;
        continue;
      }
      asignaciones.push_back(std::string(campo->columna) + " = ?");
      valores.push_back(PROBAR(py::valor_a_parametro_sql(valor)));
    }
    // Looked up by key after the loop, so the category is checked before the supplier whatever the
    // body's order, and a bad minimum is reported ahead of a missing reference.
    if (const ValorPy* v = buscar_campo(cambios, "id_categoria"))
      PROBAR(comprobar_referencia(s.conexion, *v, "SELECT 1 FROM categorias_ingredientes WHERE id = ?", "La categoría"));
    if (const ValorPy* v = buscar_campo(cambios, "id_proveedor_preferido"))
      PROBAR(comprobar_referencia(s.conexion, *v, "SELECT 1 FROM proveedores WHERE id = ?", "El proveedor"));
    if (minimo) {
      asignaciones.push_back("stock_minimo_base = ?");
      valores.push_back(ValorSql::entero(*minimo));
    }
    // Values bind by position, so the id goes last to match the WHERE. For ingredient 1 in kg,
    // {"id_categoria": null, "id_proveedor_preferido": 8, "stock_minimo": 3} gives three
    // assignments and the values NULL, 8, 3000000 and 1.
    valores.push_back(ValorSql::entero(id));
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The comma before fecha_actualizacion needs an assignment ahead of it; the first stage
    // ensures one by refusing an empty body.
    PROBAR(ejecutar_sentencia(*c,
                              "UPDATE ingredientes SET " + puro::pytexto::unir(asignaciones, ", ") +
                                  ", fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?",
                              valores));
    auto fila = PROBAR(leer_una_fila(*c, "SELECT * FROM ingredientes WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return Respuesta();
    return Respuesta(PROBAR(vista_ingrediente(std::move(*fila))));
  });
}

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> archivar_o_borrar_ingrediente(
    const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) {
    // The statements go in the order existence, deletion, archiving. Each is plain text with one
    // id parameter, so a swapped pair would still compile.
    return retirar_registro(s, "SELECT 1 FROM ingredientes WHERE id = ?", "DELETE FROM ingredientes WHERE id = ?",
                            "UPDATE ingredientes SET activo = 0, fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?",
                            id);
  });
}

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> restaurar_ingrediente(const std::filesystem::path& ruta,
                                                                                  int64_t id) {
  using Respuesta = std::optional<ValorRespuesta>;
  return en_sesion_o_nada(ruta, [&](ConexionBd& s) -> puro::Resultado<Respuesta, ErrorNegocio> {
    // Looked up first so that an unknown id answers none without starting a write.
    if (!PROBAR(leer_una_fila(s.conexion, "SELECT 1 FROM ingredientes WHERE id = ?", {ValorSql::entero(id)})))
      return Respuesta();
    Conexion* c = PROBAR(iniciar_escritura(s));
    PROBAR(ejecutar_sentencia(*c, "UPDATE ingredientes SET activo = 1, fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?",
                              {ValorSql::entero(id)}));
    // Read through the writing connection, so the view shows the flag and date just set.
    auto fila = PROBAR(leer_una_fila(*c, "SELECT * FROM ingredientes WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return Respuesta();
    return Respuesta(PROBAR(vista_ingrediente(std::move(*fila))));
  });
}

puro::Resultado<bool, ErrorNegocio> borrar_alias(const std::filesystem::path& ruta, int64_t id) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<bool, ErrorNegocio> {
    Conexion* c = PROBAR(iniciar_escritura(s));
    // No lookup comes first: the count of deleted rows is the answer, and an unknown id gives 0
    // and so false.
    return PROBAR(ejecutar_sentencia(*c, "DELETE FROM alias_ingredientes WHERE id = ?", {ValorSql::entero(id)}))
               .cambiadas > 0;
  });
}

}  // namespace nucleo::ingredientes
