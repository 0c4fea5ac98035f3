/*
 * Hands cells and rows to the nucleo converters, splits exact numbers into integer or float
 * answers, and turns a finished answer value into a JSON document. That last step switches on the
 * value's type tag, which decides the accessor to dereference, and calls itself for the members of
 * lists and dicts.
 */
#include "caja/py/respuesta.h"

#include <cmath>

#include "nucleo/py/respuesta.h"

namespace caja::py {

ValorRespuesta celda_a_valor_respuesta(ValorSql celda) { return nucleo::valor_sql_a_py(std::move(celda)); }

ValorRespuesta fila_a_valor_respuesta(FilaPy fila) { return nucleo::py::fila_a_respuesta(std::move(fila)); }

ValorRespuesta numero_a_valor_respuesta(const NumeroExacto& n) {
  // A null como_int() means the number holds a float, so the next line dereferences como_float()
  // without a test.
  if (const puro::i128* i = n.como_int()) return ValorRespuesta::entero(puro::desde_i128(*i));
  return ValorRespuesta::calculado(*n.como_float());
}

std::string_view texto_float_no_finito(double x) {
  if (std::isnan(x)) return "NaN";
  // NaN has been ruled out above, so the sign alone tells the two infinities apart.
  return x > 0 ? "Infinity" : "-Infinity";
}

nlohmann::json valor_respuesta_a_json(const ValorRespuesta& v) {
  using T = ValorRespuesta::Tipo;
  switch (v.tipo()) {
    case T::Null: return nullptr;
    case T::Bool: return *v.si_bool();
    case T::Int: {
      // 9223372036854775807 still goes out as a number; 9223372036854775808 no longer fits and
      // becomes a string.
      if (auto n = puro::a_i64(*v.si_entero())) return *n;
      return v.si_entero()->str();
    }
    case T::Centesimos: return nucleo::float_de_exacto(v).value_or(0.0);
    case T::Racional: {
      auto x = nucleo::float_de_exacto(v);
      if (!x) return nullptr;
      return *x;
    }
    case T::Calculado: {
      double x = *v.si_calculado();
      if (!std::isfinite(x)) return nullptr;
      return x;
    }
    case T::Str: return *v.si_texto();
    case T::List: {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& e : *v.si_lista()) a.push_back(valor_respuesta_a_json(e));
      return a;
    }
    case T::Dict: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& e : *v.si_dict()) o[e.clave] = valor_respuesta_a_json(e.valor);
      return o;
    }
  }
  return nullptr;
}

}  // namespace caja::py
