#include "nucleo/claves.h"

namespace nucleo {

namespace {
const ValorRespuesta kNulo;
}  // namespace

const ValorRespuesta* valor_en(const ValorRespuesta::Dict& d, std::string_view clave) {
  for (auto e = d.rbegin(); e != d.rend(); ++e)
    if (e->clave == clave) return &e->valor;
  return nullptr;
}

const ValorRespuesta& valor_de_clave(const ValorRespuesta::Dict& d, std::string_view clave) {
  const ValorRespuesta* v = valor_en(d, clave);
  return v ? *v : kNulo;
}

const ValorRespuesta& valor_de_clave(const ValorRespuesta& v, std::string_view clave) {
  const auto* d = v.si_dict();
  return d ? valor_de_clave(*d, clave) : kNulo;
}

const ValorRespuesta& valor_de_clave(const ValorRespuesta* v, std::string_view clave) {
  return v ? valor_de_clave(*v, clave) : kNulo;
}

}  // namespace nucleo
