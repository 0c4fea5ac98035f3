#include "servidor/datos/vaciado.h"

#include <algorithm>
#include <map>
#include <optional>

#include "nucleo/conexion.h"
#include "plataforma/errores_so.h"
#include "puro/utf8.h"

namespace servidor::datos {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ErrorSo;

constexpr std::string_view kDeDatos[] = {"pos.db",  "pos.db-wal",  "pos.db-shm",  "pos.db-journal",
                                         "kelp.db", "kelp.db-wal", "kelp.db-shm", "kelp.db-journal"};
constexpr std::string_view kApartado = ".eliminando";

plataforma::archivos::Archivos& archivos() { return plataforma::archivos::actual(); }

std::string en(const fs::path& carpeta, std::string_view nombre) { return (carpeta / nombre).string(); }

bool es_de_datos_sin_apartar(std::string_view nombre) {
  return std::find(std::begin(kDeDatos), std::end(kDeDatos), nombre) != std::end(kDeDatos);
}

void anotar(ResultadoVaciado& r, const std::string& nombre, const std::optional<ErrorSo>& error) {
  if (error) r.no_borrados.push_back(nombre + ": " + texto_de_error(*error));
  else r.borrados.push_back(nombre);
}

}  // namespace

bool es_archivo_apartado(std::string_view nombre) {
  return nombre.ends_with(kApartado) && es_de_datos_sin_apartar(nombre.substr(0, nombre.size() - kApartado.size()));
}

bool es_archivo_de_datos(std::string_view nombre) {
  return es_de_datos_sin_apartar(nombre) || es_archivo_apartado(nombre);
}

std::string texto_de_error(const ErrorSo& error) {
  return plataforma::errores_so::sin_numero_de_error(error.descripcion);
}

ResultadoVaciado vaciar_carpeta_de_datos(const fs::path& carpeta) {
  // No pooled connection may go on using the files once they move (their
  // pools name pos.db or kelp.db, as main or as attached file). Emptied
  // before the listing: the last connection of a file to close removes its
  // -wal and -shm files.
  nucleo::vaciar_conexiones(carpeta / "pos.db");
  nucleo::vaciar_conexiones(carpeta / "kelp.db");

  ResultadoVaciado r{puro::utf8::reparar(carpeta.string()), {}, {}};
  auto listado = archivos().listar(carpeta.string());
  if (const ErrorSo* e = plataforma::archivos::error_de(listado)) {
    // A folder that is not there holds nothing to delete; any other failure
    // is not an empty folder, and the answer says so.
    if (e->codigo_windows != 2 && e->codigo_windows != 3) r.no_borrados.push_back(r.carpeta + ": " + texto_de_error(*e));
    return r;
  }
  std::vector<std::string> nombres = std::get<std::vector<std::string>>(std::move(listado));
  std::sort(nombres.begin(), nombres.end());

  // Every database file is set aside before any is deleted.
  std::map<std::string, std::string, std::less<>> a_borrar;  // name -> the path deleted for it
  std::vector<std::string> apartados;                       // renamed, in order
  std::optional<std::pair<std::string, ErrorSo>> fallida;
  for (const std::string& n : nombres) {
    if (!es_archivo_de_datos(n)) continue;
    if (es_archivo_apartado(n)) {
      a_borrar[n] = en(carpeta, n);
      continue;
    }
    const std::string destino = en(carpeta, n + std::string(kApartado));
    if (auto e = archivos().renombrar(en(carpeta, n), destino)) {
      fallida.emplace(n, *e);
      break;
    }
    apartados.push_back(n);
    a_borrar[n] = destino;
  }

  std::map<std::string, std::string, std::less<>> motivos;
  if (fallida) {
    std::map<std::string, std::string, std::less<>> sin_volver;
    for (auto it = apartados.rbegin(); it != apartados.rend(); ++it)
      if (auto e = archivos().renombrar(a_borrar[*it], en(carpeta, *it))) sin_volver[*it] = texto_de_error(*e);
    const std::string base = fallida->first.substr(0, fallida->first.find('-'));
    for (const std::string& n : nombres) {
      if (!es_archivo_de_datos(n)) continue;
      if (n == fallida->first) motivos[n] = texto_de_error(fallida->second);
      // Not kept: the set-aside name is what the next start deletes.
      else if (auto v = sin_volver.find(n); v != sin_volver.end())
        motivos[n] = "no volvió a su lugar (" + v->second + "); queda como " + n + std::string(kApartado) +
                     " y se borra al volver a abrir Velmora";
      else motivos[n] = "no se borró porque " + base + " no se pudo borrar: las dos bases van juntas";
    }
  }

  for (const std::string& n : nombres) {
    if (!es_archivo_de_datos(n)) anotar(r, n, archivos().borrar_arbol(en(carpeta, n)));
    else if (fallida) r.no_borrados.push_back(n + ": " + motivos[n]);
    else anotar(r, n, archivos().borrar(a_borrar[n]));
  }
  return r;
}

bool hay_borrado_interrumpido(const fs::path& carpeta) {
  for (std::string_view n : kDeDatos)
    if (!plataforma::archivos::error_de(archivos().estado(en(carpeta, std::string(n) + std::string(kApartado)))))
      return true;
  return false;
}

ResultadoBorradoInterrumpido terminar_borrado_interrumpido(const fs::path& carpeta) {
  if (!hay_borrado_interrumpido(carpeta)) return NadaPendiente{};
  ResultadoVaciado r = vaciar_carpeta_de_datos(carpeta);
  if (!hay_borrado_interrumpido(carpeta)) return BorradoTerminado{std::move(r.no_borrados)};
  std::string lista;
  for (const std::string& t : r.no_borrados) lista += (lista.empty() ? "" : "; ") + t;
  return BorradoNoTerminado{"Un «Eliminar» de los datos se había cortado a medias y no se pudo terminar: " + lista +
                            ". Cerrá el programa que tenga abierta la base y volvé a abrir Velmora."};
}

}  // namespace servidor::datos
