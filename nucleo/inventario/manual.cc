/*
 * Carries out two stock operations done by hand on one ingredient. movimiento_manual checks the
 * type, then in one session takes the write lock, reads the unit, parses the quantity in it and
 * hands the signed amount to registrar_movimiento. comparar_conteo_fisico reads one row in a
 * session and works out the difference from the returned copy. Both parse through leer_cantidad
 * and apply their own lower limit afterwards.
 */
#include "nucleo/inventario/manual.h"

#include <optional>
#include <string>
#include <utility>

#include "nucleo/cantidades.h"
#include "nucleo/celda_texto.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/diferencia_conteo.h"
#include "nucleo/filas.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace nucleo::inventario {

namespace {

using puro::Entero;
using puro::falla;
using V = ValorRespuesta;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A quantity field in the unit, zero and negatives let through: the callers
// word their own refusal of those.
Res<int64_t> leer_cantidad(const puro::ValorPy& valor, std::string_view unidad, std::string campo) {
  auto base = cantidad_a_base_por_nombre(valor, unidad, OpcionesCantidad{std::move(campo), true, true});
  if (!base) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
  return *base;
}

}  // namespace

Res<puro::Nada> movimiento_manual(const std::filesystem::path& ruta, int64_t id_ingrediente,
                                  const puro::ValorPy& cantidad, std::string_view tipo, std::string_view nota,
                                  int64_t signo) {
  if (tipo != "ajuste" && tipo != "merma") return falla(ErrorNegocio::Valor("tipo inválido"));
  // The return type is spelled out because the lambda returns both falla(...) and a full result,
  // which deduction could not reconcile.
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    // The lock comes before the read that decides the write: an ingredient
    // retired meanwhile is then "inexistente", not a broken foreign key.
    Conexion* c = PROBAR(iniciar_escritura(s));
    auto fila = PROBAR(leer_una_fila(*c, "SELECT unidad_medida FROM ingredientes WHERE id = ?",
                                     {ValorSql::entero(id_ingrediente)}));
    if (!fila) return falla(ErrorNegocio::Valor("Ingrediente inexistente"));
    // The unit comes from the row just read, and it sets the scale: "1" is 1000000 base units in
    // kg but 1000 in unidad.
    const int64_t base = PROBAR(leer_cantidad(cantidad, texto_de_celda(fila->celda("unidad_medida")), "La cantidad"));
    if (base <= 0)
      return falla(ErrorNegocio::Valor("La cantidad se escribe en positivo: el signo lo pone el tipo de movimiento"));
    // Entero is unbounded, so the product with signo cannot overflow here; the 64-bit check is
    // left to registrar_movimiento. A base of 5000 with signo -1 is written as -5000.
    return registrar_movimiento(s, id_ingrediente, Entero(base) * signo, tipo, std::nullopt, std::nullopt,
                                std::nullopt, nota);
  });
}

Res<ValorRespuesta> comparar_conteo_fisico(const std::filesystem::path& ruta, int64_t id_ingrediente,
                                           const puro::ValorPy& stock_fisico) {
  const std::optional<FilaPy> fila = PROBAR(en_sesion(ruta, [&](ConexionBd& s) {
    return leer_una_fila(s.conexion, "SELECT nombre, stock_base, unidad_medida FROM ingredientes WHERE id = ?",
                         {ValorSql::entero(id_ingrediente)});
  }));
  if (!fila) return falla(ErrorNegocio::Valor("Ingrediente " + std::to_string(id_ingrediente) + " no existe"));
  const int64_t* stock = fila->celda("stock_base").si_entero();
  if (!stock) return falla(ErrorNegocio::Interno("datatype mismatch: stock_base no es un entero"));
  const std::string unidad = texto_de_celda(fila->celda("unidad_medida"));
  const int64_t contado = PROBAR(leer_cantidad(stock_fisico, unidad, "La cantidad del conteo físico"));
  // Zero passes, unlike in movimiento_manual: an empty shelf is a valid count.
  if (contado < 0) return falla(ErrorNegocio::Valor("El conteo físico no puede ser negativo"));

  // A stock near the lower end of 64 bits leaves a difference beyond them.
  const Entero diferencia = Entero(contado) - Entero(*stock);
  V ajuste = V::nulo();
  if (diferencia != 0) {
    // contado is at least 0, so the difference can only leave the range upwards: a count of 0
    // against a stock of -2^63 gives 2^63, one more than int64_t holds.
    const std::optional<int64_t> d = puro::a_i64(diferencia);
    if (!d) return falla(ErrorNegocio::FueraDeRango());
    // d is not zero in this branch, so its sign alone picks the type: a count of 800 against a
    // stock of 1000 gives -200 and "merma".
    const bool sobra = *d > 0;
    const std::string nota = "Reconciliación: el conteo físico difiere en " + std::string(sobra ? "+" : "") +
                             PROBAR(cantidad_base_con_unidad(*d, unidad)) + " del stock estimado por el sistema";
    // For a merma this text is negative, while movimiento_manual takes a positive quantity with
    // the direction in signo, so it cannot be passed on unchanged.
    ajuste = V::dict({{"cantidad", V::texto(PROBAR(ingredientes::cantidad_base_a_texto(*d, unidad)))},
                      {"tipo", V::texto(sobra ? "ajuste" : "merma")},
                      {"nota", V::texto(nota)}});
  }
  V sistema = PROBAR(valor_en_unidad(unidad, *stock));
  V fisico = PROBAR(valor_en_unidad(unidad, contado));
  V dif = PROBAR(valor_en_unidad(unidad, diferencia));
  return V::dict({{"id_ingrediente", V::entero(id_ingrediente)},
                  {"nombre", valor_sql_a_py(fila->celda("nombre"))},
                  {"unidad", V::texto(unidad)},
                  {"stock_sistema", std::move(sistema)},
                  {"stock_fisico", std::move(fisico)},
                  {"diferencia", std::move(dif)},
                  {"ajuste_sugerido", std::move(ajuste)}});
}

}  // namespace nucleo::inventario
