// The Windows print spooler calls that the print queue makes, one method
// per call and as thin as the system's: texts are UTF-16 (the layer adds
// the terminating zero), a failure is false or 0 with its code in
// ultimo_error(), as GetLastError gives it. Windows has the real one; here
// only a scripted simulation in the tests stands behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plataforma::spooler {

using Manija = std::uintptr_t;

class ApiSpooler {
 public:
  virtual ~ApiSpooler() = default;
  // EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, level 4),
  // both calls: the pPrinterName of each entry (none for a null one); an
  // empty list when the system needs no buffer or the second call fails.
  virtual std::vector<std::optional<std::u16string>> enumerar_impresoras() = 0;
  virtual bool abrir_impresora(const std::u16string& nombre, Manija* manija) = 0;  // OpenPrinterW, no defaults
  // GetPrinterW level 2: Status and Attributes; none when the size is 0 or
  // the second call fails.
  virtual std::optional<std::pair<uint32_t, uint32_t>> info_de_impresora(Manija m) = 0;
  // StartDocPrinterW level 1 (pOutputFile null): the job id, 0 on failure.
  virtual uint32_t empezar_documento(Manija m, const std::u16string& nombre, const std::u16string& tipo_de_datos) = 0;
  virtual bool empezar_pagina(Manija m) = 0;                                     // StartPagePrinter
  virtual bool escribir(Manija m, std::string_view bytes, uint32_t* escritos) = 0;  // WritePrinter
  virtual bool terminar_pagina(Manija m) = 0;                                    // EndPagePrinter
  virtual bool terminar_documento(Manija m) = 0;                                 // EndDocPrinter
  // GetJobW level 1: Status; none when the size is 0 or the second call fails.
  virtual std::optional<uint32_t> estado_de_trabajo(Manija m, uint32_t id) = 0;
  virtual void cerrar_impresora(Manija m) = 0;  // ClosePrinter
  virtual uint32_t ultimo_error() = 0;          // GetLastError
};

}  // namespace plataforma::spooler
