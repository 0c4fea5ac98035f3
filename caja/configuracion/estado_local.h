// Small reads and one write of the local state, each on a session of its
// own: the community link of the administration page, the electronic
// invoicing state, the schema version stored in the business database, and
// the date of the latest sale.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::configuracion {

// configuracion_local.enlace_comunidad of row 1; Null without the row.
puro::Resultado<nucleo::ValorSql, nucleo::ErrorNegocio> leer_enlace_comunidad(const std::filesystem::path& ruta_bd);

// Checks the link (a text that, stripped, starts with "https://" in any
// case, has a character after it that is neither "/" nor white space, and
// holds no white space) and stores it stripped; answers the stored text.
puro::Resultado<std::string, nucleo::ErrorNegocio> guardar_enlace_comunidad(const std::filesystem::path& ruta_bd,
                                                                            const puro::ValorPy& valor);
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> escribir_enlace_comunidad(const std::filesystem::path& ruta_bd,
                                                                            const std::string& enlace);

struct EstadoFacturacion {
  bool biller_habilitado = false;
  bool contribuyente_cargado = false;
  bool api_url_cargada = false;
  bool tenant_id_cargado = false;
  bool api_key_cargada = false;
  friend bool operator==(const EstadoFacturacion&, const EstadoFacturacion&) = default;
};

puro::Resultado<EstadoFacturacion, nucleo::ErrorNegocio> leer_estado_facturacion(const std::filesystem::path& ruta_bd);

// Whether a charge must ask for the receiver's data (the key
// "pide_datos_de_receptor" of GET /api/config): invoicing is enabled, or its
// address, tenant and key are all loaded.
bool pide_datos_de_receptor(const EstadoFacturacion& e);

// COALESCE(MAX(version), 0) of schema_version.
puro::Resultado<nucleo::ValorSql, nucleo::ErrorNegocio> leer_version_base(const std::filesystem::path& ruta_bd);
// MAX(fecha_venta) of every sale; Null without sales.
puro::Resultado<nucleo::ValorSql, nucleo::ErrorNegocio> leer_ultima_venta(const std::filesystem::path& ruta_bd);

using nucleo::celda_verdadera;

}  // namespace caja::configuracion
