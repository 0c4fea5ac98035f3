// The print queue's statements on the business database. Each operation
// opens a connection of its own, takes the write lock ("BEGIN IMMEDIATE")
// right before its first write, and commits on success or rolls back on
// any failure; every change of a job is guarded by the state it starts
// from, so a transition happens once however many race for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/cola/impresoras.h"
#include "nucleo/filas.h"

namespace caja::db {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

Res<std::optional<cola::ImpresoraConfigurada>> leer_impresora_del_destino(const Ruta& ruta_bd,
                                                                         std::string_view destino);

// The oldest pendiente job of the device, moved to enviando: the row as it
// was read (still pendiente); none when the device has nothing waiting.
Res<std::optional<nucleo::FilaPy>> reclamar_trabajo(const Ruta& ruta_bd, std::string_view dispositivo);

// The outcome of a job that is enviando (motivo none: NULL); rows changed,
// 0 when the job was no longer enviando.
Res<int64_t> guardar_resultado_trabajo(const Ruta& ruta_bd, int64_t id, std::string_view estado,
                                       const std::optional<std::string>& motivo, int64_t intentos);

// Holds every pendiente job of the device but test pages, with the motivo
// of the problems (or `motivo` when there are none); how many.
Res<int64_t> retener_pendientes(const Ruta& ruta_bd, std::string_view dispositivo,
                                const std::vector<std::string>& problemas, std::string_view motivo);

// Every held job of the device back to pendiente (the motivo stays).
Res<int64_t> liberar_retenidos(const Ruta& ruta_bd, std::string_view dispositivo);

// Fails the held jobs created 600 s ago or more; the rows (id, tipo,
// destino, creado_en, motivo) of those still held, in id order.
Res<std::vector<nucleo::FilaPy>> vencer_retenidos(const Ruta& ruta_bd, std::string_view dispositivo);

// One row (dispositivo) per distinct device with pendiente or held jobs.
Res<std::vector<nucleo::FilaPy>> dispositivos_con_trabajo(const Ruta& ruta_bd);

// Gives the MAC to every network printer at `ip` that has none yet.
Res<puro::Nada> guardar_mac_impresora(const Ruta& ruta_bd, std::string_view mac, std::string_view ip);

// Moves the printers at `ip_vieja` with this MAC to `ip_nueva`, and the
// pendiente jobs of the old key to the new one; how many jobs moved.
Res<int64_t> seguir_impresora_por_mac(const Ruta& ruta_bd, std::string_view ip_nueva, std::string_view ip_vieja,
                                      std::string_view mac, uint16_t puerto);

// What the start settles: jobs left enviando (desconocido), jobs of a shift
// that is not the current one or with no shift open (fallo), pendiente jobs
// of no shift from an earlier day (fallo).
struct ColaSaneada {
  int64_t interrumpidos = 0;
  int64_t de_turno_cerrado = 0;
  int64_t de_otro_dia = 0;
  friend bool operator==(const ColaSaneada&, const ColaSaneada&) = default;
};
Res<ColaSaneada> sanear_cola_al_arrancar(const Ruta& ruta_bd);

}  // namespace caja::db
