/*
 * Forwards desktop calls to the platform implementation in use at that moment, so a replacement
 * made meanwhile takes effect at the next call.
 */
#include "servidor/bandeja/windows/llamadas.h"

#include <cstdlib>

#include "plataforma/carpetas.h"
#include "plataforma/escritorio.h"
#include "puro/utf8.h"
#include "transversal/log.h"

namespace servidor::bandeja::windows {

void abrir_con_shell(std::string_view destino) {
  if (!plataforma::escritorio::actual().abrir(destino)) {
    transversal::log_advertencia("root", "No se pudo abrir " + std::string(destino));
  }
}

void abrir_con_shell_sin_registro(std::string_view destino) { (void)plataforma::escritorio::actual().abrir(destino); }

std::string carpeta_programdata() {
  if (auto c = plataforma::carpetas::sistema().carpeta_programdata()) return *c;
  // A value that is not valid UTF-8 is treated as if the variable were missing, and the fixed path
  // is returned. The text getenv points to is copied into the result at once.
  const char* v = std::getenv("ProgramData");
  if (v != nullptr && puro::utf8::es_valido(v)) return v;
  return "C:\\ProgramData";
}

void conectar_consola_padre() { plataforma::escritorio::actual().conectar_consola_padre(); }

void no_heredar_salidas() { plataforma::escritorio::actual().no_heredar_salidas(); }

plataforma::candado::Resultado crear_candado(std::string_view nombre) {
  return plataforma::candado::actual().crear(nombre);
}

void cuadro_de_error(std::string_view titulo, std::string_view mensaje) {
  plataforma::escritorio::actual().cuadro_de_error(titulo, mensaje);
}

}  // namespace servidor::bandeja::windows
