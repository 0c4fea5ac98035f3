// The core routes of stock counts: the counting screen's four (open a
// count, its sheet, record a line, close it) and the administration's tray
// of counts, detail of a count, its review, the adjustment of one
// ingredient's stock to a new quantity and the comparison of a shelf count
// with the stock. Each is a route handler as the route table names it.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_abrir_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_lineas_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_registrar_linea_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_cerrar_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_conteos_bandeja(Servicios& s, const PeticionHttp& p);
RespuestaApi api_conteo_detalle(Servicios& s, const PeticionHttp& p);
RespuestaApi api_revisar_conteo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_ajuste_por_cantidad_nueva(Servicios& s, const PeticionHttp& p);
RespuestaApi api_discrepancia_stock(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
