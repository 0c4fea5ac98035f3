/*
 * Recomputes the local date of the chosen sales and the amount of their lines, and lists the rows
 * whose stored value disagrees. Control runs downwards from muestra_de_ventas, which picks the ids
 * and hands them in batches to avisar_diferencias, which calls revisar_derivados and writes a
 * notice when it finds something. The batches share one connection, and a write transaction is
 * asked for only once there is a difference to record. The sale and line rows themselves are only
 * read.
 */
#include "nucleo/cubo/auditoria.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "nucleo/cantidades.h"
#include "nucleo/cubo/derivados.h"
#include "nucleo/registros.h"
#include "puro/entero.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo::cubo {
namespace {

using puro::Nada;
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Upper bound of ids, and so of "?" marks, in one IN list. The sample holds at most 200 + 200
// distinct ids, so it fits one batch; a larger sample would be split, with one notice for each
// batch that has differences.
constexpr std::size_t kIdsPorTanda = 400;
constexpr std::size_t kDiferenciasEnAviso = 20;
constexpr std::size_t kUltimas = 200, kSorteadas = 200;

// A column past the end reads as NULL. The fallback is static because a reference to it is
// returned.
const ValorSql& celda_en(const FilaPy& f, std::size_t i) {
  static const ValorSql kNula;
  return i < f.entradas.size() ? f.entradas[i].second : kNula;
}

// The id in the first column (an INTEGER PRIMARY KEY, so always an Int).
int64_t id_de(const FilaPy& f) {
  const int64_t* id = celda_en(f, 0).si_entero();
  return id ? *id : 0;
}

// Reads cells by position, so the column order must match the line SELECT in revisar_derivados.
// The result is empty when a cell has an unusable kind, when importe_de_linea gives nothing, or
// when the amount does not fit 64 bits.
std::optional<int64_t> importe_recalculado(const FilaPy& linea) {
  const int64_t* cantidad = celda_en(linea, 1).si_entero();
  const std::string* vendido_por = celda_en(linea, 2).si_texto();
  const ValorSql& precio = celda_en(linea, 3);
  std::optional<puro::numeros::NumeroPy> p;
  if (const int64_t* n = precio.si_entero()) p = puro::Entero(*n);
  if (const double* x = precio.si_real()) p = *x;
  if (!cantidad || !vendido_por || !p) return std::nullopt;
  const auto importe = importe_de_linea(puro::Entero(*cantidad), *vendido_por, *p);
  return importe ? puro::a_i64(*importe) : std::nullopt;
}

uint64_t semilla_del_sistema() {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which is replaced by a fixed seed.
  return ns < 0 ? 0x9e3779b97f4a7c15ULL : static_cast<uint64_t>(ns);
}

}  // namespace

Res<std::vector<DiferenciaDerivada>> revisar_derivados(ConexionBd& conexion, std::string_view condicion,
                                                       std::span<const int64_t> parametros) {
  std::vector<ValorSql> p;
  p.reserve(parametros.size());
  for (const int64_t id : parametros) p.push_back(ValorSql::entero(id));
  const std::string c(condicion);
  std::vector<DiferenciaDerivada> diferencias;

  for (const FilaPy& v : PROBAR(leer_filas(
           conexion.conexion, "SELECT v.id, v.fecha_venta, v.fecha_local FROM ventas v WHERE " + c + " ORDER BY v.id",
           p))) {
    std::optional<std::string> recalculada;
    // An error here ends the whole check, so differences already collected are not returned.
    if (const std::string* fecha = celda_en(v, 1).si_texto()) recalculada = PROBAR(fecha_local_de_venta(*fecha));
    const ValorSql& guardada = celda_en(v, 2);
    const std::string* texto = guardada.si_texto();
    // With a recomputed date, the stored cell must be the same text; without one, only NULL
    // agrees, so a date stored beside an unreadable fecha_venta counts as a difference.
    const bool iguales = recalculada ? texto && *texto == *recalculada : guardada.tipo() == ValorSql::Tipo::Null;
    if (!iguales)
      diferencias.push_back({"ventas.fecha_local", repr_celda(guardada), id_de(v),
                             recalculada ? puro::pyrepr::repr_texto(*recalculada) : "None"});
  }

  // The join to ventas is what lets the same condition over v, with the same parameters, select
  // the lines.
  for (const FilaPy& l : PROBAR(leer_filas(conexion.conexion,
                                           "SELECT dv.id, dv.cantidad_base, dv.vendido_por, dv.precio_cobrado, "
                                           "dv.importe FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta "
                                           "WHERE " + c + " ORDER BY dv.id",
                                           p))) {
    const std::optional<int64_t> recalculado = importe_recalculado(l);
    const ValorSql& guardado = celda_en(l, 4);
    const int64_t* n = guardado.si_entero();
    // If 1500 is recomputed, only a stored integer 1500 agrees; NULL or 1499 is reported.
    const bool iguales = recalculado ? n && *n == *recalculado : guardado.tipo() == ValorSql::Tipo::Null;
    if (!iguales)
      diferencias.push_back({"detalle_ventas.importe", repr_celda(guardado), id_de(l),
                             recalculado ? std::to_string(*recalculado) : "None"});
  }
  return diferencias;
}

Res<std::vector<DiferenciaDerivada>> avisar_diferencias(ConexionBd& conexion, std::string_view condicion,
                                                        std::span<const int64_t> parametros, std::string_view periodo) {
  auto diferencias = PROBAR(revisar_derivados(conexion, condicion, parametros));
  if (diferencias.empty()) return diferencias;
  std::vector<std::string> primeras;
  for (std::size_t i = 0; i < std::min(diferencias.size(), kDiferenciasEnAviso); ++i) {
    const auto& d = diferencias[i];
    primeras.push_back(d.campo + " #" + std::to_string(d.id) + ": guardado " + d.guardado + " / recalculado " +
                       d.recalculado);
  }
  // The total goes first, so it survives the cut: 25 differences give "25 diferencia(s)" followed
  // by 20 of them.
  const std::string detalle = std::to_string(diferencias.size()) + " diferencia(s) en lo derivado: " + puro::pytexto::unir(primeras, "; ");
  Conexion* c = PROBAR(iniciar_escritura(conexion));
  auto hecho = ejecutar_sentencia(*c, "INSERT INTO resumen_avisos (periodo, detalle) VALUES (?, ?)",
                                  {ValorSql::texto(std::string(periodo)),
                                   ValorSql::texto(std::string(puro::pytexto::prefijo_caracteres(detalle, 2000)))});
  // When the notice cannot be written, the caller gets the error instead of the differences.
  if (!hecho) return puro::falla(error_desde_sqlite(std::move(hecho).error()));
  return diferencias;
}

Res<std::vector<DiferenciaDerivada>> muestra_de_ventas(const std::filesystem::path& ruta) {
  return muestra_de_ventas(ruta, semilla_del_sistema());
}

Res<std::vector<DiferenciaDerivada>> muestra_de_ventas(const std::filesystem::path& ruta, uint64_t semilla) {
  return en_sesion(ruta, [&](ConexionBd& conexion) -> Res<std::vector<DiferenciaDerivada>> {
    std::vector<DiferenciaDerivada> todas;
    const auto filas = PROBAR(leer_filas(conexion.conexion, "SELECT COALESCE(MAX(id), 0) FROM ventas"));
    const int64_t* maximo = filas.empty() ? nullptr : celda_en(filas.front(), 0).si_entero();
    const int64_t d = maximo ? *maximo : 0;
    // An empty table ends here, which also keeps the modulo below from dividing by zero.
    if (d <= 0) return todas;

    // The set drops ids drawn twice or already among the latest. Ids with no sale simply match no
    // row.
    std::set<int64_t> muestra;
    // With a greatest id of 1000 this takes 801 to 1000; with 150 it starts at 1 and already
    // covers everything.
    for (int64_t id = std::max<int64_t>(d - static_cast<int64_t>(kUltimas) + 1, 1); id <= d; ++id) muestra.insert(id);
    uint64_t f = semilla;
    for (std::size_t i = 0; i < kSorteadas; ++i) {
      // Unsigned overflow is intended: it is the generator's modulus of 2^64.
      f = f * 0x5851f42d4c957f2dULL + 0x14057b7ef767814fULL;
      // The high bits are used because the low bits of such a generator repeat in short cycles.
      // For d = 1000, a shifted value of 2999 leaves 999 and gives id 1000, so the result stays
      // within 1 to d.
      muestra.insert(static_cast<int64_t>((f >> 33) % static_cast<uint64_t>(d)) + 1);
    }

    const std::vector<int64_t> ids(muestra.begin(), muestra.end());
    for (std::size_t i = 0; i < ids.size(); i += kIdsPorTanda) {
      // The span only views ids, which must stay unchanged while the batches run.
      const std::span<const int64_t> tanda(ids.data() + i, std::min(kIdsPorTanda, ids.size() - i));
      const std::string condicion = "v.id IN (" + marcadores_de_parametros(tanda.size()) + ")";
      for (auto& dif : PROBAR(avisar_diferencias(conexion, condicion, tanda, "cubo muestra")))
        todas.push_back(std::move(dif));
    }
    return todas;
  });
}

std::string repr_celda(const ValorSql& celda) {
  // Quoting keeps a stored text '12' distinct from the integer 12 in a notice.
  if (const std::string* t = celda.si_texto()) return puro::pyrepr::repr_texto(*t);
  return str_de_celda(celda);
}

}  // namespace nucleo::cubo
