/*
 * Finds, dates and ranks the copies a damaged database could be recovered from, and picks the
 * latest one that can really be restored. The directory scans fill lists of CopiaRecuperacion and
 * skip what they cannot read, while lugar_de_respaldos supplies the folders and name prefix that
 * the two listings of dated backups need first. buscar_copia merges the caller's backups with its
 * own scans, sorts them and walks from the end, proving each candidate with preparar_copia in a
 * temporary folder. A copy that is merely bad is passed over, but a refused write stops the search
 * and is reported.
 */
#include "servidor/recuperacion/copias.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "acceso/firma.h"
#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "base/version.h"
#include "caja/configuracion/backups.h"
#include "puro/pytexto.h"
#include "puro/tiempo.h"
#include "servidor/recuperacion/versiones.h"
#include "servidor/respaldo/restaurar.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefijoSalvaguarda = "pre_destructiva_";
// This extends kPrefijoSalvaguarda, so a name that matches it also matches the shorter prefix.
// Code that wants only one of the two kinds has to test for this one as well.
constexpr std::string_view kPrefijoPropio = "pre_destructiva_recuperacion_";
constexpr std::string_view kPrefijoPreMigracion = "pre-migracion-v";

// What an administrator's restore kept of the data it replaced, package or
// folder: a safety copy, but not one the recovery made.
bool de_otra_restauracion(std::string_view nombre) {
  return nombre.starts_with(kPrefijoSalvaguarda) && !nombre.starts_with(kPrefijoPropio);
}

// "pre-migracion-v" A "-a-v" B "-" R, R of at least 3 bytes ending ".db".
std::optional<CopiaRecuperacion> leer_nombre_pre_migracion(const std::string& nombre) {
  // Each step trims the view from the front. "pre-migracion-v12-a-v15-x.db" becomes
  // "12-a-v15-x.db", which gives origin 12, then "15-x.db", which gives target 15 and leaves
  // "x.db" as R.
  std::string_view n = nombre;
  if (!n.starts_with(kPrefijoPreMigracion) || !n.ends_with(".db")) return std::nullopt;
  n.remove_prefix(kPrefijoPreMigracion.size());
  const size_t a = n.find("-a-v");
  if (a == std::string_view::npos) return std::nullopt;
  auto origen = entero_de_digitos(n.substr(0, a));
  n.remove_prefix(a + 4);
  const size_t guion = n.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  auto destino = entero_de_digitos(n.substr(0, guion));
  if (!origen || !destino || n.size() - guion - 1 < 3) return std::nullopt;
  // The version is the origin, not the target, because the search compares it with the schema
  // found inside the copy. Path and time stay empty here, and listar fills them in.
  CopiaRecuperacion c{ClaseCopia::PreMigracion, *destino, {}, *origen, {}};
  return c;
}

// A safety copy's version: of the file, or of the pos.db of its package;
// none when it has none; the write that kept its package from being read.
puro::Resultado<std::optional<std::int64_t>, respaldo::EscrituraFallida> version_de_salvaguarda(const fs::path& ruta,
                                                                                                bool paquete) {
  // There are three outcomes: a version, success without a version (the caller skips the file),
  // and a failure, which is kept for writes the machine refused and so says nothing about the
  // package itself.
  if (!paquete) return esquema_de_base(ruta);
  auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-salvaguarda");
  if (!carpeta) return puro::falla(respaldo::temporal_fallida(carpeta.error()));
  if (auto leido = acceso::paquete::leer_paquete(ruta, carpeta->ruta()); !leido) {
    if (const auto& e = leido.error().escritura)
      return puro::falla(respaldo::escritura_fallida(respaldo::PasoDeEscritura::Desempaque, e->ruta, e->error));
    return std::optional<std::int64_t>();
  }
  return esquema_de_base(carpeta->ruta() / "pos.db");
}

// A candidate whose package could not be read for a write the machine
// refused: it takes part as if at this program's version, the one every
// search of a safety copy asks for, and stops the search when reached.
using SinLeer = std::vector<std::pair<fs::path, respaldo::EscrituraFallida>>;

// One call lists one class, chosen by `salvaguardas`. Entries are appended, so calls can share a
// vector. Without `sin_leer`, a package stopped by a refused write is dropped like an unreadable
// one.
void listar(const fs::path& ruta_backups, bool salvaguardas, std::vector<CopiaRecuperacion>& copias,
            SinLeer* sin_leer = nullptr) {
  std::error_code ec;
  fs::directory_iterator it(ruta_backups, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    std::optional<CopiaRecuperacion> copia;
    if (salvaguardas) {
      if (nombre.size() < 16 || !nombre.starts_with(kPrefijoSalvaguarda)) continue;
      const bool paquete = nombre.ends_with(".tar");
      if (!paquete && !nombre.ends_with(".db")) continue;
      auto version = version_de_salvaguarda(it->path(), paquete);
      if (!version) {
        if (!sin_leer) continue;
        sin_leer->emplace_back(it->path(), version.error());
      } else if (!*version) {
        continue;
      }
      copia = CopiaRecuperacion{ClaseCopia::Salvaguarda, 0, {}, version ? **version : base::version::VERSION_ESQUEMA,
                                {}};
    } else {
      copia = leer_nombre_pre_migracion(nombre);
      if (!copia) continue;
    }
    // The file time has its own error code so that a file that vanishes during the scan costs only
    // its own entry and does not overwrite `ec`, which belongs to the iterator.
    std::error_code ec_tiempo;
    copia->modificada = fs::last_write_time(it->path(), ec_tiempo);
    if (ec_tiempo) continue;
    copia->ruta = it->path();
    copias.push_back(std::move(*copia));
    if (ec) break;
  }
}

// The settings that place and name the backups, read-only from a database
// that may be damaged: none when the row cannot be read, with `tomado` set
// when that is because another program holds the file (waited for as every
// read-only open of the program waits).
struct AjustesDeRespaldo {
  // Empty when there is no row or the column does not hold text; the prefix is then built from an
  // empty name.
  std::string nombre_local;
  // None when the column is not text or is an empty string, so a value here is never empty.
  std::optional<std::string> backup_dir;
};
std::optional<AjustesDeRespaldo> leer_ajustes_de_respaldo(const fs::path& ruta_base,
                                                          std::optional<respaldo::ArchivoTomado>& tomado) {
  std::error_code ec;
  if (!fs::is_regular_file(ruta_base, ec)) return std::nullopt;
  // Every failure ends as "no settings", but a busy database is also noted in `tomado`, so the
  // caller can tell a file in use from a damaged one.
  const auto sin_leer = [&](const nucleo::ErrorSqlite& e) -> std::optional<AjustesDeRespaldo> {
    if (acceso::firma::es_base_ocupada(e)) tomado = respaldo::ArchivoTomado{ruta_base, e.texto};
    return std::nullopt;
  };
  auto c = acceso::abrir_sqlite(ruta_base.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!c) return sin_leer(c.error());
  // SQLite touches the file's contents lazily, so a lock held by another program can first show up
  // in the prepare or the step. The wait of up to 5 seconds has to be set before both.
  sqlite3_busy_timeout(c->db(), 5000);
  auto s = c->preparar("SELECT nombre_local, backup_dir FROM configuracion_local WHERE id = 1");
  if (!s) return sin_leer(s.error());
  const int rc = sqlite3_step(s->get());
  AjustesDeRespaldo a;
  if (rc == SQLITE_DONE) return a;  // no row: the settings' fallbacks
  if (rc != SQLITE_ROW) return sin_leer(nucleo::leer_error_sqlite(c->db(), rc));
  const auto texto = [&](int i) -> std::optional<std::string> {
    // The type is checked before the text is asked for, because SQLite would otherwise convert a
    // number or a blob to text. Taking the length from the column keeps any zero bytes inside the
    // value.
    if (sqlite3_column_type(s->get(), i) != SQLITE_TEXT) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s->get(), i)),
                       static_cast<std::size_t>(sqlite3_column_bytes(s->get(), i)));
  };
  a.nombre_local = texto(0).value_or("");
  if (auto d = texto(1); d && !d->empty()) a.backup_dir = *d;
  return a;
}

// The UTC moment of a Paraguay wall time a name carries.
std::optional<fs::file_time_type> momento_de_hora_local(const std::optional<puro::tiempo::FechaHora>& local) {
  if (!local) return std::nullopt;
  const auto utc = puro::tiempo::local_a_utc(*local);
  if (!utc) return std::nullopt;
  // The result is on the file clock, so that a time read from a name compares directly with a
  // file's modification time.
  return std::chrono::file_clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(puro::tiempo::segundos_desde_epoca(*utc))));
}

std::optional<fs::file_time_type> momento_del_nombre(std::string_view nombre,
                                                     const std::optional<std::string>& prefijo) {
  return momento_de_hora_local(caja::configuracion::hora_del_nombre_de_backup(
      nombre, prefijo ? std::optional<std::string_view>(*prefijo) : std::nullopt));
}

// The backups of `prefijo`, or with `otro_nombre` those under any other
// name; without a prefix, any dated one.
void listar_respaldos(const fs::path& carpeta, const std::optional<std::string>& prefijo, bool otro_nombre,
                      bool solo_kelp, std::vector<CopiaRecuperacion>& copias) {
  std::error_code ec;
  fs::directory_iterator it(carpeta, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    // With a prefix, `propio` separates the two listings: either these names, or stamped names
    // that are not these. Without a prefix it is false for every file, so the stamp alone decides.
    const bool propio = prefijo && caja::configuracion::es_nombre_de_backup(nombre, *prefijo, false);
    const bool es_respaldo =
        prefijo && !otro_nombre ? propio : !propio && caja::configuracion::lleva_sello_de_backup(nombre);
    std::error_code ec_archivo;
    if (es_respaldo && it->is_regular_file(ec_archivo)) {
      const auto modificada = fs::last_write_time(it->path(), ec_archivo);
      // The version is assumed, not read, which saves opening each backup while listing.
      // buscar_copia later drops a full backup whose prepared version turns out to be different.
      if (!ec_archivo)
        copias.push_back(CopiaRecuperacion{ClaseCopia::Respaldo, 0, it->path(), base::version::VERSION_ESQUEMA,
                                           modificada, solo_kelp,
                                           momento_del_nombre(nombre, propio ? prefijo : std::nullopt), false,
                                           otro_nombre});
    }
    if (ec) break;
  }
}

void ordenar(std::vector<CopiaRecuperacion>& copias) {
  // Ascending, by version first and then by moment. Version 12 from Sunday sorts after version 11
  // from Monday. An empty optional is less than any value, so undated copies come first within
  // their version and are tried last by the backward search. Ties keep the order of insertion.
  std::stable_sort(copias.begin(), copias.end(), [](const CopiaRecuperacion& a, const CopiaRecuperacion& b) {
    return a.version != b.version ? a.version < b.version : momento_de(a) < momento_de(b);
  });
}

}  // namespace

std::optional<std::filesystem::file_time_type> momento_de(const CopiaRecuperacion& copia) {
  // A backup counts from the time in its name, since its file time may only tell when it was
  // copied to this folder. If the name gave no time, the file time is not used in its place.
  if (copia.clase == ClaseCopia::Respaldo) return copia.fechada;
  return copia.modificada;
}

std::optional<std::int64_t> esquema_de_base(const std::filesystem::path& ruta, bool copia) {
  std::error_code ec;
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  auto c = copia ? acceso::abrir_copia_inmutable(ruta)
                 : acceso::abrir_sqlite(ruta.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!c) return std::nullopt;
  // An empty schema_version table gives 0, which is a version. None means that the file could not
  // be opened or the query failed, for example because the table is missing.
  auto v = acceso::consultar_entero(*c, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!v) return std::nullopt;
  return *v;
}

LugarDeRespaldos lugar_de_respaldos(const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_backups) {
  // The default folder is there from the start, so even with unreadable settings there is a place
  // to search. With no prefix, the listing then accepts any stamped name.
  LugarDeRespaldos lugar{{ruta_backups}, std::nullopt};
  const auto ajustes = leer_ajustes_de_respaldo(ruta_base, lugar.tomado);
  if (!ajustes) return lugar;
  lugar.ajustes_leidos = true;
  lugar.prefijo = caja::configuracion::slug_del_local(ajustes->nombre_local) + "_";
  if (ajustes->backup_dir) {
    std::error_code ec;
    // A relative folder is resolved against the current directory of the process; if that fails it
    // is used as written.
    fs::path otra = fs::absolute(*ajustes->backup_dir, ec);
    if (ec) otra = *ajustes->backup_dir;
    // Keeps one folder from being listed twice. Comparing the text works even when the folder does
    // not exist, and equivalent() catches links to the same place. If equivalent() fails it
    // returns false, so the folder is added, and a missing one simply lists nothing.
    if (otra.lexically_normal() != ruta_backups.lexically_normal() && !fs::equivalent(otra, ruta_backups, ec))
      lugar.carpetas.push_back(std::move(otra));
  }
  return lugar;
}

std::vector<CopiaRecuperacion> respaldos_fechados(const LugarDeRespaldos& lugar, bool solo_kelp) {
  std::vector<CopiaRecuperacion> copias;
  for (const fs::path& carpeta : lugar.carpetas) listar_respaldos(carpeta, lugar.prefijo, false, solo_kelp, copias);
  return copias;
}

std::vector<CopiaRecuperacion> respaldos_de_otro_nombre(const LugarDeRespaldos& lugar, bool solo_kelp) {
  std::vector<CopiaRecuperacion> copias;
  // Without a prefix, respaldos_fechados already returns every stamped backup, so answering here
  // would give the same files twice.
  if (!lugar.prefijo) return copias;
  for (const fs::path& carpeta : lugar.carpetas) listar_respaldos(carpeta, lugar.prefijo, true, solo_kelp, copias);
  return copias;
}

std::vector<CopiaRecuperacion> salvaguardas_para_kelp(const std::filesystem::path& ruta_backups) {
  std::vector<CopiaRecuperacion> copias;
  std::error_code ec;
  fs::directory_iterator it(ruta_backups, ec);
  if (ec) return copias;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // Only a package holds a kelp.db; a plain database or a folder of
    // files kept as they were does not stand as a copy.
    const std::string nombre = it->path().filename().string();
    std::error_code ec_archivo;
    if (de_otra_restauracion(nombre) && nombre.ends_with(".tar") && it->is_regular_file(ec_archivo)) {
      const auto modificada = fs::last_write_time(it->path(), ec_archivo);
      if (!ec_archivo)
        copias.push_back(CopiaRecuperacion{ClaseCopia::Salvaguarda, 0, it->path(), base::version::VERSION_ESQUEMA,
                                           modificada, /*solo_kelp=*/true});
    }
    if (ec) break;
  }
  return copias;
}

std::optional<std::filesystem::file_time_type> ultima_restauracion(const std::filesystem::path& ruta_backups) {
  std::optional<fs::file_time_type> ultima;
  std::error_code ec;
  fs::directory_iterator it(ruta_backups, ec);
  if (ec) return ultima;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // The recovery's own restores install a kelp.db of a backup, or of a
    // safety copy whose own entry counts already.
    const std::string nombre = it->path().filename().string();
    if (de_otra_restauracion(nombre)) {
      std::error_code ec_tiempo;
      // The prefix was just matched, so the cut cannot go past the end of the name. The view
      // points into `nombre` and is good only for this turn of the loop.
      const std::string_view sello = std::string_view(nombre).substr(kPrefijoSalvaguarda.size());
      auto t = momento_de_hora_local(respaldo::hora_del_sello(sello));
      // The file time is only a fallback. When the stamp gives the moment, `ec_tiempo` stays clear
      // and the test below passes.
      if (!t) t = fs::last_write_time(it->path(), ec_tiempo);
      if (!ec_tiempo && (!ultima || *t > *ultima)) ultima = t;
    }
    if (ec) break;
  }
  return ultima;
}

puro::Resultado<respaldo::OrigenRestauracion, respaldo::MotivoDeFalla> preparar_copia(
    const CopiaRecuperacion& copia, const std::filesystem::path& carpeta, const std::filesystem::path& ruta_base) {
  // A full copy is prepared by its file type. The rest of this method serves copies from which
  // only kelp.db is wanted.
  if (!copia.solo_kelp) return respaldo::preparar_origen_por_extension(copia.ruta, carpeta, ruta_base);
  // Only its kelp.db goes in: nothing else of the backup is written out.
  if (auto leido = acceso::paquete::leer_paquete(copia.ruta, carpeta, "kelp.db"); !leido) {
    std::string texto = "El backup " + copia.ruta.string() +
                        " no se puede usar: " + acceso::paquete::mostrar_error_lectura(leido.error());
    // The refused write travels with the message because buscar_copia decides by it: with it the
    // search stops, without it the next copy is tried.
    if (const auto& e = leido.error().escritura)
      return puro::falla(respaldo::MotivoDeFalla(
          std::move(texto), respaldo::escritura_fallida(respaldo::PasoDeEscritura::Desempaque, e->ruta, e->error)));
    return puro::falla(std::move(texto));
  }
  // The live pos.db is no part of it: it is not read, let alone copied.
  // The start or the request that met the damage served it at this
  // program's version.
  respaldo::OrigenRestauracion o{ruta_base, carpeta / "kelp.db", base::version::VERSION_ESQUEMA, /*solo_kelp=*/true};
  PROBAR(respaldo::validar_kelpdb_del_respaldo(*o.ruta_kelp));
  PROBAR(respaldo::comprobar_tamano_de_pagina(o, ruta_base));
  return o;
}

std::vector<CopiaRecuperacion> copias_pre_migracion(const std::filesystem::path& ruta_backups) {
  std::vector<CopiaRecuperacion> copias;
  listar(ruta_backups, false, copias);
  ordenar(copias);
  return copias;
}

std::vector<std::string> leer_descartadas(const std::filesystem::path& ruta_backups) {
  std::vector<std::string> nombres;
  // A file that is missing or cannot be opened gives an empty list, because the first getline
  // fails at once.
  std::ifstream f(ruta_backups / kArchivoDescartadas, std::ios::binary);
  std::string linea;
  while (std::getline(f, linea)) {
    std::string_view t = puro::pytexto::recortar_white_space(linea);
    // The name is copied, since the trimmed view points into `linea`, which the next getline
    // overwrites.
    if (!t.empty()) nombres.emplace_back(t);
  }
  return nombres;
}

CopiaBuscada buscar_copia(const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_backups,
                          const std::function<bool(const CopiaRecuperacion&)>& condicion, bool con_salvaguardas,
                          const std::vector<CopiaRecuperacion>& respaldos) {
  const std::vector<std::string> descartadas = leer_descartadas(ruta_backups);
  std::vector<CopiaRecuperacion> copias;
  SinLeer sin_leer;
  listar(ruta_backups, false, copias);
  if (con_salvaguardas) listar(ruta_backups, true, copias, &sin_leer);
  // The caller's backups go in last, so on an exact tie of version and moment the backward walk
  // reaches them before the copies listed here.
  copias.insert(copias.end(), respaldos.begin(), respaldos.end());
  ordenar(copias);
  const auto frenada = [](respaldo::EscrituraFallida e) {
    CopiaBuscada b;
    b.frenada = std::move(e);
    return b;
  };
  for (auto it = copias.rbegin(); it != copias.rend(); ++it) {
    const std::string nombre = it->ruta.filename().string();
    // Safety copies made by the recovery itself are never offered. Discarded copies are matched by
    // file name alone, so a listed name is skipped in whichever folder it lies.
    if (!condicion(*it) || nombre.starts_with(kPrefijoPropio) ||
        std::find(descartadas.begin(), descartadas.end(), nombre) != descartadas.end())
      continue;
    // This is checked only when the walk reaches the candidate: a usable copy ranked higher still
    // wins, but a lower one is not offered as if this package had been judged.
    for (const auto& [ruta, escritura] : sin_leer)
      if (ruta == it->ruta) return frenada(escritura);
    // Each candidate gets a new folder, so files from a rejected copy cannot mix with those of the
    // next.
    auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-oferta");
    if (!carpeta) return frenada(respaldo::temporal_fallida(carpeta.error()));
    auto origen = preparar_copia(*it, carpeta->ruta(), ruta_base);
    if (!origen && origen.error().escritura) return frenada(*origen.error().escritura);
    // The prepared version has to match the listed one. A full backup listed at this program's
    // version but holding an older schema fails here, and the walk goes on.
    if (origen && origen->version == it->version) {
      CopiaBuscada b;
      // Only the entry is returned, not the prepared origin, so the caller has to prepare the copy
      // again to restore it.
      b.emplace(*it);
      return b;
    }
  }
  // Neither a copy nor a refused write: every candidate was filtered out or proved unusable.
  return {};
}

}  // namespace servidor::recuperacion
