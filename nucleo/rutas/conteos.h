// The core routes of stock counts: the counting screen's four (open a
// count, its sheet, record a line, close it) and the administration's
// detail of a count, its review, and the adjustment of one ingredient's
// stock to a new quantity. Each is a route handler as the route table
// names it.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_abrir_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_lineas_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_registrar_linea_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_cerrar_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_conteo_detalle(Servicios& s, const PeticionHttp& p);
RespuestaApi api_revisar_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_ajuste_por_cantidad_nueva(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
