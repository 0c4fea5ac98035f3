/*
 * Carries out the ColaWindows operations through the calls of ApiSpooler, converting names between
 * UTF-8 and UTF-16 on the way. Apart from listing and availability, every operation opens the
 * queue by name, works on the handle and closes it before returning. Printing nests three levels,
 * printer, document and page, and each level that was started is ended even when an inner one
 * fails. Error texts carry ultimo_error(), so it is read right after the call that failed.
 */
#include "transversal/impresora_envio/cola_win32.h"


namespace transversal::impresora_envio {
namespace {

using plataforma::spooler::ApiSpooler;
using plataforma::spooler::Manija;

class ColaWin32 final : public ColaWindows {
 public:
  explicit ColaWin32(std::shared_ptr<ApiSpooler> api) : api_(std::move(api)) {}

  Disponibilidad disponible() override { return {}; }

  puro::Resultado<std::vector<std::string>, std::string> listar_impresoras() override {
    std::vector<std::string> r;
    // The system may give an entry without a name or with an empty one; neither could be opened
    // later, so both are dropped.
    for (const auto& n : api_->enumerar_impresoras())
      if (n && !n->empty()) r.push_back(desde_utf16(*n));
    return r;
  }

  puro::Resultado<EstadoDeCola, std::string> estado_impresora(const std::string& nombre) override {
    const Manija m = PROBAR(abrir(nombre));
    EstadoDeCola e;
    // When the queue opens but gives no information, both fields stay 0 and it reads as a printer
    // without problems, not as an error.
    if (auto info = api_->info_de_impresora(m)) e = {info->first, info->second};
    api_->cerrar_impresora(m);
    return e;
  }

  puro::Resultado<uint32_t, ErrorColaWindows> imprimir_raw(const std::string& nombre, std::string_view bytes,
                                                           const std::string& documento) override {
    auto abierta = abrir(nombre);
    if (!abierta) return puro::falla(ErrorColaWindows{"abrir", abierta.error()});
    const Manija m = *abierta;
    // The result is kept instead of returned directly so that the handle is closed on success and
    // on failure alike.
    puro::Resultado<uint32_t, ErrorColaWindows> r = escribir_documento(m, bytes, documento);
    api_->cerrar_impresora(m);
    return r;
  }

  // A queue that cannot be opened and a job that is not known give the same empty answer.
  std::optional<uint32_t> estado_trabajo(const std::string& nombre, uint32_t id) override {
    auto m = abrir(nombre);
    if (!m) return std::nullopt;
    std::optional<uint32_t> st = api_->estado_de_trabajo(*m, id);
    api_->cerrar_impresora(*m);
    return st;
  }

 private:
  puro::Resultado<Manija, std::string> abrir(const std::string& nombre) {
    Manija m = 0;
    // On success the caller owns the handle and must close it; on failure there is none to close.
    if (!api_->abrir_impresora(a_utf16(nombre), &m))
      return puro::falla("Windows no encuentra la impresora \"" + nombre + "\" (error de Windows " +
                         std::to_string(api_->ultimo_error()) + ")");
    return m;
  }

  puro::Resultado<uint32_t, ErrorColaWindows> escribir_documento(Manija m, std::string_view bytes,
                                                                 const std::string& documento) {
    const uint32_t id = api_->empezar_documento(m, a_utf16(documento), u"RAW");
    // An id of 0 means the document never started, so there is neither a page nor a document to
    // end.
    if (id == 0)
      return puro::falla(ErrorColaWindows{
          "abrir", "Windows no aceptó el trabajo (error de Windows " + std::to_string(api_->ultimo_error()) + ")"});
    // Holds the failure instead of returning at once, because the started document still has to be
    // ended below.
    std::optional<ErrorColaWindows> error;
    if (!api_->empezar_pagina(m)) {
      error = ErrorColaWindows{"escribir",
                               "Windows no abrió la página (error de Windows " + std::to_string(api_->ultimo_error()) + ")"};
    } else {
      uint32_t escritos = 0;
      const bool ok = api_->escribir(m, bytes, &escritos);
      // The code of the write itself, before another call replaces it.
      const uint32_t codigo = api_->ultimo_error();
      api_->terminar_pagina(m);
      // A write can report success and still take fewer bytes: 10 of 200 counts as a failure, with
      // both numbers in the text.
      if (!ok || escritos < bytes.size())
        error = ErrorColaWindows{"escribir", "Windows recibió " + std::to_string(escritos) + " de " +
                                                 std::to_string(bytes.size()) + " bytes (error de Windows " +
                                                 std::to_string(codigo) + ")"};
    }
    api_->terminar_documento(m);
    if (error) return puro::falla(std::move(*error));
    return id;
  }

  std::shared_ptr<ApiSpooler> api_;
};

}  // namespace

std::shared_ptr<ColaWindows> cola_win32(std::shared_ptr<ApiSpooler> api) {
  return std::make_shared<ColaWin32>(std::move(api));
}

}  // namespace transversal::impresora_envio
