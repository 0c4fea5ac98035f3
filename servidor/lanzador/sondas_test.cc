/*
 * Runs the port probes against real listeners on the local machine, each of which gives one fixed
 * answer or none and records the requests it received. The tables pin down which bytes count as a
 * running instance or as the earlier edition, and the later tests cover closed, silent and busy
 * ports.
 */
#include "servidor/lanzador/sondas.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "pruebas/oyente.h"

namespace servidor::lanzador {
namespace {

TEST(Sondas, SaludDeUnaInstanciaQueCorre) {
  struct Caso {
    const char* respuesta;
    bool corre;
  };
  // The probe compares the first twelve bytes, protocol version included. "HTTP/1.1 20" has eleven
  // and fails on length alone, while the HTTP/1.0 answer is long enough but has the wrong prefix.
  const Caso casos[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true},
      {"HTTP/1.1 503 Service Unavailable\r\n\r\n", true},
      {"HTTP/1.1 503", true},  // twelve bytes are enough
      {"HTTP/1.1 20", false},
      {"HTTP/1.1 404 Not Found\r\n\r\n", false},
      {"HTTP/1.0 200 OK\r\n\r\n", false},
      {"", false},
  };
  for (const auto& c : casos) {
    pruebas::OyenteFijo o{std::string(c.respuesta)};
    EXPECT_EQ(responde_salud(o.puerto()), c.corre) << c.respuesta;
    // An ASSERT, because indexing the first request below needs it to exist.
    ASSERT_EQ(o.pedidos().size(), 1u);
    EXPECT_EQ(o.pedidos()[0], "GET /api/salud HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(o.puerto()) +
                                  "\r\nConnection: close\r\n\r\n");
  }
}

TEST(Sondas, EdicionAnteriorEnElPuerto) {
  struct Caso {
    const char* respuesta;
    bool anterior;
  };
  // A header line must begin with "server:" once lower-cased, so a leading space or an "X-" prefix
  // rules it out. Text after the first blank CRLF line is body and is not searched. In the LF-only
  // case that separator is never found, so the whole answer is scanned line by line.
  const Caso casos[] = {
      {"HTTP/1.1 200 OK\r\nServer: waitress\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.1 302 Found\r\nSERVER: Waitress 2.1\r\n\r\n", true},
      {"HTTP/1.1 200 OK\nserver:waitress\n\n", true},  // lines end at LF alone
      {"HTTP/1.1 200 OK\r\nServer: waitress", true},    // no blank line: the whole answer is the head
      {"HTTP/1.1 200 OK\r\nServer: nginx\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\nX-Server: waitress\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\n Server: waitress\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\nServer: nginx\r\n\r\nServer: waitress\r\n", false},
      {"", false},
  };
  for (const auto& c : casos) {
    pruebas::OyenteFijo o{std::string(c.respuesta)};
    EXPECT_EQ(es_pos_anterior(o.puerto()), c.anterior) << c.respuesta;
    ASSERT_EQ(o.pedidos().size(), 1u);
    EXPECT_TRUE(o.pedidos()[0].starts_with("GET /login HTTP/1.1\r\nHost: 127.0.0.1:")) << o.pedidos()[0];
  }
}

TEST(Sondas, NadieEscuchaONadieContesta) {
  std::uint16_t puerto;
  {
    // The listener lives only in this block; once it is gone, its port number is one where nobody
    // listens.
    pruebas::OyenteFijo o{std::string()};
    puerto = o.puerto();
  }
  EXPECT_FALSE(responde_salud(puerto));
  EXPECT_FALSE(es_pos_anterior(puerto));
  EXPECT_TRUE(puerto_libre("127.0.0.1", puerto));

  // This listener never answers, so the probe connects and then runs into the 2000 ms read limit.
  // The lower bound leaves 100 ms of slack, and the upper one is the connect and read limits added
  // together.
  pruebas::OyenteFijo mudo{std::nullopt};
  auto antes = std::chrono::steady_clock::now();
  EXPECT_FALSE(responde_salud(mudo.puerto()));
  auto tardo = std::chrono::steady_clock::now() - antes;
  EXPECT_GE(tardo, std::chrono::milliseconds(1900));
  EXPECT_LT(tardo, std::chrono::milliseconds(4000));
}

TEST(Sondas, PuertoOcupado) {
  pruebas::OyenteFijo o{std::string()};
  EXPECT_FALSE(puerto_libre("127.0.0.1", o.puerto()));
  // Binding to all addresses includes the loopback one, so it collides with a listener there even
  // though SO_REUSEADDR is set.
  EXPECT_FALSE(puerto_libre("0.0.0.0", o.puerto()));
  // Text that is not an IPv4 address gives false before a socket is even created.
  EXPECT_FALSE(puerto_libre("no es una dirección", o.puerto()));
}

TEST(Sondas, Mensajes) {
  EXPECT_EQ(mensaje_ya_abierto(8080),
            "El POS ya está abierto en el puerto 8080. No se abre una segunda vez: dos POS a la vez duplican las "
            "facturas electrónicas. Si querés reiniciarlo, cerrá primero el que está corriendo.");
  EXPECT_EQ(mensaje_puerto_ocupado(9000),
            "El puerto 9000 está siendo usado por otro programa. Velmora no puede iniciar la red local.");
}

}  // namespace
}  // namespace servidor::lanzador
