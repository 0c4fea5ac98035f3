/*
 * Writes the header value for a download: an ASCII name goes in directly, any other is walked
 * twice, once for the quoted fallback and once for the percent-encoded form.
 */
#include "nucleo/descarga.h"

#include <algorithm>

namespace nucleo {
namespace {

bool es_ascii(std::string_view t) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
  // the cast.
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The attr-char of RFC 5987 stay; every other byte is %XX.
bool se_deja(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string disposicion_de_descarga(std::string_view nombre) {
  if (es_ascii(nombre)) return "attachment; filename=" + std::string(nombre);
  std::string ascii;
  for (std::size_t i = 0; i < nombre.size(); ++i) {
    const auto c = static_cast<unsigned char>(nombre[i]);
    if (c < 0x80) {
      // A quote would end the quoted text and a backslash would escape what follows.
      ascii += c == '"' || c == '\\' || c < 0x20 || c == 0x7f ? '_' : static_cast<char>(c);
    } else if ((c & 0xC0) != 0x80) {
      ascii += '_';  // the lead byte of a character: its continuation bytes add nothing
    }
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string utf8;
  for (unsigned char c : nombre) {
    if (se_deja(c)) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += '%';
      // The high half comes first: 0xC3 gives "C3".
      utf8 += kHex[c >> 4];
      utf8 += kHex[c & 0xF];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + utf8;
}

}  // namespace nucleo
