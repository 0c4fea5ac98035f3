// What a route handler returns to the dispatch. This is the one type of
// that answer: every kind a handler may give is a variant of `forma` here.
// The dispatch turns it into the HTTP answer (statuses outside 100 to 999,
// header texts that are not valid, values JSON cannot carry: all settled
// there, not by the handler).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/respuesta_http.h"
#include "nucleo/valor_respuesta.h"

namespace nucleo {

// Extra headers of a text or file answer, applied in order.
using CabecerasExtra = std::vector<std::pair<std::string, std::string>>;

struct RespuestaApi {
  // The handler does not answer this request: the dispatch answers not found.
  struct SinRespuesta {
    friend bool operator==(const SinRespuesta&, const SinRespuesta&) = default;
  };
  // A JSON answer: the dispatch writes `cuerpo` with serializar_json.
  struct Json {
    int estado;
    ValorRespuesta cuerpo;
    friend bool operator==(const Json&, const Json&) = default;
  };
  // A page: the template rendered with the context's (name, value) pairs.
  struct Plantilla {
    std::string nombre;
    std::vector<std::pair<std::string, ValorRespuesta>> contexto;
    int estado = 200;
    friend bool operator==(const Plantilla&, const Plantilla&) = default;
  };
  // Bytes that are ready: sent as they are, with their type and headers.
  struct Texto {
    int estado;
    std::string tipo_contenido;
    std::string cuerpo;
    CabecerasExtra cabeceras;
    friend bool operator==(const Texto&, const Texto&) = default;
  };
  // A finished HTTP answer (the refusals of the access checks).
  struct Preparada {
    Respuesta respuesta;
  };
  // A file streamed as the body. The guard (any object, or none) is let go
  // when the transfer ends or is dropped, or at once when the file cannot
  // be opened: handlers tie the removal of a temporary file to it.
  struct Archivo {
    std::string tipo_contenido;
    std::filesystem::path ruta;
    CabecerasExtra cabeceras;
    std::shared_ptr<void> guardia;
    int estado = 200;
  };

  std::variant<SinRespuesta, Json, Plantilla, Texto, Preparada, Archivo> forma;

  static RespuestaApi sin_respuesta() { return {SinRespuesta{}}; }
  static RespuestaApi json(int estado, ValorRespuesta cuerpo) { return {Json{estado, std::move(cuerpo)}}; }
  static RespuestaApi plantilla(std::string nombre, std::vector<std::pair<std::string, ValorRespuesta>> contexto,
                                int estado = 200) {
    return {Plantilla{std::move(nombre), std::move(contexto), estado}};
  }
  static RespuestaApi texto(int estado, std::string tipo_contenido, std::string cuerpo, CabecerasExtra cabeceras = {}) {
    return {Texto{estado, std::move(tipo_contenido), std::move(cuerpo), std::move(cabeceras)}};
  }
  static RespuestaApi preparada(Respuesta respuesta) { return {Preparada{std::move(respuesta)}}; }
  static RespuestaApi archivo(int estado, std::string tipo_contenido, std::filesystem::path ruta,
                              CabecerasExtra cabeceras = {}, std::shared_ptr<void> guardia = nullptr) {
    return {Archivo{std::move(tipo_contenido), std::move(ruta), std::move(cabeceras), std::move(guardia), estado}};
  }

  // The status the answer asks for (a finished answer's own); 0 for none.
  int estado() const;
  bool responde() const { return !std::holds_alternative<SinRespuesta>(forma); }
  const Json* si_json() const { return std::get_if<Json>(&forma); }
  const Texto* si_texto() const { return std::get_if<Texto>(&forma); }
  const Plantilla* si_plantilla() const { return std::get_if<Plantilla>(&forma); }
  const Preparada* si_preparada() const { return std::get_if<Preparada>(&forma); }
  const Archivo* si_archivo() const { return std::get_if<Archivo>(&forma); }
};

inline int RespuestaApi::estado() const {
  return std::visit(
      [](const auto& f) -> int {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, SinRespuesta>) return 0;
        else if constexpr (std::is_same_v<F, Preparada>) return f.respuesta.estado;
        else return f.estado;
      },
      forma);
}

}  // namespace nucleo
