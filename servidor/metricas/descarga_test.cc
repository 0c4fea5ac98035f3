/*
 * Checks the metrics download from outside: it fills a temporary metrics folder, asks for the ZIP
 * and reads the archive's central directory with a small parser of its own. The cases cover which
 * days are packed and in what order, the shape of the explanation text, having nothing to pack, a
 * busy meter and a failed write. They share a fixed date, so the window of days does not depend on
 * the real clock.
 */
#include "servidor/metricas/descarga.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "pruebas/apoyo.h"
#include "servidor/metricas/zip.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using puro::tiempo::Fecha;

// The 14-day window for this date runs from 2 to 15 March, so dia(2) is its oldest file and dia(1)
// falls just outside.
constexpr Fecha kHoy{2026, 3, 15};

std::uint32_t leer32(std::string_view s, std::size_t en) {
  std::uint32_t v = 0;
  // Little-endian: starting from the highest byte, 50 4B 05 06 becomes 0x06054B50. The cast stops
  // a byte above 0x7F from being sign-extended over the others.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[en + i]);
  return v;
}

struct Entrada {
  std::string nombre;
  std::uint32_t crc, original;
};

// The entries of a ZIP as its central directory lists them.
std::vector<Entrada> entradas(const std::string& b) {
  std::vector<Entrada> r;
  // The end record is 22 bytes long when the archive has no comment, which this parser assumes.
  const std::size_t fin = b.size() - 22;
  // Offset 16 of the end record gives the start of the central directory, which runs up to that
  // record.
  for (std::size_t en = leer32(b, fin + 16); en < fin;) {
    const std::size_t largo = static_cast<unsigned char>(b[en + 28]) | static_cast<unsigned char>(b[en + 29]) << 8;
    r.push_back({b.substr(en + 46, largo), leer32(b, en + 16), leer32(b, en + 24)});
    // A central header is 46 fixed bytes plus the name, so "LEEME.txt" advances 55. Extra fields
    // or entry comments would also have to be skipped here.
    en += 46 + largo;
  }
  return r;
}

std::string dia(int d, int m = 3) { return nombre_de_archivo(Fecha{2026, m, d}); }

// `t` must be declared before `medidor`, which is built from its path.
struct Carpeta {
  pruebas::CarpetaTemporal t;
  MedidorRespuesta medidor{t.ruta()};
  Carpeta() { fs::create_directories(t / "metricas"); }
  void poner(const std::string& nombre, std::string_view bytes) { pruebas::escribir_archivo(t / "metricas" / nombre, bytes); }
};

TEST(ZipMetricas, LeemePrimeroLuegoLosDiasEnOrdenSinTocarLaCarpeta) {
  Carpeta c;
  const std::string filas = std::string(kCabecera) + "2026-03-15T10:00:00.000-03:00,GET,/api/salud,otro,0.100,200,0,0.001,,0\n";
  c.poner(dia(15), filas);
  c.poner(dia(12), "");
  c.poner(dia(2), "13 días antes\n");   // the oldest kept
  c.poner(dia(1), "viejo\n");           // 14 days before: left out, and left alone
  c.poner(dia(16), "mañana\n");         // a clock that went back
  c.poner("otro.csv", "x");

  auto r = armar_zip_metricas(c.medidor, kHoy);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(*r);
  const fs::path carpeta = (*r)->carpeta.ruta();
  EXPECT_EQ((*r)->zip, carpeta / "metricas-respuesta.zip");
  EXPECT_EQ(carpeta.filename().string().substr(0, 15), "velmo-metricas-");
  const auto e = entradas(pruebas::leer_archivo((*r)->zip));
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].nombre, "LEEME.txt");
  EXPECT_EQ(e[0].original, kLeeme.size());
  EXPECT_EQ(e[1].nombre, dia(2));
  EXPECT_EQ(e[2].nombre, dia(12));
  // An empty daily file still gets an entry, and the CRC-32 of no bytes is 0.
  EXPECT_EQ(e[2].original, 0u);
  EXPECT_EQ(e[2].crc, 0u);
  EXPECT_EQ(e[3].nombre, dia(15));
  EXPECT_EQ(e[3].crc, crc32_zip(filas));

  std::vector<std::string> quedan;
  for (const auto& f : fs::directory_iterator(c.t / "metricas")) quedan.push_back(f.path().filename().string());
  // All six files put in are still there, including those the ZIP left out.
  EXPECT_EQ(quedan.size(), 6u);
  EXPECT_EQ(pruebas::leer_archivo(c.t / "metricas" / dia(1)), "viejo\n");
  fs::remove_all(carpeta);
}

TEST(ZipMetricas, ElLeemeTieneSusTreintaYNueveLineas) {
  std::vector<std::string> lineas;
  std::string_view t = kLeeme;
  // The loop below relies on this: without a final line feed, find gives npos, fin + 1 wraps to 0
  // and nothing more would be removed.
  ASSERT_TRUE(t.ends_with('\n'));
  while (!t.empty()) {
    const auto fin = t.find('\n');
    lineas.emplace_back(t.substr(0, fin));
    t.remove_prefix(fin + 1);
  }
  ASSERT_EQ(lineas.size(), 39u);
  // These indexes count from 0, so the blank lines are the 2nd, 22nd and 35th; the message prints
  // the number counted from 1.
  for (std::size_t i = 0; i < lineas.size(); ++i)
    EXPECT_EQ(lineas[i].empty(), i == 1 || i == 21 || i == 34) << i + 1;
  EXPECT_EQ(lineas[2], "hora: fecha y hora de Paraguay (America/Asuncion, de la misma fuente que el resto");
  EXPECT_EQ(lineas[30], "La carpeta sobrevive a la desinstalación del programa, como el resto de la casa del host.");
  EXPECT_EQ(lineas[38], "negocio tiene su contenido custodiado por demo_datos_recuperacion).");
}

TEST(ZipMetricas, NadaQueEmpaquetar) {
  Carpeta sin_carpeta;
  fs::remove(sin_carpeta.t / "metricas");
  // The star opens the result, so what is checked is the empty optional inside a success.
  EXPECT_FALSE(*armar_zip_metricas(sin_carpeta.medidor, kHoy));

  Carpeta solo_viejos;
  solo_viejos.poner(dia(1), "viejo\n");
  solo_viejos.poner(dia(20, 2), "más viejo\n");
  auto r = armar_zip_metricas(solo_viejos.medidor, kHoy);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_TRUE(fs::exists(solo_viejos.t / "metricas" / dia(1)));
  EXPECT_TRUE(fs::exists(solo_viejos.t / "metricas" / dia(20, 2)));
}

TEST(ZipMetricas, EsperaAlMedidorYSeRindeALosCincoSegundos) {
  Carpeta c;
  c.poner(dia(15), std::string(kCabecera));

  // A holder that lets go in time is waited for.
  c.medidor.candado.lock();
  std::thread soltar([&] {
    std::this_thread::sleep_for(300ms);
    c.medidor.candado.unlock();
  });
  auto r = armar_zip_metricas(c.medidor, kHoy);
  soltar.join();
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(*r);
  fs::remove_all((*r)->carpeta.ruta());
  // And the download let go of it.
  ASSERT_TRUE(c.medidor.candado.try_lock());

  const auto antes = std::chrono::steady_clock::now();
  auto ocupado = armar_zip_metricas(c.medidor, kHoy);
  const auto espera = std::chrono::steady_clock::now() - antes;
  // Released before the assertions, since a failed ASSERT returns at once and would leave it
  // locked.
  c.medidor.candado.unlock();
  ASSERT_FALSE(ocupado);
  EXPECT_EQ(ocupado.error(), "el medidor está ocupado");
  EXPECT_GE(espera, 5s);
  // The lower bound is exact because the deadline starts after `antes`; the upper one leaves two
  // seconds for a slow machine.
  EXPECT_LT(espera, 7s);
}

TEST(ZipMetricas, UnaFallaAlEscribirBorraLaCarpetaTemporal) {
  Carpeta c;
  std::mt19937 azar(7);
  // Random bytes barely compress, so this 1 MiB cannot fit under the 64 KiB limit set below.
  std::string ruido(1 << 20, '\0');
  for (char& b : ruido) b = static_cast<char>(azar());
  c.poner(dia(15), ruido);
  pruebas::CarpetaTemporal temporal;
  // In a child, where a file-size limit makes the ZIP's writes fail.
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::setenv("TMPDIR", temporal.ruta().c_str(), 1);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past this limit fails with an error instead of killing the
    // child.
    const rlimit tope{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &tope);
    auto r = armar_zip_metricas(c.medidor, kHoy);
    // The child's TMPDIR points here, so an empty folder shows that the download's own folder was
    // deleted.
    const bool vacia = fs::is_empty(temporal.ruta());
    const bool suelto = c.medidor.candado.try_lock();
    ::_exit(!r && vacia && suelto ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  // The child reports only through its exit code, and _exit skips the destructors that would
  // delete folders the parent still uses. Death by a signal also fails here.
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

}  // namespace
}  // namespace servidor::metricas
