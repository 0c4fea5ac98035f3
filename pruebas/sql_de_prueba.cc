// Test support for the page tests: runs SQL on a server's business database
// the way the server itself opens it (this build's SQLite, the system's
// pragmas and SQL functions, the write lock taken first), so that a test
// can put rows in the state another screen would leave them and read them
// back. Arguments: the database and the SQL text, which may hold several
// statements. Prints every row of every statement on a line of its own,
// its cells joined by "|" (NULL as nothing); a failure ends with status 1
// and SQLite's message, and writes nothing.
#include <sqlite3.h>

#include <iostream>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/registros.h"

namespace {

using Res = puro::Resultado<std::string, nucleo::ErrorNegocio>;

Res correr(nucleo::Conexion& conexion, std::string_view texto) {
  std::string salida;
  const char* resto = texto.data();
  const char* fin = texto.data() + texto.size();
  while (resto < fin) {
    sqlite3_stmt* crudo = nullptr;
    const char* siguiente = nullptr;
    if (sqlite3_prepare_v2(conexion.db(), resto, static_cast<int>(fin - resto), &crudo, &siguiente) != SQLITE_OK)
      return puro::falla(nucleo::ErrorNegocio::Interno(sqlite3_errmsg(conexion.db())));
    nucleo::Sentencia s(crudo);
    resto = siguiente;
    if (!crudo) continue;  // only blanks or comments were left
    int paso;
    while ((paso = sqlite3_step(crudo)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(crudo); ++i) {
        if (i > 0) salida += '|';
        if (const unsigned char* t = sqlite3_column_text(crudo, i)) salida += reinterpret_cast<const char*>(t);
      }
      salida += '\n';
    }
    if (paso != SQLITE_DONE) return puro::falla(nucleo::ErrorNegocio::Interno(sqlite3_errmsg(conexion.db())));
  }
  return salida;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: sql_de_prueba BASE SQL\n";
    return 2;
  }
  const std::string texto = argv[2];
  auto salida = nucleo::en_sesion(argv[1], [&](nucleo::ConexionBd& c) -> Res {
    nucleo::Conexion* conexion = PROBAR(nucleo::iniciar_escritura(c));
    return correr(*conexion, texto);
  });
  if (!salida) {
    std::cerr << salida.error().mensaje << "\n";
    return 1;
  }
  std::cout << *salida;
  return 0;
}
