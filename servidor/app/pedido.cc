#include "servidor/app/pedido.h"

namespace servidor::app {

boost::asio::awaitable<puro::Resultado<std::string, FallaCuerpo>> leer_cuerpo(Pedido& pedido,
                                                                               std::uint64_t limite) {
  if (pedido.largo_declarado && *pedido.largo_declarado > limite) co_return puro::falla(FallaCuerpo::Excede);
  std::string todo;
  while (true) {
    auto trozo = co_await pedido.cuerpo->siguiente();
    if (!trozo) co_return puro::falla(FallaCuerpo::Cortado);
    if (!*trozo) break;
    if (todo.size() + (*trozo)->size() > limite) co_return puro::falla(FallaCuerpo::Excede);
    todo += **trozo;
  }
  co_return todo;
}

}  // namespace servidor::app
