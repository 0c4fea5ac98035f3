// Passwords: the derivation that turns a password and its salt into the
// stored hash, its verification, and the strength rule of new passwords.
// A password is the UTF-8 of the text exactly as it arrived: never trimmed,
// folded or normalised. Nothing here logs or keeps a password, key or salt.
#pragma once

#include <span>
#include <string_view>

#include "acceso/cripto.h"
#include "puro/resultado.h"

namespace acceso::auth {

// Not today's guidance, but usuarios stores no parameters: changing any of
// them would lock out every user of an existing pos.db or restored backup.
inline constexpr unsigned kIteracionesClave = 200'000;
inline constexpr std::size_t kLargoSal = 16;
inline constexpr std::size_t kMinimoCaracteresClave = 6;

inline constexpr std::string_view kMensajeClaveDebil =
    "La contraseña debe tener al menos 6 caracteres, con al menos una letra, un número y una mayúscula.";

// PBKDF2-HMAC-SHA256, 200,000 iterations, 32 bytes. Never fails.
cripto::Digesto derivar_clave(std::span<const unsigned char> clave, std::span<const unsigned char> sal);

// Whether `clave` derives with `sal` to `guardado`; a stored hash of any
// length but 32 never verifies.
bool verificar_clave(std::span<const unsigned char> clave, std::span<const unsigned char> sal,
                     std::span<const unsigned char> guardado);

// At least six characters (code points), one Alphabetic, one ASCII digit and
// one Uppercase; an upper-case letter counts as a letter too.
bool regla_clave_fuerte(std::string_view clave);

// kMensajeClaveDebil when the rule refuses the text, whatever part failed.
puro::ResultadoNada<std::string_view> validar_clave(std::string_view clave);

}  // namespace acceso::auth
