// The core routes of products, tax units, product categories, sales
// channels, stations, tags, a product's tags and suggestions, suppliers,
// archived records and keep marks. Each is a route handler as the route table names it.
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

// Stations and their printers.
RespuestaApi api_listar_estaciones(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_renombrar_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_configurar_impresora_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_asignar_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_estacion(Servicios& s, const PeticionHttp& p);
RespuestaApi api_sugerir_estaciones(Servicios& s, const PeticionHttp& p);

// Tags.
RespuestaApi api_listar_etiquetas(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_etiqueta(Servicios& s, const PeticionHttp& p);
RespuestaApi api_actualizar_etiqueta(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_etiqueta(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_etiqueta(Servicios& s, const PeticionHttp& p);

// A product's tags and suggestions.
RespuestaApi api_etiquetas_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_fijar_etiquetas(Servicios& s, const PeticionHttp& p);
RespuestaApi api_sugeridos_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_fijar_sugeridos(Servicios& s, const PeticionHttp& p);

// Suppliers.
RespuestaApi api_listar_proveedores(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_proveedor(Servicios& s, const PeticionHttp& p);
RespuestaApi api_actualizar_proveedor(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_proveedor(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_proveedor(Servicios& s, const PeticionHttp& p);

// A pasted menu read against the catalogue.
RespuestaApi api_interpretar_menu(Servicios& s, const PeticionHttp& p);
RespuestaApi api_interpretar_compra(Servicios& s, const PeticionHttp& p);

// Archived records of one kind, and the keep marks of the clean-up.
RespuestaApi api_listar_archivados(Servicios& s, const PeticionHttp& p);
RespuestaApi api_marcar_mantener(Servicios& s, const PeticionHttp& p);
RespuestaApi api_desmarcar_mantener(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
