// The database side of closing a cash shift and of reading closings back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "caja/contabilidad/cierre.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja::db {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The row without its first tipo, numero_cuenta and canal_del_titulo, with
// "titulo" (caja::mesas::titulo_de_sesion of the whole row) appended.
nucleo::FilaPy poner_titulo_a_sesion(nucleo::FilaPy fila);

struct PedidoCierre {
  nucleo::ValorSql nota;  // the bind value: NULL for a note Python finds false
  std::optional<int64_t> id_usuario;
  std::optional<std::string> rol;
  int64_t id_turno = 0;
  int64_t contado = 0;
  nucleo::ValorRespuesta nota_documento;  // the note the document keeps, or null
};

struct TurnoCerrado {
  nucleo::ValorRespuesta::Dict entradas;  // id_turno ... cierre, the answer's first thirteen
  int64_t esperado = 0;
  std::vector<contabilidad::cierre::EstadisticaAnulacion> estadisticas;
};

// Closes the shift, writes the expected and counted cash, books their
// difference as an 'ajuste' of the shift's account and stores the document,
// all in one transaction: a refusal leaves the shift open and nothing
// written.
Res<TurnoCerrado> cerrar_turno_caja(const Ruta& ruta_bd, const PedidoCierre& pedido);

// (id_usuario_cierra, id_usuario) of the shift, or none.
Res<std::optional<nucleo::FilaPy>> usuarios_del_turno(const Ruta& ruta_bd, int64_t id_turno);

struct CierreGuardado {
  std::optional<nucleo::FilaPy> documento;
  std::optional<nucleo::FilaPy> turno;  // the shift's estado, read only without a document
};
Res<CierreGuardado> leer_cierre_guardado(const Ruta& ruta_bd, int64_t id_turno);

Res<std::vector<nucleo::FilaPy>> cierres_recientes(const Ruta& ruta_bd, int64_t limite);

}  // namespace caja::db
