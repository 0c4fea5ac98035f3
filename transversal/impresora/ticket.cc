/*
 * Reads a job's JSON, insists on an object and passes it with the paper width to the renderer that
 * matches its kind, or to the test page when none does.
 */
#include "transversal/impresora/ticket.h"

#include "transversal/impresora/cierre.h"
#include "transversal/impresora/cobro.h"
#include "transversal/impresora/comanda.h"
#include "transversal/impresora/cuenta.h"
#include "transversal/impresora/escpos.h"
#include "transversal/impresora/prueba.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {

Res<std::vector<LineaTicket>> renderizar_ticket(const TrabajoARenderizar& trabajo, const ValorJson* impresora) {
  ValorJson documento = PROBAR(leer_documento(trabajo.datos));
  const int ancho = ancho_en_caracteres(impresora);
  // Must come before the dispatch: poner below works only on an object.
  PROBAR(como_dict(documento));
  // Even 0 or false marks a reprint; only null does not.
  const bool reimpresion = !trabajo.reimpresion_de.es(ValorJson::Tipo::Null);

  if (trabajo.tipo == "cobro") return renderizar_cobro(documento, ancho, reimpresion);
  if (trabajo.tipo == "cierre") return renderizar_cierre(documento, ancho, reimpresion);
  if (trabajo.tipo == "cuenta") return renderizar_cuenta(documento, ancho);
  if (trabajo.tipo == "comanda") {
    return renderizar_comanda(documento, nombre_de_impresora(impresora), ancho, &trabajo.numero, reimpresion);
  }
  // "prueba", and every kind this program does not know.
  const ValorJson* alias = nombre_de_impresora(impresora);
  const ValorJson* ancho_mm = impresora ? obtener(*impresora, "ancho_mm") : nullptr;
  // These replace whatever the stored document holds under the same keys, so a stored numero of 3
  // prints as the job's id.
  documento.poner("numero", trabajo.id);
  documento.poner("alias", alias ? *alias : ValorJson::Null());
  documento.poner("ancho_mm", ancho_mm ? *ancho_mm : ValorJson::Null());
  return renderizar_prueba(documento, ancho);
}

}  // namespace transversal::impresora
