#include "servidor/app/atender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/auth/permisos.h"
#include "caja/configuracion/copias.h"
#include "nucleo/rutas.h"
#include "puro/utf8.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/app/cupos.h"
#include "servidor/app/despacho.h"
#include "servidor/app/fallas.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"
#include "servidor/metricas/medidor.h"
#include "servidor/respaldo/multipart.h"
#include "servidor/respaldo/restaurar.h"
#include "servidor/respaldo/temporal.h"

namespace servidor::app {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using reloj = std::chrono::steady_clock;

// The uploads still being received. Never destroyed: a detached thread may
// read it while the process ends.
struct Subidas {
  std::mutex m;
  std::int64_t n = 0;
};
Subidas& subidas() {
  static Subidas* s = new Subidas;
  return *s;
}

// The path and the query of a request target (origin form, or the absolute
// form a proxy would send).
void partir_objetivo(std::string_view objetivo, PedidoEntrante& e) {
  if (!objetivo.starts_with("/")) {
    const std::size_t esquema = objetivo.find("://");
    if (esquema != std::string_view::npos && objetivo.find_first_of("/?") > esquema) {
      objetivo.remove_prefix(esquema + 3);
      const std::size_t fin = objetivo.find_first_of("/?");
      objetivo = fin == std::string_view::npos ? std::string_view() : objetivo.substr(fin);
    }
  }
  const std::size_t pregunta = objetivo.find('?');
  std::string_view ruta = objetivo.substr(0, pregunta);
  e.ruta_cruda = ruta.empty() ? "/" : std::string(ruta);
  if (pregunta != std::string_view::npos) e.consulta = std::string(objetivo.substr(pregunta + 1));
}

// A Content-Length text read as the upload cap reads it: visible ASCII, an
// optional "+", decimal digits, no overflow.
std::optional<std::uint64_t> largo_declarado(const Cabeceras& cabeceras) {
  auto texto = cabeceras.valor("content-length");
  if (!texto || !nucleo::es_ascii_visible(*texto)) return std::nullopt;
  std::string_view t = *texto;
  if (t.starts_with("+")) t.remove_prefix(1);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc{}) return std::nullopt;
  return n;
}

// The meter that records the request's answer: none for a static file,
// when the system has no meter, or when the client has gone already (its
// answer is not one anybody got).
std::shared_ptr<metricas::MedidorRespuesta> medidor_del_pedido(const main::EstadoServidor& estado,
                                                               const PedidoEntrante& e) {
  if (e.etiqueta.tipo == TipoEtiqueta::Estatico || !estado.registro_metricas) return nullptr;
  if (e.cliente_se_fue && e.cliente_se_fue()) return nullptr;
  return estado.registro_metricas;
}

// Records the answer, when it is recorded. Blocking: on the pool only.
void registrar(const main::EstadoServidor& estado, const PedidoEntrante& e, reloj::time_point inicio,
               std::uint16_t codigo) {
  if (auto medidor = medidor_del_pedido(estado, e))
    metricas::registrar_respuesta(*medidor, inicio, e.metodo, e.etiqueta.texto, codigo, e.ip_cliente);
}

// Runs the stage `f`, whose value is the answer, on the pool, and then
// records its row: the task resumes once the row is in the file (or lost),
// while the pool's thread goes on with other work instead of waiting for it.
// A stage that failed records nothing here.
template <class F>
auto en_bloqueo_y_registrar(ejecucion::PoolBloqueo& bloqueo, const main::EstadoServidor& estado,
                            const PedidoEntrante& e, reloj::time_point inicio, F f) {
  return ejecucion::en_bloqueo_y_luego(
      bloqueo, std::move(f), [&estado, &e, inicio](puro::Resultado<Respuesta, std::string> r, auto fin) {
        auto medidor = medidor_del_pedido(estado, e);
        if (!r || !medidor) {
          fin(std::move(r));
          return;
        }
        const std::uint16_t codigo = r->estado;
        metricas::registrar_respuesta(
            std::move(medidor), inicio, e.metodo, e.etiqueta.texto, codigo, e.ip_cliente,
            [fin = std::move(fin), r = std::make_shared<decltype(r)>(std::move(r))]() mutable { fin(std::move(*r)); });
      });
}

// The early checks; an answer they give is recorded in the same stage.
ResultadoRevision revisar_y_registrar(const main::EstadoServidor& estado, const PedidoEntrante& e,
                                      reloj::time_point inicio) {
  auto r = revisar_antes_del_cuerpo(estado, e);
  if (auto* respuesta = std::get_if<Respuesta>(&r)) registrar(estado, e, inicio, respuesta->estado);
  return r;
}

// An answer, and whether its metrics row was already written (by the
// stage that built it).
struct Hecha {
  Respuesta respuesta;
  bool registrada = false;
};

// The internal error of a step that failed outside the dispatch, which
// notes its own: logged as the dispatch logs one.
Hecha fallida(const PedidoEntrante& e, std::string falla) {
  anotar_500(e.metodo, e.etiqueta.texto, std::move(falla));
  return {error_interno(), false};
}

// A stage's answer, or the internal error when the stage failed.
template <class R>
Hecha de_etapa(const PedidoEntrante& e, R&& resultado) {
  if (!resultado) return fallida(e, std::move(resultado).error());
  return {std::move(*resultado), true};
}

// What an upload leaves behind while it is read: the running digest of the
// raw body, the count, and the temporary file (deleted when this goes,
// whatever the outcome).
struct EstadoSubida {
  acceso::cripto::Sha256Continuo sha;
  std::uint64_t recibidos = 0;
  std::optional<fs::path> ruta;
  plataforma::en_uso::Marca marca;  // let go after the file is deleted
  int descriptor = -1;
  std::optional<respaldo::LectorMultipart> lector;

  EstadoSubida() = default;
  ~EstadoSubida() {
    if (descriptor >= 0) ::close(descriptor);
    if (ruta) {
      std::error_code ec;
      fs::remove(*ruta, ec);
    }
  }
  EstadoSubida(const EstadoSubida&) = delete;
  EstadoSubida& operator=(const EstadoSubida&) = delete;

};

asio::awaitable<Hecha> atender_subida(Pedido& pedido, std::shared_ptr<const main::EstadoServidor> estado,
                                          ejecucion::PoolBloqueo* bloqueo, PedidoEntrante* e,
                                          reloj::time_point inicio) {
  // U1, U2.
  std::shared_ptr<GuardiaSubida> guardia = empezar_subida();
  auto revision = co_await ejecucion::en_bloqueo(*bloqueo, [&] { return revisar_y_registrar(*estado, *e, inicio); });
  if (!revision) co_return fallida(*e, std::move(revision).error());
  if (auto* r = std::get_if<Respuesta>(&*revision)) co_return Hecha{std::move(*r), true};
  const auto firmante = std::get<std::optional<acceso_http::AparatoFirmante>>(std::move(*revision));

  // U3.
  const std::uint64_t tope =
      acceso_http::limite_de_cuerpo(firmante.has_value(), e->ip_cliente, e->cabeceras) ==
              acceso_http::LIMITE_CUERPO_GRANDE
          ? TOPE_SUBIDA_GRANDE
          : acceso_http::LIMITE_CUERPO_CHICO;
  if (auto largo = largo_declarado(e->cabeceras); largo && *largo > tope)
    co_return Hecha{respuesta_texto(413, "413 Request Entity Too Large")};

  // U4, U5.
  EstadoSubida subida;
  auto temporal = respaldo::crear_temporal_unico();
  if (!temporal) co_return fallida(*e, "no se pudo crear el archivo de la subida: " + temporal.error().descripcion);
  subida.ruta = temporal->ruta;
  subida.marca = std::move(temporal->marca);
  subida.descriptor = ::open(subida.ruta->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (subida.descriptor < 0)
    co_return fallida(*e, "no se pudo abrir el archivo de la subida: " +
                              plataforma::archivos::ErrorSo::de_errno(errno).descripcion);
  std::optional<std::string_view> tipo = e->cabeceras.valor("content-type");
  if (tipo && !nucleo::es_ascii_visible(*tipo)) tipo.reset();
  subida.lector = respaldo::iniciar_lectura_multipart(tipo, subida.descriptor);
  if (subida.lector) subida.descriptor = -1;  // the reader has the file now

  // U6.
  while (true) {
    auto leer = pedido.cuerpo->siguiente();
    auto trozo = co_await std::move(leer);
    if (!trozo) co_return Hecha{respuesta_texto(400, "400 Bad Request")};
    if (!*trozo) break;
    const std::string& datos = **trozo;
    if (datos.empty()) continue;
    subida.recibidos += datos.size();
    if (subida.recibidos > tope)
      co_return Hecha{respuesta_texto(413, "413 Request Entity Too Large")};
    if (!subida.lector) {
      subida.sha.agregar(datos);
    } else if (auto escrito = respaldo::leer_trozo_multipart(*subida.lector, datos); !escrito) {
      co_return fallida(*e, "no se pudo guardar la subida: " + escrito.error());
    }
  }

  // U7.
  std::string resumen;
  std::optional<fs::path> archivo;
  if (subida.lector) {
    auto fin = respaldo::terminar_lectura_multipart(*subida.lector);
    if (!fin) co_return fallida(*e, "no se pudo terminar la subida: " + fin.error());
    resumen = std::move(fin->first);
    if (fin->second) archivo = subida.ruta;
  } else {
    resumen = acceso::azar::a_hex(subida.sha.terminar());
  }

  // U8, U9.
  auto respuesta = co_await en_bloqueo_y_registrar(*bloqueo, *estado, *e, inicio, [&] {
    return restaurar_subida(*estado, *e, firmante, *guardia, resumen, archivo);
  });
  co_return de_etapa(*e, std::move(respuesta));
}

}  // namespace

std::string decodificar_por_ciento(std::string_view ruta) { return nucleo::rutas::decodificar_por_ciento(ruta); }

bool oculto_en_puerta_principal(std::optional<Puerta> puerta, std::string_view metodo, std::string_view ruta,
                                std::string_view ip, const Cabeceras& cabeceras) {
  return puerta == Puerta::Principal && acceso::auth::ruta_requiere_sesion(metodo, ruta) &&
         !acceso_http::es_pedido_de_la_pc_local(ip, cabeceras);
}

bool es_subida_de_respaldo(const EtiquetaRuta& etiqueta, std::string_view metodo) {
  return etiqueta.tipo == TipoEtiqueta::Ruta && etiqueta.texto == "/api/admin/backup/restaurar" && metodo == "POST";
}

GuardiaSubida::~GuardiaSubida() {
  soltar_subida(*this);
  soltar_copia();
}

void GuardiaSubida::soltar_copia() {
  std::lock_guard l(candado_);
  if (!copia_) return;
  copia_ = false;
  caja::configuracion::salir_copia_en_curso();
}

std::shared_ptr<GuardiaSubida> empezar_subida() {
  std::shared_ptr<GuardiaSubida> g(new GuardiaSubida);
  std::lock_guard l(subidas().m);
  ++subidas().n;
  // Not admitted, the upload is still read; its restore is then refused.
  g->copia_ = caja::configuracion::entrar_copia_en_curso();
  return g;
}

void soltar_subida(GuardiaSubida& guardia) {
  if (!guardia.subida_.exchange(false)) return;
  std::lock_guard l(subidas().m);
  --subidas().n;
}

bandeja::CuentasDeCopias contar_copias_y_subidas() {
  std::lock_guard l(subidas().m);
  return {subidas().n, caja::configuracion::contar_copias_en_curso()};
}

Respuesta restaurar_subida(const main::EstadoServidor& estado, PedidoEntrante& pedido,
                           const std::optional<acceso_http::AparatoFirmante>& firmante, GuardiaSubida& guardia,
                           std::string_view resumen, const std::optional<fs::path>& archivo) {
  auto firma = acceso_http::comprobar_firma_con_resumen(estado, pedido, firmante, resumen);
  if (auto* r = std::get_if<Respuesta>(&firma)) return std::move(*r);
  if (auto* a = std::get_if<acceso_http::OrigenAparato>(&std::get<acceso_http::OrigenPedido>(firma)))
    pedido.aparato_verificado = a->id;
  auto rol = acceso_http::exigir_rol_completo(estado, pedido, {"admin"});
  if (auto* r = std::get_if<Respuesta>(&rol)) return std::move(*r);
  soltar_subida(guardia);
  return respaldo::restaurar_copia_subida(estado, archivo);
}

namespace {

// One of the process's places for a large body, into `cupo`; false when
// none came within `plazo`.
asio::awaitable<bool> tomar_cupo(std::optional<std::int64_t> aparato, std::chrono::milliseconds plazo,
                                 std::optional<CuposCuerpo::Cupo>* cupo) {
  auto tomar = cupos_de_cuerpo().tomar(aparato, plazo);
  auto tomado = co_await std::move(tomar);
  if (!tomado) co_return false;
  cupo->emplace(std::move(*tomado));
  co_return true;
}

// Steps 5 to 8 of a request that is not an upload.
asio::awaitable<Hecha> atender_comun(Pedido& pedido, std::shared_ptr<const main::EstadoServidor> estado,
                                     ejecucion::PoolBloqueo* bloqueo, PedidoEntrante* e, reloj::time_point inicio) {
  // A request without a body needs no stop between the stages: both run in
  // one hand-off to the pool, each under the data lock on its own.
  const bool sin_cuerpo =
      !e->cabeceras.tiene("transfer-encoding") && (!pedido.largo_declarado || *pedido.largo_declarado == 0);
  if (sin_cuerpo) {
    auto r = co_await en_bloqueo_y_registrar(*bloqueo, *estado, *e, inicio, [&] {
      auto revision = revisar_antes_del_cuerpo(*estado, *e);
      return std::holds_alternative<Respuesta>(revision) ? std::get<Respuesta>(std::move(revision))
                                                         : despachar_pedido(*estado, *e, std::get<0>(revision));
    });
    co_return de_etapa(*e, std::move(r));
  }

  // 6.
  auto revision = co_await ejecucion::en_bloqueo(*bloqueo, [&] { return revisar_y_registrar(*estado, *e, inicio); });
  if (!revision) co_return fallida(*e, std::move(revision).error());
  if (auto* r = std::get_if<Respuesta>(&*revision)) co_return Hecha{std::move(*r), true};
  const auto firmante = std::get<0>(std::move(*revision));

  // 7. Past the small limit a body of the large class waits for a place.
  const auto limite = acceso_http::limite_de_cuerpo(firmante.has_value(), e->ip_cliente, e->cabeceras);
  std::optional<CuposCuerpo::Cupo> cupo;
  std::optional<Umbral> umbral;
  if (limite > acceso_http::LIMITE_CUERPO_CHICO) {
    std::optional<std::int64_t> aparato;
    if (firmante) aparato = firmante->id;
    umbral = Umbral{acceso_http::LIMITE_CUERPO_CHICO,
                    [aparato, plazo = pedido.plazo_lectura, &cupo] { return tomar_cupo(aparato, plazo, &cupo); }};
  }
  auto leer = leer_cuerpo(pedido, limite, std::move(umbral));
  auto cuerpo = co_await std::move(leer);
  if (!cuerpo) co_return Hecha{respuesta_texto(413, "413 Request Entity Too Large")};
  e->cuerpo = std::move(*cuerpo);

  // 8.
  auto r = co_await en_bloqueo_y_registrar(*bloqueo, *estado, *e, inicio,
                                           [&] { return despachar_pedido(*estado, *e, firmante); });
  // The place is let go with the memory it stood for.
  e->cuerpo = std::string();
  co_return de_etapa(*e, std::move(r));
}

}  // namespace

asio::awaitable<Respuesta> atender_pedido(Pedido& pedido, std::shared_ptr<const main::EstadoServidor> estado,
                                          ejecucion::PoolBloqueo* bloqueo) {
  // 1. to 4.
  const auto inicio = reloj::now();
  PedidoEntrante e;
  e.metodo = pedido.metodo;
  partir_objetivo(pedido.objetivo, e);
  e.ruta = decodificar_por_ciento(e.ruta_cruda);
  e.cabeceras = std::move(pedido.cabeceras);
  e.ip_cliente = pedido.cliente.address().to_string();
  e.puerta = pedido.puerta;
  e.cliente_se_fue = pedido.cliente_se_fue;

  Hecha hecha;
  if (oculto_en_puerta_principal(e.puerta, e.metodo, e.ruta, e.ip_cliente, e.cabeceras)) {
    auto r = co_await en_bloqueo_y_registrar(*bloqueo, *estado, e, inicio,
                                             [&] { return responder_no_encontrado(*estado, e.ruta); });
    hecha = de_etapa(e, std::move(r));
  } else {
    e.etiqueta = clasificar_ruta(e.metodo, e.ruta);
    // 5. to 8.
    if (es_subida_de_respaldo(e.etiqueta, e.metodo)) {
      auto subida = atender_subida(pedido, estado, bloqueo, &e, inicio);
      hecha = co_await std::move(subida);
    } else {
      auto comun = atender_comun(pedido, estado, bloqueo, &e, inicio);
      hecha = co_await std::move(comun);
    }
  }

  // 9. An answer made on the request's own task gets its row from a short
  // stage on the pool; a failed row is only a lost row.
  if (!hecha.registrada) {
    const std::uint16_t codigo = hecha.respuesta.estado;
    auto escrito = co_await ejecucion::en_bloqueo(*bloqueo, [&] { registrar(*estado, e, inicio, codigo); });
    (void)escrito;
  }
  poner_cabeceras_seguridad(hecha.respuesta);
  co_return std::move(hecha.respuesta);
}

Manejador manejador_de_pedidos(std::shared_ptr<const main::EstadoServidor> estado, ejecucion::PoolBloqueo& bloqueo) {
  return [estado = std::move(estado), bloqueo = &bloqueo](Pedido& pedido) {
    return atender_pedido(pedido, estado, bloqueo);
  };
}

}  // namespace servidor::app
