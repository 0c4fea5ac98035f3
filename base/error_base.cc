/*
 * Turns the variant inside ErrorBase into the text shown on screen and wraps raw SQLite failures
 * as one of its alternatives. mostrar_error dispatches on the alternative held, and each handler
 * joins fixed Spanish sentences with the detail that case carries. Nothing here opens or changes a
 * database, so phrases such as «No se tocó la base» are promises that the code raising the error
 * has to keep.
 */
#include "base/error_base.h"


namespace base {
namespace {

// Merges the lambdas into one overload set, so std::visit picks the handler by the type of the
// alternative. The using line is needed because operator() names inherited from different bases do
// not overload each other. No handler is generic, so an alternative added to the variant without a
// lambda fails to compile.
template <class... F>
struct Visita : F... {
  using F::operator()...;
};

}  // namespace

std::string mostrar_error(const ErrorBase& error) {
  using E = ErrorBase;
  return std::visit(
      Visita{
          [](const E::SinTablaVersion& e) {
            return "La base no tiene la tabla schema_version, así que no se sabe en qué versión "
                   "está: no se atiende (" +
                   e.texto + ").";
          },
          [](const E::VersionDistinta& e) {
            const std::string encontrada = std::to_string(e.encontrada);
            const std::string esperada = std::to_string(e.esperada);
            // 114 against 115 takes this branch, 116 against 115 the return after it. Equal
            // numbers would also reach that return, so the case is for versions that differ.
            if (e.encontrada < e.esperada) {
              return "La base está en la versión " + encontrada +
                     " del esquema y este programa trabaja sólo con la " + esperada +
                     ". Este programa no actualiza bases de versiones anteriores. No se tocó la "
                     "base. Qué hacer: salí de Velmora desde su ícono, cambiale el nombre a la "
                     "carpeta donde está la base (la ruta que sigue a «Base:»), por ejemplo de "
                     "«data» a «data-anterior», y volvé a abrir Velmora: crea una base nueva, "
                     "vacía. Tus datos anteriores quedan en esa carpeta, sin tocar.";
            }
            return "La base está en la versión " + encontrada + " del esquema, más nueva que la " +
                   esperada +
                   " de este programa: la escribió una versión más nueva. No se tocó la base. Qué "
                   "hacer: instalá la versión del programa que la creó (o una posterior).";
          },
          [](const E::NoEsBase& e) {
            return "El archivo no es una base de Velmora (" + e.texto +
                   "). No se tocó el archivo. Qué hacer: revisá que la carpeta de datos (o POS_DB) "
                   "apunte a la base del local.";
          },
          [](const E::Danada& e) {
            return "La base está dañada: SQLite no la puede leer entera (" + e.texto +
                   "). No se tocó el archivo. Qué hacer: restaurá una copia sana de tus datos; antes de "
                   "reemplazarla, el POS guarda aparte la base dañada tal como está.";
          },
          [](const E::ContratoIlegible& e) {
            return "El contrato de la base nueva que trae el programa no se puede leer (" + e.texto +
                   "): el programa está dañado. Qué hacer: reinstalalo.";
          },
          [](const E::NoSePudoCrear& e) {
            return "No se pudo crear la base nueva (" + e.texto +
                   "). No quedó ninguna base a medias. Qué hacer: revisá que la carpeta de datos "
                   "exista, que se pueda escribir en ella y que haya lugar en el disco, y volvé a "
                   "abrir el programa.";
          },
          [](const E::CreadaNoCoincide& e) {
            return "Se creó la base nueva, pero al leerla de nuevo no es la de este programa (" +
                   e.texto + "). Qué hacer: cerrá el programa y volvé a abrirlo.";
          },
          [](const E::Sqlite& e) { return "Error de SQLite: " + e.texto; },
      },
      error.caso);
}

// The result is the Sqlite alternative whatever the code, so SQLITE_NOTADB given here reads «Error
// de SQLite: ...» and not the NoEsBase advice.
ErrorBase error_sqlite(sqlite3* conexion, int codigo) {
  return ErrorBase{nucleo::leer_error_sqlite(conexion, codigo)};
}

}  // namespace base
