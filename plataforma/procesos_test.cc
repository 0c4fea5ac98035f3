/*
 * Runs real shell scripts through ejecutar() and lanzar_desprendido() and checks what the child
 * saw, wrote and left behind. sh() builds the orders, capturing output unless told otherwise.
 * Where the result belongs to a process the test cannot wait for, it polls /proc or a marker file
 * for a bounded time. The scripts need a Linux /proc and a POSIX sh in PATH.
 */
#include "plataforma/procesos.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "pruebas/apoyo.h"

namespace plataforma::procesos {
namespace {

using namespace std::chrono_literals;
using Estado = Desenlace::Estado;

Orden sh(std::string guion, Salidas salidas = Salidas::Capturadas) {
  // After -c and the script, sh takes the next argument as $0. The filler \"guion\" fills that
  // place, so arguments added later start at $1 and show up in "$@".
  return Orden{"sh", {"-c", std::move(guion), "guion"}, "", salidas};
}

TEST(Procesos, CapturaAmbasSalidasYElCodigo) {
  // printf repeats its format for each argument, so the bars show where one argument ends: the
  // space and the quotes must arrive without being split or interpreted.
  Orden o = sh("printf '%s|' \"$@\"; printf 'mal' >&2; exit 3");
  o.argumentos.push_back("a b");
  o.argumentos.push_back("c\"d 'e'");
  const Desenlace d = ejecutar(o, 10s);
  ASSERT_TRUE(d.termino()) << d.texto;
  EXPECT_EQ(d.codigo, 3);
  EXPECT_EQ(d.salida, "a b|c\"d 'e'|");
  EXPECT_EQ(d.error, "mal");
}

// A child that writes more than a pipe holds must not stall until the limit.
TEST(Procesos, VaciaLosTubosMientrasEspera) {
  const auto t0 = std::chrono::steady_clock::now();
  // Standard output is filled completely before standard error starts, and each amount exceeds the
  // usual 64 KiB pipe, so both must be drained while the child runs.
  const Desenlace d = ejecutar(sh("head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2"), 30s);
  ASSERT_TRUE(d.termino()) << d.texto;
  EXPECT_EQ(d.salida.size(), 1000000u);
  EXPECT_EQ(d.error.size(), 700000u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
}

bool vivo(const std::string& pid) {
  std::ifstream f("/proc/" + pid + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return false;
  // The command name sits in parentheses and may itself contain them, so the last one is sought;
  // the state letter is two characters further on. A zombie counts as dead, since it only waits to
  // be reaped.
  const auto cierre = stat.rfind(')');
  return cierre != std::string::npos && cierre + 2 < stat.size() && stat[cierre + 2] != 'Z' &&
         stat[cierre + 2] != 'X';
}

TEST(Procesos, AlVencerMataAlHijoYALoQueLanzo) {
  const auto t0 = std::chrono::steady_clock::now();
  // The child starts a grandchild, tells its pid and waits for it.
  const Desenlace d = ejecutar(sh("sleep 30 & echo $!; wait"), 300ms);
  EXPECT_EQ(d.estado, Estado::Vencido);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  std::string nieto = d.salida.substr(0, d.salida.find('\n'));
  ASSERT_FALSE(nieto.empty());
  // The grandchild is not this process's child, so waitpid cannot be used. Its death is polled for
  // up to 100 × 20 ms, about two seconds.
  for (int i = 0; i < 100 && vivo(nieto); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(vivo(nieto));
}

TEST(Procesos, EntradaNulaCarpetaYSenal) {
  pruebas::CarpetaTemporal tmp;
  // cat ends at once only because standard input is the null device; an inherited terminal would
  // hold it until the limit.
  Orden o = sh("cat; pwd");
  o.carpeta = tmp.ruta().string();
  Desenlace d = ejecutar(o, 10s);
  ASSERT_TRUE(d.termino());
  EXPECT_EQ(d.salida, std::filesystem::canonical(tmp.ruta()).string() + "\n");

  d = ejecutar(sh("kill -9 $$"), 10s);
  ASSERT_TRUE(d.termino());
  EXPECT_EQ(d.codigo, 128 + 9);

  d = ejecutar(sh("echo nada; exit 0", Salidas::Nulas), 10s);
  ASSERT_TRUE(d.termino());
  EXPECT_EQ(d.salida, "");
}

TEST(Procesos, ElHijoNoHeredaDescriptores) {
  pruebas::CarpetaTemporal tmp;
  const int fd = ::open((tmp / "abierto").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
  ASSERT_GE(fd, 3);
  const Desenlace d = ejecutar(sh("test -e /proc/$$/fd/" + std::to_string(fd)), 10s);
  ::close(fd);
  ASSERT_TRUE(d.termino());
  // test answers 1 when the path is absent; 0 would mean the descriptor had reached the child.
  EXPECT_EQ(d.codigo, 1);
}

TEST(Procesos, ProgramaQueNoExiste) {
  Desenlace d = ejecutar(Orden{"/no/existe/programa", {}, "", Salidas::Capturadas}, 1s);
  EXPECT_EQ(d.estado, Estado::NoArranco);
  EXPECT_EQ(d.texto, "El sistema no puede encontrar la ruta especificada. (os error 3)");
  d = ejecutar(Orden{"programa-que-no-esta-en-el-path", {}, "", Salidas::Nulas}, 1s);
  EXPECT_EQ(d.estado, Estado::NoArranco);

  const auto error = lanzar_desprendido(Orden{"/no/existe/programa", {}, "", Salidas::Nulas});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "El sistema no puede encontrar la ruta especificada. (os error 3)");
}

TEST(Procesos, LanzarDesprendidoEnSuPropiaSesion) {
  pruebas::CarpetaTemporal tmp;
  const auto marca = tmp / "sesion";
  // Written under another name and then renamed, so the polling loop never finds a half-written
  // file.
  Orden o = sh("read -r s < /proc/$$/stat; echo \"$$ $s\" > sesion.tmp; mv sesion.tmp sesion");
  o.carpeta = tmp.ruta().string();
  ASSERT_EQ(lanzar_desprendido(o), std::nullopt);
  for (int i = 0; i < 250 && !std::filesystem::exists(marca); ++i) std::this_thread::sleep_for(20ms);
  std::istringstream linea(pruebas::leer_archivo(marca));
  std::string pid, comando, estado, padre, grupo, sesion;
  // The script's $$ comes first and the stat line then repeats the pid, hence the double read. The
  // session is the sixth field of stat.
  linea >> pid >> pid >> comando >> estado >> padre >> grupo >> sesion;
  ASSERT_FALSE(pid.empty());
  EXPECT_EQ(sesion, pid);  // it leads a session of its own
}

}  // namespace
}  // namespace plataforma::procesos
