/*
 * Turns a shift closing document into printable lines, from the optional reprint banner down to
 * the cash count, in a full or a short form. The first failing step ends the work and its error is
 * returned, so the order in which sections and amounts are read decides which error a document
 * with several faults gives.
 */
#include "transversal/impresora/cierre.h"

#include "transversal/impresora/comanda.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {
namespace {

// The object under the key, an empty one when the key is missing;
// AttributeError when the value there is not an object.
Res<ValorJson> objeto_de(const ValorJson& documento, std::string_view clave) {
  const ValorJson* v = obtener(documento, clave);
  if (!v) return ValorJson::Objeto();
  // Called for its check alone. A null under the key is present and therefore an error, unlike a
  // missing key.
  PROBAR(como_dict(*v));
  return *v;
}

// The zero stands in for a missing amount only; a null goes on to texto_monto, which refuses it.
Res<LineaTicket> linea_de_monto(std::string_view etiqueta, const ValorJson& objeto, std::string_view clave,
                                int ancho) {
  return LineaTicket{dos_columnas(etiqueta, PROBAR(texto_monto(obtener_o(objeto, clave, cero()))), ancho), 0};
}

}  // namespace

std::string usuario_de(const ValorJson& objeto, std::string_view defecto) {
  const ValorJson* usuario = obtener_verdadero(objeto, "usuario");
  return usuario ? valor_a_texto(*usuario) : std::string(defecto);
}

Res<std::vector<LineaTicket>> lineas_de_arqueo(const ValorJson& arqueo, int ancho) {
  std::vector<LineaTicket> r;
  r.push_back(PROBAR(linea_de_monto("Esperado", arqueo, "esperado", ancho)));
  r.push_back(PROBAR(linea_de_monto("Contado", arqueo, "contado", ancho)));
  r.push_back(PROBAR(linea_de_monto("Diferencia", arqueo, "diferencia", ancho)));
  return r;
}

Res<std::vector<LineaTicket>> renderizar_cierre(const ValorJson& documento, int ancho, bool reimpresion) {
  // Read before the form is chosen, as both forms print it, so its error comes ahead of one in
  // encabezado or ventas.
  const ValorJson arqueo = PROBAR(objeto_de(documento, "arqueo"));
  std::vector<LineaTicket> r = encabezado_reimpresion(nullptr, reimpresion, ancho);
  r.push_back({centrar("*** CIERRE DE TURNO ***", ancho), 0});

  if (obtener_verdadero(documento, "detalle_oculto")) {
    r.push_back({"(detalle oculto por configuracion del local)", 0});
    r.push_back(regla(ancho));
  } else {
    const ValorJson encabezado = PROBAR(objeto_de(documento, "encabezado"));
    const ValorJson ventas = PROBAR(objeto_de(documento, "ventas"));
    // The shift number needs only to be present, so a null prints as "None", while a null or empty
    // closing time leaves the end of the line blank.
    const ValorJson* turno = obtener(encabezado, "turno");
    const ValorJson* cierre = obtener_verdadero(encabezado, "cierre");
    // Stored in UTC; the cashier reads the closing in the receipts' time.
    r.push_back({"Turno #" + (turno ? valor_a_texto(*turno) : "?") + "   " + (cierre ? hora_local_texto(*cierre) : ""), 0});
    const ValorJson* cerro = obtener(encabezado, "cerro");
    // With an object here, the person who closed is also named as responsible and
    // cajero_responsable is not read. A missing, null or plain text value falls back to the single
    // cashier line.
    if (cerro && cerro->es(ValorJson::Tipo::Objeto)) {
      const std::string quien = usuario_de(*cerro, "?");
      const ValorJson* abrio = obtener(encabezado, "abrio");
      r.push_back({"Cajero responsable: " + quien, 0});
      // An opener that is not an object prints as "?" and is no error.
      r.push_back({"Abrio: " + (abrio && abrio->es(ValorJson::Tipo::Objeto) ? usuario_de(*abrio, "?") : "?"), 0});
      r.push_back({"Cerro y conto: " + quien, 0});
    } else {
      const ValorJson* cajero = obtener_verdadero(encabezado, "cajero_responsable");
      r.push_back({"Cajero: " + (cajero ? valor_a_texto(*cajero) : "?"), 0});
    }
    r.push_back(regla(ancho));
    r.push_back(PROBAR(linea_de_monto("Ventas netas", ventas, "netas", ancho)));
    r.push_back(PROBAR(linea_de_monto("Propinas", ventas, "propinas", ancho)));
    r.push_back(PROBAR(linea_de_monto("Total cobrado", ventas, "total_cobrado", ancho)));
    r.push_back(regla(ancho));
  }
  for (LineaTicket& l : PROBAR(lineas_de_arqueo(arqueo, ancho))) r.push_back(std::move(l));
  return aplanar_lineas(r);
}

Res<std::string> texto_de_cierre(const ValorJson& documento, int ancho, bool reimpresion) {
  return unir_textos(PROBAR(renderizar_cierre(documento, ancho, reimpresion)));
}

}  // namespace transversal::impresora
