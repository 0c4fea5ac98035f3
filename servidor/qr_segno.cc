/*
 * Turns a text into a QR symbol and draws it as an SVG string. The bytes of the text decide the
 * mode, then the smallest version that holds them is taken, and the error correction level is
 * raised as far as that version allows. All eight masks are encoded and scored on cleared copies,
 * and the lowest score gives the matrix. The external generator does the encoding, while
 * matriz_del_generador leaves it the other choices as well. Matrices are stored row by row with 1
 * for dark, and a text that does not fit gives an empty optional.
 */
#include "servidor/qr_segno.h"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace servidor::qr_segno {

namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// Data codewords of each version at each level (ISO/IEC 18004, table 7);
// a test checks every entry against the generator's own limit.
constexpr std::array<std::array<short, 40>, 4> kPalabrasDeDatos{{
    {19,   34,   55,   80,   108,  136,  156,  194,  232,  274,  324,  370,  428,  461,
     523,  589,  647,  721,  795,  861,  932,  1006, 1094, 1174, 1276, 1370, 1468, 1531,
     1631, 1735, 1843, 1955, 2071, 2191, 2306, 2434, 2566, 2702, 2812, 2956},
    {16,   28,   44,   64,   86,   108,  124,  154,  182,  216,  254,  290,  334,  365,
     415,  453,  507,  563,  627,  669,  714,  782,  860,  914,  1000, 1062, 1128, 1193,
     1267, 1373, 1455, 1541, 1631, 1725, 1812, 1914, 1992, 2102, 2216, 2334},
    {13,  22,  34,  48,  62,  76,  88,  110, 132, 154, 180,  206,  244,  261,
     295, 325, 367, 397, 445, 485, 512, 568, 614, 664, 718,  754,  808,  871,
     911, 985, 1033, 1115, 1171, 1231, 1286, 1354, 1426, 1502, 1582, 1666},
    {9,   16,  26,  36,  46,  60,  66,  86,  100, 122, 140, 158, 180, 197,
     223, 253, 283, 313, 341, 385, 406, 442, 464, 514, 538, 596, 628, 661,
     701, 745, 793, 845, 901, 961, 986, 1054, 1096, 1142, 1222, 1276},
}};

QrCode::Ecc ecc_de(Nivel n) {
  switch (n) {
    case Nivel::L: return QrCode::Ecc::LOW;
    case Nivel::M: return QrCode::Ecc::MEDIUM;
    case Nivel::Q: return QrCode::Ecc::QUARTILE;
    case Nivel::H: return QrCode::Ecc::HIGH;
  }
  return QrCode::Ecc::LOW;
}

// Membership in the 45-character QR alphanumeric set. Lowercase letters are not in it, so a single
// one sends the whole text to byte mode.
bool es_alfanumerico(std::uint8_t b) {
  if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z')) return true;
  for (char c : std::string_view(" $%*+-./:"))
    if (b == static_cast<std::uint8_t>(c)) return true;
  return false;
}

// Puts the whole text in one segment. The mode must suit every byte, as modo_de ensures, because
// the generator throws on a character outside the set.
QrSegment segmento(std::span<const std::uint8_t> bytes, Modo modo) {
  if (modo == Modo::Byte) return QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // Digits and the alphanumeric set are ASCII without NUL.
  const std::string texto(bytes.begin(), bytes.end());
  return modo == Modo::Numerico ? QrSegment::makeNumeric(texto.c_str()) : QrSegment::makeAlphanumeric(texto.c_str());
}

Matriz matriz_de(const QrCode& q) {
  Matriz m;
  m.n = q.getSize();
  // The cast comes first so that the product is computed as size_t.
  m.celdas.resize(static_cast<std::size_t>(m.n) * m.n);
  for (int y = 0; y < m.n; ++y)
    for (int x = 0; x < m.n; ++x) m.celdas[static_cast<std::size_t>(y) * m.n + x] = q.getModule(x, y) ? 1 : 0;
  return m;
}

// Rules N1 and N3 of one line in one pass. N1: every run of five or more
// modules of one colour adds its length minus 2. N3: a window of the last
// seven modules finds every finder-like pattern; one that starts before the
// point where the search would go on is skipped, and one counts when the
// four modules before or after it are light (outside the symbol is light).
struct PuntajeLinea {
  int n1 = 0;
  int n3 = 0;
};
PuntajeLinea puntaje_n1_n3(std::span<const std::uint8_t> linea) {
  // The core of a finder pattern: dark and light runs of 1, 1, 3, 1, 1 modules.
  constexpr unsigned kPatron = 0b1011101;
  const int n = static_cast<int>(linea.size());
  const std::uint8_t* l = linea.data();
  // Clips the four positions to the line, so those outside count as light. For a pattern starting
  // at 0 the range before it is empty and the answer is true.
  auto claros = [&](int desde) {
    for (int i = std::max(desde, 0); i < std::min(desde + 4, n); ++i)
      if (l[i] != 0) return false;
    return true;
  };
  PuntajeLinea p;
  int sigue_en = 0;
  int corrida = 0;
  unsigned previo = 2;  // no module's colour
  unsigned ventana = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t c = l[i];
    // Without branches: the colours of random data would defeat a predictor.
    const int igual = c == previo;
    // Is 1 when the colour changes right after a run of five or more, else 0.
    const int cierra = (1 - igual) & static_cast<int>(corrida >= 5);
    // Negating cierra gives a mask of all ones or all zeros. A run of 7 adds 5, and a run that is
    // too short or still going on adds 0.
    p.n1 += (corrida - 2) & -cierra;
    corrida = igual * corrida + 1;
    previo = c;
    // Keeps the last seven colours as bits, the newest lowest.
    ventana = ((ventana << 1) | c) & 0x7F;
    // Negative until seven modules have been read, and so below sigue_en, which keeps a window
    // that is not yet full from matching.
    const int inicio = i - 6;
    if (ventana != kPatron || inicio < sigue_en) continue;
    if (claros(inicio - 4) || claros(inicio + 7)) {
      p.n3 += 40;
      sigue_en = inicio + 7;
    } else {
      // The pattern ends in 101, which is also how it begins, so another one may start four
      // modules further on.
      sigue_en = inicio + 4;
    }
  }
  // A run that reaches the end of the line sees no colour change, so it is added here.
  if (corrida >= 5) p.n1 += corrida - 2;
  return p;
}

// The modules the scoring copy sets light: both copies of the format
// information, the lone dark module and, from version 7, both version blocks.
std::vector<std::pair<int, int>> modulos_sin_puntaje(int n) {
  std::vector<std::pair<int, int>> p;
  // 31 format modules, counting the dark one, plus 36 for the two version blocks.
  p.reserve(67);
  for (int i = 0; i <= 5; ++i) {
    p.emplace_back(8, i);
    p.emplace_back(i, 8);
  }
  // These three skip row and column 6, which belong to the timing patterns.
  p.emplace_back(8, 7);
  p.emplace_back(8, 8);
  p.emplace_back(7, 8);
  for (int i = 0; i < 8; ++i) p.emplace_back(n - 1 - i, 8);
  for (int i = 0; i < 7; ++i) p.emplace_back(8, n - 1 - i);
  p.emplace_back(8, n - 8);
  // The side is 17 + 4 * version, so this recovers the version; version 7 has 45 modules a side.
  if ((n - 17) / 4 >= 7) {
    for (int i = 0; i < 18; ++i) {
      p.emplace_back(n - 11 + i % 3, i / 3);
      p.emplace_back(i / 3, n - 11 + i % 3);
    }
  }
  return p;
}

// The four rules over the rows and the same matrix stored by columns.
int puntuar(const std::uint8_t* filas, const std::uint8_t* columnas, int n) {
  const std::size_t un = static_cast<std::size_t>(n);
  int total = 0;
  long oscuros = 0;
  // Storing the columns contiguously lets one line routine score both directions.
  for (std::size_t i = 0; i < un; ++i) {
    const std::span<const std::uint8_t> fila(filas + i * un, un);
    const std::span<const std::uint8_t> columna(columnas + i * un, un);
    const PuntajeLinea f = puntaje_n1_n3(fila);
    const PuntajeLinea c = puntaje_n1_n3(columna);
    total += f.n1 + f.n3 + c.n1 + c.n3;
    for (std::uint8_t c : fila) oscuros += c;
  }
  for (std::size_t y = 0; y + 1 < un; ++y) {
    const std::uint8_t* a = filas + y * un;
    const std::uint8_t* b = a + un;
    for (std::size_t x = 0; x + 1 < un; ++x) {
      const unsigned suma = a[x] + a[x + 1] + b[x] + b[x + 1];
      // Every 2x2 block of one colour adds 3, overlapping ones included: a dark 3x3 square holds
      // four blocks and adds 12.
      if (suma == 0 || suma == 4) total += 3;
    }
  }
  const long area = static_cast<long>(n) * n;
  // Ten points for each full 5% that the dark share is away from half. At 60% dark the quotient is
  // 2 and adds 20; at 54% it rounds down to 0.
  total += 10 * static_cast<int>(std::labs(20 * oscuros - 10 * area) / area);
  return total;
}

void poner_numero(std::string& destino, int valor) {
  char b[16];
  const auto r = std::to_chars(b, b + sizeof b, valor);
  destino.append(b, r.ptr);
}

}  // namespace

// Uses one byte per character while all of them fit in Latin-1, so ñ (C3 B1) becomes F1.
std::vector<std::uint8_t> bytes_del_texto(std::string_view texto) {
  std::vector<std::uint8_t> latin;
  latin.reserve(texto.size());
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      latin.push_back(c);
      ++i;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      latin.push_back(static_cast<std::uint8_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
      i += 2;
    } else {
      // A character above U+00FF (or bytes that are not UTF-8).
      return std::vector<std::uint8_t>(p, p + n);
    }
  }
  return latin;
}

Modo modo_de(std::span<const std::uint8_t> bytes) {
  bool digitos = true;
  bool alfa = true;
  for (std::uint8_t b : bytes) {
    if (b < '0' || b > '9') digitos = false;
    if (!es_alfanumerico(b)) alfa = false;
  }
  // With no bytes both flags are still true and the text would pass as numeric, so the empty text
  // is settled first.
  if (bytes.empty()) return Modo::Alfanumerico;
  return digitos ? Modo::Numerico : alfa ? Modo::Alfanumerico : Modo::Byte;
}

std::optional<int> bits_de_datos(std::span<const std::uint8_t> bytes, Modo modo, int version) {
  // The total includes the mode and length fields. It is negative when the length does not fit the
  // field of that version.
  const int bits = QrSegment::getTotalBits({segmento(bytes, modo)}, version);
  if (bits < 0) return std::nullopt;
  return bits;
}

int capacidad_bits(int version, Nivel nivel) {
  // The version must be between 1 and 40, as it indexes the table unchecked. Version 1 at level L
  // gives 19 * 8 = 152 bits.
  return kPalabrasDeDatos[static_cast<std::size_t>(nivel)][static_cast<std::size_t>(version - 1)] * 8;
}

std::optional<Simbolo> simbolo_qr(std::string_view texto) {
  const std::vector<std::uint8_t> bytes = bytes_del_texto(texto);
  Simbolo s;
  s.modo = modo_de(bytes);
  const std::vector<QrSegment> segmentos{segmento(bytes, s.modo)};
  int bits = -1;
  // The total is computed again for each version because the length field widens at versions 10
  // and 27. Version 0 means that none has been found yet.
  for (int v = 1; v <= 40 && s.version == 0; ++v) {
    bits = QrSegment::getTotalBits(segmentos, v);
    if (bits >= 0 && bits <= capacidad_bits(v, Nivel::L)) s.version = v;
  }
  if (s.version == 0) return std::nullopt;
  // Capacity falls as the level rises, so the first level that does not fit ends the search. With
  // 100 bits in version 1, M (128) and Q (104) fit and H (72) does not, so Q is kept.
  for (Nivel siguiente : {Nivel::M, Nivel::Q, Nivel::H}) {
    if (bits > capacidad_bits(s.version, siguiente)) break;
    s.nivel = siguiente;
  }
  // One pair of buffers for the eight scoring copies; only the winner
  // becomes the matrix.
  const int n = 17 + 4 * s.version;
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<std::uint8_t> filas(un * un);
  std::vector<std::uint8_t> columnas(un * un);
  const auto aclarar = modulos_sin_puntaje(n);
  std::optional<QrCode> ganador;
  int mejor = -1;
  for (int k = 0; k < 8; ++k) {
    std::optional<QrCode> q;
    try {
      // The version range is a single value, the mask is given and the level boost is off, so the
      // generator cannot change what was chosen above.
      q.emplace(QrCode::encodeSegments(segmentos, ecc_de(s.nivel), s.version, s.version, k, false));
    } catch (const std::exception&) {
      // The capacities above make this unreachable; refuse rather than crash.
      return std::nullopt;
    }
    // Refills every cell for each mask, including those cleared in the previous round.
    for (std::size_t y = 0; y < un; ++y)
      for (std::size_t x = 0; x < un; ++x) {
        const std::uint8_t c = q->getModule(static_cast<int>(x), static_cast<int>(y)) ? 1 : 0;
        filas[y * un + x] = c;
        columnas[x * un + y] = c;
      }
    // Clears the scoring copies alone; the winner keeps its format and version modules.
    for (const auto& [x, y] : aclarar) {
      filas[static_cast<std::size_t>(y) * un + x] = 0;
      columnas[static_cast<std::size_t>(x) * un + y] = 0;
    }
    const int puntaje = puntuar(filas.data(), columnas.data(), n);
    // The strict comparison keeps the lower mask number on a tie.
    if (mejor < 0 || puntaje < mejor) {
      mejor = puntaje;
      s.mascara = k;
      ganador = std::move(q);
    }
  }
  s.matriz = matriz_de(*ganador);
  return s;
}

std::optional<Matriz> matriz_qr(std::string_view texto) {
  auto s = simbolo_qr(texto);
  if (!s) return std::nullopt;
  return std::move(s->matriz);
}

// Leaves the segments, the version and the mask to the generator, at exactly the level asked for.
// The text goes in as a C string, so it ends at the first NUL.
std::optional<Matriz> matriz_del_generador(std::string_view texto, Nivel nivel) {
  const std::string con_nul(texto);
  try {
    return matriz_de(QrCode::encodeSegments(QrSegment::makeSegments(con_nul.c_str()), ecc_de(nivel), 1, 40, -1, false));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Matriz matriz_para_puntaje(const Matriz& m) {
  Matriz c = m;
  for (const auto& [x, y] : modulos_sin_puntaje(m.n)) c.celdas[static_cast<std::size_t>(y) * m.n + x] = 0;
  return c;
}

int puntaje_n3(std::span<const std::uint8_t> linea) { return puntaje_n1_n3(linea).n3; }

// Scores the matrix as given, without clearing anything. To get the score that simbolo_qr
// compares, pass it through matriz_para_puntaje first.
int puntaje_mascara(const Matriz& m) {
  const std::size_t un = static_cast<std::size_t>(m.n);
  std::vector<std::uint8_t> columnas(m.celdas.size());
  for (std::size_t y = 0; y < un; ++y)
    for (std::size_t x = 0; x < un; ++x) columnas[x * un + y] = m.celdas[y * un + x];
  return puntuar(m.celdas.data(), columnas.data(), m.n);
}

// Lowercases ASCII letters and shortens just white and black: "#FFFFFF" gives "#fff", while
// "#AABBCC" gives "#aabbcc".
std::string color_web(std::string_view color) {
  std::string c(color);
  for (char& ch : c)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (c == "#ffffff") return "#fff";
  if (c == "#000000") return "#000";
  return c;
}

// Draws each horizontal run of dark modules as one stroke of a single path. After the first, every
// move is relative to the end of the previous run: a run ending at 11 and the next one starting at
// 18 in the same row, 7 long, give "m7 0h7".
std::string dibujar(const Matriz& m, const Dibujo& d) {
  std::string lineas;
  lineas.reserve(static_cast<std::size_t>(m.n) * m.n);
  bool primera = true;
  int x2_previo = 0;
  int fila_previa = 0;
  for (int y = 0; y < m.n; ++y) {
    int x = 0;
    while (x < m.n) {
      if (!m.en(x, y)) {
        ++x;
        continue;
      }
      int fin = x;
      while (fin < m.n && m.en(fin, y)) ++fin;
      const int x1 = x + d.borde;
      const int x2 = fin + d.borde;
      if (primera) {
        lineas += 'M';
        poner_numero(lineas, x1);
        lineas += ' ';
        poner_numero(lineas, y + d.borde);
        // The half module centres the stroke, one unit wide by default, on its row. Later moves
        // are whole and relative, so they keep the offset.
        lineas += ".5h";
        primera = false;
      } else {
        lineas += 'm';
        poner_numero(lineas, x1 - x2_previo);
        lineas += ' ';
        poner_numero(lineas, y - fila_previa);
        lineas += 'h';
      }
      poner_numero(lineas, x2 - x1);
      x2_previo = x2;
      fila_previa = y;
      x = fin;
    }
  }
  // The side in modules with the margin on both sides; the pixel size below is this times the
  // scale.
  const std::string s = std::to_string(m.n + 2 * d.borde);
  const std::string w = std::to_string(d.escala * (m.n + 2 * d.borde));
  const std::string fondo = "<path fill=\"" + color_web(d.claro) + "\" d=\"M0 0h" + s + "v" + s + "h-" + s + "z\"/>";
  const std::string linea = "<path class=\"qrline\" stroke=\"" + color_web(d.oscuro) + "\" d=\"" + lineas + "\"/>";
  std::string svg = "<svg ";
  if (d.con_espacio_de_nombres) svg += "xmlns=\"http://www.w3.org/2000/svg\" ";
  svg += "width=\"" + w + "\" height=\"" + w + "\" class=\"segno\"><g transform=\"scale(" + std::to_string(d.escala) +
         ")\">";
  // The shorter path goes first. The strokes of a QR symbol take far more characters than the
  // background, so the background is painted below them.
  svg += fondo.size() < linea.size() ? fondo + linea : linea + fondo;
  svg += "</g></svg>";
  return svg;
}

std::string matriz_a_svg(const Matriz& m) { return dibujar(m, Dibujo{}); }

std::optional<std::string> qr_svg(std::string_view texto) {
  auto m = matriz_qr(texto);
  if (!m) return std::nullopt;
  return matriz_a_svg(*m);
}

}  // namespace servidor::qr_segno
