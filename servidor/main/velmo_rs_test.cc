// The executable as the user starts it: exit statuses and what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "pruebas/apoyo.h"
#include "pruebas/oyente.h"
#include "plataforma/candado.h"
#include "servidor/lanzador/instancia.h"
#include "servidor/lanzador/sondas.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Corrida {
  int codigo = -1;
  std::string salida, error;
};

// Runs the program in `carpeta` with exactly the environment given.
Corrida correr(const fs::path& programa, const std::vector<std::string>& argumentos,
               const std::map<std::string, std::string>& entorno, const fs::path& carpeta) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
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
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (::chdir(carpeta.c_str()) != 0) ::_exit(120);
    ::execve(p.c_str(), argv.data(), envp.data());
    ::_exit(121);
  }
  ::close(out[1]);
  ::close(err[1]);
  Corrida c;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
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

// A start folder, business home and host home of the test's own.
struct Lugar {
  pruebas::CarpetaTemporal t;
  fs::path casa = t / "casa";
  fs::path host = t / "host";
  std::map<std::string, std::string> entorno;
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
  EXPECT_FALSE(fs::exists(l.t / "velmora-candados"));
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
  plataforma::candado::CandadosArchivo candados(l.t / "velmora-candados");
  auto primera = candados.crear(lanzador::nombre_candado(base));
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
  auto misma = l.correr({"--puerto", puerto}, raiz / "v1.2" / "velmo-rs");
  EXPECT_EQ(misma.codigo, 0) << misma.error;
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

}  // namespace
}  // namespace servidor::main
