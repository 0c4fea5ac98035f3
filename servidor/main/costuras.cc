#include "servidor/main/costuras.h"

#include "acceso/instalacion.h"
#include "acceso/kelpdb.h"
#include "acceso/respaldo.h"
#include "caja/cola/recuperacion.h"
#include "caja/configuracion/backups.h"
#include "caja/precalculo/trabajo.h"
#include "servidor/datos/vaciado.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/salidas.h"

namespace servidor::main::costuras {

std::filesystem::path ruta_acceso_db(const std::filesystem::path& carpeta) {
  return acceso::instalacion::ruta_acceso_db(carpeta);
}

puro::Resultado<std::vector<std::string>, FallaDeAcceso> preparar_acceso(const std::filesystem::path& ruta_base,
                                                                         const std::filesystem::path& carpeta_acceso) {
  const auto de_kelp = [](const std::string& error) { return FallaDeAcceso{"kelp.db: " + error, std::nullopt}; };
  const auto de_la_casa = [&](const std::string& error) {
    return FallaDeAcceso{carpeta_acceso.string() + ": " + error, error};
  };
  auto kelp = acceso::kelpdb::asegurar_kelpdb(ruta_base);
  if (!kelp) return puro::falla(de_kelp(kelp.error()));
  auto anteriores = acceso::kelpdb::tablas_anteriores(*kelp);
  if (!anteriores) return puro::falla(de_kelp(anteriores.error().texto));
  auto sesion = acceso::instalacion::abrir_base_con_acceso(ruta_base, ruta_acceso_db(carpeta_acceso));
  if (!sesion) return puro::falla(de_la_casa(sesion.error().texto));
  nucleo::Conexion& c = sesion->conexion;
  auto conciliados = acceso::respaldo::conciliar_tras_restaurar(c);
  if (!conciliados) return puro::falla(de_la_casa(conciliados.error().texto));
  std::vector<std::string> avisos = std::move(conciliados).valor();
  if (!anteriores->empty()) {
    std::string texto = acceso::kelpdb::aviso_tablas_anteriores(*anteriores);
    if (auto r = acceso::instalacion::anotar_aviso_no_leido(c, texto); !r)
      return puro::falla(FallaDeAcceso{mensaje_error_avisos(r.error().texto), mensaje_error_avisos(r.error().texto)});
    avisos.push_back(std::move(texto));
  }
  // A failure to read the mark only leaves its notice out.
  if (auto mudanza = acceso::instalacion::leer_mudanza(c); mudanza && *mudanza)
    avisos.emplace_back(acceso::instalacion::kAvisoMudanza);
  return avisos;
}

puro::ResultadoNada<std::string> guardar_aviso(const std::filesystem::path& ruta_base,
                                               const std::filesystem::path& carpeta_acceso, std::string_view texto,
                                               bool unico) {
  auto sesion = acceso::instalacion::abrir_base_con_acceso(ruta_base, ruta_acceso_db(carpeta_acceso));
  if (!sesion) return puro::falla(sesion.error().texto);
  auto r = unico ? acceso::instalacion::anotar_aviso_unico(sesion->conexion, texto)
                 : acceso::instalacion::anotar_aviso_no_leido(sesion->conexion, texto);
  if (!r) return puro::falla(r.error().texto);
  return {};
}

ResultadoBorrado terminar_borrado_interrumpido(const std::filesystem::path& casa_negocio) {
  return datos::terminar_borrado_interrumpido(casa_negocio);
}

void fijar_modo_instalado(bool con_icono) { recuperacion::fijar_modo_instalado(con_icono); }

void encolar_backup_automatico(const std::filesystem::path& ruta_base,
                               const std::optional<std::filesystem::path>& casa_negocio,
                               const std::optional<std::string>& arnes_barrera, std::string_view disparo) {
  caja::configuracion::encolar_backup_automatico(
      ruta_base, casa_negocio ? std::optional(casa_negocio->string()) : std::nullopt, arnes_barrera, disparo);
}

void encolar_precalculo(const std::filesystem::path& ruta_base, const std::optional<std::string>& arnes_barrera) {
  caja::precalculo::encolar(ruta_base, arnes_barrera);
}

void recuperar_cola_al_arrancar(const std::filesystem::path& ruta_base,
                                const std::optional<std::string>& arnes_barrera) {
  caja::cola::recuperar_cola_al_arrancar(ruta_base, arnes_barrera);
}

}  // namespace servidor::main::costuras
