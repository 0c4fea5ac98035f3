#include "servidor/http.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <mutex>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plataforma/tcp.h"
#include "servidor/app/fallas.h"
#include "transversal/log.h"

namespace servidor::http {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;

constexpr auto kComoTupla = asio::as_tuple(asio::use_awaitable);

// Browsers with many cookies or long tokens stay well below this.
constexpr std::uint32_t kLimiteCabeceras = 64 * 1024;
constexpr std::size_t kTrozoLectura = 64 * 1024;
// Connections asked to close at each accept refused for lack of descriptors.
constexpr std::size_t kDesalojoSinDescriptores = 16;
// Enough of a path to tell the route in a log line.
constexpr std::size_t kLargoDeRutaEnLog = 200;

// ---- the connection's deadline ---------------------------------------------

// The one deadline of a connection: when it passes, the socket's pending
// operations are cancelled (they fail, and vencido() tells why). Used only
// on the connection's executor, where the timer's handler runs too; the
// handler holds the state, so a deadline that passes just as the connection
// ends touches nothing freed.
class Plazo {
 public:
  explicit Plazo(tcp::socket& socket) : e_(std::make_shared<Estado>(socket)) {}
  ~Plazo() {
    e_->socket = nullptr;
    e_->reloj.cancel();
  }
  Plazo(const Plazo&) = delete;
  Plazo& operator=(const Plazo&) = delete;

  void fijar(std::chrono::milliseconds limite) {
    const std::uint64_t vuelta = ++e_->vuelta;
    e_->reloj.expires_after(limite);
    e_->reloj.async_wait([e = e_, vuelta](error_code ec) {
      if (ec || e->vuelta != vuelta || !e->socket) return;  // replaced, removed or gone
      e->vencido = true;
      error_code ignorado;
      e->socket->cancel(ignorado);
    });
  }
  void quitar() {
    ++e_->vuelta;
    e_->reloj.cancel();
  }
  bool vencido() const { return e_->vencido; }

 private:
  struct Estado {
    explicit Estado(tcp::socket& s) : reloj(s.get_executor()), socket(&s) {}
    asio::steady_timer reloj;
    tcp::socket* socket;
    std::uint64_t vuelta = 0;
    bool vencido = false;
  };
  std::shared_ptr<Estado> e_;
};

// ---- a streamed file's client ------------------------------------------------

// Set once the end of the process waits for what is at work.
std::atomic<bool> cortando_trabados{false};

// Watches the client of a streamed file: since when it has taken nothing
// while bytes wait for it, by the bytes the system has seen it acknowledge.
// Once cortar_envios_trabados was called, a silence of `limite` cuts the
// connection: reset (what the kernel still holds of the file is dropped
// rather than trickled out after the process) and its pending operations
// cancelled. Used only on the connection's executor, where its timer's
// handler runs too; the handler holds the state, as Plazo's does.
class VigiaDeEnvio {
 public:
  VigiaDeEnvio(tcp::socket& socket, std::chrono::milliseconds limite)
      : e_(std::make_shared<Estado>(socket, limite)) {
    revisar_luego(e_);
  }
  ~VigiaDeEnvio() {
    e_->socket = nullptr;
    e_->reloj.cancel();
  }
  VigiaDeEnvio(const VigiaDeEnvio&) = delete;
  VigiaDeEnvio& operator=(const VigiaDeEnvio&) = delete;

  // Around each write to the client: while one is pending, bytes wait for
  // the client; once it completes, the client has taken them all. Between
  // writes (the next piece being read from the disk) the silence is the
  // server's own and does not count.
  void escribiendo(bool si) {
    e_->escribiendo = si;
    if (!si) e_->desde = std::chrono::steady_clock::now();
  }
  bool cortado() const { return e_->cortado; }

 private:
  struct Estado {
    Estado(tcp::socket& s, std::chrono::milliseconds l)
        : reloj(s.get_executor()), socket(&s), limite(l), desde(std::chrono::steady_clock::now()) {}
    asio::steady_timer reloj;
    tcp::socket* socket;
    std::chrono::milliseconds limite;
    bool escribiendo = false;
    std::optional<std::uint64_t> confirmados;
    std::chrono::steady_clock::time_point desde;
    bool cortado = false;
  };

  static void revisar_luego(const std::shared_ptr<Estado>& e) {
    using std::chrono::milliseconds;
    e->reloj.expires_after(std::clamp(e->limite / 5, milliseconds(10), milliseconds(1000)));
    e->reloj.async_wait([e](error_code ec) {
      if (ec || !e->socket) return;  // the body is over
      revisar(e);
    });
  }

  static void revisar(const std::shared_ptr<Estado>& e) {
    const auto ahora = std::chrono::steady_clock::now();
    const int descriptor = e->socket->native_handle();
    const auto confirmados = plataforma::tcp::bytes_confirmados(descriptor);
    if (!e->escribiendo || confirmados != e->confirmados) {
      e->confirmados = confirmados;
      e->desde = ahora;
    } else if (cortando_trabados.load() && ahora - e->desde >= e->limite) {
      e->cortado = true;
      const linger sin_espera{1, 0};
      ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
      error_code ignorado;
      e->socket->cancel(ignorado);
      const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(e->limite).count();
      transversal::log_advertencia("root", "Se cortó una descarga: su cliente no recibió nada en " +
                                               std::to_string(segundos) + " s y Velmora se está cerrando.");
      return;
    }
    revisar_luego(e);
  }

  std::shared_ptr<Estado> e_;
};

// Whether the peer has closed or reset its end of the connection, whatever
// it sent before: what a client that went away leaves behind.
bool par_se_fue(int descriptor) {
  pollfd p{descriptor, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// ---- the request body ------------------------------------------------------

template <class Flujo>
class LectorDeFlujo final : public app::LectorCuerpo {
 public:
  LectorDeFlujo(Flujo& flujo, boost::beast::flat_buffer& buffer, bhttp::request_parser<bhttp::buffer_body>& parser,
                bool espera_continuar, Plazo& plazo, std::chrono::milliseconds limite)
      : flujo_(flujo),
        buffer_(buffer),
        parser_(parser),
        espera_continuar_(espera_continuar),
        plazo_(plazo),
        limite_(limite) {}

  asio::awaitable<puro::Resultado<std::optional<std::string>, std::string>> siguiente() override {
    if (parser_.is_done()) co_return std::optional<std::string>{};
    if (espera_continuar_) {
      espera_continuar_ = false;
      static constexpr std::string_view kContinuar = "HTTP/1.1 100 Continue\r\n\r\n";
      auto [ec, n] = co_await asio::async_write(flujo_, asio::buffer(kContinuar.data(), kContinuar.size()), kComoTupla);
      if (ec) co_return puro::falla(ec.message());
    }
    std::string trozo(kTrozoLectura, '\0');
    while (true) {
      parser_.get().body().data = trozo.data();
      parser_.get().body().size = trozo.size();
      // A client that stops sending, or one gone without a word, must not
      // hold the request (and what it counts, as an upload does) forever.
      plazo_.fijar(limite_);
      auto [ec, n] = co_await bhttp::async_read_some(flujo_, buffer_, parser_, kComoTupla);
      plazo_.quitar();
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) co_return puro::falla(plazo_.vencido() ? std::string("sin noticias del cliente") : ec.message());
      std::size_t llenos = trozo.size() - parser_.get().body().size;
      if (llenos > 0) {
        trozo.resize(llenos);
        co_return std::optional<std::string>(std::move(trozo));
      }
      if (parser_.is_done()) co_return std::optional<std::string>{};
    }
  }

  bool terminado() const { return parser_.is_done(); }

 private:
  Flujo& flujo_;
  boost::beast::flat_buffer& buffer_;
  bhttp::request_parser<bhttp::buffer_body>& parser_;
  bool espera_continuar_;
  Plazo& plazo_;
  std::chrono::milliseconds limite_;
};

// ---- the answer ------------------------------------------------------------

bool es_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    bool alfanumerico = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alfanumerico && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

bool es_valor_valido(std::string_view s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string en_minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string fecha_http() {
  thread_local std::time_t ultima = 0;
  thread_local char texto[64] = {};
  std::time_t ahora = std::time(nullptr);
  if (ahora != ultima) {
    std::tm t{};
    gmtime_r(&ahora, &t);
    std::strftime(texto, sizeof texto, "%a, %d %b %Y %H:%M:%S GMT", &t);
    ultima = ahora;
  }
  return texto;
}

bool sin_cuerpo_por_estado(unsigned estado) { return estado < 200 || estado == 204 || estado == 304; }

// Names go on the wire in lower case, as HTTP/2-era servers write them; the
// length, framing and connection headers are the server's own.
bhttp::response<bhttp::buffer_body> armar_cabecera(const app::Respuesta& r, unsigned version, bool mantener,
                                                    std::optional<std::uint64_t> largo, bool a_trozos) {
  bhttp::response<bhttp::buffer_body> res;
  unsigned estado = r.estado >= 100 && r.estado <= 999 ? r.estado : 500;
  res.result(estado);
  res.version(version);
  bool con_fecha = false;
  for (const auto& [nombre, valor] : r.cabeceras.pares()) {
    if (!es_token(nombre) || !es_valor_valido(valor)) continue;
    if (app::mismo_nombre(nombre, "content-length") || app::mismo_nombre(nombre, "transfer-encoding") ||
        app::mismo_nombre(nombre, "connection"))
      continue;
    if (app::mismo_nombre(nombre, "date")) con_fecha = true;
    res.insert(en_minusculas(nombre), valor);
  }
  if (!con_fecha) res.insert("date", fecha_http());
  if (!sin_cuerpo_por_estado(estado)) {
    if (largo) res.insert("content-length", std::to_string(*largo));
    else if (a_trozos) res.insert("transfer-encoding", "chunked");
  }
  if (!mantener) res.insert("connection", "close");
  else if (version == 10) res.insert("connection", "keep-alive");
  return res;
}

std::optional<std::uint64_t> largo_del_llamador(const app::Respuesta& r) {
  auto texto = r.cabeceras.valor("content-length");
  if (!texto || texto->empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(texto->data(), texto->data() + texto->size(), n);
  if (ec != std::errc{} || p != texto->data() + texto->size()) return std::nullopt;
  return n;
}

template <class Flujo>
tcp::socket& socket_de(Flujo& flujo) {
  if constexpr (std::is_same_v<Flujo, tcp::socket>) return flujo;
  else return flujo.next_layer();
}

// Writes the answer; false when the connection can no longer be used (a write
// failed, or a streamed file broke off mid-transfer or was cut). `mantener`
// may be turned off here when the framing forces a close. `trabado`: the
// service's envio_trabado.
template <class Flujo>
asio::awaitable<bool> escribir(Flujo& flujo, app::Respuesta& r, unsigned version, bool es_head, bool& mantener,
                               ejecucion::PoolBloqueo* bloqueo, std::chrono::milliseconds trabado) {
  app::poner_cabeceras_seguridad(r);
  bool sin_cuerpo = es_head || sin_cuerpo_por_estado(r.estado);

  if (auto* archivo = std::get_if<app::CuerpoDeArchivo>(&r.cuerpo)) {
    auto largo = largo_del_llamador(r);
    // HTTP/1.0 has no chunks: the end of the body is the end of the connection.
    if (!largo && version == 10) mantener = false;
    auto res = armar_cabecera(r, version, mantener, largo, version != 10);
    bhttp::response_serializer<bhttp::buffer_body> sr{res};
    VigiaDeEnvio vigia(socket_de(flujo), trabado);
    vigia.escribiendo(true);
    auto [ec_cabeza, n_cabeza] = co_await bhttp::async_write_header(flujo, sr, kComoTupla);
    vigia.escribiendo(false);
    if (ec_cabeza || vigia.cortado()) co_return false;
    if (sin_cuerpo) co_return true;
    while (true) {
      puro::Resultado<std::optional<std::string>, std::string> trozo = puro::falla(std::string());
      if (bloqueo) {
        auto leido = co_await ejecucion::en_bloqueo(*bloqueo, [archivo] { return archivo->siguiente(); });
        if (leido) trozo = std::move(*leido);
      } else {
        trozo = archivo->siguiente();
      }
      if (!trozo) co_return false;  // the transfer is cut short
      const auto& datos = *trozo;
      res.body().data = datos ? const_cast<char*>(datos->data()) : nullptr;
      res.body().size = datos ? datos->size() : 0;
      res.body().more = datos.has_value();
      vigia.escribiendo(true);
      auto [ec, n] = co_await bhttp::async_write(flujo, sr, kComoTupla);
      vigia.escribiendo(false);
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec || vigia.cortado()) co_return false;
      if (!datos) co_return true;
    }
  }

  std::string_view bytes = std::holds_alternative<std::string>(r.cuerpo) ? std::string_view(std::get<std::string>(r.cuerpo))
                                                                          : std::get<std::string_view>(r.cuerpo);
  auto res = armar_cabecera(r, version, mantener, bytes.size(), false);
  res.body().data = sin_cuerpo || bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
  res.body().size = sin_cuerpo ? 0 : bytes.size();
  res.body().more = false;
  bhttp::response_serializer<bhttp::buffer_body> sr{res};
  if (sin_cuerpo) {
    auto [ec, n] = co_await bhttp::async_write_header(flujo, sr, kComoTupla);
    co_return !ec;
  }
  auto [ec, n] = co_await bhttp::async_write(flujo, sr, kComoTupla);
  co_return !ec;
}

// The handler answers every failure itself; what still escapes it is
// answered as an internal error and logged with the request's path (its
// query may carry what a log must not keep).
asio::awaitable<app::Respuesta> llamar(const app::Manejador& manejador, app::Pedido& pedido) {
  std::string falla;
  try {
    co_return co_await manejador(pedido);
  } catch (const std::exception& e) {
    falla = e.what();
  } catch (...) {
    falla = "falla desconocida";
  }
  std::string_view ruta = pedido.objetivo;
  ruta = ruta.substr(0, std::min(ruta.find('?'), kLargoDeRutaEnLog));
  app::anotar_500(pedido.metodo, ruta, "el manejador del pedido terminó por una excepción: " + falla);
  co_return app::error_interno();
}

template <class Flujo>
asio::awaitable<void> servir(Flujo& flujo, const tcp::endpoint& cliente, const Servicio& servicio,
                             Conexiones::Ficha& ficha) {
  boost::beast::flat_buffer buffer;
  tcp::socket& socket = socket_de(flujo);
  Plazo plazo(socket);
  // Waiting for the client, for a request head or between requests: where
  // a close request cuts in.
  bool esperando = false;
  ficha.fijar_accion([&] {
    error_code ec;
    if (esperando) socket.cancel(ec);
  });
  struct Soltar {
    Conexiones::Ficha& f;
    ~Soltar() { f.fijar_accion({}); }
  } soltar{ficha};
  const int descriptor = socket.native_handle();

  // The first head counts from the accept; a later one from its first byte,
  // after at most the keep-alive time without any.
  bool primera = true;
  plazo.fijar(servicio.plazos.cabeza);
  while (true) {
    if (!primera) ficha.marcar_en_espera();  // born waiting
    esperando = true;
    if (buffer.size() == 0) {
      if (ficha.cierre_pedido()) break;
      if (!primera) plazo.fijar(servicio.plazos.ocio);
      auto [ec, n] = co_await flujo.async_read_some(buffer.prepare(16384), kComoTupla);
      if (ec) break;
      buffer.commit(n);
      if (!primera) plazo.fijar(servicio.plazos.cabeza);
    } else if (!primera) {
      plazo.fijar(servicio.plazos.cabeza);
    }
    bhttp::request_parser<bhttp::buffer_body> parser;
    parser.header_limit(kLimiteCabeceras);
    parser.body_limit(boost::none);  // each request's handler applies its own limit
    auto [ec, n] = co_await bhttp::async_read_header(flujo, buffer, parser, kComoTupla);
    esperando = false;
    plazo.quitar();
    ficha.marcar_ocupada();
    if (ec) {
      if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
          ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
        app::Respuesta refusal;
        refusal.estado = ec == bhttp::error::header_limit ? 431 : 400;
        bool mantener = false;
        co_await escribir(flujo, refusal, 11, false, mantener, servicio.bloqueo, servicio.plazos.envio_trabado);
      }
      break;
    }
    primera = false;
    auto& cabecera = parser.get();
    app::Pedido pedido;
    pedido.metodo = std::string(cabecera.method_string());
    pedido.objetivo = std::string(cabecera.target());
    pedido.version = cabecera.version() == 10 ? 10 : 11;
    for (const auto& campo : cabecera) pedido.cabeceras.agregar(campo.name_string(), campo.value());
    pedido.cliente = cliente;
    pedido.puerta = servicio.puerta;
    if (auto largo = parser.content_length()) pedido.largo_declarado = *largo;
    pedido.plazo_lectura = servicio.plazos.cuerpo;
    pedido.cliente_se_fue = [descriptor] { return par_se_fue(descriptor); };
    bool espera_continuar = false;
    if (auto expect = pedido.cabeceras.valor("expect"))
      espera_continuar = pedido.version == 11 && app::mismo_nombre(*expect, "100-continue");
    LectorDeFlujo<Flujo> lector(flujo, buffer, parser, espera_continuar, plazo, servicio.plazos.cuerpo);
    pedido.cuerpo = &lector;

    bool es_head = pedido.metodo == "HEAD";
    unsigned version = pedido.version;
    bool quiere_seguir = cabecera.keep_alive();
    app::Respuesta respuesta = co_await llamar(servicio.manejador, pedido);
    // A body the handler left unread cannot be skipped safely: close instead.
    bool mantener = quiere_seguir && lector.terminado() && !ficha.cierre_pedido();
    bool escrita =
        co_await escribir(flujo, respuesta, version, es_head, mantener, servicio.bloqueo, servicio.plazos.envio_trabado);
    if (!escrita || !mantener) break;
  }
}

}  // namespace

// ---- Conexiones ----------------------------------------------------------------

struct Conexiones::Estado {
  mutable std::mutex m;
  std::uint64_t siguiente = 1;
  std::unordered_map<std::uint64_t, std::weak_ptr<Ficha>> fichas;
  bool cerrando = false;
  ejecucion::Aviso cerradas;
};

namespace {

using reloj = std::chrono::steady_clock;

std::int64_t ahora_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(reloj::now().time_since_epoch()).count();
}

// Every listener's registry, for the descriptors they share. Never
// destroyed: a connection may end while the process does.
struct Todas {
  std::mutex m;
  std::vector<std::weak_ptr<void>> registros;  // Conexiones::Estado
  std::atomic<std::size_t> abiertas{0};
};
Todas& todas() {
  static Todas* t = new Todas;
  return *t;
}

}  // namespace

Conexiones::Conexiones() : estado_(std::make_shared<Estado>()) {
  std::lock_guard lock(todas().m);
  auto& r = todas().registros;
  std::erase_if(r, [](const std::weak_ptr<void>& w) { return w.expired(); });
  r.push_back(estado_);
}

Conexiones::Ficha::~Ficha() {
  todas().abiertas.fetch_sub(1, std::memory_order_relaxed);
  bool vacio = false;
  {
    std::lock_guard lock(registro_->m);
    registro_->fichas.erase(id_);
    vacio = registro_->cerrando && registro_->fichas.empty();
  }
  if (vacio) registro_->cerradas.dar();
}

void Conexiones::Ficha::fijar_accion(std::function<void()> accion) {
  accion_ = std::move(accion);
  if (accion_ && cierre_pedido()) accion_();
}

void Conexiones::Ficha::marcar_en_espera() { en_espera_desde_.store(ahora_ns(), std::memory_order_relaxed); }

void Conexiones::Ficha::marcar_ocupada() { en_espera_desde_.store(0, std::memory_order_relaxed); }

void Conexiones::Ficha::pedir_cierre() {
  cierre_ = true;
  asio::post(ex_, [w = weak_from_this()] {
    if (auto f = w.lock(); f && f->accion_) f->accion_();
  });
}

std::shared_ptr<Conexiones::Ficha> Conexiones::abrir(const boost::asio::any_io_executor& ex) {
  auto ficha = std::make_shared<Ficha>();
  ficha->ex_ = ex;
  ficha->registro_ = estado_;
  ficha->en_espera_desde_ = ahora_ns();
  todas().abiertas.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(estado_->m);
  ficha->id_ = estado_->siguiente++;
  ficha->cierre_ = estado_->cerrando;
  estado_->fichas.emplace(ficha->id_, ficha);
  return ficha;
}

void Conexiones::cerrar_todas() {
  std::vector<std::shared_ptr<Ficha>> abiertas;
  bool vacio;
  {
    std::lock_guard lock(estado_->m);
    estado_->cerrando = true;
    for (auto& [id, w] : estado_->fichas)
      if (auto f = w.lock()) abiertas.push_back(std::move(f));
    vacio = estado_->fichas.empty();
  }
  for (auto& f : abiertas) f->pedir_cierre();
  // Drop our references before a connection's last one could be ours.
  abiertas.clear();
  if (vacio) estado_->cerradas.dar();
}

boost::asio::awaitable<void> Conexiones::esperar_cerradas() { co_await estado_->cerradas.esperar(); }

std::size_t Conexiones::abiertas() const {
  std::lock_guard lock(estado_->m);
  return estado_->fichas.size();
}

std::size_t conexiones_abiertas() { return todas().abiertas.load(std::memory_order_relaxed); }

std::size_t desalojar_en_espera(std::size_t cuantas) {
  if (cuantas == 0) return 0;
  std::vector<std::shared_ptr<Conexiones::Estado>> registros;
  {
    std::lock_guard lock(todas().m);
    for (const auto& w : todas().registros)
      if (auto r = w.lock()) registros.push_back(std::static_pointer_cast<Conexiones::Estado>(r));
  }
  // Kept until the registries' locks are let go: a connection whose last
  // reference is one of these takes its registry's lock as it goes.
  std::vector<std::shared_ptr<Conexiones::Ficha>> abiertas;
  for (const auto& r : registros) {
    std::lock_guard lock(r->m);
    for (const auto& [id, w] : r->fichas)
      if (auto f = w.lock()) abiertas.push_back(std::move(f));
  }
  std::vector<std::pair<std::int64_t, Conexiones::Ficha*>> en_espera;
  for (const auto& f : abiertas) {
    const std::int64_t desde = f->en_espera_desde_.load(std::memory_order_relaxed);
    if (desde != 0 && !f->cierre_pedido()) en_espera.emplace_back(desde, f.get());
  }
  cuantas = std::min(cuantas, en_espera.size());
  auto mas_vieja = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::nth_element(en_espera.begin(), en_espera.begin() + static_cast<std::ptrdiff_t>(cuantas), en_espera.end(),
                   mas_vieja);
  for (std::size_t i = 0; i < cuantas; ++i) en_espera[i].second->pedir_cierre();
  return cuantas;
}

void cortar_envios_trabados() { cortando_trabados.store(true); }

std::optional<std::size_t> tope_de_conexiones() {
  rlimit l{};
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const auto limite = static_cast<std::size_t>(l.rlim_cur);
  return limite - limite / 4;
}

// ---- serving -------------------------------------------------------------------

boost::asio::awaitable<void> servir_conexion(tcp::socket& flujo, const tcp::endpoint& cliente,
                                             const Servicio& servicio, Conexiones::Ficha& ficha) {
  co_await servir(flujo, cliente, servicio, ficha);
}

boost::asio::awaitable<void> servir_conexion(boost::asio::ssl::stream<tcp::socket>& flujo,
                                             const tcp::endpoint& cliente, const Servicio& servicio,
                                             Conexiones::Ficha& ficha) {
  co_await servir(flujo, cliente, servicio, ficha);
}

bool error_de_escucha_inservible(const error_code& ec) {
  return ec == asio::error::bad_descriptor || ec == asio::error::not_socket || ec == asio::error::invalid_argument ||
         ec == asio::error::operation_not_supported;
}

boost::asio::awaitable<puro::Resultado<puro::Nada, std::string>> aceptar_hasta(
    std::shared_ptr<tcp::acceptor> escucha, ejecucion::Aviso apagado, boost::asio::any_io_executor base,
    AlConectar al_conectar, AlFallarAceptar al_fallar) {
  auto ex = co_await asio::this_coro::executor;
  Conexiones conexiones;
  auto suscripcion = apagado.al_darse([escucha, ex] {
    asio::post(ex, [escucha] {
      error_code ec;
      escucha->close(ec);
    });
  });
  asio::steady_timer pausa(ex);
  const std::optional<std::size_t> tope = tope_de_conexiones();
  while (!apagado.dado()) {
    auto [ec, socket] = co_await escucha->async_accept(ejecucion::ejecutor_para_conexion(base), kComoTupla);
    if (apagado.dado()) break;
    if (ec) {
      if (!al_fallar(ec)) co_return puro::falla(ec.message());
      // Out of descriptors: those waiting longest for their client make
      // room, instead of every new client waiting until someone leaves.
      if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system)
        desalojar_en_espera(kDesalojoSinDescriptores);
      pausa.expires_after(std::chrono::milliseconds(50));
      co_await pausa.async_wait(kComoTupla);
      continue;
    }
    error_code ec_par;
    tcp::endpoint cliente = socket.remote_endpoint(ec_par);
    if (ec_par) continue;  // gone before we looked
    if (tope && conexiones_abiertas() >= *tope) desalojar_en_espera(1);
    auto ficha = conexiones.abrir(socket.get_executor());
    al_conectar(std::move(socket), cliente, std::move(ficha));
  }
  error_code ignorado;
  escucha->close(ignorado);
  conexiones.cerrar_todas();
  co_await conexiones.esperar_cerradas();
  co_return puro::Nada{};
}

}  // namespace servidor::http
