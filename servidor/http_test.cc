/*
 * Exercises the connection server over real loopback sockets, from pipelined requests and body
 * limits to shutdown, time limits, eviction and a dead listening socket. Nearly all the tests
 * build a Banco, which runs an accept loop on its own runtime around the handler it is given, and
 * then talk to its port as a client. Handlers that block go through manejador_de to the pool of a
 * second runtime, and tests hold them there with a promise or count them with atomics. The
 * open-connection count, the log and the cutting of stalled downloads belong to the process, so
 * those outlast a single bench.
 */
#include "servidor/http.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/strand.hpp>

#include <poll.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "pruebas/apoyo.h"
#include "pruebas/cliente_http.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/main/escucha.h"
#include "transversal/log.h"

namespace servidor::http {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// The arguments are taken by value, so the coroutine frame shares ownership of the listening
// socket and the service until the accept loop has ended, even if the caller drops its own
// pointers.
asio::awaitable<void> servir(std::shared_ptr<tcp::acceptor> escucha, std::shared_ptr<const Servicio> servicio,
                             bandeja::SenalApagado senal) {
  auto servir = bandeja::servir_hasta_apagado(escucha, servicio, senal);
  co_await std::move(servir);
}

// A plain listener on a free loopback port, served by `manejador` until the
// bench goes.
struct Banco {
  // Declared first and so destroyed last: the task handle, the socket and the signal go before the
  // runtime they work on.
  ejecucion::Runtime runtime{2};
  bandeja::SenalApagado senal;
  std::shared_ptr<tcp::acceptor> escucha;
  int puerto = 0;
  std::optional<ejecucion::ManijaTarea> tarea;

  explicit Banco(app::Manejador manejador, Plazos plazos = {}) {
    // Port 0 lets the system pick a free port, so the number clients need is read back from the
    // bound socket afterwards.
    escucha = *main::escuchar(runtime.contexto(), {asio::ip::make_address_v4("127.0.0.1"), 0});
    puerto = escucha->local_endpoint().port();
    // No door mark is attached. The pool given here is the bench's own and reads streamed files; a
    // handler that blocks brings a pool of its own, since it is built before this runtime exists.
    auto servicio =
        std::make_shared<const Servicio>(Servicio{std::move(manejador), std::nullopt, &runtime.bloqueo(), plazos});
    tarea = ejecucion::lanzar(asio::make_strand(runtime.contexto()),
                              servir(escucha, servicio, senal));
  }
  // Gives the signal and then waits up to 5 s for the loop to end, which happens after its last
  // connection closes. Whatever a handler captures by reference must therefore be declared before
  // the bench, so that it is destroyed after this wait.
  ~Banco() {
    senal.dar();
    tarea->esperar_hasta(std::chrono::steady_clock::now() + 5s);
  }
};

// A handler that answers with what `f` makes of the request, on the
// blocking pool as the real dispatch does.
template <class F>
app::Manejador manejador_de(ejecucion::PoolBloqueo& bloqueo, F f) {
  // The pool is captured by reference and must outlive the handler. Both captures live in the
  // closure and not in the coroutine frame, so the stored handler has to stay alive while a
  // request is being served.
  return [&bloqueo, f](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
    // Capturing `p` by reference is sound here because the coroutine, and with it the request,
    // stays suspended until the pool has finished with `f`.
    auto r = co_await ejecucion::en_bloqueo(bloqueo, [&] { return f(p); });
    // An `f` that throws leaves no value in `r`, and the client gets the plain 500; the "/falla"
    // case below goes this way.
    co_return r ? std::move(*r) : app::error_interno();
  };
}

TEST(ServirHttp, PeticionesSeguidasEnUnaConexion) {
  ejecucion::Runtime otro{1};
  Banco banco(manejador_de(otro.bloqueo(), [](app::Pedido& p) { return app::respuesta_texto(200, p.objetivo); }));
  // Both requests travel in one string, so the second may already be waiting while the first is
  // served. The second one's "Connection: close" ends the exchange.
  std::string todo = pruebas::intercambiar(
      banco.puerto,
      "GET /uno HTTP/1.1\r\nHost: x\r\n\r\nGET /dos HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // The handler echoes the target, so each body is looked for right after the blank line that ends
  // its head. The positions then show that the answers kept the order of the requests.
  auto uno = todo.find("\r\n\r\n/uno");
  auto dos = todo.find("\r\n\r\n/dos");
  EXPECT_NE(uno, std::string::npos) << todo;
  EXPECT_NE(dos, std::string::npos) << todo;
  EXPECT_LT(uno, dos);
  EXPECT_NE(todo.find("connection: close"), std::string::npos) << todo;
}

TEST(ServirHttp, CuerpoDelPedidoConLimite) {
  auto leer = [](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
    // The limit is 16 bytes. Going over it becomes a 413 and any other failure, such as a body cut
    // short, a 400, which lets the cases below tell the two apart by status.
    auto cuerpo = co_await app::leer_cuerpo(p, 16);
    if (!cuerpo) co_return app::respuesta_texto(cuerpo.error() == app::FallaCuerpo::Excede ? 413 : 400, "");
    co_return app::respuesta_texto(200, "leidos " + std::to_string(cuerpo->size()) + ": " + *cuerpo);
  };
  Banco banco(leer);
  struct Caso {
    const char* nombre;
    std::string pedido;
    std::string esperado;  // a piece of the answer
  };
  // Chunk sizes are hexadecimal: "14" announces 20 bytes, over the limit of 16, while 3 and 2 add
  // up to the 5 bytes of "abcde". In the case that declares 100 bytes no body is sent at all, so
  // its 413 has to come from the declared length.
  const Caso casos[] = {
      {"con largo", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhola!",
       "leidos 5: hola!"},
      {"a trozos",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "leidos 5: abcde"},
      {"sin cuerpo", "POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "leidos 0: "},
      {"largo declarado de más", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", "HTTP/1.1 413"},
      {"trozos de más",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n14\r\n01234567890123456789\r\n0\r\n\r\n",
       "HTTP/1.1 413"},
      {"cortado", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", ""},
  };
  for (const auto& c : casos) {
    std::string respuesta;
    // This case needs a half-close: the chunk announces 3 bytes, 2 arrive, and the sending side is
    // shut while the receiving side stays open for a possible answer.
    if (std::string_view(c.nombre) == "cortado") {
      // The client sends part of a chunk and closes its side.
      asio::io_context io;
      auto s = pruebas::conectar(io, banco.puerto);
      asio::write(s, asio::buffer(c.pedido));
      s.shutdown(tcp::socket::shutdown_send);
      char buf[1024];
      boost::system::error_code ec;
      std::size_t n = s.read_some(asio::buffer(buf), ec);
      respuesta.assign(buf, ec ? 0 : n);
      // Both outcomes are accepted, a connection that ends in silence and a 400. What may not come
      // back is a success built from the partial "ab".
      EXPECT_TRUE(respuesta.empty() || respuesta.starts_with("HTTP/1.1 400")) << respuesta;
      continue;
    }
    respuesta = pruebas::intercambiar(banco.puerto, c.pedido);
    EXPECT_NE(respuesta.find(c.esperado), std::string::npos) << c.nombre << ": " << respuesta;
  }
}

TEST(ServirHttp, CienContinueAntesDelCuerpo) {
  Banco banco([](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
    auto cuerpo = co_await app::leer_cuerpo(p, 1024);
    co_return app::respuesta_texto(200, cuerpo ? *cuerpo : "?");
  });
  asio::io_context io;
  auto s = pruebas::conectar(io, banco.puerto);
  // The head announces 4 bytes and holds them back. The server has to send its interim answer when
  // the handler starts reading the body, or both sides would wait for each other.
  asio::write(s, asio::buffer(std::string_view(
                     "PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n")));
  char buf[256];
  std::size_t n = s.read_some(asio::buffer(buf));
  // The comparison is exact, so the final answer may not arrive together with the interim one: the
  // body has not been sent yet.
  EXPECT_EQ(std::string(buf, n), "HTTP/1.1 100 Continue\r\n\r\n");
  asio::write(s, asio::buffer(std::string_view("hola")));
  std::string resto;
  boost::system::error_code ec;
  while ((n = s.read_some(asio::buffer(buf), ec)) > 0 && !ec) resto.append(buf, n);
  EXPECT_TRUE(resto.starts_with("HTTP/1.1 200 OK")) << resto;
  EXPECT_TRUE(resto.ends_with("\r\n\r\nhola")) << resto;
}

TEST(ServirHttp, RechazosDelPropioServidor) {
  ejecucion::Runtime otro{1};
  Banco banco(manejador_de(otro.bloqueo(), [](app::Pedido& p) -> app::Respuesta {
    if (p.objetivo == "/falla") throw std::runtime_error("se rompió");
    return app::respuesta_texto(200, "bien");
  }));
  struct Caso {
    const char* nombre;
    std::string pedido;
    const char* inicio;
    const char* cuerpo;
  };
  // An empty `cuerpo` requires the answer to end at its blank line. An answer from the handler
  // would end in "bien", so the first two cases also show that the request was refused before
  // reaching it.
  const Caso casos[] = {
      {"línea de pedido rota", "esto no es HTTP\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      {"cabeceras enormes", "GET / HTTP/1.1\r\nX-Larga: " + std::string(70000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431", ""},
      {"el manejador falla", "GET /falla HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 500 Internal Server Error",
       "500 Internal Server Error"},
  };
  for (const auto& c : casos) {
    std::string r = pruebas::intercambiar(banco.puerto, c.pedido);
    EXPECT_TRUE(r.starts_with(c.inicio)) << c.nombre << ": " << r.substr(0, 200);
    // The security headers are expected on refusals too, including the one for a request line that
    // could not be parsed.
    EXPECT_NE(r.find("x-content-type-options: nosniff\r\n"), std::string::npos) << c.nombre;
    EXPECT_TRUE(r.ends_with(std::string("\r\n\r\n") + c.cuerpo)) << c.nombre;
  }
}

// A handler that throws is a failure of the program, not of the request:
// the answer is the plain 500, and the log keeps it with the path (never
// its query).
TEST(ServirHttp, UnManejadorQueLanzaQuedaEnElLog) {
  pruebas::CarpetaTemporal carpeta;
  ASSERT_TRUE(transversal::registrar_log((carpeta / "pos.db").string()));
  // The co_return after the throw is not reached, but it makes the lambda a coroutine. Without it
  // the exception would leave the call itself, before there was anything to await.
  Banco banco([](app::Pedido&) -> asio::awaitable<app::Respuesta> {
    throw std::runtime_error("se rompió");
    co_return app::respuesta_texto(200, "nunca");
  });
  const std::string r =
      pruebas::intercambiar(banco.puerto, "GET /lanza?clave=secreta HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(r.starts_with("HTTP/1.1 500 Internal Server Error")) << r;
  EXPECT_TRUE(r.ends_with("\r\n\r\n500 Internal Server Error")) << r;
  const std::string log = pruebas::leer_archivo(carpeta / "pos.log");
  EXPECT_NE(log.find(" ERROR servidor: 500 en GET /lanza: el manejador del pedido terminó por una excepción: se rompió\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("secreta"), std::string::npos) << log;
}

TEST(ServirHttp, ArchivoEnviadoEnTrozos) {
  pruebas::CarpetaTemporal carpeta;
  std::string contenido;
  // Consecutive numbers joined by commas, a little over 600 KiB: a piece lost, repeated or out of
  // order changes the content, which a run of equal bytes would hide.
  for (int i = 0; contenido.size() < 600 * 1024; ++i) contenido += std::to_string(i) + ",";
  pruebas::escribir_archivo(carpeta / "datos.bin", contenido);
  auto guardias = std::make_shared<std::atomic<int>>(0);
  ejecucion::Runtime otro{1};
  Banco banco(manejador_de(otro.bloqueo(), [&](app::Pedido& p) {
    ++*guardias;
    // A shared_ptr built on nullptr with a deleter still runs that deleter when its last copy
    // goes. The count thus falls when the body lets go of the guard, and a body that is kept too
    // long shows up as a count above zero.
    std::shared_ptr<void> guardia(nullptr, [guardias](void*) { --*guardias; });
    app::Respuesta r;
    r.cabeceras.poner("content-type", "application/octet-stream");
    // Of the two targets one declares its length and the other does not; without a length the body
    // has to travel chunked, as checked below.
    if (p.objetivo == "/con-largo") r.cabeceras.poner("content-length", std::to_string(contenido.size()));
    r.cuerpo = *app::CuerpoDeArchivo::abrir(carpeta / "datos.bin", guardia);
    return r;
  }));
  for (const char* objetivo : {"/con-largo", "/a-trozos"}) {
    auto r = pruebas::pedir(banco.puerto, "GET", objetivo);
    EXPECT_EQ(r.result_int(), 200u);
    EXPECT_EQ(r.body().size(), contenido.size()) << objetivo;
    EXPECT_TRUE(r.body() == contenido) << objetivo;
    EXPECT_EQ(r.chunked(), std::string_view(objetivo) == "/a-trozos") << objetivo;
  }
  auto cabeza = pruebas::pedir(banco.puerto, "HEAD", "/con-largo");
  EXPECT_EQ(cabeza["content-length"], std::to_string(contenido.size()));
  EXPECT_TRUE(cabeza.body().empty());
  // The client can have the whole answer before the server drops the body, so the count is given
  // up to 100 × 10 ms, one second, to reach zero.
  for (int i = 0; i < 100 && guardias->load() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(guardias->load(), 0) << "la guardia de un archivo enviado sigue tomada";
}

TEST(ServirHttp, ElApagadoDejaTerminarLoQueEstaEnCurso) {
  std::promise<void> soltar;
  std::shared_future<void> soltado = soltar.get_future().share();
  std::atomic<bool> entro{false};
  ejecucion::Runtime otro{1};
  auto banco = std::make_unique<Banco>(manejador_de(otro.bloqueo(), [&](app::Pedido&) {
    entro = true;
    soltado.wait();
    return app::respuesta_texto(200, "terminado");
  }));
  int puerto = banco->puerto;

  asio::io_context io;
  auto ociosa = pruebas::conectar(io, puerto);  // keep-alive, no request yet
  auto en_curso = std::async(std::launch::async, [puerto] { return pruebas::pedir(puerto, "GET", "/lento"); });
  while (!entro) std::this_thread::sleep_for(5ms);

  banco->senal.dar();
  char buf[16];
  boost::system::error_code ec;
  // This read blocks until the server acts. An eof means an orderly close; a reset or an
  // unexpected answer would give something else.
  ociosa.read_some(asio::buffer(buf), ec);
  EXPECT_EQ(ec, asio::error::eof) << "la conexión ociosa no se cerró al apagar";
  EXPECT_FALSE(banco->tarea->terminada()) << "terminó con un pedido en curso";

  soltar.set_value();
  auto r = en_curso.get();
  EXPECT_EQ(r.body(), "terminado");
  // The request that was in progress completes, but its answer announces that keep-alive is over,
  // although the client did not ask for that.
  EXPECT_EQ(r["connection"], "close");
  EXPECT_TRUE(banco->tarea->esperar_hasta(std::chrono::steady_clock::now() + 5s));
  EXPECT_THROW(pruebas::conectar(io, puerto), boost::system::system_error) << "sigue aceptando";
}

// How long after `desde` the server closed the connection; none when it
// was still open `hasta` later (or sent something).
std::optional<std::chrono::milliseconds> cerrada_tras(tcp::socket& s, std::chrono::steady_clock::time_point desde,
                                                      std::chrono::milliseconds hasta) {
  pollfd p{s.native_handle(), POLLIN, 0};
  const auto fin = desde + hasta;
  while (true) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (falta.count() <= 0 || ::poll(&p, 1, static_cast<int>(falta.count())) <= 0) return std::nullopt;
    char c;
    if (::recv(s.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - desde);
  }
}

// Reads one answer to its end (a request with Content-Length framing).
std::string leer_respuesta(tcp::socket& s) {
  boost::beast::flat_buffer buffer;
  pruebas::RespuestaHttp r;
  boost::beast::http::read(s, buffer, r);
  return r.body();
}

TEST(ServirHttp, PlazosDeLaConexion) {
  // In the order of the fields: 600 ms for a head, 1500 ms at rest, 600 ms for each piece of a
  // body. The limit for stalled downloads keeps its default.
  const Plazos plazos{std::chrono::milliseconds(600), std::chrono::milliseconds(1500), std::chrono::milliseconds(600)};
  Banco banco(
      [](app::Pedido& p) -> asio::awaitable<app::Respuesta> {
        auto cuerpo = co_await app::leer_cuerpo(p, 1024);
        co_return app::respuesta_texto(cuerpo ? 200 : 400, cuerpo ? *cuerpo : "cortado");
      },
      plazos);
  asio::io_context io;
  const auto inicio = std::chrono::steady_clock::now();
  // One that says nothing, one that stops halfway through its head, one
  // that drips a byte at a time (which does not make its head any longer),
  // one that stops halfway through its body, and one at rest between two
  // requests.
  auto muda = pruebas::conectar(io, banco.puerto);
  auto media = pruebas::conectar(io, banco.puerto);
  asio::write(media, asio::buffer(std::string_view("GET / HTTP/1.1\r\nHost: x\r\nX-Nada")));
  auto goteo = pruebas::conectar(io, banco.puerto);
  auto cuerpo = pruebas::conectar(io, banco.puerto);
  asio::write(cuerpo, asio::buffer(std::string_view("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc")));
  auto en_reposo = pruebas::conectar(io, banco.puerto);
  asio::write(en_reposo, asio::buffer(std::string_view("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok")));
  EXPECT_EQ(leer_respuesta(en_reposo), "ok");
  const auto tras_la_primera = std::chrono::steady_clock::now();
  boost::system::error_code ec;
  // Four drops of 100 ms bring the clock to about 400 ms, still under the head's 600 ms, so the
  // silent connection must be open at the 450 ms check.
  for (int i = 0; i < 4; ++i) {
    asio::write(goteo, asio::buffer(std::string_view("X")), ec);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(cerrada_tras(muda, inicio, 450ms));
  // Meanwhile a new client is answered at once.
  EXPECT_EQ(pruebas::pedir(banco.puerto, "POST", "/", {}, "nuevo").body(), "nuevo");
  // Four more drops pass 800 ms. The server may cut the dripping connection along the way, so the
  // write takes an error code instead of throwing.
  for (int i = 0; i < 4; ++i) {
    asio::write(goteo, asio::buffer(std::string_view("X")), ec);
    std::this_thread::sleep_for(100ms);
  }
  for (auto* s : {&muda, &media, &goteo})
    EXPECT_TRUE(cerrada_tras(*s, inicio, 3000ms)) << "una conexión sin su cabeza completa sigue abierta";
  // The body's limit runs from its last piece: answered as cut, then closed.
  EXPECT_EQ(leer_respuesta(cuerpo), "cortado");
  EXPECT_TRUE(cerrada_tras(cuerpo, inicio, 3000ms));
  // At rest: still there after the head's limit, closed after keep-alive's.
  EXPECT_FALSE(cerrada_tras(en_reposo, tras_la_primera, 1000ms));
  auto t = cerrada_tras(en_reposo, tras_la_primera, 3000ms);
  ASSERT_TRUE(t);
  // The server starts counting when it has answered, slightly before the client notes the time, so
  // a 1500 ms rest can measure a little less here; 50 ms are allowed for that.
  EXPECT_GE(t->count(), 1450);
  // A second request before keep-alive's limit is served, and its own
  // limit starts again from its answer.
  auto otra = pruebas::conectar(io, banco.puerto);
  for (const char* c : {"uno", "dos"}) {
    if (std::string_view(c) == "dos") std::this_thread::sleep_for(1000ms);
    const std::string pedido = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\n" + std::string(c);
    asio::write(otra, asio::buffer(pedido));
    EXPECT_EQ(leer_respuesta(otra), c);
  }
}

// A client with a receive buffer of `buffer` bytes that asked for
// `objetivo` and has read nothing of the answer yet.
tcp::socket cliente_que_no_lee(asio::io_context& io, int puerto, const std::string& objetivo, int buffer = 4096) {
  auto s = pruebas::conectar(io, puerto);
  // A small receive buffer keeps the kernel from taking in much of the file on behalf of a client
  // that does not read, so the server's sends soon stall.
  s.set_option(asio::socket_base::receive_buffer_size(buffer));
  const std::string pedido = "GET " + objetivo + " HTTP/1.1\r\nHost: x\r\n\r\n";
  asio::write(s, asio::buffer(pedido));
  return s;
}

// Whether the server reset the connection within `plazo`.
bool reseteada(tcp::socket& s, std::chrono::milliseconds plazo) {
  // POLLERR and POLLHUP are reported without being requested. POLLIN is left out because unread
  // data would end the wait at once, and an orderly close, which raises POLLRDHUP alone, gives
  // false.
  pollfd p{s.native_handle(), POLLRDHUP, 0};
  return ::poll(&p, 1, static_cast<int>(plazo.count())) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// Once the end of the process waits, a streamed file whose client takes
// nothing is cut after the limit of silence (counted from its last byte,
// before the wait too), and its body let go; one whose client rests less
// than that each time gets the whole file however long it takes. Before
// the wait nobody is cut.
TEST(ServirHttp, UnArchivoQueSuClienteNoLeeSeCortaCuandoSeEsperaElCierre) {
  pruebas::CarpetaTemporal carpeta;
  ASSERT_TRUE(transversal::registrar_log((carpeta / "pos.db").string()));
  // Far more than the sockets' buffers hold.
  std::string contenido;
  for (int i = 0; contenido.size() < (8u << 20); ++i) contenido += std::to_string(i) + ",";
  pruebas::escribir_archivo(carpeta / "datos.bin", contenido);
  std::mutex m;
  std::map<std::string, int> tomadas;  // the bodies' guards held, by target
  std::map<std::string, int> vistas;   // the requests the server has read
  const auto tomada = [&](const std::string& objetivo) {
    std::lock_guard l(m);
    return tomadas[objetivo] > 0;
  };
  // A request the server has not read yet holds no guard either: it is not
  // released until it was seen.
  const auto suelta = [&](const std::string& objetivo) {
    std::lock_guard l(m);
    return vistas[objetivo] > 0 && tomadas[objetivo] == 0;
  };
  ejecucion::Runtime otro{1};
  Plazos plazos;
  plazos.envio_trabado = 1500ms;
  Banco banco(manejador_de(otro.bloqueo(),
                           [&](app::Pedido& p) {
                             {
                               std::lock_guard l(m);
                               ++tomadas[p.objetivo];
                               ++vistas[p.objetivo];
                             }
                             // The target is copied into the deleter because the body, and the
                             // guard with it, lives on after the handler has returned and may be
                             // dropped when the request is gone.
                             std::shared_ptr<void> guardia(nullptr, [&m, &tomadas, o = p.objetivo](void*) {
                               std::lock_guard l(m);
                               --tomadas[o];
                             });
                             app::Respuesta r;
                             r.cabeceras.poner("content-length", std::to_string(contenido.size()));
                             r.cuerpo = *app::CuerpoDeArchivo::abrir(carpeta / "datos.bin", guardia);
                             return r;
                           }),
              plazos);
  const auto esperar_suelta = [&](const std::string& objetivo, std::chrono::seconds hasta) {
    const auto fin = std::chrono::steady_clock::now() + hasta;
    while (!suelta(objetivo) && std::chrono::steady_clock::now() < fin) std::this_thread::sleep_for(10ms);
    return suelta(objetivo);
  };

  asio::io_context io;
  auto antes = cliente_que_no_lee(io, banco.puerto, "/antes");
  // 2500 ms of silence is well past the 1500 ms limit, yet the body must still be held, since the
  // cut has not been enabled.
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(tomada("/antes")) << "se cortó sin que se esperara el cierre";

  // Rests 400 ms after every MiB, over a transfer several limits long.
  auto lenta = std::async(std::launch::async, [&] {
    asio::io_context io_lenta;
    auto s = cliente_que_no_lee(io_lenta, banco.puerto, "/lenta", 65536);
    pruebas::con_plazo(s, 10);
    std::string todo;
    std::vector<char> b(65536);
    std::size_t desde_la_pausa = 0;
    for (ssize_t n; (n = ::recv(s.native_handle(), b.data(), b.size(), 0)) > 0;) {
      todo.append(b.data(), static_cast<std::size_t>(n));
      desde_la_pausa += static_cast<std::size_t>(n);
      if (desde_la_pausa >= (1u << 20)) {
        desde_la_pausa = 0;
        std::this_thread::sleep_for(400ms);
      }
      const auto cabeza = todo.find("\r\n\r\n");
      // The connection stays open for another request, so the end of the file is recognised by its
      // size after the blank line and not by a close.
      if (cabeza != std::string::npos && todo.size() - cabeza - 4 >= contenido.size()) return todo.substr(cabeza + 4);
    }
    return todo;
  });
  std::this_thread::sleep_for(200ms);

  // There is no way back from this call, so tests that run later in the same process also have the
  // cut enabled, with the limit of their own service.
  cortar_envios_trabados();
  const auto corte = std::chrono::steady_clock::now();
  auto despues = cliente_que_no_lee(io, banco.puerto, "/despues");
  // Silent for longer than the limit already: cut at the next look.
  EXPECT_TRUE(esperar_suelta("/antes", 3s));
  // By now "/antes" has been silent for some 2700 ms. Counting from the call would keep it for
  // another 1500 ms, so release in under 1000 ms shows that the earlier silence counts.
  EXPECT_LT(std::chrono::steady_clock::now() - corte, 1000ms);
  EXPECT_TRUE(reseteada(antes, 1000ms));
  // Silent from the start of the wait: the whole limit, then cut.
  EXPECT_TRUE(esperar_suelta("/despues", 6s));
  const auto tardo = std::chrono::steady_clock::now() - corte;
  EXPECT_GE(tardo, 1400ms);
  EXPECT_LT(tardo, 3500ms);
  EXPECT_TRUE(reseteada(despues, 1000ms));

  EXPECT_TRUE(lenta.get() == contenido) << "la lectura lenta no recibió el archivo entero";
  EXPECT_TRUE(esperar_suelta("/lenta", 3s));
  const std::string log = pruebas::leer_archivo(carpeta / "pos.log");
  // The limit of 1500 ms appears in the log as whole seconds, cut down to 1.
  const std::string linea = " WARNING root: Se cortó una descarga: su cliente no recibió nada en 1 s y Velmora se está "
                            "cerrando.\n";
  std::size_t veces = 0;
  for (auto i = log.find(linea); i != std::string::npos; i = log.find(linea, i + 1)) ++veces;
  // One line each for "/antes" and "/despues"; the slow reader must leave none.
  EXPECT_EQ(veces, 2u) << log;
}

TEST(ServirHttp, SinDescriptoresSeCierranLasQueMasEsperan) {
  std::promise<void> soltar;
  std::shared_future<void> soltado = soltar.get_future().share();
  std::atomic<bool> entro{false};
  ejecucion::Runtime otro{1};
  Banco banco(manejador_de(otro.bloqueo(), [&](app::Pedido& p) {
    if (p.objetivo == "/lento") {
      entro = true;
      soltado.wait();
    }
    return app::respuesta_texto(200, "listo");
  }));
  asio::io_context io;
  const std::string pedido = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  auto vieja = pruebas::conectar(io, banco.puerto);
  asio::write(vieja, asio::buffer(pedido));
  EXPECT_EQ(leer_respuesta(vieja), "listo");
  // Separates the moments at which the two connections began to wait, so that which one is the
  // oldest is beyond doubt.
  std::this_thread::sleep_for(20ms);
  auto nueva = pruebas::conectar(io, banco.puerto);
  asio::write(nueva, asio::buffer(pedido));
  EXPECT_EQ(leer_respuesta(nueva), "listo");
  auto ocupada = pruebas::conectar(io, banco.puerto);
  asio::write(ocupada, asio::buffer(std::string_view("GET /lento HTTP/1.1\r\nHost: x\r\n\r\n")));
  while (!entro) std::this_thread::sleep_for(5ms);
  // The count covers the whole process, so it also relies on earlier tests having closed their
  // connections.
  EXPECT_EQ(conexiones_abiertas(), 3u);

  // The one that has waited longest goes first; one busy with a request is
  // never taken for one at rest.
  EXPECT_EQ(desalojar_en_espera(1), 1u);
  const auto ahora = std::chrono::steady_clock::now();
  EXPECT_TRUE(cerrada_tras(vieja, ahora, 2000ms));
  EXPECT_FALSE(cerrada_tras(nueva, ahora, 200ms));
  // Five are asked for and one is given: the old connection is already closed and the busy one
  // does not count as waiting, which leaves the new one.
  EXPECT_EQ(desalojar_en_espera(5), 1u);
  EXPECT_TRUE(cerrada_tras(nueva, ahora, 2000ms));
  soltar.set_value();
  EXPECT_EQ(leer_respuesta(ocupada), "listo");
  // The busy connection returns to keep-alive after its answer and is the one that remains. The
  // server may take a moment to strike the others off, hence the wait of up to 2 s.
  for (int i = 0; i < 200 && conexiones_abiertas() != 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(conexiones_abiertas(), 1u);
}

TEST(ServirHttp, ElPedidoSabeSiSuClienteSeFue) {
  std::promise<void> soltar;
  std::shared_future<void> soltado = soltar.get_future().share();
  std::atomic<int> entraron{0};
  std::mutex m;
  std::map<std::string, bool> se_fue;
  ejecucion::Runtime otro{1};
  // The three handlers block at the same time, so the pool has to run all of them at once; the
  // test does not go on until the third has entered.
  Banco banco(manejador_de(otro.bloqueo(), [&](app::Pedido& p) {
    ++entraron;
    soltado.wait();
    std::lock_guard l(m);
    se_fue[p.objetivo] = p.cliente_se_fue();
    return app::respuesta_texto(200, "listo");
  }));
  asio::io_context io;
  auto queda = pruebas::conectar(io, banco.puerto);
  asio::write(queda, asio::buffer(std::string_view("GET /queda HTTP/1.1\r\nHost: x\r\n\r\n")));
  auto cierra = pruebas::conectar(io, banco.puerto);
  asio::write(cierra, asio::buffer(std::string_view("GET /cierra HTTP/1.1\r\nHost: x\r\n\r\n")));
  auto corta = pruebas::conectar(io, banco.puerto);
  asio::write(corta, asio::buffer(std::string_view("GET /corta HTTP/1.1\r\nHost: x\r\n\r\n")));
  while (entraron < 3) std::this_thread::sleep_for(5ms);
  cierra.close();
  // Lingering for zero seconds turns the close into a reset, so the server meets both ways of
  // leaving: an orderly close for "/cierra" and an abrupt one for "/corta".
  const linger sin_espera{1, 0};
  ::setsockopt(corta.native_handle(), SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
  corta.close();  // a reset
  // Gives both closes time to reach the server's sockets before the handlers are released and ask
  // about their clients.
  std::this_thread::sleep_for(50ms);
  soltar.set_value();
  EXPECT_EQ(leer_respuesta(queda), "listo");
  // The two clients that left cannot wait for an answer, so the map itself is polled, for up to 2
  // s, until the three handlers have written their entry.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard l(m);
      if (se_fue.size() == 3) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::lock_guard l(m);
  EXPECT_EQ(se_fue, (std::map<std::string, bool>{{"/cierra", true}, {"/corta", true}, {"/queda", false}}));
}

TEST(ServirHttp, EscuchaInservibleTerminaElServidorPrincipal) {
  ejecucion::Runtime runtime{2};
  auto escucha = *main::escuchar(runtime.contexto(), {asio::ip::make_address_v4("127.0.0.1"), 0});
  auto servicio = std::make_shared<const Servicio>(Servicio{
      manejador_de(runtime.bloqueo(), [](app::Pedido&) { return app::respuesta_texto(200, "ok"); }), std::nullopt,
      &runtime.bloqueo()});
  auto vivo = std::make_shared<std::atomic<bool>>(true);
  bandeja::SenalApagado senal;
  // Capturing starts before the task does, so that nothing the server prints when it fails is
  // missed.
  testing::internal::CaptureStderr();
  auto tarea = ejecucion::lanzar(asio::make_strand(runtime.contexto()),
                                 main::tarea_servidor(escucha, servicio, senal, vivo));
  // Lets the loop settle into a pending accept before the listening socket is shut down under it.
  std::this_thread::sleep_for(50ms);
  ::shutdown(escucha->native_handle(), SHUT_RDWR);  // accept now fails for good
  bool termino = tarea.esperar_hasta(std::chrono::steady_clock::now() + 5s);
  // The capture is ended before the ASSERT, which returns from the test when it fails and would
  // otherwise leave stderr redirected for later tests.
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(termino);
  // The flag starts as true and the task lowers it on its way out, which is how others can tell
  // that the main server has fallen.
  EXPECT_FALSE(vivo->load());
  EXPECT_NE(err.find("el servidor terminó con error: "), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR:root:El servidor de Velmora se cayó: "), std::string::npos) << err;
  senal.dar();
}

}  // namespace
}  // namespace servidor::http
