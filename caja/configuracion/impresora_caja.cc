/*
 * Reads and updates the printer columns of one settings row, id = 1 of configuracion_local. A save
 * turns the body into (column, value) pairs, hands them to escribir_impresora_caja and then reads
 * the row back in a second session, so the answer shows what the database holds and not what the
 * caller sent. PROBAR returns the first error at once, so a failed write is not followed by the
 * read. When the row is missing, reads fall back to one shared default record.
 */
#include "caja/configuracion/impresora_caja.h"

#include <algorithm>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/sesion.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/entrada.h"
#include "nucleo/impresora_campos.h"

namespace caja::configuracion {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

// The aliases and their order must match armar_por_defecto, because a caller may receive either
// record and expects the same eight keys.
constexpr std::string_view kSelect =
    "SELECT impresora_caja_nombre AS nombre_impresora, impresora_caja_ip AS ip, impresora_caja_puerto AS puerto, "
    "impresora_caja_tipo AS tipo, impresora_caja_windows AS nombre_windows, impresora_caja_ancho_mm AS ancho_mm, "
    "impresora_caja_sin_tildes AS sin_tildes, impresora_caja_mac AS mac FROM configuracion_local WHERE id = 1";

ImpresoraConfigurada armar_por_defecto() {
  ImpresoraConfigurada f;
  f.entradas = {{"nombre_impresora", ValorSql::nulo()}, {"ip", ValorSql::nulo()},
                {"puerto", ValorSql::nulo()},           {"tipo", ValorSql::texto("red")},
                {"nombre_windows", ValorSql::nulo()},   {"ancho_mm", ValorSql::entero(80)},
                {"sin_tildes", ValorSql::entero(0)},    {"mac", ValorSql::nulo()}};
  return f;
}

// Gives nullptr when the column is not among the changes; a column present with None still gives a
// pointer. The pointer goes into the vector, so it must not be used after an emplace_back.
ValorPy* en(CambiosDeImpresora& c, std::string_view columna) {
  auto it = std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.first == columna; });
  return it == c.end() ? nullptr : &it->second;
}

}  // namespace

const ImpresoraConfigurada& impresora_caja_por_defecto() {
  // Built once on the first call and never deleted, so the returned reference stays valid even
  // while other statics are destroyed at exit.
  static const ImpresoraConfigurada* f = new ImpresoraConfigurada(armar_por_defecto());
  return *f;
}

puro::Resultado<ImpresoraConfigurada, ErrorNegocio> leer_impresora_caja(const std::filesystem::path& ruta_bd) {
  return en_sesion(ruta_bd, [](nucleo::ConexionBd& s) -> puro::Resultado<ImpresoraConfigurada, ErrorNegocio> {
    auto fila = PROBAR(py::consultar_una_fila(s.conexion, kSelect, {}));
    if (!fila) return impresora_caja_por_defecto();
    return std::move(*fila);
  });
}

puro::Resultado<ImpresoraConfigurada, ErrorNegocio> guardar_impresora_caja(const std::filesystem::path& ruta_bd,
                                                                           const ValorPy& cuerpo) {
  const puro::DictPy* d = cuerpo.como_dict();
  if (!d) return puro::falla(ErrorNegocio::Valor("Nada para configurar"));
  CambiosDeImpresora cambios;
  // Two keys do not follow the prefix rule and are mapped by hand; the rest just gain it, so "ip"
  // becomes "impresora_caja_ip".
  for (auto& [clave, valor] : PROBAR(nucleo::impresora_campos::campos_de_impresora(*d)))
    cambios.emplace_back(clave == "nombre_windows"     ? "impresora_caja_windows"
                         : clave == "nombre_impresora" ? "impresora_caja_nombre"
                                                       : "impresora_caja_" + clave,
                         std::move(valor));
  PROBAR(escribir_impresora_caja(ruta_bd, std::move(cambios)));
  return leer_impresora_caja(ruta_bd);
}

puro::Resultado<puro::Nada, ErrorNegocio> escribir_impresora_caja(const std::filesystem::path& ruta_bd,
                                                                  CambiosDeImpresora cambios) {
  return en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> puro::Resultado<puro::Nada, ErrorNegocio> {
    // An IP present with the value None also enters here, since only an absent column gives
    // nullptr.
    if (const ValorPy* ip = en(cambios, "impresora_caja_ip")) {
      // The stored IP is read before the write transaction begins.
      auto guardada = PROBAR(py::consultar_una_fila(s.conexion, "SELECT impresora_caja_ip FROM configuracion_local WHERE id = 1", {}));
      const ValorSql nueva = PROBAR(py::valor_py_a_parametro(*ip));
      // A new address forgets the MAC learnt for the old one.
      if (!guardada || guardada->celda("impresora_caja_ip") != nueva) cambios.emplace_back("impresora_caja_mac", ValorPy::None());
    }
    std::vector<ValorSql> parametros;
    std::string asignaciones;
    // Placeholders and parameters grow together, so their order agrees: ip and puerto give
    // "impresora_caja_ip = ?, impresora_caja_puerto = ?". Column names go into the SQL as text, so
    // they must come from code, and cambios must hold at least one pair.
    for (const auto& [columna, valor] : cambios) {
      parametros.push_back(PROBAR(py::valor_py_a_parametro(valor)));
      asignaciones += (asignaciones.empty() ? "" : ", ") + columna + " = ?";
    }
    // Started after all values are converted, so a value that cannot be converted returns before
    // any write transaction exists.
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    PROBAR(py::ejecutar_escritura(*c, "UPDATE configuracion_local SET " + asignaciones + " WHERE id = 1", parametros));
    return puro::Nada{};
  });
}

}  // namespace caja::configuracion
