/*
 * Turns the failures that handlers noted in nucleo into bounded log lines and, for a full disk,
 * into a clearer API answer. responder_disco_lleno takes the noted text when it answers, so it has
 * to run before anotar_falla_del_pedido, which would otherwise consume it; in that order the same
 * failure is not logged twice.
 */
#include "servidor/app/fallas.h"

#include <string>

#include "nucleo/disco_lleno.h"
#include "nucleo/respuesta_error.h"
#include "servidor/app/respuestas.h"
#include "transversal/log.h"

namespace servidor::app {
namespace {

// Enough of SQLite's text and of any other failure's; the rest is cut.
constexpr std::size_t kLargoDelTexto = 600;

// Never deleted, so a request still ending during shutdown finds it alive.
TopeDeRegistros& tope() {
  static auto* t = new TopeDeRegistros(kFallasPorMinuto, std::chrono::minutes(1));
  return *t;
}

// The line for a full disk has a limit of its own and takes no place from the other failures.
TopeDeRegistros& tope_del_disco() {
  static auto* t = new TopeDeRegistros(1, std::chrono::minutes(1));
  return *t;
}

}  // namespace

std::optional<std::int64_t> TopeDeRegistros::admitir(Reloj::time_point ahora) {
  std::lock_guard l(m_);
  if (!inicio_ || ahora - *inicio_ >= ventana_) {
    inicio_ = ahora;
    usados_ = 0;
  }
  // omitidos_ outlives the window: with a limit of 20, 25 failures in one window log 20, and the
  // next one admitted returns 5.
  if (usados_ >= por_ventana_) {
    ++omitidos_;
    return std::nullopt;
  }
  ++usados_;
  return std::exchange(omitidos_, 0);
}

void anotar_falla_del_pedido(const PedidoEntrante& pedido, const Respuesta& respuesta) {
  // Taken before the status is looked at, so a leftover note cannot be blamed on a later request.
  std::optional<std::string> falla = nucleo::tomar_falla_interna();
  if (respuesta.estado != 500 || !falla) return;
  anotar_500(pedido.metodo, pedido.etiqueta.texto, std::move(*falla));
}

std::optional<Respuesta> responder_disco_lleno(const PedidoEntrante& pedido, const Respuesta& respuesta) {
  const bool lleno = nucleo::tomar_disco_lleno();
  if (respuesta.estado != 500 || !lleno || !pedido.ruta.starts_with("/api/")) return std::nullopt;
  std::optional<std::string> falla = nucleo::tomar_falla_interna();
  // Only the log line is limited; the answer below goes out either way.
  if (const auto omitidas = tope_del_disco().admitir(TopeDeRegistros::Reloj::now())) {
    std::string texto = falla.value_or("");
    if (texto.size() > kLargoDelTexto) texto.resize(kLargoDelTexto);
    std::string linea = "El disco está lleno: " + pedido.metodo + " " +
                        std::string(pedido.etiqueta.texto.empty() ? std::string_view("?") : pedido.etiqueta.texto) +
                        " no pudo guardar (" + texto + ")";
    if (*omitidas > 0) linea += "; antes, " + std::to_string(*omitidas) + " falla(s) más por el disco lleno";
    transversal::log_error("servidor", linea);
  }
  return respuesta_error_json(500, std::string(kSinEspacio));
}

void anotar_500(std::string_view metodo, std::string_view etiqueta, std::string falla) {
  const auto omitidas = tope().admitir(TopeDeRegistros::Reloj::now());
  // A count of 0 is still an admission; only an empty optional drops the line.
  if (!omitidas) return;
  if (falla.size() > kLargoDelTexto) falla.resize(kLargoDelTexto);
  std::string linea = "500 en " + std::string(metodo) + " " +
                      std::string(etiqueta.empty() ? std::string_view("?") : etiqueta) + ": " + falla;
  if (*omitidas > 0) linea += " (antes, " + std::to_string(*omitidas) + " falla(s) más sin anotar)";
  transversal::log_error("servidor", linea);
}

}  // namespace servidor::app
