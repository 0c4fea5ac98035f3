// Blocking HTTP/1.1 clients for tests that talk to a listener on loopback,
// plain or over TLS. Header-only: only test binaries that already link
// Boost.Beast and OpenSSL include it.
#pragma once

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pruebas {

using RespuestaHttp = boost::beast::http::response<boost::beast::http::string_body>;

// Raw reads on these sockets give up after five seconds of silence, so that a
// server that fails to answer fails the test instead of hanging it.
inline void con_plazo(boost::asio::ip::tcp::socket& s, int segundos = 5) {
  timeval t{segundos, 0};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

inline boost::asio::ip::tcp::socket conectar(boost::asio::io_context& io, int puerto) {
  boost::asio::ip::tcp::socket s(io);
  s.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)});
  con_plazo(s);
  return s;
}

// Sends one request and reads its answer on an open stream (plain or TLS).
template <class Flujo>
RespuestaHttp pedir_en(Flujo& flujo, boost::beast::flat_buffer& buffer, std::string_view metodo,
                       std::string_view objetivo,
                       const std::vector<std::pair<std::string, std::string>>& cabeceras = {},
                       std::string cuerpo = "") {
  namespace http = boost::beast::http;
  http::request<http::string_body> pedido{http::string_to_verb(metodo), objetivo, 11};
  if (pedido.method() == http::verb::unknown) pedido.method_string(metodo);
  pedido.set(http::field::host, "127.0.0.1");
  for (const auto& [n, v] : cabeceras) pedido.set(n, v);
  if (!cuerpo.empty()) {
    pedido.body() = std::move(cuerpo);
    pedido.prepare_payload();
  }
  http::write(flujo, pedido);
  http::response_parser<http::string_body> parser;
  parser.body_limit(1u << 30);
  if (metodo == "HEAD") parser.skip(true);
  http::read(flujo, buffer, parser);
  return parser.release();
}

// One request on a fresh plain connection.
inline RespuestaHttp pedir(int puerto, std::string_view metodo, std::string_view objetivo,
                           const std::vector<std::pair<std::string, std::string>>& cabeceras = {},
                           std::string cuerpo = "") {
  boost::asio::io_context io;
  auto s = conectar(io, puerto);
  boost::beast::flat_buffer buffer;
  return pedir_en(s, buffer, metodo, objetivo, cabeceras, std::move(cuerpo));
}

// One request on a fresh plain connection whose client end is bound to
// `origen`, a loopback address such as "127.0.0.2" (another device, as the
// server sees it).
inline RespuestaHttp pedir_desde(const std::string& origen, int puerto, std::string_view metodo,
                                 std::string_view objetivo,
                                 const std::vector<std::pair<std::string, std::string>>& cabeceras = {},
                                 std::string cuerpo = "") {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket s(io);
  s.open(boost::asio::ip::tcp::v4());
  s.bind({boost::asio::ip::make_address(origen), 0});
  s.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)});
  con_plazo(s);
  boost::beast::flat_buffer buffer;
  return pedir_en(s, buffer, metodo, objetivo, cabeceras, std::move(cuerpo));
}

// Sends raw bytes and returns everything the server sends until it closes
// the connection (or goes silent for five seconds).
inline std::string intercambiar(int puerto, std::string_view bytes) {
  boost::asio::io_context io;
  auto s = conectar(io, puerto);
  boost::asio::write(s, boost::asio::buffer(bytes.data(), bytes.size()));
  // Plain recv: asio's own reads would wait past the socket's time limit.
  std::string todo;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(s.native_handle(), buf, sizeof buf, 0)) > 0) todo.append(buf, static_cast<std::size_t>(n));
  return todo;
}

// A TLS client that trusts anything (the tests' certificates are
// self-signed) and offers the given ALPN protocols.
struct ClienteTls {
  boost::asio::io_context io;
  boost::asio::ssl::context contexto{boost::asio::ssl::context::tls_client};
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> flujo{io, contexto};
  boost::beast::flat_buffer buffer;

  explicit ClienteTls(int puerto, std::vector<std::string> alpn = {"http/1.1"}) {
    contexto.set_verify_mode(boost::asio::ssl::verify_none);
    std::string lista;
    for (const auto& p : alpn) lista += static_cast<char>(p.size()) + p;
    SSL_set_alpn_protos(flujo.native_handle(), reinterpret_cast<const unsigned char*>(lista.data()),
                        static_cast<unsigned>(lista.size()));
    flujo.next_layer().connect(
        {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)});
    con_plazo(flujo.next_layer());
  }
  // Throws boost::system::system_error when the server refuses.
  void saludar() { flujo.handshake(boost::asio::ssl::stream_base::client); }
  std::string alpn_elegido() {
    const unsigned char* p = nullptr;
    unsigned n = 0;
    SSL_get0_alpn_selected(flujo.native_handle(), &p, &n);
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  RespuestaHttp pedir(std::string_view metodo, std::string_view objetivo) {
    return pedir_en(flujo, buffer, metodo, objetivo);
  }
};

}  // namespace pruebas
