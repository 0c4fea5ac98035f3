#include "servidor/main/escritura_de_bases.h"

#include <set>
#include <system_error>

#include "caja/configuracion/carpetas.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "puro/pytexto.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
namespace ar = plataforma::archivos;

// The file SQLite opens for `ruta`: the one a link names (SQLite follows
// links to the database and to its log files alike). None when nothing
// is there, or no file (a folder, a link to nothing): SQLite's own opening
// tells those.
std::optional<fs::path> archivo_que_abre_sqlite(const fs::path& ruta) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(ruta, ec))) return std::nullopt;
  fs::path archivo = fs::canonical(ruta, ec);
  if (ec || !fs::is_regular_file(archivo, ec)) return std::nullopt;
  return archivo;
}

}  // namespace

std::vector<ArchivoSinEscritura> archivos_sin_escritura(const std::vector<fs::path>& bases) {
  ar::Archivos& archivos = ar::actual();
  std::vector<ArchivoSinEscritura> rechazos;
  for (const fs::path& base : bases) {
    for (const char* fin : {"", "-wal", "-shm"}) {
      const auto archivo = archivo_que_abre_sqlite(base.string() + fin);
      if (!archivo) continue;
      const auto abierto = archivos.abrir(archivo->string(), ar::Apertura::LecturaEscritura);
      const ar::ErrorSo* error = ar::error_de(abierto);
      // One that went meanwhile is no refusal: SQLite makes it anew.
      if (error == nullptr || !archivo_que_abre_sqlite(*archivo)) continue;
      rechazos.push_back({base, *archivo, caja::configuracion::texto_de_error_so(*error, archivo->string()).texto});
    }
  }
  return rechazos;
}

std::optional<std::string> carpeta_sin_escritura(const fs::path& carpeta) {
  ar::Archivos& archivos = ar::actual();
  const auto estado = archivos.estado(carpeta.string());
  if (ar::error_de(estado) || !std::get<ar::Estado>(estado).es_carpeta) return std::nullopt;
  const std::string prueba = (carpeta / ".velmora-prueba-de-escritura").string();
  auto error = archivos.crear_nuevo(prueba);
  // One a cut left behind: the folder took it then; whether it still takes
  // changes is what removing it tells.
  if (error && error->ya_existe) error = archivos.borrar(prueba);
  else if (!error) error = archivos.borrar(prueba);
  if (!error) return std::nullopt;
  return caja::configuracion::texto_de_error_so(*error, prueba).texto;
}

std::optional<ProblemaArranque> problema_de_bases_sin_escritura(const std::vector<fs::path>& bases) {
  const std::vector<ArchivoSinEscritura> rechazos = archivos_sin_escritura(bases);
  if (rechazos.empty()) return std::nullopt;
  std::vector<std::string> partes;
  std::set<fs::path> carpetas;
  for (const ArchivoSinEscritura& r : rechazos) {
    partes.push_back(r.ruta.filename().string() + " (" + r.porque + ")");
    carpetas.insert(r.ruta.parent_path());
    nucleo::proteger_base(r.base);
  }
  // Their folder too when it refuses new files, such as the log files
  // SQLite makes beside them: letting the files alone would not do then.
  for (const fs::path& carpeta : carpetas)
    if (auto porque = carpeta_sin_escritura(carpeta))
      partes.push_back("la carpeta " + carpeta.string() + " (" + *porque + ")");
  const std::string lista = puro::pytexto::unir(partes, "; ");
  const bool una = partes.size() == 1;
  ProblemaArranque p{ClaseProblema::Casa,
                     "Velmora no puede escribir en " +
                         (una ? lista + ", que es parte de sus datos" : "estas partes de sus datos: " + lista) +
                         ". Sin poder escribir ahí el POS no atiende: no podría guardar nada de lo que se cargue. No "
                         "se tocó nada. Qué hacer: dejá que Velmora escriba " +
                         (una ? "ahí (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario pueda "
                                "modificarlo)"
                              : "en cada una (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario "
                                "pueda modificarla)") +
                         " y volvé a abrir Velmora.",
                     std::nullopt};
  p.traba = TrabaDeCasa::Escritura;
  return p;
}

}  // namespace servidor::main
