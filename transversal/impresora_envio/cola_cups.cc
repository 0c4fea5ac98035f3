/*
 * Runs the spooler operations of ColaWindows over libcups and answers in the Windows status bits
 * and wordings its callers read. Each operation opens a Conexion of its own and lets its
 * destructor close it, so no connection is shared between calls. Queue and job states are asked
 * for with hand-built IPP requests, while listing and printing use the higher-level CUPS calls.
 * Error texts come from libcups' last error, which has to be read before another CUPS call
 * replaces it.
 */
#include "transversal/impresora_envio/cola_cups.h"

#include <cups/cups.h>

#include <cstring>

namespace transversal::impresora_envio {
namespace {

// Windows' ERROR_INVALID_PRINTER_NAME: what the screens show for a queue
// that does not exist.
constexpr int kNombreInvalido = 1801;

// Owns one connection for the length of a scope. http is null when no server answered, so every
// user tests it first; copying is deleted because two owners would close the same connection
// twice.
struct Conexion {
  http_t* http = nullptr;
  Conexion() {
    // The 1 asks for a blocking connection and 5000 is the limit in milliseconds for establishing
    // it, so a dead server cannot hold the caller indefinitely.
    http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  }
  ~Conexion() {
    if (http) httpClose(http);
  }
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;
};

// Falls back to a fixed text when CUPS gives none, so that a message never ends in empty brackets.
std::string error_cups() {
  const char* t = cupsLastErrorString();
  return t && *t ? t : "error de CUPS";
}

std::string no_encuentra(const std::string& nombre) {
  return "Windows no encuentra la impresora \"" + nombre + "\" (error de Windows " + std::to_string(kNombreInvalido) +
         ")";
}

// Percent-encodes the name: a queue "Caja 1" gives /printers/Caja%201. The host in the URI only
// identifies the resource; the request travels over the connection the caller opened, whatever its
// server.
std::string uri_de_impresora(const std::string& nombre) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   nombre.c_str());
  return uri;
}

// The printer's attributes, or the error text.
puro::Resultado<ipp_t*, std::string> atributos_de(http_t* http, const std::string& nombre) {
  ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_de_impresora(nombre).c_str());
  static const char* const kPedidos[] = {"printer-state", "printer-state-reasons"};
  ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kPedidos);
  // cupsDoRequest frees the request, also when it fails; only the answer is left to delete.
  ipp_t* respuesta = cupsDoRequest(http, pedido, "/");
  // The successful IPP statuses end at successful-ok-conflicting, so anything above it is an error
  // even when an answer arrived.
  if (!respuesta || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    const bool no_existe = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    if (respuesta) ippDelete(respuesta);
    // Both texts say that the printer was not found; any cause other than a missing queue adds
    // what CUPS said.
    return puro::falla(no_existe ? no_encuentra(nombre) : no_encuentra(nombre) + ": " + error_cups());
  }
  // Ownership passes to the caller, who must call ippDelete on it.
  return respuesta;
}

// Compares only the start, because IPP reasons may carry a severity suffix: "media-empty-warning"
// and "media-empty-error" both match "media-empty".
bool empieza(const char* texto, const char* prefijo) { return std::strncmp(texto, prefijo, std::strlen(prefijo)) == 0; }

class ColaCups final : public ColaWindows {
 public:
  Disponibilidad disponible() override {
    Conexion c;
    if (c.http) return {};
    return {false, std::string("no hay un servidor de impresión CUPS en ") + cupsServer()};
  }

  puro::Resultado<std::vector<std::string>, std::string> listar_impresoras() override {
    Conexion c;
    if (!c.http) return puro::falla(std::string("no hay un servidor de impresión CUPS en ") + cupsServer());
    cups_dest_t* destinos = nullptr;
    const int n = cupsGetDests2(c.http, &destinos);
    // An empty list is an error only if CUPS also reports one. "Not found" is left out because it
    // is the answer of a server without queues, which is a valid empty list.
    if (n == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
      return puro::falla(error_cups());
    std::vector<std::string> nombres;
    // An instance is a named set of options saved for a queue, listed under the same queue name;
    // keeping them would show the printer twice.
    for (int i = 0; i < n; ++i)
      if (destinos[i].name && *destinos[i].name && !destinos[i].instance) nombres.emplace_back(destinos[i].name);
    cupsFreeDests(n, destinos);
    return nombres;
  }

  puro::Resultado<EstadoDeCola, std::string> estado_impresora(const std::string& nombre) override {
    Conexion c;
    if (!c.http) return puro::falla(no_encuentra(nombre));
    ipp_t* r = PROBAR(atributos_de(c.http, nombre));
    EstadoDeCola e;
    if (ipp_attribute_t* a = ippFindAttribute(r, "printer-state", IPP_TAG_ENUM);
        a && ippGetInteger(a, 0) == IPP_PSTATE_STOPPED)
      e.status |= kImpresoraPausada;
    if (ipp_attribute_t* a = ippFindAttribute(r, "printer-state-reasons", IPP_TAG_KEYWORD)) {
      // Reasons add up: "media-empty-error" with "door-open-report" gives 0x10 | 0x400000 =
      // 0x400010. Choosing which one to show is left to texto_estado_impresora.
      for (int i = 0; i < ippGetCount(a); ++i) {
        const char* razon = ippGetString(a, i, nullptr);
        if (!razon) continue;
        if (empieza(razon, "media-empty") || empieza(razon, "media-needed")) e.status |= kImpresoraSinPapel;
        if (empieza(razon, "media-jam")) e.status |= kImpresoraAtascada;
        if (empieza(razon, "door-open")) e.status |= kImpresoraTapaAbierta;
        if (empieza(razon, "offline")) e.status |= kImpresoraDesconectada;
      }
    }
    ippDelete(r);
    return e;
  }

  puro::Resultado<uint32_t, ErrorColaWindows> imprimir_raw(const std::string& nombre, std::string_view bytes,
                                                           const std::string& documento) override {
    Conexion c;
    if (!c.http) return puro::falla(ErrorColaWindows{"abrir", no_encuentra(nombre)});
    const int id = cupsCreateJob(c.http, nombre.c_str(), documento.c_str(), 0, nullptr);
    // CUPS gives 0 instead of a job id on failure. Nothing has been queued at this point, hence
    // the stage "abrir".
    if (id <= 0) {
      if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return puro::falla(ErrorColaWindows{"abrir", no_encuentra(nombre)});
      return puro::falla(ErrorColaWindows{"abrir", "Windows no aceptó el trabajo (" + error_cups() + ")"});
    }
    // The raw format keeps CUPS from filtering the printer's control bytes, and the final 1 marks
    // this as the job's last document, so the job does not wait for more. The job exists by now,
    // so failures from here on are of the stage "escribir".
    if (cupsStartDocument(c.http, nombre.c_str(), id, documento.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
      return puro::falla(ErrorColaWindows{"escribir", "Windows no abrió la página (" + error_cups() + ")"});
    const bool escrito = cupsWriteRequestData(c.http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // Finishing runs even after a failed write, since it ends the request on the connection. It
    // also reads the server's verdict, so a document refused after all its bytes were sent shows
    // only here.
    const bool terminado = cupsFinishDocument(c.http, nombre.c_str()) <= IPP_STATUS_OK_CONFLICTING;
    if (!escrito || !terminado)
      return puro::falla(ErrorColaWindows{"escribir", "Windows recibió 0 de " + std::to_string(bytes.size()) +
                                                          " bytes (" + error_cups() + ")"});
    return static_cast<uint32_t>(id);
  }

  // The queue's name is not needed: CUPS numbers jobs across the whole server, so the URI holds
  // only the id, as in /jobs/7.
  std::optional<uint32_t> estado_trabajo(const std::string&, uint32_t id_trabajo) override {
    Conexion c;
    if (!c.http) return std::nullopt;
    ipp_t* pedido = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%u", id_trabajo);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* r = cupsDoRequest(c.http, pedido, "/");
    if (!r) return std::nullopt;
    // Stays empty when the server answers with an error or without a job state, which callers read
    // as a job the spooler does not know.
    std::optional<uint32_t> estado;
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
      if (ipp_attribute_t* a = ippFindAttribute(r, "job-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(a, 0)) {
          case IPP_JSTATE_COMPLETED: estado = kJobCompleto; break;
          case IPP_JSTATE_CANCELED:
          case IPP_JSTATE_ABORTED: estado = kJobError; break;
          case IPP_JSTATE_HELD: estado = kJobPausado; break;
          // A pending or processing job is known but has no bit to show: 0, which is different
          // from no value.
          default: estado = 0;
        }
      }
    }
    ippDelete(r);
    return estado;
  }
};

}  // namespace

std::shared_ptr<ColaWindows> cola_cups() { return std::make_shared<ColaCups>(); }

}  // namespace transversal::impresora_envio
