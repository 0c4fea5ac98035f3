// The executable as the user starts it: exit statuses and what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include <sqlite3.h>

#include "base/nueva.h"
#include "jinja/valor.h"
#include "nucleo/conexion.h"
#include "nucleo/respuesta_error.h"
#include "caja/cola/trabajos.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "pruebas/certificados.h"
#include "pruebas/cliente_http.h"
#include "pruebas/impresora_falsa.h"
#include "pruebas/oyente.h"
#include "acceso/instalacion.h"
#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "nucleo/json_respuesta.h"
#include "plataforma/candado.h"
#include "plataforma/en_uso.h"
#include "servidor/lanzador/instancia.h"
#include "servidor/lanzador/sondas.h"
#include "servidor/main/archivo_de_acceso.h"
#include "servidor/respaldo/apoyo_pruebas.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/respaldo/restauracion.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Corrida {
  int codigo = -1;
  std::string salida, error;
};

// A started program: its process and the read ends of its standard output
// and error.
struct Hijo {
  pid_t pid = -1;
  int salida = -1;
  int error = -1;
};

// Starts the program in `carpeta` with exactly the environment given; with
// `red_propia`, inside a network namespace of its own where only the
// loopback interface exists (none when the machine does not allow one).
std::optional<Hijo> iniciar(const fs::path& programa, const std::vector<std::string>& argumentos,
                            const std::map<std::string, std::string>& entorno, const fs::path& carpeta,
                            bool red_propia = false, rlim_t descriptores = 0) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::string> env_textos;
  for (const auto& [k, v] : entorno) env_textos.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  std::string p = programa.string();
  argv.push_back(p.data());
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env_textos) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t hijo = ::fork();
  if (hijo == 0) {
    // As a terminal's child has it, whatever the test runner was started
    // with (nohup).
    ::signal(SIGHUP, SIG_DFL);
    if (red_propia) {
      if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(122);
      if (std::system("ip link set lo up >/dev/null 2>&1") != 0) ::_exit(123);
    }
    if (descriptores != 0) {
      const rlimit l{descriptores, descriptores};
      if (::setrlimit(RLIMIT_NOFILE, &l) != 0) ::_exit(124);
    }
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (::chdir(carpeta.c_str()) != 0) ::_exit(120);
    ::execve(p.c_str(), argv.data(), envp.data());
    ::_exit(121);
  }
  ::close(out[1]);
  ::close(err[1]);
  return Hijo{hijo, out[0], err[0]};
}

// Runs the program to its end (60 s at most).
Corrida correr(const fs::path& programa, const std::vector<std::string>& argumentos,
               const std::map<std::string, std::string>& entorno, const fs::path& carpeta) {
  auto h = iniciar(programa, argumentos, entorno, carpeta);
  if (!h) return {};
  pid_t hijo = h->pid;
  Corrida c;
  pollfd fds[2] = {{h->salida, POLLIN, 0}, {h->error, POLLIN, 0}};
  int abiertos = 2;
  auto hasta = std::chrono::steady_clock::now() + 60s;
  while (abiertos > 0 && std::chrono::steady_clock::now() < hasta) {
    if (::poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --abiertos;
      } else {
        (i == 0 ? c.salida : c.error).append(buf, static_cast<size_t>(n));
      }
    }
  }
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  c.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  return c;
}

// A program left running in the background, its output gathered as it
// comes; stopped (SIGTERM) when the object goes.
class EnMarcha {
 public:
  EnMarcha(const fs::path& programa, const std::vector<std::string>& argumentos,
           const std::map<std::string, std::string>& entorno, const fs::path& carpeta, bool red_propia = false,
           rlim_t descriptores = 0) {
    auto h = iniciar(programa, argumentos, entorno, carpeta, red_propia, descriptores);
    if (!h) return;
    hijo_ = *h;
    lector_ = std::thread([this] { leer(); });
  }
  ~EnMarcha() { detener(); }

  // Waits until standard output holds `texto`; false when the program ended
  // or 30 s went by first.
  bool esperar_salida(const std::string& texto) {
    std::unique_lock lock(m_);
    return cambio_.wait_for(lock, 30s, [&] { return salida_.find(texto) != std::string::npos || cerrado_; }) &&
           salida_.find(texto) != std::string::npos;
  }
  // The same for standard error.
  bool esperar_error(const std::string& texto, std::chrono::seconds plazo = 30s) {
    std::unique_lock lock(m_);
    return cambio_.wait_for(lock, plazo, [&] { return error_.find(texto) != std::string::npos || cerrado_; }) &&
           error_.find(texto) != std::string::npos;
  }
  pid_t pid() const { return hijo_.pid; }
  // Stops it (when still running) and gives its exit status.
  int detener() {
    if (hijo_.pid > 0) {
      ::kill(hijo_.pid, SIGTERM);
      int estado = 0;
      ::waitpid(hijo_.pid, &estado, 0);
      codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
      hijo_.pid = -1;
    }
    if (lector_.joinable()) lector_.join();
    return codigo_;
  }
  // Ends it at once, as a power cut or the task manager would.
  void matar() {
    if (hijo_.pid > 0) ::kill(hijo_.pid, SIGKILL);
    detener();
  }
  // Waits for it to end by itself (30 s at most).
  int esperar_fin() {
    {
      std::unique_lock lock(m_);
      cambio_.wait_for(lock, 30s, [&] { return cerrado_; });
    }
    return detener();
  }
  std::string salida() {
    std::lock_guard lock(m_);
    return salida_;
  }
  std::string error() {
    std::lock_guard lock(m_);
    return error_;
  }

 private:
  void leer() {
    pollfd fds[2] = {{hijo_.salida, POLLIN, 0}, {hijo_.error, POLLIN, 0}};
    int abiertos = 2;
    while (abiertos > 0) {
      if (::poll(fds, 2, 1000) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        std::lock_guard lock(m_);
        if (n <= 0) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --abiertos;
        } else {
          (i == 0 ? salida_ : error_).append(buf, static_cast<size_t>(n));
        }
        cambio_.notify_all();
      }
    }
    std::lock_guard lock(m_);
    cerrado_ = true;
    cambio_.notify_all();
  }

  Hijo hijo_;
  std::thread lector_;
  std::mutex m_;
  std::condition_variable cambio_;
  std::string salida_, error_;
  bool cerrado_ = false;
  int codigo_ = -1;
};

// The file of the machine's single-instance lock of a database.
fs::path archivo_de_candado(const fs::path& base) {
  return plataforma::candado::CandadosArchivo(fs::path(plataforma::candado::kCarpetaDeLaMaquina))
      .archivo(lanzador::nombre_candado(base.string()));
}

// A start folder, business home and host home of the test's own. The
// program takes the machine's real lock, named after the test's own
// database; its file goes with the test.
struct Lugar {
  pruebas::CarpetaTemporal t;
  fs::path casa = t / "casa";
  fs::path host = t / "host";
  std::map<std::string, std::string> entorno;
  ~Lugar() {
    std::error_code ec;
    fs::remove(archivo_de_candado(casa / "pos.db"), ec);
  }
  Lugar() {
    fs::create_directories(casa);
    fs::create_directories(host);
    entorno = {{"PATH", "/usr/bin:/bin"},
               {"POS_SIN_CUADROS", "1"},
               {"POS_SIN_NAVEGADOR", "1"},
               {"POS_DATA_ROOT", casa.string()},
               {"POS_HOST_ROOT", host.string()},
               {"LOCALAPPDATA", (t / "local").string()},
               {"TMPDIR", t.ruta().string()},
               {"ASAN_OPTIONS", "detect_leaks=0"}};
  }
  Corrida correr(const std::vector<std::string>& argumentos, const fs::path& programa = VELMO_RS) const {
    return main::correr(programa, argumentos, entorno, t.ruta());
  }
  // The server on loopback, at a free port of its own.
  std::map<std::string, std::string> solo_local() const {
    auto e = entorno;
    e["POS_ESCUCHA_SOLO_LOCAL"] = "1";
    return e;
  }
  std::string lanzador_log() const { return pruebas::leer_archivo(host / "lanzador.log"); }
};

TEST(VelmoRs, ArgumentoDesconocido) {
  Lugar l;
  auto c = l.correr({"x.db"});
  EXPECT_EQ(c.codigo, 64);
  std::string log = (l.host / "lanzador.log").string();
  EXPECT_EQ(c.error, "Velmora (kelp) no arranca: argumento desconocido: x.db\n"
                     "CUADRO: Velmora no pudo abrirse.\\n\\nEl detalle quedó en:\\n" + log + "\n");
  EXPECT_TRUE(l.lanzador_log().ends_with(" ERROR Velmora (kelp) no arranca: argumento desconocido: x.db\n"));
  EXPECT_FALSE(fs::exists(l.casa / "pos.log"));
  EXPECT_FALSE(fs::exists(l.t / "pos.log"));
  // No lock was taken: its file was never made.
  EXPECT_FALSE(fs::exists(archivo_de_candado(l.casa / "pos.db")));
  EXPECT_EQ(l.correr({"--mostrar-puerto", "x.db"}).codigo, 64);
}

TEST(VelmoRs, PreguntasQueSeContestanYTerminan) {
  Lugar l;
  auto esquema = l.correr({"--mostrar-esquema", "x.db", "--db"});
  EXPECT_EQ(esquema.codigo, 0);
  EXPECT_EQ(esquema.salida, "115\n");
  EXPECT_EQ(esquema.error, "");

  pruebas::escribir_archivo(l.host / "red.json", R"({"puerto": 9000})");
  struct Caso {
    std::vector<std::string> argumentos;
    std::optional<std::string> pos_puerto;
    std::string salida, error;
  };
  const std::string ruta_red = (l.host / "red.json").string();
  const Caso casos[] = {
      {{"--mostrar-puerto"}, {}, "9000\n", ""},
      {{"--mostrar-puerto"}, " 8081 ", "8081\n", ""},
      {{"--mostrar-puerto"}, "", "8080\n", "POS_PUERTO= no es un número. Se usa 8080.\n"},
      {{"--con-icono", "--db", "x.db", "--mostrar-puerto", "--con-icono"}, {}, "9000\n", ""},
      {{"--db", "--con-icono", "x.db", "--puerto", "7001", "--mostrar-puerto"}, "8081", "7001\n", ""},
  };
  for (const auto& c : casos) {
    Lugar m;
    m.entorno["POS_HOST_ROOT"] = l.host.string();
    if (c.pos_puerto) m.entorno["POS_PUERTO"] = *c.pos_puerto;
    auto r = m.correr(c.argumentos);
    EXPECT_EQ(r.codigo, 0) << r.error;
    EXPECT_EQ(r.salida, c.salida);
    EXPECT_EQ(r.error, c.error);
  }

  for (const char* malo : {R"({"puerto": 9000, "puerto": 9001})", R"({"puerto": 9000, "otro": 1})",
                           R"({"puerto": 9000, "puerto_personal": 9000})"}) {
    pruebas::escribir_archivo(l.host / "red.json", malo);
    auto r = l.correr({"--mostrar-puerto"});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.salida, "8080\n") << malo;
    EXPECT_TRUE(r.error.starts_with(ruta_red)) << r.error;
    EXPECT_TRUE(r.error.ends_with(". Se ignora el archivo.\n")) << r.error;
  }
}

TEST(VelmoRs, PuertoTomadoPorLaEdicionAnteriorOPorOtroPrograma) {
  Lugar l;
  pruebas::OyenteFijo anterior{std::string("HTTP/1.1 200 OK\r\nServer: waitress\r\n\r\n")};
  auto r = l.correr({"--puerto", std::to_string(anterior.puerto())});
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.error, lanzador::mensaje_ya_abierto(anterior.puerto()) + "\n");

  pruebas::OyenteFijo mudo{std::string()};
  auto o = l.correr({"--puerto", std::to_string(mudo.puerto())});
  EXPECT_EQ(o.codigo, 2);
  std::string texto = "El puerto " + std::to_string(mudo.puerto()) +
                      " está siendo usado por otro programa. Velmora no puede iniciar la red local.";
  // pos.log is active by then: the message goes through it.
  EXPECT_TRUE(o.error.starts_with("ERROR:__main__:" + texto + "\n")) << o.error;
  EXPECT_NE(o.error.find("CUADRO: " + texto + "\\n\\nEl detalle quedó en:\\n"), std::string::npos);
  EXPECT_TRUE(pruebas::leer_archivo(l.casa / "pos.log").ends_with(" ERROR __main__: " + texto + "\n"));
}

TEST(VelmoRs, SegundoArranqueConLaMismaBase) {
  Lugar l;
  std::string base = (l.casa / "pos.db").string();
  auto primera = plataforma::candado::sistema().crear(lanzador::nombre_candado(base));
  ASSERT_EQ(primera.tipo, plataforma::candado::Resultado::Tipo::Tomado);
  pruebas::OyenteFijo corriendo{std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")};
  auto r = l.correr({"--db", base, "--puerto", std::to_string(corriendo.puerto())});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Velmora se está abriendo…\n");
  ASSERT_EQ(corriendo.pedidos().size(), 1u);
  EXPECT_TRUE(corriendo.pedidos()[0].starts_with("GET /api/salud HTTP/1.1\r\n"));
}

TEST(VelmoRs, VersionesInstaladas) {
  Lugar l;
  fs::path raiz = l.t / "raiz";
  fs::create_directories(raiz / "v1.2");
  fs::create_directories(raiz / "v1.3");
  fs::create_directories(raiz / "activa");
  fs::copy_file(VELMO_RS, raiz / "v1.2" / "velmo-rs");
  pruebas::escribir_archivo(raiz / "v1.3" / "velmo-rs",
                            "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > salida.tmp\n"
                            "mv salida.tmp salida\n");
  fs::permissions(raiz / "v1.3" / "velmo-rs", fs::perms::owner_all);

  // The active version runs as itself, with its folder as the start folder.
  pruebas::escribir_archivo(raiz / "activa" / "version_activa.txt", "1.2\r\n");
  auto puerto = std::to_string(pruebas::puerto_libre());
  {
    EnMarcha misma(raiz / "v1.2" / "velmo-rs", {"--puerto", puerto}, l.solo_local(), l.t.ruta());
    EXPECT_TRUE(misma.esperar_salida("escuchando en")) << misma.error();
  }
  EXPECT_NE(l.lanzador_log().find(" INFO Arranque: versión 1.2, programa " + (raiz / "v1.2").string() + ", pid "),
            std::string::npos)
      << l.lanzador_log();

  // Another active version takes over, with the same arguments.
  pruebas::escribir_archivo(raiz / "activa" / "version_activa.txt", "1.3\r\n");
  auto otra = l.correr({"--raiz", "x", "--db", "y.db"}, raiz / "v1.2" / "velmo-rs");
  EXPECT_EQ(otra.codigo, 0) << otra.error;
  auto salida = raiz / "v1.3" / "salida";
  for (int i = 0; i < 500 && !fs::exists(salida); ++i) std::this_thread::sleep_for(10ms);
  std::string carpeta = (raiz / "v1.3").string();
  EXPECT_EQ(pruebas::leer_archivo(salida), carpeta + "\n--db\ny.db\n--raiz\n" + carpeta + "\n");
  EXPECT_NE(l.lanzador_log().find(" INFO La versión activa es la 1.3 y este programa es el de la 1.2: se relanza con " +
                                  carpeta + "/velmo-rs --db y.db --raiz " + carpeta + "\n"),
            std::string::npos);

  // A broken active-version file stops the start with its own text.
  pruebas::escribir_archivo(raiz / "activa" / "version_activa.txt", "1.3 \n");
  auto roto = l.correr({}, raiz / "v1.2" / "velmo-rs");
  EXPECT_EQ(roto.codigo, 1);
  EXPECT_NE(roto.error.find("CUADRO: El archivo que dice qué versión de Velmora abrir ("), std::string::npos);
}

// ---- serving ----------------------------------------------------------------

// Standard output of a shell command.
std::string salida_de(const std::string& comando) {
  std::string r;
  if (FILE* f = ::popen(comando.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
    ::pclose(f);
  }
  return r;
}

// The last row's first value of `sql` on the database, opened read-only
// ("?" when it cannot be read).
std::string uno_en_base(const fs::path& base, const char* sql) {
  sqlite3* db = nullptr;
  std::string r = "?";
  if (sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(
        db, sql,
        [](void* x, int, char** v, char**) {
          *static_cast<std::string*>(x) = v[0] ? v[0] : "";
          return 0;
        },
        &r, nullptr);
  }
  sqlite3_close(db);
  return r;
}

// uno_en_base on a database of the small disk, copied out first: SQLite
// resolves the links of a path, and the holder's root is one.
std::string uno_en_copia(const fs::path& base, const char* sql) {
  pruebas::CarpetaTemporal t;
  std::error_code ec;
  for (const char* lado : {"", "-wal"})
    fs::copy_file(base.string() + lado, t / ("copia.db" + std::string(lado)), ec);
  return uno_en_base(t / "copia.db", sql);
}

std::string integridad(const fs::path& base) { return uno_en_base(base, "PRAGMA integrity_check"); }

// What every /api/ route answers in recovery mode: for damaged data, and
// for a damaged log alone, with what happened.
const std::string kRecuperacion =
    "{\"error\":\"La base de datos no se pudo actualizar. El POS no atiende hasta resolverlo.\","
    "\"recuperacion\":\"/recuperacion\"}\n";
const std::string kRecuperacionDanados =
    "{\"error\":\"Los datos de esta PC est\\u00e1n da\\u00f1ados. El POS no atiende hasta resolverlo.\","
    "\"recuperacion\":\"/recuperacion\"}\n";
const std::string kRecuperacionRegistro =
    "{\"error\":\"Los datos de esta PC est\\u00e1n da\\u00f1ados: hay que cerrar Velmora y volver a abrirlo. El "
    "POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";

// And for a folder's trouble, as its screen tells it.
const std::string kRecuperacionCarpeta =
    "{\"error\":\"No se pudo preparar la carpeta de los datos de esta PC, y no se toc\\u00f3 nada. El POS no atiende "
    "hasta resolverlo.\",\"recuperacion\":\"/recuperacion\"}\n";
const std::string kRecuperacionSinEscritura =
    "{\"error\":\"La computadora no deja que Velmora escriba en sus datos: dej\\u00e1 que escriba en ellos y "
    "volv\\u00e9 a abrir Velmora; el POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";
const std::string kRecuperacionAparte =
    "{\"error\":\"El POS no pudo guardar aparte un archivo antes de abrir los datos, porque la computadora no "
    "dej\\u00f3 escribir (falta lugar en el disco, o una carpeta no lo permite). Liber\\u00e1 espacio y volv\\u00e9 a "
    "abrir Velmora; el POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";

const std::string kRecuperacionTomado =
    "{\"error\":\"El POS no pudo leer sus datos: puede que otro programa los tenga abiertos. Cerralo y volv\\u00e9 a "
    "abrir Velmora; el POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";

std::string salud(int puerto) {
  return salida_de("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(puerto) + "/api/salud");
}

TEST(VelmoRs, ConLaCarpetaVaciaCreaLaBaseYAtiendeEnTodasLasDirecciones) {
  Lugar l;
  const int puerto = pruebas::puerto_libre();
  const std::string base = (l.casa / "pos.db").string();
  // Every address of a network of its own: nothing outside the test sees it.
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.entorno, l.t.ruta(), true);
  if (!s.esperar_salida("\n")) {
    if (s.esperar_fin() >= 122) GTEST_SKIP() << "no se puede crear un espacio de red aquí";
    FAIL() << s.error();
  }
  EXPECT_EQ(s.salida(), "Velmora (kelp) escuchando en http://0.0.0.0:" + std::to_string(puerto) + " — base: " + base + "\n");
  // The addresses are told after the line above: stopping at once would cut them off.
  EXPECT_TRUE(s.esperar_error("POS escuchando en el puerto ")) << s.error();
  s.detener();
  const std::string error = s.error();
  EXPECT_TRUE(error.starts_with("ARRANQUE: no había base; se creó una nueva en la versión 115: " + base + "\n")) << error;
  EXPECT_NE(error.find("WARNING:root:POS escuchando en el puerto " + std::to_string(puerto) +
                       ", pero NO se pudo averiguar la IP de esta máquina en la red."),
            std::string::npos)
      << error;
  const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
  EXPECT_NE(log.find(" INFO root: Arrancando POS — base: " + base + " | log: " + (l.casa / "pos.log").string() + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(integridad(base), "ok");
}

TEST(VelmoRs, SoloEnEstaPc) {
  Lugar l;
  const int puerto = pruebas::puerto_libre();
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando en http://127.0.0.1:" + std::to_string(puerto) + " — base: ")) << s.error();
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  // The access data: acceso.db in the host home, kelp.db beside pos.db.
  EXPECT_EQ(integridad((l.host / "acceso.db").string()), "ok");
  EXPECT_EQ(integridad((l.casa / "kelp.db").string()), "ok");
  EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                .find(" WARNING root: POS_ESCUCHA_SOLO_LOCAL=1: el POS escucha SÓLO en esta máquina "
                      "(http://localhost:" + std::to_string(puerto) + "). Ningún celular puede entrar.\n"),
            std::string::npos);
}

TEST(VelmoRs, UnArchivoAjenoQuedaIntactoYElPosAtiendeEnRecuperacion) {
  Lugar l;
  const fs::path base = l.casa / "pos.db";
  pruebas::escribir_archivo(base, "lista de compras: yerba, chipa\n");
  const int puerto = pruebas::puerto_libre();
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), kRecuperacionDanados);
  }
  EXPECT_EQ(pruebas::leer_archivo(base), "lista de compras: yerba, chipa\n");
  EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                .find(" ERROR __main__: \nARRANQUE: El archivo no es una base de Velmora (no es una base de "
                      "SQLite). No se tocó el archivo. Qué hacer: revisá que la carpeta de datos (o POS_DB) apunte "
                      "a la base del local. Base: " + base.string() + "\n"),
            std::string::npos)
      << pruebas::leer_archivo(l.casa / "pos.log");
}

// The folders of `carpeta` whose name begins with `principio` and ends
// with `fin`.
std::vector<fs::path> apartados_en(const fs::path& carpeta, const std::string& principio, const std::string& fin) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) {
    const std::string nombre = e.path().filename().string();
    if (nombre.starts_with(principio) && nombre.ends_with(fin)) r.push_back(e.path());
  }
  return r;
}

TEST(VelmoRs, AlArrancarTerminaUnaRestauracionPendiente) {
  struct Caso {
    const char* que;
    bool digesto_bueno;
    bool log_de_otro_formato = false;
    bool copia_en_el_registro = false;
  } casos[] = {{"la marca buena", true},
               {"otro pos.db en los materiales", false},
               // SQLite opens no file beside such a log: kept aside first,
               // it stops the finish no more than it stops the start.
               {"la marca buena, y un registro de otro formato al lado de pos.db", true, true},
               // The restore's own write, which a reader kept from being
               // folded in: read through it, pos.db is the copy's database,
               // not the old one, and that is no log of another to keep.
               {"la marca buena, y la copia ya escrita en el registro de pos.db", true, false, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Lugar l;
    respaldo::apoyo::par_de_bases(l.casa, "viejo");
    if (c.log_de_otro_formato) {
      pruebas::base_con_log_pendiente(l.casa / "pos.db", "SELECT 1", "UPDATE lado SET x = 'del log'");
      pruebas::nombrar_otro_formato_en_el_log(l.casa / "pos.db", 3021000);
    }
    // Committed: the materials and their mark beside the old pair.
    respaldo::apoyo::par_de_bases(l.casa / "restaurar-pendiente", "nuevo");
    const std::string sha_pos = c.digesto_bueno ? *respaldo::sha256_de_archivo(l.casa / "restaurar-pendiente" / "pos.db")
                                                : std::string(64, '0');
    const std::string sha_kelp = *respaldo::sha256_de_archivo(l.casa / "restaurar-pendiente" / "kelp.db");
    if (c.copia_en_el_registro) {
      // The old data ahead of the copy's counters, as when an older backup
      // is restored; a reader of the file alone, opened read-only, which
      // folds nothing when it closes.
      const fs::path pos = l.casa / "pos.db";
      pruebas::ejecutar_en_base(pos, "INSERT INTO categorias_gastos (nombre, tipo) VALUES ('a', 'fijo'), ('b', 'fijo')");
      sqlite3* lector = nullptr;
      ASSERT_EQ(sqlite3_open_v2(pos.c_str(), &lector, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(lector, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
      pruebas::ejecutar_en_base(pos, "PRAGMA wal_checkpoint(TRUNCATE)");
      ASSERT_EQ(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM lado;", nullptr, nullptr, nullptr), SQLITE_OK);
      respaldo::esperar_poco_a_los_tomados_para_pruebas(true);
      EXPECT_FALSE(respaldo::reemplazar_base(l.casa / "restaurar-pendiente" / "pos.db", pos));
      respaldo::esperar_poco_a_los_tomados_para_pruebas(false);
      sqlite3_exec(lector, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(lector);
      ASSERT_NE(main::juzgar_registro(pos.string()).veredicto, main::JuicioDelRegistro::Veredicto::Suyo);
    }
    pruebas::escribir_archivo(l.casa / "restaurar-pendiente.json",
                              "{\"kelp.db\": \"" + sha_kelp + "\", \"pos.db\": \"" + sha_pos + "\"}");
    const auto antes = pruebas::archivos_de_base(l.casa / "pos.db");
    const int puerto = pruebas::puerto_libre();
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << c.que << s.error();
      if (c.digesto_bueno) {
        EXPECT_NE(s.error().find("ARRANQUE: se terminó de restaurar una copia que había quedado a medias.\n"),
                  std::string::npos)
            << s.error();
        EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      } else {
        EXPECT_NE(salud(puerto).find("\"recuperacion\":\"/recuperacion\""), std::string::npos);
      }
    }
    if (c.digesto_bueno) {
      EXPECT_EQ(respaldo::apoyo::lado_de(l.casa / "pos.db"), "nuevo");
      EXPECT_FALSE(fs::exists(l.casa / "restaurar-pendiente.json"));
      EXPECT_FALSE(fs::exists(l.casa / "restaurar-pendiente"));
      for (const char* n : {"pos.db", "kelp.db"}) EXPECT_TRUE(respaldo::leer_cabecera_sqlite(l.casa / n)->wal) << n;
      const bool apartado = !apartados_en(l.casa / "backups", "arranque_", "").empty();
      EXPECT_EQ(apartado, c.log_de_otro_formato);
      EXPECT_EQ(pruebas::leer_archivo(l.casa / "pos.log").find("no es de esta base"), std::string::npos);
    } else {
      EXPECT_EQ(pruebas::archivos_de_base(l.casa / "pos.db"), antes);
      EXPECT_TRUE(fs::exists(l.casa / "restaurar-pendiente.json"));
      EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                    .find(" ERROR __main__: \nARRANQUE: Se estaba restaurando una copia y no se pudo terminar. Tus "
                          "datos de antes y la copia elegida están guardados; el POS no atiende hasta resolverlo: "
                          "pos.db de los materiales del restaurar pendiente no es el que se eligió\n"),
                std::string::npos)
          << pruebas::leer_archivo(l.casa / "pos.log");
    }
  }
}

TEST(VelmoRs, AlArrancarTerminaUnBorradoCortadoAMedias) {
  const int puerto = pruebas::puerto_libre();
  {
    // Cut after the renames: the whole folder goes before the database is
    // opened, and a new one is made.
    Lugar l;
    respaldo::apoyo::par_de_bases(l.casa, "viejo");
    fs::rename(l.casa / "kelp.db", l.casa / "kelp.db.eliminando");
    pruebas::escribir_archivo(l.casa / "notas.txt", "x");
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
    EXPECT_FALSE(fs::exists(l.casa / "kelp.db.eliminando"));
    EXPECT_FALSE(fs::exists(l.casa / "notas.txt"));
    EXPECT_NE(respaldo::apoyo::lado_de(l.casa / "pos.db"), "viejo");
    EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                  .find(" WARNING datos: Se terminó de eliminar los datos (se había cortado a medias). No se pudo "
                        "borrar: []\n"),
              std::string::npos)
        << pruebas::leer_archivo(l.casa / "pos.log");
  }
  {
    // A set-aside entry that cannot be deleted keeps the server in recovery.
    Lugar l;
    fs::create_directories(l.casa / "kelp.db.eliminando" / "dentro");
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), kRecuperacionCarpeta);
    EXPECT_FALSE(fs::exists(l.casa / "pos.db")) << "the database is not opened";
    EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                  .find(" ERROR __main__: \nARRANQUE: Un «Eliminar» de los datos se había cortado a medias y no se "
                        "pudo terminar: kelp.db.eliminando: "),
              std::string::npos)
        << pruebas::leer_archivo(l.casa / "pos.log");
  }
}

bool hay_paquete(const fs::path& carpeta) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec))
    if (e.path().extension() == ".tar") return true;
  return false;
}

// A database the start refuses stays exactly as it was, its -wal and -shm
// included, while the server runs in recovery mode and the backup at start
// runs to its end; the one whose settings can be read is still backed up,
// read-only.
TEST(VelmoRs, UnaBaseRechazadaQuedaIgualConSuLogYSeRespaldaSiSePuede) {
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path&)> preparar;
    std::string en_el_log;  // of pos.log
    bool respaldada;
    const std::string& recuperacion = kRecuperacion;  // what the API answers
  };
  const Caso casos[] = {
      {"versión 116 en el log",
       [](const fs::path& b) {
         ASSERT_TRUE(base::nueva::crear_desde_contrato(b));
         pruebas::base_con_log_pendiente(
             b, "SELECT 1", "INSERT INTO schema_version (version, descripcion) VALUES (116, 'una versión más nueva')");
       },
       "La base está en la versión 116 del esquema", true},
      {"SQLite ajeno con el log",
       [](const fs::path& b) { pruebas::base_con_log_pendiente(b, "CREATE TABLE gastos(x)", "INSERT INTO gastos VALUES (1)"); },
       "no tiene la tabla schema_version", false},
      {"texto", [](const fs::path& b) { pruebas::escribir_archivo(b, "lista de compras: yerba, chipa\n"); },
       "no es una base de SQLite", false, kRecuperacionDanados},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    const fs::path base = l.casa / "pos.db";
    c.preparar(base);
    const auto antes = pruebas::archivos_de_base(base);
    const int puerto = pruebas::puerto_libre();
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), c.recuperacion);
      auto termino = [&] {
        return c.respaldada ? hay_paquete(l.casa / "backups")
                            : pruebas::leer_archivo(l.casa / "pos.log").find(" ERROR configuracion: El backup de arranque "
                                                                             "(inicio) falló.") != std::string::npos;
      };
      for (int i = 0; i < 300 && !termino(); ++i) std::this_thread::sleep_for(100ms);
      EXPECT_TRUE(termino()) << s.error();
    }
    EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log").find(c.en_el_log), std::string::npos);
    EXPECT_EQ(pruebas::archivos_de_base(base), antes);
  }
}

// A sound pair of databases whose log files were written over with noise
// (a failing disk, another program): the server serves them as they were
// before the noise, the log files of each kept aside as they were found.
TEST(VelmoRs, UnaBaseSanaConRuidoEnSusLogsAtiendeYLosGuardaAparte) {
  Lugar l;
  const fs::path base = l.casa / "pos.db", kelp = l.casa / "kelp.db";
  respaldo::apoyo::par_de_bases(l.casa, "viejo");
  const std::string corte = uno_en_base(kelp, "SELECT fecha FROM kelp_corte");
  // What the noise takes the place of.
  pruebas::base_con_log_pendiente(base, "SELECT 1", "UPDATE lado SET x = 'perdido'");
  pruebas::base_con_log_pendiente(kelp, "SELECT 1", "UPDATE kelp_corte SET fecha = '2024-05-05'");
  pruebas::pisar_log_con_ruido(base);
  pruebas::pisar_log_con_ruido(kelp);
  const auto antes = pruebas::archivos_de_base(base), antes_kelp = pruebas::archivos_de_base(kelp);
  const int puerto = pruebas::puerto_libre();
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  }
  EXPECT_EQ(respaldo::apoyo::lado_de(base), "viejo");
  EXPECT_EQ(uno_en_base(kelp, "SELECT fecha FROM kelp_corte"), corte);
  const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
  for (const fs::path& archivo : {base, kelp}) {
    const std::string nombre = archivo.filename().string();
    const auto& tenia = archivo == base ? antes : antes_kelp;
    std::vector<fs::path> aparte;
    for (const fs::path& carpeta : apartados_en(l.casa / "backups", "arranque_", "_registro_ilegible"))
      if (fs::exists(carpeta / (nombre + "-wal"))) aparte.push_back(carpeta);
    ASSERT_EQ(aparte.size(), 1u) << nombre;
    EXPECT_EQ(pruebas::archivos_de_base(aparte.front() / nombre),
              (std::map<std::string, std::string>{{nombre + "-wal", tenia.at(nombre + "-wal")},
                                                  {nombre + "-shm", tenia.at(nombre + "-shm")}}));
    EXPECT_NE(log.find(" WARNING __main__: SQLite no puede usar el registro de escritura de la base (" + nombre +
                       "-wal): su encabezado no es el de un registro que tome, así que lo deja de lado entero. Se "
                       "guardó tal cual en " +
                       aparte.front().string() + ", y la base se abre sin él. Base: " + archivo.string() + "\n"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(log.find("ARRANQUE:"), std::string::npos) << log;
}

// Three dishes a crash left in the log, whose second transaction a failing
// disk then damaged, and no way to keep the log aside (a file where the
// backups folder goes): the start opens nothing, serves the recovery that
// tells why and what to do, and the file and its log stay as they were,
// the backup at start and the exit included. Once the folder is mended the
// next start keeps the log aside, byte for byte, and serves what SQLite can
// check of it.
TEST(VelmoRs, UnLogDanadoEnMedioQueNoSePuedeGuardarNoSeAbreHastaQueSePueda) {
  Lugar l;
  const fs::path base = l.casa / "pos.db";
  ASSERT_TRUE(base::nueva::crear_desde_contrato(base).ok());
  pruebas::base_con_log_pendiente(base, "SELECT 1",
                                  "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Chipa', 5000); "
                                  "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Sopa', 9000); "
                                  "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Mbeju', 7000);");
  ASSERT_TRUE(pruebas::danar_en_medio_del_log(base));
  pruebas::escribir_archivo(l.casa / "backups", "no es una carpeta\n");
  const auto antes = pruebas::archivos_de_base(base);
  const std::string texto =
      "El registro de escritura de la base (pos.db-wal) tiene cambios ya guardados después de una parte dañada, que "
      "se perderían si el POS abriera ahora tus datos: SQLite sólo recupera lo anterior a esa parte. Por eso, antes "
      "de abrirlos, el POS guarda ese registro aparte, tal cual, en la carpeta " +
      (l.casa / "backups").string() + ", y no pudo ([WinError 183] No se puede crear un archivo que ya existe: '" +
      (l.casa / "backups").string() +
      "'). No se tocó nada: la base y su registro quedaron como estaban. Qué hacer: liberá espacio en el disco (o "
      "arreglá esa carpeta, si no se puede escribir en ella) y volvé a abrir Velmora. Base: " +
      base.string();
  const int puerto = pruebas::puerto_libre();
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), kRecuperacionAparte);
    const auto pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "");
    EXPECT_EQ(pantalla.result_int(), 200);
    std::string escapado;
    jinja::escapar_html(texto, escapado);
    EXPECT_NE(pantalla.body().find("<h1 class=\"text-2xl font-bold\">No pudimos preparar la carpeta de tus datos</h1>"),
              std::string::npos)
        << pantalla.body();
    EXPECT_NE(pantalla.body().find(escapado), std::string::npos) << pantalla.body();
    // The backup at start reads the file, protected, and cannot write its
    // copy either.
    for (int i = 0; i < 300 && !fs::exists(l.casa / "backup_ultima_falla.json"); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(l.casa / "backup_ultima_falla.json")) << s.error();
    EXPECT_EQ(pruebas::archivos_de_base(base), antes);
  }
  EXPECT_EQ(pruebas::archivos_de_base(base), antes);
  EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log").find(" ERROR __main__: \nARRANQUE: " + texto + "\n"),
            std::string::npos)
      << pruebas::leer_archivo(l.casa / "pos.log");

  fs::remove(l.casa / "backups");
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  }
  const std::vector<fs::path> aparte = apartados_en(l.casa / "backups", "", "_registro_danado");
  ASSERT_EQ(aparte.size(), 1u);
  EXPECT_EQ(pruebas::archivos_de_base(aparte.front() / "pos.db"),
            (std::map<std::string, std::string>{{"pos.db-wal", antes.at("pos.db-wal")},
                                                {"pos.db-shm", antes.at("pos.db-shm")}}));
  EXPECT_EQ(uno_en_base(base, "SELECT group_concat(nombre_plato) FROM productos"), "Chipa");
}

// What follows `clave` in a JSON text: a number, or a text without escapes.
std::string valor_en(const std::string& json, const std::string& clave) {
  const std::string marca = "\"" + clave + "\":";
  const auto i = json.find(marca);
  if (i == std::string::npos) return "";
  auto desde = i + marca.size();
  if (json[desde] == '"') return json.substr(desde + 1, json.find('"', desde + 1) - desde - 1);
  return json.substr(desde, json.find_first_of(",}", desde) - desde);
}

// Another program commits an update of every product and leaves it in the
// log while the server serves; a failing disk then writes noise over the
// log's frames, or over its header too, the index in the -shm still
// pointing at them. A request
// meets the damage and the server goes into recovery, as it should; the
// sound file never gets the noise, right after that answer, at the exit,
// or ever: the log is kept aside as it was. The damage being the log's
// alone, the recovery tells the owner to close and reopen the program and
// offers no backup, though one lies there (it would roll back what the
// file holds); the next start serves the file as it was before the update.
// The beginning of what the data download answers when the data are damaged.
const std::string kDescargaDanada =
    "{\"error\":\"No se pudieron preparar los datos: Los datos de esta PC est\\u00e1n da\\u00f1ados, y una copia de "
    "ellos no servir\\u00eda para restaurar.";

TEST(VelmoRs, UnLogDanadoMientrasAtiendeNoSePliegaEnLaBase) {
  const struct {
    const char* ruta;
    int codigo;
    std::string cuerpo;  // its beginning
    std::size_t ruido_desde;  // the byte of the log the noise begins at: 0 spoils its header too
  } casos[] = {
      {"/api/admin/datos/descargar", 500, kDescargaDanada, 32},
      {"/api/admin/productos", 503, kRecuperacionRegistro, 32},
      // A log SQLite ignores: the next start opens the file alone.
      {"/api/admin/datos/descargar", 500, kDescargaDanada, 0},
      {"/api/admin/productos", 503, kRecuperacionRegistro, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.ruta) + ", ruido desde el byte " + std::to_string(c.ruido_desde));
    Lugar l;
    const fs::path base = l.casa / "pos.db";
    ASSERT_TRUE(base::nueva::crear_desde_contrato(base).ok());
    pruebas::ejecutar_en_base(base,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                              "INSERT INTO productos (nombre_plato, precio_venta, descripcion) "
                              "SELECT 'Plato ' || i, 1000 * i, hex(randomblob(150)) FROM n; "
                              "UPDATE configuracion_local SET backup_disparadores = ''");
    const fs::path respaldo = l.casa / "backups" / "pos_restaurante_2026-12-01_10h00.tar";
    fs::create_directories(respaldo.parent_path());
    ASSERT_TRUE(acceso::paquete::armar_paquete(base, respaldo));
    // The file and its log, without the -shm, where readers mark how far
    // they read.
    const auto archivo_y_log = [&] {
      auto a = pruebas::archivos_de_base(base);
      a.erase("pos.db-shm");
      return a;
    };
    const int puerto = pruebas::puerto_libre();
    std::map<std::string, std::string> danados;
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      auto r = pruebas::pedir(puerto, "POST", "/api/bootstrap-admin", {{"content-type", "application/json"}},
                              R"({"nombre":"admin","pin":"Clave1"})");
      ASSERT_EQ(r.result_int(), 201) << r.body();
      const std::string token = valor_en(r.body(), "token");
      pruebas::confirmar_sin_plegar(base, "UPDATE productos SET descripcion = lower(descripcion)");
      if (c.ruido_desde == 0)
        pruebas::pisar_log_con_ruido(base, fs::file_size(base.string() + "-wal"));
      else
        pruebas::pisar_marcos_con_ruido(base);
      danados = archivo_y_log();
      ASSERT_EQ(danados.count("pos.db-wal"), 1u);

      r = pruebas::pedir(puerto, "GET", c.ruta, {{"x-auth-token", token}}, "");
      EXPECT_EQ(r.result_int(), c.codigo);
      EXPECT_EQ(r.body().substr(0, c.cuerpo.size()), c.cuerpo);
      EXPECT_EQ(salud(puerto), kRecuperacionRegistro);
      EXPECT_EQ(pruebas::integridad_sin_el_log(base), "ok");
      EXPECT_EQ(archivo_y_log(), danados);
      const std::vector<fs::path> aparte = apartados_en(l.casa / "backups", "danada_", "");
      ASSERT_EQ(aparte.size(), 1u);
      EXPECT_TRUE(aparte.front().filename().string().ends_with("_registro")) << aparte.front();
      EXPECT_EQ(pruebas::archivos_de_base(aparte.front() / "pos.db").at("pos.db-wal"), danados.at("pos.db-wal"));
      EXPECT_TRUE(fs::exists(aparte.front() / "pos.db-shm"));
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      std::string carpeta_en_html;  // as the page escapes it
      for (char ch : aparte.front().string()) carpeta_en_html += ch == '/' ? std::string("&#x2f;") : std::string(1, ch);
      for (const std::string& dice :
           {std::string(">Se dañó el archivo de los últimos cambios</h1>"),
            std::string("Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), y "
                        "abrilo de nuevo desde POS.bat. Al abrirse, el POS abre tus datos sanos y vuelve a atender."),
            "guardó aparte, tal como estaba, en <span class=\"font-mono break-all\" id=\"registroAparte\">" +
                carpeta_en_html + "</span>"})
        EXPECT_NE(pantalla.find(dice), std::string::npos) << "sin «" << dice << "»\n" << pantalla;
      for (const char* no_dice : {"btnRestaurar", "pos_restaurante_2026-12-01_10h00.tar", "no vuelvas a abrirlo"})
        EXPECT_EQ(pantalla.find(no_dice), std::string::npos) << "dice «" << no_dice << "»\n" << pantalla;
      const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
      EXPECT_NE(log.find(" WARNING __main__: La base pos.db está dañada ("), std::string::npos) << log;
      EXPECT_NE(log.find("), así que su registro de escritura (pos.db-wal, pos.db-shm) ya no se pliega en ella: las "
                         "conexiones que la tenían abierta se cierran sin tocarlo. Se guardó tal cual en " +
                         aparte.front().string() + ". Base: " + base.string() + "\n"),
                std::string::npos)
          << log;
      EXPECT_EQ(s.detener(), 0);
    }
    // Nor at the exit.
    EXPECT_EQ(pruebas::integridad_sin_el_log(base), "ok");
    EXPECT_EQ(archivo_y_log(), danados);
    {
      // The next start meets the sound file beside a log it cannot use.
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
    }
    EXPECT_EQ(integridad(base), "ok");
    EXPECT_EQ(uno_en_base(base, "SELECT count(*) FROM productos WHERE descripcion = upper(descripcion)"), "1500");
  }
}

// The rows of a table of the database at `base`, every column of each,
// read-only.
std::string filas_de(const fs::path& base, const std::string& tabla) {
  sqlite3* db = nullptr;
  std::string r;
  if (sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, ("SELECT * FROM " + tabla).c_str(),
        [](void* x, int n, char** v, char**) {
          auto& t = *static_cast<std::string*>(x);
          for (int i = 0; i < n; ++i) t += std::string(v[i] ? v[i] : "NULL") + "|";
          t += "\n";
          return 0;
        },
        &r, nullptr);
  sqlite3_close(db);
  return r;
}

const std::string kLogin = R"({"nombre":"admin","pin":"Clave1"})";
const std::string kRecuperacionAcceso =
    "{\"error\":\"Se da\\u00f1\\u00f3 el archivo de los aparatos y del acceso de esta PC: hay que cerrar Velmora y "
    "volver a abrirlo. El POS no atiende hasta entonces.\",\"recuperacion\":\"/recuperacion\"}\n";

// The first start of a place: the administrator "admin" made, then stopped.
void con_administrador(const Lugar& l, int puerto) {
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
  auto r = pruebas::pedir(puerto, "POST", "/api/bootstrap-admin", {{"content-type", "application/json"}}, kLogin);
  ASSERT_EQ(r.result_int(), 201) << r.body();
}

// A damaged acceso.db met at start (text over it, a damaged page under
// the paired phones or under the recovery code): the start keeps it aside
// byte for byte, makes a new one as for a missing file, and serves. The
// administrator logs in as before and finds the notice that says where the
// file went and what must be done again; pos.db and kelp.db are as they
// were.
TEST(VelmoRs, UnAccesoDanadoAlArrancarQuedaAparteYElPosAtiende) {
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> danar;
  } casos[] = {
      {"texto", [](const fs::path& a) { pruebas::escribir_archivo(a, "lista de compras: yerba, chipa\n"); }},
      {"una página de aparatos",
       [](const fs::path& a) { pruebas::danar_base(a, pruebas::Dano::UnaPagina, "aparatos"); }},
      {"una página de recuperacion_codigo",
       [](const fs::path& a) { pruebas::danar_base(a, pruebas::Dano::UnaPagina, "recuperacion_codigo"); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    const fs::path base = l.casa / "pos.db", kelp = l.casa / "kelp.db", acceso = l.host / "acceso.db";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    const std::string alta = uno_en_base(base, "SELECT fecha_creacion FROM usuarios WHERE nombre = 'admin'");
    pruebas::ejecutar_en_base(acceso, "INSERT INTO aparatos (nombre, clave) VALUES ('Caja 2', x'00'); "
                                      "INSERT INTO recuperacion_codigo (id_usuario, hash, sal, alta) VALUES (1, x'00', "
                                      "x'00', '" + alta + "')");
    const std::string usuarios = filas_de(base, "usuarios");
    const std::string de_kelp = filas_de(kelp, "kelp_esquema") + filas_de(kelp, "kelp_corte");
    c.danar(acceso);
    const auto danado = pruebas::archivos_de_base(acceso);
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      auto r = pruebas::pedir(puerto, "POST", "/api/login", {{"content-type", "application/json"}}, kLogin);
      EXPECT_EQ(r.result_int(), 200) << r.body();
      EXPECT_EQ(s.detener(), 0);
      EXPECT_NE(s.error().find("AVISO: El archivo de los aparatos y del acceso de esta PC estaba dañado"),
                std::string::npos)
          << s.error();
    }
    const auto aparte = apartados_en(l.casa / "backups", "danada_", "_acceso");
    ASSERT_EQ(aparte.size(), 1u);
    EXPECT_EQ(pruebas::archivos_de_base(aparte.front() / "acceso.db"), danado);
    const std::string aviso =
        "El archivo de los aparatos y del acceso de esta PC estaba dañado: se guardó aparte, tal cual, en " +
        aparte.front().string() +
        ", y se hizo uno nuevo. Las ventas, los productos, el stock y los usuarios con sus claves no están en ese "
        "archivo y siguen como estaban. Lo que hay que volver a hacer: vincular de nuevo los celulares y configurar "
        "otra vez la recuperación del acceso.";
    EXPECT_EQ(uno_en_base(acceso, "SELECT group_concat(texto, '|') FROM avisos WHERE leido = 0"), aviso);
    EXPECT_EQ(uno_en_base(acceso, "SELECT mudanza FROM instalacion"), "1");
    EXPECT_EQ(uno_en_base(acceso, "SELECT count(*) FROM aparatos"), "0");
    EXPECT_EQ(integridad(acceso), "ok");
    const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
    EXPECT_NE(log.find(" WARNING __main__: El archivo de los aparatos y del acceso de esta PC (acceso.db) está "
                       "dañado: SQLite no lo puede leer entero ("),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(aviso + " Archivo: " + acceso.string() + "\n"), std::string::npos) << log;
    EXPECT_EQ(filas_de(base, "usuarios"), usuarios);
    EXPECT_EQ(filas_de(kelp, "kelp_esquema") + filas_de(kelp, "kelp_corte"), de_kelp);
  }
}

// A damaged acceso.db kept aside by a start that never stored the notice of
// where it went: one killed between the new file and its notice (what it
// left is made here by the start's own steps), or one that ended in
// recovery for another file (another program held pos.db). The next start
// that serves stores that notice once, the new file's mark set beside it,
// and the one after it stores nothing more.
TEST(VelmoRs, ElAvisoDeUnAccesoApartadoSeGuardaAunqueNoLoGuardeQuienLoAparto) {
  for (const bool en_recuperacion : {false, true}) {
    SCOPED_TRACE(en_recuperacion ? "un arranque en recuperación" : "un corte entre el archivo nuevo y su aviso");
    Lugar l;
    const fs::path base = l.casa / "pos.db", acceso = l.host / "acceso.db", backups = l.casa / "backups";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    pruebas::escribir_archivo(acceso, "lista de compras: yerba, chipa\n");
    if (en_recuperacion) {
      pruebas::BaseTomada otro(base);
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), kRecuperacionTomado);
      otro.soltar();
      EXPECT_EQ(s.detener(), 0);
    } else {
      ASSERT_FALSE(revisar_acceso_al_arrancar(acceso, backups).problema);
      ASSERT_TRUE(acceso::instalacion::abrir_base_con_acceso(base, acceso).ok());
      nucleo::vaciar_todas_las_conexiones();
    }
    const auto aparte = apartados_en(backups, "danada_", "_acceso");
    ASSERT_EQ(aparte.size(), 1u);
    for (int i = 0; i < 2; ++i) {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      EXPECT_EQ(s.detener(), 0);
    }
    EXPECT_EQ(uno_en_base(acceso, "SELECT group_concat(texto, '|') FROM avisos"),
              "El archivo de los aparatos y del acceso de esta PC estaba dañado: se guardó aparte, tal cual, en " +
                  aparte.front().string() +
                  ", y se hizo uno nuevo. Las ventas, los productos, el stock y los usuarios con sus claves no están "
                  "en ese archivo y siguen como estaban. Lo que hay que volver a hacer: vincular de nuevo los "
                  "celulares y configurar otra vez la recuperación del acceso.");
    EXPECT_EQ(uno_en_base(acceso, "SELECT mudanza FROM instalacion"), "1");
  }
}

// One request on a fresh connection that waits up to 30 s for its answer.
pruebas::RespuestaHttp pedir_esperando(int puerto, std::string_view metodo, std::string_view objetivo,
                                       const std::vector<std::pair<std::string, std::string>>& cabeceras,
                                       std::string cuerpo) {
  boost::asio::io_context io;
  auto s = pruebas::conectar(io, puerto);
  pruebas::con_plazo(s, 30);
  boost::beast::flat_buffer buffer;
  return pruebas::pedir_en(s, buffer, metodo, objetivo, cabeceras, std::move(cuerpo));
}

// Noise over acceso.db's log while the server runs, from its first byte or
// from its first frame (a failing disk), met by a login: the server goes
// into recovery for that file alone, and the file never gets the noise,
// right after that answer, at the exit, or at the next start, which serves
// the phone the file holds. The log is kept aside as it was found.
TEST(VelmoRs, UnLogDeAccesoDanadoMientrasAtiendeNoSePliegaEnElArchivo) {
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> danar;
  } casos[] = {
      {"desde el byte 0",
       [](const fs::path& a) { pruebas::pisar_log_con_ruido(a, fs::file_size(a.string() + "-wal")); }},
      {"desde el byte 32", [](const fs::path& a) { pruebas::pisar_marcos_con_ruido(a); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    const fs::path acceso = l.host / "acceso.db";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    pruebas::ejecutar_en_base(acceso, "INSERT INTO aparatos (nombre, clave) VALUES ('Caja 2', x'00')");
    std::string archivo, log;
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      const std::vector<std::pair<std::string, std::string>> json = {{"content-type", "application/json"}};
      for (int i = 0; i < 5; ++i) ASSERT_EQ(pruebas::pedir(puerto, "POST", "/api/login", json, kLogin).result_int(), 200);
      ASSERT_GT(fs::file_size(acceso.string() + "-wal"), 32u);
      c.danar(acceso);
      archivo = pruebas::archivos_de_base(acceso).at("acceso.db");
      log = pruebas::leer_archivo(acceso.string() + "-wal");

      auto r = pedir_esperando(puerto, "POST", "/api/login", json, kLogin);
      EXPECT_EQ(r.result_int(), 503) << r.body();
      EXPECT_EQ(r.body(), kRecuperacionAcceso);
      EXPECT_EQ(salud(puerto), kRecuperacionAcceso);
      EXPECT_EQ(pruebas::archivos_de_base(acceso).at("acceso.db"), archivo);
      const auto aparte = apartados_en(l.casa / "backups", "danada_", "_registro");
      ASSERT_EQ(aparte.size(), 1u);
      EXPECT_EQ(pruebas::leer_archivo(aparte.front() / "acceso.db-wal"), log);
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      for (const char* dice :
           {">Se dañó el archivo de los aparatos y del acceso</h1>",
            "Tus ventas, tus productos y tu stock están sanos. No se borró nada.",
            "Cerrá la ventana de Velmora (la negra, la que abriste con POS.bat o con «python app.py»), y abrilo de "
            "nuevo desde POS.bat. Al abrirse, el POS "})
        EXPECT_NE(pantalla.find(dice), std::string::npos) << "sin «" << dice << "»\n" << pantalla;
      EXPECT_EQ(pantalla.find("btnRestaurar"), std::string::npos) << pantalla;
      EXPECT_EQ(s.detener(), 0);
    }
    // Nor at the exit.
    EXPECT_EQ(pruebas::archivos_de_base(acceso).at("acceso.db"), archivo);
    EXPECT_EQ(pruebas::integridad_sin_el_log(acceso), "ok");
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      auto r = pruebas::pedir(puerto, "POST", "/api/login", {{"content-type", "application/json"}}, kLogin);
      EXPECT_EQ(r.result_int(), 200) << r.body();
    }
    EXPECT_EQ(integridad(acceso), "ok");
    EXPECT_EQ(uno_en_base(acceso, "SELECT group_concat(nombre) FROM aparatos"), "Caja 2");
  }
}

// A log that is not its file's own at start: beside the sound acceso.db,
// the log of another acceso.db (this PC's deleted, a start made a new one,
// logins, a cut), and beside pos.db or acceso.db their own log whose header
// names another format. The start serves at once: the log is kept aside
// byte for byte and the WARNING says why; the sound file is served with its
// phones and recovery code, and no notice of a new file. pos.db's own log,
// left by the same cut, is its own and stays served.
TEST(VelmoRs, UnLogQueNoEsDeSuArchivoQuedaAparteYElPosAtiende) {
  enum class Log { DeOtroAcceso, OtroFormatoEnPos, OtroFormatoEnAcceso };
  const struct {
    const char* nombre;
    Log log;
    const char* archivo;  // beside which the log is
    const char* fin;      // of the folder it is kept in
    std::string porque;   // how the WARNING begins
  } casos[] = {
      {"el log de otro acceso.db", Log::DeOtroAcceso, "acceso.db", "_registro_ajeno",
       "El registro de escritura de la base (acceso.db-wal) no es de esta base: leída con él, "},
      {"el log de pos.db, de otro formato", Log::OtroFormatoEnPos, "pos.db", "_registro_ilegible",
       "SQLite no puede usar el registro de escritura de la base (pos.db-wal): su encabezado dice que es de la "
       "versión 3021000 del formato de registro, y SQLite sólo lee la 3007000, así que con él no abre la base, ni "
       "para leerla. Se guardó tal cual en "},
      {"el log de acceso.db, de otro formato", Log::OtroFormatoEnAcceso, "acceso.db", "_registro_ilegible",
       "SQLite no puede usar el registro de escritura de la base (acceso.db-wal): su encabezado dice que es de la "
       "versión 3021000 del formato de registro, y SQLite sólo lee la 3007000, así que con él no abre la base, ni "
       "para leerla. Se guardó tal cual en "},
  };
  const std::vector<std::pair<std::string, std::string>> json = {{"content-type", "application/json"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    const fs::path base = l.casa / "pos.db", acceso = l.host / "acceso.db";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    // Two paired phones and a confirmed recovery code, in the file itself.
    const std::string alta = uno_en_base(base, "SELECT fecha_creacion FROM usuarios WHERE nombre = 'admin'");
    pruebas::ejecutar_en_base(acceso, "INSERT INTO aparatos (nombre, clave) VALUES ('Caja 2', x'00'), ('Mozo 1', "
                                      "x'01'); INSERT INTO recuperacion_codigo (id_usuario, hash, sal, alta) VALUES "
                                      "(1, x'00', x'00', '" + alta + "')");
    const std::string de_acceso = filas_de(acceso, "aparatos") + filas_de(acceso, "recuperacion_codigo") +
                                  filas_de(acceso, "instalacion");
    std::string sesiones;
    if (c.log == Log::DeOtroAcceso) {
      const fs::path sano = l.t / "sano";
      fs::create_directories(sano);
      fs::copy_file(acceso, sano / "acceso.db");
      fs::remove(acceso);
      {
        EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
        ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
        for (int i = 0; i < 10; ++i)
          ASSERT_EQ(pruebas::pedir(puerto, "POST", "/api/login", json, kLogin).result_int(), 200);
        s.matar();
      }
      ASSERT_GT(fs::file_size(acceso.string() + "-wal"), 32u);
      ASSERT_TRUE(fs::exists(base.string() + "-wal")) << "the cut leaves pos.db's own log too";
      sesiones = uno_en_base(base, "SELECT count(*) FROM sesiones_usuario");
      fs::copy_file(sano / "acceso.db", acceso, fs::copy_options::overwrite_existing);
    } else {
      const fs::path& de = c.log == Log::OtroFormatoEnPos ? base : acceso;
      pruebas::base_con_log_pendiente(de, "SELECT 1",
                                      c.log == Log::OtroFormatoEnPos
                                          ? "UPDATE usuarios SET nombre = 'otro' WHERE nombre = 'admin'"
                                          : "DELETE FROM aparatos");
      pruebas::nombrar_otro_formato_en_el_log(de, 3021000);
    }
    const fs::path junto = c.archivo == std::string("pos.db") ? base : acceso;
    const auto antes = pruebas::archivos_de_base(junto);
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      auto r = pruebas::pedir(puerto, "POST", "/api/login", json, kLogin);
      EXPECT_EQ(r.result_int(), 200) << r.body();
      EXPECT_EQ(s.detener(), 0);
      EXPECT_EQ(s.error().find("AVISO: El archivo de los aparatos"), std::string::npos) << s.error();
    }
    const auto aparte = apartados_en(l.casa / "backups", "arranque_", c.fin);
    EXPECT_EQ(aparte.size(), 1u);
    std::map<std::string, std::string> registro = antes;
    registro.erase(c.archivo);
    const fs::path carpeta = aparte.empty() ? l.casa / "(ninguna)" : aparte.front();
    EXPECT_EQ(pruebas::archivos_de_base(carpeta / c.archivo), registro);
    const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
    EXPECT_NE(log.find(" WARNING __main__: " + c.porque), std::string::npos) << log;
    EXPECT_NE(log.find(", y la base se abre sin él. Base: " + junto.string() + "\n"), std::string::npos) << log;
    EXPECT_EQ(apartados_en(l.casa / "backups", "arranque_", "").size(), 1u) << "nothing else kept aside";
    EXPECT_EQ(filas_de(acceso, "aparatos") + filas_de(acceso, "recuperacion_codigo") + filas_de(acceso, "instalacion"),
              de_acceso);
    EXPECT_EQ(uno_en_base(base, "SELECT group_concat(nombre) FROM usuarios"), "admin");
    if (c.log == Log::DeOtroAcceso) {
      // The sessions of the logins before the cut, only in pos.db's log,
      // and the login after it.
      EXPECT_EQ(log.find("(pos.db-wal)"), std::string::npos) << log;
      EXPECT_EQ(uno_en_base(base, "SELECT count(*) FROM sesiones_usuario"), std::to_string(std::stoi(sesiones) + 1));
    }
    EXPECT_EQ(integridad(acceso), "ok");
    EXPECT_EQ(integridad(base), "ok");
  }
}

// `ruta` and everything under it, made the account's `uid`.
void dar_a(const fs::path& ruta, uid_t uid) {
  ASSERT_EQ(::lchown(ruta.c_str(), uid, uid), 0) << ruta;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(ruta, ec))) {
    for (const auto& e : fs::recursive_directory_iterator(ruta)) ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0);
  }
}

// The account another than root that the program runs as where a file or
// a folder must refuse it writes: root writes anywhere.
constexpr uid_t kOtraCuenta = 65534;

// The program at `puerto`, run as that account.
std::vector<std::string> como_otra_cuenta(int puerto) {
  return {"--reuid=65534", "--regid=65534", "--clear-groups", "--", VELMO_RS, "--puerto", std::to_string(puerto)};
}

// The environment of the program run as that account over the place: what
// it writes (the data, a temporary and a local folder, and `suyas`) made
// that account's, and the test's folder open to it to pass through.
std::map<std::string, std::string> entorno_de_otra_cuenta(const Lugar& l, const std::vector<fs::path>& suyas) {
  auto entorno = l.solo_local();
  entorno["TMPDIR"] = (l.t / "tmp").string();
  fs::create_directories(l.t / "tmp");
  fs::create_directories(l.t / "local");
  for (const fs::path& suya : {l.casa, l.t / "tmp", l.t / "local"}) dar_a(suya, kOtraCuenta);
  for (const fs::path& suya : suyas) dar_a(suya, kOtraCuenta);
  fs::permissions(l.t.ruta(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  return entorno;
}

// A start that takes a login and is killed, leaving the log files beside
// the databases as a cut leaves them.
void cortado_tras_una_entrada(const Lugar& l, int puerto) {
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
  auto r = pruebas::pedir(puerto, "POST", "/api/login", {{"content-type", "application/json"}}, kLogin);
  ASSERT_EQ(r.result_int(), 200) << r.body();
  s.matar();
}

// A host folder the program may not write in, nor its files: after a clean
// stop, and after a cut that left acceso.db's -wal and -shm beside it; and
// the folder alone, its files the program's. Each start serves the
// recovery screen of the folder, which names what refuses writes (the
// files and the folder, or the folder that refused acceso.db its log),
// says the program cannot write there and what to do, and touches nothing;
// once it can write there, the next start serves. The program runs as
// another account: root writes anywhere.
TEST(VelmoRs, UnaCasaDeSoloLecturaLoDiceEnLaRecuperacion) {
  const struct {
    const char* nombre;
    bool corte;
    bool archivos_suyos;  // the files are the program's account's: only the folder refuses
  } casos[] = {{"tras una parada", false, false}, {"tras un corte", true, false}, {"sólo la carpeta", false, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    const fs::path acceso = l.host / "acceso.db";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    if (c.corte) cortado_tras_una_entrada(l, puerto);
    if (HasFatalFailure()) return;
    ASSERT_EQ(fs::exists(acceso.string() + "-wal"), c.corte);
    ASSERT_EQ(fs::exists(acceso.string() + "-shm"), c.corte);
    // Everything else the program writes is the other account's.
    const auto entorno = entorno_de_otra_cuenta(l, c.archivos_suyos ? std::vector{acceso} : std::vector<fs::path>{});
    if (HasFatalFailure()) return;
    fs::permissions(l.host, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::string> como_otro = como_otra_cuenta(puerto);
    const auto carpeta_no_escribe = [](const fs::path& host) {
      return "[WinError 5] Acceso denegado: '" + (host / ".velmora-prueba-de-escritura").string() + "'";
    };
    std::vector<std::string> dice, en_el_log;
    if (c.archivos_suyos) {
      dice = {"no se pudo abrir la casa de esta instalación (" + l.host.string() + "): ",
              ". Ahí viven el freno de los intentos de entrada y los aparatos vinculados, y sin ella el POS no "
              "atiende. El programa no puede escribir en esa carpeta (" + carpeta_no_escribe(l.host) +
                  "). Qué hacer: dejá que Velmora escriba en ella (que no sea de sólo lectura y que tu usuario tenga "
                  "permiso para modificarla) y volvé a abrir Velmora."};
      en_el_log = {" ERROR __main__: \nARRANQUE: no se pudo abrir la casa"};
    } else {
      const fs::path host = fs::canonical(l.host);
      std::string partes;
      for (const char* fin : {"", "-wal", "-shm"}) {
        if (!fs::exists(acceso.string() + fin)) continue;
        partes += "acceso.db" + std::string(fin) + " ([WinError 5] Acceso denegado: '" + (host / "acceso.db").string() +
                  fin + "'); ";
      }
      dice = {"Velmora no puede escribir en estas partes de sus datos: " + partes + "la carpeta " + host.string() +
              " (" + carpeta_no_escribe(host) +
              "). Sin poder escribir ahí el POS no atiende: no podría guardar nada de lo que se cargue. No se tocó "
              "nada. Qué hacer: dejá que Velmora escriba en cada una (sin la marca de sólo lectura, y que sea de tu "
              "usuario o que tu usuario pueda modificarla) y volvé a abrir Velmora."};
      en_el_log = {" ERROR __main__: \nARRANQUE: Velmora no puede escribir en estas partes de sus datos: "};
    }
    const auto antes = pruebas::archivos_de_base(acceso);
    {
      EnMarcha s("/usr/bin/setpriv", como_otro, entorno, l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), kRecuperacionSinEscritura);
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      std::vector<std::string> escapados = {
          "<h1 class=\"text-2xl font-bold\">No pudimos preparar la carpeta de tus datos</h1>"};
      for (const std::string& d : dice) jinja::escapar_html(d, escapados.emplace_back());
      for (const std::string& esperado : escapados)
        EXPECT_NE(pantalla.find(esperado), std::string::npos) << "sin «" << esperado << "»\n" << pantalla;
      EXPECT_EQ(s.detener(), 0);
    }
    EXPECT_EQ(pruebas::archivos_de_base(acceso), antes);
    for (const std::string& linea : en_el_log)
      EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log").find(linea), std::string::npos)
          << pruebas::leer_archivo(l.casa / "pos.log");

    // What the screen says to do.
    dar_a(l.host, kOtraCuenta);
    if (HasFatalFailure()) return;
    {
      EnMarcha s("/usr/bin/setpriv", como_otro, entorno, l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
    }
  }
}

// A database file the program may not write, in a folder it may (the
// file's read-only mark, the program running as the owner of both), alone
// or with its -shm as a cut leaves it: the start serves the folder's
// recovery screen, which names each file that refuses writes and says to
// let Velmora write them and open it again, and the API says so in a few
// words. It never ends with status 2, and nothing of the files changes (no
// -shm is made with the file's mode); once the mark is lifted, the next
// start serves and takes a login. The program runs as another account:
// root writes anywhere.
TEST(VelmoRs, UnArchivoDeSoloLecturaLoDiceLaPantallaDeLaCarpetaConSuPaso) {
  const struct {
    const char* archivo;
    bool con_shm;
  } casos[] = {{"pos.db", false},  {"pos.db", true},    {"kelp.db", false},
               {"kelp.db", true},  {"acceso.db", false}, {"acceso.db", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.archivo) + (c.con_shm ? ", con su -shm" : ""));
    Lugar l;
    const fs::path base = std::string_view(c.archivo) == "acceso.db" ? l.host / c.archivo : l.casa / c.archivo;
    const fs::path shm = base.string() + "-shm";
    const int puerto = pruebas::puerto_libre();
    con_administrador(l, puerto);
    if (HasFatalFailure()) return;
    if (c.con_shm) {
      cortado_tras_una_entrada(l, puerto);
      if (HasFatalFailure()) return;
      // No connection to kelp.db stays open while serving: its -shm as a cut
      // under one leaves it.
      if (!fs::exists(shm)) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
        fs::copy_file(shm, l.t / "shm");
        sqlite3_close(db);
        fs::rename(l.t / "shm", shm);
      }
    }
    ASSERT_EQ(fs::exists(shm), c.con_shm);
    const auto entorno = entorno_de_otra_cuenta(l, {l.host});
    if (HasFatalFailure()) return;
    std::vector<fs::path> marcados = {base};
    if (c.con_shm) marcados.push_back(shm);
    constexpr fs::perms kSoloLectura = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const fs::path& m : marcados) fs::permissions(m, kSoloLectura);
    const std::vector<std::string> como_otro = como_otra_cuenta(puerto);
    const auto antes = pruebas::archivos_de_base(base);
    {
      EnMarcha s("/usr/bin/setpriv", como_otro, entorno, l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), kRecuperacionSinEscritura);
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      std::string nombres;
      for (const fs::path& m : marcados) {
        if (!nombres.empty()) nombres += "; ";
        const std::string ruta = fs::canonical(m).string();
        nombres += m.filename().string() + " ([WinError 5] Acceso denegado: '" + ruta + "')";
      }
      std::string dice;
      jinja::escapar_html(
          "Velmora no puede escribir en " +
              (c.con_shm ? "estas partes de sus datos: " + nombres : nombres + ", que es parte de sus datos") +
              ". Sin poder escribir ahí el POS no atiende: no podría guardar nada de lo que se cargue. No se tocó "
              "nada. Qué hacer: dejá que Velmora escriba " +
              (c.con_shm ? "en cada una (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario pueda "
                           "modificarla)"
                         : "ahí (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario pueda "
                           "modificarlo)") +
              " y volvé a abrir Velmora.",
          dice);
      for (const std::string& esperado :
           {std::string("<h1 class=\"text-2xl font-bold\">No pudimos preparar la carpeta de tus datos</h1>"), dice})
        EXPECT_NE(pantalla.find(esperado), std::string::npos) << "sin «" << esperado << "»\n" << pantalla;
      EXPECT_EQ(s.detener(), 0);
    }
    EXPECT_EQ(pruebas::archivos_de_base(base), antes);
    for (const fs::path& m : marcados) EXPECT_EQ(fs::status(m).permissions(), kSoloLectura) << m;
    EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                  .find(" ERROR __main__: \nARRANQUE: Velmora no puede escribir en "),
              std::string::npos)
        << pruebas::leer_archivo(l.casa / "pos.log");

    // What the screen says to do.
    for (const fs::path& m : marcados)
      fs::permissions(m, kSoloLectura | fs::perms::owner_write);
    {
      EnMarcha s("/usr/bin/setpriv", como_otro, entorno, l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      auto r = pruebas::pedir(puerto, "POST", "/api/login", {{"content-type", "application/json"}}, kLogin);
      EXPECT_EQ(r.result_int(), 200) << r.body();
    }
  }
}

// Two starts on one data folder, each with a temporary folder of its own
// (as a service manager's private /tmp would give them): the lock is the
// machine's, so the second waits while the first serves, and serves once
// the first is gone.
TEST(VelmoRs, DosArranquesConSuPropiaCarpetaTemporalNoAtiendenLaMismaBase) {
  Lugar l;
  auto entorno = [&](const char* tmp) {
    fs::create_directories(l.t / tmp);
    auto e = l.solo_local();
    e["TMPDIR"] = (l.t / tmp).string();
    return e;
  };
  const int p1 = pruebas::puerto_libre();
  const int p2 = pruebas::puerto_libre();
  auto primero = std::make_unique<EnMarcha>(VELMO_RS, std::vector<std::string>{"--puerto", std::to_string(p1)},
                                            entorno("tmp1"), l.t.ruta());
  ASSERT_TRUE(primero->esperar_salida("escuchando en")) << primero->error();
  EnMarcha segundo(VELMO_RS, {"--puerto", std::to_string(p2)}, entorno("tmp2"), l.t.ruta());
  ASSERT_TRUE(segundo.esperar_salida("Velmora se está abriendo…\n")) << segundo.error();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(salud(p2), "");
  EXPECT_EQ(segundo.salida(), "Velmora se está abriendo…\n");
  EXPECT_EQ(salud(p1), "{\"ok\":true}\n");
  primero.reset();
  ASSERT_TRUE(segundo.esperar_salida("escuchando en http://127.0.0.1:" + std::to_string(p2))) << segundo.error();
  EXPECT_EQ(salud(p2), "{\"ok\":true}\n");
}

TEST(VelmoRs, PuertaDelPersonal) {
  Lugar l;
  const int puerto = pruebas::puerto_libre();
  const int personal = pruebas::puerto_libre();
  pruebas::escribir_archivo(l.host / "red.json", "{\"puerto_personal\": " + std::to_string(personal) + "}");
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_NE(s.salida().find("Velmora (kelp) atiende al personal en http://127.0.0.1:" + std::to_string(personal) +
                              " (segunda puerta)\n"),
              std::string::npos);
    EXPECT_EQ(salud(personal), "{\"ok\":true}\n");
    EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  }
  // With the staff port taken by another program the start goes on.
  pruebas::OyenteFijo ocupante{std::string()};
  pruebas::escribir_archivo(l.host / "red.json", "{\"puerto_personal\": " + std::to_string(ocupante.puerto()) + "}");
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  const std::string aviso = "AVISO: La puerta del personal no se pudo abrir: otro programa está usando el puerto " +
                            std::to_string(ocupante.puerto()) +
                            ". Desde esta PC se sigue entrando; los celulares del personal, no, hasta que se arregle: "
                            "revisá host/red.json (puerto_personal).\n";
  const std::string error = s.error();
  auto primera = error.find(aviso);
  EXPECT_NE(primera, std::string::npos) << error;
  EXPECT_EQ(error.find(aviso, primera + 1), std::string::npos) << "el aviso salió dos veces";
}

TEST(VelmoRs, HttpsConElCertificadoDelDuenio) {
  Lugar l;
  fs::create_directories(l.host / "tls");
  pruebas::crear_certificado(l.host / "tls" / "certificado.pem", l.host / "tls" / "clave.pem");
  const int puerto = pruebas::puerto_libre();
  const int https = pruebas::puerto_libre();
  pruebas::escribir_archivo(l.host / "red.json", "{\"puerto_https\": " + std::to_string(https) + "}");
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    EXPECT_TRUE(s.salida().starts_with("Velmora (kelp) también escucha en https://127.0.0.1:" + std::to_string(https) +
                                       " (certificado del dueño)\n"))
        << s.salida();
    EXPECT_EQ(salida_de("curl -sk --http1.1 --max-time 5 https://127.0.0.1:" + std::to_string(https) + "/api/salud"),
              "{\"ok\":true}\n");
  }
  // A key file that holds the key twice: HTTPS stays off, HTTP goes on.
  const std::string clave = pruebas::leer_archivo(l.host / "tls" / "clave.pem");
  pruebas::escribir_archivo(l.host / "tls" / "clave.pem", clave + clave);
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  EXPECT_NE(s.error().find("HTTPS apagado: el archivo de la clave tiene 2 claves: tiene que tener una. Se sigue "
                           "atendiendo por HTTP.\n"),
            std::string::npos)
      << s.error();
}

// Jobs queued, the server killed while it sends one, started again: that
// job's fate is unknown and it is never sent again; every other job prints
// once.
TEST(VelmoRs, LaColaDeImpresionSobreviveAUnCorte) {
  Lugar l;
  const fs::path base = l.casa / "pos.db";
  ASSERT_TRUE(base::nueva::crear_desde_contrato(base));
  pruebas::ImpresoraFalsa impresora;
  // The second job is 8 MB, and the printer stops reading it: its sending
  // waits long enough for the cut.
  impresora.trabar_trabajo(2);
  std::string sql = "DELETE FROM estaciones; INSERT INTO estaciones (id, nombre_interno, ip, puerto) VALUES "
                    "(7, 'Cocina', '127.0.0.1', " + std::to_string(impresora.puerto()) + ");";
  const std::string hoy = *caja::cola::hoy_texto();
  for (int id = 1; id <= 4; ++id)
    sql += "INSERT INTO trabajos_impresion (id, tipo, destino, fecha_local, datos, dispositivo) VALUES (" +
           std::to_string(id) + ", 'prueba', 'estacion:7', '" + hoy + "', " +
           (id == 2 ? "'{\"cuando\": \"' || replace(hex(zeroblob(4000000)), '0', 'x') || '\"}'" : "'{}'") +
           ", 'red:127.0.0.1:" + std::to_string(impresora.puerto()) + "');";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(base.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  const auto estados = [&] {
    std::string r;
    sqlite3* d = nullptr;
    sqlite3_open(base.c_str(), &d);
    sqlite3_busy_timeout(d, 5000);
    sqlite3_exec(
        d, "SELECT id, estado, coalesce(motivo, '') FROM trabajos_impresion ORDER BY id",
        [](void* p, int, char** v, char**) {
          *static_cast<std::string*>(p) += std::string(v[0]) + " " + v[1] + " " + v[2] + "\n";
          return 0;
        },
        &r, nullptr);
    sqlite3_close(d);
    return r;
  };
  const auto entorno = l.solo_local();
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(pruebas::puerto_libre())}, entorno, l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando")) << s.error();
    ASSERT_TRUE(impresora.esperar([](const auto& p) { return p.hay_trabada(); })) << estados();
    EXPECT_TRUE(estados().starts_with("1 impresa Imprimió\n2 enviando \n3 pendiente")) << estados();
    s.matar();
  }
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(pruebas::puerto_libre())}, entorno, l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando")) << s.error();
    for (int i = 0; i < 300; ++i) {
      const std::string e = estados();
      if (!e.empty() && e.find("pendiente") == std::string::npos && e.find("enviando") == std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(estados(), "1 impresa Imprimió\n2 desconocido el programa se cerró mientras imprimía\n"
                         "3 impresa Imprimió\n4 impresa Imprimió\n");
  }
  std::vector<std::string> paginas;
  for (const auto& t : impresora.trabajos())
    for (const auto& linea : pruebas::leer_escpos(t).lineas)
      if (auto i = linea.bytes.find("PRUEBA "); i != std::string::npos) paginas.push_back(linea.bytes.substr(i + 7, 1));
  EXPECT_EQ(paginas, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_NE(pruebas::leer_archivo(l.casa / "pos.log")
                .find(" WARNING cola_impresion: IMPRESORA al arrancar: 1 trabajo(s) quedaron «no se sabe si salió» "
                      "(el programa se cerró imprimiendo), 0 de un turno ya cerrado y 0 de otro día sin imprimir\n"),
            std::string::npos);
}

}  // namespace
}  // namespace servidor::main

namespace servidor::main {
namespace {

// A database of its own in the business home that asks for no backup at
// start, so that nothing but the test keeps a copy at work.
void base_sin_respaldo_al_arrancar(const Lugar& l) {
  const fs::path base = l.casa / "pos.db";
  ASSERT_TRUE(base::nueva::crear_desde_contrato(base).ok());
  pruebas::ejecutar_en_base(base, "UPDATE configuracion_local SET backup_disparadores = ''");
}

// The records that begin with `prefijo`, in the order they were written.
std::vector<std::string> registros_de(const std::string& error, std::string_view prefijo) {
  std::vector<std::string> r;
  for (auto& linea : pruebas::lineas(error))
    if (linea.starts_with(prefijo)) r.push_back(std::move(linea));
  return r;
}

TEST(VelmoRs, ConIconoElPedidoDeFinEsSalirYElApagadoTerminaEnOrden) {
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  const int puerto = pruebas::puerto_libre();
  {
    // Without the tray the signal asks for the same shutdown, without the
    // tray's records.
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en http://127.0.0.1:")) << s.error();
    EXPECT_EQ(s.detener(), 0) << s.error();
    EXPECT_EQ(registros_de(s.error(), "INFO:root:Salir").size(), 0u) << s.error();
    EXPECT_EQ(registros_de(s.error(), "INFO:root:Apagado"), std::vector<std::string>{"INFO:root:Apagado de Velmora terminado."})
        << s.error();
  }
  EnMarcha s(VELMO_RS, {"--con-icono", "--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_error("INFO:root:Ícono de Velmora al lado del reloj: NO se pudo agregar (¿sin escritorio?)"))
      << s.error();
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  EXPECT_EQ(s.detener(), 0) << s.error();
  EXPECT_EQ(registros_de(s.error(), "INFO:root:Salir").size() + registros_de(s.error(), "INFO:root:Apagado").size(), 3u)
      << s.error();
  const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
  const auto a = log.find(" INFO root: Salir: se pidió cerrar Velmora desde el ícono.\n");
  const auto b = log.find(" INFO root: Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.\n");
  const auto c = log.rfind(" INFO root: Apagado de Velmora terminado.\n");
  EXPECT_TRUE(a != std::string::npos && a < b && b != std::string::npos && b < c && c != std::string::npos) << log;
}

TEST(VelmoRs, ConIconoUnaCopiaQueLlegaDemoraElCierre) {
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  const int puerto = pruebas::puerto_libre();
  // The relaxed access of this PC lets the upload in without a session.
  auto entorno = l.solo_local();
  entorno["POS_SIN_AUTH"] = "1";
  EnMarcha s(VELMO_RS, {"--con-icono", "--puerto", std::to_string(puerto)}, entorno, l.t.ruta());
  ASSERT_TRUE(s.esperar_error("INFO:root:Ícono de Velmora al lado del reloj:")) << s.error();
  // An uploaded copy whose body is still arriving.
  boost::asio::io_context io;
  auto conexion = pruebas::conectar(io, puerto);
  const std::string cabeza = "POST /api/admin/backup/restaurar HTTP/1.1\r\nHost: localhost\r\n"
                             "Content-Type: application/octet-stream\r\nContent-Length: 1000\r\n\r\nxyz";
  boost::asio::write(conexion, boost::asio::buffer(cabeza));
  std::this_thread::sleep_for(300ms);
  ::kill(s.pid(), SIGTERM);
  ASSERT_TRUE(s.esperar_error("INFO:root:Salir: hay una copia de seguridad en curso; se espera a que termine."))
      << s.error();
  // The server still serves while the tray waits.
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  conexion.close();
  EXPECT_TRUE(s.esperar_error("INFO:root:Apagado de Velmora terminado.")) << s.error();
  EXPECT_EQ(s.esperar_fin(), 0) << s.error();
  EXPECT_NE(s.error().find("INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.\n"),
            std::string::npos);
}

// A data folder whose start-up backup ("inicio") is due, with a pos.db of
// about 23 MB (a year of a busy restaurant): its copy takes long enough to
// be met at work.
void base_con_respaldo_largo(const Lugar& l) {
  const fs::path base = l.casa / "pos.db";
  ASSERT_TRUE(base::nueva::crear_desde_contrato(base).ok());
  pruebas::ejecutar_en_base(base,
                            "CREATE TABLE relleno (b BLOB); "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 23000) "
                            "INSERT INTO relleno SELECT randomblob(1000) FROM n;");
}

// The names in `carpeta` that `cumple` picks, in order.
std::vector<std::string> nombres_en(const fs::path& carpeta, const std::function<bool(const std::string&)>& cumple) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) {
    std::string n = e.path().filename().string();
    if (cumple(n)) r.push_back(std::move(n));
  }
  std::sort(r.begin(), r.end());
  return r;
}

// What a copy works with in the temporary folder.
bool es_de_una_copia(const std::string& nombre) {
  return nombre.starts_with("velmo-") || nombre.starts_with("restaurar_subido_");
}

// Waits (60 s at most) until `listo` holds.
bool esperar_que(const std::function<bool()>& listo) {
  for (int i = 0; i < 6000; ++i) {
    if (listo()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return listo();
}

// The one archive of the backup folder, complete: it unpacks and both
// databases pass integrity_check.
void un_archivo_completo(const fs::path& backups) {
  const auto archivos = nombres_en(backups, [](const std::string& n) { return n.ends_with(".tar"); });
  ASSERT_EQ(archivos.size(), 1u);
  EXPECT_EQ(acceso::paquete::verificar_respaldo(backups / archivos[0]), std::nullopt);
  EXPECT_EQ(nombres_en(backups, [](const std::string& n) { return n.ends_with(".parcial"); }),
            std::vector<std::string>{});
}

// What root writes of the close, each checked by its beginning.
const char* const kApagadoEspera =
    "INFO:root:Apagado: hay un respaldo, una descarga o una restauración en curso; se espera a que termine (hasta "
    "1800 s).";
const char* const kApagadoNada = "INFO:root:Apagado: ya no hay nada en curso (esperó ";
const char* const kApagadoFin = "INFO:root:Apagado de Velmora terminado.";
const char* const kSalirPedido = "INFO:root:Salir: se pidió cerrar Velmora desde el ícono.";
const char* const kSalirEspera = "INFO:root:Salir: hay una copia de seguridad en curso; se espera a que termine.";
const char* const kSalirNada = "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.";

// What root tells of the close on the standard error stream ("Salir",
// "Apagado", a download cut, any error), in order, against `esperados`.
void cierre_contado(const std::string& error, const std::vector<std::string>& esperados) {
  std::vector<std::string> registros;
  for (const auto& linea : pruebas::lineas(error))
    if (linea.starts_with("INFO:root:Salir") || linea.starts_with("INFO:root:Apagado") ||
        linea.starts_with("WARNING:root:Se cortó") || linea.starts_with("ERROR:root:"))
      registros.push_back(linea);
  ASSERT_EQ(registros.size(), esperados.size()) << error;
  for (std::size_t i = 0; i < registros.size(); ++i) EXPECT_TRUE(registros[i].starts_with(esperados[i])) << registros[i];
}

// A stop (SIGTERM, as the service manager or Ctrl+C sends, or SIGHUP, as
// closing the terminal the program was started from does) while the
// start-up backup is at work ends the process only once the archive is
// complete, verified and in place, with nothing left in the temporary
// folder; with the tray the stop is its "Salir", which waits as well.
TEST(VelmoRs, UnaParadaDuranteElRespaldoDeArranqueEsperaAQueTermine) {
  struct Caso {
    const char* que;
    std::vector<std::string> argumentos;
    int senal;
    std::vector<std::string> registros;  // as cierre_contado reads them
  };
  const std::vector<std::string> sin_icono = {kApagadoEspera, kApagadoNada, kApagadoFin};
  const Caso casos[] = {
      {"sin ícono", {}, SIGTERM, sin_icono},
      {"sin ícono, la terminal cerrada", {}, SIGHUP, sin_icono},
      {"con ícono", {"--con-icono"}, SIGTERM, {kSalirPedido, kSalirEspera, kSalirNada, kApagadoFin}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Lugar l;
    base_con_respaldo_largo(l);
    auto argumentos = c.argumentos;
    argumentos.insert(argumentos.end(), {"--puerto", std::to_string(pruebas::puerto_libre())});
    EnMarcha s(VELMO_RS, argumentos, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(esperar_que([&] {
      return !nombres_en(l.casa / "backups", [](const std::string& n) { return n.ends_with(".parcial"); }).empty();
    })) << s.error();
    ::kill(s.pid(), c.senal);
    EXPECT_EQ(s.esperar_fin(), 0) << s.error();
    un_archivo_completo(l.casa / "backups");
    EXPECT_EQ(nombres_en(l.t.ruta(), es_de_una_copia), std::vector<std::string>{});
    cierre_contado(s.error(), c.registros);
  }
}

// A power cut (kill -9) while the start-up backup is at work leaves its
// ".parcial" and its working folder; the next start removes them, and an
// upload left by another cut, before its own backup, while the working
// folder of another installation's server at work stays as it is.
TEST(VelmoRs, UnCorteDuranteElRespaldoDeArranqueNoDejaNadaTrasElProximoArranque) {
  Lugar l;
  base_con_respaldo_largo(l);
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(pruebas::puerto_libre())}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(esperar_que([&] {
      return !nombres_en(l.t.ruta(), [](const std::string& n) { return n.starts_with("velmo-paquete-"); }).empty();
    })) << s.error();
    s.matar();
  }
  ASSERT_FALSE(nombres_en(l.t.ruta(), es_de_una_copia).empty());
  ASSERT_FALSE(nombres_en(l.casa / "backups", [](const std::string& n) { return n.ends_with(".parcial"); }).empty());
  const std::string ajena = "velmo-descarga-0011223344556677";
  auto marca = plataforma::en_uso::crear_carpeta((l.t / ajena).string());
  ASSERT_TRUE(marca);
  pruebas::escribir_archivo(l.t / ajena / "datos.tar", "de otro servidor");
  pruebas::escribir_archivo(l.t / "restaurar_subido_0a1b2c3d.db", "una subida cortada");

  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(pruebas::puerto_libre())}, l.solo_local(), l.t.ruta());
  ASSERT_TRUE(esperar_que([&] {
    return !nombres_en(l.casa / "backups", [](const std::string& n) { return n.ends_with(".tar"); }).empty();
  })) << s.error();
  EXPECT_EQ(s.detener(), 0) << s.error();
  un_archivo_completo(l.casa / "backups");
  EXPECT_EQ(nombres_en(l.t.ruta(), es_de_una_copia), std::vector<std::string>{ajena});
  EXPECT_EQ(pruebas::leer_archivo(l.t / ajena / "datos.tar"), "de otro servidor");
  const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
  EXPECT_NE(log.find(" INFO root: Se borró lo que dejaron copias cortadas a medias: ["), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO configuracion: Se borró lo que dejaron backups cortados a medias: "), std::string::npos)
      << log;
}

// Requests of other clients while a test does its own: several threads,
// each on a keep-alive connection of its own, until the object goes.
class Carga {
 public:
  Carga(int puerto, int hilos) {
    for (int i = 0; i < hilos; ++i)
      hilos_.emplace_back([this, puerto, i] {
        while (!parar_) {
          try {
            boost::asio::io_context io;
            auto c = pruebas::conectar(io, puerto);
            boost::beast::flat_buffer buffer;
            for (int k = 0; k < 50 && !parar_; ++k) {
              auto r = pruebas::pedir_en(c, buffer, "GET", i % 2 ? "/api/menu" : "/api/salud");
              if (r.result_int() == 200) ++atendidos_;
            }
          } catch (const std::exception&) {
            std::this_thread::sleep_for(10ms);  // the server is going or gone
          }
        }
      });
  }
  ~Carga() {
    parar_ = true;
    for (auto& h : hilos_) h.join();
  }
  int atendidos() const { return atendidos_; }

 private:
  std::atomic<bool> parar_{false};
  std::atomic<int> atendidos_{0};
  std::vector<std::thread> hilos_;
};

// The rows of the day's metrics whose route is `ruta`.
std::size_t filas_de_metricas(const Lugar& l, std::string_view ruta) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(l.host / "metricas", ec))
    for (const auto& linea : pruebas::lineas(pruebas::leer_archivo(e.path())))
      n += linea.find("," + std::string(ruta) + ",") != std::string::npos;
  return n;
}

// Uploads of a backup copy whose body has begun to arrive: they count as
// copies at work, which the exit waits for.
std::vector<boost::asio::ip::tcp::socket> subidas_a_medias(boost::asio::io_context& io, int puerto, int cuantas) {
  const std::string cabeza = "POST /api/admin/backup/restaurar HTTP/1.1\r\nHost: localhost\r\nX-Auth-Token: x\r\n"
                             "Content-Type: application/octet-stream\r\nContent-Length: 10000000\r\n\r\n" +
                             std::string(70000, 'x');
  std::vector<boost::asio::ip::tcp::socket> r;
  for (int i = 0; i < cuantas; ++i) {
    r.push_back(pruebas::conectar(io, puerto));
    boost::asio::write(r.back(), boost::asio::buffer(cabeza));
  }
  return r;
}

TEST(VelmoRs, ConIconoLasSubidasCortadasNoDemoranLaSalida) {
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  auto entorno = l.solo_local();
  entorno["POS_SIN_AUTH"] = "1";
  struct Caso {
    const char* que;
    int subidas;
    bool cerradas;            // closed or reset by their clients; else silent
    std::chrono::seconds tope;  // from the cut to the end of the exit
  } casos[] = {
      // The count of copies goes back to zero at once, and the exit comes
      // at the tray's next look.
      {"cerradas o reseteadas", 40, true, 7s},
      // Gone without a word (a phone off the network): the body's 30 s
      // without a byte let them go, then the tray's next look. The margin
      // is wide because a loaded machine stretches every step; what the
      // case tells apart is a bounded wait from an endless one.
      {"mudas", 5, false, 60s},
  };
  for (const auto& c : casos) {
    const int puerto = pruebas::puerto_libre();
    EnMarcha s(VELMO_RS, {"--con-icono", "--puerto", std::to_string(puerto)}, entorno, l.t.ruta());
    ASSERT_TRUE(s.esperar_error("INFO:root:Ícono de Velmora al lado del reloj:")) << s.error();
    Carga carga(puerto, 4);  // under load
    boost::asio::io_context io;
    auto subidas = subidas_a_medias(io, puerto, c.subidas);
    std::this_thread::sleep_for(300ms);
    ::kill(s.pid(), SIGTERM);
    ASSERT_TRUE(s.esperar_error("INFO:root:Salir: hay una copia de seguridad en curso; se espera a que termine."))
        << c.que << s.error();
    const auto corte = std::chrono::steady_clock::now();
    for (std::size_t i = 0; c.cerradas && i < subidas.size(); ++i) {
      if (i % 2) {
        const linger sin_espera{1, 0};
        ::setsockopt(subidas[i].native_handle(), SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
      }
      subidas[i].close();
    }
    EXPECT_TRUE(s.esperar_error("INFO:root:Apagado de Velmora terminado.", c.tope + 10s)) << c.que << s.error();
    EXPECT_LT(std::chrono::steady_clock::now() - corte, c.tope) << c.que;
    subidas.clear();  // had they held the exit, this ends them
    EXPECT_EQ(s.esperar_fin(), 0) << c.que << s.error();
    EXPECT_GT(carga.atendidos(), 0) << c.que;
    // Answers nobody waited for leave no row; those of the load do.
    if (c.cerradas) {
      EXPECT_EQ(filas_de_metricas(l, "/api/admin/backup/restaurar"), 0u);
    }
    EXPECT_GT(filas_de_metricas(l, "/api/salud"), 0u);
  }
}

TEST(VelmoRs, UnaParadaBajoCargaTerminaEnOrden) {
  // The stop comes while four clients keep asking. The last answers go out
  // and let the server's state go while the threads that wrote their
  // metrics rows are still looking for more: the process ends in order,
  // with nothing for the sanitizers to report, round after round.
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  for (int ronda = 1; ronda <= 3; ++ronda) {
    const int puerto = pruebas::puerto_libre();
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en http://127.0.0.1:")) << s.error();
    Carga carga(puerto, 4);
    for (int i = 0; i < 1000 && carga.atendidos() < 200; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GT(carga.atendidos(), 0) << "ronda " << ronda;
    EXPECT_EQ(s.detener(), 0) << "ronda " << ronda << "\n" << s.error();
    const std::string error = s.error();
    EXPECT_NE(error.find("INFO:root:Apagado de Velmora terminado."), std::string::npos) << error;
    EXPECT_EQ(error.find("Sanitizer"), std::string::npos) << "ronda " << ronda << "\n" << error;
    EXPECT_EQ(error.find("runtime error:"), std::string::npos) << "ronda " << ronda << "\n" << error;
  }
  EXPECT_GT(filas_de_metricas(l, "/api/salud"), 0u);
}

// A free descriptor budget for the test's own clients.
void descriptores_para(rlim_t n) {
  rlimit l{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &l), 0);
  if (l.rlim_cur >= n) return;
  l.rlim_cur = n;
  if (l.rlim_max < n) l.rlim_max = n;  // as root
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &l), 0) << "the test needs " << n << " descriptors";
}

// A raw client on loopback: connected, with a send and receive limit.
int conectar_crudo(int puerto) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(puerto));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  timeval t{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  return fd;
}

TEST(VelmoRs, LasConexionesNoSeQuedanConSuLugar) {
  descriptores_para(4096);
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  const int puerto = pruebas::puerto_libre();
  EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta(), false, 1024);
  ASSERT_TRUE(s.esperar_salida("escuchando en http://127.0.0.1:")) << s.error();

  // 500 clients that send half a request head and stop: each is closed
  // about 10 s after it connected, and others are answered meanwhile.
  std::vector<int> medias;
  const auto inicio = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) {
    const int fd = conectar_crudo(puerto);
    ASSERT_GE(fd, 0);
    constexpr std::string_view kMedia = "GET /api/salud HTTP/1.1\r\nHost: localhost\r\n";
    ASSERT_EQ(::send(fd, kMedia.data(), kMedia.size(), MSG_NOSIGNAL), static_cast<ssize_t>(kMedia.size()));
    medias.push_back(fd);
  }
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  std::this_thread::sleep_for(5s);
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  std::size_t cerradas_antes = 0, cerradas = 0;
  for (int fd : medias) {
    char c;
    cerradas_antes += ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
  }
  EXPECT_EQ(cerradas_antes, 0u) << "closed before their 10 s";
  for (int fd : medias) {
    pollfd p{fd, POLLIN, 0};
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(inicio + 15s - std::chrono::steady_clock::now());
    char c;
    cerradas += ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(falta.count(), 0))) == 1 && ::recv(fd, &c, 1, 0) == 0;
    ::close(fd);
  }
  EXPECT_EQ(cerradas, medias.size());

  // 2,000 keep-alive clients at rest, twice what the process may open:
  // those that waited longest make room, and new clients, the database
  // behind them included, are still answered.
  std::vector<int> ociosas;
  constexpr std::string_view kPedido = "GET /api/salud HTTP/1.1\r\nHost: localhost\r\n\r\n";
  struct Cerrar {
    std::vector<int>& fds;
    ~Cerrar() {
      for (int fd : fds) ::close(fd);
    }
  } cerrar{ociosas};
  for (int i = 0; i < 2000; ++i) {
    const int fd = conectar_crudo(puerto);
    ASSERT_GE(fd, 0) << i;
    ociosas.push_back(fd);
    char buf[1024];
    ASSERT_EQ(::send(fd, kPedido.data(), kPedido.size(), MSG_NOSIGNAL), static_cast<ssize_t>(kPedido.size())) << i;
    ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0) << "client " << i << " not answered";
  }
  EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
  EXPECT_EQ(salida_de("curl -s --max-time 5 -o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(puerto) +
                      "/api/menu"),
            "200");
}

// A download of the data on a raw client with a receive buffer of `buffer`
// bytes: the request sent and the answer's head arrived (peeked, so nothing
// of it is taken). -1 when the head did not come.
int pedir_descarga_sin_leer(int puerto, int buffer) {
  const int fd = conectar_crudo(puerto);
  if (fd < 0) return -1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  constexpr std::string_view kPedido = "GET /api/admin/datos/descargar HTTP/1.1\r\nHost: localhost\r\n\r\n";
  char cabeza[12];
  pollfd p{fd, POLLIN, 0};
  if (::send(fd, kPedido.data(), kPedido.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kPedido.size()) ||
      ::poll(&p, 1, 120000) != 1 || ::recv(fd, cabeza, sizeof cabeza, MSG_PEEK | MSG_WAITALL) != sizeof cabeza ||
      std::string_view(cabeza, sizeof cabeza) != "HTTP/1.1 200") {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The body of the answer on `fd`, read at about 640 KB/s with a rest of 10 s
// halfway: a slow client, but one that keeps reading.
std::string leer_despacio(int fd) {
  timeval t{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  std::string todo;
  std::optional<std::size_t> cuerpo, largo;
  bool descanso = false;
  std::vector<char> b(65536);
  for (ssize_t n; (n = ::recv(fd, b.data(), b.size(), 0)) > 0;) {
    todo.append(b.data(), static_cast<std::size_t>(n));
    if (!cuerpo) {
      const auto fin = todo.find("\r\n\r\n");
      const auto campo = todo.find("content-length: ");
      if (fin == std::string::npos || campo == std::string::npos || campo > fin) continue;
      cuerpo = fin + 4;
      largo = std::stoul(todo.substr(campo + 16));
    }
    if (todo.size() - *cuerpo >= *largo) break;
    if (!descanso && todo.size() - *cuerpo >= *largo / 2) {
      descanso = true;
      std::this_thread::sleep_for(10s);
    }
    std::this_thread::sleep_for(100ms);
  }
  return cuerpo ? todo.substr(*cuerpo) : std::string();
}

// The working folders of downloads of the data in the temporary folder.
std::vector<std::string> descargas_en(const Lugar& l) {
  return nombres_en(l.t.ruta(), [](const std::string& n) { return n.starts_with("velmo-descarga-"); });
}

// A client that asked for the data and stopped reading (a paused download,
// a phone gone from the Wi-Fi) does not hold the close: once the close
// waits, 30 s of nothing taken cut it, its connection reset and its folder
// gone, while a download that keeps moving, however slowly, gets the whole
// package and is waited for. With the tray the same holds from "Salir".
TEST(VelmoRs, UnaDescargaQueNadieLeeNoDetieneElCierre) {
  struct Caso {
    const char* que;
    std::vector<std::string> argumentos;
    bool con_lenta;  // a slow download beside the stalled one
    std::vector<std::string> registros;  // as cierre_contado reads them
  };
  const std::string cortada =
      "WARNING:root:Se cortó una descarga: su cliente no recibió nada en 30 s y Velmora se está cerrando.";
  const Caso casos[] = {
      {"sin ícono", {}, true, {kApagadoEspera, cortada, kApagadoNada, kApagadoFin}},
      {"con ícono", {"--con-icono"}, false, {kSalirPedido, kSalirEspera, cortada, kSalirNada, kApagadoFin}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Lugar l;
    base_con_respaldo_largo(l);
    pruebas::ejecutar_en_base(l.casa / "pos.db", "UPDATE configuracion_local SET backup_disparadores = ''");
    auto entorno = l.solo_local();
    entorno["POS_SIN_AUTH"] = "1";
    const int puerto = pruebas::puerto_libre();
    auto argumentos = c.argumentos;
    argumentos.insert(argumentos.end(), {"--puerto", std::to_string(puerto)});
    EnMarcha s(VELMO_RS, argumentos, entorno, l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en http://127.0.0.1:")) << s.error();

    const int muda = pedir_descarga_sin_leer(puerto, 4096);
    ASSERT_GE(muda, 0) << s.error();
    struct Cerrar {
      int fd;
      ~Cerrar() { ::close(fd); }
    } cerrar_muda{muda};
    const auto de_la_muda = descargas_en(l);
    ASSERT_EQ(de_la_muda.size(), 1u);
    int lenta = -1;
    std::future<std::string> recibido;
    if (c.con_lenta) {
      lenta = pedir_descarga_sin_leer(puerto, 262144);
      ASSERT_GE(lenta, 0) << s.error();
      recibido = std::async(std::launch::async, [lenta] { return leer_despacio(lenta); });
    }
    struct CerrarLenta {
      int fd;
      ~CerrarLenta() {
        if (fd >= 0) ::close(fd);
      }
    } cerrar_lenta{lenta};

    ::kill(s.pid(), SIGTERM);
    const auto pedido = std::chrono::steady_clock::now();
    // The stalled one goes, while the slow one is still at it. A close it
    // held would last 1800 s: the test does not wait for that.
    const bool se_fue = esperar_que([&] {
      const auto quedan = descargas_en(l);
      return std::find(quedan.begin(), quedan.end(), de_la_muda[0]) == quedan.end();
    });
    if (!se_fue) s.matar();
    ASSERT_TRUE(se_fue) << s.error();
    EXPECT_LT(std::chrono::steady_clock::now() - pedido, 45s);
    if (c.con_lenta) {
      EXPECT_EQ(recibido.wait_for(0s), std::future_status::timeout) << "la lenta terminó antes del corte";
    }
    pollfd p{muda, POLLRDHUP, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_NE(p.revents & (POLLERR | POLLHUP), 0) << "la conexión cortada no se cerró";
    if (c.con_lenta) {
      const std::string paquete = recibido.get();
      pruebas::escribir_archivo(l.t / "recibido.tar", paquete);
      EXPECT_GT(paquete.size(), 20u << 20);
      EXPECT_EQ(acceso::paquete::verificar_respaldo(l.t / "recibido.tar"), std::nullopt);
    }
    const bool termino = s.esperar_error("INFO:root:Apagado de Velmora terminado.", 60s);
    if (!termino) s.matar();
    ASSERT_TRUE(termino) << s.error();
    EXPECT_EQ(s.esperar_fin(), 0) << s.error();
    EXPECT_EQ(nombres_en(l.t.ruta(), es_de_una_copia), std::vector<std::string>{});
    cierre_contado(s.error(), c.registros);
  }
}

}  // namespace
}  // namespace servidor::main

namespace servidor::main {
namespace {

// What a small disk mounted at `punto` in a private mount namespace may
// have left on this side (see below), taken away when it goes.
struct SinCopiaDelDisco {
  fs::path punto;
  ~SinCopiaDelDisco() {
    struct stat aca {}, arriba {};
    if (::stat(punto.c_str(), &aca) == 0 && ::stat(punto.parent_path().c_str(), &arriba) == 0 &&
        aca.st_dev != arriba.st_dev)
      (void)::umount2(punto.c_str(), MNT_DETACH);
  }
};

// The data folder on a small file system of its own (a tmpfs in a private
// mount namespace) that fills up: every write of the staff's screens
// answers that the disk is full, in Spanish, not "session expired" nor an
// internal error, and stores nothing of itself, also when eight waiters
// order at once (their orders then share transactions, run by one of
// their threads); pos.log, on the full disk too, tells of it once a
// minute; once there is room again the same session orders.
TEST(VelmoRs, UnDiscoLlenoLoDiceYNoCierraLaSesion) {
  Lugar l;
  // A dish with its recipe, and no backup at start: the database is copied
  // onto the small disk before the program starts.
  const fs::path semilla = l.t / "semilla";
  fs::create_directories(semilla);
  ASSERT_TRUE(base::nueva::crear_desde_contrato(semilla / "pos.db").ok());
  pruebas::ejecutar_en_base(semilla / "pos.db",
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                            "costo_por_base, stock_base) VALUES (1, 'Queso', 'queso', 'kg', 5, 2, 100000000);"
                            "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, activo) VALUES "
                            "(1, 'Milanesa', 45000, 'unidad', 1);"
                            "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES "
                            "(1, 1, 150000, 1000);"
                            "INSERT INTO proveedores (id, nombre) VALUES (3, 'Molino');"
                            "UPDATE configuracion_local SET backup_disparadores = ''");
  const int puerto = pruebas::puerto_libre();
  // Every mount is made private first, so the small disk is seen by the
  // server alone. In a chroot "/" is no mount point and cannot be changed:
  // the small disk is made private once mounted, and a copy of it that its
  // parent's propagation may have brought to this side is taken away at the
  // end (after the server, whose own stays until it ends).
  const std::string montar =
      "{ mount --make-rprivate / 2>/dev/null || true; } && mount -t tmpfs -o size=24m velmora-prueba \"$0\" && "
      "mount --make-private \"$0\" && cp \"$1\"/pos.db \"$0\"/ && shift && exec \"$@\"";
  SinCopiaDelDisco sin_copia{l.casa};
  EnMarcha s("/usr/bin/unshare", {"--mount", "--propagation", "unchanged", "sh", "-c", montar, l.casa.string(),
                                  semilla.string(), VELMO_RS, "--puerto", std::to_string(puerto)},
             l.solo_local(), l.t.ruta());
  ASSERT_TRUE(s.esperar_salida("escuchando")) << s.error();
  // The server's own view of its data folder.
  const fs::path casa = fs::path("/proc") / std::to_string(s.pid()) / "root" / l.casa.relative_path();
  const auto pedir = [&](std::string_view metodo, const std::string& objetivo, std::string cuerpo,
                         const std::string& token = "") {
    std::vector<std::pair<std::string, std::string>> cabs = {{"content-type", "application/json"}};
    if (!token.empty()) cabs.emplace_back("x-auth-token", token);
    return pruebas::pedir(puerto, metodo, objetivo, cabs, std::move(cuerpo));
  };
  auto r = pedir("POST", "/api/bootstrap-admin", R"({"nombre":"admin","pin":"Clave1"})");
  ASSERT_EQ(r.result_int(), 201) << r.body();
  const std::string token = valor_en(r.body(), "token");
  r = pedir("POST", "/api/mesa/5/abrir", R"({"etiqueta":"Luz"})", token);
  ASSERT_EQ(r.result_int(), 201) << r.body();
  const std::string ruta = "/api/sesion/" + valor_en(r.body(), "id_sesion") + "/pedido";
  const auto pedido_en = [&](const std::string& en, const std::string& clave) {
    return pedir("POST", en, R"({"idempotency_key":")" + clave + R"(","items":[{"id_producto":1,"cantidad":1}]})", token);
  };
  const auto pedido = [&](const std::string& clave) { return pedido_en(ruta, clave); };
  constexpr int kMozos = 8;
  std::vector<std::string> rutas_de_mozos;
  for (int i = 0; i < kMozos; ++i) {
    r = pedir("POST", "/api/mesa/" + std::to_string(11 + i) + "/abrir", "{}", token);
    ASSERT_EQ(r.result_int(), 201) << r.body();
    rutas_de_mozos.push_back("/api/sesion/" + valor_en(r.body(), "id_sesion") + "/pedido");
  }
  r = pedido("antes");
  ASSERT_LT(r.result_int(), 300) << r.body();

  {
    const int fd = ::open((casa / "relleno").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string trozo(65536, 'x');
    while (::write(fd, trozo.data(), trozo.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  const auto contar = [&] {
    return uno_en_copia(casa / "pos.db",
                       "SELECT (SELECT count(*) FROM pedidos) || ' ' || (SELECT count(*) FROM compras) || ' ' || "
                       "(SELECT count(*) FROM movimientos_inventario) || ' ' || (SELECT count(*) FROM conteos_sesion)");
  };
  const std::string antes = contar();
  ASSERT_NE(antes, "?") << "the rows must be read from the server's own view of its disk";
  const std::string lleno =
      "{\"error\":\"La computadora del local se qued\\u00f3 sin espacio en el disco: liber\\u00e1 espacio para "
      "seguir guardando.\"}\n";
  const struct {
    std::string que;
    std::function<pruebas::RespuestaHttp()> pedir;
  } escrituras[] = {
      {"pedido", [&] { return pedido("lleno-1"); }},
      {"el mismo pedido", [&] { return pedido("lleno-2"); }},
      {"entrar", [&] { return pedir("POST", "/api/login", R"({"nombre":"admin","pin":"Clave1"})"); }},
      {"compra", [&] {
         return pedir("POST", "/api/admin/compras",
                      R"({"id_proveedor":3,"items":[{"nombre":"Queso","id_ingrediente":1,"unidad":"kg",)"
                      R"("cantidad":"2","precio_unitario":5000}]})",
                      token);
       }},
      {"movimiento", [&] {
         return pedir("POST", "/api/admin/movimiento-manual",
                      R"({"id_ingrediente":1,"clase":"entrada","cantidad":"1","nota":"x"})", token);
       }},
      {"conteo", [&] { return pedir("POST", "/api/conteo", "{}", token); }},
  };
  for (const auto& e : escrituras) {
    r = e.pedir();
    EXPECT_EQ(r.result_int(), 500) << e.que << ": " << r.body();
    EXPECT_EQ(r.body(), lleno) << e.que;
  }
  {
    // Each waiter's answers other than the sentence, counted by their text.
    std::vector<std::map<std::string, int>> otras(kMozos);
    std::vector<std::thread> mozos;
    for (int i = 0; i < kMozos; ++i)
      mozos.emplace_back([&, i] {
        for (int k = 0; k < 40; ++k) {
          std::string otra;
          try {
            auto a = pedido_en(rutas_de_mozos[i], "lleno-m" + std::to_string(i) + "-" + std::to_string(k));
            if (a.result_int() != 500 || a.body() != lleno) otra = std::to_string(a.result_int()) + " " + a.body();
          } catch (const std::exception& x) {
            otra = std::string("sin respuesta: ") + x.what();
          }
          if (!otra.empty()) ++otras[i][otra];
        }
      });
    for (auto& m : mozos) m.join();
    for (int i = 0; i < kMozos; ++i)
      for (const auto& [otra, veces] : otras[i]) ADD_FAILURE() << "mozo " << i << ", " << veces << " vez/veces: " << otra;
  }
  EXPECT_EQ(contar(), antes);
  const std::string log = pruebas::leer_archivo(casa / "pos.log");
  const std::string linea = " ERROR servidor: El disco está lleno: POST /api/sesion/<int:id_sesion>/pedido no pudo guardar (";
  EXPECT_NE(log.find(linea), std::string::npos) << log;
  EXPECT_EQ(log.find(" ERROR servidor: El disco está lleno:"), log.rfind(" ERROR servidor: El disco está lleno:"))
      << "one line a minute:\n" << log;
  EXPECT_EQ(log.find("500 en"), std::string::npos) << log;
  EXPECT_EQ(log.find("Clave1"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);

  fs::remove(casa / "relleno");
  r = pedido("despues");
  EXPECT_LT(r.result_int(), 300) << r.body();
  EXPECT_EQ(pedir("GET", "/api/yo", "", token).result_int(), 200);
}

// Eight waiters order at once, each at a table of their own, and the
// program is killed in the middle (orders then share transactions): every
// order it acknowledged is there whole, once; any other is there whole or
// not at all; and each order sent again after the restart is answered as
// kept (200) or written now (201), once.
TEST(VelmoRs, UnCorteEnMedioDeUnaRafagaDePedidosNoPierdeNiDuplicaNinguno) {
  Lugar l;
  base_sin_respaldo_al_arrancar(l);
  const fs::path base = l.casa / "pos.db";
  pruebas::ejecutar_en_base(base,
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                            "costo_por_base, stock_base) VALUES (1, 'Harina', 'harina', 'kg', 7, 3, 0);"
                            "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Empanada', 8000), "
                            "(2, 'Gaseosa', 9000);"
                            "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES "
                            "(1, 1, 60000, 1000), (2, 1, 1000, 1000)");
  const int puerto = pruebas::puerto_libre();
  const auto pedir = [&](std::string_view metodo, const std::string& objetivo, std::string cuerpo,
                         const std::string& token = "") {
    std::vector<std::pair<std::string, std::string>> cabs = {{"content-type", "application/json"}};
    if (!token.empty()) cabs.emplace_back("x-auth-token", token);
    return pruebas::pedir(puerto, metodo, objetivo, cabs, std::move(cuerpo));
  };
  const auto pedido = [&](const std::string& ruta, const std::string& clave, const std::string& token) {
    return pedir("POST", ruta,
                 R"({"idempotency_key":")" + clave +
                     R"(","items":[{"id_producto":1,"cantidad":1},{"id_producto":2,"cantidad":2}]})",
                 token);
  };
  constexpr int kMozos = 8;
  std::string token;
  std::vector<std::string> rutas;
  // Each waiter's keys in the order sent, and the status each got (0: no answer).
  std::vector<std::vector<std::pair<std::string, int>>> enviados(kMozos);
  std::vector<std::string> rechazos(kMozos);  // the answer that was not 201, when one came
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando")) << s.error();
    auto r = pedir("POST", "/api/bootstrap-admin", R"({"nombre":"admin","pin":"Clave1"})");
    ASSERT_EQ(r.result_int(), 201) << r.body();
    token = valor_en(r.body(), "token");
    for (int i = 0; i < kMozos; ++i) {
      r = pedir("POST", "/api/mesa/" + std::to_string(i + 1) + "/abrir", "{}", token);
      ASSERT_EQ(r.result_int(), 201) << r.body();
      rutas.push_back("/api/sesion/" + valor_en(r.body(), "id_sesion") + "/pedido");
    }
    std::atomic<int> aceptados{0}, terminados{0};
    std::vector<std::thread> mozos;
    for (int i = 0; i < kMozos; ++i)
      mozos.emplace_back([&, i] {
        for (int n = 0; n < 100000; ++n) {
          const std::string clave = "m" + std::to_string(i) + "-" + std::to_string(n);
          int estado = 0;
          try {
            auto r = pedido(rutas[i], clave, token);
            estado = r.result_int();
            if (estado != 201) rechazos[i] = r.body();
          } catch (const std::exception&) {
          }
          enviados[i].emplace_back(clave, estado);
          if (estado != 201) break;
          ++aceptados;
        }
        ++terminados;
      });
    for (int k = 0; k < 6000 && aceptados < 400 && terminados == 0; ++k) std::this_thread::sleep_for(10ms);
    s.matar();
    for (auto& h : mozos) h.join();
  }
  std::set<std::string> aceptadas, sin_respuesta;
  for (const auto& de_uno : enviados)
    for (const auto& [clave, estado] : de_uno) {
      if (estado == 201) aceptadas.insert(clave);
      else if (estado == 0) sin_respuesta.insert(clave);
      else ADD_FAILURE() << clave << ": " << estado;
    }
  for (const auto& r : rechazos) EXPECT_EQ(r, "");
  ASSERT_GE(aceptadas.size(), 100u);

  // The orders kept: each key once, each order with its two lines.
  const auto guardados = [&] {
    std::map<std::string, std::string> r;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(base.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(
        db,
        "SELECT pe.idempotency_key, count(dp.id) || ' líneas' FROM pedidos pe LEFT JOIN detalle_pedido dp ON "
        "dp.id_pedido = pe.id GROUP BY pe.id UNION ALL SELECT 'integridad', integrity_check FROM "
        "pragma_integrity_check",
        [](void* p, int, char** v, char**) {
          auto& m = *static_cast<std::map<std::string, std::string>*>(p);
          if (!m.emplace(v[0], v[1]).second) m[v[0]] += " y otra vez";
          return 0;
        },
        &r, nullptr);
    sqlite3_close(db);
    return r;
  };
  auto tras_el_corte = guardados();
  EXPECT_EQ(tras_el_corte["integridad"], "ok");
  tras_el_corte.erase("integridad");
  for (const auto& clave : aceptadas) EXPECT_EQ(tras_el_corte[clave], "2 líneas") << clave;
  for (const auto& [clave, lineas] : tras_el_corte) {
    EXPECT_EQ(lineas, "2 líneas") << clave;
    EXPECT_TRUE(aceptadas.contains(clave) || sin_respuesta.contains(clave)) << clave;
  }

  // Every order sent again: the ones kept come back as they were, the ones
  // lost are written now; none twice.
  {
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando")) << s.error();
    for (int i = 0; i < kMozos; ++i)
      for (const auto& [clave, estado] : enviados[i]) {
        auto r = pedido(rutas[i], clave, token);
        const bool guardado = tras_el_corte.contains(clave);
        EXPECT_EQ(r.result_int(), guardado ? 200 : 201) << clave << ": " << r.body();
        EXPECT_EQ(valor_en(r.body(), "reenviado"), guardado ? "true" : "false") << clave;
      }
  }
  auto al_final = guardados();
  EXPECT_EQ(al_final["integridad"], "ok");
  al_final.erase("integridad");
  EXPECT_EQ(al_final.size(), aceptadas.size() + sin_respuesta.size());
  for (const auto& [clave, lineas] : al_final) EXPECT_EQ(lineas, "2 líneas") << clave;
}

// Writes `byte` over the file at `ruta` from byte `desde` to its end, in
// place, as a failing disk spoils the pages under a running program.
void pisar_en_el_lugar(const fs::path& ruta, std::uintmax_t desde, char byte) {
  const std::uintmax_t tamano = fs::file_size(ruta);
  std::fstream f(ruta, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(desde));
  const std::string b(static_cast<std::size_t>(tamano - desde), byte);
  f.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// Cuts the -wal of the database at `base` to a third of its frames, as a
// disk that lost the log's last writes leaves it under a running program.
// Read by its size and its header alone: a descriptor of the -shm or of
// the database that this process closed would drop the locks its own
// connections hold on them.
void cortar_el_log(const fs::path& base) {
  const fs::path wal = base.string() + "-wal";
  unsigned char h[32] = {};
  std::ifstream(wal, std::ios::binary).read(reinterpret_cast<char*>(h), sizeof h);
  const std::uintmax_t pagina = std::uint32_t{h[8]} << 24 | std::uint32_t{h[9]} << 16 | std::uint32_t{h[10]} << 8 | h[11];
  const std::uintmax_t marcos = (fs::file_size(wal) - 32) / (24 + pagina);
  ASSERT_GE(marcos, 6u);
  fs::resize_file(wal, 32 + marcos / 3 * (24 + pagina));
}

// Sixteen staff screens at once (eight waiters taking orders, readers of
// the staff routes and a page, a login, a download of the data) when the
// data get damaged in one of the ways a failing disk leaves: every answer
// after it is either one its route gave before the damage or the gate's
// (503 with the verdict's sentence under /api/, the redirect elsewhere; the
// download's damaged-data 500). None is a 500 page, a 401 for a valid token
// or a 429; none waits long enough for a client to give up on it. A log cut
// while serving is judged as the log's, and the screen and the log say it
// was cut and what was lost; for damage of the log alone, a new start
// serves again.
TEST(VelmoRs, BajoCargaCadaDanoContestaConLaPuertaOComoAntes) {
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> danar;
    const std::string* puerta;
    bool cortado;
  } casos[] = {
      {"texto sobre pos.db",
       [](const fs::path& b) {
         std::string texto;
         while (texto.size() < fs::file_size(b)) texto += "lista de compras: yerba, chipa, mandioca\n";
         texto.resize(static_cast<std::size_t>(fs::file_size(b)));
         std::fstream f(b, std::ios::binary | std::ios::in | std::ios::out);
         f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
       },
       &kRecuperacionDanados, false},
      {"ruido sobre todo el log",
       [](const fs::path& b) { pisar_en_el_lugar(b.string() + "-wal", 0, '\x5a'); }, &kRecuperacionRegistro,
       false},
      {"ruido sobre los marcos del log",
       [](const fs::path& b) { pisar_en_el_lugar(b.string() + "-wal", 32, '\x5a'); }, &kRecuperacionRegistro,
       false},
      {"el log cortado", [](const fs::path& b) { cortar_el_log(b); }, &kRecuperacionRegistro, true},
      {"basura sobre las páginas de kelp.db",
       [](const fs::path& b) {
         ASSERT_GT(fs::file_size(b.parent_path() / "kelp.db"), 4096u);
         pisar_en_el_lugar(b.parent_path() / "kelp.db", 4096, '\xA5');
       },
       &kRecuperacionDanados, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lugar l;
    base_sin_respaldo_al_arrancar(l);
    const fs::path base = l.casa / "pos.db";
    pruebas::ejecutar_en_base(base,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                              "INSERT INTO productos (nombre_plato, precio_venta, descripcion) "
                              "SELECT 'Plato ' || i, 1000 * i, hex(randomblob(150)) FROM n; "
                              "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                              "costo_por_base, stock_base) VALUES (1, 'Harina', 'harina', 'kg', 7, 3, 0); "
                              "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES "
                              "(1, 1, 60000, 1000)");
    const int puerto = pruebas::puerto_libre();
    EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
    ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
    const auto pedir = [&](std::string_view metodo, const std::string& objetivo, std::string cuerpo,
                           const std::string& token) {
      std::vector<std::pair<std::string, std::string>> cabs = {{"content-type", "application/json"}};
      if (!token.empty()) cabs.emplace_back("x-auth-token", token);
      return pruebas::pedir(puerto, metodo, objetivo, cabs, std::move(cuerpo));
    };
    auto r = pedir("POST", "/api/bootstrap-admin", kLogin, "");
    ASSERT_EQ(r.result_int(), 201) << r.body();
    const std::string token = valor_en(r.body(), "token");
    // Another program reads the data all along (a database browser left
    // open): the server cannot fold its log past what that one reads, so
    // what the log holds from now on is in the log alone, as the damage
    // finds it.
    sqlite3* lector = nullptr;
    ASSERT_EQ(sqlite3_open_v2(base.c_str(), &lector, SQLITE_OPEN_READONLY, "unix"), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM productos", nullptr, nullptr, nullptr), SQLITE_OK);

    // What each screen asks, again and again: its method, route and body.
    struct Pantalla {
      std::string metodo, ruta, cuerpo, token;
    };
    std::vector<Pantalla> pantallas;
    for (int i = 0; i < 8; ++i) {
      r = pedir("POST", "/api/mesa/" + std::to_string(i + 1) + "/abrir", "{}", token);
      ASSERT_EQ(r.result_int(), 201) << r.body();
      pantallas.push_back({"POST", "/api/sesion/" + valor_en(r.body(), "id_sesion") + "/pedido", "", token});
    }
    for (const char* ruta : {"/api/config", "/api/turno", "/api/cocina/comandas", "/api/mozo/mesas",
                             "/api/admin/productos", "/api/backup/estado", "/mozo"})
      pantallas.push_back({"GET", ruta, "", token});
    pantallas.push_back({"POST", "/api/login", kLogin, ""});
    pantallas.push_back({"GET", "/api/admin/datos/descargar", "", token});

    // Each answer: status, body, the redirect's target.
    struct Respuesta {
      int estado;
      std::string cuerpo, destino;
    };
    std::mutex m;
    std::vector<std::vector<Respuesta>> antes(pantallas.size()), despues(pantallas.size());
    std::vector<std::string> sin_respuesta;
    std::atomic<bool> danado{false};
    std::atomic<int> en_marcha{0};
    std::vector<std::thread> hilos;
    for (std::size_t i = 0; i < pantallas.size(); ++i)
      hilos.emplace_back([&, i] {
        const Pantalla& p = pantallas[i];
        int puertas = 0, tras = 0;
        for (int n = 0; puertas < 3 && tras < 300; ++n) {
          const bool dano_antes = danado.load();
          tras += dano_antes;
          std::string cuerpo = p.cuerpo;
          if (p.metodo == "POST" && cuerpo.empty())
            cuerpo = R"({"idempotency_key":"p)" + std::to_string(i) + "-" + std::to_string(n) +
                     R"(","items":[{"id_producto":1,"cantidad":1}]})";
          try {
            auto a = pedir(p.metodo, p.ruta, cuerpo, p.token);
            Respuesta dada{a.result_int(), a.body(), std::string(a[boost::beast::http::field::location])};
            // Sent and answered before the damage, or not.
            const bool tras_el_dano = dano_antes || danado.load();
            std::lock_guard lock(m);
            (tras_el_dano ? despues : antes)[i].push_back(dada);
            if (dada.estado == 503 || (dada.estado == 302 && dada.destino == "/recuperacion")) ++puertas;
          } catch (const std::exception& e) {
            std::lock_guard lock(m);
            sin_respuesta.push_back(p.metodo + " " + p.ruta + ": " + e.what());
          }
          if (n == 4) ++en_marcha;
          // A screen polls; the data are downloaded now and then.
          std::this_thread::sleep_for(p.ruta == "/api/admin/datos/descargar" ? 1000ms : 20ms);
        }
      });
    // Every screen served a few times before the damage.
    for (int k = 0; k < 6000 && en_marcha.load() < static_cast<int>(pantallas.size()); ++k)
      std::this_thread::sleep_for(10ms);
    if (c.puerta == &kRecuperacionRegistro)
      // Frames in the log that the readers read, committed by another
      // program, as the damage finds them.
      pruebas::confirmar_sin_plegar(base, "UPDATE productos SET descripcion = lower(descripcion)");
    danado = true;
    c.danar(base);
    for (auto& h : hilos) h.join();

    EXPECT_EQ(salud(puerto), *c.puerta);
    for (const auto& falta : sin_respuesta) ADD_FAILURE() << "sin respuesta: " << falta;
    for (std::size_t i = 0; i < pantallas.size(); ++i) {
      const Pantalla& p = pantallas[i];
      std::set<int> de_antes;
      for (const auto& a : antes[i]) {
        EXPECT_TRUE(a.estado < 400 || a.estado == 404) << p.ruta << " antes del daño: " << a.estado << " " << a.cuerpo;
        de_antes.insert(a.estado);
      }
      ASSERT_FALSE(despues[i].empty()) << p.ruta;
      for (const auto& a : despues[i]) {
        const bool puerta = p.ruta.starts_with("/api/") ? a.estado == 503 && a.cuerpo == *c.puerta
                                                         : a.estado == 302 && a.destino == "/recuperacion";
        const bool descarga = p.ruta == "/api/admin/datos/descargar" && a.estado == 500 &&
                              a.cuerpo.starts_with(kDescargaDanada);
        EXPECT_TRUE(puerta || descarga || de_antes.contains(a.estado))
            << p.metodo << " " << p.ruta << " tras el daño: " << a.estado << " " << a.cuerpo.substr(0, 300);
      }
      EXPECT_TRUE(despues[i].back().estado == 503 || despues[i].back().estado == 302 ||
                  despues[i].back().estado == 500)
          << p.ruta << " never answered as the gate: " << despues[i].back().estado;
    }
    if (::testing::Test::HasFailure())
      for (const auto& linea : registros_de(pruebas::leer_archivo(l.casa / "pos.log"), ""))
        if (linea.find("ERROR") != std::string::npos) std::cerr << linea.substr(0, 600) << "\n";
    if (c.cortado) {
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      for (const char* dice : {"Ese archivo de los últimos cambios quedó cortado: tiene menos de lo que el POS anotó "
                               "en él (guarda ",
                               "y los cambios que estaban en la parte que falta se perdieron.",
                               "Lo que se perdió son los cambios que estaban en la parte cortada de ese archivo",
                               "el archivo de los últimos cambios cortado se guardó aparte, tal como estaba, en"})
        EXPECT_NE(pantalla.find(dice), std::string::npos) << "sin «" << dice << "»\n" << pantalla;
      const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
      EXPECT_NE(log.find("El archivo está sano: lo dañado es sólo su registro de escritura, que quedó cortado (pos.db-wal "
                         "tiene "),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("marcos que nombra su índice, pos.db-shm), y los cambios que ya no tiene se perdieron. El "
                         "registro cortado quedó guardado aparte en "),
                std::string::npos)
          << log;
      EXPECT_EQ(apartados_en(l.casa / "backups", "danada_", "_registro").size(), 1u);
    }
    sqlite3_close(lector);
    EXPECT_EQ(s.detener(), 0);
    if (c.puerta == &kRecuperacionRegistro) {
      // The way out the verdict gives: a new start opens the sound data.
      EnMarcha otra(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(otra.esperar_salida("escuchando en")) << otra.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
      EXPECT_EQ(otra.detener(), 0);
    }
  }
}

// Another program holds pos.db, kelp.db or acceso.db while Velmora starts
// (a database browser, a sync tool, an antivirus), with or without a safety
// copy newer than the backup, as an earlier restore leaves one: the start
// serves the recovery that says so, without damage or a restore to offer,
// and the restore refuses. Nothing is changed, moved or kept aside; once
// the other program lets go, the next start serves every row.
TEST(VelmoRs, UnArchivoQueOtroProgramaTieneAlArrancarNoEsDano) {
  const struct {
    const char* tomado;
    bool salvaguarda;
  } casos[] = {{"kelp.db", false}, {"kelp.db", true}, {"pos.db", false}, {"pos.db", true}, {"acceso.db", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tomado) + (c.salvaguarda ? ", con una copia de resguardo" : ""));
    Lugar l;
    const fs::path base = l.casa / "pos.db", backups = l.casa / "backups";
    const int puerto = pruebas::puerto_libre();
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      ASSERT_TRUE(esperar_que([&] { return hay_paquete(backups); })) << s.error();
    }
    if (c.salvaguarda) {
      ASSERT_TRUE(acceso::paquete::armar_paquete(base, backups / "pre_destructiva_2099-12-31_235959.tar"));
    }
    pruebas::ejecutar_en_base(base,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                              "INSERT INTO productos (nombre_plato, precio_venta) SELECT 'Plato ' || i, 1000 * i FROM n");
    const auto antes = [&] {
      return std::pair(pruebas::archivos_de_base(base).at("pos.db"),
                       pruebas::archivos_de_base(l.casa / "kelp.db").at("kelp.db"));
    }();
    const auto copias = nombres_en(backups, [](const std::string&) { return true; });
    const fs::path tomado = (std::string_view(c.tomado) == "acceso.db" ? l.host : l.casa) / c.tomado;
    const auto tomado_antes = pruebas::archivos_de_base(tomado).at(c.tomado);
    {
      pruebas::BaseTomada otro(tomado);
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), kRecuperacionTomado);
      const std::string pantalla = pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body();
      for (const std::string& dice :
           {std::string(">El POS no pudo leer tus datos</h1>"),
            std::string("El POS no pudo leer ") + c.tomado + " para revisarlo antes de abrir tu negocio",
            std::string("contestó: «database is locked».")})
        EXPECT_NE(pantalla.find(dice), std::string::npos) << "sin «" << dice << "»\n" << pantalla;
      for (const char* no_dice : {"btnRestaurar", "dañados</", "No pudimos actualizar", "no vuelvas a abrirlo"})
        EXPECT_EQ(pantalla.find(no_dice), std::string::npos) << "dice «" << no_dice << "»\n" << pantalla;
      const auto restaurar = pruebas::pedir(puerto, "POST", "/recuperacion/restaurar",
                                            {{"content-type", "application/json"}}, "{}");
      EXPECT_EQ(restaurar.result_int(), 409) << restaurar.body();
      EXPECT_TRUE(restaurar.body().starts_with("{\"error\":\"No hace falta restaurar un backup: nada indica que tus "
                                               "datos est\\u00e9n da\\u00f1ados."))
          << restaurar.body();
      const std::string log = pruebas::leer_archivo(l.casa / "pos.log");
      EXPECT_NE(log.find(" ERROR __main__: \nARRANQUE: El POS no pudo leer " + std::string(c.tomado) +
                         " para revisarlo: SQLite contestó «database is locked»."),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("está dañad"), std::string::npos) << log;
      otro.soltar();
      EXPECT_EQ(s.detener(), 0);
    }
    EXPECT_EQ(nombres_en(backups, [](const std::string&) { return true; }), copias);
    EXPECT_EQ(pruebas::archivos_de_base(tomado).at(c.tomado), tomado_antes);
    EXPECT_EQ(std::pair(pruebas::archivos_de_base(base).at("pos.db"),
                        pruebas::archivos_de_base(l.casa / "kelp.db").at("kelp.db")),
              antes);
    {
      EnMarcha s(VELMO_RS, {"--puerto", std::to_string(puerto)}, l.solo_local(), l.t.ruta());
      ASSERT_TRUE(s.esperar_salida("escuchando en")) << s.error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
    }
    EXPECT_EQ(uno_en_base(base, "SELECT count(*) FROM productos WHERE nombre_plato LIKE 'Plato %'"), "300");
  }
}

// The business data, this computer's own files and the system's temporary
// folder on one small disk, as on a PC whose only drive fills up: a tmpfs
// in a private mount namespace that a holder process keeps, so that it
// outlives each server, which is started inside it. The test sees the disk
// through the holder's root, and leaves on it the free room it chooses.
class DiscoChico {
 public:
  DiscoChico(const Lugar& l, const fs::path& semilla, std::uint64_t megas)
      : l_(l), punto_(l.t / "disco"), sin_copia_{punto_} {
    fs::create_directories(punto_);
    const std::string montar =
        "{ mount --make-rprivate / 2>/dev/null || true; } && mount -t tmpfs -o size=" + std::to_string(megas) +
        "m velmora-prueba \"$0\" && mount --make-private \"$0\" && mkdir \"$0\"/casa \"$0\"/host \"$0\"/tmp && cp -a "
        "\"$1\"/. \"$0\"/casa/ && echo montado && exec sleep 100000";
    sosten_ = std::make_unique<EnMarcha>(
        "/usr/bin/unshare",
        std::vector<std::string>{"--mount", "--propagation", "unchanged", "sh", "-c", montar, punto_.string(),
                                 semilla.string()},
        l.entorno, l.t.ruta());
    montado_ = sosten_->esperar_salida("montado");
    entorno_ = l.solo_local();
    entorno_["POS_DATA_ROOT"] = casa().string();
    entorno_["POS_HOST_ROOT"] = (punto_ / "host").string();
    entorno_["TMPDIR"] = (punto_ / "tmp").string();
  }
  ~DiscoChico() {
    std::error_code ec;
    fs::remove(archivo_de_candado(casa() / "pos.db"), ec);
  }
  bool montado() const { return montado_; }
  // The data folder, as the server sees it.
  fs::path casa() const { return punto_ / "casa"; }
  // The same path as this process reaches it.
  fs::path visto(const fs::path& ruta) const {
    return fs::path("/proc") / std::to_string(sosten_->pid()) / "root" / ruta.relative_path();
  }
  // A server on the small disk.
  std::unique_ptr<EnMarcha> arrancar(int puerto) const {
    return std::make_unique<EnMarcha>(
        "/usr/bin/nsenter",
        // Entering a mount namespace resets the root to that namespace's:
        // in a chroot it is the holder's root (the chroot), not the host's.
        std::vector<std::string>{"--target", std::to_string(sosten_->pid()), "--mount", "--root",
                                 "--wd=" + l_.t.ruta().string(), "--", VELMO_RS, "--puerto", std::to_string(puerto)},
        entorno_, l_.t.ruta());
  }
  // Fills the disk (or empties it) until exactly `bytes` are free.
  void dejar_libre(std::uint64_t bytes) const {
    const fs::path relleno = visto(punto_ / "relleno");
    struct statvfs v {};
    ASSERT_EQ(::statvfs(visto(punto_).c_str(), &v), 0);
    const std::uint64_t libre = std::uint64_t{v.f_bavail} * v.f_frsize;
    std::error_code ec;
    const std::uint64_t tiene = fs::exists(relleno, ec) ? fs::file_size(relleno, ec) : 0;
    const std::uint64_t quiere = tiene + libre > bytes ? tiene + libre - bytes : 0;
    const int fd = ::open(relleno.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    if (quiere < tiene) {
      EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(quiere)), 0);
    } else {
      const std::string trozo(1 << 16, 'x');
      ::lseek(fd, 0, SEEK_END);
      for (std::uint64_t falta = quiere - tiene; falta > 0;) {
        const ssize_t n = ::write(fd, trozo.data(), std::min<std::uint64_t>(falta, trozo.size()));
        if (n <= 0) break;
        falta -= static_cast<std::uint64_t>(n);
      }
    }
    ::close(fd);
  }
  void sin_relleno() const { fs::remove(visto(punto_ / "relleno")); }

 private:
  const Lugar& l_;
  fs::path punto_;
  SinCopiaDelDisco sin_copia_;
  std::unique_ptr<EnMarcha> sosten_;
  bool montado_ = false;
  std::map<std::string, std::string> entorno_;
};

// A text as an answer's JSON writes it, without its quotes.
std::string en_json(const std::string& texto) {
  std::string j;
  nucleo::escribir_texto_json(j, texto);
  return j.substr(1, j.size() - 2);
}

std::string en_html(const std::string& texto) {
  std::string h;
  jinja::escapar_html(texto, h);
  return h;
}

// The rows that a restore must bring back or keep.
constexpr const char* kFilas =
    "SELECT count(*) || '/' || max(id) || '/' || total(length(contacto)) || '/' || total(unicode(substr(contacto, 7))) "
    "FROM proveedores";

// Damaged data, three dated backups, and the disk that holds them and the
// temporary folder nearly full, at three levels of free room in turn. Too
// little to unpack a backup: the screen does not say there is none, but
// that the backups could not be checked and why, and a press is refused
// with the same words. Room to check one but not to stage it: the answer
// says what could not be written, why, and that nothing was touched. For
// text over pos.db, room to commit but not to replace: the restore is
// saved and finishes at the next start; a start while the disk is still
// full says a restore was left half done, why, that nothing is lost, and
// to make room and open Velmora again, which then serves every row of the
// backup. For a damaged kelp.db (the way out puts the backup's kelp.db
// beside the live pos.db) the room asked is kelp.db's: with too little to
// unpack even that the screen says so, and with far less free than pos.db
// takes a press installs it, and every row of pos.db stays.
TEST(VelmoRs, UnDiscoLlenoAlRestaurarSeDiceComoEsYLaRestauracionSeTermina) {
  for (const bool solo_kelp : {false, true}) {
    SCOPED_TRACE(solo_kelp ? "kelp.db dañado" : "texto en lugar de pos.db");
    Lugar l;
    const pruebas::CarpetaTemporal semilla;
    const fs::path base = semilla / "pos.db";
    ASSERT_TRUE(base::nueva::crear_desde_contrato(base).ok());
    pruebas::ejecutar_en_base(base,
                              "UPDATE configuracion_local SET nombre_local = 'Bar de la copia', backup_disparadores = '';"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                              "INSERT INTO proveedores (nombre, contacto) SELECT 'Proveedor ' || i, "
                              "hex(randomblob(600)) FROM n;");
    auto kelp = acceso::kelpdb::asegurar_kelpdb(base);
    ASSERT_TRUE(kelp);
    kelp->cerrar();
    fs::create_directories(semilla / "backups");
    // A backup at the end of each of three days, a supplier more each day,
    // and one more after the last backup.
    fs::path ultimo;
    for (int dia = 25; dia <= 28; ++dia) {
      pruebas::ejecutar_en_base(base, "INSERT INTO proveedores (nombre) VALUES ('Del día " + std::to_string(dia) + "')");
      if (dia == 28) break;
      ultimo = semilla / "backups" / ("Bar_de_la_copia_2026-12-" + std::to_string(dia) + "_22h00.tar");
      ASSERT_TRUE(acceso::paquete::armar_paquete(base, ultimo));
    }
    const std::string filas_del_respaldo = [&] {
      pruebas::CarpetaTemporal t;
      EXPECT_TRUE(acceso::paquete::leer_paquete(ultimo, t.ruta()));
      return uno_en_base(t / "pos.db", kFilas);
    }();
    const std::string filas_de_hoy = uno_en_base(base, kFilas);
    ASSERT_NE(filas_de_hoy, filas_del_respaldo);
    const std::uint64_t pos_bytes = fs::file_size(base);
    const std::uint64_t paquete = fs::file_size(ultimo);
    ASSERT_GT(pos_bytes, 3u << 20);
    const std::string corte_del_respaldo = uno_en_base(semilla / "kelp.db", "SELECT fecha FROM kelp_corte");
    if (solo_kelp) {
      pruebas::ejecutar_en_base(semilla / "kelp.db", "UPDATE kelp_corte SET fecha = '2020-01-01'");
      pruebas::danar_base(semilla / "kelp.db", pruebas::Dano::UnaPagina, "kelp_corte");
    } else {
      pruebas::danar_base(base, pruebas::Dano::Texto);
    }

    const DiscoChico disco(l, semilla.ruta(), 16 + 9 * paquete / (1 << 20));
    ASSERT_TRUE(disco.montado());
    const fs::path casa = disco.casa();
    // As the start leaves them.
    std::string pos_antes, kelp_antes;
    const auto el_par_no_cambio = [&] {
      EXPECT_EQ(pruebas::leer_archivo(disco.visto(casa / "pos.db")), pos_antes);
      EXPECT_EQ(pruebas::leer_archivo(disco.visto(casa / "kelp.db")), kelp_antes);
      EXPECT_FALSE(fs::exists(disco.visto(casa / "restaurar-pendiente.json")));
    };
    const int puerto = pruebas::puerto_libre();
    const auto pantalla = [&] { return pruebas::pedir(puerto, "GET", "/recuperacion", {}, "").body(); };
    const auto restaurar = [&] {
      return pruebas::pedir(puerto, "POST", "/recuperacion/restaurar", {{"content-type", "application/json"}}, "{}");
    };
    const std::string espacio = "[WinError 112] No hay espacio suficiente en el disco: '";
    const std::string nada_tocado =
        "'). No es un problema de la copia, y no se tocó nada: tu base quedó exactamente como estaba. Qué hacer: "
        "liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede escribir en ella) y "
        "después tocá «Restaurar la copia» otra vez.";
    {
      auto s = disco.arrancar(puerto);
      ASSERT_TRUE(s->esperar_salida("escuchando en")) << s->error();
      ASSERT_EQ(salud(puerto), kRecuperacionDanados);
      if (!solo_kelp) {
        // The backup at start reads what it can of the damaged file first.
        for (int i = 0; i < 300 && !fs::exists(disco.visto(casa / "backup_ultima_falla.json")); ++i)
          std::this_thread::sleep_for(100ms);
      }
      pos_antes = pruebas::leer_archivo(disco.visto(casa / "pos.db"));
      kelp_antes = pruebas::leer_archivo(disco.visto(casa / "kelp.db"));

      // Too little to unpack what the way out checks: the whole backup, or
      // for a kelp.db put in alone, its kelp.db.
      disco.dejar_libre(solo_kelp ? 4096 : pos_bytes / 2);
      const std::string frenada =
          "No se pudo revisar si hay una copia de tus datos que sirva: para revisar cada una, el POS la desempaca en "
          "la carpeta temporal de esta computadora, y no pudo escribir ahí (" + espacio;
      const std::string volve_a_cargar =
          "'). Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en esa carpeta, si no puede "
          "escribir en ella) y volvé a cargar esta página: si una copia pasa la revisión, aparece acá.";
      std::string h = pantalla();
      EXPECT_NE(h.find(en_html(frenada)), std::string::npos) << h;
      EXPECT_NE(h.find(en_html(volve_a_cargar)), std::string::npos) << h;
      EXPECT_EQ(h.find("No hay un backup"), std::string::npos) << h;
      EXPECT_EQ(h.find("btnRestaurar"), std::string::npos) << h;
      auto r = restaurar();
      EXPECT_EQ(r.result_int(), 409) << r.body();
      EXPECT_TRUE(r.body().starts_with("{\"error\":\"" + en_json(frenada))) << r.body();
      EXPECT_NE(r.body().find(en_json(volve_a_cargar) + "\"}"), std::string::npos) << r.body();
      el_par_no_cambio();

      if (solo_kelp) {
        // Room for a few kelp.db, a small part of what pos.db takes: the way
        // out copies, stages and keeps aside nothing of pos.db.
        disco.dejar_libre(1 << 20);
        ASSERT_LT(1u << 20, pos_bytes / 2);
        EXPECT_NE(pantalla().find("btnRestaurar"), std::string::npos);
        r = restaurar();
        ASSERT_EQ(r.result_int(), 200) << r.body();
        s->detener();
        EXPECT_EQ(uno_en_copia(disco.visto(casa / "pos.db"), kFilas), filas_de_hoy);
        EXPECT_EQ(uno_en_copia(disco.visto(casa / "kelp.db"), "SELECT fecha FROM kelp_corte"), corte_del_respaldo);
        continue;
      }

      disco.dejar_libre(paquete + paquete / 2);
      EXPECT_NE(pantalla().find("btnRestaurar"), std::string::npos);
      r = restaurar();
      EXPECT_EQ(r.result_int(), 500) << r.body();
      EXPECT_EQ(r.body(), "{\"error\":\"" +
                              en_json("No se pudo restaurar la copia: el POS no pudo prepararla en la carpeta de tus "
                                      "datos (" + espacio + (casa / "restaurar-pendiente.nuevo" / "pos.db").string() +
                                      nada_tocado) +
                              "\"}\n");
      el_par_no_cambio();
      EXPECT_NE(pruebas::leer_archivo(disco.visto(casa / "pos.log"))
                    .find(" ERROR __main__: RECUPERACIÓN: la copia " + (casa / "backups").string() +
                          "/Bar_de_la_copia_2026-12-27_22h00.tar no se pudo restaurar, sin tocar nada: "),
                std::string::npos);


      // Room for everything before the commit, not for the replacement.
      disco.dejar_libre(2 * paquete + paquete / 2);
      r = restaurar();
      EXPECT_EQ(r.result_int(), 500) << r.body();
      const std::string guardada =
          "La copia quedó guardada para reemplazar tu base, pero no se pudo terminar de ponerla en su lugar (" +
          espacio + (casa / "pos.db.restaurando").string() +
          "'). No se perdió nada: la copia y tus datos de antes están guardados, y la restauración se termina sola la "
          "próxima vez que se abra Velmora. Qué hacer: liberá espacio en el disco (o dejá que el programa escriba en "
          "esa carpeta, si no puede escribir en ella); después cerrá la ventana de Velmora (la negra, la que abriste "
          "con POS.bat o con «python app.py»), y abrilo de nuevo desde POS.bat.";
      EXPECT_EQ(r.body(), "{\"error\":\"" + en_json(guardada) + "\"}\n");
      EXPECT_NE(pantalla().find(en_html(guardada)), std::string::npos);
      EXPECT_TRUE(fs::exists(disco.visto(casa / "restaurar-pendiente.json")));
      EXPECT_FALSE(fs::exists(disco.visto(casa / "pos.db.restaurando")));
      EXPECT_EQ(pruebas::leer_archivo(disco.visto(casa / "pos.db")), pos_antes);
    }

    // Opened again with the disk still full.
    disco.dejar_libre(pos_bytes / 2);
    {
      auto s = disco.arrancar(puerto);
      ASSERT_TRUE(s->esperar_salida("escuchando en")) << s->error();
      const std::string h = pantalla();
      for (const std::string& dice :
           {std::string("<title>No se pudo terminar de restaurar una copia — Velmo-lab</title>"),
            en_html("porque la computadora no lo dejó escribir (" + espacio + (casa / "pos.db.restaurando").string() +
                    "')."),
            std::string("No se perdió nada: la copia elegida y tus datos de antes están guardados."),
            std::string("Qué hacer: primero liberá espacio en el disco")})
        EXPECT_NE(h.find(dice), std::string::npos) << dice << "\n" << h;
      for (const char* no_dice : {"No pudimos actualizar", "se actualizó", "no vuelvas a abrirlo"})
        EXPECT_EQ(h.find(no_dice), std::string::npos) << no_dice << "\n" << h;
      EXPECT_EQ(pruebas::leer_archivo(disco.visto(casa / "pos.db")), pos_antes);
    }
    EXPECT_NE(pruebas::leer_archivo(disco.visto(casa / "pos.log"))
                  .find("ARRANQUE: Se estaba restaurando una copia y no se pudo terminar. Tus datos de antes y la "
                        "copia elegida están guardados; el POS no atiende hasta resolverlo: Falló el reemplazo de "
                        "pos.db: No hay espacio suficiente en el disco. (os error 112)\n"),
              std::string::npos);

    // With room, the next start finishes the restore and serves.
    disco.sin_relleno();
    {
      auto s = disco.arrancar(puerto);
      ASSERT_TRUE(s->esperar_salida("escuchando en")) << s->error();
      EXPECT_NE(s->error().find("ARRANQUE: se terminó de restaurar una copia que había quedado a medias.\n"),
                std::string::npos)
          << s->error();
      EXPECT_EQ(salud(puerto), "{\"ok\":true}\n");
    }
    EXPECT_EQ(uno_en_copia(disco.visto(casa / "pos.db"), kFilas), filas_del_respaldo);
    EXPECT_FALSE(fs::exists(disco.visto(casa / "restaurar-pendiente.json")));
    EXPECT_FALSE(fs::exists(disco.visto(casa / "restaurar-pendiente")));
  }
}

}  // namespace
}  // namespace servidor::main
