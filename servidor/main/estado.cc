#include "servidor/main/estado.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "caja/configuracion/backups.h"
#include "caja/contabilidad/costos.h"
#include "nucleo/solo_lectura.h"
#include "servidor/main/archivo_de_acceso.h"
#include "servidor/main/base_arranque.h"
#include "servidor/main/costuras.h"
#include "servidor/plantillas.h"
#include "servidor/main/salida.h"
#include "transversal/log.h"

namespace servidor::main {

std::optional<ProblemaArranque> EstadoServidor::problema() const {
  std::shared_lock lock(candado_problema_);
  return problema_;
}

bool EstadoServidor::en_recuperacion() const {
  std::shared_lock lock(candado_problema_);
  return problema_.has_value();
}

void EstadoServidor::fijar_problema(std::optional<ProblemaArranque> problema) const {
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

bool EstadoServidor::anotar_aviso(std::string_view texto, bool unico) const {
  escribir_linea(stderr, "AVISO: " + std::string(texto));
  auto r = costuras::guardar_aviso(ruta_base, carpeta_acceso, texto, unico);
  if (!r) escribir_linea(stderr, "no se pudo anotar el aviso: " + r.error());
  return r.ok();
}

std::optional<std::filesystem::path> carpeta_que_contiene(const std::filesystem::path& ruta) {
  if (ruta.empty() || !ruta.has_relative_path()) return std::nullopt;
  return ruta.parent_path();
}

std::int64_t EstadoServidor::ms_desde_inicio() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(reloj->ahora() - inicio_servidor).count();
}

puro::Resultado<std::shared_ptr<EstadoServidor>, std::string> armar_estado(
    const ConfigArranque& config, std::optional<ProblemaArranque> problema,
    std::shared_ptr<const acceso::reloj::Monotono> reloj) {
  // Backups write the backup subsystem's package, which the cash desk cannot
  // reach by itself: handed over before any job or route can ask for a copy.
  caja::configuracion::usar_empaquetado(acceso::paquete::empaquetado_de_respaldos());
  // The same for the reports' cut-off date, kept in the access subsystem's
  // kelp.db.
  caja::contabilidad::costos::usar_lector_de_corte(acceso::kelpdb::fecha_de_corte);
  auto estado = std::make_shared<EstadoServidor>();
  estado->ruta_base = config.ruta_base;
  estado->carpeta_acceso = config.casa_host ? std::filesystem::path(*config.casa_host)
                                            : carpeta_que_contiene(config.ruta_base).value_or(".");
  const std::filesystem::path& carpeta = estado->carpeta_acceso;

  estado->reloj = reloj;
  if (auto freno = acceso::freno::abrir_freno(carpeta, reloj)) {
    estado->freno_entradas = std::move(freno).valor();
  } else {
    estado->freno_entradas = acceso::freno::freno_sin_base(carpeta, reloj);
    if (!problema) {
      problema = problema_de_casa_de_acceso(carpeta, freno.error());
      transversal::log_error("__main__", "\nARRANQUE: " + problema->texto);
    }
  }
  estado->codigos_vinculo = acceso::aparatos::crear_codigos_vinculo(acceso::reloj::nuevo_reloj_servido(0, reloj));
  estado->ritmo_pedidos = std::make_shared<acceso::ritmo::RitmoCompartido>();
  if (!problema) {
    anotar_traza_prueba("acceso", estado->ruta_base);
    auto avisos = costuras::preparar_acceso(estado->ruta_base, carpeta);
    if (avisos) {
      for (const auto& aviso : *avisos) escribir_linea(stderr, "AVISO: " + aviso);
    } else if (auto danada = problema_de_base_danada(estado->ruta_base, /*al_arrancar=*/true)) {
      // A damage the quick check at start did not reach: recovery, whose
      // restore is the way out, rather than a program that never opens.
      // So is a file the check could not read, whose way out is a new start.
      transversal::log_error("__main__", "\nARRANQUE: " + danada->texto);
      problema = std::move(danada);
    } else if (auto sin_escritura = avisos.error().en_la_casa
                                        ? problema_de_casa_sin_escritura(carpeta, *avisos.error().en_la_casa)
                                        : std::nullopt) {
      // A host folder that takes no writes stops the limiter when no log is
      // left beside acceso.db, and this step when one is (a read-only log):
      // the same folder trouble either way, told on the same screen.
      transversal::log_error("__main__", "\nARRANQUE: " + sin_escritura->texto);
      problema = std::move(sin_escritura);
    } else {
      return puro::falla(std::move(avisos).error().texto);
    }
  }

  estado->carpeta_arranque = config.carpeta_arranque;
  if (config.casa_negocio) estado->casa_negocio = *config.casa_negocio;
  if (config.casa_host) estado->casa_host = *config.casa_host;
  if (const char* arnes = std::getenv("ARNES_BARRERA")) estado->arnes_barrera = arnes;
  estado->puerto_personal = config.red.puerto_personal;
  estado->puerto = config.puerto;
  estado->sin_auth = config.sin_auth;
  estado->inicio_servidor = reloj->ahora();
  estado->plantillas = plantillas::entorno();
#ifndef VELMORA_SIN_MEDIDOR  // a build for measuring what the meter costs
  if (estado->casa_host) estado->registro_metricas = std::make_shared<metricas::MedidorRespuesta>(*estado->casa_host);
#endif
  estado->fijar_problema(std::move(problema));
  return estado;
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
  // The trace looks before the database is judged: it must not write even
  // the -shm file of a database the start will refuse.
  if (sqlite3_open_v2(ruta_base.c_str(), &db, SQLITE_OPEN_READONLY, nucleo::nombre_vfs_solo_lectura()) == SQLITE_OK) {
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
