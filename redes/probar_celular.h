// The phone reachability test. The administration page registers a test
// and shows its one-time address as a QR code; a phone on the restaurant's
// Wi-Fi opens it and the server records the arrival; the page polls the
// test's state and, when no phone arrives, asks for an explanation built
// from the firewall checker's answers.
//
// At most one test exists at a time and it lives 300 s from its creation
// (exactly 300 s still counts). Nothing removes a dead test in the
// background: each arrival and each state query removes those that died.
// Nothing is stored on disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/azar.h"
#include "acceso/reloj.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "redes/esta_pc.h"
#include "redes/firewall/probador.h"

namespace redes::probar_celular {

inline constexpr std::chrono::seconds kVida{300};

enum class ResultadoLlegada {
  Llego,     // first arrival, recorded now
  YaLlego,   // already recorded from this same address
  EsLaPc,    // the page was opened on this PC; nothing recorded
  NoVale,    // no live test with that nonce, or it arrived from another address
};

// The word the phone's page shows: "llego", "ya_llego", "es_la_pc", "no_vale".
std::string_view palabra(ResultadoLlegada resultado);

struct Llegada {
  std::string ip;    // the phone's address as the connection gave it
  std::string hora;  // Paraguay's "HH:MM" at the arrival
  friend bool operator==(const Llegada&, const Llegada&) = default;
};

struct EstadoPrueba {
  std::optional<Llegada> llegada;
  std::int64_t transcurridos = 0;  // whole seconds since the test was created
  std::int64_t vence_en = 0;       // whole seconds left of the 300, never below 0
  friend bool operator==(const EstadoPrueba&, const EstadoPrueba&) = default;
};

// The tests behind one mutex. The clocks and the address test are given so
// that tests of the registry neither wait nor depend on this PC's addresses.
class RegistroPruebas {
 public:
  explicit RegistroPruebas(std::shared_ptr<const acceso::reloj::Monotono> reloj = acceso::reloj::del_sistema(),
                           const puro::tiempo::Reloj& hora = puro::tiempo::reloj_sistema(),
                           std::function<bool(std::string_view)> es_de_esta_pc = es_direccion_de_esta_pc);

  // Ends every earlier test and starts this one; answers the nonce.
  std::string registrar(std::string nonce);
  // `ip` is the requesting device's address (its peer address, never a
  // header). The address test runs outside the lock; the test is looked up
  // again after it, so a registration or an arrival meanwhile wins.
  ResultadoLlegada anotar_llegada(std::string_view nonce, std::string_view ip);
  // The live test's state; none when there is no such live test.
  std::optional<EstadoPrueba> consultar(std::string_view nonce);

 private:
  struct Prueba {
    acceso::reloj::Instante creada;
    std::optional<Llegada> llegada;
  };
  void purgar(acceso::reloj::Instante ahora);  // REQUIRES: m_ held

  std::shared_ptr<const acceso::reloj::Monotono> reloj_;
  const puro::tiempo::Reloj& hora_;
  std::function<bool(std::string_view)> es_de_esta_pc_;
  std::mutex m_;
  std::map<std::string, Prueba, std::less<>> pruebas_;
};

// The process's registry, made on first use and never destroyed.
RegistroPruebas& pruebas_en_curso();

// 16 random bytes of the system's generator as 22 base64url characters.
puro::Resultado<std::string, acceso::azar::SinAzar> nuevo_nonce();

// The operations on the process's registry.
std::string registrar_prueba(std::string nonce);
ResultadoLlegada anotar_llegada(std::string_view nonce, std::string_view ip);
std::optional<EstadoPrueba> consultar_prueba(std::string_view nonce);

// {"estado": "esperando" | "llego", "llego": null | {"hora", "ip"},
//  "transcurridos", "vence_en"}.
nucleo::ValorRespuesta estado_a_json(const EstadoPrueba& estado);

// Paraguay's current "HH:MM", or "--:--" when it cannot be told.
std::string hora_de_llegada(const puro::tiempo::Reloj& reloj = puro::tiempo::reloj_sistema());

// What the page shows when no phone arrived.
struct Explicacion {
  std::string caso;  // "llego", "regla_ausente", "bloqueo_ajeno", "lista", "sin_comprobar"
  std::string titular;
  std::string detalle;
  std::vector<std::string> pasos;
  std::vector<std::string> nombres;  // firewall rules
  std::string rotulo;                // the heading over `nombres`
  std::vector<std::string> posibilidades;
  std::string nota;
  bool reparar = false;              // the page offers the rule's repair
  friend bool operator==(const Explicacion&, const Explicacion&) = default;
};

// The diagnosis from the arrival and the checker's three answers: the
// connected networks (none: the query failed), the blocking rules (none:
// the scan failed) and the own rule.
Explicacion diagnosticar(bool llego, const std::optional<std::vector<firewall::RedConectada>>& redes,
                         const std::optional<std::vector<std::string>>& bloqueantes, firewall::EstadoRegla regla);

nucleo::ValorRespuesta explicacion_a_json(const Explicacion& e);

// Asks the checker for the networks, then for the rules that block the
// port (given the networks' categories, or none when that query failed),
// then for the own rule, and diagnoses. Blocks for seconds; never fails.
nucleo::ValorRespuesta explicar_prueba(firewall::ProbadorFirewall& probador, bool llego);

}  // namespace redes::probar_celular
