/*
 * Tests the phone endpoints through the dispatcher and, in the last test, through a running server
 * with a second network namespace playing the phone. The cases cover roles, the life of a test,
 * the repair limited to this PC and the lack of a LAN address. Registered tests and the elevated
 * launcher are shared by the process, so a case registers its own nonces and the launcher is put
 * back by a guard. Cases that need a controlled network run inside `en_red_propia` and send their
 * findings back as text over a descriptor, to be checked outside.
 */
#include "servidor/gestion/prueba_celular.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nucleo/json_respuesta.h"
#include "pruebas/apoyo.h"
#include "redes/firewall/regla_propia.h"
#include "redes/probar_celular.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "servidor/gestion/costuras.h"
#include "servidor/main/estado.h"
#include "servidor/qr_apoyo_pruebas.h"
#include "servidor/servicios_de_prueba.h"

namespace servidor::gestion {
namespace {

namespace probar = redes::probar_celular;

// status + " " + the JSON body as written, or the status alone.
std::string texto(const std::optional<nucleo::RespuestaApi>& r) {
  // Names the dispatcher's "not mine" apart from an answer that has a status but no JSON body.
  if (!r) return "sin respuesta";
  std::string t = std::to_string(r->estado());
  if (const auto* j = r->si_json()) t += " " + nucleo::serializar_json(j->cuerpo).value_or("?");
  return t;
}

std::optional<nucleo::RespuestaApi> atender(const main::EstadoServidor& estado, nucleo::Servicios& servicios,
                                            std::string_view endpoint, std::string nonce = "",
                                            std::string ip = "127.0.0.1") {
  nucleo::PeticionHttp p;
  // An empty nonce leaves the parameter out altogether, which is how the request without any nonce
  // is made.
  if (!nonce.empty()) p.parametros = {{"nonce", std::move(nonce)}};
  p.ip_cliente = std::move(ip);
  return atender_endpoint_gestion(estado, servicios, p, endpoint);
}

constexpr std::string_view kEndpoints[] = {"api_probar_celular_nueva", "api_probar_celular_estado",
                                           "api_probar_celular_explicacion", "api_probar_celular_reparar"};

TEST(PruebaCelular, LosCuatroSonDelAdministrador) {
  main::EstadoServidor estado;
  for (std::string_view e : kEndpoints) {
    ServiciosDePrueba nadie(false);
    // The nonce "x" belongs to no test, yet the result is 401 and not 404: the role check comes
    // before the lookup.
    auto r = atender(estado, nadie, e, "x");
    ASSERT_TRUE(r && r->si_preparada()) << e;
    EXPECT_EQ(r->estado(), 401);
    EXPECT_EQ(nadie.roles_, std::vector<std::string_view>{"admin"}) << e;
  }
}

TEST(PruebaCelular, EstadoYExplicacionDeLaPruebaViva) {
  main::EstadoServidor estado;
  ServiciosDePrueba admin(true);
  const std::string kVencio = "404 {\"error\":\"Esta prueba venci\\u00f3. Gener\\u00e1 un c\\u00f3digo nuevo.\"}\n";
  probar::registrar_prueba("primera");
  // Registering the second ends the first, so "primera" must now answer like an expired code, for
  // its state and its explanation alike.
  probar::registrar_prueba("segunda");
  EXPECT_EQ(texto(atender(estado, admin, "api_probar_celular_estado", "primera")), kVencio);
  EXPECT_EQ(texto(atender(estado, admin, "api_probar_celular_explicacion", "primera")), kVencio);
  EXPECT_EQ(texto(atender(estado, admin, "api_probar_celular_estado")), kVencio);  // no nonce at all
  const std::string viva = texto(atender(estado, admin, "api_probar_celular_estado", "segunda"));
  // A life of 300 seconds may already show 299 if a second boundary passes between registering and
  // asking.
  EXPECT_TRUE(viva == "200 {\"estado\":\"esperando\",\"llego\":null,\"transcurridos\":0,\"vence_en\":300}\n" ||
              viva == "200 {\"estado\":\"esperando\",\"llego\":null,\"transcurridos\":0,\"vence_en\":299}\n")
      << viva;

  // This machine cannot look at the rule nor the networks; it finds no other rules.
  const std::string explicacion = texto(atender(estado, admin, "api_probar_celular_explicacion", "segunda"));
  // `rfind` with position 0 only tries the start of the text, so this is a prefix test. The prefix
  // ends in the middle of the detail, leaving the rest of that sentence unchecked.
  EXPECT_EQ(explicacion.rfind("200 {\"caso\":\"sin_comprobar\",\"detalle\":\"No pude comprobar: la regla de acceso LAN "
                              "de Velmora, el perfil de la red. Puede ser el router",
                              0),
            0u)
      << explicacion;
  EXPECT_NE(explicacion.find(",\"nombres\":[],"), std::string::npos);
  EXPECT_NE(explicacion.find(",\"titular\":\"Esta PC no pudo comprobar todo lo que mira.\"}"), std::string::npos);
}

// Fills the process-wide launcher slot for the length of a test.
struct ConLanzador {
  // The destructor empties the slot even when an assertion leaves the test early, so the fake
  // launcher and its references to local variables do not reach the next test.
  explicit ConLanzador(redes::firewall::LanzadorElevado l) { redes::firewall::fijar_lanzador_elevado(std::move(l)); }
  ~ConLanzador() { redes::firewall::fijar_lanzador_elevado(nullptr); }
};

TEST(PruebaCelular, ReparacionSoloDesdeEstaPc) {
  main::EstadoServidor estado;
  // An unusual port makes it possible to recognise below that the rule is repaired for the port of
  // the state.
  estado.puerto = 8123;
  ServiciosDePrueba admin(true);
  // Without Windows nothing can be elevated.
  EXPECT_EQ(texto(atender(estado, admin, "api_probar_celular_reparar")), "200 {\"resultado\":\"error\"}\n");

  // Declared before the guard, so it is destroyed after the launcher that writes to it has been
  // removed.
  std::string parametros;
  ConLanzador con([&](std::string_view, std::string_view, std::string_view p) {
    // Keeps the parameters as proof of a launch and reports a refused elevation, which must come
    // out as "cancelado".
    parametros = p;
    return plataforma::firewall::DesenlaceElevado{plataforma::firewall::DesenlaceElevado::Estado::Rechazado, 0};
  });
  // The IPv6 loopback address has to count as this PC too.
  EXPECT_EQ(texto(atender(estado, admin, "api_probar_celular_reparar", "", "::1")), "200 {\"resultado\":\"cancelado\"}\n");
  EXPECT_NE(parametros.find(" localport=8123 "), std::string::npos) << parametros;

  // Another device never gets as far as the launch, inside a network of its
  // own where 10.77.0.2 is surely not this PC's.
  auto r = pruebas::en_red_propia("ip link set lo up", [&](int salida) {
    // Cleared because the earlier launch filled it; any text here afterwards would mean that the
    // refused request did launch something.
    parametros.clear();
    std::string t = texto(atender(estado, admin, "api_probar_celular_reparar", "", "10.77.0.2"));
    t += parametros.empty() ? " sin lanzar" : " lanzado";
    return ::write(salida, t.data(), t.size()) < 0 ? 5 : 0;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r,
            "403 {\"error\":\"Esto se hace desde la computadora donde corre el POS, no desde un celular ni desde otra "
            "terminal. And\\u00e1 a esa computadora y abr\\u00ed el POS ah\\u00ed.\"}\n sin lanzar");
}

TEST(PruebaCelular, SinDireccionEnLaRedNoHayPrueba) {
  main::EstadoServidor estado;
  ServiciosDePrueba admin(true);
  // Only the loopback interface is up in this network, so there is no LAN address to offer.
  auto r = pruebas::en_red_propia("ip link set lo up", [&](int salida) {
    // A test is alive before the failed request. Its survival shows that the address is checked
    // before registering, since a new registration would have ended it.
    probar::registrar_prueba("previa");
    std::string t = texto(atender(estado, admin, "api_probar_celular_nueva"));
    t += probar::consultar_prueba("previa") ? " | sigue la previa" : " | se perdió la previa";
    return ::write(salida, t.data(), t.size()) < 0 ? 5 : 0;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r,
            "409 {\"error\":\"No pude averiguar la direcci\\u00f3n de esta PC en la red. \\u00bfEst\\u00e1 conectada "
            "al Wi-Fi o al cable del local?\"}\n | sigue la previa");
}

// One request over a plain socket, closed after the answer: the status
// code, a blank and the body. Reads are retried when interrupted: a child
// process that ends while another thread starts it wakes this one.
std::string pedir(const char* ip, int puerto, const std::string& metodo, const std::string& objetivo,
                  const std::string& cabeceras = "") {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(puerto));
  ::inet_pton(AF_INET, ip, &a.sin_addr);
  // A server that goes silent ends the read after 10 seconds instead of hanging the test.
  timeval plazo{10, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
  std::string r;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string pedido = metodo + " " + objetivo + " HTTP/1.1\r\nHost: " + ip + "\r\n" + cabeceras +
                               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    // An incomplete write skips the reading, and the empty reply then comes out as "sin
    // respuesta".
    if (::write(s, pedido.data(), pedido.size()) == static_cast<ssize_t>(pedido.size())) {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(s, buf, sizeof buf);
        if (n > 0) r.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
      }
    }
  }
  ::close(s);
  const std::size_t fin = r.find("\r\n\r\n");
  // "HTTP/1.1 200" is 12 characters long, so a shorter reply has no whole status code; the code
  // itself is the 3 characters from position 9.
  if (r.size() < 12 || fin == std::string::npos) return "sin respuesta";
  return r.substr(9, 3) + " " + r.substr(fin + 4);
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe. It also stops
// when the pipe closes, returning what it has, so a dead peer shows up as an unexpected line.
std::string leer_linea(int fd) {
  std::string r;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') r += c;
  return r;
}

// A phone on the restaurant's Wi-Fi: the server runs in one network
// namespace with the LAN address 10.77.0.1, the phone in another one at
// 10.77.0.2, joined by a veth pair. The phone opens the test address the
// administrator's screen got; the screen then sees the arrival.
TEST(PruebaCelular, UnCelularDeVerdadLlega) {
  auto r = pruebas::en_red_propia(
      "ip link set lo up && ip link add d0 type veth peer name d1 && ip addr add 10.77.0.1/24 dev d0 && "
      "ip link set d0 up && ip route add 10.0.0.0/8 dev d0",
      [](int salida) {
        // One pipe carries the port and path to the phone, the other its readiness and result
        // back. The nonzero exit codes differ from step to step, so the failing one can be told
        // apart.
        int a_celular[2], de_celular[2];
        if (::pipe(a_celular) != 0 || ::pipe(de_celular) != 0) return 6;
        // The fork comes before the server is started, so the child does not copy a process with
        // server threads running.
        const pid_t celular = ::fork();
        if (celular == 0) {
          // The phone: a network of its own, joined once the other end arrives.
          if (::unshare(CLONE_NEWNET) != 0) ::_exit(7);
          // Sent only after `unshare`, because until then the child's process id would still stand
          // for the parent's network.
          if (::write(de_celular[1], "listo\n", 6) < 0) ::_exit(8);
          // Blocks until the server has a test to open. By then the parent has moved `d1` over, so
          // the commands below can find the interface.
          const std::string objetivo = leer_linea(a_celular[0]);
          if (std::system("ip link set lo up && ip addr add 10.77.0.2/24 dev d1 && ip link set d1 up") != 0) ::_exit(9);
          // The line has the form "8123 /probar/abc": the part before the first blank is the port,
          // the rest the path.
          const std::string respuesta = pedir("10.77.0.1", std::stoi(objetivo.substr(0, objetivo.find(' '))), "GET",
                                              objetivo.substr(objetivo.find(' ') + 1));
          // On failure the whole reply is sent instead of the short word, so the comparison
          // outside can show what the phone received.
          std::string t = respuesta.starts_with("200 ") && respuesta.find("Tu celular llegó") != std::string::npos
                              ? "llegó"
                              : respuesta;
          t += "\n";
          ::_exit(::write(de_celular[1], t.data(), t.size()) < 0 ? 10 : 0);
        }
        if (leer_linea(de_celular[0]) != "listo") return 11;
        // Hands the `d1` end of the pair to the phone's network, which is named by the child's
        // process id. This has to wait for "listo".
        if (std::system(("ip link set d1 netns " + std::to_string(celular)).c_str()) != 0) return 12;

        // Kept outside the inner block so that the report is written after the server has been
        // torn down.
        std::string informe;
        {
          acceso_http::pruebas_acceso::Local s({.escucha = "0.0.0.0"});
          const std::string admin = s.primer_admin();
          // Must be set before the test is created, because the address is built from the port in
          // the state and not from the socket.
          s.estado->puerto = static_cast<std::uint16_t>(s.principal);  // the address the QR carries
          const auto api = [&](const std::string& metodo, const std::string& objetivo) {
            const std::string r = pedir("127.0.0.1", s.principal, metodo, objetivo, "X-Auth-Token: " + admin + "\r\n");
            // `pedir` returns "200 {...}", so the first 3 characters are the code and the body
            // starts at 4. With exceptions turned off, a body that is not JSON gives a discarded
            // value instead of a throw.
            return std::pair{r.substr(0, 3), nlohmann::json::parse(r.substr(4), nullptr, false)};
          };
          const auto [estado_nueva, doc] = api("POST", "/api/admin/probar-celular");
          const std::string nonce = doc.value("nonce", "");
          // The QR picture is decoded again and compared with the address. The defaults differ, ""
          // against "?", so two missing fields cannot pass for a match.
          informe += estado_nueva + " " + doc.value("url", "") + " " + doc.value("url_visible", "") + " " +
                     std::to_string(doc.value("espera_s", 0)) + " " + std::to_string(doc.value("vida_s", 0)) +
                     (servidor::qr_segno::pruebas_qr::leer_svg(doc.value("svg", "")) == doc.value("url", "?") ? " [qr]\n"
                                                                                                   : " [?]\n");
          // Opened on the PC itself, through loopback or its LAN address: nothing recorded.
          for (const char* ip : {"127.0.0.1", "10.77.0.1"}) {
            // These visits come before the phone's on purpose: the phone's arrival is still
            // recorded afterwards, so opening the page on the PC has not used up the code.
            const std::string en_la_pc = pedir(ip, s.principal, "GET", "/probar/" + nonce);
            informe += en_la_pc.substr(0, 3) +
                       (en_la_pc.find("Abrilo desde tu celular") != std::string::npos ? " es la pc\n" : " ?\n");
          }

          // The closing newline is what releases the phone from `leer_linea`.
          const std::string objetivo = std::to_string(s.principal) + " /probar/" + nonce + "\n";
          if (::write(a_celular[1], objetivo.data(), objetivo.size()) < 0) return 13;
          // Waits for the phone's verdict, so the state is asked only after its visit is over.
          informe += leer_linea(de_celular[0]) + "\n";
          int fin = 0;
          ::waitpid(celular, &fin, 0);

          const auto [estado, e] = api("GET", "/api/admin/probar-celular/" + nonce);
          // The time of arrival changes from run to run, so only its length goes into the report.
          // If `llego` is null the text stays empty and the length is 0.
          const std::string hora = e.contains("llego") && e["llego"].is_object() ? e["llego"].value("hora", "") : "";
          informe += estado + " " + e.value("estado", "") + " " +
                     (e.contains("llego") && e["llego"].is_object() ? e["llego"].value("ip", "") : "") + " " +
                     std::to_string(hora.size()) + "\n";
          // With a phone already arrived the explanation must give the case "llego" in place of a
          // firewall diagnosis.
          const auto [estado_explicacion, explicacion] = api("GET", "/api/admin/probar-celular/" + nonce + "/explicacion");
          informe += estado_explicacion + " " + explicacion.value("caso", "") + "\n";
          // Another device now: the code no longer serves.
          informe += pedir("127.0.0.1", s.principal, "GET", "/probar/" + nonce).substr(0, 3) + "\n";
          // Without a session the administration's endpoints do not answer.
          informe += pedir("127.0.0.1", s.principal, "GET", "/api/admin/probar-celular/" + nonce).substr(0, 3) + "\n";
        }
        return ::write(salida, informe.data(), informe.size()) < 0 ? 5 : 0;
      });
  ASSERT_TRUE(r) << "no se pudo armar la red de prueba";
  const auto lineas = [&] {
    std::vector<std::string> l;
    std::string t = *r;
    // Each pass takes the text up to a newline and erases it together with that newline; a tail
    // without one would be left out.
    for (std::size_t i; (i = t.find('\n')) != std::string::npos; t.erase(0, i + 1)) l.push_back(t.substr(0, i));
    return l;
  }();
  // One line for the new test, two for the visits from the PC, one from the phone, then the state,
  // the explanation and two bare codes make 8. Stopping here on another count keeps the indexes
  // below in range.
  ASSERT_EQ(lineas.size(), 8u) << *r;
  EXPECT_TRUE(lineas[0].starts_with("200 http://10.77.0.1:")) << lineas[0];
  EXPECT_NE(lineas[0].find(" 10.77.0.1:"), std::string::npos);
  EXPECT_TRUE(lineas[0].ends_with("/probar 30 300 [qr]")) << lineas[0];
  EXPECT_EQ(lineas[1], "200 es la pc");
  EXPECT_EQ(lineas[2], "200 es la pc");
  EXPECT_EQ(lineas[3], "llegó");
  // State, address of the phone and the 5 characters of the time: the recorded address is the one
  // in the other namespace, not the server's own.
  EXPECT_EQ(lineas[4], "200 llego 10.77.0.2 5");
  EXPECT_EQ(lineas[5], "200 llego");
  // The PC got 200 for this same path before the phone came. Once a phone has claimed the code, it
  // is refused to a different address.
  EXPECT_EQ(lineas[6], "404");
  // The phone's page needs no session, but the state of the test does, even when asked from the PC
  // with the right nonce.
  EXPECT_EQ(lineas[7], "401");
}

}  // namespace
}  // namespace servidor::gestion
