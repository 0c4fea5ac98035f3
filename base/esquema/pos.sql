-- The business database pos.db, schema version 115.
--
-- This file is the one source of the built-in contract: at build time
-- tools/contrato runs it in a scratch database and writes what came out
-- (sqlite_master in rowid order, the seed rows, the counters and the pragmas)
-- as the document the new-database builder reads. The objects stand in the
-- order in which the databases in the field came to have them, so that a new
-- database lists its objects exactly like one that went through every
-- version; keep that order when adding anything.
--
-- Comments go between statements only: SQLite keeps the text of each CREATE
-- statement as written, and the contract carries it.

PRAGMA page_size = 4096;
PRAGMA auto_vacuum = 0;
PRAGMA encoding = 'UTF-8';
PRAGMA journal_mode = wal;

CREATE TABLE categorias_productos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE,
    descripcion TEXT,
    id_padre INTEGER REFERENCES categorias_productos(id),
    orden INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE categorias_ingredientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE
);

CREATE TABLE proveedores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE,
    contacto TEXT,
    telefono TEXT,
    activo INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE categorias_gastos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE,
    tipo TEXT NOT NULL CHECK (tipo IN ('fijo','variable')),
    descripcion TEXT
);

CREATE TABLE schema_version (
    version INTEGER PRIMARY KEY,
    descripcion TEXT NOT NULL,
    fecha_aplicada DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE configuracion_contribuyente (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    ruc_emisor TEXT NOT NULL,
    razon_social TEXT NOT NULL,
    nombre_fantasia TEXT,
    timbrado_numero TEXT,
    timbrado_fecha_inicio TEXT,
    timbrado_fecha_fin TEXT,
    tipo_contribuyente INTEGER,
    tipo_regimen INTEGER,
    establecimiento_codigo TEXT DEFAULT '001',
    punto_expedicion TEXT DEFAULT '001',
    actividad_economica_codigo TEXT,
    actividad_economica_descripcion TEXT,
    direccion TEXT,
    ciudad TEXT,
    departamento TEXT,
    telefono TEXT,
    email TEXT
);

CREATE TABLE clientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo_documento TEXT NOT NULL CHECK (tipo_documento IN ('ruc','ci','pasaporte','consumidor_final')),
    numero_documento TEXT,
    nombre_razon_social TEXT NOT NULL,
    direccion TEXT,
    email TEXT,
    telefono TEXT,
    creado_en DATETIME DEFAULT CURRENT_TIMESTAMP,
    nombre_fantasia TEXT,
    es_proveedor_estado INTEGER NOT NULL DEFAULT 0,
    documento_tipo_set INTEGER,
    tipo_contribuyente INTEGER,
    numero_casa TEXT DEFAULT '0',
    pais TEXT NOT NULL DEFAULT 'PRY',
    id_ciudad INTEGER REFERENCES ciudades(codigo)
);

CREATE INDEX idx_clientes_doc ON clientes(numero_documento);

CREATE TABLE sugerencias_usuarios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    texto TEXT NOT NULL,
    contexto TEXT,
    fecha DATETIME DEFAULT CURRENT_TIMESTAMP,
    estado TEXT NOT NULL DEFAULT 'nueva' CHECK (estado IN ('nueva','vista','implementada','descartada')),
    respuesta TEXT
);

CREATE INDEX idx_sugerencias_estado ON sugerencias_usuarios(estado);

CREATE INDEX idx_sugerencias_fecha ON sugerencias_usuarios(fecha);

CREATE TABLE preparados (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    nombre_normalizado TEXT NOT NULL UNIQUE,
    unidad_medida TEXT NOT NULL CHECK (unidad_medida IN ('kg','g','litro','ml','unidad')),
    activo INTEGER NOT NULL DEFAULT 1,
    fecha_actualizacion DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_preparados_normalizado ON preparados(nombre_normalizado);

CREATE TABLE comensales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_sesion INTEGER NOT NULL REFERENCES sesiones_mesa(id) ON DELETE CASCADE,
    etiqueta TEXT NOT NULL,
    fecha_creacion DATETIME DEFAULT CURRENT_TIMESTAMP,
    ruc_solicitado TEXT,
    razon_social_solicitada TEXT,
    token TEXT,
    etiqueta_generada INTEGER NOT NULL DEFAULT 0 CHECK (etiqueta_generada IN (0, 1)),
    numero_cuenta INTEGER,
    id_turno_numero INTEGER REFERENCES turnos_caja(id)
);

CREATE TABLE pedidos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_sesion INTEGER NOT NULL REFERENCES sesiones_mesa(id) ON DELETE CASCADE,
    fecha_pedido DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    estado TEXT NOT NULL DEFAULT 'en_cocina' CHECK (estado IN ('en_cocina','servido','cancelado')),
    nota TEXT,
    idempotency_key TEXT
);

CREATE INDEX idx_comensales_sesion ON comensales(id_sesion);

CREATE INDEX idx_pedidos_sesion ON pedidos(id_sesion);

CREATE TABLE sesiones_usuario (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_usuario INTEGER NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
    token TEXT NOT NULL UNIQUE,
    fecha_creacion DATETIME DEFAULT CURRENT_TIMESTAMP,
    fecha_expiracion DATETIME NOT NULL,
    id_estacion_elegida INTEGER REFERENCES estaciones(id),
    rol_elegido TEXT
);

CREATE INDEX idx_sesiones_usuario_token ON sesiones_usuario(token);

CREATE TABLE configuracion_local (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    nombre_local TEXT,
    taxa_servicio_porcentaje REAL NOT NULL DEFAULT 0.0 CHECK (taxa_servicio_porcentaje >= 0 AND taxa_servicio_porcentaje <= 1),
    moneda TEXT NOT NULL DEFAULT 'PYG',
    backup_dir TEXT,
    backup_disparadores TEXT NOT NULL DEFAULT 'inicio,cierre_caja',
    backup_cifrado INTEGER NOT NULL DEFAULT 0,
    descuento_en_caja INTEGER NOT NULL DEFAULT 0,
    descuento_motivo_obligatorio INTEGER NOT NULL DEFAULT 0,
    aviso_bajo_costo INTEGER NOT NULL DEFAULT 1,
    origen_cliente TEXT,
    minutos_mesa_vacia INTEGER NOT NULL DEFAULT 45,
    minutos_llamado_sin_objeto INTEGER NOT NULL DEFAULT 10,
    mesas_del_local TEXT,
    propina_activa INTEGER NOT NULL DEFAULT 0 CHECK (propina_activa IN (0, 1)),
    cajero_ve_cierre INTEGER NOT NULL DEFAULT 1 CHECK (cajero_ve_cierre IN (0, 1)),
    impresora_caja_nombre TEXT,
    impresora_caja_ip TEXT,
    impresora_caja_puerto INTEGER,
    gerencia_ve_costos INTEGER NOT NULL DEFAULT 0 CHECK (gerencia_ve_costos IN (0, 1)),
    ruido_ventanas INTEGER NOT NULL DEFAULT 8 CHECK (ruido_ventanas BETWEEN 4 AND 52),
    ruido_factor REAL NOT NULL DEFAULT 2 CHECK (ruido_factor > 0 AND ruido_factor <= 10),
    gerencia_puede_modificar INTEGER NOT NULL DEFAULT 0 CHECK (gerencia_puede_modificar IN (0, 1)),
    enlace_comunidad TEXT DEFAULT 'https://comunidad.velmora.example/',
    modalidad_atencion TEXT CHECK (modalidad_atencion IS NULL OR modalidad_atencion IN ('mostrador', 'mesa')),
    impresora_caja_tipo TEXT NOT NULL DEFAULT 'red' CHECK (impresora_caja_tipo IN ('red', 'usb')),
    impresora_caja_windows TEXT,
    impresora_caja_ancho_mm INTEGER NOT NULL DEFAULT 80 CHECK (typeof(impresora_caja_ancho_mm) = 'integer' AND impresora_caja_ancho_mm IN (58, 80)),
    impresora_caja_mac TEXT,
    impresora_caja_sin_tildes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(impresora_caja_sin_tildes) = 'integer' AND impresora_caja_sin_tildes IN (0, 1))
);

CREATE TABLE linea_base_anomalia (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    senal TEXT NOT NULL,
    id_entidad INTEGER NOT NULL,
    contexto TEXT NOT NULL DEFAULT '',
    ewma_media REAL NOT NULL DEFAULT 0.0,
    ewma_var REAL NOT NULL DEFAULT 0.0,
    n_obs INTEGER NOT NULL DEFAULT 0,
    actualizado DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (senal, id_entidad, contexto)
);

CREATE TABLE alertas_anomalia (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    senal TEXT NOT NULL,
    id_entidad INTEGER NOT NULL,
    contexto TEXT NOT NULL DEFAULT '',
    esperado REAL NOT NULL,
    real REAL NOT NULL,
    residual REAL NOT NULL,
    z REAL NOT NULL,
    monto_gs REAL NOT NULL DEFAULT 0.0,
    estado TEXT NOT NULL DEFAULT 'nueva' CHECK (estado IN ('nueva','legitima','confirmada','descartada')),
    detalle TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_alertas_estado ON alertas_anomalia(estado);

CREATE INDEX idx_alertas_entidad ON alertas_anomalia(senal, id_entidad);

CREATE TABLE modelo_version (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    version INTEGER NOT NULL,
    hiperparams TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_cat_padre ON categorias_productos(id_padre);

CREATE TABLE etiquetas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    clave TEXT NOT NULL UNIQUE,
    label TEXT NOT NULL,
    icono TEXT,
    color TEXT,
    activo INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE producto_etiquetas (
    id_producto INTEGER NOT NULL REFERENCES productos(id) ON DELETE CASCADE,
    id_etiqueta INTEGER NOT NULL REFERENCES etiquetas(id) ON DELETE CASCADE,
    PRIMARY KEY (id_producto, id_etiqueta)
);

CREATE TABLE sugeridos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_producto INTEGER NOT NULL REFERENCES productos(id) ON DELETE CASCADE,
    id_producto_sugerido INTEGER NOT NULL REFERENCES productos(id) ON DELETE CASCADE,
    orden INTEGER NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1,
    UNIQUE (id_producto, id_producto_sugerido),
    CHECK (id_producto <> id_producto_sugerido)
);

CREATE INDEX idx_sugeridos_producto ON sugeridos(id_producto);

CREATE TABLE _i3_map (
    id_mesero INTEGER PRIMARY KEY,
    id_usuario INTEGER NOT NULL,
    usuario_creado INTEGER NOT NULL DEFAULT 0,
    mesero_nombre TEXT NOT NULL,
    mesero_activo INTEGER NOT NULL
);

CREATE TABLE sesiones_mesa (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mesa TEXT NOT NULL,
    estado TEXT NOT NULL DEFAULT 'abierta' CHECK (estado IN ('abierta','cerrada')),
    fecha_apertura DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_cierre DATETIME,
    nota TEXT,
    numero_cuenta INTEGER,
    id_turno_caja INTEGER REFERENCES turnos_caja(id),
    tipo TEXT NOT NULL DEFAULT 'mesa' CHECK (tipo IN ('mesa','llevar')),
    id_usuario INTEGER REFERENCES usuarios(id),
    id_canal INTEGER NOT NULL DEFAULT 1
);

CREATE INDEX idx_sesiones_numero ON sesiones_mesa(id_turno_caja, numero_cuenta);

CREATE INDEX idx_sesiones_usuario ON sesiones_mesa(id_usuario);

CREATE TABLE paises (
    codigo TEXT PRIMARY KEY,
    nombre TEXT NOT NULL
);

CREATE TABLE unidades_medida_set (
    codigo INTEGER PRIMARY KEY,
    representante TEXT,
    descripcion TEXT NOT NULL
);

CREATE TABLE departamentos (
    codigo INTEGER PRIMARY KEY,
    nombre TEXT NOT NULL
);

CREATE TABLE distritos (
    codigo INTEGER PRIMARY KEY,
    codigo_departamento INTEGER NOT NULL REFERENCES departamentos(codigo),
    nombre TEXT NOT NULL
);

CREATE INDEX idx_distritos_departamento ON distritos(codigo_departamento);

CREATE TABLE ciudades (
    codigo INTEGER PRIMARY KEY,
    codigo_distrito INTEGER NOT NULL REFERENCES distritos(codigo),
    nombre TEXT NOT NULL
);

CREATE INDEX idx_ciudades_distrito ON ciudades(codigo_distrito);

CREATE TABLE config_facturacion (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    proveedor TEXT NOT NULL DEFAULT 'facturasend',
    api_url TEXT,
    tenant_id TEXT,
    api_key_cifrada BLOB,
    ambiente TEXT NOT NULL DEFAULT 'pruebas' CHECK (ambiente IN ('pruebas', 'produccion')),
    biller_habilitado INTEGER NOT NULL DEFAULT 0,
    tipo_transaccion_default INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE cola_facturacion (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_venta INTEGER NOT NULL UNIQUE REFERENCES ventas(id),
    estado TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado IN ('pendiente', 'enviado', 'aprobado', 'rechazado', 'error', 'cancelado')),
    intentos INTEGER NOT NULL DEFAULT 0,
    ultimo_error TEXT,
    creado_en DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    actualizado_en DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_cola_fact_estado ON cola_facturacion(estado);

CREATE TABLE solicitudes_cancelacion (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    id_usuario INTEGER NOT NULL REFERENCES usuarios(id),
    motivo TEXT NOT NULL DEFAULT '',
    estado TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado IN ('pendiente','aprobada','rechazada')),
    id_usuario_resuelve INTEGER REFERENCES usuarios(id),
    fecha_creacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_resolucion DATETIME,
    rol TEXT,
    rol_resuelve TEXT
);

CREATE INDEX idx_solicitudes_estado ON solicitudes_cancelacion(estado);

CREATE INDEX idx_solicitudes_detalle ON solicitudes_cancelacion(id_detalle);

CREATE UNIQUE INDEX ux_solicitudes_pendiente_por_linea ON solicitudes_cancelacion(id_detalle) WHERE estado = 'pendiente';

CREATE UNIQUE INDEX ux_pedidos_idempotency_key ON pedidos(idempotency_key) WHERE idempotency_key IS NOT NULL;

CREATE TABLE alias_ingredientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    texto_normalizado TEXT NOT NULL UNIQUE,
    id_ingrediente INTEGER NOT NULL REFERENCES ingredientes(id) ON DELETE CASCADE,
    veces_confirmado INTEGER NOT NULL DEFAULT 1,
    fecha_creacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_actualizacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_alias_ingrediente ON alias_ingredientes(id_ingrediente);

CREATE TABLE conteos_sesion (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    estado TEXT NOT NULL DEFAULT 'en_curso' CHECK (estado IN ('en_curso','pendiente_revision','aprobada', 'rechazada','desplazada')),
    id_usuario_conteo INTEGER NOT NULL REFERENCES usuarios(id),
    id_usuario_revision INTEGER REFERENCES usuarios(id),
    fecha_apertura DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_cierre DATETIME,
    fecha_revision DATETIME,
    nota TEXT,
    idempotency_key TEXT
);

CREATE TABLE conteos_linea (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_sesion INTEGER NOT NULL REFERENCES conteos_sesion(id) ON DELETE CASCADE,
    id_ingrediente INTEGER NOT NULL REFERENCES ingredientes(id),
    fecha_conteo DATETIME,
    id_superada_por INTEGER REFERENCES conteos_linea(id),
    nota_revision TEXT,
    id_movimiento INTEGER REFERENCES movimientos_inventario(id),
    cantidad_observada_base INTEGER CHECK (cantidad_observada_base IS NULL OR (typeof(cantidad_observada_base) = 'integer' AND cantidad_observada_base >= 0)),
    cantidad_aprobada_base INTEGER CHECK (cantidad_aprobada_base IS NULL OR (typeof(cantidad_aprobada_base) = 'integer' AND cantidad_aprobada_base >= 0)),
    stock_teorico_base INTEGER CHECK (stock_teorico_base IS NULL OR typeof(stock_teorico_base) = 'integer'),
    stock_al_aplicar_base INTEGER CHECK (stock_al_aplicar_base IS NULL OR typeof(stock_al_aplicar_base) = 'integer'),
    que_paso TEXT CHECK (que_paso IN ('perdida', 'correccion_conteo', 'otro')),
    motivo_ajuste TEXT CHECK (que_paso IS NULL OR que_paso = 'correccion_conteo' OR COALESCE(length(trim(motivo_ajuste)), 0) > 0),
    version_visto INTEGER CHECK (version_visto IS NULL OR (typeof(version_visto) = 'integer' AND version_visto >= 0)),
    UNIQUE (id_sesion, id_ingrediente)
);

CREATE INDEX idx_conteos_linea_sesion ON conteos_linea(id_sesion);

CREATE INDEX idx_conteos_linea_ing ON conteos_linea(id_ingrediente, fecha_conteo);

CREATE INDEX idx_conteos_sesion_estado ON conteos_sesion(estado, fecha_apertura);

CREATE UNIQUE INDEX ux_clientes_documento ON clientes(numero_documento) WHERE numero_documento IS NOT NULL AND numero_documento <> '';

CREATE UNIQUE INDEX ux_comensales_token ON comensales(token) WHERE token IS NOT NULL;

CREATE TABLE platos_listos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    estado TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado IN ('pendiente','entregado','deshecho')),
    id_usuario_resuelve INTEGER REFERENCES usuarios(id),
    fecha_creacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_resolucion DATETIME,
    rol_resuelve TEXT,
    nacio_entregado INTEGER NOT NULL DEFAULT 0 CHECK (typeof(nacio_entregado) = 'integer' AND nacio_entregado IN (0, 1))
);

CREATE INDEX idx_platos_listos_estado ON platos_listos(estado);

CREATE UNIQUE INDEX ux_platos_listos_pendiente_por_linea ON platos_listos(id_detalle) WHERE estado = 'pendiente';

CREATE TABLE apuros (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    id_usuario INTEGER REFERENCES usuarios(id),
    estado TEXT NOT NULL DEFAULT 'vigente' CHECK (estado IN ('vigente','cerrado')),
    fecha_creacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_resolucion DATETIME,
    rol TEXT
);

CREATE UNIQUE INDEX ux_apuros_vigente_por_linea ON apuros(id_detalle) WHERE estado = 'vigente';

CREATE TABLE cambios_responsable (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_sesion INTEGER NOT NULL REFERENCES sesiones_mesa(id),
    evento TEXT NOT NULL CHECK (evento IN ('nacio','tomo','solto','reasigno')),
    id_usuario_antes INTEGER REFERENCES usuarios(id),
    id_usuario_despues INTEGER REFERENCES usuarios(id),
    id_usuario_hizo INTEGER REFERENCES usuarios(id),
    motivo TEXT CHECK (motivo IS NULL OR motivo IN ('configuracion','la_abrio','sin_configuracion', 'configuracion_ambigua','liberada')),
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    rol_hizo TEXT
);

CREATE INDEX idx_cambios_responsable_sesion ON cambios_responsable(id_sesion, id);

CREATE UNIQUE INDEX ux_sesiones_mesa_abierta_por_mesa ON sesiones_mesa(mesa) WHERE estado = 'abierta' AND tipo = 'mesa';

CREATE TABLE llamados (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_sesion INTEGER NOT NULL REFERENCES sesiones_mesa(id),
    id_comensal INTEGER REFERENCES comensales(id),
    tipo TEXT NOT NULL DEFAULT 'consulta' CHECK (tipo IN ('pedido_nuevo','cobro','consulta')),
    estado TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado IN ('pendiente','atendido','deshecho','vencido')),
    id_usuario_resuelve INTEGER REFERENCES usuarios(id),
    fecha_creacion DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_resolucion DATETIME,
    rol_resuelve TEXT
);

CREATE INDEX idx_llamados_estado ON llamados(estado);

CREATE INDEX idx_llamados_sesion ON llamados(id_sesion);

CREATE UNIQUE INDEX ux_llamados_pendiente_por_comensal_tipo ON llamados(id_comensal, tipo) WHERE estado = 'pendiente';

CREATE UNIQUE INDEX ux_llamados_pendiente_sin_comensal ON llamados(id_sesion, tipo) WHERE estado = 'pendiente' AND id_comensal IS NULL;

CREATE TABLE cierres_caja (
    id_turno_caja INTEGER PRIMARY KEY REFERENCES turnos_caja(id),
    version_formato INTEGER NOT NULL,
    documento TEXT NOT NULL,
    fecha_registro DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TRIGGER cierres_caja_no_se_reescribe
BEFORE UPDATE ON cierres_caja
BEGIN
    SELECT RAISE(ABORT, 'El cierre de caja guardado no se modifica');
END;

CREATE INDEX idx_comensales_numero ON comensales(numero_cuenta);

CREATE TABLE estaciones (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre_interno TEXT NOT NULL UNIQUE COLLATE NOCASE,
    nombre_impresora TEXT,
    ip TEXT,
    puerto INTEGER,
    activo INTEGER NOT NULL DEFAULT 1,
    impresora_tipo TEXT NOT NULL DEFAULT 'red' CHECK (impresora_tipo IN ('red', 'usb')),
    impresora_windows TEXT,
    impresora_ancho_mm INTEGER NOT NULL DEFAULT 80 CHECK (typeof(impresora_ancho_mm) = 'integer' AND impresora_ancho_mm IN (58, 80)),
    impresora_mac TEXT,
    impresora_sin_tildes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(impresora_sin_tildes) = 'integer' AND impresora_sin_tildes IN (0, 1))
);

CREATE TABLE ultima_accion (
    id_usuario INTEGER PRIMARY KEY REFERENCES usuarios(id),
    accion TEXT NOT NULL CHECK (accion IN ('atendido','entregado','terminado_cocina')),
    id_hecho INTEGER NOT NULL
);

CREATE TABLE deshechos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    accion TEXT NOT NULL CHECK (accion IN ('atendido','entregado','terminado_cocina')),
    id_hecho INTEGER NOT NULL,
    id_usuario_accion INTEGER REFERENCES usuarios(id),
    rol_accion TEXT,
    fecha_accion DATETIME,
    id_usuario INTEGER NOT NULL REFERENCES usuarios(id),
    rol TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE avisos_agotado (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_producto INTEGER NOT NULL REFERENCES productos(id),
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    nombre_plato TEXT NOT NULL,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_avisos_agotado_fecha ON avisos_agotado(fecha);

CREATE TABLE limpieza_mantenidos (
    tipo TEXT NOT NULL,
    id_entidad INTEGER NOT NULL,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (tipo, id_entidad)
);

CREATE TABLE usuarios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    rol TEXT NOT NULL CHECK (rol IN ('mozo','cajero','admin','produccion','gerencia')),
    pin_hash BLOB NOT NULL,
    pin_salt BLOB NOT NULL,
    activo INTEGER NOT NULL DEFAULT 1,
    fecha_creacion DATETIME DEFAULT CURRENT_TIMESTAMP,
    mesas_asignadas TEXT,
    cargo TEXT
);

CREATE INDEX idx_usuarios_nombre ON usuarios(nombre);

CREATE UNIQUE INDEX idx_usuarios_nombre_activo ON usuarios(nombre) WHERE activo = 1;

CREATE TABLE usuario_roles (
    id_usuario INTEGER NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
    rol TEXT NOT NULL CHECK (rol IN ('mozo','cajero','admin','produccion','gerencia')),
    PRIMARY KEY (id_usuario, rol)
);

CREATE TABLE fotos_producto (
    id_producto INTEGER PRIMARY KEY REFERENCES productos(id) ON DELETE CASCADE,
    webp BLOB NOT NULL,
    ancho INTEGER NOT NULL,
    alto INTEGER NOT NULL,
    bytes INTEGER NOT NULL,
    version TEXT NOT NULL,
    actualizado_en DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE miniaturas_producto (
    id_producto INTEGER PRIMARY KEY REFERENCES fotos_producto(id_producto) ON DELETE CASCADE,
    webp BLOB NOT NULL,
    ancho INTEGER NOT NULL,
    alto INTEGER NOT NULL,
    bytes INTEGER NOT NULL,
    version TEXT NOT NULL,
    version_foto TEXT NOT NULL,
    actualizado_en DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE reporte_migracion_cantidades (
    id INTEGER PRIMARY KEY,
    tabla TEXT NOT NULL,
    id_fila INTEGER NOT NULL,
    columna TEXT NOT NULL,
    valor_original TEXT,
    valor_base INTEGER CHECK (valor_base IS NULL OR typeof(valor_base) = 'integer'),
    motivo TEXT NOT NULL CHECK (motivo IN ('fraccion', 'libro_distinto', 'sin_dimension', 'set_distinto', 'no_numerico', 'no_finito', 'fuera_de_rango', 'fuera_de_dominio', 'merma_mayor_100')),
    detalle TEXT
);

CREATE TABLE recetas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_producto INTEGER REFERENCES productos(id) ON DELETE CASCADE,
    id_preparado INTEGER REFERENCES preparados(id) ON DELETE CASCADE,
    id_ingrediente INTEGER REFERENCES ingredientes(id),
    id_subreceta INTEGER REFERENCES preparados(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    por_base INTEGER NOT NULL CHECK (typeof(por_base) = 'integer' AND por_base > 0),
    merma_puntos_basicos INTEGER NOT NULL DEFAULT 0 CHECK (typeof(merma_puntos_basicos) = 'integer' AND merma_puntos_basicos >= 0),
    notas TEXT,
    CHECK ((id_producto IS NOT NULL) + (id_preparado IS NOT NULL) = 1),
    CHECK ((id_ingrediente IS NOT NULL) + (id_subreceta IS NOT NULL) = 1)
);

CREATE INDEX idx_recetas_preparado ON recetas(id_preparado);

CREATE INDEX idx_recetas_producto ON recetas(id_producto);

CREATE UNIQUE INDEX ux_recetas_prep_ing ON recetas(id_preparado, id_ingrediente) WHERE id_preparado IS NOT NULL AND id_ingrediente IS NOT NULL;

CREATE UNIQUE INDEX ux_recetas_prep_sub ON recetas(id_preparado, id_subreceta) WHERE id_preparado IS NOT NULL AND id_subreceta IS NOT NULL;

CREATE UNIQUE INDEX ux_recetas_prod_ing ON recetas(id_producto, id_ingrediente) WHERE id_producto IS NOT NULL AND id_ingrediente IS NOT NULL;

CREATE UNIQUE INDEX ux_recetas_prod_sub ON recetas(id_producto, id_subreceta) WHERE id_producto IS NOT NULL AND id_subreceta IS NOT NULL;

CREATE TABLE no_entregados_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    sugerencia_cocina TEXT NOT NULL DEFAULT 'volvio' CHECK (sugerencia_cocina IN ('se_gasto','volvio')),
    id_usuario INTEGER REFERENCES usuarios(id),
    rol TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    id_usuario_deshace INTEGER REFERENCES usuarios(id),
    rol_deshace TEXT,
    fecha_deshace DATETIME
);

CREATE INDEX idx_no_entregados_item_detalle ON no_entregados_item(id_detalle);

CREATE TABLE no_reintegrados_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    motivo TEXT NOT NULL CHECK (length(trim(motivo)) > 0),
    idempotency_key TEXT NOT NULL UNIQUE,
    id_turno_caja INTEGER NOT NULL REFERENCES turnos_caja(id),
    id_usuario INTEGER REFERENCES usuarios(id),
    rol TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_no_reintegrados_item_detalle ON no_reintegrados_item(id_detalle);

CREATE UNIQUE INDEX ux_conteos_sesion_idempotency_key ON conteos_sesion(idempotency_key) WHERE idempotency_key IS NOT NULL;

CREATE TABLE trabajos_impresion (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL CHECK (tipo IN ('comanda', 'cobro', 'cierre', 'prueba', 'cuenta')),
    destino TEXT NOT NULL,
    id_estacion INTEGER REFERENCES estaciones(id),
    id_pedido INTEGER REFERENCES pedidos(id),
    fecha_local TEXT NOT NULL,
    numero INTEGER,
    datos TEXT NOT NULL,
    dispositivo TEXT,
    estado TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado IN ('pendiente', 'enviando', 'impresa', 'entregada', 'fallo', 'desconocido', 'retenido')),
    motivo TEXT,
    intentos INTEGER NOT NULL DEFAULT 0,
    reimpresion_de INTEGER REFERENCES trabajos_impresion(id),
    resuelto INTEGER NOT NULL DEFAULT 0 CHECK (typeof(resuelto) = 'integer' AND resuelto IN (0, 1)),
    creado_en TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    actualizado_en TEXT,
    id_turno INTEGER REFERENCES turnos_caja(id)
);

CREATE UNIQUE INDEX ux_trabajos_impresion_numero ON trabajos_impresion(destino, fecha_local, numero) WHERE numero IS NOT NULL AND reimpresion_de IS NULL AND id_turno IS NULL;

CREATE UNIQUE INDEX ux_trabajos_impresion_numero_turno ON trabajos_impresion(destino, id_turno, numero) WHERE numero IS NOT NULL AND reimpresion_de IS NULL AND id_turno IS NOT NULL;

CREATE INDEX ix_trabajos_impresion_fila ON trabajos_impresion(dispositivo, estado, id);

CREATE INDEX ix_trabajos_impresion_avisos ON trabajos_impresion(fecha_local, estado, resuelto);

CREATE INDEX ix_trabajos_impresion_avisos_turno ON trabajos_impresion(id_turno, estado, resuelto);

CREATE INDEX ix_trabajos_impresion_por_mandar ON trabajos_impresion(dispositivo, estado) WHERE estado IN ('pendiente', 'retenido');

CREATE TABLE resumen_dia (
    dia TEXT PRIMARY KEY,
    ini_utc TEXT NOT NULL,
    fin_utc TEXT NOT NULL,
    cobros INTEGER NOT NULL CHECK (typeof(cobros) = 'integer'),
    total_cent INTEGER NOT NULL CHECK (typeof(total_cent) = 'integer'),
    comision_cent INTEGER NOT NULL CHECK (typeof(comision_cent) = 'integer'),
    propina_cent INTEGER NOT NULL CHECK (typeof(propina_cent) = 'integer'),
    lineas INTEGER NOT NULL CHECK (typeof(lineas) = 'integer'),
    cmv_cent INTEGER NOT NULL CHECK (typeof(cmv_cent) = 'integer'),
    movimientos INTEGER NOT NULL CHECK (typeof(movimientos) = 'integer'),
    calculado_en TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    desconfiado INTEGER NOT NULL DEFAULT 0 CHECK (desconfiado IN (0, 1))
);

CREATE INDEX ix_resumen_dia_rango ON resumen_dia(ini_utc, fin_utc);

CREATE TABLE resumen_dia_plato (
    dia TEXT NOT NULL,
    id_producto INTEGER NOT NULL,
    vendido_por TEXT NOT NULL,
    id_turno INTEGER NOT NULL,
    lineas INTEGER NOT NULL CHECK (typeof(lineas) = 'integer'),
    base INTEGER NOT NULL CHECK (typeof(base) = 'integer'),
    ing INTEGER NOT NULL CHECK (typeof(ing) = 'integer'),
    cos_cent INTEGER NOT NULL CHECK (typeof(cos_cent) = 'integer'),
    PRIMARY KEY (dia, id_producto, vendido_por, id_turno)
) WITHOUT ROWID;

CREATE TABLE resumen_dia_nombre (
    dia TEXT NOT NULL,
    id_producto INTEGER NOT NULL,
    ult_fecha TEXT NOT NULL,
    ult_id INTEGER NOT NULL,
    ult_desc TEXT,
    PRIMARY KEY (dia, id_producto)
) WITHOUT ROWID;

CREATE TABLE resumen_dia_turno (
    dia TEXT NOT NULL,
    id_turno INTEGER NOT NULL,
    cobros INTEGER NOT NULL CHECK (typeof(cobros) = 'integer'),
    total_cent INTEGER NOT NULL CHECK (typeof(total_cent) = 'integer'),
    PRIMARY KEY (dia, id_turno)
) WITHOUT ROWID;

CREATE TABLE resumen_dia_mov (
    dia TEXT NOT NULL,
    id_ingrediente INTEGER NOT NULL,
    tipo TEXT NOT NULL,
    n INTEGER NOT NULL CHECK (typeof(n) = 'integer'),
    base INTEGER NOT NULL CHECK (typeof(base) = 'integer'),
    PRIMARY KEY (dia, id_ingrediente, tipo)
) WITHOUT ROWID;

CREATE TABLE resumen_mes (
    mes TEXT PRIMARY KEY,
    ini_utc TEXT NOT NULL,
    fin_utc TEXT NOT NULL,
    dias INTEGER NOT NULL CHECK (typeof(dias) = 'integer'),
    cobros INTEGER NOT NULL CHECK (typeof(cobros) = 'integer'),
    total_cent INTEGER NOT NULL CHECK (typeof(total_cent) = 'integer'),
    comision_cent INTEGER NOT NULL CHECK (typeof(comision_cent) = 'integer'),
    propina_cent INTEGER NOT NULL CHECK (typeof(propina_cent) = 'integer'),
    lineas INTEGER NOT NULL CHECK (typeof(lineas) = 'integer'),
    cmv_cent INTEGER NOT NULL CHECK (typeof(cmv_cent) = 'integer'),
    movimientos INTEGER NOT NULL CHECK (typeof(movimientos) = 'integer'),
    calculado_en TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    desconfiado INTEGER NOT NULL DEFAULT 0 CHECK (desconfiado IN (0, 1))
);

CREATE INDEX ix_resumen_mes_rango ON resumen_mes(ini_utc, fin_utc);

CREATE TABLE resumen_mes_plato (
    mes TEXT NOT NULL,
    id_producto INTEGER NOT NULL,
    vendido_por TEXT NOT NULL,
    id_turno INTEGER NOT NULL,
    lineas INTEGER NOT NULL CHECK (typeof(lineas) = 'integer'),
    base INTEGER NOT NULL CHECK (typeof(base) = 'integer'),
    ing INTEGER NOT NULL CHECK (typeof(ing) = 'integer'),
    cos_cent INTEGER NOT NULL CHECK (typeof(cos_cent) = 'integer'),
    PRIMARY KEY (mes, id_producto, vendido_por, id_turno)
) WITHOUT ROWID;

CREATE TABLE resumen_mes_nombre (
    mes TEXT NOT NULL,
    id_producto INTEGER NOT NULL,
    ult_fecha TEXT NOT NULL,
    ult_id INTEGER NOT NULL,
    ult_desc TEXT,
    PRIMARY KEY (mes, id_producto)
) WITHOUT ROWID;

CREATE TABLE resumen_mes_turno (
    mes TEXT NOT NULL,
    id_turno INTEGER NOT NULL,
    cobros INTEGER NOT NULL CHECK (typeof(cobros) = 'integer'),
    total_cent INTEGER NOT NULL CHECK (typeof(total_cent) = 'integer'),
    PRIMARY KEY (mes, id_turno)
) WITHOUT ROWID;

CREATE TABLE resumen_mes_mov (
    mes TEXT NOT NULL,
    id_ingrediente INTEGER NOT NULL,
    tipo TEXT NOT NULL,
    n INTEGER NOT NULL CHECK (typeof(n) = 'integer'),
    base INTEGER NOT NULL CHECK (typeof(base) = 'integer'),
    PRIMARY KEY (mes, id_ingrediente, tipo)
) WITHOUT ROWID;

CREATE TABLE resumen_avisos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    creado_en TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    periodo TEXT NOT NULL,
    detalle TEXT NOT NULL
);

CREATE TABLE canales_venta (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(trim(nombre)) > 0),
    activo INTEGER NOT NULL DEFAULT 1 CHECK (activo IN (0, 1)),
    orden INTEGER NOT NULL DEFAULT 0,
    fijo INTEGER NOT NULL DEFAULT 0 CHECK (fijo IN (0, 1)),
    CHECK (fijo = 0 OR (id = 1 AND activo = 1))
);

CREATE TRIGGER trg_sesiones_mesa_canal_ins
BEFORE INSERT ON sesiones_mesa
WHEN NOT EXISTS (SELECT 1 FROM canales_venta WHERE id = NEW.id_canal)
BEGIN
    SELECT RAISE(ABORT, 'El canal de venta no existe');
END;

CREATE TRIGGER trg_sesiones_mesa_canal_upd
BEFORE UPDATE OF id_canal ON sesiones_mesa
WHEN NOT EXISTS (SELECT 1 FROM canales_venta WHERE id = NEW.id_canal)
BEGIN
    SELECT RAISE(ABORT, 'El canal de venta no existe');
END;

CREATE TABLE precios_canal (
    id_producto INTEGER NOT NULL REFERENCES productos(id) ON DELETE CASCADE,
    id_canal INTEGER NOT NULL REFERENCES canales_venta(id),
    precio INTEGER NOT NULL CHECK (typeof(precio) = 'integer' AND precio >= 0),
    PRIMARY KEY (id_producto, id_canal),
    CHECK (id_canal <> 1)
) WITHOUT ROWID;

CREATE TABLE reporte_migracion_plata (
    id INTEGER PRIMARY KEY,
    tabla TEXT NOT NULL,
    id_fila INTEGER NOT NULL,
    columna TEXT NOT NULL,
    valor_original TEXT NOT NULL,
    valor_nuevo INTEGER NOT NULL CHECK (typeof(valor_nuevo) = 'integer'),
    escala TEXT NOT NULL CHECK (escala IN ('Gs', 'centesimos'))
);

CREATE TABLE cuentas_financieras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL UNIQUE,
    tipo TEXT NOT NULL CHECK (tipo IN ('efectivo','banco','pasarela','tarjeta','otro')),
    comision_porcentaje REAL DEFAULT NULL,
    dias_liquidacion INTEGER DEFAULT NULL,
    saldo_actual INTEGER NOT NULL DEFAULT 0 CHECK (typeof(saldo_actual) = 'integer'),
    saldo_pendiente INTEGER NOT NULL DEFAULT 0 CHECK (typeof(saldo_pendiente) = 'integer'),
    activo INTEGER NOT NULL DEFAULT 1,
    metodo_pago TEXT CHECK (metodo_pago IN ('efectivo','tarjeta','debito','credito','transferencia','pasarela','otro')),
    configuracion_confirmada INTEGER NOT NULL DEFAULT 1 CHECK (configuracion_confirmada IN (0, 1))
);

CREATE TABLE descuentos_linea (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle_pedido INTEGER NOT NULL REFERENCES detalle_pedido(id),
    operacion TEXT NOT NULL CHECK (operacion IN ('aplicar','modificar','eliminar')),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer'),
    id_usuario INTEGER NOT NULL REFERENCES usuarios(id),
    motivo TEXT,
    bajo_costo INTEGER NOT NULL DEFAULT 0,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE detalle_pedido (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_pedido INTEGER NOT NULL REFERENCES pedidos(id) ON DELETE CASCADE,
    id_comensal INTEGER REFERENCES comensales(id),
    id_producto INTEGER NOT NULL REFERENCES productos(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    vendido_por TEXT NOT NULL CHECK (vendido_por IN ('unidad','kg')),
    precio_cobrado INTEGER NOT NULL CHECK (typeof(precio_cobrado) = 'integer'),
    costo_total_linea INTEGER NOT NULL DEFAULT 0 CHECK (typeof(costo_total_linea) = 'integer'),
    estado_linea TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado_linea IN ('pendiente','en_preparacion','terminado','cancelado')),
    estado_pago TEXT NOT NULL DEFAULT 'pendiente' CHECK (estado_pago IN ('pendiente','pagado')),
    reconciliado INTEGER NOT NULL DEFAULT 0,
    id_venta INTEGER REFERENCES ventas(id),
    texto_original TEXT,
    notas TEXT,
    fecha_estado DATETIME DEFAULT CURRENT_TIMESTAMP,
    estado_previo_cancelacion TEXT,
    precio_lista INTEGER CHECK (precio_lista IS NULL OR typeof(precio_lista) = 'integer'),
    modo_preparacion TEXT NOT NULL DEFAULT 'local',
    id_usuario_cancela INTEGER REFERENCES usuarios(id),
    rol_cancela TEXT,
    fecha_cancela DATETIME,
    id_turno_cancela INTEGER REFERENCES turnos_caja(id),
    ultimo_turno_al_cancelar INTEGER,
    id_usuario_estado INTEGER REFERENCES usuarios(id),
    rol_estado TEXT,
    terminado_en DATETIME,
    sugerencia_cocina_gasto INTEGER CHECK (sugerencia_cocina_gasto IS NULL OR (typeof(sugerencia_cocina_gasto) = 'integer' AND sugerencia_cocina_gasto IN (0, 1))),
    cancelacion_vista_en DATETIME,
    id_usuario_vio_cancelacion INTEGER REFERENCES usuarios(id),
    rol_vio_cancelacion TEXT
);

CREATE TABLE detalle_ventas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_venta INTEGER NOT NULL REFERENCES ventas(id) ON DELETE CASCADE,
    id_producto INTEGER NOT NULL REFERENCES productos(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    vendido_por TEXT NOT NULL CHECK (vendido_por IN ('unidad','kg')),
    precio_cobrado INTEGER NOT NULL CHECK (typeof(precio_cobrado) = 'integer'),
    costo_total_linea INTEGER NOT NULL CHECK (typeof(costo_total_linea) = 'integer'),
    notas TEXT,
    texto_original TEXT,
    precio_lista INTEGER CHECK (precio_lista IS NULL OR typeof(precio_lista) = 'integer'),
    gravado INTEGER,
    iva_porcentaje INTEGER,
    codigo_interno TEXT,
    descripcion_legal TEXT,
    unidad_medida_set INTEGER,
    importe INTEGER CHECK (importe IS NULL OR typeof(importe) = 'integer')
);

CREATE TABLE gastos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_categoria INTEGER NOT NULL REFERENCES categorias_gastos(id),
    id_cuenta_origen INTEGER NOT NULL REFERENCES cuentas_financieras(id),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer' AND monto > 0),
    descripcion TEXT,
    fecha_gasto DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    recurrente INTEGER NOT NULL DEFAULT 0,
    id_usuario INTEGER REFERENCES usuarios(id),
    rol TEXT
);

CREATE TABLE movimientos_caja (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_turno_caja INTEGER NOT NULL REFERENCES turnos_caja(id),
    id_cuenta INTEGER NOT NULL REFERENCES cuentas_financieras(id),
    tipo TEXT NOT NULL CHECK (tipo IN ('retiro','ingreso','gasto','reintegro')),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer' AND monto > 0),
    motivo TEXT NOT NULL CHECK (length(trim(motivo)) > 0),
    id_usuario INTEGER REFERENCES usuarios(id),
    rol TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    id_categoria INTEGER REFERENCES categorias_gastos(id),
    idempotency_key TEXT
);

CREATE TABLE movimientos_cuenta (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_cuenta INTEGER NOT NULL REFERENCES cuentas_financieras(id),
    tipo TEXT NOT NULL CHECK (tipo IN ('venta','gasto','compra','liquidacion','ajuste','transferencia_in','transferencia_out')),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer'),
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_liquidacion DATETIME,
    liquidado INTEGER NOT NULL DEFAULT 1,
    id_referencia INTEGER,
    tipo_referencia TEXT,
    nota TEXT
);

CREATE TABLE pagos_venta (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_venta INTEGER NOT NULL REFERENCES ventas(id) ON DELETE CASCADE,
    id_cuenta_destino INTEGER NOT NULL REFERENCES cuentas_financieras(id),
    metodo_pago TEXT NOT NULL CHECK (metodo_pago IN ('efectivo','tarjeta','debito','credito','transferencia','pasarela','otro')),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer' AND monto >= 0),
    comision_aplicada INTEGER NOT NULL DEFAULT 0 CHECK (typeof(comision_aplicada) = 'integer'),
    monto_neto INTEGER NOT NULL DEFAULT 0 CHECK (typeof(monto_neto) = 'integer'),
    fecha_liquidacion_estimada DATETIME
);

CREATE TABLE productos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre_plato TEXT NOT NULL UNIQUE,
    id_categoria INTEGER REFERENCES categorias_productos(id),
    precio_venta INTEGER NOT NULL CHECK (typeof(precio_venta) = 'integer' AND precio_venta >= 0),
    activo INTEGER NOT NULL DEFAULT 1,
    iva_porcentaje INTEGER DEFAULT 10,
    gravado INTEGER DEFAULT 1,
    unidad_medida_set INTEGER,
    descripcion_legal TEXT,
    codigo_interno TEXT,
    vendido_por TEXT NOT NULL DEFAULT 'unidad' CHECK (vendido_por IN ('unidad','kg')),
    imagen_url TEXT,
    descripcion TEXT,
    id_estacion INTEGER REFERENCES estaciones(id),
    orden INTEGER NOT NULL DEFAULT 0,
    visible_menu INTEGER NOT NULL DEFAULT 1 CHECK (typeof(visible_menu) = 'integer' AND visible_menu IN (0, 1)),
    se_prepara INTEGER CHECK (se_prepara IS NULL OR (typeof(se_prepara) = 'integer' AND se_prepara IN (0, 1)))
);

CREATE TABLE reintegros_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_detalle INTEGER NOT NULL REFERENCES detalle_pedido(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    cubre_aviso_base INTEGER NOT NULL DEFAULT 0 CHECK (typeof(cubre_aviso_base) = 'integer' AND cubre_aviso_base >= 0 AND cubre_aviso_base <= cantidad_base),
    monto INTEGER NOT NULL CHECK (typeof(monto) = 'integer' AND monto > 0),
    motivo TEXT NOT NULL CHECK (length(trim(motivo)) > 0),
    idempotency_key TEXT NOT NULL UNIQUE,
    id_movimiento_caja INTEGER REFERENCES movimientos_caja(id),
    sugerencia_cocina TEXT CHECK (sugerencia_cocina IN ('se_gasto','volvio')),
    resolucion_stock TEXT CHECK (resolucion_stock IN ('merma','devuelto')),
    id_usuario_resuelve_stock INTEGER REFERENCES usuarios(id),
    rol_resuelve_stock TEXT,
    fecha_resolucion_stock DATETIME,
    id_usuario INTEGER REFERENCES usuarios(id),
    rol TEXT,
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE turnos_caja (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_cuenta INTEGER NOT NULL REFERENCES cuentas_financieras(id),
    fecha_apertura DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    fecha_cierre DATETIME,
    monto_apertura INTEGER NOT NULL CHECK (typeof(monto_apertura) = 'integer'),
    monto_cierre_sistema INTEGER CHECK (monto_cierre_sistema IS NULL OR typeof(monto_cierre_sistema) = 'integer'),
    monto_cierre_real INTEGER CHECK (monto_cierre_real IS NULL OR typeof(monto_cierre_real) = 'integer'),
    estado TEXT NOT NULL DEFAULT 'abierto' CHECK (estado IN ('abierto','cerrado')),
    nota TEXT,
    id_usuario INTEGER REFERENCES usuarios(id),
    rol_abre TEXT,
    id_usuario_cierra INTEGER REFERENCES usuarios(id),
    rol_cierra TEXT
);

CREATE TABLE ventas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha_venta DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    total INTEGER NOT NULL DEFAULT 0 CHECK (typeof(total) = 'integer'),
    id_cuenta_destino INTEGER REFERENCES cuentas_financieras(id),
    comision_aplicada INTEGER NOT NULL DEFAULT 0 CHECK (typeof(comision_aplicada) = 'integer'),
    monto_neto INTEGER NOT NULL DEFAULT 0 CHECK (typeof(monto_neto) = 'integer'),
    fecha_liquidacion_estimada DATETIME,
    metodo_pago TEXT CHECK (metodo_pago IN ('efectivo','tarjeta','debito','credito','transferencia','pasarela','otro')),
    mesa TEXT,
    estado TEXT NOT NULL DEFAULT 'pagada' CHECK (estado IN ('abierta','pagada','cancelada')),
    id_turno_caja INTEGER,
    id_cliente INTEGER REFERENCES clientes(id),
    tipo_dte INTEGER,
    numero_dte INTEGER,
    cdc TEXT,
    estado_dte TEXT DEFAULT 'sin_dte',
    condicion_venta TEXT DEFAULT 'contado',
    moneda TEXT DEFAULT 'PYG',
    xml_dte TEXT,
    respuesta_set TEXT,
    id_sesion INTEGER REFERENCES sesiones_mesa(id),
    id_usuario INTEGER REFERENCES usuarios(id),
    id_usuario_cobra INTEGER REFERENCES usuarios(id),
    rol_cobra TEXT,
    propina INTEGER NOT NULL DEFAULT 0 CHECK (propina >= 0),
    fecha_local TEXT CHECK (fecha_local IS NULL OR fecha_local GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
    id_canal INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE compras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_proveedor INTEGER REFERENCES proveedores(id),
    id_cuenta_origen INTEGER REFERENCES cuentas_financieras(id),
    fecha_compra DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    total INTEGER NOT NULL DEFAULT 0 CHECK (typeof(total) = 'integer'),
    nota TEXT
);

CREATE TABLE detalle_compras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_compra INTEGER NOT NULL REFERENCES compras(id) ON DELETE CASCADE,
    id_ingrediente INTEGER NOT NULL REFERENCES ingredientes(id),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer' AND cantidad_base > 0),
    precio_valor INTEGER NOT NULL CHECK (typeof(precio_valor) = 'integer' AND precio_valor >= 0),
    precio_por_base INTEGER NOT NULL CHECK (typeof(precio_por_base) = 'integer' AND precio_por_base > 0),
    texto_original TEXT
);

CREATE TABLE ingredientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    nombre_normalizado TEXT NOT NULL UNIQUE,
    id_categoria INTEGER REFERENCES categorias_ingredientes(id),
    unidad_medida TEXT NOT NULL CHECK (unidad_medida IN ('kg','g','litro','ml','unidad')),
    costo_valor INTEGER NOT NULL DEFAULT 0 CHECK (typeof(costo_valor) = 'integer' AND costo_valor >= 0),
    costo_por_base INTEGER NOT NULL DEFAULT 1 CHECK (typeof(costo_por_base) = 'integer' AND costo_por_base > 0),
    id_proveedor_preferido INTEGER REFERENCES proveedores(id),
    fecha_actualizacion DATETIME DEFAULT CURRENT_TIMESTAMP,
    id_padre INTEGER REFERENCES ingredientes(id),
    activo INTEGER NOT NULL DEFAULT 1,
    stock_base INTEGER NOT NULL DEFAULT 0 CHECK (typeof(stock_base) = 'integer'),
    stock_minimo_base INTEGER NOT NULL DEFAULT 0 CHECK (typeof(stock_minimo_base) = 'integer' AND stock_minimo_base >= 0)
);

CREATE TABLE movimientos_inventario (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_ingrediente INTEGER NOT NULL REFERENCES ingredientes(id),
    tipo TEXT NOT NULL CHECK (tipo IN ('compra','venta','merma','ajuste','devolucion','produccion')),
    cantidad_base INTEGER NOT NULL CHECK (typeof(cantidad_base) = 'integer'),
    costo_valor INTEGER CHECK (costo_valor IS NULL OR (typeof(costo_valor) = 'integer' AND costo_valor >= 0)),
    costo_por_base INTEGER CHECK (costo_por_base IS NULL OR (typeof(costo_por_base) = 'integer' AND costo_por_base > 0)),
    fecha DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    id_referencia INTEGER,
    nota TEXT,
    tipo_referencia TEXT
);

CREATE INDEX idx_compras_fecha ON compras(fecha_compra);

CREATE INDEX idx_gastos_fecha ON gastos(fecha_gasto);

CREATE INDEX idx_mov_cuenta_cuenta ON movimientos_cuenta(id_cuenta);

CREATE INDEX idx_turnos_usuario ON turnos_caja(id_usuario);

CREATE INDEX idx_descuentos_linea_detalle ON descuentos_linea(id_detalle_pedido);

CREATE INDEX idx_ingredientes_normalizado ON ingredientes(nombre_normalizado);

CREATE INDEX idx_ingredientes_padre ON ingredientes(id_padre);

CREATE VIEW vista_ingredientes_arbol AS
WITH RECURSIVE arbol(id, nombre, id_padre, nivel, ruta, id_raiz) AS (
    SELECT id, nombre, id_padre, 0, nombre, id
    FROM ingredientes
    WHERE id_padre IS NULL
    UNION ALL
    SELECT i.id, i.nombre, i.id_padre, a.nivel + 1, a.ruta || ' > ' || i.nombre, a.id_raiz
    FROM ingredientes i
    JOIN arbol a ON i.id_padre = a.id
)
SELECT id, nombre, id_padre, nivel, ruta, id_raiz FROM arbol;

CREATE INDEX idx_ventas_fecha ON ventas(fecha_venta);

CREATE INDEX idx_ventas_estado ON ventas(estado);

CREATE INDEX idx_ventas_cuenta ON ventas(id_cuenta_destino);

CREATE INDEX idx_ventas_cdc ON ventas(cdc);

CREATE INDEX idx_ventas_estado_dte ON ventas(estado_dte);

CREATE INDEX idx_ventas_sesion ON ventas(id_sesion);

CREATE INDEX idx_ventas_usuario ON ventas(id_usuario);

CREATE INDEX idx_pagos_venta_venta ON pagos_venta(id_venta);

CREATE INDEX idx_movimientos_caja_turno ON movimientos_caja(id_turno_caja);

CREATE UNIQUE INDEX ux_movimientos_caja_idempotency_key ON movimientos_caja(idempotency_key) WHERE idempotency_key IS NOT NULL;

CREATE INDEX idx_detalle_pedido_comensal ON detalle_pedido(id_comensal);

CREATE INDEX idx_detalle_pedido_estado ON detalle_pedido(estado_linea);

CREATE INDEX idx_detalle_pedido_pedido ON detalle_pedido(id_pedido);

CREATE INDEX idx_detalle_ventas_producto ON detalle_ventas(id_producto);

CREATE INDEX idx_detalle_ventas_venta ON detalle_ventas(id_venta);

CREATE INDEX idx_movimientos_fecha ON movimientos_inventario(fecha);

CREATE INDEX idx_movimientos_ingrediente ON movimientos_inventario(id_ingrediente);

CREATE INDEX idx_reintegros_item_detalle ON reintegros_item(id_detalle);

-- Summary invalidation: a write into a summarised day or month deletes that
-- day's and that month's summaries; the background rebuild computes them
-- again. The triggers never add or correct figures.

CREATE TRIGGER trg_resumen_ventas_ins
AFTER INSERT ON ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha_venta
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha_venta
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc;
END;

CREATE TRIGGER trg_resumen_ventas_upd
AFTER UPDATE OF fecha_venta, estado, total, comision_aplicada, propina, id_turno_caja ON ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha_venta
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha_venta
  OR (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha_venta
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha_venta
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc;
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= NEW.fecha_venta AND NEW.fecha_venta < fin_utc;
END;

CREATE TRIGGER trg_resumen_ventas_del
AFTER DELETE ON ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha_venta
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha_venta
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= OLD.fecha_venta AND OLD.fecha_venta < fin_utc;
END;

CREATE TRIGGER trg_resumen_detalle_ventas_ins
AFTER INSERT ON detalle_ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta)
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta)
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc;
END;

CREATE TRIGGER trg_resumen_detalle_ventas_del
AFTER DELETE ON detalle_ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta)
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta)
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc;
END;

CREATE TRIGGER trg_resumen_movimientos_inventario_ins
AFTER INSERT ON movimientos_inventario
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= NEW.fecha ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= NEW.fecha ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc;
END;

CREATE TRIGGER trg_resumen_movimientos_inventario_upd
AFTER UPDATE OF fecha, tipo, cantidad_base, id_ingrediente ON movimientos_inventario
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= OLD.fecha ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= OLD.fecha ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha
  OR (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= NEW.fecha ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= NEW.fecha ORDER BY ini_utc DESC LIMIT 1) > NEW.fecha
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc;
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= NEW.fecha AND NEW.fecha < fin_utc;
END;

CREATE TRIGGER trg_resumen_movimientos_inventario_del
AFTER DELETE ON movimientos_inventario
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= OLD.fecha ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= OLD.fecha ORDER BY ini_utc DESC LIMIT 1) > OLD.fecha
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= OLD.fecha AND OLD.fecha < fin_utc;
END;

CREATE INDEX ix_ventas_fecha_local ON ventas(fecha_local);

CREATE TRIGGER trg_resumen_detalle_ventas_upd
AFTER UPDATE OF id_venta, id_producto, vendido_por, cantidad_base, precio_cobrado, costo_total_linea, descripcion_legal, importe ON detalle_ventas
WHEN (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta)
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta)
  OR (SELECT fin_utc FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta)
  OR (SELECT fin_utc FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) ORDER BY ini_utc DESC LIMIT 1) > (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta)
BEGIN
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = OLD.id_venta) < fin_utc;
    DELETE FROM resumen_dia_plato WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_nombre WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_turno WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia_mov WHERE dia IN (SELECT dia FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_dia WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc;
    DELETE FROM resumen_mes_plato WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_nombre WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_turno WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes_mov WHERE mes IN (SELECT mes FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc);
    DELETE FROM resumen_mes WHERE ini_utc <= (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) AND (SELECT fecha_venta FROM ventas WHERE id = NEW.id_venta) < fin_utc;
END;

CREATE TRIGGER trg_canales_venta_no_se_borran
BEFORE DELETE ON canales_venta
BEGIN
    SELECT RAISE(ABORT, 'Un canal de venta no se borra: se desactiva (las ventas lo nombran)');
END;

CREATE INDEX ix_ventas_canal ON ventas(id_canal);

CREATE TRIGGER trg_ventas_canal_ins
BEFORE INSERT ON ventas
WHEN NOT EXISTS (SELECT 1 FROM canales_venta WHERE id = NEW.id_canal)
BEGIN
    SELECT RAISE(ABORT, 'El canal de venta no existe');
END;

CREATE TRIGGER trg_ventas_canal_upd
BEFORE UPDATE OF id_canal ON ventas
WHEN NOT EXISTS (SELECT 1 FROM canales_venta WHERE id = NEW.id_canal)
BEGIN
    SELECT RAISE(ABORT, 'El canal de venta no existe');
END;

-- Seed rows. Every new database starts with these; fecha_aplicada of the
-- versions is left to its default, so each database records when it was made.

INSERT INTO schema_version (version, descripcion) VALUES
    (1, 'Schema inicial'),
    (2, 'Preparación factura electrónica SIFEN'),
    (3, 'Sugerencias de los usuarios con estado y respuesta (sugerencias_usuarios)'),
    (4, 'Preparados: sub-recetas con stock propio (preparados)'),
    (5, 'Recetas de productos y de preparados en una sola tabla'),
    (6, 'Ingredientes en árbol (id_padre + vista recursiva)'),
    (7, 'Stock mínimo y proveedor preferido por ingrediente'),
    (8, 'Compras con cuenta de origen y total'),
    (9, 'Split Bill: sesiones de mesa con comensales y cuentas separadas'),
    (10, 'Auth: usuarios con rol y PIN + sesiones por token'),
    (11, 'Mozo responsable de cada sesión de mesa'),
    (12, 'Turnos de caja con monto de apertura y de cierre'),
    (13, 'Cuentas financieras con comisión y días de liquidación'),
    (14, 'Configuración del local (taxa de servicio, nombre, moneda)'),
    (15, 'Anomalías: líneas base, alertas y versiones del modelo'),
    (16, 'Venta por kg: productos.vendido_por + cantidades decimales en detalles'),
    (17, 'Categorías en dos niveles con orden elegido por el dueño'),
    (18, 'Etiquetas del menú por producto (veggie, picante, sin TACC)'),
    (19, 'Sugeridos: productos que el menú ofrece junto a otro'),
    (20, 'Los meseros pasan a ser usuarios (_i3_map)'),
    (21, 'Sesiones de mesa sin meseros: mesa como texto y tipo mesa o llevar'),
    (22, 'Datos del SET: países, departamentos, distritos, ciudades y unidades de medida'),
    (23, 'Configuración del servicio de facturación (config_facturacion)'),
    (24, 'Cola de facturación: una fila por venta a facturar'),
    (25, 'Receptores de factura con los datos que pide el SET'),
    (26, 'Cancelaciones: propuesta del mozo en tabla aparte (solicitudes_cancelacion)'),
    (27, 'Pedidos con clave de idempotencia'),
    (28, 'Alias de ingredientes aprendidos al leer textos pegados'),
    (29, 'Conteos de stock por sesión, revisados antes de tocar el stock'),
    (30, 'Líneas de conteo con stock teórico y cantidad aprobada'),
    (31, 'Poda del parser de comandos: DROP expresiones_aprendidas'),
    (32, 'Poda del grafo de conversiones: DROP conversiones_ingrediente'),
    (33, 'Un solo receptor por número de documento'),
    (34, 'Token del comensal para reconocer al mismo celular'),
    (35, 'Platos listos: filas con estado en lugar de una marca en la línea'),
    (36, 'Apuros del mozo a la cocina, uno vigente por línea'),
    (37, 'Historial de cambios de mozo responsable (cambios_responsable)'),
    (38, 'Una sola sesión abierta por mesa (ux_sesiones_mesa_abierta_por_mesa)'),
    (39, 'Llamados al mozo durables, uno pendiente por comensal y tipo'),
    (40, 'Documento de cierre de caja guardado una vez y sin reescritura (cierres_caja)'),
    (41, 'Número de cuenta por comensal dentro del turno'),
    (42, 'Estaciones de preparación con su impresora'),
    (43, 'Deshacer la última acción de cada persona (ultima_accion, deshechos)'),
    (44, 'Avisos de agotado para el deshacer de caja'),
    (46, 'Entidades que el dueño mantiene fuera de la limpieza sugerida'),
    (48, 'Usuarios con PIN y sal, nombre único sólo entre los activos'),
    (49, 'Varios roles por persona (usuario_roles)'),
    (50, 'Foto y miniatura de cada producto guardadas en la base'),
    (51, 'Reporte de las cantidades que no pasaron exactas a unidades base'),
    (52, 'Recetas en unidades base: cantidad, por_base y merma en puntos básicos'),
    (53, 'Avisos de la cocina de lo pagado que no se va a entregar (no_entregados_item)'),
    (54, 'Decisiones de no reintegrar lo no entregado (no_reintegrados_item)'),
    (55, 'Ajustes manuales de stock como conteos de una línea, con clave de idempotencia'),
    (56, 'Cola de impresión persistente (trabajos_impresion)'),
    (57, 'Numeración de los trabajos de impresión por destino y día'),
    (58, 'Reimpresiones fuera de la numeración (reimpresion_de)'),
    (59, 'Trabajos retenidos cuando la impresora no tiene papel o tiene la tapa abierta'),
    (60, 'Numeración y avisos de impresión por turno de caja'),
    (61, 'Índice de los trabajos por mandar para el despacho de cada pedido'),
    (62, 'Resúmenes diarios de ventas y movimientos (resumen_dia y sus tablas)'),
    (63, 'Resúmenes mensuales (resumen_mes y sus tablas)'),
    (64, 'Avisos de los chequeos de resúmenes (resumen_avisos)'),
    (65, 'Disparadores que invalidan los resúmenes al escribir ventas y movimientos'),
    (66, 'Resúmenes marcados como desconfiados por un chequeo'),
    (67, 'Canales de venta con el Salón como canal fijo'),
    (68, 'Canal de venta de cada sesión de mesa, validado por disparador'),
    (69, 'Precios propios por canal de venta (precios_canal)'),
    (71, 'Reporte de la conversión de la plata a enteros'),
    (72, 'Plata en enteros: guaraníes en montos y centésimos en costos, comisiones y saldos'),
    (73, 'Costos unitarios como par exacto de enteros (valor y cantidad base)'),
    (74, 'Stock en unidades base enteras (stock_base, stock_minimo_base)'),
    (75, 'Disparadores de resúmenes rehechos sobre las tablas convertidas'),
    (76, 'Pagos de una venta en varias partes (pagos_venta)'),
    (77, 'Registro de cada cambio de precio de una línea (descuentos_linea)'),
    (78, 'Precio de lista congelado en cada línea del pedido'),
    (79, 'Reintegros de lo pagado que no se entregó (reintegros_item)'),
    (80, 'Movimientos de caja con motivo obligatorio y clave de idempotencia'),
    (83, 'Propina en las ventas y en la configuración del local'),
    (84, 'Fecha local de cada venta para los informes (ventas.fecha_local)'),
    (85, 'Importe de cada línea de venta guardado al registrar la venta'),
    (86, 'El disparador de líneas de venta también mira el importe'),
    (87, 'Los canales de venta no se borran: se desactivan'),
    (88, 'Canal de venta de cada venta, validado por disparador'),
    (89, 'Quién y en qué rol en cancelaciones, cambios de estado y llamados'),
    (90, 'Turno de cada cancelación y último turno al cancelar'),
    (91, 'Propuesta de la estación sobre el gasto de una línea cancelada'),
    (92, 'Cancelación vista por la estación'),
    (93, 'Modo de preparación declarado en cada línea'),
    (94, 'Platos que nacen entregados desde el mostrador de la estación'),
    (95, 'Llamados vencidos cuando ya no queda nada que atender'),
    (96, 'Minutos de mesa vacía y de llamado sin objeto en la configuración'),
    (97, 'Mesas del local declaradas por el administrador'),
    (98, 'Origen de los QR de las mesas (origen_cliente)'),
    (99, 'Impresora de caja en la configuración del local'),
    (100, 'Impresoras por cola de Windows en estaciones y caja'),
    (101, 'Ancho de papel de 58 u 80 mm para cada impresora'),
    (102, 'Dirección MAC de la impresora para encontrarla si cambia de IP'),
    (103, 'Impresión sin tildes para las impresoras que no las muestran'),
    (104, 'Gerencia ve los costos sólo si el dueño lo habilita'),
    (105, 'Gerencia modifica sólo si el dueño lo habilita'),
    (106, 'El cajero ve el cierre según la configuración'),
    (107, 'Ruido del resumen de análisis: ventanas y factor'),
    (108, 'Enlace a la comunidad en la configuración del local'),
    (109, 'Modalidad de atención: mostrador o mesa'),
    (110, 'Productos que se preparan o no en una estación (se_prepara)'),
    (111, 'Visible en el menú, aparte de activo'),
    (112, 'Configuración de pago revisada por el dueño en cada cuenta financiera'),
    (113, 'Descuentos en caja con motivo obligatorio y aviso de precio bajo el costo'),
    (114, 'Qué pasó en cada ajuste manual de stock, con su motivo'),
    (115, 'Versión del stock que vio quien contó (conteos_linea.version_visto)');

INSERT INTO configuracion_local (
    id, nombre_local, taxa_servicio_porcentaje, moneda, backup_dir, backup_disparadores,
    backup_cifrado, descuento_en_caja, descuento_motivo_obligatorio, aviso_bajo_costo,
    origen_cliente, minutos_mesa_vacia, minutos_llamado_sin_objeto, mesas_del_local,
    propina_activa, cajero_ve_cierre, impresora_caja_nombre, impresora_caja_ip,
    impresora_caja_puerto, gerencia_ve_costos, ruido_ventanas, ruido_factor,
    gerencia_puede_modificar, enlace_comunidad, modalidad_atencion, impresora_caja_tipo,
    impresora_caja_windows, impresora_caja_ancho_mm, impresora_caja_mac, impresora_caja_sin_tildes
) VALUES (
    1, NULL, 0.0, 'PYG', NULL, 'inicio,cierre_caja',
    0, 0, 0, 1,
    NULL, 10, 10, NULL,
    0, 1, NULL, NULL,
    NULL, 0, 8, 2.0,
    0, 'https://comunidad.velmora.example/', NULL, 'red',
    NULL, 80, NULL, 0
);

INSERT INTO etiquetas (id, clave, label, icono, color, activo) VALUES
    (1, 'veggie', 'Veggie', 'hoja', '#3B6D11', 1),
    (2, 'picante', 'Picante', 'aji', '#A32D2D', 1),
    (3, 'sin_tacc', 'Sin TACC', 'sin-trigo', '#185FA5', 1);

INSERT INTO paises (codigo, nombre) VALUES ('PRY', 'Paraguay');

INSERT INTO unidades_medida_set (codigo, representante, descripcion) VALUES
    (77, 'UNI', 'Unidad'),
    (83, 'kg', 'Kilogramos');

INSERT INTO config_facturacion (id, proveedor, api_url, tenant_id, api_key_cifrada, ambiente, biller_habilitado, tipo_transaccion_default)
VALUES (1, 'facturasend', NULL, NULL, NULL, 'pruebas', 0, 1);

INSERT INTO estaciones (id, nombre_interno, nombre_impresora, ip, puerto, activo, impresora_tipo, impresora_windows, impresora_ancho_mm, impresora_mac, impresora_sin_tildes)
VALUES (1, 'Cocina', NULL, NULL, NULL, 1, 'red', NULL, 80, NULL, 0);

INSERT INTO canales_venta (id, nombre, activo, orden, fijo) VALUES (1, 'Salón', 1, 0, 1);

-- The counters as a database that went through every version has them: the
-- rowids keep the order in which each table first got its counter.
DELETE FROM sqlite_sequence;
INSERT INTO sqlite_sequence (rowid, name, seq) VALUES
    (6, 'etiquetas', 3),
    (8, 'sesiones_mesa', 0),
    (11, 'cola_facturacion', 0),
    (14, 'llamados', 0),
    (18, 'estaciones', 1),
    (19, 'deshechos', 0),
    (21, 'usuarios', 0),
    (27, 'recetas', 0),
    (28, 'trabajos_impresion', 0),
    (29, 'canales_venta', 1),
    (30, 'cuentas_financieras', 0),
    (31, 'descuentos_linea', 0),
    (32, 'detalle_pedido', 0),
    (33, 'detalle_ventas', 0),
    (34, 'gastos', 0),
    (35, 'movimientos_caja', 0),
    (36, 'movimientos_cuenta', 0),
    (37, 'pagos_venta', 0),
    (38, 'productos', 0),
    (39, 'reintegros_item', 0),
    (40, 'turnos_caja', 0),
    (41, 'ventas', 0),
    (42, 'compras', 0),
    (43, 'detalle_compras', 0),
    (44, 'ingredientes', 0),
    (45, 'movimientos_inventario', 0);
