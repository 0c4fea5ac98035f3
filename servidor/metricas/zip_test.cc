/*
 * Checks the DOS clock conversion and the archive writer, the latter by writing three entries,
 * reading the file back and walking it byte by byte: local headers from offset 0, then the central
 * directory, then the end record. A single offset moves through all three parts, so a wrong length
 * early on misplaces every later check. The same file then goes to the unzip and python3 commands,
 * which the machine running the tests must have. A last case asks for a path whose folder does not
 * exist.
 */
#include "servidor/metricas/zip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pruebas/apoyo.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;
using puro::tiempo::FechaHora;

// Little-endian: it starts from the highest byte and shifts it up as the lower ones join, so 50 4B
// 03 04 gives 0x04034B50. The index is not checked, so four bytes must remain from en on.
std::uint32_t leer32(std::string_view s, std::size_t en) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[en + i]);
  return v;
}
// The casts keep a byte of 0x80 or more from being sign-extended where char is signed, which would
// fill the upper bits.
std::uint16_t leer16(std::string_view s, std::size_t en) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[en]) | static_cast<unsigned char>(s[en + 1]) << 8);
}

FechaHora utc(int a, int m, int d, int hh, int mm, int ss) {
  return FechaHora{puro::tiempo::Fecha{a, m, d}, hh * 3600 + mm * 60 + ss, 0};
}

TEST(HoraDos, HoraDeParaguayYAniosFueraDelFormato) {
  // The ints are the expected wall time in Paraguay after clamping. The first row packs to date
  // 46*512 + 1*32 + 10 = 23594 and time 12*2048 + 30*32 + 3 = 25539.
  struct Caso {
    FechaHora utc;
    int anio, mes, dia, hh, mm, ss;
  } casos[] = {
      {utc(2026, 1, 10, 15, 30, 7), 2026, 1, 10, 12, 30, 6},   // -03, odd seconds halved down
      {utc(2026, 1, 1, 2, 0, 0), 2025, 12, 31, 23, 0, 0},      // the day before in Paraguay
      {utc(1979, 6, 1, 12, 0, 0), 1980, 6, 1, 8, 0, 0},        // -04 then; the year is raised
      {utc(2150, 3, 4, 12, 0, 0), 2107, 3, 4, 9, 0, 0},        // the year is lowered
  };
  for (const auto& c : casos) {
    const HoraDos h = hora_dos(c.utc);
    EXPECT_EQ(h.fecha, (c.anio - 1980) * 512 + c.mes * 32 + c.dia) << c.anio;
    EXPECT_EQ(h.hora, c.hh * 2048 + c.mm * 32 + c.ss / 2) << c.anio;
  }
}

TEST(EscritorZip, CabecerasDirectorioYFinComoLasLeeCualquierLector) {
  pruebas::CarpetaTemporal t;
  const fs::path ruta = t / "x.zip";
  const std::string texto(100000, 'a');
  {
    auto z = EscritorZip::crear(ruta);
    ASSERT_TRUE(z);
    ASSERT_TRUE(z->agregar("a.csv", texto, utc(2026, 1, 10, 15, 30, 8)));
    ASSERT_TRUE(z->agregar("vacio.csv", "", utc(2026, 1, 10, 15, 30, 8)));
    ASSERT_TRUE(z->agregar("año.txt", "ñ", utc(2026, 1, 10, 15, 30, 8)));
    ASSERT_TRUE(z->cerrar());
  }
  const std::string b = pruebas::leer_archivo(ruta);
  struct Esperado {
    std::string nombre;
    // Bit 11 (0x0800) marks the name as UTF-8; it is expected just for the name with a non-ASCII
    // letter.
    std::uint16_t banderas;
    std::uint32_t crc, original;
  } esperados[] = {
      {"a.csv", 0, crc32_zip(texto), 100000},
      {"vacio.csv", 0, 0, 0},
      {"año.txt", 0x0800, crc32_zip("ñ"), 2},
  };
  std::size_t en = 0;
  std::vector<std::size_t> locales;
  for (const auto& e : esperados) {
    locales.push_back(en);
    // A wrong signature ends the test, since the lengths read from such a header would mean
    // nothing.
    ASSERT_EQ(leer32(b, en), 0x04034B50u) << e.nombre;
    EXPECT_EQ(leer16(b, en + 4), 20);
    EXPECT_EQ(leer16(b, en + 6), e.banderas) << e.nombre;
    EXPECT_EQ(leer16(b, en + 8), 8);
    EXPECT_EQ(leer16(b, en + 10), hora_dos(utc(2026, 1, 10, 15, 30, 8)).hora);
    EXPECT_EQ(leer16(b, en + 12), hora_dos(utc(2026, 1, 10, 15, 30, 8)).fecha);
    EXPECT_EQ(leer32(b, en + 14), e.crc) << e.nombre;
    EXPECT_EQ(leer32(b, en + 22), e.original) << e.nombre;
    EXPECT_EQ(leer16(b, en + 26), e.nombre.size());
    EXPECT_EQ(leer16(b, en + 28), 0);
    EXPECT_EQ(b.substr(en + 30, e.nombre.size()), e.nombre);
    // The compressed length comes from the header itself; "año.txt" counts 8 bytes, as ñ takes
    // two.
    en += 30 + e.nombre.size() + leer32(b, en + 18);
  }
  EXPECT_EQ(leer32(b, locales[1] + 18), desinflar("")->size());  // the compressor's empty stream
  const std::size_t directorio = en;
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(leer32(b, en), 0x02014B50u);
    EXPECT_EQ(leer16(b, en + 4), 20);
    // From the version needed to the extra-field length both headers hold the same 26 bytes, two
    // bytes further on here because the version that made the entry comes first.
    EXPECT_EQ(b.substr(en + 6, 26), b.substr(locales[i] + 4, 26));
    // Comment length, disk number and both attribute fields, all zero.
    EXPECT_EQ(b.substr(en + 32, 10), std::string(10, '\0'));
    EXPECT_EQ(leer32(b, en + 42), locales[i]);
    en += 46 + esperados[i].nombre.size();
  }
  // With no archive comment, the 22-byte end record must be the last thing in the file.
  ASSERT_EQ(b.size(), en + 22);
  EXPECT_EQ(leer32(b, en), 0x06054B50u);
  EXPECT_EQ(leer32(b, en + 4), 0u);
  EXPECT_EQ(leer16(b, en + 8), 3);
  EXPECT_EQ(leer16(b, en + 10), 3);
  EXPECT_EQ(leer32(b, en + 12), en - directorio);
  EXPECT_EQ(leer32(b, en + 16), directorio);
  EXPECT_EQ(leer16(b, en + 20), 0);

  // Two independent readers open it and find the same bytes.
  const fs::path informe = t / "informe.txt";
  EXPECT_EQ(std::system(("unzip -tq '" + ruta.string() + "' >'" + informe.string() + "' 2>&1").c_str()), 0)
      << pruebas::leer_archivo(informe);
  const std::string py =
      "import sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(','.join(f'{i.filename}:{len(z.read(i))}:{z.read(i)[:1].hex()}' for i in z.infolist()))\n";
  pruebas::escribir_archivo(t / "leer.py", py);
  ASSERT_EQ(std::system(("python3 '" + (t / "leer.py").string() + "' '" + ruta.string() + "' >'" + informe.string() +
                         "' 2>&1").c_str()),
            0)
      << pruebas::leer_archivo(informe);
  // Name, size and first byte in hex: 'a' is 61, the empty entry has none, and ñ begins with c3.
  EXPECT_EQ(pruebas::leer_archivo(informe), "a.csv:100000:61,vacio.csv:0:,año.txt:2:c3\n");
}

TEST(EscritorZip, ArchivoQueNoSePuedeCrear) {
  pruebas::CarpetaTemporal t;
  auto z = EscritorZip::crear(t / "no-existe" / "x.zip");
  ASSERT_FALSE(z);
  EXPECT_FALSE(z.error().empty());
}

}  // namespace
}  // namespace servidor::metricas
