#include "servidor/https.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <future>
#include <thread>

#include "pruebas/apoyo.h"
#include "pruebas/certificados.h"
#include "pruebas/cliente_http.h"
#include "servidor/main/escucha.h"

namespace servidor::https {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

redes::ConfigTls config_de_prueba() {
  pruebas::CarpetaTemporal carpeta;
  pruebas::crear_certificado(carpeta / "c.pem", carpeta / "k.pem");
  return *redes::armar_config_tls(pruebas::leer_archivo(carpeta / "c.pem"), pruebas::leer_archivo(carpeta / "k.pem"));
}

asio::awaitable<void> aceptar(std::shared_ptr<tcp::acceptor> escucha, redes::ConfigTls config,
                              std::shared_ptr<const http::Servicio> servicio, bandeja::SenalApagado senal) {
  auto op = aceptar_https(std::move(escucha), std::move(config), std::move(servicio), std::move(senal));
  co_await std::move(op);
}

// The HTTPS accept loop on a free loopback port, answering every request
// with the text `lento` waits for (or at once).
struct BancoTls {
  ejecucion::Runtime runtime{2};
  bandeja::SenalApagado senal;
  int puerto = 0;
  std::optional<ejecucion::ManijaTarea> tarea;
  std::atomic<bool> entro{false};
  std::shared_future<void> lento;

  explicit BancoTls(std::shared_future<void> espera = {}) : lento(std::move(espera)) {
    auto escucha = *main::escuchar(runtime.contexto(), {asio::ip::make_address_v4("127.0.0.1"), 0});
    puerto = escucha->local_endpoint().port();
    app::Manejador m = [this](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
      auto r = co_await ejecucion::en_bloqueo(runtime.bloqueo(), [&] {
        entro = true;
        if (lento.valid()) lento.wait();
        return app::respuesta_texto(200, "por TLS: " + p.objetivo);
      });
      co_return std::move(*r);
    };
    auto servicio = std::make_shared<const http::Servicio>(http::Servicio{m, std::nullopt, &runtime.bloqueo()});
    tarea = ejecucion::lanzar(asio::make_strand(runtime.contexto()), aceptar(escucha, config_de_prueba(), servicio, senal));
  }
  ~BancoTls() {
    senal.dar();
    tarea->esperar_hasta(std::chrono::steady_clock::now() + 5s);
  }
};

TEST(Https, AtiendeHttp11ConAlpn) {
  BancoTls banco;
  pruebas::ClienteTls cliente(banco.puerto, {"h2", "http/1.1"});
  cliente.saludar();
  EXPECT_EQ(cliente.alpn_elegido(), "http/1.1");
  EXPECT_GE(SSL_version(cliente.flujo.native_handle()), TLS1_2_VERSION);
  auto r = cliente.pedir("GET", "/api/salud");
  EXPECT_EQ(r.body(), "por TLS: /api/salud");
  EXPECT_EQ(r["x-content-type-options"], "nosniff");
  auto otra = cliente.pedir("GET", "/otra");  // keep-alive over TLS
  EXPECT_EQ(otra.body(), "por TLS: /otra");
}

TEST(Https, RechazaLoQueNoEsHttp11NiTls12) {
  BancoTls banco;
  {
    pruebas::ClienteTls solo_h2(banco.puerto, {"h2"});
    EXPECT_THROW(solo_h2.saludar(), boost::system::system_error);
  }
  {
    pruebas::ClienteTls viejo(banco.puerto);
    SSL_set_max_proto_version(viejo.flujo.native_handle(), TLS1_1_VERSION);
    EXPECT_THROW(viejo.saludar(), boost::system::system_error);
  }
  pruebas::ClienteTls bueno(banco.puerto);
  EXPECT_NO_THROW(bueno.saludar()) << "el servidor dejó de aceptar tras un saludo fallido";
}

TEST(Https, ElQueNoSaludaQuedaAfueraAlVencerElPlazo) {
  ejecucion::Runtime runtime{1};
  auto contexto = contexto_asio(config_de_prueba());
  tcp::acceptor escucha(runtime.contexto(), {asio::ip::make_address_v4("127.0.0.1"), 0});
  const int puerto = escucha.local_endpoint().port();
  http::Conexiones conexiones;
  auto servicio = std::make_shared<const http::Servicio>();

  asio::io_context io;
  auto callado = pruebas::conectar(io, puerto);
  tcp::socket aceptado(asio::make_strand(runtime.contexto()));
  escucha.accept(aceptado);
  auto ex = aceptado.get_executor();
  auto ficha = conexiones.abrir(ex);
  auto inicio = std::chrono::steady_clock::now();
  asio::co_spawn(ex, atender_conexion_tls(std::move(aceptado), {}, contexto, servicio, ficha, 300ms), asio::detached);
  ficha.reset();

  char c;
  ssize_t n = ::recv(callado.native_handle(), &c, 1, 0);
  auto espera = std::chrono::steady_clock::now() - inicio;
  EXPECT_EQ(n, 0) << "la conexión no se cerró";
  EXPECT_GE(espera, 250ms);
  EXPECT_LT(espera, 3s);
}

TEST(Https, ElApagadoTerminaElPedidoYLuegoCierra) {
  std::promise<void> soltar;
  auto banco = std::make_unique<BancoTls>(soltar.get_future().share());
  const int puerto = banco->puerto;
  pruebas::ClienteTls cliente(puerto);
  cliente.saludar();
  auto respuesta = std::async(std::launch::async, [&] { return cliente.pedir("GET", "/respaldo"); });
  while (!banco->entro) std::this_thread::sleep_for(5ms);

  banco->senal.dar();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(banco->tarea->terminada()) << "el bucle terminó con un pedido en curso";
  soltar.set_value();
  auto r = respuesta.get();
  EXPECT_EQ(r.body(), "por TLS: /respaldo");
  EXPECT_EQ(r["connection"], "close");
  EXPECT_TRUE(banco->tarea->esperar_hasta(std::chrono::steady_clock::now() + 5s));
}

}  // namespace
}  // namespace servidor::https
