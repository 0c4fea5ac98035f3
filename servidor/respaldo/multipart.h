// The reader of an uploaded backup copy: the multipart/form-data body of the
// restore, read chunk by chunk as it arrives, the bytes of its file part
// written to a temporary file and the whole raw body digested on the way,
// so a copy of any size is never held in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "acceso/cripto.h"
#include "plataforma/archivos.h"
#include "puro/resultado.h"

namespace servidor::respaldo {

// What the reader is looking at.
enum class EstadoMultipart { BuscandoLimite, Cabeceras, Ignorando, Escribiendo, Terminado };

// The state of one body being read. The file part is the first part whose
// Content-Disposition names the field "archivo" with a non-empty file name;
// every other part, the preamble and the epilogue are digested and dropped.
class LectorMultipart {
 public:
  LectorMultipart(LectorMultipart&&) = default;
  LectorMultipart& operator=(LectorMultipart&&) = default;

  EstadoMultipart estado() const { return estado_; }

 private:
  LectorMultipart(plataforma::archivos::Descriptor archivo, std::string linea_limite);
  friend std::optional<LectorMultipart> iniciar_lectura_multipart(std::optional<std::string_view>, int);
  friend puro::ResultadoNada<std::string> leer_trozo_multipart(LectorMultipart&, std::string_view);
  friend puro::Resultado<std::pair<std::string, bool>, std::string> terminar_lectura_multipart(LectorMultipart&);

  // One step of the state machine over the buffer; false when it needs
  // more data (or is done).
  puro::Resultado<bool, std::string> paso();
  puro::ResultadoNada<std::string> escribir(std::string_view datos);

  plataforma::archivos::Descriptor archivo_;
  std::string linea_limite_;  // "--" + boundary
  std::string buffer_;
  acceso::cripto::Sha256Continuo sha_;
  bool archivo_hallado_ = false;
  EstadoMultipart estado_ = EstadoMultipart::BuscandoLimite;
};

// A reader when the Content-Type is "multipart/form-data" (compared in any
// case) with a parameter "boundary=" or "BOUNDARY=" (these two spellings
// only) that is not empty; it then owns the open file `descriptor`. None
// otherwise, the descriptor left to the caller.
std::optional<LectorMultipart> iniciar_lectura_multipart(std::optional<std::string_view> tipo_contenido,
                                                         int descriptor);

// Digests a chunk of the raw body and writes what belongs to the file part.
// A write error (its text) is returned at once; the rest of the chunk is
// then not read.
puro::ResultadoNada<std::string> leer_trozo_multipart(LectorMultipart& lector, std::string_view trozo);

// Flushes the file to disk and closes it: the SHA-256 of the whole raw body
// in lower-case hexadecimal, and whether the form held the file part. Data
// still buffered (a body cut short) is dropped.
puro::Resultado<std::pair<std::string, bool>, std::string> terminar_lectura_multipart(LectorMultipart& lector);

}  // namespace servidor::respaldo
