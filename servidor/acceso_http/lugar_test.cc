/*
 * Checks the rules that tie a request to this PC, the body limits and the reading of the token.
 * The first test runs a table of address, Host and Origin through es_pedido_de_la_pc_local; the
 * second builds headers by hand and compares signed, local and remote requests.
 */
#include "servidor/acceso_http/lugar.h"

#include <gtest/gtest.h>

namespace servidor::acceso_http {
namespace {

// A nullopt leaves the header out altogether, which is different from adding it empty. The names
// are added capitalized while the code asks for "host" and "origin", so the lookup has to ignore
// case.
app::Cabeceras cabeceras(std::optional<std::string> host, std::optional<std::string> origen = std::nullopt) {
  app::Cabeceras c;
  if (host) c.agregar("Host", *host);
  if (origen) c.agregar("Origin", *origen);
  return c;
}

TEST(PedidoDeLaPcLocal, DireccionHostYOrigen) {
  struct Caso {
    const char* ip;
    std::optional<std::string> host, origen;
    bool local;
  } casos[] = {
      {"127.0.0.1", "localhost:8080", std::nullopt, true},
      {"127.0.0.1", "LOCALHOST:8080", std::nullopt, true},
      {"127.0.0.1", "localhost", std::nullopt, true},
      {"::1", "[::1]", std::nullopt, true},
      {"::1", "[::1]:8080", "http://[::1]:8080", true},
      {"127.0.0.1", "127.0.0.1:8080", "https://127.0.0.1:8080", true},
      {"127.0.0.1", "localhost:8080", "http://LocalHost:8080", true},
      {"127.0.0.1", "localhost:8080", "HTTP://localhost:8080", false},  // the scheme as written
      {"127.0.0.1", "[::1]:", std::nullopt, false},
      {"127.0.0.1", "localhost:80a", std::nullopt, false},
      {"127.0.0.1", "localhost:", std::nullopt, false},
      {"127.0.0.1", "localhost:8080", "null", false},
      {"127.0.0.1", "localhost:8080", "http://otro:8080", false},
      {"127.0.0.1", "localhost:8080", "http://localhost:8081", false},
      {"127.0.0.1", "192.168.0.10:8080", std::nullopt, false},
      {"127.0.0.1", std::nullopt, std::nullopt, false},
      {"127.0.0.1", "local\xc3\xa9", std::nullopt, false},
      {"127.0.0.2", "localhost", std::nullopt, false},
      {"::ffff:127.0.0.1", "localhost", std::nullopt, false},
      {"192.168.0.7", "localhost", std::nullopt, false},
  };
  // The row is printed on failure, with "-" for a header that was left out.
  for (const auto& c : casos)
    EXPECT_EQ(es_pedido_de_la_pc_local(c.ip, cabeceras(c.host, c.origen)), c.local)
        << c.ip << " " << c.host.value_or("-") << " " << c.origen.value_or("-");
  // An Origin that is not visible ASCII counts as absent.
  EXPECT_TRUE(es_pedido_de_la_pc_local("127.0.0.1", cabeceras("localhost", "http://\x01")));
}

TEST(LimiteDeCuerpo, FirmadoOPcConFicha) {
  app::Cabeceras con_ficha;
  // The value is empty on purpose: the limit depends on the header being there, not on what it
  // holds.
  con_ficha.agregar("X-Auth-Token", "");
  const app::Cabeceras sin_ficha;
  EXPECT_EQ(limite_de_cuerpo(true, "192.168.0.7", sin_ficha), LIMITE_CUERPO_GRANDE);
  EXPECT_EQ(limite_de_cuerpo(false, "127.0.0.1", con_ficha), LIMITE_CUERPO_GRANDE);
  EXPECT_EQ(limite_de_cuerpo(false, "::1", con_ficha), LIMITE_CUERPO_GRANDE);
  EXPECT_EQ(limite_de_cuerpo(false, "127.0.0.1", sin_ficha), LIMITE_CUERPO_CHICO);
  EXPECT_EQ(limite_de_cuerpo(false, "192.168.0.7", con_ficha), LIMITE_CUERPO_CHICO);
  // The sizes are pinned as literals (64 * 1024 * 1024 and 64 * 1024), so a change of either
  // constant has to be repeated here.
  EXPECT_EQ(LIMITE_CUERPO_GRANDE, 67108864u);
  EXPECT_EQ(LIMITE_CUERPO_CHICO, 65536u);

  // One control byte turns the whole token into an absent one, whereas the empty token of
  // con_ficha is still present and reads as "".
  app::Cabeceras rara;
  rara.agregar("x-auth-token", "a\x01");
  EXPECT_EQ(token_del_pedido(rara), std::nullopt);
  EXPECT_EQ(token_del_pedido(con_ficha), "");
}

}  // namespace
}  // namespace servidor::acceso_http
