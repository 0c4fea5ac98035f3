/*
 * Gathers a request body piece by piece into one string, checking the hard limit before the
 * threshold and both before a piece is kept. The threshold is awaited at most once, either for the
 * declared length or for the first piece that takes the total past it.
 */
#include "servidor/app/pedido.h"

namespace servidor::app {

boost::asio::awaitable<puro::Resultado<std::string, FallaCuerpo>> leer_cuerpo(Pedido& pedido, std::uint64_t limite,
                                                                               std::optional<Umbral> umbral) {
  const auto declarado = pedido.largo_declarado;
  if (declarado && *declarado > limite) co_return puro::falla(FallaCuerpo::Excede);
  auto lo_pasa = [&](std::uint64_t bytes) -> bool { return umbral && bytes > umbral->bytes; };
  std::string todo;
  if (declarado && lo_pasa(*declarado)) {
    auto paso = umbral->pasar();
    if (!co_await std::move(paso)) co_return puro::falla(FallaCuerpo::SinLugar);
    // An empty `umbral` makes lo_pasa false from here on, which keeps `pasar` from being awaited
    // again in the loop.
    umbral.reset();
  }
  // Reserving after the limit check bounds the memory that a declared length can claim to
  // `limite`.
  if (declarado) todo.reserve(*declarado);
  while (true) {
    auto leer = pedido.cuerpo->siguiente();
    auto trozo = co_await std::move(leer);
    if (!trozo) co_return puro::falla(FallaCuerpo::Cortado);
    if (!*trozo) break;
    // The total includes the new piece before it is appended: with a limit of 10, 8 bytes held and
    // 3 arriving give 11, and the read stops with 8 in memory.
    const std::uint64_t total = todo.size() + (*trozo)->size();
    if (total > limite) co_return puro::falla(FallaCuerpo::Excede);
    if (lo_pasa(total)) {
      auto paso = umbral->pasar();
      if (!co_await std::move(paso)) co_return puro::falla(FallaCuerpo::SinLugar);
      umbral.reset();
    }
    todo += **trozo;
  }
  co_return todo;
}

}  // namespace servidor::app
