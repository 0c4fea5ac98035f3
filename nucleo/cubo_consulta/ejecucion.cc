/*
 * Runs the cube's main query, its total query and the label queries on one connection, and shapes
 * the cells into the answer. ejecutar_consulta_cubo opens and closes the connection around
 * ejecutar, which does the reading. In a main row the dimension cells come first and the measure
 * cells follow, and the code relies on that order by index, so row widths are checked before use.
 * Measures are looked up by their position in columnas_medida, for rows and total alike. The first
 * failure ends the whole run with no partial answer.
 */
#include "nucleo/cubo_consulta/ejecucion.h"

#include <algorithm>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/fraccion.h"

namespace nucleo::cubo_consulta {

namespace {

// The cube's own rounding of an average: the quotient rounded down, plus
// one when twice the remainder reaches the denominator, so an exact half
// goes up also below zero (-6991/2 is -3495), where the amounts elsewhere
// (puro::cantidades::redondear_fraccion) round it away from zero.
puro::Entero redondear_mitad_hacia_arriba(const puro::fraccion::FraccionPy& f) {
  // Truncation goes toward zero, so a negative quotient is moved down one and its remainder made
  // non-negative. For -6991/2: quotient -3495 and remainder -1 become -3496 and 1, then 1 * 2 >= 2
  // brings it back to -3495. This needs a positive denominator.
  puro::Entero cociente, resto;
  puro::dividir_truncando(f.numerador, f.denominador, cociente, resto);
  if (resto.sign() < 0) {
    cociente -= 1;
    resto += f.denominador;
  }
  if (resto * 2 >= f.denominador) cociente += 1;
  return cociente;
}

// Closes nothing itself: every early return, those of PROBAR included, goes back to
// ejecutar_consulta_cubo, which closes the connection on both outcomes.
Res<EjecucionCubo> ejecutar(const Conexion& conexion, const SqlCubo& sql) {
  EjecucionCubo r;
  const std::size_t n_dimensiones = sql.dimensiones.size();
  const std::vector<FilaPy> filas = PROBAR(leer_filas(conexion, sql.principal, sql.parametros));
  r.filas.reserve(filas.size());
  std::vector<ValorSql> celdas;
  for (const FilaPy& fila : filas) {
    // The loops below and etiquetas_de_dimension index cells by position, so the width must be
    // exact. With 2 dimensions and 3 measure columns a row has 5 cells: 0 and 1 are dimensions, 2
    // to 4 measures.
    if (fila.entradas.size() != n_dimensiones + sql.columnas_medida.size())
      return puro::falla(ErrorNegocio::Interno("la consulta del cubo no dio las columnas pedidas"));
    celdas.clear();
    for (std::size_t i = n_dimensiones; i < fila.entradas.size(); ++i) celdas.push_back(fila.entradas[i].second);
    std::vector<ValorRespuesta> valores;
    valores.reserve(n_dimensiones + sql.medidas.size());
    for (std::size_t i = 0; i < n_dimensiones; ++i) valores.push_back(valor_sql_a_py(fila.entradas[i].second));
    for (ValorRespuesta& m : PROBAR(medidas_de_fila(sql.columnas_medida, sql.medidas, celdas)))
      valores.push_back(std::move(m));
    r.filas.push_back(std::move(valores));
  }

  // The total has its own query, with the same parameters and no dimension columns. It can't be
  // summed from the rows, because the average must be derived from the total's own importe and
  // tickets.
  const std::optional<FilaPy> total = PROBAR(leer_una_fila(conexion, sql.total, sql.parametros));
  if (!total || total->entradas.size() != sql.columnas_medida.size())
    return puro::falla(ErrorNegocio::Interno("la consulta del total del cubo no dio su fila"));
  celdas.clear();
  for (const auto& e : total->entradas) celdas.push_back(e.second);
  r.total = PROBAR(medidas_de_fila(sql.columnas_medida, sql.medidas, celdas));

  // mozo and quien_cobro share the users' names: each source is read once.
  std::vector<std::pair<std::string_view, NombresPorId>> leidas;
  // The index i serves twice: as the place in sql.dimensiones and as the column of that dimension
  // in filas.
  for (std::size_t i = 0; i < n_dimensiones; ++i) {
    const std::string_view fuente = dimension_cubo(sql.dimensiones[i])->etiquetas;
    if (fuente.empty()) continue;
    auto it = std::find_if(leidas.begin(), leidas.end(), [&](const auto& l) { return l.first == fuente; });
    if (it == leidas.end()) {
      leidas.emplace_back(fuente, nombres_por_id(PROBAR(leer_filas(conexion, fuente))));
      // emplace_back may move the vector's storage and so invalidate iterators; the new entry is
      // located again from the end.
      it = std::prev(leidas.end());
    }
    r.etiquetas.push_back({sql.dimensiones[i], PROBAR(etiquetas_de_dimension(filas, i, it->second))});
  }
  return r;
}

// Interno: the text, then the debug form of a cell of a kind not expected.
ErrorNegocio interno_de_celda(std::string_view texto, const ValorSql& celda) {
  return ErrorNegocio::Interno(std::string(texto) + celda_en_depuracion(celda));
}

// Names go through the same valor_sql_a_py conversion as the dimension cells. False means that the
// value could not be written as JSON.
bool escribir_nombre(std::string& destino, const ValorSql& nombre) {
  return escribir_json(destino, valor_sql_a_py(nombre));
}

}  // namespace

Res<EjecucionCubo> ejecutar_consulta_cubo(const std::filesystem::path& ruta_base, const SqlCubo& sql) {
  ConexionBd sesion = PROBAR(abrir_conexion(ruta_base));
  auto r = ejecutar(sesion.conexion, sql);
  // On failure the result of closing is dropped, so the caller gets the error that stopped the
  // run. On success a failed close replaces the answer.
  if (!r) {
    (void)cerrar_conexion(std::move(sesion), false);
    return r;
  }
  PROBAR(cerrar_conexion(std::move(sesion), true));
  return r;
}

Res<puro::Entero> suma_a_entero(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null: return puro::Entero(0);
    case ValorSql::Tipo::Int: return puro::Entero(*celda.si_entero());
    // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
    case ValorSql::Tipo::Real: return py::int_de_valor(puro::ValorPy::Float(*celda.si_real()));
    default: return puro::falla(interno_de_celda("suma no numérica: ", celda));
  }
}

// Stricter than suma_a_entero, as a REAL is refused here. An importe cell of 10.0 reads as 10 when
// requested itself, but fails as the numerator of ticket_promedio.
Res<puro::Entero> entero_de_celda(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null: return puro::Entero(0);
    case ValorSql::Tipo::Int: return puro::Entero(*celda.si_entero());
    default: return puro::falla(interno_de_celda("TypeError: Fraction de ", celda));
  }
}

Res<std::vector<ValorRespuesta>> medidas_de_fila(const std::vector<std::string>& columnas_medida,
                                                 const std::vector<std::string>& medidas,
                                                 std::span<const ValorSql> celdas) {
  std::vector<ValorRespuesta> valores;
  valores.reserve(medidas.size());
  // The output follows the order of medidas, while columnas_medida may hold columns that nobody
  // requested. When ticket_promedio is requested, importe and tickets must both be among those
  // columns.
  for (const std::string& m : medidas) {
    if (m != "ticket_promedio") {
      valores.push_back(ValorRespuesta::entero(PROBAR(suma_a_entero(celdas[posicion_de(columnas_medida, m)]))));
      continue;
    }
    const puro::Entero importe = PROBAR(entero_de_celda(celdas[posicion_de(columnas_medida, "importe")]));
    const puro::Entero tickets = PROBAR(entero_de_celda(celdas[posicion_de(columnas_medida, "tickets")]));
    // A NULL count reads as 0 too. With no tickets there is no average, so the value is null
    // rather than 0, and no fraction with a zero denominator is built.
    if (tickets.is_zero()) {
      valores.push_back(ValorRespuesta::nulo());
      continue;
    }
    const puro::fraccion::FraccionPy promedio = PROBAR(puro::fraccion::nueva(importe, tickets));
    // An importe of 7 over 2 tickets gives quotient 3 and remainder 1; 1 * 2 reaches 2, so the
    // result is 4.
    valores.push_back(ValorRespuesta::entero(redondear_mitad_hacia_arriba(promedio)));
  }
  return valores;
}

// Takes the rows by value so the names can be moved out. Rows with fewer than two cells, or with
// an id neither integer nor text, add nothing. Integer 5 and text "5" land in different maps and
// never match each other.
NombresPorId nombres_por_id(std::vector<FilaPy> filas) {
  NombresPorId nombres;
  for (FilaPy& f : filas) {
    if (f.entradas.size() < 2) continue;
    ValorSql& nombre = f.entradas[1].second;
    if (const int64_t* id = f.entradas[0].second.si_entero())
      nombres.enteros.insert_or_assign(*id, std::move(nombre));
    else if (const std::string* id = f.entradas[0].second.si_texto())
      nombres.textos.insert_or_assign(*id, std::move(nombre));
  }
  return nombres;
}

Res<std::string> etiquetas_de_dimension(std::span<const FilaPy> filas, std::size_t columna,
                                        const NombresPorId& nombres) {
  // The texts are views into the cells of filas, which must stay unchanged until the object is
  // written. Each row must have a cell at columna; ejecutar has checked the widths before calling.
  std::vector<int64_t> enteros;
  std::vector<std::string_view> textos;
  for (const FilaPy& f : filas) {
    const ValorSql& celda = f.entradas[columna].second;
    switch (celda.tipo()) {
      case ValorSql::Tipo::Null: break;
      case ValorSql::Tipo::Int: enteros.push_back(*celda.si_entero()); break;
      case ValorSql::Tipo::Text: textos.push_back(*celda.si_texto()); break;
      default: return puro::falla(interno_de_celda("clave de etiqueta no soportada: ", celda));
    }
  }
  // Keys of both kinds have no common order, so a mixed column is refused, with the message Python
  // gives when sorting such a list.
  if (!enteros.empty() && !textos.empty())
    return puro::falla(ErrorNegocio::Interno("TypeError: '<' not supported between instances of 'str' and 'int'"));
  // unique only drops equal neighbours, so the sort must come first; it also fixes the order of
  // the object's keys.
  std::sort(enteros.begin(), enteros.end());
  enteros.erase(std::unique(enteros.begin(), enteros.end()), enteros.end());
  std::sort(textos.begin(), textos.end());
  textos.erase(std::unique(textos.begin(), textos.end()), textos.end());

  static const ValorSql kSinNombre;
  std::string objeto = "{";
  // The object starts as "{", so a size above 1 means an entry is already there and a comma is
  // due. Column values 7, 3, 7 with a name only for 3, "Ana", give {"3":"Ana","7":null}.
  auto entrada = [&](std::string_view clave, const auto& mapa, const auto& id) {
    if (objeto.size() > 1) objeto += ',';
    escribir_texto_json(objeto, clave);
    objeto += ':';
    auto it = mapa.find(id);
    return escribir_nombre(objeto, it == mapa.end() ? kSinNombre : it->second);
  };
  // JSON keys are texts, so the integer is written in decimal, while the lookup still uses the
  // number.
  for (int64_t k : enteros)
    if (!entrada(std::to_string(k), nombres.enteros, k)) return puro::falla(ErrorNegocio::Interno("no finito"));
  for (std::string_view k : textos)
    if (!entrada(k, nombres.textos, std::string(k))) return puro::falla(ErrorNegocio::Interno("no finito"));
  objeto += '}';
  return objeto;
}

}  // namespace nucleo::cubo_consulta
