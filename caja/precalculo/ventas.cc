#include "caja/precalculo/ventas.h"

#include <cstdio>
#include <sqlite3.h>

#include <array>
#include <set>

#include "caja/errores.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "nucleo/cubo_consulta/peticion.h"
#include "puro/tiempo_texto.h"

namespace caja::precalculo {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

int64_t entero_o_cero(const nucleo::FilaPy& fila, std::size_t i) {
  if (i >= fila.entradas.size()) return 0;
  const int64_t* n = fila.entradas[i].second.si_entero();
  return n ? *n : 0;
}

puro::fraccion::FraccionPy centesimos(int64_t n) { return *puro::fraccion::nueva(puro::Entero(n), puro::Entero(100)); }

std::string reemplazar_donde(std::string_view sql, const std::string& clausula) {
  std::string fuera;
  constexpr std::string_view kMarca = "{donde}";
  std::size_t desde = 0;
  for (std::size_t en; (en = sql.find(kMarca, desde)) != std::string_view::npos; desde = en + kMarca.size())
    fuera.append(sql.substr(desde, en - desde)).append(clausula);
  fuera.append(sql.substr(desde));
  return fuera;
}

}  // namespace

Res<bool> triggers_completos(nucleo::ConexionBd& conexion) {
  auto filas = py::consultar_todas_las_filas(
      conexion.conexion, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_resumen_%'", {});
  if (!filas) return puro::falla(filas.error());
  std::set<std::string> hay;
  for (const auto& f : *filas)
    if (!f.entradas.empty())
      if (const std::string* t = f.entradas[0].second.si_texto()) hay.insert(*t);
  for (std::string_view tabla : {"ventas", "detalle_ventas", "movimientos_inventario"})
    for (std::string_view op : {"ins", "upd", "del"})
      if (!hay.contains("trg_resumen_" + std::string(tabla) + "_" + std::string(op))) return false;
  return true;
}

Res<std::vector<nucleo::FilaPy>> consultar_por_claves(nucleo::ConexionBd& conexion,
                                                     const std::vector<std::string>& meses,
                                                     const std::vector<std::string>& dias, std::string_view sql_mes,
                                                     std::string_view sql_dia) {
  std::vector<nucleo::FilaPy> filas;
  const std::array<std::tuple<const std::vector<std::string>*, std::string_view, std::string_view>, 2> tandas = {
      {{&meses, sql_mes, "mes"}, {&dias, sql_dia, "dia"}}};
  for (const auto& [claves, sql, columna] : tandas) {
    for (std::size_t i = 0; i < claves->size(); i += kClavesPorConsulta) {
      const std::size_t n = std::min(kClavesPorConsulta, claves->size() - i);
      std::vector<ValorSql> parametros;
      for (std::size_t k = 0; k < n; ++k) parametros.push_back(ValorSql::texto((*claves)[i + k]));
      const std::string texto =
          reemplazar_donde(sql, std::string(columna) + " IN (" + py::marcadores_de_parametros(n) + ")");
      auto tanda = py::consultar_todas_las_filas(conexion.conexion, texto, parametros);
      if (!tanda) return puro::falla(tanda.error());
      for (auto& f : *tanda) filas.push_back(std::move(f));
    }
  }
  return filas;
}

std::string texto_mes(puro::tiempo::Fecha f) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d", f.anio, f.mes);
  return b;
}
std::string texto_dia(puro::tiempo::Fecha f) {
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f.anio, f.mes, f.dia);
  return b;
}

Res<std::map<puro::tiempo::Fecha, CobrosDia>> ventas_por_dia_resumidas(nucleo::ConexionBd& conexion,
                                                                      const std::vector<puro::tiempo::Fecha>& dias) {
  std::map<puro::tiempo::Fecha, CobrosDia> mapa;
  if (dias.empty()) return mapa;
  auto completos = triggers_completos(conexion);
  if (!completos) return puro::falla(completos.error());
  if (!*completos) return mapa;
  if (sqlite3_get_autocommit(conexion.conexion.db()) != 0)
    if (auto r = conexion.conexion.ejecutar_lote("BEGIN"); !r) return puro::falla(py::error_sql_a_negocio(std::move(r).error()));
  auto hoy = reloj::hoy_local();
  if (!hoy) return puro::falla(hoy.error());
  const std::string mes_actual = texto_mes(*hoy);
  std::vector<std::string> claves;
  for (const auto& d : dias)
    if (texto_mes(d) < mes_actual) claves.push_back(texto_dia(d));
  auto filas = consultar_por_claves(conexion, {}, claves, "",
                                    "SELECT dia, cobros, total_cent FROM resumen_dia WHERE {donde} AND desconfiado = 0");
  if (!filas) return puro::falla(filas.error());
  for (const auto& f : *filas) {
    const std::string texto = f.entradas.empty() ? "None" : py::celda_a_str(f.entradas[0].second);
    const auto fecha = nucleo::cubo_consulta::fecha_de_texto(texto, false);
    if (!fecha) return puro::falla(convertir_error_cantidad(puro::tiempo::error_no_coincide(texto, "%Y-%m-%d")));
    mapa[*fecha] = CobrosDia{entero_o_cero(f, 1), centesimos(entero_o_cero(f, 2))};
  }
  return mapa;
}

Res<py::NumeroExacto> fraccion_a_numero(const puro::fraccion::FraccionPy& suma, bool hay_filas, bool entera) {
  if (!hay_filas) return py::NumeroExacto::Int(0);
  if (entera && suma.denominador == 1) {
    const auto n = puro::a_i128(suma.numerador);
    if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
    return py::NumeroExacto::Int(*n);
  }
  auto x = py::dividir_enteros_grandes(suma.numerador, suma.denominador);
  if (!x) return puro::falla(x.error());
  return py::NumeroExacto::Float(*x);
}

}  // namespace caja::precalculo
