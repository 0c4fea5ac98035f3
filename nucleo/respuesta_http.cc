/*
 * Implements the header list and the streamed file body of an HTTP answer. Header lookups go
 * through mismo_nombre and scan the pairs in order. A file body owns its descriptor and guard
 * together: siguiente hands out frames until the end of the file, and cerrar releases both, there
 * or on destruction.
 */
#include "nucleo/respuesta_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plataforma/errores_so.h"

namespace nucleo {
namespace {

// Only A to Z change, whatever the locale.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool mismo_nombre(std::string_view a, std::string_view b) {
  // The sizes must match first, because std::equal reads as many characters of `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return minuscula(x) == minuscula(y); });
}

bool es_nombre_de_cabecera(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    const bool alfanumerico = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alfanumerico && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

bool es_valor_de_cabecera(std::string_view s) {
  // Bytes from 0x80 up pass, so UTF-8 text is accepted. The unsigned parameter matters: as
  // negative chars they would fall below 0x20.
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

bool es_ascii_visible(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

void Cabeceras::poner(std::string_view nombre, std::string_view valor) {
  // Erasing moves or destroys pairs, so the arguments must not be views obtained from this same
  // object.
  quitar(nombre);
  agregar(nombre, valor);
}

void Cabeceras::agregar(std::string_view nombre, std::string_view valor) {
  pares_.emplace_back(std::string(nombre), std::string(valor));
}

void Cabeceras::quitar(std::string_view nombre) {
  std::erase_if(pares_, [&](const Par& p) { return mismo_nombre(p.first, nombre); });
}

bool Cabeceras::tiene(std::string_view nombre) const { return valor(nombre).has_value(); }

std::optional<std::string_view> Cabeceras::valor(std::string_view nombre) const {
  // The view points into the stored pair and holds only until the list changes.
  for (const auto& p : pares_)
    if (mismo_nombre(p.first, nombre)) return std::string_view(p.second);
  return std::nullopt;
}

std::vector<std::string_view> Cabeceras::valores(std::string_view nombre) const {
  std::vector<std::string_view> todos;
  for (const auto& p : pares_)
    if (mismo_nombre(p.first, nombre)) todos.emplace_back(p.second);
  return todos;
}

CuerpoDeArchivo::CuerpoDeArchivo(int descriptor, std::shared_ptr<void> guardia)
    : descriptor_(descriptor), guardia_(std::move(guardia)) {}

puro::Resultado<CuerpoDeArchivo, std::string> CuerpoDeArchivo::abrir(const std::filesystem::path& ruta,
                                                                     std::shared_ptr<void> guardia) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  // On failure the guard given by the caller is dropped on return.
  if (fd < 0) return puro::falla(plataforma::errores_so::texto_de_errno(errno));
  return CuerpoDeArchivo(fd, std::move(guardia));
}

// The source is left with -1, so only one object closes the descriptor.
CuerpoDeArchivo::CuerpoDeArchivo(CuerpoDeArchivo&& otro) noexcept
    : descriptor_(std::exchange(otro.descriptor_, -1)), guardia_(std::move(otro.guardia_)) {}

CuerpoDeArchivo& CuerpoDeArchivo::operator=(CuerpoDeArchivo&& otro) noexcept {
  // Without this check a self-move would close its own file.
  if (this != &otro) {
    cerrar();
    descriptor_ = std::exchange(otro.descriptor_, -1);
    guardia_ = std::move(otro.guardia_);
  }
  return *this;
}

CuerpoDeArchivo::~CuerpoDeArchivo() { cerrar(); }

void CuerpoDeArchivo::cerrar() {
  // The file is closed before the guard goes, since the guard may remove it. Resetting to -1 makes
  // a second call harmless.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  guardia_.reset();
}

puro::Resultado<std::optional<std::string>, std::string> CuerpoDeArchivo::siguiente() {
  // After the end, further calls keep answering with nothing.
  if (descriptor_ < 0) return std::optional<std::string>{};
  std::string trozo(kTrozo, '\0');
  ssize_t n;
  do {
    // A read interrupted by a signal is tried again.
    n = ::read(descriptor_, trozo.data(), trozo.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return puro::falla(plataforma::errores_so::texto_de_errno(errno));
  if (n == 0) {
    cerrar();
    return std::optional<std::string>{};
  }
  // A read may return less than was asked for: 300000 bytes can come as 262144 and then 37856.
  trozo.resize(static_cast<std::size_t>(n));
  return std::optional<std::string>(std::move(trozo));
}

}  // namespace nucleo
