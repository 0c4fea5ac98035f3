/*
 * Derives a session's title, table, kind and opening channel from row cells or request values,
 * without touching the database. Title and table both hang on one test of the kind cell, so they
 * can't disagree about whether an account has a table. The title has to be built before the
 * channel column is dropped.
 */
#include "caja/mesas/titulos.h"

#include <algorithm>

#include "caja/py/filas.h"
#include "nucleo/entrada.h"
#include "puro/mayusculas.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;

namespace {

// Exact, lower-case match. A missing, NULL or non-text kind counts as a table.
bool es_llevar(const FilaPy& fila) {
  const ValorSql& tipo = fila.celda("tipo");
  return tipo.si_texto() && *tipo.si_texto() == "llevar";
}

}  // namespace

std::string titulo_de_sesion(const FilaPy& fila) {
  if (!es_llevar(fila)) return "Mesa " + py::celda_a_str(fila.celda("mesa"));
  std::string titulo = py::celda_a_str(fila.celda("canal_del_titulo"));
  const ValorSql& numero = fila.celda("numero_cuenta");
  // Only NULL hides the number: a 0 would still print as "#0".
  if (numero.tipo() != ValorSql::Tipo::Null) titulo += " #" + py::celda_a_str(numero);
  return titulo;
}

std::optional<std::string> mesa_de_fila(const FilaPy& fila) {
  if (es_llevar(fila)) return std::nullopt;
  return py::celda_a_str(fila.celda("mesa"));
}

std::string tipo_por_texto_mesa(std::string_view mesa) {
  // Spaces are not trimmed, so " LLEVAR" is taken as a table's name.
  return puro::mayusculas::a_mayusculas(mesa) == "LLEVAR" ? "llevar" : "mesa";
}

puro::Resultado<std::optional<std::string>, ErrorNegocio> mesa_segun_tipo(std::string_view mesa, std::string_view tipo) {
  if (tipo == "llevar") return std::optional<std::string>();
  if (tipo == "mesa") return std::optional<std::string>(std::string(mesa));
  return puro::falla(ErrorNegocio::Valor("tipo debe ser 'mesa' o 'llevar'"));
}

puro::Resultado<puro::ValorPy, ErrorNegocio> canal_de_apertura(const std::optional<std::string>& mesa,
                                                               const puro::ValorPy* canal) {
  if (!canal) return puro::ValorPy::Int(1);
  // Must come before the integer check, so that an account without table passes on even a value
  // that is no integer.
  if (!mesa) return *canal;
  auto id = nucleo::a_entero(*canal, "El canal");
  if (!id) return puro::falla(ErrorNegocio::Valor(std::move(id).error()));
  if (*id != 1)
    return puro::falla(ErrorNegocio::Valor("Una mesa es del canal «Salón»: el canal se elige en una cuenta sin mesa"));
  // Hands back the value as received, not the converted id.
  return *canal;
}

FilaPy quitar_canal_del_titulo(FilaPy fila) {
  // After this a takeaway row can no longer be titled: "Delivery #3" would read "None #3".
  std::erase_if(fila.entradas, [](const auto& p) { return p.first == "canal_del_titulo"; });
  return fila;
}

}  // namespace caja::mesas
