// Test support: renders the template text read from the standard input
// with the program's own template environment (the built-in templates for
// its extends and includes), so that the page tests can show a fragment
// inside a page of their own. The output is the page; a failure ends with
// status 1 and the engine's message.
#include <iostream>
#include <iterator>
#include <string>

#include "servidor/plantillas.h"

int main() {
  const std::string texto((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto entorno = servidor::plantillas::entorno();
  auto plantilla = entorno->compilar("prueba.html", texto);
  if (!plantilla) {
    std::cerr << plantilla.error().plantilla << ":" << plantilla.error().linea << ": " << plantilla.error().detalle << "\n";
    return 1;
  }
  auto pagina = entorno->renderizar(**plantilla, jinja::Valor());
  if (!pagina) {
    std::cerr << pagina.error().plantilla << ":" << pagina.error().linea << ": " << pagina.error().detalle << "\n";
    return 1;
  }
  std::cout << *pagina;
  return 0;
}
