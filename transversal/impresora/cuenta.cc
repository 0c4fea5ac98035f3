/*
 * Lays out the bill from a document whose "cuenta" object holds the diners and totals. Heading,
 * diner blocks, tip, total and payments are appended in print order, and the footer closes them.
 * Amounts are formatted as given, never added up here, so the document must bring them consistent.
 * A final pass splits rows that contain line breaks, and a failed lookup or format returns its
 * error with no partial bill.
 */
#include "transversal/impresora/cuenta.h"

#include "transversal/impresora/textos.h"

namespace transversal::impresora {
namespace {

// A text etiqueta wins even when empty; a number there is passed over. Next comes tipo, matched
// exactly, then the table, with "?" for a missing mesa and "None" for a null one.
std::string encabezado(const ValorJson& documento) {
  const ValorJson* etiqueta = obtener(documento, "etiqueta");
  if (etiqueta && etiqueta->es(ValorJson::Tipo::Texto)) return *etiqueta->como_texto();
  const ValorJson* tipo = obtener(documento, "tipo");
  if (tipo && tipo->como_texto() && *tipo->como_texto() == "llevar") return "Para llevar";
  const ValorJson* mesa = obtener(documento, "mesa");
  return "Mesa " + (mesa ? valor_a_texto(*mesa) : "?");
}

// A diner's block: its label, its lines with their unit prices, its subtotal.
puro::ResultadoNada<ErrorRenderizado> agregar_comensal(const ValorJson& comensal, int ancho,
                                                       std::vector<LineaTicket>& r) {
  const ValorJson* etiqueta = obtener_verdadero(comensal, "etiqueta");
  r.push_back({(etiqueta ? valor_a_texto(*etiqueta) : "Sin asignar") + ":", 0});
  // Dereferenced unchecked: the caller must have skipped diners without a truthy "lineas".
  const ValorJson& lineas = *obtener(comensal, "lineas");
  const ListaJson* lista = lineas.como_lista();
  if (!lista) return puro::falla(error_no_iterable(lineas));
  for (const ValorJson& l : *lista) PROBAR(como_dict(l));
  for (const ValorJson& l : *lista) {
    const ValorJson* producto = obtener(l, "producto");
    const std::string item =
        "  " + PROBAR(cantidad_de_linea(l)) + " " + (producto ? valor_a_texto(*producto) : "?");
    // A missing amount prints as "Gs. 0", but an explicit null fails.
    const std::string importe = PROBAR(texto_monto(obtener_o(l, "importe", cero())));
    r.push_back({PROBAR(dos_columnas_envueltas(item, importe, ancho)), 0});
    const ValorJson* vendido_por = obtener_verdadero(l, "vendido_por");
    // A missing or empty vendido_por counts as "unidad" and gives "c/u"; "kg" gives "el kg".
    const bool por_unidad = !vendido_por || valor_a_texto(*vendido_por) == "unidad";
    const std::string unidad = por_unidad ? "c/u" : "el " + valor_a_texto(*vendido_por);
    r.push_back({"      " + PROBAR(texto_monto(obtener_o(l, "precio_unitario", cero()))) + " " + unidad, 0});
  }
  r.push_back({dos_columnas("  Subtotal", PROBAR(texto_monto(obtener_o(comensal, "subtotal", cero()))), ancho), 0});
  return puro::Nada{};
}

}  // namespace

Res<std::vector<LineaTicket>> renderizar_cuenta(const ValorJson& documento, int ancho) {
  // Must be a named object that outlives c, which refers to it when "cuenta" is missing or falsy.
  const ValorJson vacia = ValorJson::Objeto();
  const ValorJson* truthy = obtener_verdadero(documento, "cuenta");
  const ValorJson& c = *PROBAR(como_dict(truthy ? *truthy : vacia));

  std::vector<LineaTicket> r;
  const std::string titulo = encabezado(documento);
  if (auto local = linea_del_local(documento, ancho)) r.push_back(*local);
  r.push_back({centrar("*** PRE-CUENTA ***", ancho), 0});
  const ValorJson* impreso = obtener_verdadero(documento, "impreso_hora");
  r.push_back({dos_columnas(titulo, impreso ? valor_a_texto(*impreso) : "", ancho), 0});
  r.push_back(regla(ancho));

  for (const ValorJson* comensal : PROBAR(lista_de_dicts(c, "comensales"))) {
    // A diner with nothing consumed loses the label and subtotal too.
    if (!obtener_verdadero(*comensal, "lineas")) continue;
    PROBAR(agregar_comensal(*comensal, ancho, r));
  }
  r.push_back(regla(ancho));

  if (obtener_verdadero(c, "propina_activa")) {
    Numero porcentaje = puro::i128{0};
    if (const ValorJson* p = obtener_verdadero(c, "taxa_servicio_porcentaje")) {
      auto n = a_numero(*p);
      // A text such as "0.1" is refused, not parsed.
      if (!n) return puro::falla(error_conversion_float(*p));
      porcentaje = *n;
    }
    // Turns the fraction into a whole percentage: 0.1 gives 10 and 0.125 gives 12.
    const puro::i128 n = PROBAR(redondear_centesimos(porcentaje));
    r.push_back({dos_columnas("Propina sugerida (" + texto_entero(n) + "%)",
                              PROBAR(texto_monto(obtener_o(c, "taxa_servicio", cero()))), ancho),
                 0});
  }
  r.push_back({dos_columnas("TOTAL", PROBAR(texto_monto(obtener_o(c, "total", cero()))), ancho), 0});
  // falta is read only when ya_pagado is truthy, so with 0 paid a bad falta goes unnoticed.
  if (const ValorJson* pagado = obtener_verdadero(documento, "ya_pagado")) {
    r.push_back({dos_columnas("Ya pagado", PROBAR(texto_monto(*pagado)), ancho), 0});
    r.push_back({dos_columnas("Falta", PROBAR(texto_monto(obtener_o(documento, "falta", cero()))), ancho), 0});
  }
  for (LineaTicket& l : pie_de_ticket(ancho)) r.push_back(std::move(l));
  // A two-column row that does not fit carries a line break; here it becomes two lines, as the tip
  // does on 32 columns.
  return aplanar_lineas(r);
}

Res<std::string> texto_de_cuenta(const ValorJson& documento, int ancho) {
  return unir_textos(PROBAR(renderizar_cuenta(documento, ancho)));
}

}  // namespace transversal::impresora
