/*
 * Checks a stored day or month summary by reading it back into a ResumenCalculado, computing the
 * same period from the live rows and comparing the two as text, key by key. The template verificar
 * runs that sequence in one session, while verificar_dia and verificar_mes supply the table, the
 * key and the live computation. When differences come out, marcar_desconfiado writes them as one
 * notice and sets the mark, which drops the period from what resumenes_confiables returns next
 * time. verificar_muestra starts from that list and picks the periods to check.
 */
#include "caja/precalculo/verificacion.h"

#include <map>

#include "caja/precalculo/cobertura.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja::precalculo {
namespace {

using nucleo::FilaPy;
using nucleo::ValorSql;
using puro::Nada;
using puro::tiempo::Fecha;

// Indexed in step with the totals array, so this order must stay that of the SELECT list in
// leer_resumen_guardado; a swap here would put the wrong name on a number in the notice.
constexpr std::array<std::string_view, 7> kTotales = {"cobros", "total_cent", "comision_cent", "propina_cent",
                                                      "lineas", "cmv_cent",   "movimientos"};

// Only the key is bound, because SQL takes no placeholder for a table or column name; those are
// joined into the text, which is why callers are held to the fixed pairs. With tabla "resumen_dia"
// and sufijo "_turno" the query ends in "FROM resumen_dia_turno WHERE dia = ?", so inicio has to
// end with a space.
Res<std::vector<FilaPy>> filas_de(nucleo::ConexionBd& c, std::string_view inicio, std::string_view tabla,
                                  std::string_view sufijo, std::string_view columna, std::string_view clave) {
  const std::string sql =
      std::string(inicio) + std::string(tabla) + std::string(sufijo) + " WHERE " + std::string(columna) + " = ?";
  const std::array<ValorSql, 1> p = {ValorSql::texto(std::string(clave))};
  return py::consultar_todas_las_filas(c.conexion, sql, p);
}

// Per key text, the value text of each side (none where the key is missing).
using Grupo = std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>>;

// Indexing the map creates an entry with both sides empty, so a key found on one side only keeps
// none on the other. A key repeated within one side keeps its last value.
template <class T, class Clave, class Valor>
void anotar(Grupo& g, const std::vector<T>& entradas, bool guardado, Clave clave, Valor valor) {
  for (const T& e : entradas) {
    auto& lado = g[clave(e)];
    (guardado ? lado.first : lado.second) = valor(e);
  }
}

// Both sides go into one ordered map, so the order of rows in either vector cannot cause a
// difference. Keys sort as text, not as numbers: "(12, 'kg', 0)" comes before "(9, 'unidad', 3)".
template <class T, class Clave, class Valor>
void comparar_grupo(std::vector<std::string>& lineas, std::string_view nombre, const std::vector<T>& guardado,
                    const std::vector<T>& ventas, Clave clave, Valor valor) {
  Grupo g;
  anotar(g, guardado, true, clave, valor);
  anotar(g, ventas, false, clave, valor);
  for (const auto& [k, lados] : g)
    if (lados.first != lados.second)
      lineas.push_back(std::string(nombre) + " " + k + ": guardado " + lados.first.value_or("None") + " / ventas " +
                       lados.second.value_or("None"));
}

// A Python tuple's text from its items' texts: "(12, 'kg', 0)".
std::string tupla(const std::vector<std::string>& items) {
  // Callers pass two or three items; a single one would come out without the trailing comma that
  // Python writes.
  std::string t = "(";
  t += puro::pytexto::unir(items, ", ");
  return t += ")";
}

template <std::size_t N>
std::string lista(const std::array<int64_t, N>& valores) {
  return lista_de_enteros_como_texto(std::vector<int64_t>(valores.begin(), valores.end()));
}

// The comparison of the stored period with its live recomputation, marked
// when they differ; `calcular` answers the live side or the fact that it is
// not summarisable.
template <class Calcular>
Res<ResultadoVerificacion> verificar(const std::filesystem::path& ruta, std::string_view tabla,
                                     std::string_view columna, std::string_view clave, Calcular calcular) {
  return nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& conexion) -> Res<ResultadoVerificacion> {
    const auto guardado = PROBAR(leer_resumen_guardado(conexion, tabla, columna, clave));
    // Ends before the live side is computed. The empty optional is distinct from an empty vector,
    // which means compared and found equal.
    if (!guardado) return ResultadoVerificacion{};
    const CalculoDia ventas = PROBAR(calcular(conexion));
    // Null when the live side is not summarisable; the fixed notice then stands as the single
    // difference.
    const auto* r = std::get_if<ResumenCalculado>(&ventas);
    std::vector<std::string> lineas =
        r ? comparar_resumenes(*guardado, *r) : std::vector<std::string>{std::string(kAvisoNoResumible)};
    // A matching period skips this and so begins no write transaction. The key goes before the
    // table here, the reverse of leer_resumen_guardado, and since both are string_view the
    // compiler would accept a swap.
    if (!lineas.empty()) PROBAR(marcar_desconfiado(conexion, clave, tabla, puro::pytexto::unir(lineas, "; ")));
    return ResultadoVerificacion(std::move(lineas));
  });
}

}  // namespace

Res<Confiables> resumenes_confiables(const std::filesystem::path& ruta) {
  return nucleo::en_sesion(ruta, [](nucleo::ConexionBd& conexion) -> Res<Confiables> {
    Confiables c;
    // The order is relied on by verificar_muestra, which takes the last entry as the latest day.
    for (const auto& f : PROBAR(py::consultar_todas_las_filas(
             conexion.conexion, "SELECT dia FROM resumen_dia WHERE desconfiado = 0 ORDER BY dia", {})))
      c.dias.push_back(py::celda_a_str(celda_en(f, 0)));
    // MAX over no rows still answers one row holding NULL, so si_texto gives null and mes stays
    // empty.
    const ValorSql mes = PROBAR(
        py::consultar_escalar(conexion.conexion, "SELECT MAX(mes) FROM resumen_mes WHERE desconfiado = 0", {}));
    if (const std::string* t = mes.si_texto()) c.mes = *t;
    return c;
  });
}

Res<ResultadoVerificacion> verificar_dia(const std::filesystem::path& ruta, Fecha fecha) {
  return verificar(ruta, "resumen_dia", "dia", texto_dia(fecha),
                   [&](nucleo::ConexionBd& c) { return calcular_dia(c, fecha); });
}

Res<ResultadoVerificacion> verificar_mes(const std::filesystem::path& ruta, std::string_view mes) {
  return verificar(ruta, "resumen_mes", "mes", mes, [&](nucleo::ConexionBd& c) -> Res<CalculoDia> {
    std::vector<ResumenCalculado> dias;
    for (const Fecha d : dias_del_mes(mes)) {
      CalculoDia dia = PROBAR(calcular_dia(c, d));
      auto* r = std::get_if<ResumenCalculado>(&dia);
      // One day that cannot be summarised decides the whole month: its result is passed on as the
      // month's, and the remaining days are not computed.
      if (!r) return dia;
      dias.push_back(std::move(*r));
    }
    return CalculoDia(PROBAR(sumar_dias(dias)));
  });
}

Res<Nada> verificar_muestra(const std::filesystem::path& ruta, uint32_t nanos) {
  // Read once, before anything is marked. A month that loses its trust through a day checked below
  // is still compared in this run.
  const Confiables c = PROBAR(resumenes_confiables(ruta));
  if (!c.dias.empty()) {
    // The enclosing test for an empty list keeps the modulo from dividing by zero and the
    // subtraction from wrapping. With 5 days and nanos 7, k is 2 and ultimo is 4, so the third day
    // is checked and then the fifth.
    const std::size_t ultimo = c.dias.size() - 1, k = nanos % c.dias.size();
    std::vector<std::size_t> muestra = {k};
    if (k != ultimo) muestra.push_back(ultimo);
    // A difference is not an error: the returned lines are dropped, since verificar has already
    // recorded them, and the loop goes on.
    for (const std::size_t i : muestra) PROBAR(verificar_dia(ruta, PROBAR(leer_dia(c.dias[i]))));
  }
  if (c.mes) PROBAR(verificar_mes(ruta, *c.mes));
  return Nada{};
}

Res<std::optional<ResumenCalculado>> leer_resumen_guardado(nucleo::ConexionBd& c, std::string_view tabla,
                                                           std::string_view columna, std::string_view clave) {
  const auto totales = PROBAR(filas_de(
      c, "SELECT cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, movimientos FROM ", tabla, "",
      columna, clave));
  // The main row decides whether the period exists; detail rows without it are not looked at.
  if (totales.empty()) return std::optional<ResumenCalculado>{};
  ResumenCalculado r;
  for (std::size_t i = 0; i < r.totales.size(); ++i) r.totales[i] = entero_o_cero(totales.front(), i);
  // Cells are read by position: 0 to 2 form the key and 3 to 6 the values, so the SELECT list and
  // the initializer must change together.
  for (const auto& f : PROBAR(filas_de(c, "SELECT id_producto, vendido_por, id_turno, lineas, base, ing, cos_cent FROM ",
                                       tabla, "_plato", columna, clave)))
    PROBAR(r.sumar_plato({entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1)), entero_o_cero(f, 2),
                          {entero_o_cero(f, 3), entero_o_cero(f, 4), entero_o_cero(f, 5), entero_o_cero(f, 6)}}));
  for (const auto& f :
       PROBAR(filas_de(c, "SELECT id_producto, ult_fecha, ult_id, ult_desc FROM ", tabla, "_nombre", columna, clave))) {
    // A NULL description stays none instead of becoming an empty text, so the comparison can tell
    // the two apart.
    const std::string* desc = celda_en(f, 3).si_texto();
    r.tomar_nombre({entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1)), entero_o_cero(f, 2),
                    desc ? std::optional<std::string>(*desc) : std::nullopt});
  }
  for (const auto& f : PROBAR(filas_de(c, "SELECT id_turno, cobros, total_cent FROM ", tabla, "_turno", columna, clave)))
    PROBAR(r.sumar_turno({entero_o_cero(f, 0), {entero_o_cero(f, 1), entero_o_cero(f, 2)}}));
  for (const auto& f :
       PROBAR(filas_de(c, "SELECT id_ingrediente, tipo, n, base FROM ", tabla, "_mov", columna, clave)))
    PROBAR(r.sumar_mov({entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1)), {entero_o_cero(f, 2), entero_o_cero(f, 3)}}));
  return std::optional<ResumenCalculado>(std::move(r));
}

// The first sum that fails ends the whole month with its error. The order of the days matters for
// names, because on a tie the one already taken stays.
Res<ResumenCalculado> sumar_dias(const std::vector<ResumenCalculado>& dias) {
  ResumenCalculado mes;
  for (const auto& d : dias) {
    for (std::size_t i = 0; i < mes.totales.size(); ++i) PROBAR(sumar_a(mes.totales[i], d.totales[i]));
    for (const auto& p : d.plato) PROBAR(mes.sumar_plato(p));
    for (const auto& n : d.nombre) mes.tomar_nombre(n);
    for (const auto& t : d.turno) PROBAR(mes.sumar_turno(t));
    for (const auto& m : d.mov) PROBAR(mes.sumar_mov(m));
  }
  return mes;
}

std::vector<std::string> comparar_resumenes(const ResumenCalculado& guardado, const ResumenCalculado& ventas) {
  using R = ResumenCalculado;
  std::vector<std::string> lineas;
  // The totals are compared as a whole, so one differing number prints all seven on both sides.
  if (guardado.totales != ventas.totales)
    lineas.push_back("totales: guardado " + texto_de_totales(guardado.totales) + " / ventas " +
                     texto_de_totales(ventas.totales));
  const auto repr = [](const std::string& t) { return puro::pyrepr::repr_texto(t); };
  comparar_grupo(
      lineas, "plato", guardado.plato, ventas.plato,
      [&](const R::Plato& p) {
        return tupla({std::to_string(p.id_producto), repr(p.vendido_por), std::to_string(p.id_turno)});
      },
      [](const R::Plato& p) { return lista(p.valores); });
  comparar_grupo(
      lineas, "nombre", guardado.nombre, ventas.nombre, [](const R::Nombre& n) { return std::to_string(n.id_producto); },
      [&](const R::Nombre& n) {
        // A missing description prints as None without quotes, while a description that reads None
        // prints as 'None', so they still differ as text.
        return tupla({repr(n.ult_fecha), std::to_string(n.ult_id), n.ult_desc ? repr(*n.ult_desc) : "None"});
      });
  comparar_grupo(
      lineas, "turno", guardado.turno, ventas.turno, [](const R::Turno& t) { return std::to_string(t.id_turno); },
      [](const R::Turno& t) { return lista(t.valores); });
  comparar_grupo(
      lineas, "mov", guardado.mov, ventas.mov,
      [&](const R::Mov& m) { return tupla({std::to_string(m.id_ingrediente), repr(m.tipo)}); },
      [](const R::Mov& m) { return lista(m.valores); });
  return lineas;
}

std::string texto_de_totales(const std::array<int64_t, 7>& totales) {
  std::string t = "{";
  for (std::size_t i = 0; i < totales.size(); ++i)
    t += (i ? ", '" : "'") + std::string(kTotales[i]) + "': " + std::to_string(totales[i]);
  return t + "}";
}

Res<Nada> marcar_desconfiado(nucleo::ConexionBd& conexion, std::string_view periodo, std::string_view tabla,
                             std::string_view detalle) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(conexion));
  // Cut by characters, not bytes, so a multibyte character is not split at the end of the notice.
  const std::array<ValorSql, 2> aviso = {ValorSql::texto(std::string(periodo)),
                                         ValorSql::texto(std::string(puro::pytexto::prefijo_caracteres(detalle, 2000)))};
  PROBAR(py::ejecutar_escritura(*c, "INSERT INTO resumen_avisos (periodo, detalle) VALUES (?, ?)", aviso));
  const std::array<ValorSql, 1> clave = {ValorSql::texto(std::string(periodo))};
  constexpr std::string_view kMarcarMes = "UPDATE resumen_mes SET desconfiado = 1 WHERE mes = ?";
  // Anything but "resumen_dia" is handled as a month, which is why the caller must pass one of the
  // two tables.
  if (tabla != "resumen_dia") {
    PROBAR(py::ejecutar_escritura(*c, kMarcarMes, clave));
    return Nada{};
  }
  PROBAR(py::ejecutar_escritura(*c, "UPDATE resumen_dia SET desconfiado = 1 WHERE dia = ?", clave));
  // The month is the first seven characters of the day: "2024-05-10" gives "2024-05". If that
  // month has no row, the UPDATE changes nothing and is no error.
  const std::array<ValorSql, 1> mes = {ValorSql::texto(std::string(periodo.substr(0, 7)))};
  PROBAR(py::ejecutar_escritura(*c, kMarcarMes, mes));
  return Nada{};
}

}  // namespace caja::precalculo
