/*
 * Checks the log by reading back what reaches the disk and the standard error stream, in temporary
 * folders. The chosen file is state of the whole process, so a test that depends on it calls
 * registrar_log for its own folder first. CapturaStderr then redirects the error stream to a file,
 * which keeps the records out of the test output and lets a test compare them. The rotation tests
 * work with exact byte counts, built from the same line layout that the log writes.
 */
#include "transversal/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "nucleo/log.h"
#include "pruebas/apoyo.h"

namespace transversal {
namespace {

namespace fs = std::filesystem;

// Sends the standard error stream to a file while it lives.
class CapturaStderr {
 public:
  explicit CapturaStderr(fs::path archivo) : archivo_(std::move(archivo)) {
    // Keeps the real stream open under a second descriptor. The dup2 below replaces descriptor 2
    // itself, so output that bypasses the C++ streams is captured too.
    guardado_ = ::dup(STDERR_FILENO);
    const int fd = ::open(archivo_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  // Restores the stream also when a failed ASSERT leaves the test early.
  ~CapturaStderr() { soltar(); }
  // Gives the real stream back before reading the file. It may be called again, as the destructor
  // does after an explicit call: guardado_ is then -1 and only the reading is repeated.
  std::string soltar() {
    if (guardado_ >= 0) {
      ::dup2(guardado_, STDERR_FILENO);
      ::close(guardado_);
      guardado_ = -1;
    }
    return pruebas::leer_archivo(archivo_);
  }

 private:
  fs::path archivo_;
  int guardado_ = -1;
};

constexpr size_t kLargoHora = 19;  // "YYYY-MM-DD HH:MM:SS"

// Bytes of one record in the file, with its separators and the newline. For INFO, root and a
// message of 14 bytes: 19 + 1 + 4 + 1 + 4 + 2 + 14 + 1 = 46.
size_t largo_de_linea(std::string_view nivel, std::string_view nombre, std::string_view mensaje) {
  return kLargoHora + 1 + nivel.size() + 1 + nombre.size() + 2 + mensaje.size() + 1;
}

// The folder part keeps the separators it came with and only the joint uses the system's own,
// hence D:/datos\pos.log. A drive without a root gets no separator (C:pos.log), and a trailing
// separator is dropped before the last component is, so a/b/ gives the folder a.
TEST(Log, RutaDelLogJuntoALaBase) {
  struct Caso {
    bool posix;
    std::string_view base, log;
  } casos[] = {
      {false, R"(C:\ProgramData\Velmora\data\pos.db)", R"(C:\ProgramData\Velmora\data\pos.log)"},
      {false, "pos.db", "pos.log"},
      {false, R"(C:\pos.db)", R"(C:\pos.log)"},
      {false, "C:pos.db", "C:pos.log"},
      {false, R"(C:\)", R"(.\pos.log)"},
      {false, "", R"(.\pos.log)"},
      {false, R"(\\srv\sh\pos.db)", R"(\\srv\sh\pos.log)"},
      {false, "D:/datos/pos.db", R"(D:/datos\pos.log)"},
      {true, "/var/lib/Velmora/data/pos.db", "/var/lib/Velmora/data/pos.log"},
      {true, "/pos.db", "/pos.log"},
      {true, "pos.db", "pos.log"},
      {true, "/", "./pos.log"},
      {true, "a/b/", "a/pos.log"},
  };
  for (const auto& c : casos) EXPECT_EQ(ruta_de_log_para(c.posix, c.base), c.log) << c.base;
}

TEST(Log, FormatosDelArchivoYDeLaSalidaDeErrores) {
  pruebas::CarpetaTemporal tmp;
  const auto log = (tmp / "pos.log").string();
  ASSERT_EQ(registrar_log((tmp / "pos.db").string()), log);
  EXPECT_EQ(ruta_del_log(), log);

  CapturaStderr captura(tmp / "stderr");
  log_info("root", "hola");
  log_advertencia("pos_paths", "ojo");
  // A newline inside the message is written as it is: the record spans two lines and the second
  // one has no prefix.
  log_error("__main__", "dos\nlíneas");
  EXPECT_EQ(captura.soltar(), "INFO:root:hola\nWARNING:pos_paths:ojo\nERROR:__main__:dos\nlíneas\n");

  const std::regex forma(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO root: hola
\d{4}-\d\d-\d\d \d\d:\d\d:\d\d WARNING pos_paths: ojo
\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ERROR __main__: dos
líneas
)");
  const std::string escrito = pruebas::leer_archivo(log);
  // regex_match must cover the whole file, so an extra or missing record fails as well as a wrong
  // format.
  EXPECT_TRUE(std::regex_match(escrito, forma)) << escrito;

  // Someone deleted the log: the next record creates it again.
  fs::remove(log);
  // captura has already been released, so this one saves the real stream and not the earlier file.
  CapturaStderr otra(tmp / "stderr2");
  log_info("root", "de nuevo");
  EXPECT_TRUE(std::regex_match(pruebas::leer_archivo(log),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO root: de nuevo
)")));
}

// The core domain warns through its own seam; with this log linked in, the
// warning is a record of this log, in the file too.
TEST(Log, LasAdvertenciasDelNucleoSonRegistrosDelLog) {
  pruebas::CarpetaTemporal tmp;
  ASSERT_TRUE(registrar_log((tmp / "pos.db").string()));
  CapturaStderr captura(tmp / "stderr");
  nucleo::log_advertencia("conteos", "ojo");
  EXPECT_EQ(captura.soltar(), "WARNING:conteos:ojo\n");
  EXPECT_TRUE(pruebas::leer_archivo(tmp / "pos.log").ends_with(" WARNING conteos: ojo\n"));

  // Without it, the standard error stream alone, written the same way.
  nucleo::poner_escritor_advertencias(nullptr);
  CapturaStderr sola(tmp / "stderr2");
  nucleo::log_advertencia("conteos", "sin log");
  EXPECT_EQ(sola.soltar(), "WARNING:conteos:sin log\n");
  EXPECT_FALSE(pruebas::leer_archivo(tmp / "pos.log").ends_with("sin log\n"));
  nucleo::poner_escritor_advertencias(&log_advertencia);
}

TEST(Log, SinArchivoSoloLaSalidaDeErrores) {
  pruebas::CarpetaTemporal tmp;
  // A folder that does not exist: the file cannot be opened.
  EXPECT_EQ(registrar_log((tmp / "no-existe" / "pos.db").string()), std::nullopt);
  // The failed call also drops a file chosen earlier, for example by a previous test.
  EXPECT_EQ(ruta_del_log(), std::nullopt);
  CapturaStderr captura(tmp / "stderr");
  log_info("root", "solo aquí");
  EXPECT_EQ(captura.soltar(), "INFO:root:solo aquí\n");
  // Opening may create the file but not its folder.
  EXPECT_FALSE(fs::exists(tmp / "no-existe"));
}

TEST(Log, UnaConsolaQueSeFueNoTerminaElProceso) {
  pruebas::CarpetaTemporal tmp;
  const auto log = tmp / "pos.log";
  // The block runs in a child process, so the broken stream and the chosen file stay there. Exit
  // code 0 means the record reached the file, 2 that it did not and 3 that the pipe failed; a
  // death by SIGPIPE is no normal exit and fails the check too.
  EXPECT_EXIT(
      {
        int tubo[2];
        if (::pipe(tubo) != 0) std::_Exit(3);
        ::close(tubo[0]);  // nobody reads the standard error stream any more
        ::dup2(tubo[1], STDERR_FILENO);
        registrar_log((tmp / "pos.db").string());
        log_info("root", "sigue");
        std::_Exit(pruebas::leer_archivo(log).ends_with(" INFO root: sigue\n") ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Log, RotaAlLlegarAlTopeContandoBytes) {
  pruebas::CarpetaTemporal tmp;
  const auto log = tmp / "pos.log";
  ASSERT_TRUE(registrar_log((tmp / "pos.db").string()));
  CapturaStderr captura(tmp / "stderr");
  const std::string mensaje = "cobró ñandú";  // three accented letters: 14 bytes
  const size_t linea = largo_de_linea("INFO", "root", mensaje);

  // One byte short of the limit: no rotation.
  pruebas::escribir_archivo(log, std::string(kTopeDelLog - 1 - linea, 'x'));
  // The file holds 999,953 bytes and the line adds 46, which makes 999,999: still under the limit.
  log_info("root", mensaje);
  EXPECT_FALSE(fs::exists(tmp / "pos.log.1"));
  EXPECT_EQ(fs::file_size(log), kTopeDelLog - 1);

  // Exactly at the limit: the old file becomes .1, the line starts a fresh one.
  pruebas::escribir_archivo(log, std::string(kTopeDelLog - linea, 'y'));
  log_info("root", mensaje);
  EXPECT_EQ(pruebas::leer_archivo(tmp / "pos.log.1"), std::string(kTopeDelLog - linea, 'y'));
  EXPECT_EQ(fs::file_size(log), linea);
}

TEST(Log, UnArchivoVacioNoRotaYQuedanTresCopias) {
  pruebas::CarpetaTemporal tmp;
  const auto log = tmp / "pos.log";
  ASSERT_TRUE(registrar_log((tmp / "pos.db").string()));
  CapturaStderr captura(tmp / "stderr");
  const std::string enorme(kTopeDelLog + 10, 'e');
  log_info("root", enorme);  // into the empty file, however long
  EXPECT_FALSE(fs::exists(tmp / "pos.log.1"));
  EXPECT_EQ(fs::file_size(log), largo_de_linea("INFO", "root", enorme));

  // Each of these lines is longer than the limit by itself, so every call rotates first. The first
  // call moves the line of 'e' to .1, and the fourth pushes it out past .3, leaving 4 in the log,
  // then 3, 2 and 1.
  for (int i = 1; i <= 4; ++i) log_info("root", std::string(kTopeDelLog, static_cast<char>('0' + i)));
  // Four rotations: the oldest copy went away.
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(tmp.ruta()))
    if (e.path().filename() != "stderr") nombres.push_back(e.path().filename().string());
  // A directory is listed in no guaranteed order.
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"pos.log", "pos.log.1", "pos.log.2", "pos.log.3"}));
  const auto primera_letra_del_mensaje = [&](const fs::path& p) {
    // Skips the time, INFO, root and their separators: 31 bytes.
    return pruebas::leer_archivo(p).at(kLargoHora + 1 + 4 + 1 + 4 + 2);
  };
  EXPECT_EQ(primera_letra_del_mensaje(log), '4');
  EXPECT_EQ(primera_letra_del_mensaje(tmp / "pos.log.1"), '3');
  EXPECT_EQ(primera_letra_del_mensaje(tmp / "pos.log.3"), '1');
}

TEST(Log, HilosQueEscribenALaVezNoMezclanLineas) {
  pruebas::CarpetaTemporal tmp;
  const auto log = (tmp / "pos.log").string();
  ASSERT_TRUE(registrar_log((tmp / "pos.db").string()));
  CapturaStderr captura(tmp / "stderr");
  // The 1600 lines of 133 bytes come to 212,800, far below the limit, so no rotation takes lines
  // out of the file counted below.
  constexpr int kHilos = 8, kPorHilo = 200;
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([h] {
      for (int i = 0; i < kPorHilo; ++i)
        log_info("hilo" + std::to_string(h), std::string(100, static_cast<char>('a' + h)));
    });
  // All writers must have ended before the stream is restored and the file is read.
  for (auto& t : hilos) t.join();
  captura.soltar();
  std::istringstream in(pruebas::leer_archivo(log));
  // One letter and 99 repeats of it, the full 100 of a message, so a line cut or mixed with
  // another does not match.
  const std::regex forma(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO hilo(\d): ([a-h])\2{99})");
  int lineas = 0;
  for (std::string l; std::getline(in, l); ++lineas) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, forma)) << l;
    // Ties the letter to the thread's name: hilo3 may only carry 'd'.
    EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
  }
  EXPECT_EQ(lineas, kHilos * kPorHilo);
}

}  // namespace
}  // namespace transversal
