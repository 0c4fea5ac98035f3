// The core routes of products, tax units, product categories and sales
// channels. Each is a route handler as the route table names it.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

// Products.
RespuestaApi api_listar_productos(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_editar_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_reactivar_producto_agotado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_visible_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_fijar_orden_productos(Servicios& s, const PeticionHttp& p);
RespuestaApi api_listar_unidades_set(Servicios& s, const PeticionHttp& p);

// Product categories.
RespuestaApi api_listar_categorias_productos(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_categoria_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_fijar_orden_categorias(Servicios& s, const PeticionHttp& p);

// Sales channels and channel prices.
RespuestaApi api_canales(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_canales(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_crear_canal(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_editar_canal(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_ordenar_canales(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_precios_canal(Servicios& s, const PeticionHttp& p);
RespuestaApi api_admin_fijar_precio_canal(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
