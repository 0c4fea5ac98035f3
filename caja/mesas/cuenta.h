// The bill of a table session: its live lines grouped by diner (lines of
// no diner under "Sin asignar"), what was paid and what is still owed, the
// service tip when the local charges one, and what the kitchen and the
// waiters still owe the table. Reads only, on a connection of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja::mesas::cuenta {

// The session's bill; with `id_comensal` only that diner is listed, the
// top-level figures staying the whole session's. "Sesión {id} no existe".
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> armar_cuenta(const std::filesystem::path& ruta_bd,
                                                                           int64_t id_sesion,
                                                                           std::optional<int64_t> id_comensal);

// The printable bill: {cuenta (the bill without any receptor), mesa, tipo,
// etiqueta (the session's title), ya_pagado (the paid sales with their
// tips), falta (what is still to charge, tip included), local}.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> documento_cuenta(const std::filesystem::path& ruta_bd,
                                                                               int64_t id_sesion);

}  // namespace caja::mesas::cuenta
