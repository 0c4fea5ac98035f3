// The notices of print jobs that did not come out: the screens list the
// jobs of the current cash shift (of today without any shift) that failed,
// are of unknown fate or are held, until somebody reprints them or marks
// them as come out. Network addresses in the motives are shown only to
// administrators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "caja/cola/impresoras.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::cola {

// Whether a dotted IPv4 address (four groups of one to three ASCII digits)
// starts at position d, not glued to a word character on either side; the
// position after its last digit.
std::optional<std::size_t> ipv4_en(std::u32string_view texto, std::size_t d);

// A non-empty text without its addresses, each taken with the blanks
// before it and a preceding "en" and its blanks; any other cell as it is.
nucleo::ValorRespuesta motivo_sin_ip(const nucleo::ValorSql& motivo);

}  // namespace caja::cola

namespace caja::db {

// The notices, in job order: {id, tipo, numero, destino, id_estacion,
// nombre, estado, motivo, reimpresion, id_pedido, mesa, id_venta}.
cola::Res<nucleo::ValorRespuesta> listar_avisos_impresion(const std::filesystem::path& ruta_bd, bool es_admin);

// {id_trabajo, resuelto: true}; Valor "Ese aviso ya no está" for a job
// that gives no notice that can be marked (missing, settled, held).
cola::Res<nucleo::ValorRespuesta> marcar_aviso_resuelto(const std::filesystem::path& ruta_bd, int64_t id_trabajo);

}  // namespace caja::db
