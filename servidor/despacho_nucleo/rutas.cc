/*
 * Holds HTTP routes as four constant tables, one row per pair of method and path pattern, and
 * publishes them as read-only views. A row ties its pattern to an endpoint name, a handler and a
 * group, so code that has found the row for a request can go on from those fields, and no
 * registration step has to run first. The handlers come from the nucleo, caja and gestion headers
 * included below, plus api_mi_estacion, so renaming one of them breaks the build here. The arrays
 * have names local to this file and are reached through the spans at the end. Changing a route
 * means changing its row and, when the number of rows moves, the size check under that table.
 */
#include "servidor/despacho_nucleo/rutas.h"

#include "caja/rutas/administracion.h"
#include "caja/rutas/cierre.h"
#include "caja/rutas/cobro.h"
#include "caja/rutas/cocina.h"
#include "caja/rutas/correcciones.h"
#include "caja/rutas/datos.h"
#include "caja/rutas/impresion.h"
#include "caja/rutas/pedidos.h"
#include "caja/rutas/servicio.h"
#include "caja/rutas/turno.h"
#include "nucleo/rutas/alertas.h"
#include "nucleo/rutas/catalogo.h"
#include "nucleo/rutas/conteos.h"
#include "nucleo/rutas/cubo.h"
#include "nucleo/rutas/fotos.h"
#include "nucleo/rutas/inventario.h"
#include "nucleo/rutas/menu.h"
#include "nucleo/rutas/recetas.h"
#include "servidor/despacho_nucleo/mi_estacion.h"
#include "servidor/gestion/analisis.h"
#include "servidor/gestion/bandeja_entrada.h"
#include "servidor/gestion/comparaciones.h"
#include "servidor/gestion/reportes.h"

namespace servidor::despacho_nucleo {
namespace {

using nucleo::sin_manejador;

// Fields go by position: method, path pattern, endpoint name, handler, group. Two rows add a
// sixth, antes_de_subir_foto or antes_de_subir_miniatura, on the POST routes that upload a
// product's photo and its small version; the others leave it at the default of RutaRegistrada.
// Where a row names a function, the endpoint name repeats that function's name as text, so a
// rename touches both. PUT /api/admin/productos/<int:id_producto> stands before PUT
// /api/admin/productos/orden, with the same method and number of segments. Only the int mark keeps
// them apart, so a matcher must not take "orden" for an id, whatever order it tries the rows in.
constexpr RutaRegistrada kPrincipales[] = {
    {"GET", "/api/admin/alertas", "api_alertas", nucleo::rutas::api_alertas, GrupoRuta::Nucleo},
    {"POST", "/api/admin/alertas/<int:id_alerta>/resolver", "api_resolver_alerta", nucleo::rutas::api_resolver_alerta, GrupoRuta::Nucleo},
    {"GET", "/api/admin/alias", "api_listar_alias", nucleo::rutas::api_listar_alias, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/alias/<int:id_alias>", "api_borrar_alias", nucleo::rutas::api_borrar_alias, GrupoRuta::Nucleo},
    {"GET", "/api/admin/archivados/<tipo>", "api_listar_archivados", nucleo::rutas::api_listar_archivados, GrupoRuta::Nucleo},
    {"GET", "/api/admin/canales", "api_admin_canales", nucleo::rutas::api_admin_canales, GrupoRuta::Nucleo},
    {"POST", "/api/admin/canales", "api_admin_crear_canal", nucleo::rutas::api_admin_crear_canal, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/canales/<int:id_canal>", "api_admin_editar_canal", nucleo::rutas::api_admin_editar_canal, GrupoRuta::Nucleo},
    {"POST", "/api/admin/canales/orden", "api_admin_ordenar_canales", nucleo::rutas::api_admin_ordenar_canales, GrupoRuta::Nucleo},
    {"GET", "/api/admin/categorias-ingredientes", "api_listar_categorias_ingredientes", nucleo::rutas::api_listar_categorias_ingredientes, GrupoRuta::Nucleo},
    {"POST", "/api/admin/categorias-ingredientes", "api_crear_categoria_ingrediente", nucleo::rutas::api_crear_categoria_ingrediente, GrupoRuta::Nucleo},
    {"GET", "/api/admin/categorias-productos", "api_listar_categorias_productos", nucleo::rutas::api_listar_categorias_productos, GrupoRuta::Nucleo},
    {"POST", "/api/admin/categorias-productos", "api_crear_categoria_producto", nucleo::rutas::api_crear_categoria_producto, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/categorias-productos/orden", "api_fijar_orden_categorias", nucleo::rutas::api_fijar_orden_categorias, GrupoRuta::Nucleo},
    {"GET", "/api/admin/compras", "api_listar_compras", nucleo::rutas::api_listar_compras, GrupoRuta::Nucleo},
    {"POST", "/api/admin/compras", "api_registrar_compra", nucleo::rutas::api_registrar_compra, GrupoRuta::Nucleo},
    {"POST", "/api/admin/compras/interpretar", "api_interpretar_compra", nucleo::rutas::api_interpretar_compra, GrupoRuta::Nucleo},
    {"GET", "/api/admin/conteos", "api_conteos_bandeja", nucleo::rutas::api_conteos_bandeja, GrupoRuta::Nucleo},
    {"GET", "/api/admin/conteos/<int:id_sesion>", "api_conteo_detalle", nucleo::rutas::api_conteo_detalle, GrupoRuta::Nucleo},
    {"POST", "/api/admin/conteos/<int:id_sesion>/revision", "api_revisar_conteo", nucleo::rutas::api_revisar_conteo, GrupoRuta::Nucleo},
    {"GET", "/api/admin/cubo", "api_admin_cubo", nucleo::rutas::api_admin_cubo, GrupoRuta::Nucleo},
    {"POST", "/api/admin/discrepancia-stock", "api_discrepancia_stock", nucleo::rutas::api_discrepancia_stock, GrupoRuta::Nucleo},
    {"GET", "/api/admin/estaciones", "api_listar_estaciones", nucleo::rutas::api_listar_estaciones, GrupoRuta::Nucleo},
    {"POST", "/api/admin/estaciones", "api_crear_estacion", nucleo::rutas::api_crear_estacion, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/estaciones/<int:id_estacion>", "api_archivar_estacion", nucleo::rutas::api_archivar_estacion, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/estaciones/<int:id_estacion>", "api_renombrar_estacion", nucleo::rutas::api_renombrar_estacion, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/estaciones/<int:id_estacion>/impresora", "api_configurar_impresora_estacion", nucleo::rutas::api_configurar_impresora_estacion, GrupoRuta::Nucleo},
    {"POST", "/api/admin/estaciones/<int:id_estacion>/restaurar", "api_restaurar_estacion", nucleo::rutas::api_restaurar_estacion, GrupoRuta::Nucleo},
    {"POST", "/api/admin/estaciones/asignar", "api_asignar_estacion", nucleo::rutas::api_asignar_estacion, GrupoRuta::Nucleo},
    {"GET", "/api/admin/estaciones/sugerencias", "api_sugerir_estaciones", nucleo::rutas::api_sugerir_estaciones, GrupoRuta::Nucleo},
    {"GET", "/api/admin/etiquetas", "api_listar_etiquetas", nucleo::rutas::api_listar_etiquetas, GrupoRuta::Nucleo},
    {"POST", "/api/admin/etiquetas", "api_crear_etiqueta", nucleo::rutas::api_crear_etiqueta, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/etiquetas/<int:id_etiqueta>", "api_archivar_etiqueta", nucleo::rutas::api_archivar_etiqueta, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/etiquetas/<int:id_etiqueta>", "api_actualizar_etiqueta", nucleo::rutas::api_actualizar_etiqueta, GrupoRuta::Nucleo},
    {"POST", "/api/admin/etiquetas/<int:id_etiqueta>/restaurar", "api_restaurar_etiqueta", nucleo::rutas::api_restaurar_etiqueta, GrupoRuta::Nucleo},
    {"GET", "/api/admin/ingredientes", "api_listar_ingredientes", nucleo::rutas::api_listar_ingredientes, GrupoRuta::Nucleo},
    {"POST", "/api/admin/ingredientes", "api_crear_ingrediente", nucleo::rutas::api_crear_ingrediente, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/ingredientes/<int:id_ingrediente>", "api_archivar_ingrediente", nucleo::rutas::api_archivar_ingrediente, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/ingredientes/<int:id_ingrediente>", "api_actualizar_ingrediente", nucleo::rutas::api_actualizar_ingrediente, GrupoRuta::Nucleo},
    {"POST", "/api/admin/ingredientes/<int:id_ingrediente>/restaurar", "api_restaurar_ingrediente", nucleo::rutas::api_restaurar_ingrediente, GrupoRuta::Nucleo},
    {"GET", "/api/admin/ingredientes/resolver", "api_resolver_ingrediente", nucleo::rutas::api_resolver_ingrediente, GrupoRuta::Nucleo},
    {"POST", "/api/admin/inventario/<int:id_ingrediente>/ajuste", "api_ajuste_por_cantidad_nueva", nucleo::rutas::api_ajuste_por_cantidad_nueva, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/limpieza/mantener", "api_desmarcar_mantener", nucleo::rutas::api_desmarcar_mantener, GrupoRuta::Nucleo},
    {"POST", "/api/admin/limpieza/mantener", "api_marcar_mantener", nucleo::rutas::api_marcar_mantener, GrupoRuta::Nucleo},
    {"POST", "/api/admin/menu/interpretar", "api_interpretar_menu", nucleo::rutas::api_interpretar_menu, GrupoRuta::Nucleo},
    {"POST", "/api/admin/movimiento-manual", "api_movimiento_manual", nucleo::rutas::api_movimiento_manual, GrupoRuta::Nucleo},
    {"GET", "/api/admin/preparados", "api_listar_preparados", nucleo::rutas::api_listar_preparados, GrupoRuta::Nucleo},
    {"POST", "/api/admin/preparados", "api_crear_preparado", nucleo::rutas::api_crear_preparado, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/preparados/<int:id_preparado>", "api_archivar_preparado", nucleo::rutas::api_archivar_preparado, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/preparados/<int:id_preparado>", "api_actualizar_preparado", nucleo::rutas::api_actualizar_preparado, GrupoRuta::Nucleo},
    {"POST", "/api/admin/preparados/<int:id_preparado>/baja", "api_baja_preparado", nucleo::rutas::api_baja_preparado, GrupoRuta::Nucleo},
    {"GET", "/api/admin/preparados/<int:id_preparado>/costo", "api_costo_preparado", nucleo::rutas::api_costo_preparado, GrupoRuta::Nucleo},
    {"GET", "/api/admin/preparados/<int:id_preparado>/receta", "api_listar_receta_preparado", nucleo::rutas::api_listar_receta_preparado, GrupoRuta::Nucleo},
    {"POST", "/api/admin/preparados/<int:id_preparado>/receta", "api_agregar_linea_receta_preparado", nucleo::rutas::api_agregar_linea_receta_preparado, GrupoRuta::Nucleo},
    {"POST", "/api/admin/preparados/<int:id_preparado>/restaurar", "api_restaurar_preparado", nucleo::rutas::api_restaurar_preparado, GrupoRuta::Nucleo},
    {"GET", "/api/admin/productos", "api_listar_productos", nucleo::rutas::api_listar_productos, GrupoRuta::Nucleo},
    {"POST", "/api/admin/productos", "api_crear_producto", nucleo::rutas::api_crear_producto, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/productos/<int:id_producto>", "api_archivar_producto", nucleo::rutas::api_archivar_producto, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/<int:id_producto>", "api_editar_producto", nucleo::rutas::api_editar_producto, GrupoRuta::Nucleo},
    {"GET", "/api/admin/productos/<int:id_producto>/etiquetas", "api_etiquetas_producto", nucleo::rutas::api_etiquetas_producto, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/<int:id_producto>/etiquetas", "api_fijar_etiquetas", nucleo::rutas::api_fijar_etiquetas, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/productos/<int:id_producto>/foto", "api_quitar_foto_producto", nucleo::rutas::api_quitar_foto_producto, GrupoRuta::Nucleo},
    {"POST", "/api/admin/productos/<int:id_producto>/foto", "api_subir_foto_producto", nucleo::rutas::api_subir_foto_producto, GrupoRuta::Nucleo, nucleo::rutas::antes_de_subir_foto},
    {"POST", "/api/admin/productos/<int:id_producto>/foto/mini", "api_subir_miniatura_producto", nucleo::rutas::api_subir_miniatura_producto, GrupoRuta::Nucleo, nucleo::rutas::antes_de_subir_miniatura},
    {"GET", "/api/admin/productos/<int:id_producto>/precios-canal", "api_admin_precios_canal", nucleo::rutas::api_admin_precios_canal, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/<int:id_producto>/precios-canal/<int:id_canal>", "api_admin_fijar_precio_canal", nucleo::rutas::api_admin_fijar_precio_canal, GrupoRuta::Nucleo},
    {"GET", "/api/admin/productos/<int:id_producto>/receta", "api_listar_receta", nucleo::rutas::api_listar_receta, GrupoRuta::Nucleo},
    {"POST", "/api/admin/productos/<int:id_producto>/receta", "api_agregar_linea_receta", nucleo::rutas::api_agregar_linea_receta, GrupoRuta::Nucleo},
    {"POST", "/api/admin/productos/<int:id_producto>/restaurar", "api_restaurar_producto", nucleo::rutas::api_restaurar_producto, GrupoRuta::Nucleo},
    {"GET", "/api/admin/productos/<int:id_producto>/sugeridos", "api_sugeridos_producto", nucleo::rutas::api_sugeridos_producto, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/<int:id_producto>/sugeridos", "api_fijar_sugeridos", nucleo::rutas::api_fijar_sugeridos, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/<int:id_producto>/visible", "api_visible_producto", nucleo::rutas::api_visible_producto, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/productos/orden", "api_fijar_orden_productos", nucleo::rutas::api_fijar_orden_productos, GrupoRuta::Nucleo},
    {"POST", "/api/admin/productos/reventa", "api_crear_producto_de_reventa", nucleo::rutas::api_crear_producto_de_reventa, GrupoRuta::Nucleo},
    {"GET", "/api/admin/proveedores", "api_listar_proveedores", nucleo::rutas::api_listar_proveedores, GrupoRuta::Nucleo},
    {"POST", "/api/admin/proveedores", "api_crear_proveedor", nucleo::rutas::api_crear_proveedor, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/proveedores/<int:id_proveedor>", "api_archivar_proveedor", nucleo::rutas::api_archivar_proveedor, GrupoRuta::Nucleo},
    {"PUT", "/api/admin/proveedores/<int:id_proveedor>", "api_actualizar_proveedor", nucleo::rutas::api_actualizar_proveedor, GrupoRuta::Nucleo},
    {"POST", "/api/admin/proveedores/<int:id_proveedor>/restaurar", "api_restaurar_proveedor", nucleo::rutas::api_restaurar_proveedor, GrupoRuta::Nucleo},
    {"DELETE", "/api/admin/receta/<int:id_linea>", "api_quitar_linea_receta", nucleo::rutas::api_quitar_linea_receta, GrupoRuta::Nucleo},
    {"GET", "/api/admin/unidades-set", "api_listar_unidades_set", nucleo::rutas::api_listar_unidades_set, GrupoRuta::Nucleo},
    {"POST", "/api/cajero/productos/<int:id_producto>/reactivar", "api_reactivar_producto_agotado", nucleo::rutas::api_reactivar_producto_agotado, GrupoRuta::Nucleo},
    {"GET", "/api/canales", "api_canales", nucleo::rutas::api_canales, GrupoRuta::Nucleo},
    {"POST", "/api/conteo", "api_abrir_conteo", nucleo::rutas::api_abrir_conteo, GrupoRuta::Nucleo},
    {"POST", "/api/conteo/<int:id_sesion>/cerrar", "api_cerrar_conteo", nucleo::rutas::api_cerrar_conteo, GrupoRuta::Nucleo},
    {"POST", "/api/conteo/<int:id_sesion>/linea/<int:id_linea>", "api_registrar_linea_conteo", nucleo::rutas::api_registrar_linea_conteo, GrupoRuta::Nucleo},
    {"GET", "/api/conteo/<int:id_sesion>/lineas", "api_lineas_conteo", nucleo::rutas::api_lineas_conteo, GrupoRuta::Nucleo},
    {"GET", "/api/menu", "api_menu", nucleo::rutas::api_menu, GrupoRuta::Nucleo},
    {"GET", "/api/menu/personal", "api_menu_personal", nucleo::rutas::api_menu_personal, GrupoRuta::Nucleo},
    {"GET", "/api/mi-estacion", "api_mi_estacion", api_mi_estacion, GrupoRuta::Nucleo},
    {"GET", "/api/productos/<int:id_producto>/foto", "api_ver_foto_producto", nucleo::rutas::api_ver_foto_producto, GrupoRuta::Nucleo},
    {"GET", "/api/productos/<int:id_producto>/foto/mini", "api_ver_miniatura_producto", nucleo::rutas::api_ver_miniatura_producto, GrupoRuta::Nucleo},
    {"GET", "/api/reposicion", "api_reposicion", nucleo::rutas::api_reposicion, GrupoRuta::Nucleo},
    {"GET", "/api/stock-bajo", "api_stock_bajo", nucleo::rutas::api_stock_bajo, GrupoRuta::Nucleo},
    // The second half: cash desk, the test print, invoicing and the recovery actions.
    {"GET", "/api/admin/backup/descargar", "api_admin_backup_descargar", caja::rutas::api_admin_backup_descargar, GrupoRuta::Caja},
    {"POST", "/api/admin/backup/restaurar", "api_admin_backup_restaurar", sin_manejador, GrupoRuta::Caja},
    {"GET", "/api/admin/categorias-gastos", "api_listar_categorias_gastos", caja::rutas::api_listar_categorias_gastos, GrupoRuta::Caja},
    {"POST", "/api/admin/categorias-gastos", "api_crear_categoria_gasto", caja::rutas::api_crear_categoria_gasto, GrupoRuta::Caja},
    {"GET", "/api/admin/cierres", "api_admin_cierres", caja::rutas::api_admin_cierres, GrupoRuta::Caja},
    {"GET", "/api/admin/costo-real", "api_admin_costo_real", caja::rutas::api_admin_costo_real, GrupoRuta::Caja},
    {"GET", "/api/admin/cuentas", "api_listar_cuentas", caja::rutas::api_listar_cuentas, GrupoRuta::Caja},
    {"POST", "/api/admin/cuentas", "api_crear_cuenta", caja::rutas::api_crear_cuenta, GrupoRuta::Caja},
    {"PUT", "/api/admin/cuentas/<int:id_cuenta>", "api_editar_cuenta", caja::rutas::api_editar_cuenta, GrupoRuta::Caja},
    {"GET", "/api/admin/datos", "api_admin_datos", caja::rutas::api_admin_datos, GrupoRuta::Caja},
    {"GET", "/api/admin/estado-resultados", "api_admin_estado_resultados", caja::rutas::api_admin_estado_resultados, GrupoRuta::Caja},
    {"GET", "/api/admin/gastos", "api_listar_gastos", caja::rutas::api_listar_gastos, GrupoRuta::Caja},
    {"POST", "/api/admin/gastos", "api_registrar_gasto", caja::rutas::api_registrar_gasto, GrupoRuta::Caja},
    {"PUT", "/api/admin/gastos/caja/<int:id_movimiento>/categoria", "api_recategorizar_gasto_de_caja", caja::rutas::api_recategorizar_gasto_de_caja, GrupoRuta::Caja},
    {"GET", "/api/admin/impresora-caja", "api_impresora_caja_get", caja::rutas::api_impresora_caja_get, GrupoRuta::Caja},
    {"PUT", "/api/admin/impresora-caja", "api_impresora_caja_put", caja::rutas::api_impresora_caja_put, GrupoRuta::Caja},
    {"POST", "/api/admin/impresora/prueba", "api_imprimir_prueba", sin_manejador, GrupoRuta::Impresion},
    {"GET", "/api/admin/qr/estado", "api_admin_qr_estado", sin_manejador, GrupoRuta::Caja},
    {"POST", "/api/admin/qr/svg", "api_admin_qr_svg", sin_manejador, GrupoRuta::Caja},
    {"GET", "/api/admin/resumen", "api_admin_resumen", caja::rutas::api_admin_resumen, GrupoRuta::Caja},
    {"GET", "/api/admin/ventas-por-dia", "api_admin_ventas_dia", caja::rutas::api_admin_ventas_dia, GrupoRuta::Caja},
    {"GET", "/api/backup/estado", "api_backup_estado", caja::rutas::api_backup_estado, GrupoRuta::Caja},
    {"GET", "/api/cajero/avisos-agotado", "api_avisos_agotado", caja::rutas::api_avisos_agotado, GrupoRuta::Caja},
    {"GET", "/api/cajero/buscar", "api_cajero_buscar", caja::rutas::api_cajero_buscar, GrupoRuta::Caja},
    {"GET", "/api/cajero/cancelaciones-pendientes", "api_cancelaciones_globales", caja::rutas::api_cancelaciones_globales, GrupoRuta::Caja},
    {"GET", "/api/cajero/cuentas", "api_cajero_cuentas", caja::rutas::api_cajero_cuentas, GrupoRuta::Caja},
    {"GET", "/api/cajero/listas-para-cobrar", "api_listas_para_cobrar", caja::rutas::api_listas_para_cobrar, GrupoRuta::Caja},
    {"GET", "/api/cajero/mesas", "api_cajero_mesas", caja::rutas::api_cajero_mesas, GrupoRuta::Caja},
    {"GET", "/api/cajero/reintegros-pendientes", "api_reintegros_pendientes", caja::rutas::api_reintegros_pendientes, GrupoRuta::Caja},
    {"GET", "/api/cajero/solicitudes-cancelacion", "api_solicitudes_cancelacion", caja::rutas::api_solicitudes_cancelacion, GrupoRuta::Caja},
    {"GET", "/api/cocina/comandas", "api_cocina_comandas", caja::rutas::api_cocina_comandas, GrupoRuta::Caja},
    {"GET", "/api/config", "api_config_get", caja::rutas::api_config_get, GrupoRuta::Caja},
    {"POST", "/api/config", "api_config_set", caja::rutas::api_config_set, GrupoRuta::Caja},
    {"GET", "/api/cuenta/<int:numero>", "cuenta_por_numero", caja::rutas::cuenta_por_numero, GrupoRuta::Caja},
    {"POST", "/api/cuenta/abrir", "api_abrir_cuenta_sin_mesa", caja::rutas::api_abrir_cuenta_sin_mesa, GrupoRuta::Caja},
    {"GET", "/api/enlace-comunidad", "api_enlace_comunidad_get", caja::rutas::api_enlace_comunidad_get, GrupoRuta::Caja},
    {"PUT", "/api/enlace-comunidad", "api_enlace_comunidad_set", caja::rutas::api_enlace_comunidad_set, GrupoRuta::Caja},
    {"POST", "/api/facturacion/emisor", "api_facturacion_emisor", sin_manejador, GrupoRuta::Facturacion},
    {"GET", "/api/facturacion/instalacion", "api_facturacion_instalacion", sin_manejador, GrupoRuta::Facturacion},
    {"POST", "/api/facturacion/instalacion/confirmar", "api_facturacion_instalacion_confirmar", sin_manejador, GrupoRuta::Facturacion},
    {"POST", "/api/facturacion/numeracion/confirmar-nueva", "api_facturacion_numeracion_confirmar_nueva", sin_manejador, GrupoRuta::Facturacion},
    {"GET", "/api/facturacion/sin-conciliar", "api_facturacion_sin_conciliar", sin_manejador, GrupoRuta::Facturacion},
    {"GET", "/api/impresion/avisos", "api_impresion_avisos", caja::rutas::api_impresion_avisos, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/agotado", "api_marcar_agotado", caja::rutas::api_marcar_agotado, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/agotado/deshacer", "api_deshacer_aviso_agotado", caja::rutas::api_deshacer_aviso_agotado, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/apurar", "api_apurar_linea", caja::rutas::api_apurar_linea, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/cancelacion-vista", "api_marcar_cancelacion_vista", caja::rutas::api_marcar_cancelacion_vista, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/cancelar", "cancelar", caja::rutas::cancelar, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/descuento", "api_aplicar_descuento", caja::rutas::api_aplicar_descuento, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/descuento/eliminar", "api_eliminar_descuento", caja::rutas::api_eliminar_descuento, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/estado", "api_cambiar_estado_linea", caja::rutas::api_cambiar_estado_linea, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/no-reintegro", "api_no_reintegrar_item", caja::rutas::api_no_reintegrar_item, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/proponer-cancelacion", "proponer_cancelacion", caja::rutas::proponer_cancelacion, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/reconciliar", "reconciliar", caja::rutas::reconciliar, GrupoRuta::Caja},
    {"GET", "/api/linea/<int:id_detalle>/reintegro", "api_estado_reintegro", caja::rutas::api_estado_reintegro, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/reintegro", "api_reintegrar_item", caja::rutas::api_reintegrar_item, GrupoRuta::Caja},
    {"POST", "/api/linea/<int:id_detalle>/sugerencia-cancelacion", "api_corregir_sugerencia_cancelacion", caja::rutas::api_corregir_sugerencia_cancelacion, GrupoRuta::Caja},
    {"POST", "/api/llamado/<int:id_llamado>/atendido", "api_llamado_atendido", caja::rutas::api_llamado_atendido, GrupoRuta::Caja},
    {"GET", "/api/mesa/<mesa>", "estado_mesa", caja::rutas::estado_mesa, GrupoRuta::Caja},
    {"POST", "/api/mesa/<mesa>/abrir", "abrir_mesa", caja::rutas::abrir_mesa, GrupoRuta::Caja},
    {"GET", "/api/mi-cuenta", "mi_cuenta", caja::rutas::mi_cuenta, GrupoRuta::Caja},
    {"GET", "/api/mozo/buscar", "api_mozo_buscar", caja::rutas::api_mozo_buscar, GrupoRuta::Caja},
    {"POST", "/api/mozo/deshacer", "api_mozo_deshacer", caja::rutas::api_mozo_deshacer, GrupoRuta::Caja},
    {"GET", "/api/mozo/llamados", "api_mozo_llamados", caja::rutas::api_mozo_llamados, GrupoRuta::Caja},
    {"GET", "/api/mozo/mesas", "api_mozo_mesas", caja::rutas::api_mozo_mesas, GrupoRuta::Caja},
    {"GET", "/api/mozo/platos-listos", "api_mozo_platos_listos", caja::rutas::api_mozo_platos_listos, GrupoRuta::Caja},
    {"GET", "/api/mozo/ultima-accion", "api_mozo_ultima_accion", caja::rutas::api_mozo_ultima_accion, GrupoRuta::Caja},
    {"POST", "/api/plato-listo/<int:id_plato>/entregado", "api_plato_entregado", caja::rutas::api_plato_entregado, GrupoRuta::Caja},
    {"POST", "/api/reintegro/<int:id_reintegro>/resolver", "api_resolver_reintegro", caja::rutas::api_resolver_reintegro, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/canal", "api_cambiar_canal", caja::rutas::api_cambiar_canal, GrupoRuta::Caja},
    {"GET", "/api/sesion/<int:id_sesion>/cancelaciones", "cancelaciones", caja::rutas::cancelaciones, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/cobrar", "cobrar", caja::rutas::cobrar, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/comensal", "add_comensal", caja::rutas::add_comensal, GrupoRuta::Caja},
    {"GET", "/api/sesion/<int:id_sesion>/cuenta", "cuenta", caja::rutas::cuenta, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/imprimir-cuenta", "api_imprimir_cuenta", caja::rutas::api_imprimir_cuenta, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/llamar", "api_sesion_llamar", caja::rutas::api_sesion_llamar, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/pedido", "nuevo_pedido", caja::rutas::nuevo_pedido, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/reasignar", "api_reasignar_mesa", caja::rutas::api_reasignar_mesa, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/receptor", "api_sesion_receptor", caja::rutas::api_sesion_receptor, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/soltar", "api_soltar_mesa", caja::rutas::api_soltar_mesa, GrupoRuta::Caja},
    {"POST", "/api/sesion/<int:id_sesion>/tomar", "api_tomar_mesa", caja::rutas::api_tomar_mesa, GrupoRuta::Caja},
    {"GET", "/api/sesion/actual", "sesion_actual", caja::rutas::sesion_actual, GrupoRuta::Caja},
    {"POST", "/api/solicitud-cancelacion/<int:id_solicitud>/resolver", "api_resolver_solicitud_cancelacion", caja::rutas::api_resolver_solicitud_cancelacion, GrupoRuta::Caja},
    {"GET", "/api/turno", "api_turno_estado", caja::rutas::api_turno_estado, GrupoRuta::Caja},
    {"GET", "/api/turno/<int:id_turno>/cierre", "api_turno_cierre", caja::rutas::api_turno_cierre, GrupoRuta::Caja},
    {"POST", "/api/turno/abrir", "api_turno_abrir", caja::rutas::api_turno_abrir, GrupoRuta::Caja},
    {"POST", "/api/turno/cerrar", "api_turno_cerrar", caja::rutas::api_turno_cerrar, GrupoRuta::Caja},
    {"GET", "/api/turno/movimientos", "api_turno_movimientos", caja::rutas::api_turno_movimientos, GrupoRuta::Caja},
    {"POST", "/api/turno/movimientos", "api_turno_movimiento", caja::rutas::api_turno_movimiento, GrupoRuta::Caja},
    {"GET", "/cuenta/<int:numero>", "vista_cuenta_cliente", caja::rutas::vista_cuenta_cliente, GrupoRuta::Caja},
    {"GET", "/mesa/<mesa>", "vista_mesa", caja::rutas::vista_mesa, GrupoRuta::Caja},
    {"POST", "/recuperacion/restaurar", "accion_restaurar_copia", sin_manejador, GrupoRuta::Recuperacion},
    {"POST", "/recuperacion/restaurar-y-volver", "accion_restaurar_y_volver", sin_manejador, GrupoRuta::Recuperacion},
    {"POST", "/recuperacion/volver-a-actualizar", "accion_volver_a_actualizar", sin_manejador, GrupoRuta::Recuperacion},
};
// Stops the build unless the table has exactly 188 rows, so a row lost or doubled while editing
// shows up at compile time and not as a path nobody answers. A new route here takes a new row and
// 189 on this line. The check sees the length and nothing else: taking one row out and putting
// another in still gives 188, and so does writing one route twice in place of another. Method,
// pattern and handler therefore need to be compared by eye when rows are moved. std::size reads
// the array's type, so nothing is left to do at run time.
static_assert(std::size(kPrincipales) == 188);

// The nine rows share both the handler value, sin_manejador, and the group Gestion, so neither
// field tells one route from another; the method, the pattern and the endpoint name do. In the
// probar-celular rows the method matters: POST /api/admin/probar-celular/reparar is a fixed path,
// but a GET of that same path fits the <nonce> row, with "reparar" as the nonce. The row ending in
// /explicacion has one segment more than the plain <nonce> row, so the two do not compete as long
// as a placeholder stops at a slash. A new fixed GET path at that level would compete with
// <nonce>.
constexpr RutaRegistrada kGestion[] = {
    {"POST", "/api/sugerencias", "api_registrar_sugerencia", sin_manejador, GrupoRuta::Gestion},
    {"GET", "/api/admin/sugerencias", "api_listar_sugerencias", sin_manejador, GrupoRuta::Gestion},
    {"POST", "/api/admin/sugerencias/<int:id_sugerencia>/estado", "api_marcar_sugerencia", sin_manejador, GrupoRuta::Gestion},
    {"GET", "/api/admin/puesta-en-marcha", "api_puesta_en_marcha", sin_manejador, GrupoRuta::Gestion},
    {"POST", "/api/admin/probar-celular", "api_probar_celular_nueva", sin_manejador, GrupoRuta::Gestion},
    {"GET", "/api/admin/probar-celular/<nonce>", "api_probar_celular_estado", sin_manejador, GrupoRuta::Gestion},
    {"GET", "/api/admin/probar-celular/<nonce>/explicacion", "api_probar_celular_explicacion", sin_manejador, GrupoRuta::Gestion},
    {"POST", "/api/admin/probar-celular/reparar", "api_probar_celular_reparar", sin_manejador, GrupoRuta::Gestion},
    {"GET", "/api/admin/metricas-respuesta/descargar", "api_admin_metricas_respuesta_descargar", sin_manejador, GrupoRuta::Gestion},
};
// Keeps this table at nine rows, counted apart from the others. Moving a route between tables
// therefore trips two checks: one taken from kPrincipales and put here gives 187 and 10, and both
// numbers have to change in the same edit, while the sum over the four tables stays at 221. Such a
// move is more than tidying, because it also changes which of the named views below shows the
// route and its position in TABLAS_DE_RUTAS. The group written in the row does not follow the move
// by itself, since nothing here ties a group to a table.
static_assert(std::size(kGestion) == 9);

// Each row names a function of servidor::gestion, written gestion:: because this namespace lies
// inside servidor, and has the group Analisis. The start of a path does not tell the table: GET
// /api/admin/ingredientes/incompletos is here, but GET /api/admin/ingredientes/resolver is in
// kPrincipales, and GET /api/admin/reposicion here is a separate route from GET /api/reposicion
// there. With an invented key abc, /api/admin/metricas/abc fits the <clave> row and
// /api/admin/metricas/abc/csv the one after it. The path /api/admin/metricas-respuesta/descargar
// of kGestion fits neither, since its segment is not "metricas".
constexpr RutaRegistrada kAnalisis[] = {
    {"GET", "/api/admin/compras-periodo", "api_admin_compras_periodo", gestion::api_admin_compras_periodo, GrupoRuta::Analisis},
    {"GET", "/api/admin/ingredientes/<int:id_ingrediente>/propuestas", "api_propuestas_ingrediente", gestion::api_propuestas_ingrediente, GrupoRuta::Analisis},
    {"GET", "/api/admin/reposicion", "api_admin_reposicion", gestion::api_admin_reposicion, GrupoRuta::Analisis},
    {"POST", "/api/admin/reposicion/mensaje", "api_admin_reposicion_mensaje", gestion::api_admin_reposicion_mensaje, GrupoRuta::Analisis},
    {"GET", "/api/admin/bandeja", "api_admin_bandeja", gestion::api_admin_bandeja, GrupoRuta::Analisis},
    {"GET", "/api/admin/motivos", "api_admin_motivos", gestion::api_admin_motivos, GrupoRuta::Analisis},
    {"GET", "/api/admin/limpieza/sugerencias", "api_sugerencias_limpieza", gestion::api_sugerencias_limpieza, GrupoRuta::Analisis},
    {"GET", "/api/admin/ingredientes/incompletos", "api_ingredientes_incompletos", gestion::api_ingredientes_incompletos, GrupoRuta::Analisis},
    {"GET", "/api/admin/margenes-sospechosos", "api_margenes_sospechosos", gestion::api_margenes_sospechosos, GrupoRuta::Analisis},
    {"GET", "/api/admin/reporte-descuentos", "api_reporte_descuentos", gestion::api_reporte_descuentos, GrupoRuta::Analisis},
    {"GET", "/api/admin/reporte-anulaciones", "api_reporte_anulaciones", gestion::api_reporte_anulaciones, GrupoRuta::Analisis},
    {"GET", "/api/admin/metricas/<clave>", "api_admin_metrica", gestion::api_admin_metrica, GrupoRuta::Analisis},
    {"GET", "/api/admin/metricas/<clave>/csv", "api_admin_metrica_csv", gestion::api_admin_metrica_csv, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/resumen", "api_comparacion_resumen", gestion::api_comparacion_resumen, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/ganancia", "api_comparacion_ganancia", gestion::api_comparacion_ganancia, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/impacto", "api_comparacion_impacto", gestion::api_comparacion_impacto, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/plato", "api_comparacion_plato", gestion::api_comparacion_plato, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/corte/<clave>", "api_comparacion_corte", gestion::api_comparacion_corte, GrupoRuta::Analisis},
    {"GET", "/api/admin/menu/margen-en-baja", "api_menu_margen_en_baja", gestion::api_menu_margen_en_baja, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/costo-ingrediente", "api_comparacion_costo_ingrediente", gestion::api_comparacion_costo_ingrediente, GrupoRuta::Analisis},
    {"GET", "/api/admin/comparacion/exportar", "api_comparacion_exportar", gestion::api_comparacion_exportar, GrupoRuta::Analisis},
};
// Expects 21 rows. One check per table tells more than a single check on the total of 221 would: a
// row dropped here and one added to kGestion give 188 + 10 + 20 + 3, which is 221 again, yet both
// tables fail their own check. The failing line also points at the table that changed. When it
// fails, first make sure the change to the rows was meant, and only then write the new count;
// changing the number first would hide a row deleted by mistake.
static_assert(std::size(kAnalisis) == 21);

// The three rows have handlers in caja::rutas and the group Impresion, but they are not the whole
// of that group: POST /api/admin/impresora/prueba carries it too and sits in kPrincipales with
// sin_manejador. Code that picks routes by this group has to walk all the tables to find the four.
// The path is no better guide, as GET /api/impresion/avisos is in kPrincipales under the group
// Caja. The two <int:id_trabajo> patterns differ in their last segment, so for job 7 the path
// /api/impresion/7/ya-salio fits the second row and not the first.
constexpr RutaRegistrada kImpresion[] = {
    {"POST", "/api/impresion/<int:id_trabajo>/reimprimir", "api_impresion_reimprimir", caja::rutas::api_impresion_reimprimir, GrupoRuta::Impresion},
    {"POST", "/api/impresion/<int:id_trabajo>/ya-salio", "api_impresion_ya_salio", caja::rutas::api_impresion_ya_salio, GrupoRuta::Impresion},
    {"GET", "/api/admin/impresoras-windows", "api_impresoras_windows", caja::rutas::api_impresoras_windows, GrupoRuta::Impresion},
};
// Keeps this table at three rows. The number is a check and not a source: the spans below take
// their length from the arrays themselves, so a wrong number here stops the build but can never
// make a view too long or too short. The rows lead and the number follows. These checks have to
// stay in this file, after the arrays they measure, because the arrays are in an unnamed namespace
// and have no name outside it; other code can ask for a length only through the size of a span.
static_assert(std::size(kImpresion) == 3);

}  // namespace

// The span copies no rows; it holds the address of the first and the count, 188. It stays valid
// for the whole run because the array has static storage, and nobody has to free anything. Both
// the span and its element type are const, so a reader can neither point it elsewhere nor change a
// row through it. Its value is a constant expression, so it is set before any start-up code runs,
// and a static object in another file may read it from its constructor without depending on the
// order in which files are initialized.
const std::span<const RutaRegistrada> RUTAS_PRINCIPALES{kPrincipales};
// These nine rows are not the only ones with sin_manejador. RUTAS_PRINCIPALES has twelve more: the
// backup restore, the test print, the two QR routes, the five of Facturacion and the three of
// Recuperacion, which makes 21 of the 221 routes. Whether a route has a function of its own must
// therefore be asked row by row, not table by table. The group needs the same care: here it is
// Gestion throughout, while the first view mixes Nucleo, Caja, Impresion, Facturacion and
// Recuperacion. GET /api/admin/qr/estado, for one, is a Caja row whose handler field does not name
// api_admin_qr_estado.
const std::span<const RutaRegistrada> RUTAS_GESTION{kGestion};
// A const object at namespace scope belongs to its own file unless an extern declaration of it was
// seen earlier. Use of this name, or of the other public ones here, from another file thus depends
// on such a declaration coming before this definition, which is why the file's own header must
// stay included above. Without it this line would still compile, and the trouble would show only
// when the program is linked. The type has to agree with that declaration as well, so a change to
// the element type or to const is made in both places.
const std::span<const RutaRegistrada> RUTAS_ANALISIS{kAnalisis};
// The four views have the same type though their lengths are 188, 9, 21 and 3, because the length
// is a value in the span and not part of its type. One function taking std::span<const
// RutaRegistrada> can therefore serve any of them, and they fit together in the array below. This
// view and the last entry of that array look at the same rows, so a row has the same address
// through either one. Code that walked the named views and then TABLAS_DE_RUTAS would meet each
// route twice.
const std::span<const RutaRegistrada> RUTAS_IMPRESION{kImpresion};

// The four tables together, for code that needs every route. Counted straight through, their rows
// take positions 0 to 187, 188 to 196, 197 to 217 and 218 to 220, so the first row of kAnalisis,
// GET /api/admin/compras-periodo, comes at 188 + 9 = 197. Reordering the entries shifts those
// positions. The bound is written out: a fifth entry does not compile until the 4 is raised, but
// with one entry removed and the 4 kept, the last slot would silently be an empty span. A new
// table also needs its own array, size check and named view above.
const std::span<const RutaRegistrada> TABLAS_DE_RUTAS[4] = {
    std::span<const RutaRegistrada>{kPrincipales},
    std::span<const RutaRegistrada>{kGestion},
    std::span<const RutaRegistrada>{kAnalisis},
    std::span<const RutaRegistrada>{kImpresion},
};

}  // namespace servidor::despacho_nucleo
