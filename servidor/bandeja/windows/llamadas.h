// The small desktop calls that the launcher and the tray share: opening a
// page, file or folder with the shell, the machine-wide application-data
// folder, the parent's console, keeping the standard streams out of child
// programs, the named single-instance lock and the error box of a failed
// start. No state of their own; each goes to the platform layer in use.
#pragma once

#include <string>
#include <string_view>

#include "plataforma/candado.h"

namespace servidor::bandeja::windows {

// Opens the target with the shell; a refusal is logged (WARNING, "root":
// "No se pudo abrir {destino}").
void abrir_con_shell(std::string_view destino);
// The same, without looking at the outcome.
void abrir_con_shell_sin_registro(std::string_view destino);

// The system's common application-data folder; else the variable
// ProgramData when it is set (even empty); else "C:\ProgramData".
std::string carpeta_programdata();

void conectar_consola_padre();
void no_heredar_salidas();

// Takes the named lock: Tomado with the handle (the caller keeps it for the
// life of the process), Ocupado when another holder has it (also one this
// account may not open), Fallo with the system's error text otherwise.
plataforma::candado::Resultado crear_candado(std::string_view nombre);

// The error box, topmost and without owner; returns when it is closed.
void cuadro_de_error(std::string_view titulo, std::string_view mensaje);

}  // namespace servidor::bandeja::windows
