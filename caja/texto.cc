/*
 * Blank means texto_o_vacio returned an empty text; PROBAR hands its error up.
 */
#include "caja/texto.h"

#include "caja/configuracion/ajustes.h"

namespace caja {

puro::Resultado<bool, nucleo::ErrorNegocio> texto_en_blanco(const puro::ValorPy& valor) {
  return PROBAR(configuracion::texto_o_vacio(valor)).empty();
}

}  // namespace caja
