/*
 * Turns a destination text into its printer's row and answers two things about that row: whether
 * it can be printed to, and how it looks as JSON. The desk's columns are renamed to the keys used
 * for a station, so the other functions read both alike.
 */
#include "caja/cola/impresoras.h"

#include <charconv>
#include <cmath>

#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/catalogo.h"

namespace caja::cola {

using nucleo::ValorSql;
using transversal::impresora::ValorJson;

namespace {

constexpr std::string_view kDeLaCaja =
    "SELECT impresora_caja_nombre AS nombre_impresora, impresora_caja_ip AS ip, impresora_caja_puerto AS puerto, "
    "impresora_caja_tipo AS tipo, impresora_caja_windows AS nombre_windows, impresora_caja_ancho_mm AS ancho_mm, "
    "impresora_caja_sin_tildes AS sin_tildes, impresora_caja_mac AS mac FROM configuracion_local WHERE id = 1";
// The station's printer as the catalogue shows it, under the same keys.
const std::string& sql_de_la_estacion() {
  static const std::string sql =
      "SELECT id, nombre_interno, " + std::string(nucleo::catalogo::VISTA_IMPRESORA) + " FROM estaciones WHERE id = ?";
  return sql;
}

}  // namespace

// "estacion:3" gives 3 and "estacion:-2" gives -2; "caja", "estacion:", "estacion:3a" and a number
// beyond int64_t give nullopt.
std::optional<int64_t> id_estacion_de_destino(std::string_view destino) {
  constexpr std::string_view kPrefijo = "estacion:";
  if (!destino.starts_with(kPrefijo)) return std::nullopt;
  std::string_view resto = destino.substr(kPrefijo.size());
  bool negativo = false;
  // from_chars takes a minus but no plus, so the sign is cut off and only a minus is put back. A
  // second sign fails the digit check.
  if (!resto.empty() && (resto[0] == '+' || resto[0] == '-')) {
    negativo = resto[0] == '-';
    resto.remove_prefix(1);
  }
  if (resto.empty() || resto.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read with the sign so that -9223372036854775808 fits.
  const std::string texto = (negativo ? "-" : "") + std::string(resto);
  int64_t id = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), id);
  if (error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  return id;
}

Res<std::optional<ImpresoraConfigurada>> impresora_del_destino(nucleo::ConexionBd& sesion, std::string_view destino) {
  if (destino == "caja") {
    auto fila = PROBAR(py::consultar_una_fila(sesion.conexion, kDeLaCaja, {}));
    if (fila) py::fila_poner(*fila, "nombre_interno", ValorSql::texto("Caja"));
    return fila;
  }
  // A destination that cannot be read asks for id 0, and without such a station the result is no
  // row, not an error.
  const ValorSql id[] = {ValorSql::entero(id_estacion_de_destino(destino).value_or(0))};
  return py::consultar_una_fila(sesion.conexion, sql_de_la_estacion(), id);
}

// A "usb" printer is reached by nombre_windows, any other tipo, null included, by ip; the cell
// that applies must hold something.
bool impresora_configurada(const ImpresoraConfigurada* impresora) {
  if (!impresora || impresora->entradas.empty()) return false;
  const std::string* tipo = py::fila_celda(*impresora, "tipo").si_texto();
  return nucleo::celda_verdadera(py::fila_celda(*impresora, tipo && *tipo == "usb" ? "nombre_windows" : "ip"));
}

ValorJson celda_a_json(const ValorSql& c) {
  if (const int64_t* n = c.si_entero()) return ValorJson::Entero(*n);
  // JSON has no NaN or infinity, so these become null, as do cells of a kind not tested here.
  if (const double* x = c.si_real()) return std::isfinite(*x) ? ValorJson::Float(*x) : ValorJson::Null();
  if (const std::string* t = c.si_texto()) return ValorJson::Texto(*t);
  return ValorJson::Null();
}

ValorJson descripcion_de_impresora(const ImpresoraConfigurada& impresora) {
  transversal::impresora::ObjetoJson entradas;
  for (const auto& [nombre, celda] : impresora.entradas) entradas.push_back({nombre, celda_a_json(celda)});
  return ValorJson::Objeto(std::move(entradas));
}

}  // namespace caja::cola
