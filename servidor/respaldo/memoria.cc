#include "servidor/respaldo/memoria.h"

#include "acceso/instalacion.h"
#include "acceso/kelpdb.h"
#include "nucleo/conexion.h"
#include "servidor/main/estado.h"

namespace servidor::respaldo {

void vaciar_estado_en_memoria(const main::EstadoServidor& estado) {
  // The data files changed under the pools (their callers emptied them
  // before the change; a connection opened meanwhile goes now).
  nucleo::vaciar_conexiones(estado.ruta_base);
  nucleo::vaciar_conexiones(acceso::kelpdb::ruta_kelpdb(estado.ruta_base));
  nucleo::vaciar_conexiones(acceso::instalacion::ruta_acceso_db(estado.carpeta_acceso));
  if (estado.fichas_acceso) estado.fichas_acceso->vaciar();
  if (estado.tabla_acceso) estado.tabla_acceso->vaciar();
  if (estado.codigos_vinculo) acceso::aparatos::olvidar_codigos_vinculo(*estado.codigos_vinculo);
  if (estado.ritmo_pedidos) estado.ritmo_pedidos->vaciar();
}

}  // namespace servidor::respaldo
