/*
 * Checks the built-in periods of America/Asuncion in two ways: against fixed values for their
 * number, ends and order, and row by row against the zone file of the machine. For the second,
 * LectorTzif turns the bytes of the file into Leido rows and the table is copied into the same
 * type. The installed tzdata must therefore hold the same periods for this zone as the table, or
 * the comparison fails.
 */
#include "puro/tiempo_zona.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pruebas/apoyo.h"

namespace puro::tiempo_zona {
namespace {

constexpr const char* kArchivoDeZona = "/usr/share/zoneinfo/America/Asuncion";

// Owns its abbreviation, unlike Periodo, because the reader cuts it from a string that is gone
// when the row is returned.
struct Leido {
  std::int64_t desde;
  std::int32_t desfase;
  bool verano;
  std::string abreviatura;
  bool operator==(const Leido&) const = default;
  friend void PrintTo(const Leido& l, std::ostream* os) {
    *os << "{" << l.desde << ", " << l.desfase << ", " << l.verano << ", " << l.abreviatura << "}";
  }
};

// A reader of the 64-bit section of a TZif file of its own, so that the
// table is checked against the system's file and not against the generator.
class LectorTzif {
 public:
  explicit LectorTzif(std::string datos) : d_(std::move(datos)) {}

  // Appends to `periodos`; after a false return it may already hold some rows.
  bool leer(std::vector<Leido>& periodos) {
    if (d_.size() < 44 || d_.compare(0, 4, "TZif") != 0 || d_[4] < '2') return false;
    size_t o = 0;
    auto cab = cabecera(o);
    // Skips the first section, whose times are 32-bit. With 3 transitions, 2 types, 8 letters and
    // the other counts zero, it moves 44 + 15 + 12 + 8 = 79 bytes.
    o += 44 + cab[3] * 5 + cab[4] * 6 + cab[5] + cab[2] * 8 + cab[1] + cab[0];
    cab = cabecera(o);
    const uint64_t ntiempos = cab[3], ntipos = cab[4], nletras = cab[5];
    size_t p = o + 44;
    const size_t pi = p + 8 * ntiempos, pt = pi + ntiempos, pl = pt + 6 * ntipos;
    if (pl + nletras > d_.size() || ntipos == 0) return false;
    // A type is a four-byte offset, a summer flag and an index into the letters, where a zero byte
    // ends each abbreviation.
    auto tipo = [&](size_t i, int64_t desde) {
      size_t q = pt + 6 * i;
      auto a = static_cast<unsigned char>(d_[q + 5]);
      std::string letras = d_.substr(pl, nletras);
      return Leido{desde, static_cast<int32_t>(entero(q, 4)), d_[q + 4] != 0,
                   letras.substr(a, letras.find('\0', a) - a)};
    };
    // Type 0 covers the time before the first transition.
    periodos.push_back(tipo(0, INT64_MIN));
    for (size_t k = 0; k < ntiempos; ++k) {
      auto i = static_cast<unsigned char>(d_[pi + k]);
      if (i >= ntipos) return false;
      Leido t = tipo(i, entero(p + 8 * k, 8));
      // Transitions that change none of the three values are dropped. The reference points into
      // the vector, so it must not be used after push_back.
      const Leido& antes = periodos.back();
      if (t.desfase != antes.desfase || t.verano != antes.verano || t.abreviatura != antes.abreviatura) {
        periodos.push_back(t);
      }
    }
    return true;
  }

 private:
  // Big-endian. Four-byte values pass through int32_t to keep their sign: ff ff c9 f0 is -13840.
  int64_t entero(size_t o, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d_.at(o + i));
    if (bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int64_t>(v);
  }
  std::vector<uint64_t> cabecera(size_t o) const {
    std::vector<uint64_t> c;
    for (int i = 0; i < 6; ++i) c.push_back(static_cast<uint64_t>(entero(o + 20 + 4 * i, 4)));
    return c;
  }
  std::string d_;
};

TEST(TiempoZona, CuentaYUltimaTransicion) {
  auto p = periodos();
  ASSERT_EQ(p.size(), 105u);  // the initial period and 104 transitions
  EXPECT_EQ(p.front().abreviatura, "LMT");
  EXPECT_EQ(p.front().desfase, -13840);
  EXPECT_EQ(p[1].abreviatura, "AMT");
  EXPECT_EQ(p[1].desde, -2524507760);  // 1890-01-01 03:50:40 UTC
  EXPECT_EQ(p[2].desde, -1206389360);  // 1931-10-10 03:50:40 UTC
  EXPECT_EQ(p[2].abreviatura, "-04");
  EXPECT_EQ(p.back().desde, 1728961200);  // 2024-10-15 03:00:00 UTC
  EXPECT_EQ(p.back().desfase, -10800);
  EXPECT_FALSE(p.back().verano);
  EXPECT_EQ(p.back().abreviatura, "-03");
  // Strictly rising, since two equal starts would leave a period without any instant.
  for (size_t i = 1; i < p.size(); ++i) EXPECT_LT(p[i - 1].desde, p[i].desde) << i;
  EXPECT_EQ(version_tzdata(), "2025b");
}

TEST(TiempoZona, IgualAlArchivoDeZonaDelSistema) {
  std::string datos = pruebas::leer_archivo(kArchivoDeZona);
  // tzdata is installed by the set-up: a missing file is a broken machine.
  ASSERT_FALSE(datos.empty()) << "no hay archivo de zona en " << kArchivoDeZona << " (falta tzdata: tools/preparar)";
  std::vector<Leido> sistema;
  ASSERT_TRUE(LectorTzif(datos).leer(sistema)) << "archivo de zona ilegible: " << kArchivoDeZona;
  std::vector<Leido> tabla;
  for (const Periodo& p : periodos()) {
    tabla.push_back({p.desde, p.desfase, p.verano, std::string(p.abreviatura)});
  }
  // Stops here on different sizes, as the loop indexes both vectors.
  ASSERT_EQ(tabla.size(), sistema.size());
  for (size_t i = 0; i < tabla.size(); ++i) {
    EXPECT_EQ(tabla[i], sistema[i]) << "período " << i << " desde " << sistema[i].desde;
  }
}

}  // namespace
}  // namespace puro::tiempo_zona
