#include "redes/firewall/regla_propia.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "plataforma/procesos.h"
#include "pruebas/apoyo.h"
#include "redes/firewall/probador.h"

namespace redes::firewall {
namespace {

namespace fs = std::filesystem;
namespace fw = plataforma::firewall;
using namespace std::chrono_literals;

TEST(ReglaPropia, LineaDeNetshYParametrosDeCmd) {
  EXPECT_EQ(linea_de_ordenes(orden_mostrar_regla("C:\\Windows\\System32")),
            "\"C:\\Windows\\System32\\netsh.exe\" advfirewall firewall show rule \"name=Velmora — acceso LAN\"");
  EXPECT_EQ(orden_mostrar_regla("C:\\Windows\\System32").banderas, 0x8000000u);
  EXPECT_EQ(armar_parametros_cmd(unir_ruta("C:\\Windows\\System32", "netsh.exe"), 8000),
            "/d /s /c \"\"C:\\Windows\\System32\\netsh.exe\" advfirewall firewall delete rule name=\"Velmora — acceso "
            "LAN\" & \"C:\\Windows\\System32\\netsh.exe\" advfirewall firewall add rule name=\"Velmora — acceso LAN\" "
            "dir=in action=allow protocol=TCP localport=8000 profile=private,public remoteip=localsubnet\"");
  EXPECT_NE(armar_parametros_cmd("n", 65535).find(" localport=65535 "), std::string::npos);
  EXPECT_NE(armar_parametros_cmd("n", 80).find(" localport=80 "), std::string::npos);
}

TEST(ReglaPropia, ComillasDeWindows) {
  const std::pair<const char*, const char*> casos[] = {
      {"rule", "rule"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"di \"x\"", "\"di \\\"x\\\"\""},
      {"C:\\a b\\", "\"C:\\a b\\\\\""},     // backslashes before the closing quote are doubled
      {"C:\\a\\\"b", "\"C:\\a\\\\\\\"b\""},  // and before an inner quote
      {"C:\\sin\\blancos\\", "C:\\sin\\blancos\\"},
  };
  for (const auto& [arg, citado] : casos) {
    EXPECT_EQ(linea_de_ordenes({"p.exe", {arg}, 0}), std::string("\"p.exe\" ") + citado) << arg;
  }
}

TEST(ReglaPropia, UnirRutaYCarpetaDelSistema) {
  EXPECT_EQ(unir_ruta("C:\\Windows\\System32", "netsh.exe"), "C:\\Windows\\System32\\netsh.exe");
  EXPECT_EQ(unir_ruta("C:\\Windows\\System32\\", "netsh.exe"), "C:\\Windows\\System32\\netsh.exe");
  EXPECT_EQ(unir_ruta("C:/Windows/", "cmd.exe"), "C:/Windows/cmd.exe");
  EXPECT_EQ(unir_ruta("", "cmd.exe"), "\\cmd.exe");

  fw::FirewallSimulado sim;
  EXPECT_EQ(carpeta_sistema(sim), "C:\\Windows\\System32");
  sim.carpeta_sistema = "D:\\WINNT\\Sistema ñ";
  EXPECT_EQ(carpeta_sistema(sim), "D:\\WINNT\\Sistema ñ");
  sim.carpeta_sistema = "D:\\" + std::string(256, 'x');  // 259 units: fits with its zero
  EXPECT_EQ(carpeta_sistema(sim), *sim.carpeta_sistema);
  sim.carpeta_sistema = "D:\\" + std::string(257, 'x');
  EXPECT_EQ(carpeta_sistema(sim), "C:\\Windows\\System32");
  EXPECT_EQ(carpeta_sistema(), "C:\\Windows\\System32");
}

// A shell script at a path, executable.
void guion(const fs::path& ruta, const std::string& cuerpo) {
  pruebas::escribir_archivo(ruta, "#!/bin/sh\n" + cuerpo + "\n");
  fs::permissions(ruta, fs::perms::owner_all);
}

// A system folder whose netsh.exe is a stub: its name is the literal
// "{folder}\netsh.exe", a legal file name here.
struct CarpetaDeSistema {
  pruebas::CarpetaTemporal t;
  std::string carpeta = (t / "System32").string();
  fw::FirewallSimulado api;
  CarpetaDeSistema() { api.carpeta_sistema = carpeta; }
  fs::path archivo(std::string_view nombre) const { return fs::path(carpeta + "\\" + std::string(nombre)); }
};

TEST(ComprobarRegla, ElCodigoDeNetshDecide) {
  CarpetaDeSistema s;
  const fs::path anotado = s.t / "netsh.txt";
  const std::pair<int, EstadoRegla> casos[] = {
      {0, EstadoRegla::Presente}, {1, EstadoRegla::Ausente}, {2, EstadoRegla::Indeterminado},
      {255, EstadoRegla::Indeterminado}};
  for (const auto& [codigo, estado] : casos) {
    guion(s.archivo("netsh.exe"), "f=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); printf '%s|' \"$@\" > '" +
                                      anotado.string() + "'; echo \"$f\" >> '" + anotado.string() + "'; exit " +
                                      std::to_string(codigo));
    EXPECT_EQ(comprobar_regla(s.api), estado) << codigo;
    EXPECT_EQ(pruebas::leer_archivo(anotado),
              "advfirewall|firewall|show|rule|name=Velmora — acceso LAN|/dev/null\n/dev/null\n/dev/null\n");
  }
  fs::remove(s.archivo("netsh.exe"));
  EXPECT_EQ(comprobar_regla(s.api), EstadoRegla::Indeterminado);  // it cannot start
}

TEST(ComprobarRegla, UnNetshQueNoTerminaSeMata) {
  CarpetaDeSistema s;
  const fs::path pid = s.t / "pid";
  guion(s.archivo("netsh.exe"), "echo $$ > '" + pid.string() + "'; exec sleep 30");
  const auto t0 = std::chrono::steady_clock::now();
  const Terminacion t = ejecutar_con_limite(orden_mostrar_regla(s.carpeta), 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
  EXPECT_FALSE(t.termino);
  const int n = std::stoi(pruebas::leer_archivo(pid));
  EXPECT_NE(::kill(n, 0), 0);  // killed and reaped: no such process left

  const Terminacion rapido = ejecutar_con_limite({"sh", {"-c", "exit 7"}, kCrearSinVentana}, 10s);
  EXPECT_TRUE(rapido.termino);
  EXPECT_EQ(rapido.codigo, 7u);
}

// Fills the process-wide launcher slot for the length of a test.
struct ConLanzador {
  explicit ConLanzador(LanzadorElevado l) { fijar_lanzador_elevado(std::move(l)); }
  ~ConLanzador() { fijar_lanzador_elevado(nullptr); }
};

TEST(RepararRegla, ElLanzadorCorreCmdElevado) {
  CarpetaDeSistema s;
  const fs::path anotado = s.t / "cmd.txt";
  std::vector<std::string> pedidos;
  ConLanzador con([&](std::string_view verbo, std::string_view programa, std::string_view parametros) {
    pedidos.push_back(std::string(verbo) + " | " + std::string(programa) + " | " + std::string(parametros));
    plataforma::procesos::Orden o;
    o.programa = std::string(programa);
    o.argumentos = {std::string(parametros)};
    const auto d = plataforma::procesos::ejecutar(o, 10s);
    if (!d.termino()) return fw::DesenlaceElevado{};
    return fw::DesenlaceElevado{fw::DesenlaceElevado::Estado::Terminado, static_cast<std::uint32_t>(d.codigo)};
  });
  for (const auto& [codigo, resultado] : {std::pair{0, "ok"}, std::pair{1, "error"}, std::pair{5, "error"}}) {
    guion(s.archivo("cmd.exe"), "printf '%s' \"$1\" > '" + anotado.string() + "'; exit " + std::to_string(codigo));
    EXPECT_EQ(reparar_regla(8000, s.api), resultado) << codigo;
    EXPECT_EQ(pruebas::leer_archivo(anotado), armar_parametros_cmd(s.carpeta + "\\netsh.exe", 8000));
  }
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0], "runas | " + s.carpeta + "\\cmd.exe | " + armar_parametros_cmd(s.carpeta + "\\netsh.exe", 8000));
  fs::remove(s.archivo("cmd.exe"));
  EXPECT_EQ(reparar_regla(8000, s.api), "error");  // cmd cannot start
  EXPECT_TRUE(s.api.diario.con_prefijo("elevar").empty());  // the slot wins over the platform's launch
}

TEST(RepararRegla, ElLanzamientoDeLaPlataforma) {
  using E = fw::DesenlaceElevado::Estado;
  const std::pair<fw::DesenlaceElevado, const char*> casos[] = {
      {{E::Terminado, 0}, "ok"}, {{E::Terminado, 1}, "error"}, {{E::Rechazado, 0}, "cancelado"},
      {{E::Fallido, 0}, "error"}};
  for (const auto& [desenlace, resultado] : casos) {
    fw::FirewallSimulado sim;
    sim.al_elevar = [d = desenlace](const std::string&, const std::string&, const std::string&) { return d; };
    EXPECT_EQ(reparar_regla(8080, sim), resultado);
    EXPECT_EQ(sim.diario.con_prefijo("elevar"),
              std::vector<std::string>{"elevar runas | C:\\Windows\\System32\\cmd.exe | " +
                                       armar_parametros_cmd("C:\\Windows\\System32\\netsh.exe", 8080)});
  }
}

// This machine, without Windows: nothing can be checked, the networks
// cannot be listed, no rule blocks, and the repair cannot run.
TEST(ProbadorFirewall, EnLinux) {
  ProbadorFirewall p(8080);
  EXPECT_EQ(p.puerto(), 8080);
  EXPECT_EQ(p.comprobar_regla(), EstadoRegla::Indeterminado);
  EXPECT_EQ(p.redes_conectadas(), std::nullopt);
  EXPECT_EQ(p.reglas_bloqueantes(std::nullopt), std::vector<std::string>{});
  EXPECT_EQ(reparar_regla(8080), "error");
}

}  // namespace
}  // namespace redes::firewall
