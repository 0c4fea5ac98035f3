/*
 * Takes expense requests as loosely typed values, checks them, and sends each expense down one of
 * two paths: an insert through the database layer, or a movement in the open shift's drawer. Shape
 * and range are checked here before anything is written, whereas whether a category or account
 * exists is settled further down, against the database. Categories follow the same pattern of
 * checking first and inserting after. Both listings share one helper that runs a query and
 * converts its rows, and recategorising updates and rereads a movement within one session.
 */
#include "caja/contabilidad/gastos.h"

#include "caja/contabilidad/comun.h"
#include "caja/contabilidad/movimientos.h"
#include "caja/db/contabilidad.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/registros.h"
#include "puro/pytexto.h"

namespace caja::contabilidad {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

// Counted in characters, not bytes: a text ending in ñ at position 200 keeps that letter whole.
constexpr size_t kMaxDescripcion = 200;

// Reads all rows inside the session and converts them after it has ended, moving each row rather
// than copying it. The order is the query's own, and no rows give an empty list.
Res<ValorRespuesta> lista_de(const Ruta& ruta_bd, std::string_view sql, std::span<const ValorSql> parametros) {
  auto filas = PROBAR(nucleo::en_sesion(
      ruta_bd, [&](ConexionBd& s) { return py::consultar_todas_las_filas(s.conexion, sql, parametros); }));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) lista.push_back(py::fila_a_valor_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace

// The order of the checks decides which message a request with several mistakes gets. Nothing is
// written until they have all passed.
Res<int64_t> registrar_gasto(const Ruta& ruta_bd, const ValorPy& id_categoria, const ValorPy& id_cuenta_origen,
                             const ValorPy& monto, const ValorPy& descripcion, const ValorPy& recurrente,
                             std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                             const ValorPy& salio_del_cajon) {
  // The ids must be real integers: None and even 2.0 are refused, whereas the amount below may
  // arrive as 150.0.
  const int64_t categoria = PROBAR(como_valor(nucleo::a_entero(id_categoria, "La categoría")));
  const int64_t cuenta = PROBAR(como_valor(nucleo::a_entero(id_cuenta_origen, "La cuenta")));
  const double x = PROBAR(como_valor(nucleo::entrada::a_numero_finito(monto, "El monto")));
  // Guaraníes have no decimals here, so 150.5 stops at this point. Whatever continues is whole,
  // and the truncation that follows loses nothing.
  if (!py::numero_es_entero(py::NumeroExacto::Float(x)))
    return puro::falla(valor("El monto tiene que ser un número entero de guaraníes (sin decimales)"));
  const puro::i128 guaranies = *PROBAR(py::truncar_a_entero(py::NumeroExacto::Float(x))).como_int();
  if (guaranies <= 0) return puro::falla(valor("El monto tiene que ser mayor a cero"));
  // Checked on both paths, so a recurrente of 1 is refused even when the drawer path would not
  // keep it.
  const bool es_recurrente = PROBAR(como_valor(nucleo::entrada::a_booleano(recurrente, "'recurrente'")));
  // Null when the value is not a boolean, which is how 1 and "true" are told apart from a real
  // true.
  const bool* del_cajon = salio_del_cajon.como_bool();
  if (!del_cajon) return puro::falla(valor("«salio_del_cajon» tiene que ser true o false"));
  // Stripped before it is cut, so outer spaces do not use up the limit. None leaves it empty, and
  // any other non-text value is refused.
  std::string detalle;
  if (const std::string* t = descripcion.como_str())
    detalle = std::string(puro::pytexto::prefijo_caracteres(puro::pytexto::strip(*t), kMaxDescripcion));
  else if (!descripcion.es(ValorPy::Tipo::None))
    return puro::falla(valor("La descripción tiene que ser texto"));
  // A blank description still needs a readable reason. The insert below receives both texts: the
  // expense keeps the empty detalle, and the account movement shows "Gasto".
  const std::string motivo = detalle.empty() ? "Gasto" : detalle;

  if (*del_cajon) {
    // Only in the drawer of this very account's open shift; recurrente is
    // not kept on this door.
    PedidoMovimiento p{ValorPy::Int(puro::desde_i128(guaranies)),
                       ValorPy::Str(motivo),
                       id_usuario,
                       rol,
                       std::nullopt,
                       ValorPy::Int(puro::Entero(categoria)),
                       cuenta,
                       ValorPy::None()};
    const auto hecho = PROBAR(registrar_movimiento_turno(ruta_bd, ValorPy::Str("gasto"), p));
    // This id belongs to movimientos_caja and may equal the id of an unrelated gastos row.
    return py::fila_entero(hecho.fila, "id");
  }
  // Must come before the cast: an amount such as 1e19 is above the 64-bit maximum and would change
  // value when narrowed.
  if (guaranies > INT64_MAX) return puro::falla(ErrorNegocio::FueraDeRango());
  return db::insertar_gasto(ruta_bd, static_cast<int64_t>(guaranies), detalle, es_recurrente, id_usuario, rol,
                            categoria, cuenta, motivo);
}

Res<int64_t> crear_categoria_gasto(const Ruta& ruta_bd, const ValorPy& nombre, const ValorPy& tipo,
                                   const std::string& descripcion) {
  const std::string* t = nombre.como_str();
  // A name that is not text is treated like a blank one, so 1 and "  " both end in the
  // missing-name message.
  const std::string_view limpio = t ? puro::pytexto::strip(*t) : std::string_view();
  if (limpio.empty()) return puro::falla(valor("Falta el nombre de la categoría"));
  const std::string* clase = tipo.como_str();
  // The comparison is exact, capitals included: "Fijo" is refused.
  if (!clase || (*clase != "fijo" && *clase != "variable"))
    return puro::falla(valor("El tipo de la categoría tiene que ser 'fijo' o 'variable'"));
  return db::insertar_categoria_gasto(ruta_bd, std::string(limpio), *clase, descripcion);
}

Res<ValorRespuesta> listar_categorias_gasto(const Ruta& ruta_bd) {
  // The alphabetical order of tipo is what puts 'fijo' ahead of 'variable'; another tipo would
  // fall wherever its spelling puts it.
  return lista_de(ruta_bd, "SELECT id, nombre, tipo, descripcion FROM categorias_gastos ORDER BY tipo, nombre", {});
}

Res<ValorRespuesta> listar_gastos(const Ruta& ruta_bd, int64_t dias) {
  // For 7 days this is "-7 days", a modifier that SQLite's datetime applies to the current time.
  const ValorSql desde[] = {ValorSql::texto("-" + std::to_string(dias) + " days")};
  // Built once and reused, which works because it holds nothing from the request. The left joins
  // keep expenses whose category or user is missing and answer null for those names. At equal
  // times, 'admin' sorts before 'caja'.
  static const std::string kSql =
      "SELECT x.*, cg.nombre AS categoria, cg.tipo AS tipo_categoria, u.nombre AS usuario FROM (" +
      std::string(kGastosDeAmbasPuertas) +
      ") x LEFT JOIN categorias_gastos cg ON cg.id = x.id_categoria LEFT JOIN usuarios u ON u.id = x.id_usuario "
      "WHERE x.fecha >= datetime('now', ?) ORDER BY x.fecha DESC, x.puerta, x.id DESC";
  return lista_de(ruta_bd, kSql, desde);
}

Res<ValorRespuesta> recategorizar_gasto_de_caja(const Ruta& ruta_bd, int64_t id_categoria, int64_t id_movimiento) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // The category is bound twice: once as the new value and once for the EXISTS test.
    const ValorSql p[] = {ValorSql::entero(id_categoria), ValorSql::entero(id_movimiento),
                          ValorSql::entero(id_categoria)};
    // All the conditions travel in the statement itself, so an unknown category or a movement that
    // is not an expense changes no row.
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE movimientos_caja SET id_categoria = ? WHERE id = ? AND tipo = 'gasto' AND EXISTS (SELECT 1 FROM "
        "categorias_gastos WHERE id = ?)",
        p));
    // Zero rows can mean either cause, so the category is checked first. If it exists, the
    // movement is to blame. Setting the same category again does not land here, since SQLite
    // counts matched rows even when the value stays equal.
    if (hecho.cambiadas == 0) {
      PROBAR(exigir_categoria(*c, id_categoria));
      return puro::falla(valor("Ese movimiento no es un gasto desde caja"));
    }
    const ValorSql id[] = {ValorSql::entero(id_movimiento)};
    // Read on the same connection, so the answer already carries the new category.
    auto fila = PROBAR(py::consultar_una_fila(*c, "SELECT * FROM movimientos_caja WHERE id = ?", id));
    if (!fila) return puro::falla(valor("Ese movimiento no es un gasto desde caja"));
    return py::fila_a_valor_respuesta(std::move(*fila));
  });
}

}  // namespace caja::contabilidad
