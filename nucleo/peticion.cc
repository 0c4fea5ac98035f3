/*
 * Reads a request's placeholders, headers and body for a handler. The integer reader starts from
 * the text reader, so both take the first placeholder of a name. Failures of the integer and body
 * readers come back as an ErrorNegocio in the result.
 */
#include "nucleo/peticion.h"

#include "nucleo/entrada/campos.h"

namespace nucleo {

std::optional<std::string_view> arg_texto(const PeticionHttp& p, std::string_view nombre) {
  // The view returned points into p.parametros, so it must not outlive the request.
  for (const auto& [clave, valor] : p.parametros) {
    if (clave == nombre) return std::string_view(valor);
  }
  return std::nullopt;
}

std::optional<std::string_view> PeticionHttp::cabecera(std::string_view nombre) const {
  if (!cabeceras) return std::nullopt;
  auto v = cabeceras->valor(nombre);
  if (!v || !es_ascii_visible(*v)) return std::nullopt;
  return v;
}

puro::Resultado<int64_t, ErrorNegocio> arg_entero(const PeticionHttp& p, std::string_view nombre) {
  auto texto = arg_texto(p, nombre);
  if (!texto) return puro::falla(ErrorNegocio::Interno("sin el argumento " + std::string(nombre)));
  std::string_view t = *texto;
  bool negativo = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negativo = t[0] == '-';
    t.remove_prefix(1);
  }
  // Catches a bare sign as well as empty text; otherwise "-" would skip the loop and read as 0.
  if (t.empty()) return puro::falla(ErrorNegocio::FueraDeRango());
  // Accumulated towards the sign's side, so the most negative value fits.
  int64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return puro::falla(ErrorNegocio::FueraDeRango());
    int d = c - '0';
    // For "-12", n goes from 0 to -1 and then to -1 * 10 - 2 = -12.
    if (__builtin_mul_overflow(n, 10, &n) ||
        (negativo ? __builtin_sub_overflow(n, d, &n) : __builtin_add_overflow(n, d, &n))) {
      return puro::falla(ErrorNegocio::FueraDeRango());
    }
  }
  return n;
}

puro::Resultado<puro::ValorPy, ErrorNegocio> cuerpo_del_pedido(const PeticionHttp& p) {
  std::optional<std::string_view> tipo;
  if (p.tipo_contenido) tipo = *p.tipo_contenido;
  auto r = entrada::cuerpo_objeto_json(tipo, p.cuerpo);
  if (!r) return puro::falla(ErrorNegocio::Valor(std::move(r).error()));
  return std::move(r).valor();
}

}  // namespace nucleo
