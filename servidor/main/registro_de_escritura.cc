#include "servidor/main/registro_de_escritura.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "base/nueva.h"
#include "caja/reloj.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "servidor/respaldo/restauracion.h"
#include "servidor/respaldo/restaurar.h"
#include "transversal/log.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::Descriptor;

// The log's layout: a header, then frames of a header and one page each.
constexpr std::size_t kCabecera = 32;
constexpr std::size_t kCabeceraDeMarco = 24;
constexpr std::uint32_t kMarca = nucleo::kMarcaDelRegistro;
constexpr std::uint32_t kFormato = 3007000;
using nucleo::grande_de;

std::uint32_t palabra(const unsigned char* b, bool grande) {
  return grande ? grande_de(b) : std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

// SQLite's checksum of the log, carried from the header through every
// frame: each pair of 32-bit words (in the byte order the header's mark
// names) adds to both halves in turn. `n` is a multiple of 8.
struct Suma {
  std::uint32_t s1 = 0, s2 = 0;
  void sumar(const unsigned char* p, std::size_t n, bool grande) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      s1 += palabra(p + i, grande) + s2;
      s2 += palabra(p + i + 4, grande) + s1;
    }
  }
  bool es(const unsigned char* guardada) const { return s1 == grande_de(guardada) && s2 == grande_de(guardada + 4); }
};

// The page size the database file's own header gives (1 stands for
// 65536); 0 for a file that does not read as SQLite's.
std::uint32_t pagina_del_archivo(const std::string& ruta) {
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<unsigned char, 18> b{};
  if (!fd.abierto() || plataforma::archivos::leer_hasta(fd.get(), b.data(), b.size()) != 18) return 0;
  if (std::memcmp(b.data(), "SQLite format 3", 16) != 0) return 0;
  const std::uint32_t pagina = std::uint32_t{b[16]} << 8 | b[17];
  if (pagina == 1) return 65536;
  return nucleo::pagina_de_registro_valida(pagina) ? pagina : 0;
}

bool lee(int fd, unsigned char* b, std::size_t n, std::uint64_t desde) {
  return ::pread(fd, b, n, static_cast<off_t>(desde)) == static_cast<ssize_t>(n);
}

// The log files beside the database at `ruta` that are there.
std::vector<fs::path> archivos_del_registro(const std::string& ruta) {
  std::vector<fs::path> log;
  for (const char* fin : {"-wal", "-shm"}) {
    fs::path archivo = ruta + fin;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(archivo, ec))) log.push_back(std::move(archivo));
  }
  return log;
}

}  // namespace

std::string nombre_para_sqlite(const std::string& ruta) { return ruta.starts_with("file:") ? "./" + ruta : ruta; }

LecturaDelRegistro leer_registro(const std::string& ruta) {
  LecturaDelRegistro r;
  r.pagina_de_la_base = pagina_del_archivo(ruta);
  Descriptor fd(::open((ruta + "-wal").c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.abierto() || ::fstat(fd.get(), &st) != 0) return r;
  const auto tamano = static_cast<std::uint64_t>(st.st_size);
  std::array<unsigned char, kCabecera> cabecera{};
  if (tamano < kCabecera || !lee(fd.get(), cabecera.data(), kCabecera, 0)) return r;
  // The header's tests in SQLite's order. One it does not take leaves the
  // whole log unread; past them, one naming a format version it does not
  // write keeps the database from opening at all. A -wal of the header
  // alone holds nothing SQLite would look at.
  using E = LecturaDelRegistro::Estado;
  const E sin_cabecera = tamano > kCabecera ? E::Ilegible : E::Normal;
  const std::uint32_t marca = grande_de(cabecera.data()), pagina = grande_de(cabecera.data() + 8);
  if ((marca & ~1u) != kMarca || !nucleo::pagina_de_registro_valida(pagina)) {
    r.estado = sin_cabecera;
    return r;
  }
  const bool grande = (marca & 1) != 0;
  Suma cadena;
  cadena.sumar(cabecera.data(), 24, grande);
  if (!cadena.es(cabecera.data() + 24)) {
    r.estado = sin_cabecera;
    return r;
  }
  r.formato = grande_de(cabecera.data() + 4);
  if (r.formato != kFormato) {
    if (tamano > kCabecera) r.estado = E::OtroFormato;
    return r;
  }
  r.pagina = pagina;
  const unsigned char* sal = cabecera.data() + 16;

  // Replay as SQLite's: frames in order while each has the header's salts,
  // a page number and the checksum carried on from the one before; what
  // lies after the last commit among them is dropped.
  const std::size_t marco = kCabeceraDeMarco + pagina;
  std::vector<unsigned char> b(marco);
  std::uint64_t n = 0;
  for (std::uint64_t desde = kCabecera; desde + marco <= tamano; desde += marco) {
    ++n;
    if (r.marco == 0) {
      if (!lee(fd.get(), b.data(), marco, desde)) break;
      Suma s = cadena;
      using F = LecturaDelRegistro::Falla;
      F falla = F::Ninguna;
      if (std::memcmp(b.data() + 8, sal, 8) != 0) {
        falla = F::OtraSal;
      } else if (grande_de(b.data()) == 0) {
        falla = F::PaginaCero;
      } else {
        s.sumar(b.data(), 8, grande);
        s.sumar(b.data() + kCabeceraDeMarco, pagina, grande);
        if (!s.es(b.data() + 16)) falla = F::SumaDeControl;
      }
      if (falla == F::Ninguna) {
        cadena = s;
        if (grande_de(b.data() + 4) != 0) ++r.transacciones;
        continue;
      }
      r.falla = falla;
      r.marco = n;
      r.posicion = desde;
    } else if (!lee(fd.get(), b.data(), kCabeceraDeMarco, desde)) {
      break;
    }
    // From the frame replay stops at: the commits of this pass of the log
    // (an earlier pass's frames have other salts).
    if (std::memcmp(b.data() + 8, sal, 8) == 0 && grande_de(b.data() + 4) != 0) ++r.confirmadas_despues;
  }

  if (r.transacciones > 0 && r.pagina_de_la_base != 0 && r.pagina != r.pagina_de_la_base)
    r.estado = E::Ajeno;
  else if (r.confirmadas_despues >= 2)
    // The first of them ends the transaction that holds the failing frame;
    // a later one began after that was on the disk, synced at its commit.
    r.estado = E::DanadoEnMedio;
  return r;
}

bool registro_que_no_deja_leer(const std::string& ruta_wal) {
  Descriptor fd(::open(ruta_wal.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<unsigned char, kCabecera> cabecera{};
  struct stat st {};
  if (!fd.abierto() || ::fstat(fd.get(), &st) != 0 || !lee(fd.get(), cabecera.data(), kCabecera, 0)) return false;
  return nucleo::registro_sin_indice_propio(cabecera.data(), static_cast<std::uint64_t>(st.st_size));
}

std::string nombres_del_registro(const std::string& ruta) {
  std::string nombres;
  for (const fs::path& archivo : archivos_del_registro(ruta))
    nombres += (nombres.empty() ? "" : ", ") + archivo.filename().string();
  return nombres;
}

fs::path carpeta_de_copias(const std::string& ruta) {
  const fs::path ruta_base(ruta);
  return (ruta_base.has_parent_path() ? ruta_base.parent_path() : fs::path(".")) / "backups";
}

puro::Resultado<std::optional<fs::path>, std::string> apartar_registro(const std::string& ruta,
                                                                       std::string_view prefijo, std::string_view fin,
                                                                       const std::string& porque, Arreglo arreglo,
                                                                       const std::optional<fs::path>& copias) {
  const std::vector<fs::path> log = archivos_del_registro(ruta);
  if (log.empty()) return std::optional<fs::path>();
  const auto ahora = caja::reloj::ahora_local();
  const std::string nombre = std::string(prefijo) + (ahora ? "_" + respaldo::sello(*ahora) : std::string());
  auto aparte = respaldo::guardar_tal_cual(copias.value_or(carpeta_de_copias(ruta)), nombre, fin, log);
  if (!aparte) {
    transversal::log_advertencia("__main__", porque + " No se pudo guardar tal cual (" + aparte.error() +
                                                 "), así que no se tocó. Base: " + ruta);
    return puro::falla(std::move(aparte).error());
  }
  const char* luego = arreglo == Arreglo::Quitar ? ", y la base se abre sin él" : "";
  transversal::log_advertencia("__main__",
                               porque + " Se guardó tal cual en " + aparte->string() + luego + ". Base: " + ruta);
  if (arreglo == Arreglo::Quitar) {
    std::error_code ec;
    for (const fs::path& archivo : log) fs::remove(archivo, ec);
  }
  return std::optional<fs::path>(*aparte);
}

std::string por_que_no_sirve(const std::string& ruta, const LecturaDelRegistro& l) {
  const std::string wal = fs::path(ruta + "-wal").filename().string();
  if (l.estado == LecturaDelRegistro::Estado::Ilegible)
    return "SQLite no puede usar el registro de escritura de la base (" + wal +
           "): su encabezado no es el de un registro que tome, así que lo deja de lado entero.";
  if (l.estado == LecturaDelRegistro::Estado::OtroFormato)
    return "SQLite no puede usar el registro de escritura de la base (" + wal +
           "): su encabezado dice que es de la versión " + std::to_string(l.formato) +
           " del formato de registro, y SQLite sólo lee la " + std::to_string(kFormato) +
           ", así que con él no abre la base, ni para leerla.";
  if (l.estado == LecturaDelRegistro::Estado::Ajeno)
    return "El registro de escritura de la base (" + wal + ") es de otra base: sus páginas son de " +
           std::to_string(l.pagina) + " bytes y las de la base de " + std::to_string(l.pagina_de_la_base) +
           ", y una base en ese modo no cambia el tamaño de sus páginas.";
  const char* que_tiene = "no pasa su suma de control";
  if (l.falla == LecturaDelRegistro::Falla::OtraSal) que_tiene = "no lleva la sal que da la cabecera del registro";
  if (l.falla == LecturaDelRegistro::Falla::PaginaCero)
    que_tiene = "lleva el número de página 0, y las páginas se cuentan desde 1";
  return "El registro de escritura de la base (" + wal + ") está dañado en el medio: el marco " +
         std::to_string(l.marco) + " (desde el byte " + std::to_string(l.posicion) + ") " + que_tiene +
         ", y después de él hay " + std::to_string(l.confirmadas_despues) +
         " transacciones confirmadas. SQLite recupera sólo lo anterior a ese marco.";
}

namespace {

// What a database holds that tells which one it is, read on a connection:
// what one of its logs may add to and never take away or change.
struct Rasgos {
  // The entries of sqlite_master in the order of the file, each whole but
  // for where its pages lie (a VACUUM moves them), with how the WARNING
  // names it: the system never drops or alters a table, an index, a
  // trigger or a view.
  std::vector<std::pair<std::string, std::string>> esquema;
  // Rows that mark where the file was made, by what they say of it: never
  // written again once there.
  std::map<std::string, std::string> marcas;  // by what they are, in the WARNING's words
  // A table with an AUTOINCREMENT counter: the counter and its highest
  // rowid. SQLite keeps the first at least as high as the second at every
  // insert, and the system never moves a rowid up.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> contadores;
};

// The rows that mark where each of the system's databases was made: when
// it was built (pos.db, its first schema version), its installation
// (acceso.db) and the day its reports count from (kelp.db). Each is
// written once, when its file is made, and replaced only with the file.
struct Marca {
  const char* tabla;
  const char* consulta;
  const char* que_es;  // said in the WARNING
};
constexpr Marca kMarcas[] = {
    {"schema_version", "SELECT fecha_aplicada FROM schema_version ORDER BY version LIMIT 1",
     "la fecha en que se hizo la base (schema_version)"},
    {"instalacion", "SELECT creado FROM instalacion WHERE id = 1", "la fila de la instalación (instalacion)"},
    {"kelp_corte", "SELECT fecha FROM kelp_corte ORDER BY rowid LIMIT 1",
     "la fecha desde la que cuentan los informes (kelp_corte)"},
};

std::string columna(sqlite3_stmt* s, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : "NULL";
}

// Every row of `sql` through `fila`: whether SQLite read them all; none
// when the statement does not fit the file (a table of that name without
// such a column: another program's, which marks nothing).
template <class F>
std::optional<bool> por_cada_fila(const nucleo::Conexion& c, const std::string& sql, F&& fila) {
  auto s = c.preparar(sql);
  if (!s) return std::nullopt;
  int rc;
  while ((rc = sqlite3_step(s->get())) == SQLITE_ROW) fila(s->get());
  return rc == SQLITE_DONE;
}

std::optional<Rasgos> leer_rasgos(const nucleo::Conexion& c) {
  Rasgos r;
  std::set<std::string> tablas;
  if (!por_cada_fila(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid", [&](sqlite3_stmt* s) {
        const std::string tipo = columna(s, 0), nombre = columna(s, 1);
        const char* como = tipo == "table"     ? "la tabla"
                           : tipo == "index"   ? "el índice"
                           : tipo == "trigger" ? "el disparador"
                                               : "la vista";
        r.esquema.emplace_back(tipo + "\n" + nombre + "\n" + columna(s, 2) + "\n" + columna(s, 3),
                               std::string(como) + " «" + nombre + "»");
        if (tipo == "table") tablas.insert(nombre);
      }).value_or(false))
    return std::nullopt;
  for (const Marca& m : kMarcas) {
    if (!tablas.contains(m.tabla)) continue;
    if (!por_cada_fila(c, m.consulta, [&](sqlite3_stmt* s) { r.marcas[m.que_es] = columna(s, 0); }).value_or(true))
      return std::nullopt;
  }
  if (!tablas.contains("sqlite_sequence")) return r;
  std::vector<std::pair<std::string, std::int64_t>> cuentas;
  if (!por_cada_fila(c, "SELECT name, seq FROM sqlite_sequence", [&](sqlite3_stmt* s) {
        if (tablas.contains(columna(s, 0))) cuentas.emplace_back(columna(s, 0), sqlite3_column_int64(s, 1));
      }).value_or(false))
    return std::nullopt;
  for (const auto& [tabla, seq] : cuentas)
    if (!por_cada_fila(c, "SELECT max(rowid) FROM " + base::nueva::citar_identificador(tabla),
                       [&](sqlite3_stmt* s) { r.contadores[tabla] = {seq, sqlite3_column_int64(s, 0)}; })
             .value_or(true))
      return std::nullopt;
  return r;
}

// How the file read through its log is of another kind than the file
// alone, in the WARNING's words; none when it is not. Every test holds
// between any two states of one database, the later read through its own
// log, a checkpoint cut short having left the file alone a mix of the two.
std::optional<std::string> otra_clase(const Rasgos& sola, const Rasgos& leida) {
  std::set<std::string> esquema;
  for (const auto& [entrada, nombre] : leida.esquema) esquema.insert(entrada);
  for (const auto& [entrada, nombre] : sola.esquema)
    if (!esquema.contains(entrada))
      return "no es de esta base: leída con él, la base no tiene " + nombre +
             " tal como está en el archivo solo, y a una base de Velmora nunca se le quita ni se le cambia una "
             "tabla, un índice, un disparador o una vista.";
  for (const auto& [que_es, valor] : sola.marcas) {
    const auto otra = leida.marcas.find(que_es);
    if (otra != leida.marcas.end() && otra->second == valor) continue;
    return "no es de esta base: leída con él, " + que_es + " no es la misma («" + valor + "» en el archivo solo, " +
           (otra == leida.marcas.end() ? std::string("ninguna") : "«" + otra->second + "»") +
           " leída con el registro), y esa fila no cambia nunca en una misma base.";
  }
  for (const auto& [tabla, cuenta] : sola.contadores) {
    const auto otra = leida.contadores.find(tabla);
    if (otra != leida.contadores.end() && otra->second.first >= cuenta.first) continue;
    const std::string contador = "el contador de la tabla «" + tabla + "» (sqlite_sequence)";
    if (otra == leida.contadores.end())
      return "no es de esta base: leída con él, ya no está " + contador + ", que en el archivo solo va por el " +
             std::to_string(cuenta.first) + ", y en una misma base un contador nunca se va.";
    return "no es de esta base: leída con él, " + contador + " vuelve del " + std::to_string(cuenta.first) + " al " +
           std::to_string(otra->second.first) + ", y en una misma base un contador nunca vuelve atrás.";
  }
  for (const auto& [tabla, cuenta] : leida.contadores) {
    const auto [contador, mayor] = cuenta;
    const auto sola_cuenta = sola.contadores.find(tabla);
    if (mayor <= contador ||
        (sola_cuenta != sola.contadores.end() && sola_cuenta->second.second > sola_cuenta->second.first))
      continue;
    return "no es de esta base: leída con él, la tabla «" + tabla + "» tiene filas hasta el número " +
           std::to_string(mayor) + " y su contador (sqlite_sequence) va por el " + std::to_string(contador) +
           ", y SQLite nunca deja así una misma base.";
  }
  return std::nullopt;
}

// Why the log beside the file at `ruta`, which SQLite takes and replays
// committed transactions of, is not the file's own by its reading, in the
// WARNING's words after the log's name: read through it, the file fails
// the whole check or is of another kind, while alone it passes. None when
// that cannot be told, or a check cannot run.
// `leida`: the whole check through the log, when it ran. `sola_sana`: the
// file alone is known to pass the whole check, which is not run again.
std::optional<std::string> leida_de_otra_base(const std::string& ruta,
                                              std::optional<acceso::paquete::Integridad>& leida, bool sola_sana) {
  auto con_el_registro =
      acceso::abrir_sqlite(nombre_para_sqlite(ruta), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                           nucleo::nombre_vfs_solo_lectura());
  if (con_el_registro) sqlite3_busy_timeout(con_el_registro->db(), 5000);
  const std::optional<Rasgos> rasgos = con_el_registro ? leer_rasgos(*con_el_registro) : std::nullopt;
  // Another program's lock, waited for once already: nothing to learn.
  if (con_el_registro && !rasgos && (sqlite3_errcode(con_el_registro->db()) & 0xff) == SQLITE_BUSY)
    return std::nullopt;
  const acceso::paquete::Integridad revision = acceso::paquete::comprobar_integridad_en(std::move(con_el_registro));
  if (revision.estado == acceso::paquete::Integridad::Estado::SinRevisar) return std::nullopt;
  leida = revision;
  auto sola = acceso::abrir_copia_inmutable(ruta);
  const std::optional<Rasgos> rasgos_solo = sola ? leer_rasgos(*sola) : std::nullopt;
  std::optional<std::string> clase;
  if (rasgos && rasgos_solo) clase = otra_clase(*rasgos_solo, *rasgos);
  if (revision.sana() && !clase) return std::nullopt;
  if (!rasgos_solo || !(sola_sana || acceso::paquete::comprobar_integridad_en(std::move(sola)).sana()))
    return std::nullopt;
  if (clase) return clase;
  return "no es de esta base, o se dañó: el archivo solo pasa la revisión entera, y leído con ese registro no (" +
         revision.texto + ").";
}

// `por_su_lectura`: also judged by the file read through the log;
// `sola_sana`: as leida_de_otra_base.
JuicioDelRegistro juzgar(const std::string& ruta, bool por_su_lectura = true, bool sola_sana = false) {
  using E = LecturaDelRegistro::Estado;
  using V = JuicioDelRegistro::Veredicto;
  JuicioDelRegistro j;
  j.lectura = leer_registro(ruta);
  const E estado = j.lectura.estado;
  const std::string wal = fs::path(ruta + "-wal").filename().string();
  if (estado == E::Ilegible || estado == E::OtroFormato || estado == E::Ajeno) {
    // SQLite cannot take it with this file, whatever the file holds.
    if (!sola_sana) {
      if (auto sola = acceso::paquete::comprobar_integridad_de_copia(ruta); !sola.sana()) {
        j.veredicto = V::ConArchivoDanado;
        j.revision = std::move(sola);
        return j;
      }
    }
    j.veredicto = V::NoEsSuyo;
    j.porque = por_que_no_sirve(ruta, j.lectura);
    j.fin = estado == E::Ajeno ? "_registro_ajeno" : "_registro_ilegible";
    return j;
  }
  if (por_su_lectura && j.lectura.transacciones > 0) {
    if (auto porque = leida_de_otra_base(ruta, j.revision, sola_sana)) {
      j.veredicto = V::NoEsSuyo;
      j.porque = "El registro de escritura de la base (" + wal + ") " + *porque;
      j.fin = "_registro_ajeno";
      j.revision.reset();
      return j;
    }
  }
  if (estado == E::DanadoEnMedio) {
    j.veredicto = V::DanadoEnMedio;
    j.porque = por_que_no_sirve(ruta, j.lectura);
    j.fin = "_registro_danado";
  }
  return j;
}

}  // namespace

JuicioDelRegistro juzgar_registro(const std::string& ruta) { return juzgar(ruta); }

JuicioDelRegistro juzgar_registro_por_sus_bytes(const std::string& ruta) {
  return juzgar(ruta, /*por_su_lectura=*/false);
}

bool sano_al_volver_a_abrir(const std::string& ruta) {
  const JuicioDelRegistro j = juzgar(ruta, /*por_su_lectura=*/true, /*sola_sana=*/true);
  if (j.veredicto == JuicioDelRegistro::Veredicto::NoEsSuyo) return true;
  if (j.veredicto == JuicioDelRegistro::Veredicto::ConArchivoDanado) return false;
  // Nothing replayed: the file alone, which passed, is what is read.
  if (j.lectura.transacciones == 0) return true;
  return j.revision && j.revision->sana();
}

std::optional<std::string> apartar_al_arrancar(const std::string& ruta, const JuicioDelRegistro& juicio,
                                               const std::optional<fs::path>& copias) {
  using V = JuicioDelRegistro::Veredicto;
  if (juicio.veredicto != V::NoEsSuyo && juicio.veredicto != V::DanadoEnMedio) return std::nullopt;
  auto aparte = apartar_registro(ruta, "arranque", juicio.fin, juicio.porque,
                                 juicio.veredicto == V::NoEsSuyo ? Arreglo::Quitar : Arreglo::Dejar, copias);
  if (aparte) return std::nullopt;
  return std::move(aparte).error();
}

std::optional<RegistroCortado> registro_cortado(const std::string& ruta) {
  // The index's header, twice, in the byte order of the machine that wrote
  // it: whole when both copies are alike.
  constexpr std::size_t kIndice = 48;
  std::array<unsigned char, 2 * kIndice> indice{};
  {
    Descriptor shm(::open((ruta + "-shm").c_str(), O_RDONLY | O_CLOEXEC));
    if (!shm.abierto() || !lee(shm.get(), indice.data(), indice.size(), 0)) return std::nullopt;
  }
  const auto nativo = [&](std::size_t desde) {
    std::uint32_t v = 0;
    std::memcpy(&v, indice.data() + desde, sizeof v);
    return v;
  };
  std::uint16_t pagina_indice = 0;
  std::memcpy(&pagina_indice, indice.data() + 14, sizeof pagina_indice);
  const std::uint32_t pagina = pagina_indice == 1 ? 65536 : pagina_indice;
  if (std::memcmp(indice.data(), indice.data() + kIndice, kIndice) != 0 || nativo(0) != kFormato ||
      indice[12] != 1 || !nucleo::pagina_de_registro_valida(pagina))
    return std::nullopt;
  const std::uint64_t nombrados = nativo(16);

  Descriptor wal(::open((ruta + "-wal").c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  const std::uint64_t tamano =
      wal.abierto() && ::fstat(wal.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (tamano >= kCabecera) {
    // Another pass of the log (its salts are not the index's) is no cut.
    std::array<unsigned char, kCabecera> cabecera{};
    if (!lee(wal.get(), cabecera.data(), kCabecera, 0) || std::memcmp(cabecera.data() + 16, indice.data() + 32, 8) != 0)
      return std::nullopt;
  }
  // A frame the index names is gone where the file ends before it, or
  // where it reads as nothing but zeros: a hole that a write after the cut
  // left, appending where the index said the log ended.
  const std::uint64_t marco = kCabeceraDeMarco + pagina;
  std::uint64_t marcos = 0;
  std::array<unsigned char, kCabeceraDeMarco> cabeza{};
  for (std::uint64_t n = 0; n < nombrados; ++n) {
    const std::uint64_t desde = kCabecera + n * marco;
    if (desde + marco > tamano || !lee(wal.get(), cabeza.data(), cabeza.size(), desde)) break;
    if (std::any_of(cabeza.begin(), cabeza.end(), [](unsigned char b) { return b != 0; })) ++marcos;
  }
  if (marcos >= nombrados) return std::nullopt;
  return RegistroCortado{marcos, nombrados};
}

std::optional<fs::path> apartar_registro_de_base_danada(const std::string& ruta, const std::string& informe,
                                                        const std::optional<fs::path>& copias) {
  std::error_code ec;
  const auto tamano = fs::file_size(ruta + "-wal", ec);
  // No frame that could be folded, and nothing that tells what was lost.
  if ((ec || tamano <= kCabecera) && !registro_cortado(ruta)) return std::nullopt;
  auto aparte = apartar_registro(ruta, "danada", "_registro",
                         "La base " + fs::path(ruta).filename().string() + " está dañada (" + informe +
                             "), así que su registro de escritura (" + nombres_del_registro(ruta) +
                             ") ya no se pliega en ella: las conexiones que la tenían abierta se cierran sin tocarlo.",
                         Arreglo::Dejar, copias);
  return aparte ? *aparte : std::nullopt;
}

}  // namespace servidor::main
