/*
 * Writes rows of trabajos_impresion and supplies the date, shift and text rules that go with them.
 * encolar_trabajo settles the shift and the date first, then opens the write transaction and
 * inserts the document as JSON with the printer's device key. Neither it nor resolver_aviso
 * commits, so their changes last only if the caller does. Stored times and the clock are both
 * turned into whole seconds since 1970, so they can be compared directly.
 */
#include "caja/cola/trabajos.h"

#include <cstdio>

#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "caja/valor_json.h"
#include "puro/tiempo_texto.h"
#include "transversal/impresora_envio/descripcion.h"

namespace caja::cola {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

namespace {

// A shift is skipped when an older one is open or closed after it opened. With 6 closed at 09:00
// and 7 opened at 10:00, 7 is chosen; had 6 closed at 10:30, 7 would be skipped and 6 chosen. An
// open shift's NULL fecha_cierre compares as NULL, so the estado test is what catches it.
constexpr std::string_view kTurnoActual =
    "WITH ef AS (SELECT t.id, t.estado, t.fecha_apertura, t.fecha_cierre FROM turnos_caja t JOIN cuentas_financieras "
    "c ON c.id = t.id_cuenta WHERE c.tipo = 'efectivo') SELECT t.id FROM ef t WHERE NOT EXISTS (SELECT 1 FROM ef o "
    "WHERE o.id < t.id AND (o.estado = 'abierto' OR o.fecha_cierre > t.fecha_apertura)) ORDER BY t.id DESC LIMIT 1";
constexpr std::string_view kInsertar =
    "INSERT INTO trabajos_impresion (tipo, destino, id_estacion, id_pedido, fecha_local, numero, datos, dispositivo, "
    "reimpresion_de, id_turno) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view kFormato = "%Y-%m-%d %H:%M:%S";

ValorSql opcional(const std::optional<int64_t>& n) { return n ? ValorSql::entero(*n) : ValorSql::nulo(); }

}  // namespace

Res<std::string> hoy_texto() {
  const puro::tiempo::Fecha hoy = PROBAR(reloj::hoy_local());
  // The text is like "2025-03-01 00:00:00"; its first 10 characters are the date.
  return puro::tiempo::fecha_hora_texto(hoy, 0).substr(0, 10);
}

Res<bool> resolver_aviso(nucleo::ConexionBd& sesion, int64_t id_trabajo) {
  static constexpr std::string_view kResolver =
      "UPDATE trabajos_impresion SET resuelto = 1, actualizado_en = CURRENT_TIMESTAMP WHERE id = ? AND resuelto = 0 "
      "AND estado IN ('fallo', 'desconocido')";
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql id[] = {ValorSql::entero(id_trabajo)};
  // A job that is pendiente or already settled matches no row, which gives false and not an error.
  return PROBAR(py::ejecutar_escritura(*c, kResolver, id)).cambiadas == 1;
}

std::string dia_y_hora(const puro::tiempo::FechaHora& t) {
  char texto[48];
  // segundos counts from midnight: 34500 gives 34500 / 3600 = 9 and 575 % 60 = 35, printed 09:35.
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d", t.fecha.dia, t.fecha.mes, t.fecha.anio,
                t.segundos / 3600, t.segundos / 60 % 60);
  return texto;
}

Res<std::optional<int64_t>> turno_actual(nucleo::ConexionBd& sesion) {
  const ValorSql id = PROBAR(py::consultar_escalar(sesion.conexion, kTurnoActual, {}));
  if (const int64_t* n = id.si_entero()) return std::optional<int64_t>(*n);
  return std::optional<int64_t>();
}

Res<int64_t> encolar_trabajo(nucleo::ConexionBd& sesion, const ImpresoraConfigurada& impresora,
                             const NuevoTrabajo& t) {
  // Stays empty for TurnoNinguno, and for TurnoActual when no shift qualifies; it is then stored
  // as NULL.
  std::optional<int64_t> turno;
  if (const auto* dado = std::get_if<TurnoDado>(&t.turno)) turno = dado->id;
  if (std::holds_alternative<TurnoActual>(t.turno)) turno = PROBAR(turno_actual(sesion));
  std::string fecha;
  if (t.fecha_local) {
    fecha = *t.fecha_local;
  } else {
    fecha = PROBAR(hoy_texto());
  }
  // Begun only after the shift and the date are known, so a failure in either returns before this
  // call opens a transaction.
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  std::string datos;
  escribir_valor_json(datos, t.datos);
  const auto descripcion = descripcion_de_impresora(impresora);
  // The order must follow the column list of kInsertar, since the values are bound by position.
  const ValorSql valores[] = {
      ValorSql::texto(t.tipo),
      ValorSql::texto(t.destino),
      opcional(id_estacion_de_destino(t.destino)),
      t.id_pedido,
      ValorSql::texto(std::move(fecha)),
      opcional(t.numero),
      ValorSql::texto(std::move(datos)),
      ValorSql::texto(transversal::impresora_envio::clave_dispositivo(&descripcion)),
      opcional(t.reimpresion_de),
      opcional(turno),
  };
  const py::Ejecutada e = PROBAR(py::ejecutar_escritura(*c, kInsertar, valores));
  return e.ultimo_id;
}

std::string motivo_de_retencion(std::string_view tipo, const std::vector<std::string>& problemas) {
  std::string r;
  for (size_t i = 0; i < problemas.size(); ++i) r += (i ? ", " : "") + problemas[i];
  r += " — sale ";
  r += tipo == "cuenta" || tipo == "comanda" ? "sola " : "solo ";
  // The particular endings need exactly one problem: "sin papel" with "tapa abierta" on a 'cobro'
  // gives "sin papel, tapa abierta — sale solo cuando la impresora vuelva".
  if (problemas.size() == 1 && problemas[0] == "tapa abierta") r += "al cerrar la tapa";
  else if (problemas.size() == 1 && problemas[0] == "sin papel") r += "al cargar el rollo";
  else r += "cuando la impresora vuelva";
  return r;
}

Res<int64_t> segundos_de_creado_en(std::string_view texto) {
  const puro::tiempo::PuntosDeTexto p = puro::tiempo::puntos_de_texto(texto);
  const size_t n = std::min<size_t>(19, p.puntos.size());
  // n counts characters while substr needs bytes, so inicios translates it and no multi-byte
  // character is split. Anything after the 19th, such as fractions of a second, is ignored.
  const std::string_view inicio = texto.substr(0, n < p.inicios.size() ? p.inicios[n] : texto.size());
  const auto no_coincide = [&](std::string_view por_que) {
    return puro::falla(ErrorNegocio::Valor("time data '" + std::string(inicio) + "' does not match format (" +
                                           std::string(por_que) + ")"));
  };
  static const auto* patron = new puro::tiempo::PatronFecha(*puro::tiempo::compilar_patron(kFormato));
  const std::span<const char32_t> puntos(p.puntos.data(), n);
  const puro::tiempo::Coincidencia c = puro::tiempo::coincidir_patron(*patron, puntos, 0);
  // The pattern must use up all n characters; a match that stops earlier is refused too.
  if (!c.coincide || c.fin != n) return no_coincide("se esperaba año-mes-día hora:minuto:segundo");
  int v[6];
  for (int i = 0; i < 6; ++i) v[i] = puro::tiempo::valor_de_grupo(puntos, c.grupos[i]);
  // Catches dates that fit the pattern but don't exist, such as 30 February.
  auto fecha = puro::tiempo::fecha_py(v[0], v[1], v[2]);
  if (!fecha) return no_coincide(fecha.error().mensaje);
  return puro::tiempo::segundos_desde_epoca({*fecha, v[3] * 3600 + v[4] * 60 + v[5], 0});
}

int64_t ahora_en_segundos() {
  return std::max<int64_t>(0, puro::tiempo::segundos_desde_epoca(reloj::reloj_caja().ahora()));
}

}  // namespace caja::cola
