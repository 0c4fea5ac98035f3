// The core routes of ingredients, their categories and the stock reports:
// the administration list, creation with an initial stock, the update of
// minimum, category and supplier, retirement and reactivation, the
// categories, the learned aliases, the resolution of a typed name, the
// purchases, the resale product, the manual stock movement, the low-stock
// list and the replenishment proposal. Each is a route handler as the route
// table names it.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_listar_ingredientes(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_actualizar_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_categoria_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_resolver_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_ingrediente(Servicios& s, const PeticionHttp& p);
RespuestaApi api_listar_categorias_ingredientes(Servicios& s, const PeticionHttp& p);
RespuestaApi api_listar_alias(Servicios& s, const PeticionHttp& p);
RespuestaApi api_borrar_alias(Servicios& s, const PeticionHttp& p);
RespuestaApi api_listar_compras(Servicios& s, const PeticionHttp& p);
RespuestaApi api_registrar_compra(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_producto_de_reventa(Servicios& s, const PeticionHttp& p);
RespuestaApi api_movimiento_manual(Servicios& s, const PeticionHttp& p);
RespuestaApi api_stock_bajo(Servicios& s, const PeticionHttp& p);
RespuestaApi api_reposicion(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
