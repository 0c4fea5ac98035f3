/*
 * Measures nine yes-or-no facts about one database and turns them into an answer.
 * hechos_puesta_en_marcha reads the settings row, the staff menu and the open shift, then runs the
 * existence queries through existencias, with PROBAR handing back an error in place of the facts.
 * respuesta_puesta_en_marcha works on those pairs alone, with no database access. Nothing is kept
 * between calls, so the result follows the data as it stands.
 */
#include "servidor/gestion/puesta_en_marcha.h"

#include <system_error>

#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/copias.h"
#include "caja/contabilidad/turnos.h"
#include "caja/py/sentencias.h"
#include "nucleo/menu.h"
#include "nucleo/registros.h"
#include "puro/pytexto.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;
using nucleo::ValorRespuesta;

// The four existence tests, in the order they run.
constexpr std::string_view kClientePorQr = "SELECT EXISTS(SELECT 1 FROM comensales WHERE token IS NOT NULL)";
// The role comes from usuario_roles; usuarios only supplies the active flag.
constexpr std::string_view kHayAdmin =
    "SELECT EXISTS(SELECT 1 FROM usuarios u JOIN usuario_roles r ON r.id_usuario = u.id WHERE u.activo = 1 AND "
    "r.rol = 'admin')";
constexpr std::string_view kFormasDeCobro =
    "SELECT EXISTS(SELECT 1 FROM cuentas_financieras WHERE activo = 1 AND configuracion_confirmada = 1)";
// OFFSET 1 skips the first active user: one active user leaves no row and gives 0, two give 1,
// without counting the table.
constexpr std::string_view kEquipo = "SELECT EXISTS(SELECT 1 FROM usuarios WHERE activo = 1 LIMIT 1 OFFSET 1)";

struct Existencias {
  bool cliente_por_qr, hay_admin, formas_de_cobro, equipo;
};

puro::Resultado<Existencias, nucleo::ErrorNegocio> existencias(const fs::path& ruta_bd) {
  return nucleo::en_sesion(ruta_bd, [](nucleo::ConexionBd& s) -> puro::Resultado<Existencias, nucleo::ErrorNegocio> {
    // Its PROBAR leaves only this inner lambda; the PROBAR around each call below then carries the
    // error out of the session.
    auto existe = [&](std::string_view sql) -> puro::Resultado<bool, nucleo::ErrorNegocio> {
      return nucleo::celda_verdadera(PROBAR(caja::py::consultar_escalar(s.conexion, sql, {})));
    };
    Existencias e{};
    e.cliente_por_qr = PROBAR(existe(kClientePorQr));
    e.hay_admin = PROBAR(existe(kHayAdmin));
    e.formas_de_cobro = PROBAR(existe(kFormasDeCobro));
    e.equipo = PROBAR(existe(kEquipo));
    return e;
  });
}

// The checklist never makes the folder: the probe, which would, runs only
// in one that is already there.
bool se_puede_respaldar_en(const std::string& carpeta) {
  if (carpeta.empty()) return false;
  // With an error code, a path that can't be examined yields false instead of an exception.
  std::error_code ec;
  if (!fs::is_directory(fs::path(carpeta), ec) || ec) return false;
  // The probe returns a value when something is wrong, so an empty result means writable.
  return !caja::configuracion::probar_carpeta_de_backup(carpeta).has_value();
}

// Every fact but caja_abierta.
bool cuenta_para_falta(std::string_view hecho) { return hecho != "caja_abierta"; }

}  // namespace

std::string texto_de_configuracion(const nucleo::FilaPy& configuracion, std::string_view columna) {
  const std::string* t = configuracion.celda(columna).si_texto();
  return t ? std::string(puro::pytexto::strip(*t)) : std::string();
}

puro::Resultado<HechosPuestaEnMarcha, nucleo::ErrorNegocio> hechos_puesta_en_marcha(const fs::path& ruta_bd) {
  const caja::configuracion::ConfiguracionLocal config = PROBAR(caja::configuracion::cargar_configuracion(ruta_bd));
  const ValorRespuesta menu = PROBAR(nucleo::productos::armar_menu_salon(ruta_bd, true));
  const bool caja_abierta = PROBAR(caja::contabilidad::turno_abierto(ruta_bd)).has_value();
  const Existencias e = PROBAR(existencias(ruta_bd));
  // Points into menu, which has to outlive the array built below. A null pointer counts as no
  // dishes.
  const ValorRespuesta::Lista* platos = menu.si_lista();
  // Callers also read these by position, so the order matters. modalidad_elegida asks only for a
  // cell that isn't NULL, while qr_origen needs text that isn't blank.
  return HechosPuestaEnMarcha{{
      {"plato_vendible", platos && !platos->empty()},
      {"caja_abierta", caja_abierta},
      {"cliente_por_qr", e.cliente_por_qr},
      {"qr_origen", !texto_de_configuracion(config, "origen_cliente").empty()},
      {"respaldo_escribible", se_puede_respaldar_en(texto_de_configuracion(config, "backup_dir"))},
      {"usuario_y_local", !texto_de_configuracion(config, "nombre_local").empty() && e.hay_admin},
      {"formas_de_cobro", e.formas_de_cobro},
      {"equipo", e.equipo},
      {"modalidad_elegida", config.celda("modalidad_atencion").tipo() != nucleo::ValorSql::Tipo::Null},
  }};
}

ValorRespuesta respuesta_puesta_en_marcha(const HechosPuestaEnMarcha& hechos) {
  ValorRespuesta::Dict dict;
  bool falta = false;
  for (const auto& [hecho, medido] : hechos) {
    dict.push_back({std::string(hecho), ValorRespuesta::booleano(medido)});
    // With only caja_abierta false, falta stays false; any other false fact sets it.
    if (cuenta_para_falta(hecho) && !medido) falta = true;
  }
  return ValorRespuesta::dict({{"hechos", ValorRespuesta::dict(std::move(dict))},
                               {"falta", ValorRespuesta::booleano(falta)}});
}

}  // namespace servidor::gestion
