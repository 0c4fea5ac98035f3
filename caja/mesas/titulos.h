// The small rules on a session's row shared by every reader of sessions: its
// display title, its table, its kind from the table text, the channel an
// opening may take, and the title column that answers drop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::mesas {

// From the row's tipo, mesa, canal_del_titulo and numero_cuenta: "Mesa
// {mesa}" unless tipo is 'llevar'; for 'llevar' "{canal} #{numero}", or the
// channel's name alone when numero_cuenta is NULL (Python str() of the
// cells). Never fails.
std::string titulo_de_sesion(const nucleo::FilaPy& fila);

// None for an account without table ('llevar'), else str() of mesa.
std::optional<std::string> mesa_de_fila(const nucleo::FilaPy& fila);

// 'llevar' when the text's upper case (Python's) is "LLEVAR", else 'mesa'.
std::string tipo_por_texto_mesa(std::string_view mesa);

// None for 'llevar', the table for 'mesa'; any other kind is Valor "tipo
// debe ser 'mesa' o 'llevar'".
puro::Resultado<std::optional<std::string>, nucleo::ErrorNegocio> mesa_segun_tipo(std::string_view mesa,
                                                                                 std::string_view tipo);

// The channel value an opening uses: 1 when none is given; a table only
// takes channel 1 ("Una mesa es del canal «Salón»: el canal se elige en una
// cuenta sin mesa", or the integer field message of "El canal"); an account
// without table passes the value on unchecked, for the channel reading.
// REQUIRES: canal, when given, lives as long as the call.
puro::Resultado<puro::ValorPy, nucleo::ErrorNegocio> canal_de_apertura(const std::optional<std::string>& mesa,
                                                                       const puro::ValorPy* canal);

// The row without any entry named canal_del_titulo: the column only feeds
// the title and is never shown.
nucleo::FilaPy quitar_canal_del_titulo(nucleo::FilaPy fila);

}  // namespace caja::mesas
