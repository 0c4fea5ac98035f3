/*
 * Reads one row of settings into a record with a fixed order of keys and answers small questions
 * about it. One table of keys and fallback values drives both sides: its keys become the SELECT's
 * column list, and the same record is returned whole when the row is missing, so query and
 * fallback keep the same shape. cargar_configuracion opens a session and hands its connection to
 * leer_configuracion, and the backup trigger check loads the record that way before splitting its
 * text. The last functions work on request values and touch no database.
 */
#include "caja/configuracion/ajustes.h"

#include <algorithm>

#include "caja/configuracion/sesion.h"
#include "caja/py.h"
#include "caja/py/sentencias.h"
#include "puro/pytexto.h"

namespace caja::configuracion {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

namespace {

ConfiguracionLocal armar_por_defecto() {
  ConfiguracionLocal c;
  // Each key must be a real column of configuracion_local: armar_select puts it in the query as it
  // stands, and a column the table lacks makes the read fail instead of falling back.
  const std::pair<const char*, ValorSql> entradas[] = {
      {"nombre_local", ValorSql::nulo()},
      {"taxa_servicio_porcentaje", ValorSql::real(0.0)},
      {"propina_activa", ValorSql::entero(0)},
      {"cajero_ve_cierre", ValorSql::entero(1)},
      {"gerencia_ve_costos", ValorSql::entero(0)},
      {"gerencia_puede_modificar", ValorSql::entero(0)},
      {"moneda", ValorSql::texto("PYG")},
      {"backup_dir", ValorSql::nulo()},
      {"backup_disparadores", ValorSql::texto("inicio,cierre_caja")},
      {"backup_cifrado", ValorSql::entero(0)},
      {"descuento_en_caja", ValorSql::entero(0)},
      {"descuento_motivo_obligatorio", ValorSql::entero(0)},
      {"aviso_bajo_costo", ValorSql::entero(1)},
      {"origen_cliente", ValorSql::nulo()},
      {"minutos_mesa_vacia", ValorSql::entero(10)},
      {"minutos_llamado_sin_objeto", ValorSql::entero(10)},
      {"mesas_del_local", ValorSql::nulo()},
      {"modalidad_atencion", ValorSql::nulo()},
      {"ruido_ventanas", ValorSql::entero(8)},
      {"ruido_factor", ValorSql::real(2.0)},
  };
  for (const auto& [clave, valor] : entradas) c.entradas.emplace_back(clave, valor);
  return c;
}

std::string armar_select() {
  std::string columnas;
  for (const auto& [clave, valor] : configuracion_por_defecto().entradas) {
    if (!columnas.empty()) columnas += ", ";
    columnas += clave;
  }
  return "SELECT " + columnas + " FROM configuracion_local WHERE id = 1";
}

}  // namespace

const ConfiguracionLocal& configuracion_por_defecto() {
  // Built on first use and never freed, so the returned reference stays valid until the process
  // ends.
  static const ConfiguracionLocal* c = new ConfiguracionLocal(armar_por_defecto());
  return *c;
}

puro::Resultado<ConfiguracionLocal, ErrorNegocio> leer_configuracion(const nucleo::Conexion& conexion) {
  static const std::string* select = new std::string(armar_select());
  auto fila = PROBAR(py::consultar_una_fila(conexion, *select, {}));
  // Only a missing row takes the fallback; a NULL cell in an existing row stays NULL, and a failed
  // query has already left through PROBAR.
  if (!fila) return configuracion_por_defecto();
  return std::move(*fila);
}

puro::Resultado<ConfiguracionLocal, ErrorNegocio> cargar_configuracion(const std::filesystem::path& ruta_bd) {
  return en_sesion(ruta_bd, [](nucleo::ConexionBd& s) { return leer_configuracion(s.conexion); });
}

puro::Resultado<ConfiguracionLocal, ErrorNegocio> cargar_configuracion_externa(const std::filesystem::path& ruta_bd) {
  return cargar_configuracion(ruta_bd);
}

bool disparador_en_lista(const ConfiguracionLocal& configuracion, std::string_view nombre) {
  const std::string* t = configuracion.celda("backup_disparadores").si_texto();
  // A cell that holds no text counts as an empty list, so no trigger is active.
  std::string_view lista = t ? std::string_view(*t) : std::string_view();
  for (;;) {
    const size_t coma = lista.find(',');
    // For " inicio , cierre_caja " the first comma is at 8, the piece strips to "inicio", and the
    // rest is searched next. The last piece has no comma, so npos makes substr take all that
    // remains.
    const std::string_view pieza = puro::pytexto::strip(lista.substr(0, coma));
    // Empty pieces, as in ",,", never match, not even an empty nombre.
    if (!pieza.empty() && pieza == nombre) return true;
    if (coma == std::string_view::npos) return false;
    lista.remove_prefix(coma + 1);
  }
}

puro::Resultado<bool, ErrorNegocio> disparador_de_backup_activo(const std::filesystem::path& ruta_bd,
                                                                std::string_view nombre) {
  const ConfiguracionLocal c = PROBAR(cargar_configuracion(ruta_bd));
  return disparador_en_lista(c, nombre);
}

const puro::ValorPy* buscar_campo(const puro::DictPy& entradas, std::string_view clave) {
  return puro::buscar_en_dict(entradas, clave);
}

void reemplazar_campo(puro::DictPy& entradas, std::string_view clave, puro::ValorPy valor) {
  auto it = std::find_if(entradas.begin(), entradas.end(), [&](const puro::EntradaPy& e) { return e.clave == clave; });
  if (it != entradas.end()) it->valor = std::move(valor);
}

puro::Resultado<std::string, ErrorNegocio> texto_o_vacio(const puro::ValorPy& valor) {
  // Tested before the type, so 0, False or an empty list gives "" and never reaches the error
  // below.
  if (!py::valor_py_verdadero(valor)) return std::string();
  if (const std::string* s = valor.como_str()) return std::string(puro::pytexto::strip(*s));
  return puro::falla(ErrorNegocio::Interno(std::string("AttributeError: '") + puro::nombre_tipo(valor) +
                                           "' object has no attribute 'strip'"));
}

}  // namespace caja::configuracion
