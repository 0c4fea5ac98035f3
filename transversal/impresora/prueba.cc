/*
 * Builds a printer's test page as a fixed sequence of twelve lines, filling in what the test
 * document provides. Two lookups are in play: obtener tells a missing key ("?") from a present
 * null, which prints as None, while obtener_verdadero treats an empty or null alias or time as
 * missing.
 */
#include "transversal/impresora/prueba.h"

#include <string>

#include "transversal/impresora/comanda.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {

Res<std::vector<LineaTicket>> renderizar_prueba(const ValorJson& documento, int ancho) {
  const ValorJson* alias = obtener_verdadero(documento, "alias");
  // PROBAR leaves the function with the error when the alias is not a text, before any line is
  // built.
  const std::string titulo = alias ? PROBAR(titulo_en_mayusculas(*alias)) : "*** IMPRESORA ***";
  const ValorJson* numero = obtener(documento, "numero");
  const ValorJson* ancho_mm = obtener(documento, "ancho_mm");
  const ValorJson* cuando = obtener_verdadero(documento, "cuando");

  std::string decenas, unidades;
  for (int i = 1; i <= ancho; ++i) {
    // At column 20 the tens ruler shows "2" and the units ruler "0"; column 100 would show "0" in
    // both, as one digit is kept.
    decenas += i % 10 == 0 ? static_cast<char>('0' + i / 10 % 10) : ' ';
    unidades += static_cast<char>('0' + i % 10);
  }
  return std::vector<LineaTicket>{
      {centrar("PRUEBA " + (numero ? valor_a_texto(*numero) : "?"), ancho / 2), 1},
      {centrar(titulo, ancho), 0},
      {"Papel de " + (ancho_mm ? valor_a_texto(*ancho_mm) : "?") + " mm: " + std::to_string(ancho) + " columnas", 0},
      {decenas, 0},
      {unidades, 0},
      regla(ancho),
      {"Tildes (si salen mal, activar", 0},
      {"'Imprimir sin tildes'):", 0},
      {"\u00F1 \u00E1 \u00E9 \u00ED \u00F3 \u00FA \u00FC \u00BF \u00A1  \u00D1 \u00C1 \u00C9 \u00CD \u00D3 \u00DA", 0},
      regla(ancho),
      {cuando ? valor_a_texto(*cuando) : ahora_texto(), 0},
      {"Si lees esto, la impresora anda.", 0},
  };
}

}  // namespace transversal::impresora
