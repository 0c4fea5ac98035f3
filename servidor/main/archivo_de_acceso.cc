#include "servidor/main/archivo_de_acceso.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "acceso/paquete.h"
#include "caja/configuracion/carpetas.h"
#include "caja/reloj.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/escritura_de_bases.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/respaldo/origen.h"
#include "servidor/respaldo/restauracion.h"
#include "servidor/respaldo/restaurar.h"
#include "transversal/log.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;

constexpr const char* kQueHacerSinLugar =
    "Qué hacer: liberá espacio en el disco (o arreglá esa carpeta, si no se puede escribir en ella) y volvé a abrir "
    "Velmora.";

// Something at the path that is not a folder and holds at least one byte:
// an empty file is a new database to SQLite, as a missing one is.
bool hay_archivo_con_datos(const fs::path& ruta) {
  std::error_code ec;
  return fs::is_regular_file(ruta, ec) && fs::file_size(ruta, ec) > 0 && !ec;
}

// The start-up problem of something of acceso.db that had to be kept aside
// in `copias` and could not be (`error`, the operating system's text):
// `que` tells what, up to "lo guarda aparte, tal cual,". The file is kept
// from this process's writes, so that the limiter, which opens it even in
// recovery, neither writes it nor folds its log.
ProblemaArranque sin_guardar(const fs::path& ruta, const fs::path& copias, const std::string& que,
                             const std::string& error) {
  nucleo::proteger_base(ruta);
  ProblemaArranque p{ClaseProblema::Casa,
                     que + " en la carpeta " + copias.string() + ", y no pudo (" + error +
                         "). No se tocó nada: el archivo y su registro quedaron como estaban. " + kQueHacerSinLugar +
                         " Archivo: " + ruta.string(),
                     std::nullopt};
  p.traba = TrabaDeCasa::Aparte;
  return p;
}

// The files of the database at `ruta` that are there: the file, its -wal
// and its -shm.
std::vector<fs::path> archivos_de(const fs::path& ruta) {
  std::vector<fs::path> archivos;
  for (const char* fin : {"", "-wal", "-shm"}) {
    fs::path archivo = ruta.string() + fin;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(archivo, ec))) archivos.push_back(std::move(archivo));
  }
  return archivos;
}

// How the folders a damaged acceso.db is kept aside in end, and the file in
// one whose notice no acceso.db has stored yet.
constexpr std::string_view kFinDelApartado = "_acceso";
constexpr std::string_view kAvisoSinAnotar = "aviso_sin_anotar";

// The administrator's notice of a damaged acceso.db kept aside in `aparte`:
// where it went, and what must be done again.
std::string aviso_de_acceso_apartado(const fs::path& aparte) {
  return "El archivo de los aparatos y del acceso de esta PC estaba dañado: se guardó aparte, tal cual, en " +
         aparte.string() +
         ", y se hizo uno nuevo. Las ventas, los productos, el stock y los usuarios con sus claves no están en ese "
         "archivo y siguen como estaban. Lo que hay que volver a hacer: vincular de nuevo los celulares y configurar "
         "otra vez la recuperación del acceso.";
}

// Leaves the notice waiting in `aparte`, flushed with the folder, before the
// damaged file goes: from then on a start that finds it stores it. The
// system's failure as the program words file failures.
std::optional<std::string> dejar_aviso_sin_anotar(const fs::path& aparte) {
  plataforma::archivos::Archivos& archivos = plataforma::archivos::actual();
  const std::string pendiente = (aparte / kAvisoSinAnotar).string();
  auto error = archivos.escribir(pendiente, aviso_de_acceso_apartado(aparte) + "\n");
  if (!error) error = archivos.sincronizar(pendiente);
  if (error) return caja::configuracion::texto_de_error_so(*error, pendiente).texto;
  if ((error = archivos.sincronizar_carpeta(aparte.string())))
    return caja::configuracion::texto_de_error_so(*error, aparte.string()).texto;
  return std::nullopt;
}

std::string texto_de_casa(const fs::path& carpeta, const std::string& error) {
  return "no se pudo abrir la casa de esta instalación (" + carpeta.string() + "): " + error +
         ". Ahí viven el freno de los intentos de entrada y los aparatos vinculados, y sin ella el POS no atiende.";
}

std::string que_hacer_sin_escritura(const std::string& porque) {
  return " El programa no puede escribir en esa carpeta (" + porque +
         "). Qué hacer: dejá que Velmora escriba en ella (que no sea de sólo lectura y que tu usuario tenga permiso "
         "para modificarla) y volvé a abrir Velmora.";
}

}  // namespace

RevisionDeAcceso revisar_acceso_al_arrancar(const fs::path& ruta, const fs::path& copias) {
  RevisionDeAcceso r;
  if (!hay_archivo_con_datos(ruta)) return r;
  // Its log judged as every database's is, and kept aside as the business
  // data's are at start when it is not the file's own or damaged in the
  // middle; when the file alone is damaged too, it stays beside it, and
  // goes aside with it below.
  const JuicioDelRegistro juicio = juzgar_registro(ruta.string());
  if (auto error = apartar_al_arrancar(ruta.string(), juicio, copias)) {
    r.problema = sin_guardar(ruta, copias,
                             juicio.porque + " Antes de abrir el archivo de los aparatos y del acceso, el POS guarda "
                                             "ese registro aparte, tal cual,",
                             *error);
    return r;
  }
  // As the first connection will read it, writing nothing: the log's index
  // rebuilt from the -wal, or the file alone beside a log SQLite cannot use.
  // The judgement ran that check already when the log has transactions to
  // replay, or is one SQLite cannot use.
  const acceso::paquete::Integridad revision =
      juicio.revision ? *juicio.revision : acceso::paquete::comprobar_integridad_sin_escribir(ruta);
  if (auto tomado = respaldo::tomado_segun(ruta, revision)) {
    // Told as a business file that another program holds at the start,
    // not as the folder's trouble that the limiter would meet next.
    r.problema = problema_de_tomado(std::move(*tomado));
    return r;
  }
  if (!revision.danada()) return r;

  const std::string que = "El archivo de los aparatos y del acceso de esta PC (" + ruta.filename().string() +
                          ") está dañado: SQLite no lo puede leer entero (" + revision.texto + ").";
  const auto ahora = caja::reloj::ahora_local();
  const std::vector<fs::path> archivos = archivos_de(ruta);
  auto aparte = respaldo::guardar_tal_cual(
      copias, "danada" + (ahora ? "_" + respaldo::sello(*ahora) : std::string()), kFinDelApartado, archivos);
  // The notice waits beside the copy: the new file is made and told of later,
  // and a kill in between, or a start that ends in recovery, would lose it.
  if (aparte)
    if (auto error = dejar_aviso_sin_anotar(*aparte)) {
      (void)plataforma::archivos::actual().borrar_arbol(aparte->string());
      aparte = puro::falla(std::move(*error));
    }
  if (!aparte) {
    transversal::log_advertencia("__main__", que + " No se pudo guardar tal cual (" + aparte.error() +
                                                 "), así que no se tocó. Archivo: " + ruta.string());
    r.problema = sin_guardar(ruta, copias, que + " Antes de hacer uno nuevo, el POS lo guarda aparte, tal cual,",
                             aparte.error());
    return r;
  }
  // The log files first: one left beside a new, empty file would be
  // replayed into it.
  plataforma::archivos::Archivos& sistema = plataforma::archivos::actual();
  for (auto it = archivos.rbegin(); it != archivos.rend(); ++it) {
    if (auto error = sistema.borrar(it->string())) {
      const std::string porque = caja::configuracion::texto_de_error_so(*error, it->string()).texto;
      transversal::log_advertencia("__main__", que + " Se guardó tal cual en " + aparte->string() +
                                                   ", pero no se pudo quitar de su carpeta (" + porque +
                                                   "). Archivo: " + ruta.string());
      // The file is still there, and the start that takes it away tells it.
      (void)sistema.borrar((*aparte / kAvisoSinAnotar).string());
      nucleo::proteger_base(ruta);
      r.problema = ProblemaArranque{
          ClaseProblema::Casa,
          que + " El POS lo guardó aparte, tal cual, en " + aparte->string() +
              ", y no pudo quitarlo de su carpeta para hacer uno nuevo (" + porque +
              "). Qué hacer: dejá que Velmora escriba en esa carpeta y volvé a abrir Velmora. Archivo: " +
              ruta.string(),
          std::nullopt};
      r.problema->traba = TrabaDeCasa::Escritura;
      return r;
    }
  }
  r.aviso = aviso_de_acceso_apartado(*aparte);
  transversal::log_advertencia("__main__", que + " " + *r.aviso + " Archivo: " + ruta.string());
  return r;
}

std::optional<ProblemaArranque> problema_de_acceso_danado(const fs::path& ruta, const fs::path& copias) {
  std::error_code ec;
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  acceso::paquete::Integridad revision = acceso::paquete::comprobar_integridad(ruta);
  if (revision.sana()) return std::nullopt;
  if (auto tomado = respaldo::tomado_segun(ruta, revision)) return problema_de_tomado(std::move(*tomado));
  std::optional<fs::path> aparte;
  nucleo::proteger_base(ruta,
                        [&] { aparte = apartar_registro_de_base_danada(ruta.string(), revision.texto, copias); });
  ProblemaArranque p{ClaseProblema::Base,
                     "El archivo de los aparatos y del acceso está dañado: SQLite no lo puede leer entero (" +
                         revision.texto + "). Archivo: " + ruta.string(),
                     std::nullopt, ArchivoDanado::Acceso, RegistroDanado{ruta, std::move(aparte)}};
  p.solo_del_registro = dano_solo_del_registro(ruta);
  return p;
}

void anotar_avisos_de_acceso_apartado(const fs::path& copias,
                                      const std::function<bool(const std::string&)>& anotar) {
  plataforma::archivos::Archivos& archivos = plataforma::archivos::actual();
  auto listado = archivos.listar(copias.string());
  if (plataforma::archivos::error_de(listado)) return;
  std::vector<std::string> nombres = std::get<std::vector<std::string>>(std::move(listado));
  // Oldest first, as the names carry their moment.
  std::sort(nombres.begin(), nombres.end());
  for (const std::string& nombre : nombres) {
    if (!nombre.starts_with("danada") || !nombre.ends_with(kFinDelApartado)) continue;
    const fs::path aparte = copias / nombre;
    const std::string pendiente = (aparte / kAvisoSinAnotar).string();
    if (plataforma::archivos::error_de(archivos.estado(pendiente))) continue;
    // Stored once ever: one stored and then cut short of this removal is
    // not stored twice.
    if (anotar(aviso_de_acceso_apartado(aparte))) (void)archivos.borrar(pendiente);
  }
}

ProblemaArranque problema_de_casa_de_acceso(const fs::path& carpeta, const std::string& error) {
  if (auto sin_escritura = problema_de_casa_sin_escritura(carpeta, error)) return std::move(*sin_escritura);
  return ProblemaArranque{ClaseProblema::Casa, texto_de_casa(carpeta, error), std::nullopt};
}

std::optional<ProblemaArranque> problema_de_casa_sin_escritura(const fs::path& carpeta, const std::string& error) {
  auto porque = carpeta_sin_escritura(carpeta);
  if (!porque) return std::nullopt;
  ProblemaArranque p{ClaseProblema::Casa, texto_de_casa(carpeta, error) + que_hacer_sin_escritura(*porque),
                     std::nullopt};
  p.traba = TrabaDeCasa::Escritura;
  return p;
}

}  // namespace servidor::main
