#include "servidor/main/estado.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "servidor/main/costuras.h"
#include "servidor/main/salida.h"

namespace servidor::main {

std::optional<ProblemaArranque> EstadoServidor::problema() const {
  std::shared_lock lock(candado_problema_);
  return problema_;
}

bool EstadoServidor::en_recuperacion() const {
  std::shared_lock lock(candado_problema_);
  return problema_.has_value();
}

void EstadoServidor::fijar_problema(std::optional<ProblemaArranque> problema) {
  std::unique_lock lock(candado_problema_);
  problema_ = std::move(problema);
}

std::optional<HttpsActivo> EstadoServidor::https_activo() const {
  std::lock_guard lock(candado_https_);
  return https_;
}

void EstadoServidor::fijar_https_activo(HttpsActivo https) {
  std::lock_guard lock(candado_https_);
  https_ = std::move(https);
}

void EstadoServidor::anotar_aviso(std::string_view texto, bool unico) const {
  escribir_linea(stderr, "AVISO: " + std::string(texto));
  auto r = costuras::guardar_aviso(ruta_base, carpeta_acceso, texto, unico);
  if (!r) escribir_linea(stderr, "no se pudo anotar el aviso: " + r.error());
}

std::string mensaje_puerta_personal_repetida(std::uint16_t puerto) {
  return "La puerta del personal no se pudo abrir: es la misma que la de siempre (" + std::to_string(puerto) +
         "). Desde esta PC se sigue entrando; los celulares del personal, no, hasta que se arregle: revisá "
         "host/red.json (puerto_personal).";
}

std::string mensaje_puerta_personal_fallida(std::uint16_t puerto, bool en_uso) {
  std::string detalle = en_uso ? ": otro programa está usando el puerto " + std::to_string(puerto)
                               : " en el puerto " + std::to_string(puerto);
  return "La puerta del personal no se pudo abrir" + detalle +
         ". Desde esta PC se sigue entrando; los celulares del personal, no, hasta que se arregle: revisá "
         "host/red.json (puerto_personal).";
}

std::string mensaje_error_avisos(std::string_view error_sqlite) { return "avisos: " + std::string(error_sqlite); }

std::string consultar_valor_texto(const std::filesystem::path& ruta_base, std::string_view consulta) {
  sqlite3* db = nullptr;
  std::string valor = "?";
  if (sqlite3_open_v2(ruta_base.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, consulta.data(), static_cast<int>(consulta.size()), &st, nullptr) == SQLITE_OK &&
        st != nullptr && sqlite3_bind_parameter_count(st) == 0 && sqlite3_step(st) == SQLITE_ROW) {
      switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER:
          valor = std::to_string(sqlite3_column_int64(st, 0));
          break;
        case SQLITE_TEXT:
          valor.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
          break;
        default:
          break;
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return valor;
}

void anotar_traza_prueba(std::string_view evento, const std::filesystem::path& ruta_base) {
  const char* archivo = std::getenv("VELMO_PRUEBA_TRAZA");
  if (archivo == nullptr) return;
  std::string linea = std::string(evento) + " pos=" +
                      consultar_valor_texto(ruta_base, "SELECT nombre_local FROM configuracion_local LIMIT 1") + "\n";
  std::FILE* f = std::fopen(archivo, "ab");
  if (f == nullptr) return;
  std::fwrite(linea.data(), 1, linea.size(), f);
  std::fclose(f);
}

}  // namespace servidor::main
