// "Now" and "today" of the cash desk in Paraguay's time. The cash desk
// reads the operating system's UTC time through a clock of its own, which
// honours the calling thread's fixed time as the system clock does.
#pragma once

#include "nucleo/error_negocio.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::reloj {

// The cash desk's clock: one constant object, safe on any thread.
const puro::tiempo::Reloj& reloj_caja();

// The Paraguay wall time now and today's Paraguay date, each from one
// reading of the clock. A conversion failure is Interno with the diagnostic
// form of the quantity error.
puro::Resultado<puro::tiempo::FechaHora, nucleo::ErrorNegocio> ahora_local();
puro::Resultado<puro::tiempo::Fecha, nucleo::ErrorNegocio> hoy_local();

}  // namespace caja::reloj
