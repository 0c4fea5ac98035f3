/*
 * Keeps an ingredient's stock and its ledger in step. registrar_movimiento reads the stock itself
 * and registrar_movimiento_leido takes one already read; both hand over to escribir_movimiento,
 * which checks the range, then updates the stock and inserts the movement on the caller's session.
 * leer_par_de_costo and leer_par_y_stock supply the cost pair through the shared par_de_fila. The
 * stock passed along serves only the range check, since the UPDATE adds to whatever the row holds,
 * so a stale one would make that check meaningless.
 */
#include "nucleo/inventario/movimientos.h"

#include <string>
#include <vector>

#include "nucleo/cantidades.h"
#include "nucleo/filas.h"

namespace nucleo::inventario {

namespace {

using puro::falla;

// A cell that must be an integer or NULL; the schema's CHECKs keep it so.
puro::Resultado<std::optional<int64_t>, ErrorNegocio> entero_o_nulo(const ValorSql& celda, std::string_view columna) {
  if (celda.tipo() == ValorSql::Tipo::Null) return std::optional<int64_t>();
  // A cell of another kind, such as a REAL, gives no pointer and falls through to the Interno
  // below, which names the column.
  if (const int64_t* n = celda.si_entero()) return std::optional<int64_t>(*n);
  return falla(ErrorNegocio::Interno("TypeError: " + std::string(columna) + " no es un entero"));
}

// The range check and the two writes, on a stock read on this session
// (none when the ingredient has no row); the new movement's id.
puro::Resultado<int64_t, ErrorNegocio> escribir_movimiento(ConexionBd& sesion, std::optional<int64_t> stock,
                                                             int64_t id_ingrediente, const puro::Entero& cantidad,
                                                             std::string_view tipo,
                                                             std::optional<int64_t> id_referencia,
                                                             std::optional<std::string_view> tipo_referencia,
                                                             std::optional<ParCosto> costo, std::string_view nota) {
  // Checked here because SQLite would turn an overflowing sum into a REAL,
  // which the column's CHECK then refuses with a less useful message.
  const std::optional<int64_t> q = puro::a_i64(cantidad);
  // Receives the sum from the overflow builtin; only whether it fits matters, and the value is not
  // used afterwards.
  int64_t queda = 0;
  // q is tested first, so it is dereferenced only when the amount itself fits. A stock of
  // 9223372036854775807 with a movement of 1 is refused; without a stock only the amount is
  // checked.
  if (!q || (stock && __builtin_add_overflow(*stock, *q, &queda)))
    return falla(ErrorNegocio::Valor(
        "El stock que quedaría se sale de lo que el sistema puede representar: la cantidad es demasiado grande "
        "para el stock que ya hay"));
  // Comes after the range check, so that refusal returns before this call can begin a transaction.
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  // SQLite does the addition on the row's current value. For an id without a row the UPDATE
  // matches nothing and raises no error; the INSERT is what then fails.
  PROBAR(ejecutar_cacheada(
      *c, "UPDATE ingredientes SET stock_base = stock_base + ?, fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?",
      {ValorSql::entero(*q), ValorSql::entero(id_ingrediente)}));
  // The movement stores the same signed q that the UPDATE added. Undoing it depends on that: a
  // stock of 1000 after a movement of -200 was 1200 before.
  const Ejecutada hecho = PROBAR(ejecutar_cacheada(
      *c,
      "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, costo_valor, costo_por_base, "
      "id_referencia, tipo_referencia, nota) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {ValorSql::entero(id_ingrediente), ValorSql::texto(std::string(tipo)), ValorSql::entero(*q),
       costo ? ValorSql::entero(costo->first) : ValorSql::nulo(),
       costo ? ValorSql::entero(costo->second) : ValorSql::nulo(),
       id_referencia ? ValorSql::entero(*id_referencia) : ValorSql::nulo(),
       tipo_referencia ? ValorSql::texto(std::string(*tipo_referencia)) : ValorSql::nulo(),
       nota.empty() ? ValorSql::nulo() : ValorSql::texto(std::string(nota))}));
  return hecho.ultimo_id;
}

// The pair of a row read by leer_par_de_costo or leer_par_y_stock.
puro::Resultado<std::optional<ParCosto>, ErrorNegocio> par_de_fila(const FilaPy& fila) {
  const std::optional<int64_t> valor = PROBAR(entero_o_nulo(fila.celda("costo_valor"), "costo_valor"));
  const std::optional<int64_t> por_base = PROBAR(entero_o_nulo(fila.celda("costo_por_base"), "costo_por_base"));
  // Both cells NULL counts as having no cost, while one alone is refused below: the cost is a
  // ratio, and neither number means anything without the other.
  if (!valor && !por_base) return std::optional<ParCosto>();
  if (!valor || !por_base) return falla(ErrorNegocio::Interno("el par de costo a medias"));
  return std::optional<ParCosto>(ParCosto{*valor, *por_base});
}

// Python's own text for indexing None; both cost readers return it when the id has no row.
const char kSinIngrediente[] = "TypeError: 'NoneType' object is not subscriptable";

}  // namespace

puro::Resultado<puro::Nada, ErrorNegocio> registrar_movimiento(ConexionBd& sesion, int64_t id_ingrediente,
                                                              const puro::Entero& cantidad, std::string_view tipo,
                                                              std::optional<int64_t> id_referencia,
                                                              std::optional<std::string_view> tipo_referencia,
                                                              std::optional<ParCosto> costo, std::string_view nota) {
  // Every statement goes through the cache: an order writes one movement
  // per ingredient of each of its lines on one session.
  const std::vector<FilaPy> filas = PROBAR(leer_cacheada(
      sesion.conexion, "SELECT stock_base FROM ingredientes WHERE id = ?", {ValorSql::entero(id_ingrediente)}, 1));
  // Stays empty when there is no row and also when the cell is NULL; in both cases the range check
  // covers the amount alone.
  std::optional<int64_t> stock;
  if (!filas.empty()) stock = PROBAR(entero_o_nulo(filas.front().celda("stock_base"), "stock_base"));
  // The new movement's id is dropped here; registrar_movimiento_leido is the variant that returns
  // it.
  PROBAR(escribir_movimiento(sesion, stock, id_ingrediente, cantidad, tipo, id_referencia, tipo_referencia, costo,
                             nota));
  return puro::Nada{};
}

puro::Resultado<int64_t, ErrorNegocio> registrar_movimiento_leido(ConexionBd& sesion, const ParYStock& leido,
                                                                 int64_t id_ingrediente, const puro::Entero& cantidad,
                                                                 std::string_view tipo,
                                                                 std::optional<int64_t> id_referencia,
                                                                 std::optional<std::string_view> tipo_referencia,
                                                                 std::string_view nota) {
  // The pair in leido becomes the movement's cost, so a leido with an empty costo stores NULL in
  // both cost columns.
  return escribir_movimiento(sesion, leido.stock, id_ingrediente, cantidad, tipo, id_referencia, tipo_referencia,
                             leido.costo, nota);
}

puro::Resultado<ParYStock, ErrorNegocio> leer_par_y_stock(ConexionBd& sesion, int64_t id_ingrediente) {
  const std::vector<FilaPy> filas = PROBAR(
      leer_cacheada(sesion.conexion, "SELECT costo_valor, costo_por_base, stock_base FROM ingredientes WHERE id = ?",
                    {ValorSql::entero(id_ingrediente)}, 1));
  // Must precede the calls to front(), which is undefined on an empty vector.
  if (filas.empty()) return falla(ErrorNegocio::Interno(kSinIngrediente));
  ParYStock r;
  // The pair is checked before the stock, so when both are bad the error reported is the pair's.
  r.costo = PROBAR(par_de_fila(filas.front()));
  r.stock = PROBAR(entero_o_nulo(filas.front().celda("stock_base"), "stock_base"));
  return r;
}

puro::Resultado<std::optional<ParCosto>, ErrorNegocio> leer_par_de_costo(ConexionBd& sesion, int64_t id_ingrediente) {
  const std::vector<FilaPy> filas =
      PROBAR(leer_cacheada(sesion.conexion, "SELECT costo_valor, costo_por_base FROM ingredientes WHERE id = ?",
                           {ValorSql::entero(id_ingrediente)}, 1));
  if (filas.empty()) return falla(ErrorNegocio::Interno(kSinIngrediente));
  return par_de_fila(filas.front());
}

puro::Resultado<ValorRespuesta, ErrorNegocio> valor_en_unidad(std::string_view unidad, const puro::Entero& cantidad) {
  return ValorRespuesta::calculado(PROBAR(cantidad_base_a_valor(cantidad, unidad)));
}

}  // namespace nucleo::inventario

namespace nucleo {

// Takes an Entero so that a difference wider than 64 bits can be converted too; costo_de_linea
// passes its int64_t and it converts implicitly.
puro::Resultado<double, ErrorNegocio> cantidad_base_a_valor(const puro::Entero& cantidad_base,
                                                            std::string_view unidad) {
  auto r = base_a_float_en_unidad(cantidad_base, unidad);
  // Translates the quantity error into the ErrorNegocio that the callers pass on. A known unit
  // skips this: 1500 in unidad returns 1.5.
  if (!r) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(r).error()));
  return *r;
}

}  // namespace nucleo
