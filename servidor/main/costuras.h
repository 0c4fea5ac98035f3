// Services of other subsystems that the start-up and the application state
// call, which those subsystems have not built yet. Each function here stands
// for one named service; until its subsystem lands it does the least that
// keeps the start-up honest (usually nothing), and that subsystem's work
// replaces the body with a call to the real service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "puro/resultado.h"
#include "servidor/datos/vaciado.h"

namespace servidor::main::costuras {

// acceso::instalacion::ruta_acceso_db: acceso.db inside `carpeta`.
std::filesystem::path ruta_acceso_db(const std::filesystem::path& carpeta);

// The access steps of building the state while the database is ready:
// acceso::kelpdb::asegurar_kelpdb and tablas_anteriores ("kelp.db: " +
// error on failure), acceso::instalacion::abrir_base_con_acceso and
// acceso::respaldo::conciliar_tras_restaurar (folder + ": " + error), the
// older-layout notice stored unread (the "avisos: " text on failure), and
// acceso::instalacion::leer_mudanza. Gives the notices to print, in order:
// the reconciliation's first.
struct FallaDeAcceso {
  std::string texto;  // what ends the start
  // For a step on acceso.db in the host folder (not on kelp.db): the error
  // without the folder before it.
  std::optional<std::string> en_la_casa;
};
puro::Resultado<std::vector<std::string>, FallaDeAcceso> preparar_acceso(const std::filesystem::path& ruta_base,
                                                                         const std::filesystem::path& carpeta_acceso);

// acceso::instalacion::abrir_base_con_acceso and then anotar_aviso_unico
// (`unico`) or anotar_aviso_no_leido: stores an administrator notice in
// acceso.avisos; the error text on failure.
puro::ResultadoNada<std::string> guardar_aviso(const std::filesystem::path& ruta_base,
                                               const std::filesystem::path& carpeta_acceso, std::string_view texto,
                                               bool unico);

// servidor::datos::terminar_borrado_interrumpido over the business home.
using ResultadoBorrado = datos::ResultadoBorradoInterrumpido;
ResultadoBorrado terminar_borrado_interrumpido(const std::filesystem::path& casa_negocio);

// servidor::recuperacion::fijar_modo_instalado.
void fijar_modo_instalado(bool con_icono);

// caja::configuracion::encolar_backup_automatico with the trigger text.
void encolar_backup_automatico(const std::filesystem::path& ruta_base,
                               const std::optional<std::filesystem::path>& casa_negocio,
                               const std::optional<std::string>& arnes_barrera, std::string_view disparo);

// caja::precalculo::encolar.
void encolar_precalculo(const std::filesystem::path& ruta_base, const std::optional<std::string>& arnes_barrera);

// caja::cola::recuperar_cola_al_arrancar.
void recuperar_cola_al_arrancar(const std::filesystem::path& ruta_base,
                                const std::optional<std::string>& arnes_barrera);

}  // namespace servidor::main::costuras
