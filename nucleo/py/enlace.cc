/*
 * Reduces a phone cell to digits with a country prefix and, independently, percent-encodes a text
 * through rutas.
 */
#include "nucleo/py/enlace.h"

#include "nucleo/py/filas.h"
#include "nucleo/rutas.h"
#include "puro/pytexto.h"

namespace nucleo::py {

puro::Resultado<std::string, ErrorNegocio> normalizar_telefono(const ValorSql& telefono) {
  const std::string* texto = telefono.si_texto();
  if (texto == nullptr) {
    const int64_t* n = telefono.si_entero();
    if (telefono.tipo() == ValorSql::Tipo::Null || (n != nullptr && *n == 0)) return std::string();
    // The "Integer(...)" form is made here because valor_sql_a_texto writes an integer bare.
    const std::string celda = n != nullptr ? "Integer(" + std::to_string(*n) + ")" : valor_sql_a_texto(telefono);
    return puro::falla(ErrorNegocio::Interno("TypeError: expected string or bytes-like object, got " + celda));
  }
  std::string digitos;
  for (std::size_t i = 0; i < texto->size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(*texto, i);
    if (puro::pytexto::valor_de_digito(c.punto)) digitos.append(*texto, i, c.largo);
    i += c.largo;
  }
  // The prefix is tested before the zero is dropped: "0981 123" becomes "0981123", then "981123",
  // then "595981123". Both tests match ASCII digits only.
  if (digitos.empty() || digitos.starts_with("595")) return digitos;
  if (digitos.front() == '0') digitos.erase(0, 1);
  return "595" + digitos;
}

std::string codificar_porciento(std::string_view texto) { return rutas::codificar_por_ciento(texto, "-._~/"); }

}  // namespace nucleo::py
