// What a route handler returns to the dispatch. This is the one type of
// that answer: the dispatch layer adds its other kinds (redirects, files,
// pages...) to `forma` here rather than defining a second type.
#pragma once

#include <string>
#include <variant>

#include "nucleo/valor_respuesta.h"

namespace nucleo {

struct RespuestaApi {
  // A JSON answer: the dispatch writes `cuerpo` with serializar_json.
  struct Json {
    int estado;
    ValorRespuesta cuerpo;
    friend bool operator==(const Json&, const Json&) = default;
  };
  // An answer whose bytes are ready: sent as they are.
  struct Hecha {
    int estado;
    std::string tipo_contenido;
    std::string cuerpo;
    friend bool operator==(const Hecha&, const Hecha&) = default;
  };

  std::variant<Json, Hecha> forma;

  static RespuestaApi json(int estado, ValorRespuesta cuerpo) { return {Json{estado, std::move(cuerpo)}}; }
  static RespuestaApi hecha(int estado, std::string tipo_contenido, std::string cuerpo) {
    return {Hecha{estado, std::move(tipo_contenido), std::move(cuerpo)}};
  }

  int estado() const;
  const Json* si_json() const { return std::get_if<Json>(&forma); }
  const Hecha* si_hecha() const { return std::get_if<Hecha>(&forma); }

  friend bool operator==(const RespuestaApi&, const RespuestaApi&) = default;
};

}  // namespace nucleo
