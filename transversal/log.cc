#include "transversal/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "nucleo/log.h"
#include "plataforma/archivos.h"
#include "plataforma/carpetas.h"
#include "plataforma/salida.h"
#include "transversal/pos_paths/rutas.h"

namespace transversal {
namespace {

struct Estado {
  std::mutex cerrojo;
  std::optional<std::string> destino;
};

// Never destroyed: detached threads keep logging while the process ends.
Estado& estado() {
  static Estado* e = new Estado;
  return *e;
}

int abrir_para_agregar(const std::string& ruta) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Room kept allocated past the end of the file (its size unchanged), so that
// a full disk still takes the records that tell of it: the failures of a
// full disk are logged at a bounded rate, and this holds most of an hour
// of them.
constexpr off_t kReserva = 128 * 1024;

void reservar(int fd) {
  struct stat st;
  // A full disk refuses the new room; what was kept before is still there.
  if (::fstat(fd, &st) == 0) (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, st.st_size + kReserva);
}

std::string hora_local() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  char buf[32];
  if (!::localtime_r(&t, &local) || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local) == 0)
    return "0000-00-00 00:00:00";
  return buf;
}

std::string copia(const std::string& ruta, int numero) { return ruta + "." + std::to_string(numero); }

// Each step may fail (a missing copy, a file in use); the next one runs anyway.
void rotar(const std::string& ruta) {
  ::unlink(copia(ruta, 3).c_str());
  ::rename(copia(ruta, 2).c_str(), copia(ruta, 3).c_str());
  ::rename(copia(ruta, 1).c_str(), copia(ruta, 2).c_str());
  ::rename(ruta.c_str(), copia(ruta, 1).c_str());
}

bool es_separador(bool posix, char c) { return c == '/' || (!posix && c == '\\'); }

std::optional<std::string> carpeta_de(bool posix, std::string_view ruta) {
  const pos_paths::PartesRuta p = pos_paths::separar_raiz(posix, ruta);
  std::string_view cola = p.cola;
  while (!cola.empty() && es_separador(posix, cola.back())) cola.remove_suffix(1);
  if (cola.empty()) return std::nullopt;
  size_t i = cola.size();
  while (i > 0 && !es_separador(posix, cola[i - 1])) --i;
  if (i == 0) return p.unidad + p.raiz;
  std::string_view cabeza = cola.substr(0, i);
  while (!cabeza.empty() && es_separador(posix, cabeza.back())) cabeza.remove_suffix(1);
  return p.unidad + p.raiz + std::string(cabeza);
}

}  // namespace

std::string_view palabra_de_nivel(NivelLog nivel) {
  switch (nivel) {
    case NivelLog::Info: return "INFO";
    case NivelLog::Advertencia: return "WARNING";
    case NivelLog::Error: return "ERROR";
  }
  return "ERROR";
}

void escribir_registro(NivelLog nivel, std::string_view nombre, std::string_view mensaje) {
  const std::string_view palabra = palabra_de_nivel(nivel);
  std::string linea;
  linea.reserve(palabra.size() + nombre.size() + mensaje.size() + 3);
  linea.append(palabra).append(":").append(nombre).append(":").append(mensaje).append("\n");
  // One write per line, before the lock: a slow console never holds up the
  // file, and a console that went away never ends the process.
  plataforma::salida::a_error_estandar(linea);

  Estado& e = estado();
  std::lock_guard<std::mutex> cerrojo(e.cerrojo);
  if (!e.destino) return;
  const std::string& ruta = *e.destino;
  linea.clear();
  linea.append(hora_local()).append(" ").append(palabra).append(" ").append(nombre).append(": ");
  linea.append(mensaje).append("\n");
  struct stat st;
  if (::stat(ruta.c_str(), &st) == 0 && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) + linea.size() >= kTopeDelLog)
    rotar(ruta);
  const int fd = abrir_para_agregar(ruta);
  if (fd < 0) return;
  plataforma::archivos::escribir_todo(fd, linea);
  reservar(fd);
  ::close(fd);
}

void log_info(std::string_view nombre, std::string_view mensaje) {
  escribir_registro(NivelLog::Info, nombre, mensaje);
}
void log_advertencia(std::string_view nombre, std::string_view mensaje) {
  escribir_registro(NivelLog::Advertencia, nombre, mensaje);
}
void log_error(std::string_view nombre, std::string_view mensaje) {
  escribir_registro(NivelLog::Error, nombre, mensaje);
}

namespace {
// The core domain's warnings come into this log wherever it is linked.
[[maybe_unused]] const bool kAdvertenciasDelNucleo = (nucleo::poner_escritor_advertencias(&log_advertencia), true);
}  // namespace

std::string ruta_de_log_para(bool posix, std::string_view ruta_base_de_datos) {
  return pos_paths::unir_rutas(posix, carpeta_de(posix, ruta_base_de_datos).value_or("."), "pos.log");
}

std::optional<std::string> registrar_log(std::string_view ruta_base_de_datos) {
  std::string ruta = ruta_de_log_para(plataforma::carpetas::kRutasPosix, ruta_base_de_datos);
  Estado& e = estado();
  std::lock_guard<std::mutex> cerrojo(e.cerrojo);
  const int fd = abrir_para_agregar(ruta);
  if (fd < 0) {
    e.destino.reset();
    return std::nullopt;
  }
  reservar(fd);
  ::close(fd);
  e.destino = ruta;
  return e.destino;
}

std::optional<std::string> ruta_del_log() {
  Estado& e = estado();
  std::lock_guard<std::mutex> cerrojo(e.cerrojo);
  return e.destino;
}

}  // namespace transversal
