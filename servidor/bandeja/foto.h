// What the tray knows of the server at one moment: the view it reads the
// server through, the snapshot taken from it at every tick, menu opening and
// action, and what the snapshot shows (the tooltip, the notices and when a
// change of state is worth a notice).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "servidor/bandeja/windows/icono.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::bandeja {

// The server as the tray reads it. Every answer is read afresh; a query that
// fails reads as its empty answer.
class EstadoParaBandeja {
 public:
  virtual ~EstadoParaBandeja() = default;
  virtual bool en_recuperacion() const = 0;
  virtual std::optional<std::string> ip_local() const = 0;
  // The address the printed QR codes were made from; none in recovery mode.
  virtual std::optional<std::string> origen_qr() const = 0;
  virtual std::uint16_t puerto() const = 0;
};

using SondaIp = std::function<std::optional<std::string>()>;

// The view over the application state: the start-up problem, the LAN probe
// (the machine's own unless given), the settings row of the business
// database (one connection per read) and the main port.
std::shared_ptr<EstadoParaBandeja> vista_del_servidor(std::shared_ptr<const main::EstadoServidor> estado,
                                                      SondaIp sonda = {});

struct FotoBandeja {
  std::string host_qr;  // empty without a stored address or without a host in it
  std::optional<std::string> ip_local;
  std::uint16_t puerto = 0;
  bool en_recuperacion = false;
  bool red_ok = true;
  bool cerrando = false;
};

// Reads the view in the order the settings, the LAN address, the problem,
// the port. `cerrando` is the exit controller's, read by the caller.
FotoBandeja foto_de(const EstadoParaBandeja& estado, bool cerrando);

using ClaveEstado = windows::ClaveEstado;

// "recuperacion", else "red" (with the LAN address seen), else "operativo".
ClaveEstado clave_de(const FotoBandeja& foto);

// "{ip_local}:{puerto}", or "localhost:{puerto} (no se detectó la red)".
std::string direccion_del_servidor(const FotoBandeja& foto);

// The menu's first line: "Velmora · Cerrando", "Velmora ⚠ En recuperación",
// "Velmora ⚠ Problema de red" or "Velmora ● Operativo".
std::string linea_de_estado(const FotoBandeja& foto);

// The tooltip, at most 127 characters.
std::string texto_tooltip(const FotoBandeja& foto);

struct AvisoEstado {
  std::string titulo;
  std::string texto;
  bool advertencia = false;  // all but "operativo"
};
AvisoEstado aviso_de_estado(const FotoBandeja& foto);

using Candidato = std::pair<ClaveEstado, std::chrono::steady_clock::duration>;

struct Anuncio {
  std::optional<ClaveEstado> anunciado;
  std::optional<Candidato> candidato;
  bool avisar = false;
};

// A state is announced once it has held for 10 whole seconds; a server that
// starts well announces nothing. `ahora` counts from the icon's start.
Anuncio avanzar_anuncio(const std::optional<ClaveEstado>& anunciado, const std::optional<Candidato>& candidato,
                        const ClaveEstado& actual, std::chrono::steady_clock::duration ahora);

bool hay_que_anunciar(const std::optional<ClaveEstado>& anterior, const ClaveEstado& nuevo);

}  // namespace servidor::bandeja
