/*
 * Builds the payment receipt from top to bottom and returns the first error met on the way. The
 * payments are gone through twice, once to print them and once to add them up.
 */
#include "transversal/impresora/cobro.h"

#include "transversal/impresora/comanda.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {
Res<std::vector<LineaTicket>> renderizar_cobro(const ValorJson& documento, int ancho, bool reimpresion) {
  // Fetched before the items although printed after them, so a malformed pagos is reported ahead
  // of a malformed lineas.
  const auto pagos = PROBAR(lista_de_dicts(documento, "pagos"));
  const ValorJson* impreso = obtener_verdadero(documento, "impreso_hora");
  const std::string hora = impreso ? valor_a_texto(*impreso) : ahora_texto();

  std::vector<LineaTicket> r = encabezado_reimpresion(nullptr, reimpresion, ancho);
  if (auto local = linea_del_local(documento, ancho)) r.push_back(*local);
  r.push_back({centrar("*** TICKET DE COBRO ***", ancho), 0});
  const ValorJson* venta = obtener(documento, "id_venta");
  r.push_back({"Venta #" + (venta ? valor_a_texto(*venta) : "?") + "   " + hora, 0});
  r.push_back(regla(ancho));

  for (const ValorJson* l : PROBAR(lista_de_dicts(documento, "lineas"))) {
    const ValorJson* producto = obtener(*l, "producto");
    const std::string item = PROBAR(cantidad_de_linea(*l)) + " " + (producto ? valor_a_texto(*producto) : "?");
    const std::string importe = PROBAR(texto_monto(obtener_o(*l, "importe", cero())));
    // A long item comes back as one text with line breaks, which aplanar_lineas splits into lines
    // at the end.
    r.push_back({PROBAR(dos_columnas_envueltas(item, importe, ancho)), 0});
  }
  if (obtener_verdadero(documento, "lineas")) r.push_back(regla(ancho));

  for (const ValorJson* p : pagos) {
    const ValorJson* metodo = obtener_verdadero(*p, "metodo_pago");
    const std::string monto = PROBAR(texto_monto(obtener_o(*p, "monto", cero())));
    r.push_back({dos_columnas(metodo ? valor_a_texto(*metodo) : "?", monto, ancho), 0});
  }
  // The tip is shown for information and not added: payments of 200000 and 20000 with a tip of
  // 10000 total 220000.
  if (const ValorJson* propina = obtener_verdadero(documento, "propina")) {
    r.push_back({dos_columnas("(incluye propina)", PROBAR(texto_monto(*propina)), ancho), 0});
  }
  r.push_back(regla(ancho));

  std::vector<Numero> montos;
  for (const ValorJson* p : pagos) {
    // The sum takes the amounts themselves and not their rounded texts, so 0.1, 0.2 and 0.3 give
    // 0.6, printed as "Gs. 1".
    const ValorJson& monto = obtener_o(*p, "monto", cero());
    auto n = a_numero(monto);
    if (!n) return puro::falla(error_suma(monto));
    montos.push_back(*n);
  }
  const std::string total = PROBAR(texto_monto(numero_a_json(sumar_numeros(montos))));
  r.push_back({dos_columnas("TOTAL", total, ancho), 0});

  for (LineaTicket& l : pie_de_ticket(ancho)) r.push_back(std::move(l));
  return aplanar_lineas(r);
}

Res<std::string> texto_de_cobro(const ValorJson& documento, int ancho, bool reimpresion) {
  return unir_textos(PROBAR(renderizar_cobro(documento, ancho, reimpresion)));
}

}  // namespace transversal::impresora
