/*
 * Turns the printer part of a request body into values ready to store, stopping at the first one
 * that breaks a rule. campos_de_impresora picks the seven known keys in a fixed order, passes four
 * of them through validar_impresora and rewrites the others in place through the pointers
 * buscar_campo gives. A key absent from the body stays absent from the result, except puerto,
 * which an ip brings in.
 */
#include "nucleo/impresora_campos.h"

#include <cmath>


#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "puro/pytexto.h"

namespace nucleo::impresora_campos {

using puro::ValorPy;

puro::Resultado<puro::DictPy, ErrorNegocio> validar_impresora(const puro::DictPy& cuerpo) {
  puro::DictPy r;
  if (const ValorPy* v = puro::buscar_en_dict(cuerpo, "tipo")) {
    const std::string* t = v->como_str();
    if (!t || (*t != "red" && *t != "usb"))
      return puro::falla(ErrorNegocio::Valor("El tipo de impresora tiene que ser 'red' o 'usb'"));
    r.push_back({"tipo", *v});
  }
  if (const ValorPy* v = puro::buscar_en_dict(cuerpo, "nombre_windows")) {
    if (v->es(ValorPy::Tipo::None)) {
      r.push_back({"nombre_windows", ValorPy::None()});
    } else if (const std::string* t = v->como_str()) {
      const std::string_view limpio = puro::pytexto::strip(*t);
      r.push_back({"nombre_windows", limpio.empty() ? ValorPy::None() : ValorPy::Str(std::string(limpio))});
    } else {
      return puro::falla(ErrorNegocio::Valor("El nombre de la impresora de Windows tiene que ser un texto"));
    }
  }
  if (const ValorPy* v = puro::buscar_en_dict(cuerpo, "ancho_mm")) {
    // Refused ahead of the number checks and as Interno, with the text Python gives for an
    // unhashable dict key: [80] names 'list'.
    if (v->como_lista() || v->como_dict()) {
      const std::string t = puro::nombre_tipo(*v);
      return puro::falla(ErrorNegocio::Interno("TypeError: cannot use '" + t + "' as a dict key (unhashable type: '" +
                                               t + "')"));
    }
    // 0 stands for "no accepted width". The casts run only after an exact match, so 58.5, NaN or a
    // huge integer never reaches them and leaves the 0 that is refused below.
    int ancho = 0;
    if (const puro::Entero* n = v->como_int()) {
      if (*n == 58 || *n == 80) ancho = static_cast<int>(*n);
    } else if (const double* x = v->como_float()) {
      if (*x == 58.0 || *x == 80.0) ancho = static_cast<int>(*x);
    }
    if (ancho == 0) return puro::falla(ErrorNegocio::Valor("El ancho del papel tiene que ser 58 u 80 mm"));
    r.push_back({"ancho_mm", ValorPy::Int(ancho)});
  }
  if (const ValorPy* v = puro::buscar_en_dict(cuerpo, "sin_tildes")) {
    const bool* b = v->como_bool();
    if (!b) return puro::falla(ErrorNegocio::Valor("'Imprimir sin tildes' tiene que ser verdadero o falso"));
    r.push_back({"sin_tildes", ValorPy::Int(*b ? 1 : 0)});
  }
  return r;
}

namespace {

// (x or '').strip(), an empty result stored as null.
puro::Resultado<puro::Nada, ErrorNegocio> limpiar_texto(ValorPy* v) {
  // No pointer means the key did not come, which is no error.
  if (!v) return puro::Nada{};
  std::string t = PROBAR(py::texto_limpio(v));
  *v = t.empty() ? ValorPy::None() : ValorPy::Str(std::move(t));
  return puro::Nada{};
}

}  // namespace

puro::Resultado<CamposCuerpo, ErrorNegocio> campos_de_impresora(const puro::DictPy& cuerpo) {
  CamposCuerpo campos;
  for (const char* clave : {"nombre_impresora", "ip", "puerto"})
    if (const ValorPy* v = puro::buscar_en_dict(cuerpo, clave)) campos.emplace_back(clave, *v);
  puro::DictPy de_tipo;
  for (const char* clave : {"tipo", "nombre_windows", "ancho_mm", "sin_tildes"})
    if (const ValorPy* v = puro::buscar_en_dict(cuerpo, clave)) de_tipo.push_back({clave, *v});
  // Presence counts, not content: {"ip": null} passes here and ends as ip null and puerto null.
  if (campos.empty() && de_tipo.empty()) return puro::falla(ErrorNegocio::Valor("Nada para configurar"));

  // Runs before the texts and the port are looked at, so a wrong tipo is reported ahead of a wrong
  // puerto.
  for (auto& e : PROBAR(validar_impresora(de_tipo))) campos.emplace_back(std::move(e.clave), std::move(e.valor));
  PROBAR(limpiar_texto(buscar_campo(campos, "nombre_impresora")));
  if (ValorPy* ip = buscar_campo(campos, "ip")) {
    PROBAR(limpiar_texto(ip));
    // Taken before campos grows, since emplace_back may move the entries that ip points into.
    const bool con_ip = ip->como_str() != nullptr;
    if (!buscar_campo(campos, "puerto")) campos.emplace_back("puerto", con_ip ? ValorPy::Int(9100) : ValorPy::None());
  }
  // A puerto sent as null stays null even beside an address: the key is present, so the 9100 above
  // was not added.
  if (ValorPy* puerto = buscar_campo(campos, "puerto"); puerto && !puerto->es(ValorPy::Tipo::None)) {
    auto n = a_entero(*puerto, "El puerto");
    if (!n) return puro::falla(ErrorNegocio::Valor(std::move(n).error()));
    *puerto = ValorPy::Int(*n);
  }
  return campos;
}

}  // namespace nucleo::impresora_campos
