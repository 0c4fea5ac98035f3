/*
 * Shapes rows already read from the database into the lists that the answers carry, without
 * querying anything itself. Rows come in by value and are moved through; what depends on other
 * modules, such as titles or free-table cards, arrives as a function from the caller. Cells are
 * found by name in most methods and by position in a few, where the column order of the query
 * matters. Only the last two methods can fail.
 */
#include "caja/formas.h"

#include <algorithm>

#include "caja/errores.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "puro/cantidades.h"

namespace caja::formas {

namespace {

// Removes the first pair so named, when there is one.
void quitar(FilaPy& fila, std::string_view columna) {
  auto it = std::find_if(fila.entradas.begin(), fila.entradas.end(), [&](const auto& p) { return p.first == columna; });
  if (it != fila.entradas.end()) fila.entradas.erase(it);
}

const ValorSql& columna(const FilaPy& fila, size_t n) {
  // Stands in for a column that the row does not have. It is created once and never destroyed, so
  // the reference handed out stays valid until the process ends.
  static const ValorSql* nulo = new ValorSql;
  return n < fila.entradas.size() ? fila.entradas[n].second : *nulo;
}

// A null or any other cell that is not an integer counts as 0, so callers can't tell it from a
// real 0.
int64_t entero_de(const ValorSql& c) { return c.si_entero() ? *c.si_entero() : 0; }

ValorRespuesta::Lista a_dicts(std::vector<FilaPy> filas) {
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  for (FilaPy& f : filas) r.push_back(py::fila_a_valor_respuesta(std::move(f)));
  return r;
}

}  // namespace

// The list of tables decides the order and the length of the result. With tables 1, 2 and 3 and
// only 2 open, the answer is free, open, free. An open card whose table is not in the list is left
// out, and if a table has two the first one wins.
ValorRespuesta::Lista tarjetas_del_tablero(const std::vector<std::string>& mesas,
                                           const std::vector<std::pair<std::string, ValorRespuesta>>& abiertas,
                                           const std::function<ValorRespuesta(std::string_view mesa)>& tarjeta_libre) {
  ValorRespuesta::Lista r;
  r.reserve(mesas.size());
  for (const std::string& mesa : mesas) {
    auto it = std::find_if(abiertas.begin(), abiertas.end(), [&](const auto& p) { return p.first == mesa; });
    r.push_back(it != abiertas.end() ? it->second : tarjeta_libre(mesa));
  }
  return r;
}

// Only a null table gets the label; an empty text stays as it is.
ValorRespuesta::Lista filas_por_mesa(std::vector<FilaPy> filas) {
  for (FilaPy& f : filas)
    if (f.celda("mesa").tipo() == ValorSql::Tipo::Null) f.poner("mesa", ValorSql::texto("Sin mesa"));
  return a_dicts(std::move(filas));
}

// The test is on id_usuario but the label goes into usuario, so a row that has a person whose name
// is null keeps that null.
ValorRespuesta::Lista filas_por_persona(std::vector<FilaPy> filas) {
  for (FilaPy& f : filas)
    if (f.celda("id_usuario").tipo() == ValorSql::Tipo::Null) f.poner("usuario", ValorSql::texto("Sin persona asignada"));
  return a_dicts(std::move(filas));
}

ValorRespuesta::Lista cancelaciones_pendientes(std::vector<FilaPy> filas,
                                               const std::function<std::string(const FilaPy&)>& titulo_de_sesion,
                                               const std::function<ValorRespuesta(FilaPy)>& fila_cancelacion) {
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  for (FilaPy& f : filas) {
    // Taken first, from the complete row: the next steps strip columns that the title function
    // could then no longer see.
    std::string titulo = titulo_de_sesion(f);
    f = mesas::quitar_canal_del_titulo(std::move(f));
    for (std::string_view c : {"tipo", "numero_cuenta"}) quitar(f, c);
    ValorRespuesta v = fila_cancelacion(std::move(f));
    // The title is added after fila_cancelacion has built its value, so it is the last key. A
    // value that is not a dict passes through without it.
    if (auto* d = v.si_dict()) d->push_back({"etiqueta", ValorRespuesta::texto(std::move(titulo))});
    r.push_back(std::move(v));
  }
  return r;
}

std::vector<std::pair<ValorRespuesta, int64_t>> filas_del_cierre(std::vector<FilaPy> filas,
                                                                 const std::function<FilaPy(FilaPy)>& poner_titulo_a_sesion) {
  std::vector<std::pair<ValorRespuesta, int64_t>> r;
  r.reserve(filas.size());
  for (FilaPy& f : filas) {
    FilaPy con_titulo = poner_titulo_a_sesion(std::move(f));
    // The amount has to be read before the row is moved into the answer on the next line. It
    // travels beside the value, so the caller can add it up without looking inside.
    const int64_t monto = entero_de(con_titulo.celda("monto"));
    r.emplace_back(py::fila_a_valor_respuesta(std::move(con_titulo)), monto);
  }
  return r;
}

ValorRespuesta::Lista comandas_con_lineas(std::vector<std::pair<ValorRespuesta, ValorRespuesta::Lista>> comandas) {
  ValorRespuesta::Lista r;
  r.reserve(comandas.size());
  for (auto& [cabeza, lineas] : comandas) {
    // The lines become the last key of the header. If the header is not a dict they are dropped.
    if (auto* d = cabeza.si_dict()) d->push_back({"lineas", ValorRespuesta::lista(std::move(lineas))});
    r.push_back(std::move(cabeza));
  }
  return r;
}

ValorRespuesta::Lista tickets_con_lineas(std::vector<std::pair<ValorRespuesta, ValorRespuesta::Lista>> tickets) {
  ValorRespuesta::Lista r;
  r.reserve(tickets.size());
  for (auto& [ticket, lineas] : tickets) {
    if (auto* d = ticket.si_dict()) {
      // A ticket may already carry "lineas": its value is then replaced where it stands, which
      // keeps the key order and avoids a duplicate. Only a ticket without the key gets it at the
      // end.
      auto it = std::find_if(d->begin(), d->end(), [](const auto& e) { return e.clave == "lineas"; });
      if (it != d->end())
        it->valor = ValorRespuesta::lista(std::move(lineas));
      else
        d->push_back({"lineas", ValorRespuesta::lista(std::move(lineas))});
    }
    r.push_back(std::move(ticket));
  }
  return r;
}

// The name stays a database cell, so a null name is still null for the caller, while an id that is
// not an integer becomes 0.
std::vector<std::pair<int64_t, ValorSql>> ids_y_nombres(std::vector<FilaPy> filas) {
  std::vector<std::pair<int64_t, ValorSql>> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas) r.emplace_back(entero_de(f.celda("id")), f.celda("nombre"));
  return r;
}

std::vector<std::tuple<int64_t, ValorSql, std::string>> ids_nombres_y_unidades(std::vector<FilaPy> filas) {
  std::vector<std::tuple<int64_t, ValorSql, std::string>> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas)
    r.emplace_back(entero_de(f.celda("id")), f.celda("nombre"), py::celda_a_str(f.celda("unidad_medida")));
  return r;
}

// Reads by position, so the query must select the id first. A row with fewer columns does not
// fail: the missing ones come out as null, or as 0 for the id.
std::vector<std::tuple<int64_t, ValorSql, ValorSql>> tres_columnas(std::vector<FilaPy> filas) {
  std::vector<std::tuple<int64_t, ValorSql, ValorSql>> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas) r.emplace_back(entero_de(columna(f, 0)), columna(f, 1), columna(f, 2));
  return r;
}

// Differs from tres_columnas only in the second column, which is turned into text here and
// therefore can't be null for the caller.
std::vector<std::tuple<int64_t, std::string, ValorSql>> tres_columnas_con_texto(std::vector<FilaPy> filas) {
  std::vector<std::tuple<int64_t, std::string, ValorSql>> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas) r.emplace_back(entero_de(columna(f, 0)), py::celda_a_str(columna(f, 1)), columna(f, 2));
  return r;
}

// Keeps the order of the input and its repeated names; only the excluded ones go.
std::vector<std::string> nombres_fuera_de(const std::vector<std::string>& nombres, const std::set<std::string>& excluidos) {
  std::vector<std::string> r;
  for (const std::string& n : nombres)
    if (!excluidos.contains(n)) r.push_back(n);
  return r;
}

std::vector<FilaPy> sin_pares_descartados(std::vector<FilaPy> filas,
                                          const std::set<std::pair<std::string, std::string>>& descartados,
                                          const std::function<std::string(const ValorSql&)>& celda_a_texto) {
  // With nothing discarded the rows go back untouched, without turning a single cell into text.
  if (descartados.empty()) return filas;
  std::vector<FilaPy> r;
  // The first two columns are compared as text and in order: a discarded pair (3, 7) does not
  // remove a row that starts with 7, 3.
  for (FilaPy& f : filas)
    if (!descartados.contains({celda_a_texto(columna(f, 0)), celda_a_texto(columna(f, 1))})) r.push_back(std::move(f));
  return r;
}

puro::Resultado<std::vector<double>, nucleo::ErrorNegocio> razones(
    const std::vector<std::pair<puro::Entero, puro::Entero>>& registros) {
  std::vector<double> r;
  r.reserve(registros.size());
  // The first division that fails ends the method with its error, so a partial list is never
  // answered.
  for (const auto& [a, b] : registros) r.push_back(PROBAR(py::dividir_enteros_grandes(a, b)));
  return r;
}

puro::Resultado<std::vector<std::pair<int64_t, puro::fraccion::FraccionPy>>, nucleo::ErrorNegocio> cantidades_en_base(
    std::vector<std::pair<int64_t, puro::fraccion::FraccionPy>> registros, const std::map<int64_t, std::string>& unidades) {
  for (auto& [producto, cantidad] : registros) {
    const auto u = unidades.find(producto);
    // A product with no unit in the map keeps its quantity as it came; that is not an error,
    // unlike a unit name that is not recognised.
    if (u == unidades.end()) continue;
    auto unidad = puro::cantidades::buscar_unidad(u->second);
    if (!unidad) return puro::falla(convertir_error_cantidad(std::move(unidad).error()));
    // Multiplies exactly, as a fraction: with a factor of 1000, 3/2 becomes 1500. The records are
    // the method's own copy, so a failure halfway does not leave the caller with some converted
    // and some not.
    cantidad = puro::fraccion::por_entero(cantidad, puro::Entero((*unidad)->factor));
  }
  return registros;
}

}  // namespace caja::formas
