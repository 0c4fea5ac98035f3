/*
 * Decides whether a file can be installed over the live databases, and words the refusal when it
 * cannot. One entry point judges by content, the other by extension and then compares page sizes
 * with the live files; both lead to the same validation of the business database, and a kelp.db
 * that would go with it is checked as well. Refusals travel as text, joined by the path and cause
 * when unpacking failed on a write. The small builders turn system errors and files held by
 * another program into the same kind of wording.
 */
#include "servidor/respaldo/origen.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "caja/configuracion/carpetas.h"
#include "plataforma/archivos.h"
#include "puro/pyrepr.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;
using puro::falla;

constexpr std::string_view kNadaRestaurado = "No se restauró nada: tu base quedó exactamente como estaba.";
// The length is given because the header's 16th byte is a zero, which a plain literal conversion
// would leave out.
constexpr std::string_view kCabeceraSqlite{"SQLite format 3\0", 16};
// A copy must hold all of these, by exact name, to count as a business database.
constexpr std::string_view kTablasRequeridas[] = {"configuracion_local", "schema_version", "usuarios", "ventas"};

// Up to n bytes from the start of the file; none when it cannot be read.
std::optional<std::string> primeros_bytes(const fs::path& ruta, std::size_t n) {
  plataforma::archivos::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.abierto()) return std::nullopt;
  std::string r(n, '\0');
  const ssize_t k = plataforma::archivos::leer_hasta(fd.get(), r.data(), n);
  if (k < 0) return std::nullopt;
  // A file shorter than n gives a shorter string, not a failure, so callers must check the size or
  // compare the whole.
  r.resize(static_cast<std::size_t>(k));
  return r;
}

// The first column of the first row as text; the error's text on failure.
puro::Resultado<std::optional<std::string>, std::string> primera_celda(const nucleo::Conexion& c,
                                                                       std::string_view sql) {
  auto s = c.preparar(sql);
  if (!s) return falla(s.error().texto);
  const int rc = sqlite3_step(s->get());
  // No row gives none, while a NULL cell gives an empty text below, so the two can be told apart.
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return falla(nucleo::leer_error_sqlite(c.db(), rc).texto);
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s->get(), 0));
  return std::optional<std::string>(t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s->get(), 0)))
                                      : std::string());
}

}  // namespace

std::optional<CabeceraSqlite> leer_cabecera_sqlite(const fs::path& ruta) {
  const auto b = primeros_bytes(ruta, 20);
  if (!b || b->size() < 20 || std::string_view(*b).substr(0, 16) != kCabeceraSqlite) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*b)[i]); };
  // The page size is big-endian in two bytes: 0x10 0x00 gives 4096. The largest, 65536, does not
  // fit and is stored as 1.
  const std::uint32_t pagina = (std::uint32_t{byte(16)} << 8) | byte(17);
  return CabeceraSqlite{pagina == 1 ? 65536u : pagina, byte(18) == 2 && byte(19) == 2};
}

Revision<std::int64_t> validar_base_subida(const fs::path& ruta) {
  std::error_code ec;
  // The link itself is examined, not its target, so a symbolic link is refused even when it points
  // to a regular file.
  const fs::file_status st = fs::symlink_status(ruta, ec);
  if (ec || !fs::is_regular_file(st)) return falla("El archivo a restaurar no existe: " + puro::pyrepr::repr_texto(ruta.string()));
  const auto tamano = fs::file_size(ruta, ec);
  // SQLite opens a zero-byte file as an empty database, so it is refused here with a clearer
  // reason. If the size cannot be read, the opening below decides.
  if (!ec && tamano == 0) return falla(std::string("El archivo subido está vacío (0 bytes) — no es un backup válido"));

  auto abierta = acceso::abrir_copia_inmutable(ruta);
  if (!abierta) return falla("No se pudo abrir el archivo subido como SQLite: " + abierta.error().texto);
  const nucleo::Conexion& c = *abierta;

  // Integrity goes before the queries on tables and version, whose answers mean little on a
  // damaged file.
  auto informe = primera_celda(c, "PRAGMA integrity_check");
  if (!informe) return falla("El archivo subido no es una base SQLite válida: " + informe.error());
  // A sound database gives the single row "ok". Otherwise the first problem reported is quoted,
  // and a missing row is refused as well.
  if (*informe != "ok")
    return falla("El archivo subido está CORRUPTO (integrity_check devolvió: " +
                 puro::pyrepr::repr_texto(informe->value_or("")) + "). No se restaura un backup corrupto.");

  auto s = c.preparar("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!s) return falla(s.error().texto);
  std::vector<std::string> tablas;
  int rc;
  while ((rc = sqlite3_step(s->get())) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s->get(), 0));
    tablas.emplace_back(t ? t : "");
  }
  // The loop also ends on an error; without this test a list cut short would be told as missing
  // tables.
  if (rc != SQLITE_DONE) return falla(nucleo::leer_error_sqlite(c.db(), rc).texto);
  std::string faltan;
  // Gathers the missing names before refusing: a file without usuarios and ventas gets both in one
  // message.
  for (std::string_view t : kTablasRequeridas) {
    if (std::find(tablas.begin(), tablas.end(), t) != tablas.end()) continue;
    faltan += (faltan.empty() ? "" : ", ") + puro::pyrepr::repr_texto(t);
  }
  if (!faltan.empty())
    return falla("El archivo subido es un SQLite válido pero NO es una base de Velmo-lab: le faltan las tablas [" +
                 faltan + "]. Puede ser el .db de otro sistema — no se restaura.");

  // MAX over an empty table is NULL, which COALESCE turns into 0 for the test below to refuse; a
  // version that is returned is thus at least 1.
  auto version = acceso::consultar_entero(c, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!version) return falla(version.error().texto);
  if (*version <= 0)
    return falla(std::string(
        "El archivo subido tiene las tablas de Velmo-lab pero `schema_version` está vacía — no parece una base "
        "inicializada por este sistema. No se restaura."));
  return *version;
}

Revision<puro::Nada> validar_kelpdb_del_respaldo(const fs::path& ruta, bool copia) {
  // The validator returns the fault, not a success value, and its text is set in the middle of the
  // sentence, so it has to read as what follows "El kelp.db del respaldo".
  if (auto e = acceso::kelpdb::validar_kelpdb(ruta, copia))
    return falla("El kelp.db del respaldo " + *e + ". " + std::string(kNadaRestaurado));
  return puro::Nada{};
}

EscrituraFallida escritura_fallida(PasoDeEscritura paso, const fs::path& ruta,
                                   const plataforma::archivos::ErrorSo& error) {
  return EscrituraFallida{paso, ruta, caja::configuracion::texto_de_error_so(error, ruta.string()).texto};
}

EscrituraFallida disco_lleno(PasoDeEscritura paso, const fs::path& ruta) {
  constexpr int kSinEspacio = 112;  // ERROR_DISK_FULL, what Windows says of ENOSPC
  // There is no system error at hand here, so one is built from its code to get the same wording
  // as the other failed writes.
  return escritura_fallida(paso, ruta, plataforma::archivos::ErrorSo::de_codigo(kSinEspacio));
}

std::string por_que_tomado(const ArchivoTomado& tomado) {
  // Names the file without its folder, and quotes SQLite's text as it came.
  return "el POS no pudo usar " + tomado.archivo.filename().string() +
         ": SQLite, el programa con el que el POS lee sus archivos, contestó «" + tomado.sqlite +
         "». Suele pasar cuando otro programa lo tiene abierto (un programa para ver bases de datos, uno que "
         "sincroniza carpetas, un antivirus), y no quiere decir que esté dañado.";
}

std::optional<ArchivoTomado> tomado_segun(const fs::path& ruta, const acceso::paquete::Integridad& revision) {
  // A check that did run gave a verdict on the file, sound or damaged, and neither means that
  // another program holds it.
  if (revision.estado != acceso::paquete::Integridad::Estado::SinRevisar) return std::nullopt;
  return ArchivoTomado{ruta, revision.texto};
}

EscrituraFallida temporal_fallida(const plataforma::archivos::ErrorSo& error) {
  std::error_code ec;
  // With the error code the call returns an empty path instead of throwing, so reporting this
  // failure cannot raise another.
  return escritura_fallida(PasoDeEscritura::Desempaque, fs::temp_directory_path(ec), error);
}

namespace {

// Shared by both entry points. A package must yield a valid pos.db and kelp.db; a file that is
// neither SQLite nor a package falls through to the plain validation, which words the refusal.
puro::Resultado<OrigenRestauracion, MotivoDeFalla> preparar(const fs::path& archivo, const fs::path& carpeta_temporal) {
  std::error_code ec;
  const auto tamano = fs::file_size(archivo, ec);
  // A missing or empty file skips the package test, so that the validation below gives its
  // specific reason.
  bool es_sqlite = ec || tamano == 0;
  if (!es_sqlite) {
    const auto inicio = primeros_bytes(archivo, 16);
    es_sqlite = inicio && *inicio == kCabeceraSqlite;
  }
  if (!es_sqlite && acceso::paquete::parece_paquete(archivo)) {
    if (auto leido = acceso::paquete::leer_paquete(archivo, carpeta_temporal); !leido) {
      std::string texto = "El archivo subido no es un respaldo de Velmora que se pueda usar: " +
                          acceso::paquete::mostrar_error_lectura(leido.error()) + ". " + std::string(kNadaRestaurado);
      // The path and system error are kept beside the text, so a caller can tell a full disk from
      // a bad package.
      if (const auto& e = leido.error().escritura)
        return falla(
            MotivoDeFalla(std::move(texto), escritura_fallida(PasoDeEscritura::Desempaque, e->ruta, e->error)));
      return falla(std::move(texto));
    }
    OrigenRestauracion o{carpeta_temporal / "pos.db", carpeta_temporal / "kelp.db", 0};
    // On failure PROBAR returns at once, and the text becomes a MotivoDeFalla through its implicit
    // constructor.
    o.version = PROBAR(validar_base_subida(o.ruta_pos));
    PROBAR(validar_kelpdb_del_respaldo(*o.ruta_kelp));
    return o;
  }
  // The version first: a PROBAR inside the braces would leak the copied path.
  const std::int64_t version = PROBAR(validar_base_subida(archivo));
  return OrigenRestauracion{archivo, std::nullopt, version};
}

}  // namespace

Revision<OrigenRestauracion> preparar_origen(const fs::path& archivo, const fs::path& carpeta_temporal) {
  auto o = preparar(archivo, carpeta_temporal);
  // The content route answers with a sentence alone; the details of a failed write are dropped
  // here.
  if (!o) return falla(std::move(o).error().texto);
  return std::move(o).valor();
}

puro::Resultado<OrigenRestauracion, MotivoDeFalla> preparar_origen_por_extension(const fs::path& archivo,
                                                                                  const fs::path& carpeta_temporal,
                                                                                  const fs::path& ruta_base) {
  OrigenRestauracion o;
  if (archivo.extension() == ".tar") {
    // The name only picks this branch; the content is still examined, so a plain SQLite file
    // called copia.tar is taken as a plain copy.
    o = PROBAR(preparar(archivo, carpeta_temporal));
  } else {
    o.version = PROBAR(validar_base_subida(archivo));
    o.ruta_pos = archivo;
    // The live kelp.db stays: it must be fit to go with the copy.
    const fs::path kelp = acceso::kelpdb::ruta_kelpdb(ruta_base);
    std::error_code ec;
    // Without a live kelp.db there is nothing to check, and an error while looking for it counts
    // as absent.
    if (fs::exists(kelp, ec)) PROBAR(validar_kelpdb_del_respaldo(kelp, /*copia=*/false));
  }
  // Goes last because it needs the paths filled in above, of the unpacked files or of the plain
  // copy.
  PROBAR(comprobar_tamano_de_pagina(o, ruta_base));
  return o;
}

Revision<puro::Nada> comprobar_tamano_de_pagina(const OrigenRestauracion& origen, const fs::path& ruta_base) {
  struct Par {
    std::string_view nombre;
    fs::path copia, viva;
  };
  std::vector<Par> pares{{"pos.db", origen.ruta_pos, ruta_base}};
  // A plain copy brings no kelp.db, so just pos.db is compared then.
  if (origen.ruta_kelp) pares.push_back({"kelp.db", *origen.ruta_kelp, acceso::kelpdb::ruta_kelpdb(ruta_base)});
  for (const Par& p : pares) {
    const auto copia = leer_cabecera_sqlite(p.copia);
    const auto viva = leer_cabecera_sqlite(p.viva);
    // Refuses only a proven mismatch against a live file in WAL mode: a copy with 4096-byte pages
    // against a live 8192 is refused in WAL mode and passes in any other. An absent live file has
    // no header and passes too.
    if (!copia || !viva || !viva->wal || copia->tamano_pagina == viva->tamano_pagina) continue;
    return falla("El archivo no se puede instalar en esta PC: su " + std::string(p.nombre) + " usa páginas de " +
                 std::to_string(copia->tamano_pagina) + " bytes y la base de acá usa " +
                 std::to_string(viva->tamano_pagina) + ". " + std::string(kNadaRestaurado));
  }
  return puro::Nada{};
}

}  // namespace servidor::respaldo
