/*
 * Checks the listeners with real sockets, real HTTP and TLS requests and the text captured from
 * both output streams. In most cases Arranque plays one start: the test fills in its state and
 * configuration, calls abrir, inspects the result and the captured text, and leaves it to the
 * destructor to stop the tasks. CasaConTls supplies the folder with a certificate and key for the
 * HTTPS cases. The messages for phones are checked inside a separate network namespace, because
 * they depend on the addresses of the machine.
 */
#include "servidor/main/escucha.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/strand.hpp>

#include <filesystem>

#include "pruebas/apoyo.h"
#include "pruebas/certificados.h"
#include "pruebas/cliente_http.h"
#include "redes/tls.h"
#include "servidor/main/ip_local.h"

namespace servidor::main {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Answers with the door mark of each request: "sin", "1" or "2".
app::Manejador eco_de_puerta() {
  // The number is the value of the Puerta enumerator, so the body of a response shows which
  // service took the request: 1 for the main door, 2 for the staff door.
  return [](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
    co_return app::respuesta_texto(200, p.puerta ? std::to_string(static_cast<int>(*p.puerta)) : "sin");
  };
}

// The listeners of one start on loopback, with what they printed.
struct Arranque {
  pruebas::CarpetaTemporal casa;  // where the staff-door notices are stored
  // Declared before `resultado` so that it is destroyed after it: the acceptors kept there belong
  // to this runtime's io_context.
  ejecucion::Runtime runtime{2};
  EstadoServidor estado;
  bandeja::SenalApagado senal;
  ConfigEscucha config;
  std::string salida;
  std::string errores;
  std::optional<puro::Resultado<Escuchas, FallaEscuchaPrincipal>> resultado;
  std::optional<ejecucion::ManijaTarea> principal;

  // The port is stored twice because the code reads it in two places: armar_servicios compares the
  // staff port with estado.puerto, while abrir_escuchas binds config.puerto.
  Arranque() {
    config.direccion = asio::ip::make_address_v4("127.0.0.1");
    config.puerto = static_cast<std::uint16_t>(pruebas::puerto_libre());
    // Goes only into the start-up message; the listeners do not open it.
    config.ruta_base = "/datos/pos.db";
    estado.puerto = config.puerto;
    estado.carpeta_acceso = casa.ruta();
  }

  // Follows the order of a start: services, listeners, then the main task if the main port was
  // bound. The capture ends right after that launch, so `salida` and `errores` hold the start-up
  // text and not what tasks write later.
  void abrir() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto servicios = armar_servicios(eco_de_puerta(), runtime.bloqueo(), estado);
    // Two layers: the optional tells whether abrir has run, and the Resultado inside tells whether
    // the start succeeded. Hence the tests check `*a.resultado`.
    resultado.emplace(abrir_escuchas(runtime, estado, servicios, senal, config));
    if (*resultado)
      principal = ejecucion::lanzar(
          asio::make_strand(runtime.contexto()),
          tarea_servidor((*resultado)->principal, servicios.principal, senal, std::make_shared<std::atomic<bool>>(true)));
    salida = testing::internal::GetCapturedStdout();
    errores = testing::internal::GetCapturedStderr();
  }

  // The signal has to come first: the tasks serve until it is given, and each wait would otherwise
  // run to its 5 seconds. The waits are done here, while the members that the tasks use still
  // exist.
  ~Arranque() {
    senal.dar();
    if (principal) principal->esperar_hasta(std::chrono::steady_clock::now() + 5s);
    if (resultado && *resultado)
      for (auto& t : (*resultado)->tareas) t.esperar_hasta(std::chrono::steady_clock::now() + 5s);
  }
};

// Lets a test demand exactly one notice, where a plain find would also accept a repeated one. The
// search resumes one character after a match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t veces(const std::string& texto, const std::string& parte) {
  std::size_t n = 0;
  for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// Covers the three outcomes of armar_servicios: no staff port, a port of its own, and the main
// port repeated. The blocks make each start shut down before the next one begins.
TEST(AbrirEscuchas, LaPuertaDeCadaPedido) {
  {
    Arranque a;
    a.abrir();
    ASSERT_TRUE(*a.resultado);
    EXPECT_EQ(pruebas::pedir(a.config.puerto, "GET", "/").body(), "sin");
    // Compares the whole of standard output, so an extra line for a staff or HTTPS door would fail
    // here. The address records go to standard error.
    EXPECT_EQ(a.salida, "Velmora (kelp) escuchando en http://127.0.0.1:" + std::to_string(a.config.puerto) +
                            " — base: /datos/pos.db\n");
  }
  {
    Arranque a;
    const int personal = pruebas::puerto_libre();
    a.estado.puerto_personal = static_cast<std::uint16_t>(personal);
    a.abrir();
    ASSERT_TRUE(*a.resultado);
    EXPECT_EQ(pruebas::pedir(a.config.puerto, "GET", "/admin").body(), "1");
    EXPECT_EQ(pruebas::pedir(personal, "GET", "/admin").body(), "2");
    EXPECT_NE(a.salida.find("Velmora (kelp) atiende al personal en http://127.0.0.1:" + std::to_string(personal) +
                            " (segunda puerta)\n"),
              std::string::npos)
        << a.salida;
  }
  {
    Arranque a;
    // Equal to estado.puerto, which the constructor set from the same value, so the repeated-door
    // branch is taken: the main service still marks 1 and no second listener is tried.
    a.estado.puerto_personal = a.config.puerto;
    a.abrir();
    ASSERT_TRUE(*a.resultado);
    EXPECT_EQ(pruebas::pedir(a.config.puerto, "GET", "/").body(), "1");
    EXPECT_EQ(veces(a.errores, "AVISO: " + mensaje_puerta_personal_repetida(a.config.puerto) + "\n"), 1u) << a.errores;
    EXPECT_EQ(a.salida.find("segunda puerta"), std::string::npos);
  }
}

TEST(AbrirEscuchas, PuertaDelPersonalOcupadaNoFrenaElArranque) {
  Arranque a;
  asio::io_context io;
  // Port 0 lets the system choose a free port, and this acceptor goes on listening on it until the
  // test ends. Address reuse does not let a second socket listen there at the same time.
  tcp::acceptor ocupante(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::uint16_t personal = ocupante.local_endpoint().port();
  a.estado.puerto_personal = personal;
  a.abrir();
  ASSERT_TRUE(*a.resultado);
  EXPECT_TRUE((*a.resultado)->tareas.empty());
  const std::string p = std::to_string(personal);
  EXPECT_NE(a.errores.find("la puerta del personal no se pudo abrir en 127.0.0.1:" + p +
                           ": Solo se permite un uso de cada dirección de socket (protocolo/dirección de red/puerto) "
                           "(os error 10048)\n"),
            std::string::npos)
      << a.errores;
  EXPECT_EQ(veces(a.errores, "AVISO: La puerta del personal no se pudo abrir: otro programa está usando el puerto " + p +
                                 ". Desde esta PC se sigue entrando"),
            1u)
      << a.errores;
  // Still "1" and not "sin": the two marked services were made before the staff port was tried,
  // and a failed bind does not undo the mark.
  EXPECT_EQ(pruebas::pedir(a.config.puerto, "GET", "/").body(), "1");
}

TEST(AbrirEscuchas, PuertoPrincipalOcupadoEsFatal) {
  Arranque a;
  asio::io_context io;
  tcp::acceptor ocupante(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  // Only the port to bind changes. estado.puerto keeps its earlier value, which does not matter
  // here because there is no staff port to compare with it.
  a.config.puerto = ocupante.local_endpoint().port();
  a.abrir();
  ASSERT_FALSE(*a.resultado);
  EXPECT_TRUE(a.resultado->error().en_uso);
  EXPECT_EQ(a.resultado->error().mensaje,
            "Velmora (kelp) no arranca: no se puede escuchar en 127.0.0.1:" + std::to_string(a.config.puerto) +
                ": Solo se permite un uso de cada dirección de socket (protocolo/dirección de red/puerto) (os error "
                "10048)");
}

// A host home with the TLS files, the certificate for `nombres`.
struct CasaConTls {
  // Owns the folder, so the object has to outlive any start that was given its path.
  pruebas::CarpetaTemporal casa;
  // The default is a DNS name, which never equals an IP address, so a start with this certificate
  // leaves the host notice.
  explicit CasaConTls(std::vector<std::string> nombres = {"DNS:pos.local"}) {
    std::filesystem::create_directories(casa / "tls");
    pruebas::crear_certificado(casa / "tls" / "certificado.pem", casa / "tls" / "clave.pem",
                               pruebas::Certificado{.nombres = std::move(nombres)});
  }
};

TEST(AbrirEscuchas, HttpsConElCertificadoDelDuenio) {
  CasaConTls casa;
  Arranque a;
  // A free port is given explicitly so that the test does not depend on 8443 being free on the
  // machine.
  const auto https = static_cast<std::uint16_t>(pruebas::puerto_libre());
  a.config.casa_host = casa.casa.ruta();
  a.config.puerto_https = https;
  a.abrir();
  ASSERT_TRUE(*a.resultado);
  // One task, the HTTPS one: the main listener is returned apart from this list.
  ASSERT_EQ((*a.resultado)->tareas.size(), 1u);
  // Checking the start of the text also checks the order: HTTPS is announced before the main port.
  EXPECT_TRUE(a.salida.starts_with("Velmora (kelp) también escucha en https://127.0.0.1:" + std::to_string(https) +
                                   " (certificado del dueño)\n"))
      << a.salida;
  auto activo = a.estado.https_activo();
  ASSERT_TRUE(activo);
  EXPECT_EQ(activo->puerto, https);
  EXPECT_EQ(activo->certificado,
            *redes::primer_certificado(pruebas::leer_archivo(casa.casa / "tls" / "certificado.pem")));
  EXPECT_EQ(veces(a.errores, "AVISO: " + aviso_host_https("pos.local") + "\n"), 1u) << a.errores;

  pruebas::ClienteTls cliente(https);
  cliente.saludar();
  // Without a staff port the one service marks nothing, and HTTPS shares it, so the answer over
  // TLS is the same as on the main port.
  EXPECT_EQ(cliente.pedir("GET", "/").body(), "sin");
}

TEST(AbrirEscuchas, CertificadoDeLaIpDeLaPcNoDejaAviso) {
  auto ip = averiguar_ip_local();
  // With no address found, abrir_https would give the notice for any host, so there would be
  // nothing to compare.
  if (!ip) GTEST_SKIP() << "esta máquina no tiene dirección en una red";
  CasaConTls casa({"IP:" + *ip});
  Arranque a;
  a.config.casa_host = casa.casa.ruta();
  a.config.puerto_https = static_cast<std::uint16_t>(pruebas::puerto_libre());
  a.abrir();
  // Checked first because a start whose HTTPS failed would lack the host notice as well, and the
  // next check would pass for the wrong reason.
  ASSERT_TRUE(a.estado.https_activo());
  EXPECT_EQ(a.errores.find("AVISO:"), std::string::npos) << a.errores;
}

TEST(AbrirEscuchas, HttpsApagadoSigueHttp) {
  CasaConTls dos_claves;
  {
    auto clave = pruebas::leer_archivo(dos_claves.casa / "tls" / "clave.pem");
    // The same key written twice in a row gives a file with 2 keys, the count that the expected
    // message names.
    pruebas::escribir_archivo(dos_claves.casa / "tls" / "clave.pem", clave + clave);
  }
  CasaConTls buena;
  pruebas::CarpetaTemporal sin_archivos;
  asio::io_context io;
  tcp::acceptor ocupante(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::uint16_t ocupado = ocupante.local_endpoint().port();

  struct Caso {
    const char* nombre;
    std::filesystem::path casa;
    std::optional<std::uint16_t> puerto_https;  // 0: the main port
    std::string esperado;                       // standard error, "" for silence
  };
  // The two rows without an HTTPS port stop while the TLS files are loaded, before a port is
  // chosen, so the default 8443 is not touched. The empty folder expects silence: having no TLS
  // files counts as not configured, not as a failure.
  const Caso casos[] = {
      {"dos claves", dos_claves.casa.ruta(), std::nullopt,
       "HTTPS apagado: el archivo de la clave tiene 2 claves: tiene que tener una. Se sigue atendiendo por HTTP.\n"},
      {"mismo puerto", buena.casa.ruta(), 0,
       "HTTPS apagado: el puerto HTTPS ({p}) es el mismo que el de HTTP: no se atiende HTTPS. Se sigue atendiendo "
       "por HTTP.\n"},
      {"puerto ocupado", buena.casa.ruta(), ocupado,
       "HTTPS apagado: no se puede escuchar en 127.0.0.1:" + std::to_string(ocupado) +
           ": Solo se permite un uso de cada dirección de socket (protocolo/dirección de red/puerto) (os error "
           "10048). Se sigue atendiendo por HTTP.\n"},
      {"sin archivos", sin_archivos.ruta(), std::nullopt, ""},
  };
  for (const auto& c : casos) {
    Arranque a;
    a.config.casa_host = c.casa;
    // The main port is known only once Arranque has picked it, so the table holds 0 and the real
    // number is put in here. The "{p}" of the expected text is filled in for the same reason.
    a.config.puerto_https = c.puerto_https == std::optional<std::uint16_t>(0) ? a.config.puerto : c.puerto_https;
    a.abrir();
    ASSERT_TRUE(*a.resultado) << c.nombre;
    std::string esperado = c.esperado;
    if (auto p = esperado.find("{p}"); p != std::string::npos) esperado.replace(p, 3, std::to_string(a.config.puerto));
    std::string sin_registros;  // the address records also go to standard error
    // Takes one line at a time, newline included, and drops those that start with a record prefix.
    // What remains has to match exactly, so an unexpected message or notice fails the case.
    for (std::size_t i = 0; i < a.errores.size();) {
      std::size_t fin = a.errores.find('\n', i);
      std::string linea = a.errores.substr(i, fin - i + 1);
      if (!linea.starts_with("WARNING:root:") && !linea.starts_with("INFO:root:")) sin_registros += linea;
      i = fin == std::string::npos ? a.errores.size() : fin + 1;
    }
    EXPECT_EQ(sin_registros, esperado) << c.nombre;
    EXPECT_FALSE(a.estado.https_activo()) << c.nombre;
    EXPECT_TRUE((*a.resultado)->tareas.empty()) << c.nombre;
    // Whatever stopped HTTPS, the main port has to go on answering.
    EXPECT_EQ(pruebas::pedir(a.config.puerto, "GET", "/").body(), "sin") << c.nombre;
  }
}

TEST(AbrirEscuchas, SoloEstaPcAvisaQueNingunCelularEntra) {
  Arranque a;
  a.abrir();
  // An exact match on all of standard error: with no HTTPS and no staff port, the loopback warning
  // is the one thing written there, and no phone address may appear.
  EXPECT_EQ(a.errores, "WARNING:root:POS_ESCUCHA_SOLO_LOCAL=1: el POS escucha SÓLO en esta máquina "
                       "(http://localhost:" +
                           std::to_string(a.config.puerto) + "). Ningún celular puede entrar.\n");
}

// Opens the listeners on 0.0.0.0 inside a network namespace of its own, set
// up by `preparar`; gives back what was written to standard error, or
// nothing when the machine does not allow namespaces.
std::optional<std::string> escuchar_en_red_propia(const std::string& preparar, std::uint16_t puerto) {
  // Descriptor 2 is pointed at `salida` before the listeners open, so the records written to
  // standard error come back as the text to compare. No main task is launched, since the messages
  // are complete once abrir_escuchas returns.
  return pruebas::en_red_propia(preparar, [puerto](int salida) {
    ::dup2(salida, 2);
    ejecucion::Runtime runtime{1};
    EstadoServidor estado;
    estado.puerto = puerto;
    ConfigEscucha config;
    config.direccion = asio::ip::address_v4::any();
    config.puerto = puerto;
    auto r = abrir_escuchas(runtime, estado, armar_servicios(eco_de_puerta(), runtime.bloqueo(), estado),
                            bandeja::SenalApagado{}, config);
    return r ? 0 : 5;
  });
}

TEST(AbrirEscuchas, DondeSeEntraDesdeLosCelulares) {
  const std::string p = "18080";
  auto con_red = escuchar_en_red_propia(
      "ip link set lo up && ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up && "
      "ip addr add 192.168.77.5/24 dev d0 && ip route add 10.0.0.0/8 dev d0",
      18080);
  if (!con_red) GTEST_SKIP() << "no se puede crear un espacio de red aquí";
  EXPECT_EQ(*con_red,
            "INFO:root:POS escuchando. Desde esta máquina: http://localhost:" + p +
                "\n"
                "INFO:root:Desde los celulares del WiFi del local:  http://192.168.77.5:" + p +
                "\n"
                "INFO:root:El QR de la mesa N apunta a:             http://192.168.77.5:" + p + "/mesa/N\n");
  // With loopback alone there is no network address to find, so the warning takes the place of the
  // three address lines.
  auto sin_red = escuchar_en_red_propia("ip link set lo up", 18080);
  // Required rather than skipped: the first run has already shown that this machine can create
  // namespaces.
  ASSERT_TRUE(sin_red);
  EXPECT_EQ(*sin_red, "WARNING:root:POS escuchando en el puerto " + p +
                          ", pero NO se pudo averiguar la IP de esta máquina en la red. Los celulares necesitan esa "
                          "IP para entrar; averiguala con `ipconfig`.\n");
}

TEST(PuertoHttps, PorDefectoYChoqueConElPrincipal) {
  EXPECT_EQ(*puerto_https(8080, std::nullopt), 8443);
  EXPECT_EQ(*puerto_https(8080, 9443), 9443);
  // The main port collides with the default although no HTTPS port was given, and the message
  // names 8443, the port that was chosen.
  EXPECT_EQ(puerto_https(8443, std::nullopt).error(),
            "el puerto HTTPS (8443) es el mismo que el de HTTP: no se atiende HTTPS");
  EXPECT_EQ(puerto_https(9000, 9000).error(), "el puerto HTTPS (9000) es el mismo que el de HTTP: no se atiende HTTPS");
}

}  // namespace
}  // namespace servidor::main
