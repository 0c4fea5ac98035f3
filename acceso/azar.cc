/*
 * Draws random bytes from the platform source and turns bytes into text and back.
 * `bytes_aleatorios` is the only function that asks the source; the token and code makers go
 * through it and pass its failure on through `PROBAR`, so they format only complete values. The
 * checking side works the other way: `verificar_hmac_hex` decodes the text with `desde_hex` and
 * compares bytes.
 */
#include "acceso/azar.h"

#include <algorithm>

#include "acceso/cripto.h"
#include "plataforma/azar.h"
#include "puro/pytexto.h"
#include "puro/pytexto_tablas.h"

namespace acceso::azar {

puro::Resultado<Bytes, SinAzar> bytes_aleatorios(std::size_t n) {
  Bytes b(n, 0);
  // Returns before the source is asked, so zero bytes succeed even when the source is failing.
  if (n == 0) return b;
  if (!plataforma::azar::llenar(b)) {
    // Whatever the source wrote is not handed on, not even by accident.
    std::fill(b.begin(), b.end(), 0);
    return puro::falla(SinAzar{});
  }
  return b;
}

puro::Resultado<std::string, SinAzar> token_hex(std::size_t n) { return a_hex(PROBAR(bytes_aleatorios(n))); }

puro::Resultado<std::string, SinAzar> codigo_crockford(std::size_t n) {
  static constexpr char kAlfabeto[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  const Bytes b = PROBAR(bytes_aleatorios(n));
  std::string r;
  r.reserve(n);
  // The alphabet has 32 characters, so five bits reach each of them and nothing else, and every
  // character answers to 8 of the 256 byte values: no one is likelier. Byte 0x2A gives index 10,
  // "A".
  for (unsigned char x : b) r.push_back(kAlfabeto[x & 0x1F]);
  return r;
}

std::string a_hex(std::span<const unsigned char> bytes) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    r.push_back(kDigitos[b >> 4]);
    r.push_back(kDigitos[b & 0xF]);
  }
  return r;
}

// Stricter than `desde_hex`: capitals are refused, because `a_hex` never writes them.
bool es_hex_de(std::string_view texto, std::size_t bytes) {
  return texto.size() == 2 * bytes && std::all_of(texto.begin(), texto.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string a_base64url(std::span<const unsigned char> bytes) {
  static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string r;
  // Four characters per three bytes, rounded up: 32 bytes give 130 / 3 = 43.
  r.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form one 24-bit number, read as four groups of six bits from the top: "Man" is
    // 0x4D616E, groups 19, 22, 5, 46, "TWFu".
    const unsigned n = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) r.push_back(kAlfabeto[(n >> k) & 0x3F]);
  }
  const std::size_t resto = bytes.size() - i;
  if (resto > 0) {
    // One or two leftover bytes take the high end and the missing bits are zero. One byte gives
    // two characters, two give three: 0xFF yields groups 63 and 48, "_w".
    unsigned n = unsigned{bytes[i]} << 16;
    if (resto == 2) n |= unsigned{bytes[i + 1]} << 8;
    r.push_back(kAlfabeto[(n >> 18) & 0x3F]);
    r.push_back(kAlfabeto[(n >> 12) & 0x3F]);
    if (resto == 2) r.push_back(kAlfabeto[(n >> 6) & 0x3F]);
  }
  return r;
}

namespace {

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Bytes> desde_hex(std::string_view texto) {
  // Besides refusing odd lengths, this keeps `texto[i + 1]` inside the text in the loop.
  if (texto.size() % 2 != 0) return std::nullopt;
  Bytes r;
  r.reserve(texto.size() / 2);
  for (std::size_t i = 0; i < texto.size(); i += 2) {
    const int alto = valor_hex(texto[i]);
    const int bajo = valor_hex(texto[i + 1]);
    if (alto < 0 || bajo < 0) return std::nullopt;
    r.push_back(static_cast<unsigned char>(alto << 4 | bajo));
  }
  return r;
}

bool es_espacio_unicode(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string normalizar_codigo(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(texto, i);
    if (!c.valido) {
      r.append(texto.substr(i, c.largo));  // kept as it came: it matches nothing anyway
    } else if (c.punto != U'-' && !es_espacio_unicode(c.punto)) {
      // A character without a table entry is copied with its original bytes. A mapping may be
      // several characters long, so the result's length need not match the input's.
      if (auto m = puro::pytexto_tablas::buscar(puro::pytexto_tablas::mayusculas(), c.punto))
        r.append(*m);
      else
        r.append(texto.substr(i, c.largo));
    }
    i += c.largo;
  }
  return r;
}

bool verificar_hmac_hex(std::span<const unsigned char> clave, std::span<const unsigned char> mensaje,
                        std::string_view hex) {
  // 64 digits are the 32 bytes of a SHA-256 digest. Comparing decoded bytes makes the case of the
  // digits irrelevant.
  if (hex.size() != 64) return false;
  const std::optional<Bytes> dado = desde_hex(hex);
  if (!dado) return false;
  const cripto::Digesto esperado = cripto::hmac_sha256(clave, mensaje);
  return cripto::iguales_en_tiempo_constante(esperado, *dado);
}

}  // namespace acceso::azar
