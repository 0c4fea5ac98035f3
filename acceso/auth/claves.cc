/*
 * Derives password hashes, verifies a password against a stored hash and applies the strength rule
 * to new ones. Verification repeats the derivation with the stored salt and compares the results.
 * The rule reads the text once by code point, and validar_clave turns a refusal into the message.
 */
#include "acceso/auth/claves.h"

#include "acceso/unicode_tablas.h"
#include "puro/pytexto.h"

namespace acceso::auth {

cripto::Digesto derivar_clave(std::span<const unsigned char> clave, std::span<const unsigned char> sal) {
  return cripto::pbkdf2_sha256(clave, sal, kIteracionesClave);
}

bool verificar_clave(std::span<const unsigned char> clave, std::span<const unsigned char> sal,
                     std::span<const unsigned char> guardado) {
  const cripto::Digesto derivado = derivar_clave(clave, sal);
  return cripto::iguales_en_tiempo_constante(derivado, guardado);
}

bool regla_clave_fuerte(std::string_view clave) {
  using puro::pytexto_tablas::en_rangos;
  std::size_t caracteres = 0;
  bool letra = false, digito = false, mayuscula = false;
  // Counts code points, not bytes: "áéíóA1" is ten bytes but six characters.
  for (std::size_t i = 0; i < clave.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(clave, i);
    i += c.largo;
    ++caracteres;
    // An undecodable piece counts towards the length but meets no other requirement. The index has
    // already moved on, so skipping here cannot loop forever.
    if (!c.valido) continue;
    letra = letra || en_rangos(unicode_tablas::alfabeticos(), c.punto);
    digito = digito || (c.punto >= U'0' && c.punto <= U'9');
    mayuscula = mayuscula || en_rangos(unicode_tablas::mayusculas_propiedad(), c.punto);
  }
  return caracteres >= kMinimoCaracteresClave && letra && digito && mayuscula;
}

puro::ResultadoNada<std::string_view> validar_clave(std::string_view clave) {
  if (!regla_clave_fuerte(clave)) return puro::falla(kMensajeClaveDebil);
  return {};
}

}  // namespace acceso::auth
