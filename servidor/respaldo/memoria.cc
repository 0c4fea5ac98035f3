#include "servidor/respaldo/memoria.h"

#include "servidor/main/estado.h"

namespace servidor::respaldo {

void vaciar_estado_en_memoria(const main::EstadoServidor& estado) {
  if (estado.fichas_acceso) estado.fichas_acceso->vaciar();
  if (estado.tabla_acceso) estado.tabla_acceso->vaciar();
  if (estado.codigos_vinculo) acceso::aparatos::olvidar_codigos_vinculo(*estado.codigos_vinculo);
  if (estado.ritmo_pedidos) estado.ritmo_pedidos->vaciar();
}

}  // namespace servidor::respaldo
