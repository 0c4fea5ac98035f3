// The request middleware: every request of every listener, whatever its
// method and path, goes through atender_pedido, which owns its whole life.
// It decodes the path, hides the staff routes on the main door when a staff
// door exists, classifies the request, runs the early checks and the
// dispatch on the pool for blocking work with the body read under its limit
// in between (or streams an uploaded backup copy to a temporary file while
// hashing it), and gives every answer the security headers and one row of
// the response metrics.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "servidor/acceso_http/firma.h"
#include "servidor/app/pedido.h"
#include "servidor/app/pedido_entrante.h"
#include "servidor/bandeja/ventana.h"
#include "servidor/ejecucion.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::app {

// The cap of a backup upload in the large body class; in the small one it
// is the small body limit.
inline constexpr std::uint64_t TOPE_SUBIDA_GRANDE = 1073741824;

// "%" and two hexadecimal digits become that byte; any other "%" and every
// other byte are copied; the bytes are then read as UTF-8, each ill-formed
// part becoming U+FFFD.
std::string decodificar_por_ciento(std::string_view ruta);

// On the main door of a system with a staff door, a staff route asked by
// anything but this PC is answered as not found.
bool oculto_en_puerta_principal(std::optional<Puerta> puerta, std::string_view metodo, std::string_view ruta,
                                std::string_view ip, const Cabeceras& cabeceras);

// The label is the route row of "/api/admin/backup/restaurar" and the
// method POST.
bool es_subida_de_respaldo(const EtiquetaRuta& etiqueta, std::string_view metodo);

// One backup upload: it counts among the copies in progress until the
// request ends, and among the uploads still being received until the
// restore proper starts (or the request ends first). Each unit is let go
// once; dropping the guard lets go whatever it still holds.
class GuardiaSubida {
 public:
  GuardiaSubida(const GuardiaSubida&) = delete;
  GuardiaSubida& operator=(const GuardiaSubida&) = delete;
  ~GuardiaSubida();

 private:
  GuardiaSubida() = default;
  friend std::shared_ptr<GuardiaSubida> empezar_subida();
  friend void soltar_subida(GuardiaSubida& guardia);
  void soltar_copia();

  std::mutex candado_;
  bool copia_ = true;                 // one CopiasEnCurso, under candado_
  std::atomic<bool> subida_{true};    // one SubidasEnCurso
};

// Adds one upload and, under the uploads' lock, one copy in progress.
std::shared_ptr<GuardiaSubida> empezar_subida();
// Lets go of the guard's upload unit, if it still holds it.
void soltar_subida(GuardiaSubida& guardia);

// The uploads still being received and the copies in progress, read in the
// order the guards take them (for the tray's exit check).
bandeja::CuentasDeCopias contar_copias_y_subidas();

// The blocking stage of an upload once its body is in: the signature check
// with the body's digest, the role ["admin"], then the restore proper (the
// upload unit let go as it starts) with the uploaded file, or none when the
// form held no file part.
Respuesta restaurar_subida(const main::EstadoServidor& estado, PedidoEntrante& pedido,
                           const std::optional<acceso_http::AparatoFirmante>& firmante, GuardiaSubida& guardia,
                           std::string_view resumen, const std::optional<std::filesystem::path>& archivo);

// The middleware. Never fails: every failure is an answer.
boost::asio::awaitable<Respuesta> atender_pedido(Pedido& pedido, std::shared_ptr<const main::EstadoServidor> estado,
                                                 ejecucion::PoolBloqueo* bloqueo);

// The listeners' request handler: atender_pedido over the state and the pool.
Manejador manejador_de_pedidos(std::shared_ptr<const main::EstadoServidor> estado, ejecucion::PoolBloqueo& bloqueo);

}  // namespace servidor::app
