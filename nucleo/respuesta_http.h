// The HTTP answer every part of the system builds and the listeners send:
// status, headers and a body of bytes or of a streamed file. It lives below
// the route handlers so that a handler can hand back a finished one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "puro/resultado.h"

namespace nucleo {

// Header names compared without regard to ASCII case.
bool mismo_nombre(std::string_view a, std::string_view b);

// A header name is an HTTP token; a value holds no control character but
// tab (and no DEL).
bool es_nombre_de_cabecera(std::string_view nombre);
bool es_valor_de_cabecera(std::string_view valor);
// Tab and visible ASCII only: what a request header must be made of for the
// system to read it as text.
bool es_ascii_visible(std::string_view valor);

// An ordered multimap of headers with case-insensitive names. Names and
// values are kept as given; the listeners drop, when sending, any entry that
// is not a valid header (a name that is not a token, a value with a line
// break or another control character than tab).
class Cabeceras {
 public:
  using Par = std::pair<std::string, std::string>;

  // Replaces every earlier value of that name; the new one goes last.
  void poner(std::string_view nombre, std::string_view valor);
  // Adds one more value, keeping the earlier ones.
  void agregar(std::string_view nombre, std::string_view valor);
  void quitar(std::string_view nombre);

  bool tiene(std::string_view nombre) const;
  // The first value of that name.
  std::optional<std::string_view> valor(std::string_view nombre) const;
  std::vector<std::string_view> valores(std::string_view nombre) const;

  const std::vector<Par>& pares() const { return pares_; }

 private:
  std::vector<Par> pares_;
};

// A file sent as the body while it is read, one frame of at most 256 KiB at a
// time. The finish guard (any object, or none) is let go when the file has
// been read to its end or the body is dropped, whichever comes first.
class CuerpoDeArchivo {
 public:
  static constexpr std::size_t kTrozo = 262144;

  // Takes ownership of an open file descriptor.
  CuerpoDeArchivo(int descriptor, std::shared_ptr<void> guardia);
  static puro::Resultado<CuerpoDeArchivo, std::string> abrir(const std::filesystem::path& ruta,
                                                             std::shared_ptr<void> guardia = nullptr);
  CuerpoDeArchivo(CuerpoDeArchivo&& otro) noexcept;
  CuerpoDeArchivo& operator=(CuerpoDeArchivo&& otro) noexcept;
  ~CuerpoDeArchivo();

  // The next frame (never empty); nothing at the end of the file, where the
  // file is closed and the guard let go; the error text of a failed read.
  // Blocking: the listeners call it from the pool for blocking work.
  puro::Resultado<std::optional<std::string>, std::string> siguiente();

 private:
  void cerrar();
  int descriptor_;
  std::shared_ptr<void> guardia_;
};

struct Respuesta {
  std::uint16_t estado = 200;
  Cabeceras cabeceras;
  // Bytes of its own, a view of data built into the program, or a file.
  std::variant<std::string, std::string_view, CuerpoDeArchivo> cuerpo;
};

}  // namespace nucleo
