// The fields that describe a receipt printer in the same way for a station
// and for the cash desk: its type, the Windows queue, the paper width and
// printing without accents.
#pragma once

#include "nucleo/error_negocio.h"
#include "nucleo/registros.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::impresora_campos {

// Of the entries "tipo", "nombre_windows", "ancho_mm" and "sin_tildes" of
// the body, those present, in that order, with their stored values: tipo
// exactly "red" or "usb"; nombre_windows a stripped text or null; ancho_mm
// the integer 58 or 80 (also from 58.0 or 80.0); sin_tildes 1 or 0 from a
// JSON boolean. The first fault ends the validation (Valor, or Interno for
// a list or dict as ancho_mm). Other keys are ignored.
puro::Resultado<puro::DictPy, ErrorNegocio> validar_impresora(const puro::DictPy& cuerpo);

// A whole printer body, a station's or the cash desk's, as (key, stored
// value) pairs under the body's names: those present of nombre_impresora,
// ip and puerto, then validar_impresora's, then puerto when ip came without
// it (9100 for an address, null for none). "Nada para configurar" without
// any of the seven keys; nombre_impresora and ip by (x or '').strip(), an
// empty result null; puerto null or a 64-bit integer ("El puerto ...").
// Other keys are ignored; the first fault ends it.
puro::Resultado<CamposCuerpo, ErrorNegocio> campos_de_impresora(const puro::DictPy& cuerpo);

}  // namespace nucleo::impresora_campos
