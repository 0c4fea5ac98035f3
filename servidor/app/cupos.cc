#include "servidor/app/cupos.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <vector>

namespace servidor::app {

namespace asio = boost::asio;

// A request waiting for a place, on its task's executor, where its timer
// runs and where a grant cancels it.
struct CuposCuerpo::Espera {
  Espera(const asio::any_io_executor& ex, std::optional<std::int64_t> a) : reloj(ex), aparato(a) {}
  asio::steady_timer reloj;
  const std::optional<std::int64_t> aparato;
  bool concedido = false;  // under the places' lock
};

CuposCuerpo::Cupo::~Cupo() {
  if (cupos_) cupos_->soltar(aparato_);
}

bool CuposCuerpo::libre(const std::optional<std::int64_t>& aparato) const {
  return ocupados_ < total_ && (!aparato || !aparatos_.contains(*aparato));
}

void CuposCuerpo::ocupar(const std::optional<std::int64_t>& aparato) {
  ++ocupados_;
  if (aparato) aparatos_.insert(*aparato);
}

// Places are granted as soon as they free up, so a waiting request is
// always held back by its device or by the total: a new one that finds its
// place free passes no one.
void CuposCuerpo::soltar(const std::optional<std::int64_t>& aparato) {
  std::vector<std::shared_ptr<Espera>> concedidas;
  {
    std::lock_guard lock(m_);
    --ocupados_;
    if (aparato) aparatos_.erase(*aparato);
    for (auto it = cola_.begin(); it != cola_.end() && ocupados_ < total_;) {
      if (!libre((*it)->aparato)) {
        ++it;
        continue;
      }
      ocupar((*it)->aparato);
      (*it)->concedido = true;
      concedidas.push_back(std::move(*it));
      it = cola_.erase(it);
    }
  }
  for (auto& e : concedidas) asio::post(e->reloj.get_executor(), [e] { e->reloj.cancel(); });
}

asio::awaitable<std::optional<CuposCuerpo::Cupo>> CuposCuerpo::tomar(std::optional<std::int64_t> aparato,
                                                                    std::chrono::milliseconds plazo) {
  auto espera = std::make_shared<Espera>(co_await asio::this_coro::executor, aparato);
  espera->reloj.expires_after(plazo);
  {
    std::lock_guard lock(m_);
    if (libre(aparato)) {
      ocupar(aparato);
      co_return Cupo(this, aparato);
    }
    cola_.push_back(espera);
  }
  // Ends when the time is up or when a grant cancels it.
  co_await espera->reloj.async_wait(asio::as_tuple(asio::use_awaitable));
  std::lock_guard lock(m_);
  if (espera->concedido) co_return Cupo(this, aparato);
  cola_.erase(std::find(cola_.begin(), cola_.end(), espera));
  co_return std::nullopt;
}

std::size_t CuposCuerpo::ocupados() const {
  std::lock_guard lock(m_);
  return ocupados_;
}

CuposCuerpo& cupos_de_cuerpo() {
  // Never destroyed: a request may let its place go while the process ends.
  static CuposCuerpo* c = new CuposCuerpo;
  return *c;
}

}  // namespace servidor::app
