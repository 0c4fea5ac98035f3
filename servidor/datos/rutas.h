// The data routes of the administration page: the download of the business
// data as a backup package, the deletion of the local data behind the
// administrator's password, and opening the data folder on this PC. Each
// answers its request completely, its check of the role admin included.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/paquete.h"
#include "puro/resultado.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::datos {

// The business data folder the server started with; else the folder of the
// database's path, "." when it has none.
std::filesystem::path carpeta_de_datos(const main::EstadoServidor& estado);

struct DescargaPreparada {
  acceso::paquete::CarpetaTemporal carpeta;  // deleted when it goes
  std::filesystem::path paquete;            // "datos.tar" in it
  std::string nombre;             // "velmo-datos_%Y-%m-%d_%Hh%M.tar", local time
};

// The package of `ruta_base` and its kelp.db, made under the copy lock in a
// new temporary folder "velmo-descarga-…" and verified as every backup is
// (acceso::paquete::verificar_copia_de_los_datos); on failure that folder is
// gone and the text says why.
puro::Resultado<DescargaPreparada, std::string> preparar_descarga(const std::filesystem::path& ruta_base);

// 500 {"error": "No se pudieron preparar los datos: {texto}"}.
app::Respuesta responder_error_descarga(std::string_view texto);

inline constexpr std::string_view kDatosDanados =
    "Los datos de esta PC están dañados, y una copia de ellos no serviría para restaurar. Qué hacer: restaurá una "
    "copia anterior desde la carpeta de las copias; antes de reemplazarlos, el POS guarda aparte los datos dañados "
    "tal como están.";

// What a download of the data answers when it met damage that put the server
// into recovery: not the recovery's 503, but why no copy went out. The data
// download: responder_error_descarga(kDatosDanados); the backup download:
// 500 {"error": kDatosDanados} (its failure record keeps its own reason).
// None for any other route (`regla`: the route's rule).
std::optional<app::Respuesta> respuesta_de_copia_danada(std::string_view regla);

// GET "/api/admin/datos/descargar": the package streamed as
// application/x-tar; its temporary folder goes with the answer.
app::Respuesta descargar_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// POST "/api/admin/datos/eliminar" {"pin"}: empties the data folder.
// Reaches here without the data lock, which it takes exclusively once the
// password is checked.
app::Respuesta eliminar_datos_locales(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// POST "/api/admin/datos/abrir-carpeta": opens the data folder on this PC
// (not with POS_SIN_NAVEGADOR set); 200 {"carpeta"}.
app::Respuesta abrir_carpeta_de_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

}  // namespace servidor::datos
