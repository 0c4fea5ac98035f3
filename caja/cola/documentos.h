// The cash desk's documents in the print queue: the payment receipt
// ("cobro"), the bill ("cuenta") and the closing print ("cierre"), queued
// for the printer of "caja" on a connection and in a transaction of their
// own, after the caller's work: a failure here never undoes it, and the
// route answers what became of the document under `impresion`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "caja/cola/trabajadores.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja::cola {

// The document (anything but a dict counts as an empty one) with
// impreso_hora, and for "cuenta" and "cobro" the local's name when it has
// none, and for "cobro" the sale's lines when it has no `lineas` and names
// a sale, queued pendiente for the cash desk's printer; the workers are
// woken. The answer, never an error:
//   queued          {id_trabajo, estado "pendiente", impreso false,
//                    motivo "en la fila de la impresora", ticket}
//   no printer      {impreso false, estado null,
//                    motivo "impresora no configurada", ticket}
//   failed          {impreso false, estado null,
//                    motivo "no se pudo encolar: {error}", ticket}
// `ticket` is the preview at the printer's width (32 without one), null
// when it does not render.
nucleo::ValorRespuesta encolar_ticket_caja(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                           std::string_view tipo, const nucleo::ValorRespuesta& documento);

// The preview of a cash-desk document: "cierre" as the closing print,
// "cobro" as the payment receipt, anything else as the bill; null when it
// does not render.
nucleo::ValorRespuesta vista_previa_documento(std::string_view tipo, const nucleo::ValorRespuesta::Dict& documento,
                                              int ancho);

// {impreso false, estado null, motivo "no se pudo encolar: {error}", ticket}.
nucleo::ValorRespuesta resultado_no_encolado(std::string_view error, nucleo::ValorRespuesta ticket);

}  // namespace caja::cola

namespace caja::db {

struct DocumentoEncolado {
  bool encolado = false;
  int64_t id_trabajo = 0;
  int ancho = 32;  // the printer's characters per line
};

// Completes the document (local, lineas) and writes its job when the cash
// desk's printer can print, on a connection of its own, committed; on any
// failure nothing of the job stays and the document keeps what it gained.
puro::Resultado<DocumentoEncolado, nucleo::ErrorNegocio> encolar_documento_caja(const std::filesystem::path& ruta_bd,
                                                                               std::string_view tipo,
                                                                               nucleo::ValorRespuesta::Dict& documento);

}  // namespace caja::db
