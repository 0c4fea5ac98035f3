// The Windows Network List Manager calls that list the connected networks
// with their categories, one method per COM call. The objects are the
// layer's own handles; each one fetched is released by the caller.
//
// Linux has no Network List Manager: COM does not start and the manager
// cannot be created. Tests script a simulation that notes every call.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/diario.h"

namespace plataforma::redes {

using Objeto = std::uintptr_t;

// HRESULTs the callers tell apart.
inline constexpr std::int32_t kS_OK = 0;
inline constexpr std::int32_t kS_FALSE = 1;
inline constexpr std::int32_t kE_NOTIMPL = static_cast<std::int32_t>(0x80004001u);

// INetwork::GetName: failed, or the string (none for a null BSTR, which the
// layer frees with SysFreeString).
struct LecturaNombre {
  bool leido = false;
  std::optional<std::u16string> texto;
};

class ApiRedes {
 public:
  virtual ~ApiRedes() = default;

  // CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) on the calling thread.
  virtual std::int32_t iniciar_com() = 0;
  virtual void terminar_com() = 0;  // CoUninitialize
  // CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL,
  // IID_INetworkListManager); none when it fails or gives a null interface.
  virtual std::optional<Objeto> crear_administrador() = 0;
  // INetworkListManager::GetNetworks(NLM_ENUM_NETWORK_CONNECTED); none when
  // it fails or gives a null enumerator.
  virtual std::optional<Objeto> enumerar_conectadas(Objeto administrador) = 0;
  // IEnumNetworks::Next asking for one network; none when it does not answer
  // S_OK or fetched none.
  virtual std::optional<Objeto> siguiente(Objeto enumerador) = 0;
  virtual LecturaNombre nombre(Objeto red) = 0;                   // INetwork::GetName
  virtual std::optional<std::int32_t> categoria(Objeto red) = 0;  // INetwork::GetCategory
  virtual void liberar(Objeto objeto) = 0;                         // IUnknown::Release
};

// This machine's. Never destroyed; safe from any thread.
ApiRedes& sistema();

// Networks a test writes down. Every call is noted in `diario`: "iniciar_com",
// "terminar_com", "crear", "enumerar {manager}", "siguiente {enumerator}",
// "nombre {network}", "categoria {network}", "liberar {object}". The manager
// is object 1, the enumerator 2, the networks 3, 4, ... in order.
class RedesSimuladas final : public ApiRedes {
 public:
  struct RedSimulada {
    std::optional<std::optional<std::u16string>> nombre;  // none: GetName fails; inner none: a null string
    std::optional<std::int32_t> categoria;             // none: GetCategory fails
  };
  std::int32_t resultado_com = kS_OK;
  bool crea = true;
  bool enumera = true;
  std::vector<RedSimulada> redes;
  std::optional<std::size_t> falla_siguiente_en;  // Next fails when asked for this network (from 0)
  diario::Diario diario;
  std::thread::id hilo_com;  // the thread that last started COM

  std::int32_t iniciar_com() override;
  void terminar_com() override;
  std::optional<Objeto> crear_administrador() override;
  std::optional<Objeto> enumerar_conectadas(Objeto administrador) override;
  std::optional<Objeto> siguiente(Objeto enumerador) override;
  LecturaNombre nombre(Objeto red) override;
  std::optional<std::int32_t> categoria(Objeto red) override;
  void liberar(Objeto objeto) override;

  // Objects handed out and not released yet.
  std::size_t sin_liberar() const;

 private:
  mutable std::mutex m_;
  std::set<Objeto> vivos_;
  std::size_t entregadas_ = 0;
};

}  // namespace plataforma::redes
