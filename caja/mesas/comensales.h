// Diners: one person, or one share of the bill, in a session. Staff add
// them by name or with a generated label ("Invitado", "Invitado 2", ...); a
// guest checks in from the table's QR and gets a diner token, which the
// phone sends back on the customer routes and which is good ("vivo") while
// the session is open and the diner is under 48 hours old.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "caja/db/comensales.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace caja::mesas {

// The new diner's id. A text name has its words joined by single blanks (a
// blank one counts as none); a name of another kind is Valor "El nombre del
// comensal tiene que ser texto".
Res<int64_t> agregar_comensal(const std::filesystem::path& ruta_bd, int64_t id_sesion, const puro::ValorPy* nombre);

// A guest's check-in once its own checks passed: the table (none for an
// account without table) and the name, its words joined by single blanks.
struct IngresoPorQr {
  std::optional<std::string> mesa;
  std::string nombre;
};

// The checks of a check-in that need no database: the kind must be the text
// 'mesa' or 'llevar' ("tipo debe ser 'mesa' o 'llevar'"), the name not blank
// ("Falta el nombre del comensal").
Res<IngresoPorQr> leer_ingreso_por_qr(const std::string& mesa, const std::string& nombre, const puro::ValorPy& tipo);

// The guest's check-in at a table or ("llevar") a new account without
// table: the check-in record of caja::db::ingresar_comensal_por_qr.
Res<nucleo::ValorRespuesta> registrar_comensal_por_qr(const std::filesystem::path& ruta_bd, const IngresoPorQr& ingreso,
                                                      const db::GeneradorToken& generar_token);
// leer_ingreso_por_qr, then the check-in.
Res<nucleo::ValorRespuesta> registrar_comensal_por_qr(const std::filesystem::path& ruta_bd, const std::string& mesa,
                                                      const std::string& nombre, const puro::ValorPy& tipo,
                                                      const db::GeneradorToken& generar_token);

// "vivo" or "muerto" from the lookup's estado and horas.
std::string estado_token(const nucleo::FilaPy& fila);

// id_sesion, id_comensal, etiqueta, mesa, tipo, numero_cuenta and
// estado_token of the token's diner; none for an absent or empty token or
// one that names nobody.
Res<std::optional<nucleo::FilaPy>> sesion_del_token(const std::filesystem::path& ruta_bd,
                                                    const std::optional<std::string>& token);

// Stores the invoice receiver a diner asks for: {id_comensal, id_sesion,
// receptor: null or {documento, razon_social}}. The RUC loses every blank
// and is upper-cased; a non-empty one must be 3 to 10 digits, a hyphen and
// one digit. An empty RUC clears the request.
Res<nucleo::ValorRespuesta> guardar_receptor(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                             int64_t id_comensal, const puro::ValorPy& documento,
                                             const puro::ValorPy& razon_social);

}  // namespace caja::mesas
