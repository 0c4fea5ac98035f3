// The phone reachability test: a phone opens a one-time address and the
// server records that it arrived.
//
// Only the arrival exists so far, and no test can be registered yet: every
// arrival answers no_vale until the test registry lands with the phone-test
// screens.
#pragma once

#include <string_view>

namespace redes::probar_celular {

enum class ResultadoLlegada {
  Llego,     // first arrival, recorded now
  YaLlego,   // already recorded from this same address
  EsLaPc,    // the page was opened on this PC; nothing recorded
  NoVale,    // no live test with that nonce, or it arrived from another address
};

// The word the phone's page shows: "llego", "ya_llego", "es_la_pc", "no_vale".
std::string_view palabra(ResultadoLlegada resultado);

// The arrival of the phone whose address text is `ip` with `nonce`.
ResultadoLlegada anotar_llegada(std::string_view nonce, std::string_view ip);

}  // namespace redes::probar_celular
