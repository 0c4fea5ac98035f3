/*
 * Writes, names, rotates and judges the backup archives of one database. hacer_backup_ahora loads
 * the settings, takes the lock on copies, runs escribir_backup and records the outcome; the
 * automatic backup is queued as a background job that decides whether a copy is due and then takes
 * that same path. The archive is built under a ".parcial" name, verified and only then renamed.
 * Rotation and the search for the newest backup recognise archives by the slug that starts their
 * name. usar_empaquetado must supply the functions that pack and verify before a copy can succeed.
 */
#include "caja/configuracion/backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "caja/configuracion/carpetas.h"
#include "caja/configuracion/copias.h"
#include "caja/configuracion/estado_local.h"
#include "caja/fondo.h"
#include "caja/reloj.h"
#include "caja/valor_json.h"
#include "nucleo/cerrojos.h"
#include "plataforma/en_uso.h"
#include "puro/pytexto.h"
#include "puro/tiempo_texto.h"
#include "transversal/log.h"
#include "transversal/pos_paths/rutas.h"

namespace caja::configuracion {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using plataforma::archivos::Estado;

namespace {

constexpr bool kPosix = plataforma::carpetas::kRutasPosix;
constexpr std::string_view kTextoRotacionOmitida =
    "el reloj del sistema parece atrasado: hay backups más nuevos que el que se acaba de escribir. No se borró "
    "nada.";
constexpr std::string_view kSinComprobar = "no se pudo comprobar el estado del respaldo";
constexpr std::string_view kHoraMal = "la hora de la PC parece mal";

std::string texto_parcial_de_otro(std::string_view temporal) {
  return "No se hizo esta copia: otro programa está escribiendo el archivo " + std::string(temporal) +
         " (puede ser otra instalación de Velmora que guarda sus copias en esta misma carpeta, con el mismo nombre "
         "de local). No se tocó ese archivo. Qué hacer: volvé a hacer la copia dentro de un minuto; si vuelve a "
         "pasar, elegí para esta instalación otra carpeta de copias.";
}

// Process-wide state, never destroyed: the automatic job may still run on
// its detached thread while main returns.
struct Compartido {
  // Guards both fields below. Values are copied or moved in and out while it is held, so no caller
  // keeps a reference to the shared state.
  std::mutex m;
  Empaquetado empaquetado;
  std::optional<ValorRespuesta> ultimo_automatico;
};

Compartido& compartido() {
  static Compartido* c = new Compartido;
  return *c;
}

// Returns a copy, so the lock is not held during the packing, and a later usar_empaquetado does
// not affect a backup already under way.
Empaquetado empaquetado_en_uso() {
  std::lock_guard l(compartido().m);
  return compartido().empaquetado;
}

std::string unir(std::string_view carpeta, std::string_view nombre) {
  return transversal::pos_paths::unir_rutas(kPosix, carpeta, nombre);
}

// The current system time (the calling thread's fixed time in tests), as
// Windows counts file times and as seconds since 1970.
int64_t ahora_en_100ns() {
  const puro::tiempo::FechaHora t = puro::tiempo::reloj_sistema().ahora();
  // Same scale as Estado::modificado, so the two compare directly: 1.5 seconds after 1970 gives
  // kDe1601a1970 + 15,000,000.
  return plataforma::archivos::kDe1601a1970 + puro::tiempo::segundos_desde_epoca(t) * 10'000'000 + t.nanos / 100;
}

int64_t ahora_en_segundos() {
  const int64_t s = puro::tiempo::segundos_desde_epoca(puro::tiempo::reloj_sistema().ahora());
  // A clock set before 1970 gives 0 instead of a negative count.
  return s < 0 ? 0 : s;
}

// A cell that is NULL, not text or empty means that no folder was chosen, and carpeta_de_backups
// then picks one beside the database.
std::optional<std::string> backup_dir_de(const ConfiguracionLocal& c) {
  const std::string* t = c.celda("backup_dir").si_texto();
  if (t && !t->empty()) return *t;
  return std::nullopt;
}

std::string nombre_local_de(const ConfiguracionLocal& c) {
  const std::string* t = c.celda("nombre_local").si_texto();
  return t ? *t : std::string();
}

ResultadoBackup falla_de_archivo(const plataforma::archivos::ErrorSo& e, std::string_view ruta) {
  ErrorDeArchivo d = texto_de_error_so(e, ruta);
  return resultado_de_falla(std::move(d.texto), d.es_error_so, d.codigo_so);
}

// Slug "bar" at 14:07:30 on 5 March 2024 has 50,850 seconds of the day: 50850 / 3600 is 14 and
// 50850 / 60 % 60 is 7, so the name is "bar_2024-03-05_14h07.tar". Seconds are dropped, so two
// copies within one minute get the same name. The format must agree with kMoldeDelSello, or the
// names written here are no longer recognised.
std::string nombre_de_archivo(std::string_view slug, const puro::tiempo::FechaHora& t) {
  char b[64];
  std::snprintf(b, sizeof b, "_%04d-%02d-%02d_%02dh%02d.tar", t.fecha.anio, t.fecha.mes, t.fecha.dia, t.segundos / 3600,
                t.segundos / 60 % 60);
  return std::string(slug) + b;
}

// The local time in an archive's name, "%Y-%m-%d_%Hh%M", as a mold of
// leer_sello.
constexpr std::string_view kMoldeDelSello = "YYYY-MM-DD_HHhNN";

// The letters of a mold that stand for the digits of a part of the time.
constexpr std::string_view kCamposDelMolde = "YMDHNS";

bool encaja_en_el_molde(std::string_view texto, std::string_view molde) {
  if (texto.size() != molde.size()) return false;
  for (size_t i = 0; i < texto.size(); ++i) {
    const bool digito = texto[i] >= '0' && texto[i] <= '9';
    // A mold letter found in kCamposDelMolde asks for an ASCII digit; any other character must be
    // equal in the text. The "h" of the stamp is such a literal, because only capitals are fields.
    if (kCamposDelMolde.find(molde[i]) != std::string_view::npos ? !digito : texto[i] != molde[i]) return false;
  }
  return true;
}

bool encaja_en_el_sello(std::string_view texto) { return encaja_en_el_molde(texto, kMoldeDelSello); }

// Whether the name ends "_{sello}{fin}" after at least one character of a
// slug.
bool termina_en_sello(std::string_view nombre, std::string_view fin) {
  // The underscore, the 16 characters of the stamp and the ending: 21 for ".tar", so the shortest
  // name accepted has 22. Only the shape is checked here, so "a_2024-99-99_99h99.tar" passes;
  // leer_sello is what checks the ranges.
  const std::size_t cola = 1 + kMoldeDelSello.size() + fin.size();
  if (nombre.size() <= cola || !nombre.ends_with(fin)) return false;
  return nombre[nombre.size() - cola] == '_' &&
         encaja_en_el_sello(nombre.substr(nombre.size() - cola + 1, kMoldeDelSello.size()));
}

// A name escribir_backup gives its ".parcial": a slug, "_", the local time
// as "%Y-%m-%d_%Hh%M", ".tar" and ".parcial".
bool es_parcial_de_backup(std::string_view nombre) { return termina_en_sello(nombre, ".tar.parcial"); }

// An archive that was in the folder besides the new one. modificado orders the candidates, ruta is
// what gets deleted and nombre is what the summary shows.
struct Candidato {
  std::string nombre;
  int64_t modificado;
  std::string ruta;
};

// Deletes the oldest archives so that conservar remain, counting the one just written, which must
// not be among the candidates. With conservar 3 the two newest candidates stay and those from
// index 2 on are deleted; with 0 or less every candidate goes and only the new archive stays.
void rotar(std::vector<Candidato> candidatos, int64_t modificado_nuevo, int conservar, ValorRespuesta::Dict& resumen) {
  std::sort(candidatos.begin(), candidatos.end(), [](const Candidato& a, const Candidato& b) {
    if (a.modificado != b.modificado) return a.modificado > b.modificado;
    // With equal times the greater name counts as newer, which for stamped names of one slug is
    // the later minute.
    return a.nombre > b.nombre;
  });
  // Added before the early return below, so the summary has this key even when nothing is deleted.
  resumen.push_back({"eliminados_antiguos", ValorRespuesta::lista({})});
  if (!candidatos.empty() && candidatos.front().modificado > modificado_nuevo) {
    // An older-named archive written later than this one: the clock runs
    // late, and the newest archives by time would be the ones deleted.
    resumen.push_back({"rotacion_omitida", ValorRespuesta::texto(std::string(kTextoRotacionOmitida))});
    return;
  }
  // The list is still the last entry, because nothing else was added on this path. The reference
  // points into resumen, so no entry may be added while it is in use.
  ValorRespuesta::Lista& eliminados = *resumen.back().valor.si_lista();
  const size_t pasar = conservar > 0 ? static_cast<size_t>(conservar - 1) : 0;
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  // The outcome of a delete only decides what the list shows: one that fails neither stops the
  // loop nor turns the finished backup into a failure.
  for (size_t i = pasar; i < candidatos.size(); ++i)
    if (!a.borrar(candidatos[i].ruta)) eliminados.push_back(ValorRespuesta::texto(candidatos[i].nombre));
}

// A sale time stored as "%Y-%m-%d %H:%M:%S", the whole text, as strptime
// reads it.
std::optional<int64_t> segundos_de_venta(std::string_view texto) {
  // Compiled on the first call and kept for the life of the process.
  static const puro::tiempo::PatronFecha* patron =
      new puro::tiempo::PatronFecha(*puro::tiempo::compilar_patron("%Y-%m-%d %H:%M:%S"));
  const puro::tiempo::PuntosDeTexto p = puro::tiempo::puntos_de_texto(texto);
  const puro::tiempo::Coincidencia m = puro::tiempo::coincidir_patron(*patron, p.puntos, 0);
  // The match starts at 0 and must also end at the last character, so a time followed by a
  // fraction or a zone is refused.
  if (!m.coincide || m.fin != p.puntos.size()) return std::nullopt;
  auto g = [&](size_t i) { return puro::tiempo::valor_de_grupo(p.puntos, m.grupos[i]); };
  auto fecha = puro::tiempo::fecha_py(g(0), g(1), g(2));
  // Python's %S also accepts 60 and 61, which a datetime refuses, so they are turned away here. An
  // impossible day such as 30 February gives no fecha.
  if (!fecha || g(5) > 59) return std::nullopt;
  return puro::tiempo::segundos_desde_epoca({*fecha, g(3) * 3600 + g(4) * 60 + g(5), 0});
}

// For salud_del_backup, Ninguna and Pasada are fine, Futura puts the clock in doubt and Ilegible
// means that nothing can be concluded.
enum class Venta { Ninguna, Pasada, Futura, Ilegible };

// The latest sale's cell: no sale (NULL, zero, an empty blob), a stored UTC
// time before or after now, or something that cannot be judged.
Venta juzgar_venta(const ValorSql& celda, int64_t ahora_en_segundos) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null: return Venta::Ninguna;
    case ValorSql::Tipo::Int: return *celda.si_entero() == 0 ? Venta::Ninguna : Venta::Ilegible;
    case ValorSql::Tipo::Real: return *celda.si_real() == 0.0 ? Venta::Ninguna : Venta::Ilegible;
    case ValorSql::Tipo::Blob: return celda.si_blob()->empty() ? Venta::Ninguna : Venta::Ilegible;
    case ValorSql::Tipo::Text: break;
  }
  // Only text gets here. An empty text does not count as "no sale": it fails to parse and is
  // Ilegible.
  const auto segundos = segundos_de_venta(*celda.si_texto());
  if (!segundos) return Venta::Ilegible;
  // A sale in the current second is Pasada; only a strictly later one is Futura.
  return *segundos > ahora_en_segundos ? Venta::Futura : Venta::Pasada;
}

// Stores the trigger's name followed by the entries of the result. The record is put together
// before the lock is taken, and it replaces the previous one whole.
void guardar_ultimo_automatico(std::string_view disparador, const ValorRespuesta& resultado) {
  ValorRespuesta::Dict registro = {{"disparador", ValorRespuesta::texto(std::string(disparador))}};
  if (const auto* d = resultado.si_dict()) registro.insert(registro.end(), d->begin(), d->end());
  std::lock_guard l(compartido().m);
  compartido().ultimo_automatico = ValorRespuesta::dict(std::move(registro));
}

ValorRespuesta falla_como_valor(const std::string& texto) {
  return ValorRespuesta::dict({{"ok", ValorRespuesta::booleano(false)}, {"error", ValorRespuesta::texto(texto)}});
}

}  // namespace

// The character after the prefix must be a digit, which keeps apart locals whose slugs begin
// alike: with prefix "bar_", "bar_norte_2024-03-05_14h07.tar" is refused because "n" follows. The
// size test guarantees that there is a character to decode there.
bool es_nombre_de_backup(std::string_view nombre, std::string_view prefijo, bool acepta_db) {
  if (nombre.size() <= prefijo.size() || !nombre.starts_with(prefijo)) return false;
  // ".db" counts only when the caller asks: ultimo_backup does, while escribir_backup does not, so
  // rotation never deletes a ".db" file.
  if (!nombre.ends_with(".tar") && !(acepta_db && nombre.ends_with(".db"))) return false;
  const puro::pytexto::Caracter c = puro::pytexto::decodificar(nombre, prefijo.size());
  return c.valido && puro::pytexto::valor_de_digito(c.punto).has_value();
}

bool lleva_sello_de_backup(std::string_view nombre) { return termina_en_sello(nombre, ".tar"); }

std::optional<puro::tiempo::FechaHora> hora_del_nombre_de_backup(std::string_view nombre,
                                                                 std::optional<std::string_view> prefijo) {
  std::string_view sello;
  if (prefijo) {
    if (!nombre.starts_with(*prefijo)) return std::nullopt;
    // What follows the stamp is not looked at. If fewer characters remain, the piece is short and
    // leer_sello refuses it.
    sello = nombre.substr(prefijo->size(), kMoldeDelSello.size());
  } else {
    // Without a prefix the stamp is taken from the end. The name needs at least 16 + 4 = 20
    // characters, or the subtraction below would wrap around.
    if (!nombre.ends_with(".tar") || nombre.size() < kMoldeDelSello.size() + 4) return std::nullopt;
    sello = nombre.substr(nombre.size() - 4 - kMoldeDelSello.size(), kMoldeDelSello.size());
  }
  return leer_sello(sello, kMoldeDelSello);
}

std::optional<puro::tiempo::FechaHora> leer_sello(std::string_view texto, std::string_view molde) {
  // Must come first: it guarantees equal lengths and that every field position holds a digit, on
  // which the arithmetic below relies.
  if (!encaja_en_el_molde(texto, molde)) return std::nullopt;
  // Each field grows digit by digit, so a year goes 2, 20, 202, 2024. A field the mold lacks stays
  // 0, as the seconds do with kMoldeDelSello.
  std::int64_t partes[kCamposDelMolde.size()] = {};
  for (size_t i = 0; i < molde.size(); ++i)
    if (const size_t campo = kCamposDelMolde.find(molde[i]); campo != std::string_view::npos)
      partes[campo] = partes[campo] * 10 + (texto[i] - '0');
  // The names follow the order of the letters in kCamposDelMolde; changing one without the other
  // would swap fields.
  const auto [anio, mes, dia, hora, minuto, segundo] = partes;
  auto fecha = puro::tiempo::fecha_py(anio, mes, dia);
  if (!fecha || hora > 23 || minuto > 59 || segundo > 59) return std::nullopt;
  return puro::tiempo::FechaHora{*fecha, static_cast<std::int32_t>(hora * 3600 + minuto * 60 + segundo), 0};
}

void usar_empaquetado(Empaquetado empaquetado) {
  std::lock_guard l(compartido().m);
  compartido().empaquetado = std::move(empaquetado);
}

// Turns the local's name into the start of a file name: " Bar: El  Sol " is stripped, loses the
// colon and has each run of blanks replaced by one underscore, giving "Bar_El_Sol". Archives are
// found again by this text, so a change in these rules, or in the name itself, leaves earlier
// archives out of rotation and of ultimo_backup.
std::string slug_del_local(std::string_view nombre) {
  constexpr std::string_view kProhibidos = "\"*/:<>?\\|";
  const std::string_view limpio = puro::pytexto::strip(nombre);
  std::string sin_prohibidos;
  for (size_t i = 0; i < limpio.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(limpio, i);
    // Control characters and the listed ASCII signs are dropped. Bytes that do not decode are kept
    // as they are.
    const bool fuera = c.valido && (c.punto < 0x20 || (c.punto < 0x80 && kProhibidos.find(static_cast<char>(c.punto)) !=
                                                                            std::string_view::npos));
    if (!fuera) sin_prohibidos.append(limpio.substr(i, c.largo));
    i += c.largo;
  }
  // Stripped a second time, because dropping signs can leave blanks at the ends: "? Bar" has
  // become " Bar".
  const std::string_view medio = puro::pytexto::strip(sin_prohibidos);
  std::string slug;
  bool en_blanco = false;
  for (size_t i = 0; i < medio.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(medio, i);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) {
      if (!en_blanco) slug.push_back('_');
      en_blanco = true;
    } else {
      slug.append(medio.substr(i, c.largo));
      en_blanco = false;
    }
    i += c.largo;
  }
  // A name that is empty, or made only of blanks and forbidden signs, still needs a usable file
  // name.
  return slug.empty() ? "pos_restaurante" : slug;
}

std::string carpeta_de_backups(const std::filesystem::path& ruta_bd, const std::optional<std::string>& backup_dir,
                               bool posix) {
  if (backup_dir && !backup_dir->empty()) return *backup_dir;
  const std::string cabeza = partir_ruta(ruta_bd.string(), posix).cabeza;
  // A database path without a folder part gives the relative "backups"; otherwise the folder sits
  // beside the database.
  return cabeza.empty() ? "backups" : transversal::pos_paths::unir_rutas(posix, cabeza, "backups");
}

ResultadoBackup resultado_de_falla(std::string texto, bool es_error_so, int32_t codigo_so) {
  ResultadoBackup r;
  // Must run before the next line, which moves texto away.
  r.resumen = falla_como_valor(texto);
  r.error = std::move(texto);
  r.es_error_so = es_error_so;
  r.codigo_so = codigo_so;
  return r;
}

puro::Resultado<std::optional<UltimoBackup>, ErrorNegocio> ultimo_backup(const std::filesystem::path& ruta_bd) {
  const ConfiguracionLocal c = PROBAR(cargar_configuracion(ruta_bd));
  const std::string prefijo = slug_del_local(nombre_local_de(c)) + "_";
  const std::string carpeta = carpeta_de_backups(ruta_bd, backup_dir_de(c));
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  const auto lista = a.listar(carpeta);
  const auto* nombres = std::get_if<std::vector<std::string>>(&lista);
  // A folder that cannot be listed gives the same answer as one without backups, not an error.
  if (!nombres) return std::optional<UltimoBackup>();
  std::optional<UltimoBackup> mejor;
  for (const std::string& nombre : *nombres) {
    if (!es_nombre_de_backup(nombre, prefijo, /*acepta_db=*/true)) continue;
    const std::string ruta = unir(carpeta, nombre);
    const auto est = a.estado(ruta);
    const auto* e = std::get_if<Estado>(&est);
    // A file whose state cannot be read, for instance because it was deleted after the listing, is
    // passed over.
    if (!e) continue;
    // The file's modification time decides, not the stamp in its name. With equal times the first
    // one listed stays.
    if (!mejor || e->modificado > mejor->modificado) mejor = UltimoBackup{nombre, ruta, e->modificado};
  }
  return mejor;
}

std::vector<std::string> borrar_parciales_abandonados(const std::string& carpeta) {
  const auto lista = plataforma::archivos::actual().listar(carpeta);
  std::vector<std::string> borrados;
  const auto* nombres = std::get_if<std::vector<std::string>>(&lista);
  if (!nombres) return borrados;
  for (const std::string& nombre : *nombres) {
    // Any slug is accepted, so leftovers from before the local was renamed are found as well.
    if (!es_parcial_de_backup(nombre)) continue;
    const std::string ruta = unir(carpeta, nombre);
    // The name alone is not enough to delete: a partial that some program is still writing must
    // stay, and borrar_si_abandonado makes that decision. Only the paths it removed are returned.
    if (plataforma::en_uso::borrar_si_abandonado(ruta, plataforma::en_uso::Tipo::Archivo)) borrados.push_back(ruta);
  }
  return borrados;
}

// Creates the folder, packs to the temporary name, verifies, renames and then rotates.
// hacer_backup_ahora calls it with the lock on copies held. Failures come back as a result with ok
// false, and recording them is left to the caller.
ResultadoBackup escribir_backup(const std::filesystem::path& ruta_bd, const std::optional<std::string>& backup_dir,
                                std::string_view slug, int conservar) {
  plataforma::archivos::Archivos& a = plataforma::archivos::actual();
  const std::string carpeta = carpeta_de_backups(ruta_bd, backup_dir);
  if (auto creada = crear_carpetas(carpeta); !creada) {
    ErrorDeArchivo e = std::move(creada).error();
    return resultado_de_falla(std::move(e.texto), e.es_error_so, e.codigo_so);
  }
  auto ahora = reloj::ahora_local();
  if (!ahora) return resultado_de_falla(nucleo::mostrar_error_negocio(ahora.error()));
  const std::string prefijo = std::string(slug) + "_";
  const std::string archivo = unir(carpeta, nombre_de_archivo(slug, *ahora));
  const std::string temporal = archivo + ".parcial";
  // The steady clock keeps the duration right even if the system time is changed during the copy.
  const auto inicio = std::chrono::steady_clock::now();

  const Empaquetado paquete = empaquetado_en_uso();
  // Both functions are empty until usar_empaquetado has supplied them.
  if (!paquete.armar || !paquete.verificar)
    return resultado_de_falla("el programa no tiene con qué armar el paquete de respaldo");
  // The mark follows the file through the rename and goes when this returns.
  // Another installation sharing the folder, with the same local's name,
  // may be writing this minute's ".parcial": that file is its, and stays as
  // it is. Without the mark for another reason (the folder refuses the
  // file, say) the writer's own failure tells.
  const auto en_uso = plataforma::en_uso::marcar_archivo(temporal);
  if (!en_uso && plataforma::en_uso::lo_marca_otro(en_uso.error()))
    return resultado_de_falla(texto_parcial_de_otro(temporal));
  if (auto falla = paquete.armar(ruta_bd, temporal)) {
    (void)a.borrar(temporal);
    switch (falla->tipo) {
      case FallaDePaquete::Tipo::AbrirBase: return resultado_de_falla("unable to open database file");
      case FallaDePaquete::Tipo::Mensaje: return resultado_de_falla(falla->mensaje);
      case FallaDePaquete::Tipo::Archivo: return falla_de_archivo(falla->archivo, temporal);
    }
  }
  // Verified while still ".parcial": an archive that fails never gets a name that ultimo_backup or
  // the rotation would accept.
  if (auto motivo = paquete.verificar(temporal)) {
    (void)a.borrar(temporal);
    return resultado_de_falla(*motivo);
  }
  if (auto fallo = a.renombrar(temporal, archivo)) {
    (void)a.borrar(temporal);
    return falla_de_archivo(*fallo, archivo);
  }
  const auto est = a.estado(archivo);
  // The archive already has its final name, so a failure from here on is reported without removing
  // it.
  if (const auto* e = plataforma::archivos::error_de(est)) return falla_de_archivo(*e, archivo);
  const auto duracion = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);

  ValorRespuesta::Dict resumen = {
      {"origen", ValorRespuesta::texto(ruta_bd.string())},
      {"destino", ValorRespuesta::texto(archivo)},
      {"bytes", ValorRespuesta::entero(puro::Entero(std::get<Estado>(est).tamano))},
      {"duracion_ms", ValorRespuesta::entero(static_cast<int64_t>(duracion.count()))},
      {"ok", ValorRespuesta::booleano(true)},
  };

  const auto lista = a.listar(carpeta);
  if (const auto* e = plataforma::archivos::error_de(lista)) return falla_de_archivo(*e, carpeta);
  std::vector<Candidato> candidatos;
  for (const std::string& nombre : std::get<std::vector<std::string>>(lista)) {
    if (!es_nombre_de_backup(nombre, prefijo, /*acepta_db=*/false)) continue;
    const std::string ruta = unir(carpeta, nombre);
    // The new archive matches the prefix too; leaving it out keeps the rotation from counting it
    // twice or deleting it.
    if (ruta == archivo) continue;
    const auto e = a.estado(ruta);
    if (const auto* info = std::get_if<Estado>(&e)) candidatos.push_back({nombre, info->modificado, ruta});
  }
  const auto propio = a.estado(archivo);
  // Its own time is what the rotation compares the others with. Without it nothing is deleted, and
  // the summary still gets its empty list.
  if (const auto* e = std::get_if<Estado>(&propio)) {
    rotar(std::move(candidatos), e->modificado, conservar, resumen);
  } else {
    resumen.push_back({"eliminados_antiguos", ValorRespuesta::lista({})});
  }

  ResultadoBackup r;
  r.ok = true;
  r.archivo = archivo;
  r.resumen = ValorRespuesta::dict(std::move(resumen));
  return r;
}

puro::Resultado<ResultadoBackup, ErrorNegocio> hacer_backup_ahora(const std::filesystem::path& ruta_bd,
                                                                  const std::optional<std::string>& carpeta_de_datos) {
  const ConfiguracionLocal c = PROBAR(cargar_configuracion(ruta_bd));
  const std::string slug = slug_del_local(nombre_local_de(c));
  ResultadoBackup r;
  {
    // Declared before the lock, so it is destroyed after it: the copy stays announced for as long
    // as the lock is waited for or held.
    CopiaEnCurso copia;
    // Nothing failed: the record stays as it was.
    if (!copia.admitida()) return resultado_de_falla(std::string(kCerrandoSinCopia));
    // Manual and automatic copies both pass here, so within the process only one is written at a
    // time.
    std::lock_guard una_a_la_vez(nucleo::cerrojo_de_copias());
    r = escribir_backup(ruta_bd, backup_dir_de(c), slug, kArchivosConservados);
  }
  // Runs after the block has released the lock, and for successes as well as failures.
  anotar_resultado_backup(carpeta_de_datos, r.ok, r.es_error_so, r.codigo_so, r.error);
  return r;
}

// An empty optional means that no copy was due, and an error that the settings could not be read.
// A copy that was tried and failed is a value whose ok is false.
puro::Resultado<std::optional<ResultadoBackup>, ErrorNegocio> backup_automatico(
    const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos,
    std::string_view disparador) {
  const ConfiguracionLocal c = PROBAR(cargar_configuracion(ruta_bd));
  if (disparador == "inicio") {
    // Comes before the trigger check, so leftovers are cleared at startup even when "inicio" is
    // not in the list.
    const auto borrados = borrar_parciales_abandonados(carpeta_de_backups(ruta_bd, backup_dir_de(c)));
    if (!borrados.empty())
      transversal::log_info("configuracion", "Se borró lo que dejaron backups cortados a medias: " +
                                                 puro::pytexto::unir(borrados, ", "));
  }
  if (!disparador_en_lista(c, disparador)) return std::optional<ResultadoBackup>();
  if (disparador == "inicio") {
    const std::optional<UltimoBackup> ultimo = PROBAR(ultimo_backup(ruta_bd));
    if (ultimo) {
      const int64_t ahora = ahora_en_100ns();
      // The difference is brought to whole seconds, and under 43,200, which is 12 hours, the copy
      // is skipped: 11:59:59 gives 43,199 and skips, exactly 12 hours does not. A newest backup
      // dated after now also skips.
      if (ultimo->modificado > ahora || (ahora - ultimo->modificado) / 10'000'000 < 43'200)
        return std::optional<ResultadoBackup>();
    }
  }
  ResultadoBackup r = PROBAR(hacer_backup_ahora(ruta_bd, carpeta_de_datos));
  return std::optional<ResultadoBackup>(std::move(r));
}

void encolar_backup_automatico(const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos,
                               const std::optional<std::string>& carpeta_de_trabajos, std::string_view disparador) {
  // The job can run after the caller has returned, so the view's text is copied here and the
  // lambdas capture everything by value.
  const std::string d(disparador);
  auto cuerpo = [ruta_bd, carpeta_de_datos, d] {
    auto r = backup_automatico(ruta_bd, carpeta_de_datos, d);
    if (!r) {
      const std::string texto = nucleo::mostrar_error_negocio(r.error());
      transversal::log_error("configuracion", "El backup de arranque (" + d +
                                                  ") falló. NO frena el POS, pero acá está la causa.\n" + texto);
      // Reached when the settings could not be read. A copy that fails while being written arrives
      // as a value instead, and hacer_backup_ahora has already recorded it.
      anotar_resultado_backup(carpeta_de_datos, false, false, 0, texto);
      guardar_ultimo_automatico(d, falla_como_valor(texto));
      return;
    }
    // Nothing was due, so the record of the last automatic backup stays as it was.
    if (!r->has_value()) return;
    guardar_ultimo_automatico(d, (*r)->resumen);
  };
  // A job that cannot start is a backup that did not happen: recorded so
  // that the health verdict shows it.
  auto al_no_arrancar = [carpeta_de_datos, d](const std::string& error) {
    const std::string texto = "no se pudo lanzar el backup automático: " + error;
    anotar_resultado_backup(carpeta_de_datos, false, false, 0, texto);
    guardar_ultimo_automatico(d, falla_como_valor(texto));
  };
  fondo::lanzar_trabajo(carpeta_de_trabajos, "configuracion.encolar_backup_automatico", std::move(cuerpo),
                        std::move(al_no_arrancar));
}

std::optional<ValorRespuesta> ultimo_backup_automatico() {
  std::lock_guard l(compartido().m);
  // Copied out under the lock; empty until a job of this process has stored an outcome.
  return compartido().ultimo_automatico;
}

ValorRespuesta salud_atencion(std::string motivo) {
  return ValorRespuesta::dict(
      {{"salud", ValorRespuesta::texto("atencion")}, {"motivo", ValorRespuesta::texto(std::move(motivo))}});
}

// The checks run from the surest sign to the weakest, and the first that fails gives the verdict:
// a recorded failure, a newest backup dated in the future, then a latest sale that is in the
// future or unreadable.
ValorRespuesta salud_del_backup(const std::filesystem::path& ruta_bd, const std::optional<std::string>& carpeta_de_datos) {
  if (const auto falla = leer_ultima_falla_backup(carpeta_de_datos)) {
    ValorRespuesta motivo = ValorRespuesta::nulo();
    // A record that is not an object, or that lacks the key, still gives "atencion", with a null
    // motivo.
    if (falla->is_object() && falla->contains("motivo")) motivo = json_serde_a_valor((*falla)["motivo"]);
    return ValorRespuesta::dict({{"salud", ValorRespuesta::texto("atencion")}, {"motivo", std::move(motivo)}});
  }
  const int64_t ahora = ahora_en_100ns();
  const auto ultimo = ultimo_backup(ruta_bd);
  if (!ultimo) return salud_atencion(std::string(kSinComprobar));
  // Having no backup at all skips this test and goes on to the sale.
  if (*ultimo && (*ultimo)->modificado > ahora) return salud_atencion(std::string(kHoraMal));

  const auto venta = leer_ultima_venta(ruta_bd);
  if (!venta) return salud_atencion(std::string(kSinComprobar));
  // The sale is a second witness for the clock: one stored later than now suggests that the PC's
  // time has moved back.
  switch (juzgar_venta(*venta, ahora_en_segundos())) {
    case Venta::Ilegible: return salud_atencion(std::string(kSinComprobar));
    case Venta::Futura: return salud_atencion(std::string(kHoraMal));
    case Venta::Ninguna:
    case Venta::Pasada: break;
  }
  return ValorRespuesta::dict({{"salud", ValorRespuesta::texto("ok")}, {"motivo", ValorRespuesta::nulo()}});
}

}  // namespace caja::configuracion
