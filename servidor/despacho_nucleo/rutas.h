// The route tables of the JSON API: 221 constant rows in four tables, each
// naming its method, rule, endpoint, handler and the group that answers it.
//
// To serve a route, a subsystem writes its handler (a plain function of the
// nucleo::Manejador shape, beside its domain code) and puts it in the row's
// `manejador` in rutas.cc in place of nucleo::sin_manejador. Nothing is
// registered at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "nucleo/servicios.h"

namespace servidor::despacho_nucleo {

enum class GrupoRuta : std::uint8_t {
  Nucleo = 0,        // the core handlers
  Caja = 1,          // the cash-desk handlers
  Impresion = 2,     // printing; the test print is reached by name
  Facturacion = 3,   // the administration dispatcher, by endpoint name
  Recuperacion = 4,  // the recovery actions, answered by the chain itself
  Gestion = 5,       // the administration dispatcher, by endpoint name
  Analisis = 6,      // the analysis handlers
};

struct RutaRegistrada {
  std::string_view metodo;  // "GET", "POST", "PUT" or "DELETE"
  std::string_view regla;   // "/api/sesion/<int:id_sesion>/tomar"
  std::string_view endpoint;
  nucleo::Manejador manejador;
  GrupoRuta grupo;
  nucleo::AntesDelCuerpo antes_del_cuerpo = nullptr;  // most rows have none
};

// The core rows, then the cash-desk, test-print, invoicing and recovery
// rows; each half sorted by rule and then method, in byte order.
extern const std::span<const RutaRegistrada> RUTAS_PRINCIPALES;
extern const std::span<const RutaRegistrada> RUTAS_GESTION;
extern const std::span<const RutaRegistrada> RUTAS_ANALISIS;
extern const std::span<const RutaRegistrada> RUTAS_IMPRESION;

// The four tables in the order they are consulted.
extern const std::span<const RutaRegistrada> TABLAS_DE_RUTAS[4];

}  // namespace servidor::despacho_nucleo
