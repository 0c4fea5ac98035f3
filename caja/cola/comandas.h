// The kitchen and bar tickets of a new order: one numbered print job per
// station that has lines in it. The order creation calls encolar_comandas
// on its own connection, after writing the order, inside its savepoint
// "encolar_impresion", and answers the list under `impresion`; the jobs
// commit with the order, and the route wakes the workers afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "transversal/impresora/valor.h"

namespace caja {

// The lines less every dict whose last `va_a_cocina` entry is the boolean
// false; other values and dicts without the key stay, in their order.
nucleo::ValorRespuesta::Lista quitar_lineas_fuera_de_cocina(nucleo::ValorRespuesta::Lista lineas);

}  // namespace caja

namespace caja::cola {

// A copy of the entries where the first entry with the key holds the value
// (keeping its place), or with the pair appended when no entry has it.
nucleo::ValorRespuesta::Dict dict_con_clave(const nucleo::ValorRespuesta::Dict& entradas, std::string_view clave,
                                            nucleo::ValorRespuesta valor);

// One entry per station among the order's kitchen lines (`lineas` of the
// order document; anything but a list counts as none), in the order each
// station first appears; a line that is not a dict, or has no id_estacion,
// goes to the station null. Stations are equal only when of one kind and
// one value (1 and true are two).
//
// A station whose printer can print gets a job "comanda" holding the
// document with only its lines, numbered after the highest number of the
// station within the current cash shift (or, with no shift, within today's
// jobs of no shift), reprints left out; its entry {id_estacion,
// id_trabajo, numero, estado "pendiente", impreso false, motivo "en la fila
// de la impresora", ticket}. Any other group writes nothing and answers
// {id_estacion, impreso false, estado null, motivo "impresora no
// configurada", ticket} with the preview at 32 characters. `ticket` is
// null when the preview does not render. The number is read under the
// write lock ("BEGIN IMMEDIATE" when the connection is not yet writing).
// Any error ends the call; what it wrote is the caller's to roll back. A
// document that is not a dict answers the empty list without reading
// anything.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> encolar_comandas(nucleo::ConexionBd& sesion,
                                                                              const nucleo::ValorRespuesta& orden);

// The same in two steps, so that a caller under the write lock leaves the
// drawing of the previews, which reads nothing, for after its COMMIT: the
// entries with each "ticket" still null, and what each preview is drawn
// from.
struct ComandasEncoladas {
  struct Vista {
    std::size_t entrada;                  // in `entradas`
    nucleo::ValorRespuesta documento;     // the station's document
    std::optional<transversal::impresora::ValorJson> impresora;  // its description, when it has a printer row
    std::optional<int64_t> numero;        // a queued job's number
  };
  nucleo::ValorRespuesta::Lista entradas;
  std::vector<Vista> vistas;
};
puro::Resultado<ComandasEncoladas, nucleo::ErrorNegocio> encolar_comandas_sin_vistas(
    nucleo::ConexionBd& sesion, const nucleo::ValorRespuesta& orden);
// The entries with their previews drawn: the `impresion` list.
nucleo::ValorRespuesta dibujar_vistas(ComandasEncoladas comandas);

// A document as the worker will read it back from the queue: through its
// stored JSON text (null when that does not read).
transversal::impresora::ValorJson documento_de_la_cola(const nucleo::ValorRespuesta& documento);

}  // namespace caja::cola
