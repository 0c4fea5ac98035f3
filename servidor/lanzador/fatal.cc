#include "servidor/lanzador/fatal.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "plataforma/salida.h"
#include "servidor/bandeja/windows/llamadas.h"
#include "servidor/entorno.h"
#include "transversal/log.h"
#include "transversal/pos_paths/casas.h"

namespace servidor::lanzador {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTope = 100'000;

std::string sello_local() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm t{};
  ::localtime_r(&tv.tv_sec, &t);
  char b[64];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d,%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return b;
}

std::optional<fs::path> carpeta_de_variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return fs::path(v);
}

std::vector<fs::path> candidatas() {
  std::vector<fs::path> c;
  transversal::pos_paths::EntornoSistema sistema;
  auto host = transversal::pos_paths::resolver_casa_host(sistema);
  std::error_code ec;
  if (host.ok() && fs::is_directory(*host, ec)) c.emplace_back(*host);
  auto local = carpeta_de_variable("LOCALAPPDATA");
  if (!local) local = carpeta_de_variable("USERPROFILE");
  if (!local) {
    auto tmp = fs::temp_directory_path(ec);
    local = ec ? fs::path("/tmp") : tmp;
  }
  c.push_back(*local / "Velmora");
  return c;
}

}  // namespace

std::optional<fs::path> anotar_lanzador_log(std::string_view nivel, std::string_view mensaje) {
  std::string linea = sello_local() + " " + std::string(nivel) + " " + std::string(mensaje) + "\n";
  for (const auto& carpeta : candidatas()) {
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    auto archivo = carpeta / "lanzador.log";
    auto tam = fs::file_size(archivo, ec);
    if (!ec && tam > kTope) fs::rename(archivo, carpeta / "lanzador.log.1", ec);
    std::ofstream f(archivo, std::ios::binary | std::ios::app);
    if (!f) continue;
    f.write(linea.data(), static_cast<std::streamsize>(linea.size()));
    f.flush();
    if (f) return archivo;
  }
  return std::nullopt;
}

void mostrar_cuadro(std::string_view texto) {
  if (interruptor_activo("POS_SIN_CUADROS")) {
    std::string linea = "CUADRO: ";
    for (char c : texto) {
      if (c == '\n') {
        linea += "\\n";
      } else {
        linea += c;
      }
    }
    linea += '\n';
    plataforma::salida::a_error_estandar(linea);
    return;
  }
  bandeja::windows::cuadro_de_error("Velmora", texto);
}

void fallar(std::string_view mensaje, std::string_view titulo, int codigo) {
  if (transversal::ruta_del_log()) {
    transversal::log_error("__main__", mensaje);
  } else {
    plataforma::salida::a_error_estandar(std::string(mensaje) + "\n");
  }
  auto registro = anotar_lanzador_log("ERROR", mensaje);
  std::string cuadro = std::string(titulo) + "\n\nEl detalle quedó en:\n" +
                       (registro ? registro->string() : std::string("(no se pudo escribir ningún registro)"));
  mostrar_cuadro(cuadro);
  // Without static destruction: a fatal start can come after the runtime's
  // threads are running, and they still use process-wide objects.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(codigo);
}

}  // namespace servidor::lanzador
