// The internal failures answered as the 500 page, which never shows them:
// one line each in pos.log with the request's method, its route's label and
// the failure's text (never a body, a token or a password). At most
// kFallasPorMinuto lines a minute, so that a failing disk cannot fill the
// log; the next line written says how many were left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "servidor/app/pedido_entrante.h"
#include "servidor/app/respuesta.h"

namespace servidor::app {

inline constexpr int kFallasPorMinuto = 20;

// What a write that met a full disk answers on the API's routes, so that the
// screens tell the person what to do instead of an internal error.
inline constexpr std::string_view kSinEspacio =
    "La computadora del local se quedó sin espacio en el disco: liberá espacio para seguir guardando.";

// How many records a window of time lets through.
class TopeDeRegistros {
 public:
  using Reloj = std::chrono::steady_clock;
  TopeDeRegistros(int por_ventana, Reloj::duration ventana) : por_ventana_(por_ventana), ventana_(ventana) {}

  // None when the record at `ahora` is left out; otherwise how many were
  // left out since the last one let through.
  std::optional<std::int64_t> admitir(Reloj::time_point ahora);

 private:
  std::mutex m_;
  const int por_ventana_;
  const Reloj::duration ventana_;
  std::optional<Reloj::time_point> inicio_;
  int usados_ = 0;
  std::int64_t omitidos_ = 0;
};

// Logs the failure the request's handler noted (nucleo::tomar_falla_interna)
// when the answer is a 500; any other answer only drops the note.
void anotar_falla_del_pedido(const PedidoEntrante& pedido, const Respuesta& respuesta);

// 500 {"error": kSinEspacio} for an "/api/" request whose failure met a full
// disk (nucleo::tomar_disco_lleno); a single line a minute tells of it in
// pos.log, whose reserved room takes it, with how many more failures there
// were. None for any other request, whose 500 stays as it is.
std::optional<Respuesta> responder_disco_lleno(const PedidoEntrante& pedido, const Respuesta& respuesta);

// The line "500 en {metodo} {etiqueta}: {falla}" ("?" for an empty label),
// within the same bound: for the 500s answered outside the dispatch (a
// stage of a request that failed, an exception that left the handler).
void anotar_500(std::string_view metodo, std::string_view etiqueta, std::string falla);

}  // namespace servidor::app
