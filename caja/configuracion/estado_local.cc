/*
 * Answers small questions about the local state from the business database and stores one setting.
 * Each public read or write opens a session through en_sesion, runs its SQL there and hands back a
 * Resultado; PROBAR leaves early with the error. Saving the link has two halves:
 * guardar_enlace_comunidad checks and strips the value, then escribir_enlace_comunidad writes it
 * without checking again, so a direct caller must bring a link already tested.
 */
#include "caja/configuracion/estado_local.h"

#include "caja/configuracion/sesion.h"
#include "caja/py/sentencias.h"
#include "nucleo/conexion.h"
#include "puro/pytexto.h"

namespace caja::configuracion {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

namespace {

bool empieza_con_https(std::string_view t) {
  constexpr std::string_view kEsquema = "https://";
  if (t.size() < kEsquema.size()) return false;
  for (size_t i = 0; i < kEsquema.size(); ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kEsquema[i]) return false;
  }
  return true;
}

bool enlace_aceptable(std::string_view t) {
  // The scheme takes 8 bytes; refusing a text of just that size guarantees a byte at offset 8 for
  // the decoding below.
  if (!empieza_con_https(t) || t.size() == 8) return false;
  const puro::pytexto::Caracter siguiente = puro::pytexto::decodificar(t, 8);
  if (siguiente.punto == '/' || (siguiente.valido && puro::pytexto::es_espacio(siguiente.punto))) return false;
  // Walks by whole code points, since a white space such as U+00A0 takes two bytes in UTF-8. Bytes
  // that do not decode are not counted as white space.
  for (size_t i = 0; i < t.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(t, i);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) return false;
    i += c.largo;
  }
  return true;
}

puro::Resultado<ValorSql, ErrorNegocio> escalar(const std::filesystem::path& ruta_bd, std::string_view sql) {
  return en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) { return py::consultar_escalar(s.conexion, sql, {}); });
}

}  // namespace

puro::Resultado<ValorSql, ErrorNegocio> leer_enlace_comunidad(const std::filesystem::path& ruta_bd) {
  return en_sesion(ruta_bd, [](nucleo::ConexionBd& s) -> puro::Resultado<ValorSql, ErrorNegocio> {
    auto fila = PROBAR(py::consultar_una_fila(s.conexion, "SELECT enlace_comunidad FROM configuracion_local WHERE id = 1", {}));
    // A missing row and a NULL cell give the same answer, so the caller cannot tell them apart.
    if (!fila) return ValorSql::nulo();
    return fila->celda("enlace_comunidad");
  });
}

puro::Resultado<std::string, ErrorNegocio> guardar_enlace_comunidad(const std::filesystem::path& ruta_bd,
                                                                    const puro::ValorPy& valor) {
  const std::string* texto = valor.como_str();
  if (!texto) return puro::falla(ErrorNegocio::Valor("El enlace tiene que ser un texto que empiece con https://"));
  // Stripping comes before the check, so blanks around the link are dropped and those inside it
  // cause a refusal.
  const std::string limpio(puro::pytexto::strip(*texto));
  if (!enlace_aceptable(limpio))
    return puro::falla(ErrorNegocio::Valor("El enlace tiene que empezar con https:// y no llevar espacios"));
  // The UPDATE also succeeds when row 1 is missing and then changes nothing; the text is still
  // returned.
  PROBAR(escribir_enlace_comunidad(ruta_bd, limpio));
  return limpio;
}

puro::Resultado<puro::Nada, ErrorNegocio> escribir_enlace_comunidad(const std::filesystem::path& ruta_bd,
                                                                    const std::string& enlace) {
  return en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> puro::Resultado<puro::Nada, ErrorNegocio> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql parametros[] = {ValorSql::texto(enlace)};
    PROBAR(py::ejecutar_escritura(*c, "UPDATE configuracion_local SET enlace_comunidad = ? WHERE id = 1", parametros));
    return puro::Nada{};
  });
}

puro::Resultado<EstadoFacturacion, ErrorNegocio> leer_estado_facturacion(const std::filesystem::path& ruta_bd) {
  return en_sesion(ruta_bd, [](nucleo::ConexionBd& s) -> puro::Resultado<EstadoFacturacion, ErrorNegocio> {
    auto facturacion = PROBAR(py::consultar_una_fila(s.conexion, "SELECT * FROM config_facturacion WHERE id = 1", {}));
    auto contribuyente =
        PROBAR(py::consultar_una_fila(s.conexion, "SELECT * FROM configuracion_contribuyente WHERE id = 1", {}));
    EstadoFacturacion e;
    e.contribuyente_cargado = contribuyente.has_value();
    // Without this row the four flags read from it stay false; contribuyente_cargado depends on
    // the other table alone.
    if (facturacion) {
      e.biller_habilitado = celda_verdadera(facturacion->celda("biller_habilitado"));
      e.api_url_cargada = celda_verdadera(facturacion->celda("api_url"));
      e.tenant_id_cargado = celda_verdadera(facturacion->celda("tenant_id"));
      e.api_key_cargada = celda_verdadera(facturacion->celda("api_key_cifrada"));
    }
    return e;
  });
}

// A loaded address and tenant with an empty key give false; biller_habilitado alone gives true.
// contribuyente_cargado has no say.
bool pide_datos_de_receptor(const EstadoFacturacion& e) {
  return e.biller_habilitado || (e.api_url_cargada && e.tenant_id_cargado && e.api_key_cargada);
}

puro::Resultado<ValorSql, ErrorNegocio> leer_version_base(const std::filesystem::path& ruta_bd) {
  return escalar(ruta_bd, "SELECT COALESCE(MAX(version), 0) AS v FROM schema_version");
}

puro::Resultado<ValorSql, ErrorNegocio> leer_ultima_venta(const std::filesystem::path& ruta_bd) {
  // An aggregate without GROUP BY yields one row even on an empty table, so there is a cell to
  // read.
  return escalar(ruta_bd, "SELECT MAX(fecha_venta) FROM ventas");
}

}  // namespace caja::configuracion
