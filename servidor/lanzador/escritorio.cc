#include "servidor/lanzador/escritorio.h"

#include <string>

#include "plataforma/escritorio.h"
#include "servidor/bandeja/windows/llamadas.h"
#include "servidor/entorno.h"

namespace servidor::lanzador {

void adjuntar_consola() { bandeja::windows::conectar_consola_padre(); }

void abrir_navegador(std::uint16_t puerto) {
  if (interruptor_activo("POS_SIN_NAVEGADOR")) return;
  bandeja::windows::abrir_con_shell_sin_registro("http://localhost:" + std::to_string(puerto) + "/");
}

void mantener_despierta(bool despierta) { plataforma::escritorio::actual().mantener_despierta(despierta); }

}  // namespace servidor::lanzador
