/*
 * Opens table sessions, picks and logs their responsible waiter, and reads sessions for other
 * operations. The functions that take a database path check their arguments and then hand the work
 * to caja::db, while those that take a connection run inside whatever transaction the caller has.
 * Every step that can fail goes through PROBAR, which returns the error at once, so a later step
 * can rely on the earlier ones. Refusals meant for the user are Valor errors.
 */
#include "caja/mesas/sesiones.h"

#include "caja/db/sesiones.h"
#include "caja/mesas/listas.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

// Both checks come before the insertion, so a bad channel or an unbindable note leaves no session
// behind. When both are wrong, the channel's error is the one answered.
Res<int64_t> abrir_sesion(const std::filesystem::path& ruta_bd, const std::optional<std::string>& mesa,
                          const puro::ValorPy& nota, const puro::ValorPy* canal, const Quien& quien) {
  const puro::ValorPy id_canal = PROBAR(canal_de_apertura(mesa, canal));
  const ValorSql nota_sql = PROBAR(nota_a_parametro(nota));
  if (mesa) return db::insertar_sesion(ruta_bd, *mesa, "mesa", nota_sql, id_canal, quien);
  return db::insertar_sesion(ruta_bd, "LLEVAR", "llevar", nota_sql, id_canal, quien);
}

// None, "", 0, False and an empty list become NULL. A list with elements is true in Python, so it
// reaches the conversion and fails there.
Res<ValorSql> nota_a_parametro(const puro::ValorPy& nota) {
  if (!py::valor_py_verdadero(nota)) return ValorSql::nulo();
  return py::valor_py_a_parametro(nota);
}

// Table assignments go first and the opener is a fallback. With lists "1-10" and "8-20", table "9"
// has two candidates and stays without a responsible waiter, even when one of them opened it;
// table "3" has one and goes to that waiter, whoever opened it.
Res<EleccionResponsable> elegir_responsable(const nucleo::Conexion& conexion, std::string_view mesa,
                                            std::optional<int64_t> id_usuario_abre) {
  const auto mozos = PROBAR(py::consultar_todas_las_filas(
      conexion,
      "SELECT u.id, u.mesas_asignadas FROM usuarios u JOIN usuario_roles ur ON ur.id_usuario = u.id AND ur.rol = "
      "'mozo' WHERE u.activo = 1 AND u.mesas_asignadas IS NOT NULL",
      {}));
  std::optional<int64_t> elegido;
  int candidatos = 0;
  for (const FilaPy& m : mozos) {
    const std::string lista = py::celda_a_str(m.celda("mesas_asignadas"));
    const auto mesas = expandir_lista_mesas(std::string_view(lista));
    // The comparison is by text: "07" is not in the expansion of "1-10". A list that cannot be
    // expanded just drops its waiter instead of failing the opening.
    if (!mesas || !mesas->count(std::string(mesa))) continue;
    ++candidatos;
    // Holds the last match, so it means something only when `candidatos` is 1.
    elegido = py::fila_entero_opcional(m, "id");
  }
  if (candidatos == 1) return EleccionResponsable{elegido, "configuracion"};
  // Returns before the fallback: an ambiguous assignment must not end up with the opener.
  if (candidatos > 1) return EleccionResponsable{std::nullopt, "configuracion_ambigua"};
  if (id_usuario_abre && *id_usuario_abre != 0) {
    const ValorSql p[] = {ValorSql::entero(*id_usuario_abre)};
    // The opener may be a cashier or a deactivated user, so role and state are checked here as
    // well.
    const auto es_mozo = PROBAR(py::consultar_una_fila(
        conexion,
        "SELECT 1 FROM usuarios u JOIN usuario_roles ur ON ur.id_usuario = u.id AND ur.rol = 'mozo' WHERE u.id = ? "
        "AND u.activo = 1",
        p));
    if (es_mozo) return EleccionResponsable{id_usuario_abre, "la_abrio"};
  }
  return EleccionResponsable{std::nullopt, "sin_configuracion"};
}

// The row joins the caller's open transaction, so the change of waiter and its log entry are kept
// or undone together.
Res<puro::Nada> registrar_cambio_responsable(nucleo::ConexionBd& sesion, int64_t id_sesion, std::string_view evento,
                                             std::optional<int64_t> id_usuario_antes,
                                             std::optional<int64_t> id_usuario_despues, const Quien& hizo,
                                             const std::optional<std::string>& motivo) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  // The values follow the column list of the INSERT: the reason goes before the role.
  const ValorSql p[] = {ValorSql::entero(id_sesion),      ValorSql::texto(std::string(evento)),
                        entero_o_nulo(id_usuario_antes),  entero_o_nulo(id_usuario_despues),
                        entero_o_nulo(hizo.id_usuario),   texto_o_nulo(motivo),
                        texto_o_nulo(hizo.rol)};
  PROBAR(py::ejecutar_escritura(*c,
                                "INSERT INTO cambios_responsable (id_sesion, evento, id_usuario_antes, "
                                "id_usuario_despues, id_usuario_hizo, motivo, rol_hizo) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                p));
  return puro::Nada{};
}

Res<nucleo::ValorRespuesta> reasignar_mesa(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                           int64_t id_usuario, std::optional<int64_t> id_usuario_antes,
                                           const Quien& quien) {
  if (id_usuario == 0) return puro::falla(ErrorNegocio::Valor("Falta el mozo al que se reasigna la mesa"));
  // An empty optional never equals an id, so a move out of the pool passes this check.
  if (id_usuario_antes == id_usuario) return puro::falla(ErrorNegocio::Valor("Esa mesa ya es de ese mozo"));
  // The expected holder travels along so that a session that changed hands in the meantime is
  // refused instead of overwritten.
  return db::reasignar_mesa(ruta_bd, id_sesion, id_usuario, id_usuario_antes, quien);
}

// Call it after a take that changed nothing: it reads the session again to find the cause. The
// text is the successful result; an error means that the reading itself failed. The LEFT JOIN
// keeps sessions without a user.
Res<std::string> explicar_toma_fallida(const nucleo::Conexion& conexion, int64_t id_sesion, int64_t id_usuario) {
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  const auto fila = PROBAR(py::consultar_una_fila(
      conexion,
      "SELECT s.estado, s.id_usuario, u.nombre AS responsable FROM sesiones_mesa s LEFT JOIN usuarios u ON u.id = "
      "s.id_usuario WHERE s.id = ?",
      p));
  if (!fila) return "La mesa " + std::to_string(id_sesion) + " no existe";
  // Goes before the holder checks, so a closed table answers that it is closed even to the waiter
  // who had it.
  if (fila->celda("estado") != ValorSql::texto("abierta")) return std::string("Esa mesa ya se cerró");
  if (fila->celda("id_usuario") == ValorSql::entero(id_usuario)) return std::string("Esa mesa ya es tuya");
  return "Esa mesa ya la tomó " + texto_o_por_defecto(fila->celda("responsable"), "otro mozo");
}

// A NULL or empty name counts as false, so a nameless waiter reads as "otro mozo".
std::string texto_o_por_defecto(const ValorSql& celda, std::string_view por_defecto) {
  return nucleo::celda_verdadera(celda) ? py::celda_a_str(celda) : std::string(por_defecto);
}

Res<FilaPy> leer_sesion(const nucleo::Conexion& conexion, int64_t id_sesion) {
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  auto fila = PROBAR(py::consultar_una_fila_cacheada(conexion, "SELECT * FROM sesiones_mesa WHERE id = ?", p));
  if (!fila) return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));
  const ValorSql& estado = fila->celda("estado");
  if (estado != ValorSql::texto("abierta"))
    return puro::falla(
        ErrorNegocio::Valor("La sesión " + std::to_string(id_sesion) + " está " + py::celda_a_str(estado)));
  // The row sits inside an optional, so it takes an explicit move to avoid copying all its
  // columns.
  return std::move(*fila);
}

// MIN skips NULLs: diners numbered 5 and 3 give 3, and diners without number give NULL. The
// channel comes from a subquery, so a session whose channel is not found still yields its row.
Res<FilaPy> datos_de_titulo(const nucleo::Conexion& conexion, int64_t id_sesion) {
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  auto fila = PROBAR(py::consultar_una_fila(
      conexion,
      "SELECT s.mesa, s.tipo, (SELECT MIN(cn.numero_cuenta) FROM comensales cn  WHERE cn.id_sesion = s.id AND NOT "
      "s.tipo = 'mesa') AS numero_cuenta, (SELECT nombre FROM canales_venta WHERE id = s.id_canal) AS "
      "canal_del_titulo FROM sesiones_mesa s WHERE s.id = ?",
      p));
  if (!fila) return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));
  return std::move(*fila);
}

Res<int64_t> sesion_de_linea(const nucleo::Conexion& conexion, int64_t id_detalle) {
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  const auto fila = PROBAR(py::consultar_una_fila(
      conexion, "SELECT pe.id_sesion FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE dp.id = ?",
      p));
  if (!fila) return puro::falla(ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
  return py::fila_entero(*fila, "id_sesion");
}

Res<std::optional<int64_t>> sesion_abierta_de_mesa(const nucleo::Conexion& conexion, std::string_view mesa) {
  const ValorSql p[] = {ValorSql::texto(std::string(mesa))};
  // The kind matters: accounts without table all carry the text "LLEVAR" and would match
  // otherwise.
  const auto fila = PROBAR(py::consultar_una_fila(
      conexion, "SELECT id FROM sesiones_mesa WHERE mesa = ? AND estado = 'abierta' AND tipo = 'mesa'", p));
  if (!fila) return std::optional<int64_t>();
  return py::fila_entero_opcional(*fila, "id");
}

}  // namespace caja::mesas
