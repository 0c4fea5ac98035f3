/*
 * Answers a cube request in three steps: check the names, build the SQL, then run it and write the
 * JSON. The first two steps need no database, and PROBAR returns their error at once, which is why
 * a refused request never opens the file. The writer puts object keys in byte order, while the
 * lists of dimensions and measures keep the order of the request. Rows arrive as plain value lists
 * and are matched to their keys by position.
 */
#include "nucleo/cubo_consulta/cubo.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "nucleo/cubo_consulta/catalogo.h"
#include "nucleo/cubo_consulta/ejecucion.h"
#include "nucleo/cubo_consulta/sql.h"
#include "nucleo/json_respuesta.h"

namespace nucleo::cubo_consulta {

namespace {

// The fact is the one requested, and the name belongs to the other; the message proposes measures
// that the name can be crossed with.
ErrorNegocio error_de_cruce(std::string_view nombre, HechoCubo hecho) {
  const std::string n(nombre);
  if (hecho == HechoCubo::Pagos)
    return ErrorNegocio::Valor("«" + n + "» es de lo vendido y lo pedido es de lo cobrado (pagos). Un pago no es de un "
                               "renglón: cruzar «" + n + "» con los pagos inventaría un reparto. Pedí unidades, "
                               "importe, costo, margen o tickets.");
  return ErrorNegocio::Valor("«" + n + "» es de los pagos y lo pedido es de lo vendido. Una venta puede cobrarse con "
                             "varios medios y no se sabe qué renglón pagó cada uno: cruzar «" + n + "» con lo vendido "
                             "inventaría un reparto. Para el medio de pago pedí importe_cobrado o cobros.");
}

// The checks made on the names before any SQL is built; the dimensions as
// read.
Res<std::vector<std::string>> validar_nombres(const ConsultaCubo& consulta) {
  // The order of the checks decides which message a request with several faults gets. The list is
  // read first, so a repeated dimension is reported even when no measure was given.
  std::vector<std::string> dimensiones = PROBAR(lista_por_comas(consulta.dimensiones, "Las dimensiones"));
  if (consulta.medidas.empty()) return puro::falla(ErrorNegocio::Valor("Pedí al menos una medida"));
  for (const std::string& m : consulta.medidas)
    if (!medida_cubo(m)) return puro::falla(error_nombre_inexistente("La medida", m, nombres_de_medidas()));
  for (const std::string& d : dimensiones)
    if (!dimension_cubo(d))
      return puro::falla(error_nombre_inexistente("La dimensión", d, nombres_de_dimensiones()));
  // Counted after the names are known to exist: five dimensions with one misspelt report the
  // misspelt one.
  if (dimensiones.size() > 4) return puro::falla(ErrorNegocio::Valor("Se cruzan hasta 4 dimensiones a la vez"));
  for (const FiltroCubo& f : consulta.filtros)
    if (!dimension_cubo(f.nombre))
      return puro::falla(error_nombre_inexistente("El filtro", f.nombre, nombres_de_dimensiones()));
  // Both texts serve as the test and as the wording of the message. They may be built only now,
  // because medidas_del_hecho needs every measure to exist.
  const std::string vendidas = medidas_del_hecho(consulta.medidas, HechoCubo::Lineas);
  const std::string cobradas = medidas_del_hecho(consulta.medidas, HechoCubo::Pagos);
  if (!vendidas.empty() && !cobradas.empty())
    return puro::falla(ErrorNegocio::Valor(
        "No se mezclan medidas de lo vendido (" + vendidas + ") con medidas de lo cobrado (" + cobradas +
        "): una venta tiene varios renglones y puede tener varios pagos, y juntarlos repite la plata. Pedilas en dos "
        "consultas."));
  // There is at least one measure and the facts are not mixed, so an empty vendidas means that all
  // of them count payments.
  const HechoCubo hecho = vendidas.empty() ? HechoCubo::Pagos : HechoCubo::Lineas;
  for (const std::string& d : dimensiones)
    if (!se_cruza_con(*dimension_cubo(d), hecho)) return puro::falla(error_de_cruce(d, hecho));
  // A filter puts its dimension's SQL into the query too, so it has to fit the fact as a grouping
  // does.
  for (const FiltroCubo& f : consulta.filtros)
    if (!se_cruza_con(*dimension_cubo(f.nombre), hecho)) return puro::falla(error_de_cruce(f.nombre, hecho));
  return dimensiones;
}

// An object of the given keys and values, the keys in byte order. `orden`
// holds the positions of the keys in that order.
bool escribir_objeto(std::string& destino, const std::vector<std::string>& claves, const std::vector<std::size_t>& orden,
                     const std::vector<ValorRespuesta>& valores) {
  // Claves and valores run in parallel and orden must hold valid positions of both. On false the
  // text is left half written, so the caller has to drop it.
  destino += '{';
  for (std::size_t i = 0; i < orden.size(); ++i) {
    if (i) destino += ',';
    escribir_texto_json(destino, claves[orden[i]]);
    destino += ':';
    if (!escribir_json(destino, valores[orden[i]])) return false;
  }
  destino += '}';
  return true;
}

// Sorting positions instead of keys leaves the values where they are, and one order serves every
// row. The keys semana, plato give {1, 0}.
std::vector<std::size_t> orden_de_bytes(const std::vector<std::string>& claves) {
  std::vector<std::size_t> orden(claves.size());
  std::iota(orden.begin(), orden.end(), 0);
  std::sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return claves[a] < claves[b]; });
  return orden;
}

void escribir_lista(std::string& destino, const std::vector<std::string>& textos) {
  destino += '[';
  for (std::size_t i = 0; i < textos.size(); ++i) {
    if (i) destino += ',';
    escribir_texto_json(destino, textos[i]);
  }
  destino += ']';
}

// Takes the execution by value because its labels are sorted in place.
Res<std::string> escribir_respuesta(const SqlCubo& sql, EjecucionCubo ejecucion) {
  std::string texto = "{\"dimensiones\":";
  escribir_lista(texto, sql.dimensiones);

  const std::vector<std::size_t> orden_medidas = orden_de_bytes(sql.medidas);
  std::vector<ValorRespuesta> escalas;
  for (const std::string& m : sql.medidas) escalas.push_back(ValorRespuesta::texto(std::string(medida_cubo(m)->escala)));
  texto += ",\"escalas\":";
  (void)escribir_objeto(texto, sql.medidas, orden_medidas, escalas);

  // Label objects are keyed by dimension name and need the same byte order as the other objects.
  std::sort(ejecucion.etiquetas.begin(), ejecucion.etiquetas.end(),
            [](const EtiquetasCubo& a, const EtiquetasCubo& b) { return a.dimension < b.dimension; });
  texto += ",\"etiquetas\":{";
  for (std::size_t i = 0; i < ejecucion.etiquetas.size(); ++i) {
    if (i) texto += ',';
    escribir_texto_json(texto, ejecucion.etiquetas[i].dimension);
    texto += ':';
    // This is already JSON text, so it goes in as it is; escaping it would turn the object into a
    // string.
    texto += ejecucion.etiquetas[i].objeto;
  }
  texto += "},\"filas\":[";

  // Each row must hold its dimensions first and then its measures, both in request order, since
  // values are found by position alone.
  std::vector<std::string> claves_fila = sql.dimensiones;
  claves_fila.insert(claves_fila.end(), sql.medidas.begin(), sql.medidas.end());
  const std::vector<std::size_t> orden_fila = orden_de_bytes(claves_fila);
  for (std::size_t i = 0; i < ejecucion.filas.size(); ++i) {
    if (i) texto += ',';
    // One value that JSON cannot hold, such as an infinity, fails the whole answer instead of
    // leaving out its row.
    if (!escribir_objeto(texto, claves_fila, orden_fila, ejecucion.filas[i]))
      return puro::falla(ErrorNegocio::Interno("no finito"));
  }
  texto += "],\"hecho\":";
  escribir_texto_json(texto, nombre_de_hecho(sql.hecho));
  texto += ",\"medidas\":";
  escribir_lista(texto, sql.medidas);
  texto += ",\"total\":";
  (void)escribir_objeto(texto, sql.medidas, orden_medidas, ejecucion.total);
  texto += "}\n";
  return texto;
}

}  // namespace

Res<std::string> consultar_cubo(const std::filesystem::path& ruta_base, const ConsultaCubo& consulta) {
  std::vector<std::string> dimensiones = PROBAR(validar_nombres(consulta));
  const SqlCubo sql = PROBAR(sql_cubo(consulta, std::move(dimensiones)));
  return escribir_respuesta(sql, PROBAR(ejecutar_consulta_cubo(ruta_base, sql)));
}

}  // namespace nucleo::cubo_consulta
