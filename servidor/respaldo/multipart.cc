/*
 * Pulls one file out of a multipart/form-data body that arrives in chunks of any size, while
 * hashing the raw body. Opening checks the content type and builds the delimiter; each chunk is
 * then hashed, appended to the reader's buffer and consumed by a state machine that steps until it
 * needs more data. The states go from seeking a delimiter to reading headers to writing or
 * skipping a part, and back. Finishing comes last, since it closes the file and ends the digest.
 */
#include "servidor/respaldo/multipart.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "acceso/azar.h"
#include "puro/pytexto.h"
#include "puro/utf8.h"

namespace servidor::respaldo {
namespace {

using plataforma::archivos::ErrorSo;

// A header block without its end beyond this is no form we read: the rest
// of the body is dropped.
constexpr std::size_t kTopeCabeceras = 65536;

// Reads errno, so it must be called straight after the failing call, before another one can change
// it.
std::string texto_errno() { return ErrorSo::de_errno(errno).descripcion; }

// Lowers the letters of texto alone, so prefijo has to be given in lower case; a capital in it
// could not match.
bool empieza_sin_mayusculas(std::string_view texto, std::string_view prefijo) {
  if (texto.size() < prefijo.size()) return false;
  for (std::size_t i = 0; i < prefijo.size(); ++i) {
    char c = texto[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefijo[i]) return false;
  }
  return true;
}

// Strips the quotes at both ends, so a value of two quotes becomes empty, which the callers treat
// as no file name or no boundary.
std::string_view sin_comillas(std::string_view t) {
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return t;
}

// The pieces of a header value between ";", trimmed.
std::vector<std::string_view> partes(std::string_view valor) {
  std::vector<std::string_view> r;
  for (;;) {
    const std::size_t pc = valor.find(';');
    r.push_back(puro::pytexto::recortar_white_space(valor.substr(0, pc)));
    // The last piece has no ";" after it, so an empty value still gives one empty piece.
    if (pc == std::string_view::npos) return r;
    valor.remove_prefix(pc + 1);
  }
}

// Whether the part's headers name the form's file: field "archivo" with a
// file name.
bool es_parte_del_archivo(std::string_view bloque) {
  // This copy owns the bytes that the views below point into, so it must live until the return.
  const std::string texto = puro::utf8::reparar(bloque);
  std::string_view resto = texto;
  while (!resto.empty()) {
    const std::size_t lf = resto.find('\n');
    std::string_view linea = resto.substr(0, lf);
    resto = lf == std::string_view::npos ? std::string_view() : resto.substr(lf + 1);
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    if (!empieza_sin_mayusculas(linea, "content-disposition:")) continue;
    std::optional<std::string_view> campo, nombre;
    for (std::string_view p : partes(linea)) {
      // The first occurrence of each parameter wins, in either order, and the parameter names are
      // matched in lower case only.
      if (!campo && p.starts_with("name=")) campo = sin_comillas(p.substr(5));
      if (!nombre && p.starts_with("filename=")) nombre = sin_comillas(p.substr(9));
    }
    // The first Content-Disposition line decides; later ones in the block are not looked at.
    return campo == "archivo" && nombre && !nombre->empty();
  }
  return false;
}

}  // namespace

LectorMultipart::LectorMultipart(plataforma::archivos::Descriptor archivo, std::string linea_limite)
    : archivo_(std::move(archivo)), linea_limite_(std::move(linea_limite)) {}

puro::ResultadoNada<std::string> LectorMultipart::escribir(std::string_view datos) {
  if (!plataforma::archivos::escribir_todo(archivo_.get(), datos)) return puro::falla(texto_errno());
  return {};
}

puro::Resultado<bool, std::string> LectorMultipart::paso() {
  // The view is invalid once buffer_ changes, so each branch takes what it needs from it before
  // erasing.
  const std::string_view b = buffer_;
  const std::size_t l = linea_limite_.size();
  switch (estado_) {
    case EstadoMultipart::BuscandoLimite: {
      const std::size_t p = b.find(linea_limite_);
      if (p == std::string_view::npos) {
        // A delimiter may be split between chunks, so its length is kept back: with "--XyZ" (5
        // bytes), a buffer of 12 loses its first 7.
        if (b.size() > l) buffer_.erase(0, b.size() - l);
        return false;
      }
      buffer_.erase(0, p);
      // The two bytes after the delimiter tell the closing "--" from another part, so the step
      // waits until both are here.
      if (buffer_.size() < l + 2) return false;
      if (std::string_view(buffer_).substr(l, 2) == "--") {
        estado_ = EstadoMultipart::Terminado;
        buffer_.clear();
        return false;
      }
      std::size_t fin = l;
      if (std::string_view(buffer_).substr(l, 2) == "\r\n") fin += 2;
      buffer_.erase(0, fin);
      estado_ = EstadoMultipart::Cabeceras;
      return true;
    }
    case EstadoMultipart::Cabeceras: {
      const std::size_t p = b.find("\r\n\r\n");
      if (p == std::string_view::npos) {
        if (b.size() > kTopeCabeceras) {
          estado_ = EstadoMultipart::Terminado;
          buffer_.clear();
        }
        return false;
      }
      // Once a file part was found the headers are no longer examined, so a second one is skipped
      // rather than appended to the first.
      const bool es_archivo = !archivo_hallado_ && es_parte_del_archivo(b.substr(0, p));
      buffer_.erase(0, p + 4);
      archivo_hallado_ = archivo_hallado_ || es_archivo;
      estado_ = es_archivo ? EstadoMultipart::Escribiendo : EstadoMultipart::Ignorando;
      return true;
    }
    case EstadoMultipart::Escribiendo:
    case EstadoMultipart::Ignorando: {
      const bool escribe = estado_ == EstadoMultipart::Escribiendo;
      const std::size_t p = b.find("\r\n" + linea_limite_);
      // The CRLF before a delimiter belongs to it, not to the content. With "--XyZ" the last 7
      // bytes are held back: of 20 buffered without a match, 13 are written.
      const std::size_t cola = l + 2;
      if (p == std::string_view::npos) {
        if (b.size() <= cola) return false;
        if (escribe) PROBAR(escribir(b.substr(0, b.size() - cola)));
        buffer_.erase(0, b.size() - cola);
        return false;
      }
      if (escribe) PROBAR(escribir(b.substr(0, p)));
      // Drops the content and its CRLF but leaves the delimiter at the front, where the search
      // state finds it at once.
      buffer_.erase(0, p + 2);
      estado_ = EstadoMultipart::BuscandoLimite;
      return true;
    }
    case EstadoMultipart::Terminado:
      return false;
  }
  return false;
}

std::optional<LectorMultipart> iniciar_lectura_multipart(std::optional<std::string_view> tipo_contenido,
                                                         int descriptor) {
  if (!tipo_contenido || !empieza_sin_mayusculas(*tipo_contenido, "multipart/form-data")) return std::nullopt;
  for (std::string_view p : partes(*tipo_contenido)) {
    if (!p.starts_with("boundary=") && !p.starts_with("BOUNDARY=")) continue;
    const std::string_view limite = sin_comillas(p.substr(9));
    if (limite.empty()) return std::nullopt;
    return LectorMultipart(plataforma::archivos::Descriptor(descriptor), "--" + std::string(limite));
  }
  return std::nullopt;
}

puro::ResultadoNada<std::string> leer_trozo_multipart(LectorMultipart& lector, std::string_view trozo) {
  // Hashed before the state is looked at, so the bytes after the closing delimiter count in the
  // digest too.
  lector.sha_.agregar(trozo);
  // Past the end nothing is buffered, so a long epilogue takes no memory.
  if (lector.estado_ == EstadoMultipart::Terminado) return {};
  lector.buffer_.append(trozo);
  for (;;) {
    auto siguio = lector.paso();
    if (!siguio) return puro::falla(std::move(siguio).error());
    if (!*siguio) return {};
  }
}

puro::Resultado<std::pair<std::string, bool>, std::string> terminar_lectura_multipart(LectorMultipart& lector) {
  lector.buffer_.clear();
  if (lector.archivo_.abierto()) {
    // Synced before closing, while the descriptor is still valid and a failure can be reported.
    if (::fsync(lector.archivo_.get()) != 0) return puro::falla(texto_errno());
    lector.archivo_ = plataforma::archivos::Descriptor();
  }
  return std::pair(acceso::azar::a_hex(lector.sha_.terminar()), lector.archivo_hallado_);
}

}  // namespace servidor::respaldo
