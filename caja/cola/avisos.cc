/*
 * Builds the list of print notices and marks one as settled, each call in a database session of
 * its own. The listing picks the jobs by the current shift, or by today's date without one, then
 * joins to each row its printer's name and two values from the stored document. Motives pass
 * through an address filter unless an administrator asks. The filter walks code points, not bytes,
 * so positions from the address matcher index the same decoded text.
 */
#include "caja/cola/avisos.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "caja/cola/comandas.h"
#include "caja/cola/trabajos.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "nucleo/claves.h"
#include "nucleo/registros.h"
#include "caja/valor_json.h"
#include "caja/cola/reimpresion.h"
#include "nucleo/difflib.h"
#include "puro/pytexto.h"

namespace caja::cola {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

bool es_de_palabra(char32_t c) { return c == U'_' || puro::pytexto::es_alfanumerico(c); }
bool es_digito_ascii(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

std::optional<std::size_t> ipv4_en(std::u32string_view c, std::size_t d) {
  if (d > 0 && d <= c.size() && es_de_palabra(c[d - 1])) return std::nullopt;
  std::size_t i = d;
  for (int grupo = 0; grupo < 4; ++grupo) {
    if (grupo > 0) {
      if (i >= c.size() || c[i] != U'.') return std::nullopt;
      ++i;
    }
    // Counting stops at a fourth digit, which is enough to refuse the group without walking a long
    // run of digits.
    std::size_t digitos = 0;
    while (i < c.size() && es_digito_ascii(c[i]) && digitos < 4) ++i, ++digitos;
    if (digitos == 0 || digitos > 3) return std::nullopt;
  }
  // Only a word character refuses the match here; a dot does not, so in "1.2.3.4.5" the match ends
  // at 7, before ".5".
  if (i < c.size() && es_de_palabra(c[i])) return std::nullopt;
  return i;
}

ValorRespuesta motivo_sin_ip(const ValorSql& motivo) {
  const std::string* texto = motivo.si_texto();
  if (!texto || texto->empty()) return py::celda_a_valor_respuesta(motivo);
  const std::u32string c = nucleo::difflib::puntos_de(*texto);
  const std::size_t n = c.size();
  std::string r;
  std::size_t i = 0;
  while (i < n) {
    std::size_t a = i;
    while (a < n && puro::pytexto::es_espacio(c[a])) ++a;
    std::size_t d = a;
    if (a + 1 < n && c[a] == U'e' && c[a + 1] == U'n') {
      std::size_t b = a + 2;
      while (b < n && puro::pytexto::es_espacio(c[b])) ++b;
      if (b > a + 2) d = b;
    }
    if (const auto fin = ipv4_en(c, d)) {
      i = *fin;
    } else {
      puro::pytexto::agregar_utf8(r, c[i]);
      ++i;
    }
  }
  return ValorRespuesta::texto(std::move(r));
}

}  // namespace caja::cola

namespace caja::db {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

// Both queries take exactly one parameter, so the caller can swap them along with the value it
// binds.
constexpr std::string_view kDelTurno =
    "SELECT * FROM trabajos_impresion WHERE id_turno = ? AND resuelto = 0 AND tipo != 'prueba' AND estado IN "
    "('fallo', 'desconocido', 'retenido') ORDER BY id";
constexpr std::string_view kDelDia =
    "SELECT * FROM trabajos_impresion WHERE id_turno IS NULL AND fecha_local = ? AND resuelto = 0 AND tipo != "
    "'prueba' AND estado IN ('fallo', 'desconocido', 'retenido') ORDER BY id";

// For a station the printer's name comes first, then the internal name, then the fixed word, which
// also serves a destination with no printer row.
std::string nombre_del_aviso(const std::optional<cola::ImpresoraConfigurada>& impresora, std::string_view destino) {
  if (destino == "caja") return cola::nombre_del_destino(impresora ? &*impresora : nullptr, destino);
  if (!impresora) return "Estación";
  const ValorSql& nombre = py::fila_celda(*impresora, "nombre_impresora");
  if (nucleo::celda_verdadera(nombre)) return py::celda_a_str(nombre);
  const std::string* interno = py::fila_celda(*impresora, "nombre_interno").si_texto();
  return interno && !interno->empty() ? *interno : "Estación";
}

cola::Res<ValorRespuesta> avisos(nucleo::ConexionBd& s, bool es_admin) {
  const auto turno = PROBAR(cola::turno_actual(s));
  const std::string hoy = PROBAR(cola::hoy_texto());
  // The same test on turno picks the value here and the query below; the two must stay in step, or
  // a date would be compared with a shift id.
  const ValorSql p[] = {turno ? ValorSql::entero(*turno) : ValorSql::texto(hoy)};
  auto filas = PROBAR(py::consultar_todas_las_filas(s.conexion, turno ? kDelTurno : kDelDia, p));
  std::vector<std::pair<std::string, std::string>> nombres;  // destination, name: each printer read once
  ValorRespuesta::Lista lista;
  for (const FilaPy& f : filas) {
    const std::string destino = py::celda_a_str(py::fila_celda(f, "destino"));
    auto conocido = std::find_if(nombres.begin(), nombres.end(), [&](const auto& x) { return x.first == destino; });
    if (conocido == nombres.end()) {
      const auto impresora = PROBAR(cola::impresora_del_destino(s, destino));
      nombres.emplace_back(destino, nombre_del_aviso(impresora, destino));
      // emplace_back may reallocate the vector and invalidate conocido, so it is pointed at the
      // new last element.
      conocido = nombres.end() - 1;
    }
    std::optional<ValorRespuesta> documento;
    if (const std::string* datos = py::fila_celda(f, "datos").si_texto()) documento = leer_valor_json(*datos);
    // d points into documento, which must live until the entry is built. When datos is not text or
    // does not read as JSON, mesa and id_venta come out null and the notice is still listed.
    const ValorRespuesta::Dict* d = documento ? documento->si_dict() : nullptr;
    auto del_documento = [&](std::string_view k) {
      const ValorRespuesta* v = d ? nucleo::valor_en(*d, k) : nullptr;
      return v ? *v : ValorRespuesta::nulo();
    };
    auto celda = [&](std::string_view k) { return py::celda_a_valor_respuesta(py::fila_celda(f, k)); };
    const ValorSql& motivo = py::fila_celda(f, "motivo");
    lista.push_back(ValorRespuesta::dict(
        {{"id", celda("id")},
         {"tipo", celda("tipo")},
         {"numero", celda("numero")},
         {"destino", celda("destino")},
         {"id_estacion", celda("id_estacion")},
         {"nombre", ValorRespuesta::texto(conocido->second)},
         {"estado", celda("estado")},
         {"motivo", es_admin ? py::celda_a_valor_respuesta(motivo) : cola::motivo_sin_ip(motivo)},
         {"reimpresion", ValorRespuesta::booleano(py::fila_celda(f, "reimpresion_de").tipo() != ValorSql::Tipo::Null)},
         {"id_pedido", celda("id_pedido")},
         {"mesa", del_documento("mesa")},
         {"id_venta", del_documento("id_venta")}}));
  }
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace

cola::Res<ValorRespuesta> listar_avisos_impresion(const std::filesystem::path& ruta_bd, bool es_admin) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) { return avisos(s, es_admin); });
}

cola::Res<ValorRespuesta> marcar_aviso_resuelto(const std::filesystem::path& ruta_bd, int64_t id_trabajo) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> cola::Res<ValorRespuesta> {
    // A job already marked is refused as well, so a second call for the same id gets this error.
    if (!PROBAR(cola::resolver_aviso(s, id_trabajo))) return puro::falla(ErrorNegocio::Valor("Ese aviso ya no está"));
    return ValorRespuesta::dict(
        {{"id_trabajo", rutas::valor_entero(id_trabajo)}, {"resuelto", ValorRespuesta::booleano(true)}});
  });
}

}  // namespace caja::db
