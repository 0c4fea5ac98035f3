/*
 * Compares answer values, turns the exact kinds into floats and reduces a dict to one entry per
 * key.
 */
#include "nucleo/valor_respuesta.h"

#include <string_view>
#include <unordered_map>

#include "puro/numeros.h"

namespace nucleo {

// The variant compares kinds before contents, so the integer 1 differs from the float 1.0. Dicts
// must also agree in the order and repetition of their entries.
bool operator==(const ValorRespuesta& a, const ValorRespuesta& b) { return a.dato == b.dato; }

std::optional<double> float_de_exacto(const ValorRespuesta& v) {
  if (const auto* c = v.si_centesimos()) return puro::numeros::dividir_enteros_a_float(puro::Entero(c->n), 100);
  if (const auto* r = v.si_racional()) {
    // A denominator that is not positive is never divided by.
    if (r->den <= 0) return std::nullopt;
    return puro::numeros::dividir_enteros_a_float(r->num, r->den);
  }
  return std::nullopt;
}

std::vector<EntradaUnica> entradas_sin_repetir(const ValorRespuesta::Dict& d) {
  std::vector<EntradaUnica> r;
  r.reserve(d.size());
  // Answers are mostly small dicts: a scan beats hashing there.
  constexpr size_t kPocas = 12;
  if (d.size() <= kPocas) {
    for (const auto& e : d) {
      bool visto = false;
      for (auto& u : r) {
        if (*u.clave == e.clave) {
          // The entry keeps its place and takes the later value: a=1, b=2, a=3 gives a=3, b=2.
          u.valor = &e.valor;
          visto = true;
          break;
        }
      }
      if (!visto) r.push_back({&e.clave, &e.valor});
    }
    return r;
  }
  std::unordered_map<std::string_view, size_t> posicion;
  posicion.reserve(d.size());
  for (const auto& e : d) {
    // r.size() is the index the new entry is about to get. It stays right because r only grows at
    // its end.
    auto [it, nueva] = posicion.try_emplace(e.clave, r.size());
    if (nueva) {
      r.push_back({&e.clave, &e.valor});
    } else {
      r[it->second].valor = &e.valor;
    }
  }
  return r;
}

ValorRespuesta lista_de_textos(std::vector<std::string> textos) {
  ValorRespuesta::Lista l;
  l.reserve(textos.size());
  for (std::string& t : textos) l.push_back(ValorRespuesta::texto(std::move(t)));
  return ValorRespuesta::lista(std::move(l));
}

}  // namespace nucleo
