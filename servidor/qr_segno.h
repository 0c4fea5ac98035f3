// QR codes drawn as inline SVG for the administration pages (the tables'
// codes, the phone test) and the pairing code of a device.
//
// The matrix generator (qrcodegen) only does the arithmetic of the symbol:
// segment bits, Reed-Solomon, placement and masking. Mode, version, level
// and mask are chosen here by fixed rules, and the drawing is fixed to the
// character, so one text always gives one SVG text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servidor::qr_segno {

// A square of n × n modules, row after row, 1 dark and 0 light.
struct Matriz {
  int n = 0;
  std::vector<std::uint8_t> celdas;
  std::uint8_t en(int x, int y) const { return celdas[static_cast<std::size_t>(y) * n + x]; }
  bool operator==(const Matriz&) const = default;
};

enum class Modo { Numerico, Alfanumerico, Byte };
enum class Nivel { L, M, Q, H };

// ISO-8859-1 when every character is at most U+00FF, else the text's own
// UTF-8 bytes; never an ECI designator. Bytes that are not UTF-8 stay as
// they are.
std::vector<std::uint8_t> bytes_del_texto(std::string_view texto);

// Numeric for digits only, alphanumeric for the QR alphanumeric set (and
// for no bytes at all), else byte mode.
Modo modo_de(std::span<const std::uint8_t> bytes);

// The length in bits of the one data segment at that version (mode
// indicator, count field, data), or none when the count field cannot hold
// the length.
std::optional<int> bits_de_datos(std::span<const std::uint8_t> bytes, Modo modo, int version);

// Data capacity in bits of a version (1 to 40) at a level.
int capacidad_bits(int version, Nivel nivel);

// The masked symbol of the text: the first version whose level-L capacity
// holds the segment, the highest level that still holds it at that
// version, and the mask of the lowest penalty (the lower number on a tie).
// None when no version up to 40 holds the text.
struct Simbolo {
  int version = 0;
  Nivel nivel = Nivel::L;
  Modo modo = Modo::Byte;
  int mascara = 0;
  Matriz matriz;
};
std::optional<Simbolo> simbolo_qr(std::string_view texto);
std::optional<Matriz> matriz_qr(std::string_view texto);

// The generator's own symbol of the text at that level, without raising
// the level: its segments, the smallest version and its own mask. None
// when the text does not fit.
std::optional<Matriz> matriz_del_generador(std::string_view texto, Nivel nivel);

// A copy to score: the format information, the lone dark module and the
// version information blocks set light.
Matriz matriz_para_puntaje(const Matriz& m);

// The four penalty rules over the whole matrix.
int puntaje_mascara(const Matriz& m);
// Rule N3 over one row or column.
int puntaje_n3(std::span<const std::uint8_t> linea);

// Lower case; "#ffffff" and "#000000" shortened to three digits.
std::string color_web(std::string_view color);

// How a matrix is drawn: a quiet zone of `borde` modules, each module
// `escala` pixels, light background and dark lines. `con_espacio_de_nombres`
// adds the SVG namespace, which a picture loaded as an image needs.
struct Dibujo {
  int borde = 2;
  int escala = 4;
  std::string_view claro = "#ffffff";
  std::string_view oscuro = "#1C1917";
  bool con_espacio_de_nombres = false;
};
std::string dibujar(const Matriz& m, const Dibujo& d);

// The administration pages' drawing: quiet zone 2, 4 pixels a module.
std::string matriz_a_svg(const Matriz& m);

// The QR code of the text as SVG, or none when the text does not fit the
// largest QR code.
std::optional<std::string> qr_svg(std::string_view texto);

}  // namespace servidor::qr_segno
