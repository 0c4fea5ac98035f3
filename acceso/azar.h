// The one source of unpredictable values of the access subsystem (session
// tokens, salts, pairing codes and keys, recovery codes) and the text forms
// in which such values and digests travel. Nothing here keeps state.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"

namespace acceso::azar {

using Bytes = std::vector<unsigned char>;

// The operating system gave no random bytes. Operations stop on it as an
// internal failure with kTexto; no partly random value is ever returned.
struct SinAzar {
  static constexpr std::string_view kTexto = "el sistema operativo no dio bytes aleatorios";
  friend bool operator==(SinAzar, SinAzar) { return true; }
};

// n bytes of the system's cryptographic generator (plataforma::azar), read
// afresh with one request per value; n = 0 asks nothing.
puro::Resultado<Bytes, SinAzar> bytes_aleatorios(std::size_t n);

// The hexadecimal text of n fresh random bytes (2n characters).
puro::Resultado<std::string, SinAzar> token_hex(std::size_t n);

// n characters of the Crockford alphabet "0123456789ABCDEFGHJKMNPQRSTVWXYZ",
// each from the low five bits of its own random byte.
puro::Resultado<std::string, SinAzar> codigo_crockford(std::size_t n);

// Lower-case hexadecimal, two digits per byte, the high nibble first.
std::string a_hex(std::span<const unsigned char> bytes);

// Whether `texto` is a text a_hex gives for `bytes` bytes: exactly 2 × bytes
// lower-case hexadecimal digits.
bool es_hex_de(std::string_view texto, std::size_t bytes);

// Base64url (RFC 4648 section 5) without "=" padding.
std::string a_base64url(std::span<const unsigned char> bytes);

// The bytes of a hexadecimal text (digits of either case); none for an odd
// length or any other character.
std::optional<Bytes> desde_hex(std::string_view texto);

// A code as a person typed it, in the form codes are compared: without
// White_Space characters and "-", every other character replaced by its full
// upper-case mapping ("ß" becomes "SS"). No other folding: a typed O stays
// a letter.
std::string normalizar_codigo(std::string_view texto);

// Whether `hex` (either case) is the HMAC-SHA256 of `mensaje` under `clave`,
// compared in constant time.
bool verificar_hmac_hex(std::span<const unsigned char> clave, std::span<const unsigned char> mensaje,
                        std::string_view hex);

// Unicode's White_Space property (25 code points), which codes drop.
bool es_espacio_unicode(char32_t c);

}  // namespace acceso::azar
