#include "servidor/main/registro_de_escritura.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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
constexpr std::uint32_t kMarca = 0x377f0682;  // the low bit names the checksums' byte order
constexpr std::uint32_t kFormato = 3007000;

std::uint32_t grande_de(const unsigned char* b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::uint32_t palabra(const unsigned char* b, bool grande) {
  return grande ? grande_de(b) : std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

bool pagina_valida(std::uint32_t pagina) {
  return pagina >= 512 && pagina <= 65536 && (pagina & (pagina - 1)) == 0;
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
  return pagina_valida(pagina) ? pagina : 0;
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

// An ordinary connection, the first one to the file: SQLite rebuilds the
// log's index from what it can check in the -wal (every transaction whose
// frames and checksums are whole) and, on closing, folds that into the file
// and removes both log files.
void rehacer_log(const std::string& ruta) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(nombre_para_sqlite(ruta).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    (void)sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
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
  // A header SQLite does not take leaves the whole log unread.
  const std::uint32_t marca = grande_de(cabecera.data()), pagina = grande_de(cabecera.data() + 8);
  if ((marca & ~1u) != kMarca || !pagina_valida(pagina) || grande_de(cabecera.data() + 4) != kFormato) return r;
  const bool grande = (marca & 1) != 0;
  Suma cadena;
  cadena.sumar(cabecera.data(), 24, grande);
  if (!cadena.es(cabecera.data() + 24)) return r;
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

  using E = LecturaDelRegistro::Estado;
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
  const char* luego = "";
  if (arreglo == Arreglo::Rehacer) luego = ", y SQLite lo rehace con lo que pueda comprobar de él";
  if (arreglo == Arreglo::Quitar) luego = ", y la base se abre sin él";
  transversal::log_advertencia("__main__",
                               porque + " Se guardó tal cual en " + aparte->string() + luego + ". Base: " + ruta);
  if (arreglo == Arreglo::Rehacer) rehacer_log(ruta);
  if (arreglo == Arreglo::Quitar) {
    std::error_code ec;
    for (const fs::path& archivo : log) fs::remove(archivo, ec);
  }
  return std::optional<fs::path>(*aparte);
}

std::string por_que_no_sirve(const std::string& ruta, const LecturaDelRegistro& l) {
  const std::string wal = fs::path(ruta + "-wal").filename().string();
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
      indice[12] != 1 || !pagina_valida(pagina))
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
