/*
 * Measures waiting times as averages in minutes, by person, by table and by dish. Each metric
 * pairs a main statement, which averages the records that can be timed, with a count of those that
 * lack the data for it, so what was left out is reported and not hidden. metrica resolves the
 * period, opens the session and wraps the result; the metrics differ in their texts and in the
 * pair of statements that dos_lecturas runs. Both statements of a pair share their parameters, so
 * their placeholders must agree in number and order.
 */
#include "caja/informes/tiempos.h"

#include <string>
#include <vector>

#include "caja/py/sentencias.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using Filas = std::pair<ValorRespuesta::Lista, int64_t>;

// The three texts are what is measured, what is not, and the reason for the exclusions. The last
// one explains the number that the count statement returns, so the two must change together.
constexpr TextosDeMetrica kLlamadoAtendido{
    "llamado → atendido por persona (hasta que el mozo marca atendido)",
    "cuándo llegó a la mesa: es la hora del toque, y se puede marcar en tanda. Los llamados que vencieron solos "
    "(D96) no son de nadie y no entran",
    "llamados atendidos sin persona (sin sesión de personal, POS_SIN_AUTH): no se les inventa un mozo"};
constexpr TextosDeMetrica kListoEntregado{
    "plato listo → entregado por persona (hasta que el mozo marca entregado)",
    "cuándo llegó el plato a la mesa: es la hora del toque",
    "entregas sin persona (sin sesión de personal, POS_SIN_AUTH): no se les inventa un mozo"};
constexpr TextosDeMetrica kPermanencia{
    "permanencia y rotación por mesa (sesiones cerradas que pidieron algo)",
    "cuántas personas se sentaron: una sesión es una cuenta, no cabezas (D93). La mesa que nunca pidió no cuenta "
    "como ocupación (D97), y una cuenta sin mesa no es una mesa",
    "sesiones cerradas sin hora de cierre: no se inventa una"};
constexpr TextosDeMetrica kTardanza{
    "tardanza por plato (desde que entró el pedido hasta que cocina marcó terminado)",
    "cuándo se empezó a cocinar: no hay marca intermedia, se retiró por sesgo (D116). Ni cuándo llegó a la mesa: "
    "eso es plato listo → entregado",
    "líneas terminadas antes de la migración 72, sin `terminado_en`: no se reconstruye la hora (D116)"};

// Only table sessions (not take-away), closed, that ordered something,
// opened in the period.
constexpr std::string_view kSesionesConPedido =
    " AND s.fecha_apertura >= ? AND s.fecha_apertura < ? AND EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = "
    "s.id)";

// The period is that of the opening, so a session opened just before its end counts even if it
// closed later. A day difference times 1440 is minutes: from 12:00 to 13:30 gives 90.0. The tables
// with most sessions come first.
const std::string kSqlPermanencia =
    "SELECT s.mesa, COUNT(*) AS ocupaciones, "
    "ROUND(AVG((julianday(s.fecha_cierre) - julianday(s.fecha_apertura)) * 1440), 1) AS permanencia_promedio_min "
    "FROM sesiones_mesa s WHERE s.tipo = 'mesa' AND s.estado = 'cerrada' AND s.fecha_cierre IS NOT NULL" +
    std::string(kSesionesConPedido) + " GROUP BY s.mesa ORDER BY ocupaciones DESC, s.mesa";
// Apart from the closing time, the conditions are those of the main statement, so a closed session
// is either averaged there or counted here.
const std::string kSqlPermanenciaSinCierre =
    "SELECT COUNT(*) AS n FROM sesiones_mesa s WHERE s.tipo = 'mesa' AND s.estado = 'cerrada' AND s.fecha_cierre IS "
    "NULL" + std::string(kSesionesConPedido);
const std::string kSqlTardanza =
    "SELECT p.id AS id_producto, p.nombre_plato AS plato, COUNT(*) AS lineas, "
    "ROUND(AVG((julianday(dp.terminado_en) - julianday(pe.fecha_pedido)) * 1440), 1) AS promedio_min FROM "
    "detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN productos p ON p.id = dp.id_producto WHERE "
    "dp.estado_linea = 'terminado' AND dp.terminado_en IS NOT NULL AND pe.fecha_pedido >= ? AND pe.fecha_pedido < ?  "
    "AND " + std::string(kCondicionSePrepara) + " GROUP BY p.id ORDER BY promedio_min DESC, plato";
// Every finished line without its time, whatever its product's se_prepara.
constexpr std::string_view kSqlTardanzaSinHora =
    "SELECT COUNT(*) AS n FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE dp.estado_linea = "
    "'terminado' AND dp.terminado_en IS NULL AND pe.fecha_pedido >= ? AND pe.fecha_pedido < ?";

// The main statement's rows and the count statement's integer (0 when the
// cell is not one), both with `parametros`, on the caller's connection.
Res<Filas> dos_lecturas(nucleo::ConexionBd& c, std::string_view principal, std::string_view cuenta,
                        std::span<const ValorSql> parametros) {
  // If the main statement fails, the count is not run, and a failure of either fails the metric.
  auto filas = PROBAR(py::consultar_todas_las_filas(c.conexion, principal, parametros));
  const ValorSql n = PROBAR(py::consultar_escalar(c.conexion, cuenta, parametros));
  // The list is moved out of the temporary that holds it, which lives until the end of this
  // statement.
  return Filas{std::move(*nucleo::py::filas_a_lista(std::move(filas)).si_lista()), n.si_entero() ? *n.si_entero() : 0};
}

// leer gets the open connection and the UTC range, and must return the rows together with the
// number of excluded records.
template <class Leer>
Res<ResultadoMetrica> metrica(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo,
                              const TextosDeMetrica& textos, Leer leer) {
  // A period that is refused ends here, before the database is opened.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  auto [filas, excluidas] = PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) { return leer(c, rango); }));
  return resultado_metrica(textos, std::move(filas), excluidas);
}

// condicion passes into both statements, so a record it rules out is neither averaged nor counted
// as excluded.
Res<ResultadoMetrica> por_persona(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo,
                                  const TextosDeMetrica& textos, std::string_view tabla, std::string_view estado,
                                  std::string_view condicion) {
  return metrica(ruta_bd, periodo, textos, [&](nucleo::ConexionBd& c, const puro::tiempo::RangoUtc& r) {
    return tiempos_de_resolucion(c, tabla, estado, r.desde, r.hasta, condicion);
  });
}

// A main and a count statement over the period alone.
Res<ResultadoMetrica> del_periodo(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo,
                                  const TextosDeMetrica& textos, std::string_view principal, std::string_view cuenta) {
  return metrica(ruta_bd, periodo, textos, [&](nucleo::ConexionBd& c, const puro::tiempo::RangoUtc& r) {
    // The start goes first and the end second, as in the "fecha >= ? AND fecha < ?" of each
    // statement used here.
    const ValorSql parametros[] = {ValorSql::texto(r.desde), ValorSql::texto(r.hasta)};
    return dos_lecturas(c, principal, cuenta, parametros);
  });
}

}  // namespace

// Works on the caller's connection and takes the range already in UTC. tabla and condicion become
// part of the statement text, since a table name cannot be bound, so they have to be fixed texts
// from the code. condicion is empty or starts with AND, names the table as h, and can hold no
// placeholder of its own.
Res<Filas> tiempos_de_resolucion(nucleo::ConexionBd& conexion, std::string_view tabla, std::string_view estado,
                                 std::string_view desde, std::string_view hasta, std::string_view condicion) {
  const std::string t(tabla), c(condicion);
  // Records are chosen by when they were created, not resolved: one created just before the end
  // counts even if resolved later. Whoever resolved most comes first, then by name.
  const std::string principal =
      "SELECT u.id AS id_usuario, u.nombre AS usuario, COUNT(*) AS cantidad, "
      "ROUND(AVG((julianday(h.fecha_resolucion) - julianday(h.fecha_creacion)) * 1440), 1) AS promedio_min FROM " +
      t + " h JOIN usuarios u ON u.id = h.id_usuario_resuelve WHERE h.estado = ? AND h.fecha_resolucion IS NOT NULL "
      "AND h.fecha_creacion >= ? AND h.fecha_creacion < ? " + c + " GROUP BY u.id ORDER BY cantidad DESC, u.nombre";
  // A record in the given state that lacks its person or its time cannot be averaged for anyone
  // and is counted here. One with both missing counts once.
  const std::string cuenta = "SELECT COUNT(*) AS n FROM " + t +
                             " h WHERE h.estado = ? AND (h.id_usuario_resuelve IS NULL OR h.fecha_resolucion IS "
                             "NULL) AND h.fecha_creacion >= ? AND h.fecha_creacion < ? " + c;
  // The order is that of the placeholders in both statements: state, start, end.
  const ValorSql parametros[] = {ValorSql::texto(std::string(estado)), ValorSql::texto(std::string(desde)),
                                 ValorSql::texto(std::string(hasta))};
  return dos_lecturas(conexion, principal, cuenta, parametros);
}

// Only calls in the state "atendido" are looked at; a call in another state is not even counted as
// excluded.
Res<ResultadoMetrica> llamado_a_atendido_por_persona(const std::filesystem::path& ruta_bd,
                                                     const PeriodoConsulta& periodo) {
  return por_persona(ruta_bd, periodo, kLlamadoAtendido, "llamados", "atendido", "");
}

Res<ResultadoMetrica> listo_a_entregado_por_persona(const std::filesystem::path& ruta_bd,
                                                    const PeriodoConsulta& periodo) {
  // Dishes born delivered were never carried by anyone: neither timed nor
  // excluded.
  return por_persona(ruta_bd, periodo, kListoEntregado, "platos_listos", "entregado", " AND h.nacio_entregado = 0");
}

// Its exclusions are the closed sessions without a closing time. Open sessions appear in neither
// number.
Res<ResultadoMetrica> permanencia_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return del_periodo(ruta_bd, periodo, kPermanencia, kSqlPermanencia, kSqlPermanenciaSinCierre);
}

// The rows are limited by kCondicionSePrepara but the exclusions are not, so the two numbers do
// not add up to the lines of the listed dishes.
Res<ResultadoMetrica> tardanza_por_plato(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return del_periodo(ruta_bd, periodo, kTardanza, kSqlTardanza, kSqlTardanzaSinHora);
}

}  // namespace caja::informes
