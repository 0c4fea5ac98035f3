/*
 * Gives an administrator a checked package of the business data, the emptying of the data folder,
 * and the opening of that folder on this PC. Each handler settles the role first and returns a
 * refusal as it came. A download packs under the copy lock, checks the package outside it, and
 * hands the answer a shared guard that keeps the temporary folder until the sending is over. A
 * deletion checks the password on a connection it closes again, and only then takes the data lock
 * exclusively and the copy lock after it.
 */
#include "servidor/datos/rutas.h"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "acceso/auth/usuarios.h"
#include "acceso/paquete.h"
#include "caja/configuracion/copias.h"
#include "caja/reloj.h"
#include "nucleo/cerrojos.h"
#include "nucleo/descarga.h"
#include "plataforma/archivos.h"
#include "plataforma/escritorio.h"
#include "puro/utf8.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/app/respuestas.h"
#include "servidor/datos/vaciado.h"
#include "servidor/despacho_nucleo/despacho.h"
#include "servidor/main/estado.h"
#include "servidor/respaldo/memoria.h"
#include "transversal/log.h"

namespace servidor::datos {
namespace {

namespace fs = std::filesystem;
using puro::falla;

// What a download holds until its answer lets it go: it counts as a copy in
// progress (the shutdown waits for it) until its temporary folder is gone.
struct Descarga {
  // Members are destroyed in reverse order, so the folder below goes first and the copy stops
  // counting as in progress only afterwards. Swapping the two would let a shutdown finish with the
  // folder still on disk.
  caja::configuracion::CopiaEnCurso en_curso;
  std::optional<acceso::paquete::CarpetaTemporal> carpeta;
};

app::ValorJson lista_json(const std::vector<std::string>& textos) {
  std::vector<app::ValorJson> l;
  l.reserve(textos.size());
  for (const std::string& t : textos) l.push_back(app::json_texto(t));
  return app::json_lista(std::move(l));
}

}  // namespace

fs::path carpeta_de_datos(const main::EstadoServidor& estado) {
  if (estado.casa_negocio) return *estado.casa_negocio;
  auto carpeta = main::carpeta_que_contiene(estado.ruta_base);
  if (!carpeta || carpeta->empty()) return ".";
  return *carpeta;
}

puro::Resultado<DescargaPreparada, std::string> preparar_descarga(const fs::path& ruta_base) {
  auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-descarga");
  if (!carpeta) return falla(carpeta.error().descripcion);
  // From here the result owns the folder, so a return without it deletes whatever was written
  // there.
  DescargaPreparada d{std::move(carpeta).valor(), {}, ""};
  d.paquete = d.carpeta.ruta() / "datos.tar";
  std::optional<std::string> error;
  {
    // Held only while the package is written; the check below reads the finished file, so other
    // copies need not wait for it.
    std::lock_guard copias(nucleo::cerrojo_de_copias());
    if (auto hecho = acceso::paquete::armar_paquete(ruta_base, d.paquete); !hecho)
      error = acceso::paquete::mostrar_error_paquete(hecho.error());
  }
  // Checked as every backup is: the owner keeps this file as one, and a
  // copy the restore would refuse must never leave as if it were good.
  if (!error) error = acceso::paquete::verificar_copia_de_los_datos(d.paquete);
  // A name is made only for a package that passed both steps; the first error is kept and the
  // later steps are skipped.
  if (!error) {
    if (auto ahora = caja::reloj::ahora_local()) {
      const auto& t = *ahora;
      // The time of day comes as seconds since midnight. For 21:07:30 that is 76050: 76050 / 3600
      // = 21, and 76050 / 60 = 1267, of which 1267 % 60 = 7, giving "21h07".
      d.nombre = fmt::format("velmo-datos_{:04}-{:02}-{:02}_{:02}h{:02}.tar", t.fecha.anio, t.fecha.mes, t.fecha.dia,
                             t.segundos / 3600, t.segundos / 60 % 60);
    } else {
      error = nucleo::mostrar_error_negocio(ahora.error());
    }
  }
  if (error) return falla(std::move(*error));
  return d;
}

app::Respuesta responder_error_descarga(std::string_view texto) {
  return app::respuesta_error_json(500, "No se pudieron preparar los datos: " + std::string(texto));
}

std::optional<app::Respuesta> respuesta_de_copia_danada(std::string_view regla) {
  if (regla == "/api/admin/datos/descargar") return responder_error_descarga(kDatosDanados);
  if (regla == "/api/admin/backup/descargar") return app::respuesta_error_json(500, std::string(kDatosDanados));
  return std::nullopt;
}

app::Respuesta descargar_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // Made before the preparation, so that the packing counts as a copy in progress too, and shared
  // because the answer has to hold it after this function returns.
  auto guardia = std::make_shared<Descarga>();
  // If the copy is not admitted, no folder exists yet and there is nothing to undo.
  if (!guardia->en_curso.admitida()) return responder_error_descarga(caja::configuracion::kCerrandoSinCopia);
  auto lista = preparar_descarga(estado.ruta_base);
  if (!lista) return responder_error_descarga(lista.error());
  // Without this move the folder would be deleted when `lista` goes out of scope, before the body
  // is sent. The package's path is a separate member and stays usable.
  guardia->carpeta.emplace(std::move(lista->carpeta));
  // Looked up before the answer is built, so a package that cannot be examined gives a 500 with
  // its reason and not a 200 already begun.
  const auto leido = plataforma::archivos::actual().estado(lista->paquete.string());
  if (const auto* e = plataforma::archivos::error_de(leido)) return responder_error_descarga(e->descripcion);
  auto r = despacho_nucleo::responder_valor(
      estado, nucleo::RespuestaApi::archivo(200, "application/x-tar", lista->paquete,
                                            {{"Content-Disposition", nucleo::disposicion_de_descarga(lista->nombre)},
                                             {"Cache-Control", "no-cache"}},
                                            std::move(guardia)));
  return std::move(*r);
}

app::Respuesta eliminar_datos_locales(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // The role check can also pass without a user session, under the development bypass; then there
  // is no user id to check a password against.
  const auto* sesion = std::get_if<acceso_http::SesionUsuario>(&rol);
  if (!sesion)
    return app::respuesta_error_json(401,
                                     "Para eliminar los datos hace falta entrar con tu usuario admin: el bypass de "
                                     "desarrollo no reautentica a nadie.");
  // Stays empty when the body is not JSON, is not an object, has no "pin" or has one that is not
  // text, so {"pin": 5} gets the same 403 as a wrong password.
  std::optional<std::string> clave;
  if (auto cuerpo = acceso_http::leer_cuerpo_json(pedido))
    if (const puro::DictPy* d = cuerpo->como_dict())
      if (const puro::ValorPy* pin = puro::buscar_en_dict(*d, "pin"))
        if (const std::string* t = pin->como_str()) clave = *t;
  {
    // This block ends the connection's life before the deletion starts, so the handler does not
    // hold open a file it is about to delete.
    auto conexion = acceso_http::abrir_conexion_pedido(estado);
    if (!conexion) return std::move(conexion).error();
    bool bien = false;
    if (clave) {
      auto r = acceso::auth::comprobar_clave_de_usuario(conexion->conexion, sesion->id_usuario, *clave);
      // A check that failed to run counts as a wrong password: only a result that is present and
      // true goes on to the deletion.
      bien = r && *r;
    }
    (void)nucleo::cerrar_conexion(std::move(*conexion), true);
    if (!bien) return app::respuesta_error_json(403, "Contraseña incorrecta. No se eliminó nada.");
  }

  ResultadoVaciado hecho;
  {
    // The data lock is taken first, then the copy lock, which waits for a package being written.
    // Both are held until the marks below are set, so whoever was waiting for the data lock finds
    // the files already out of use.
    nucleo::CerrojoDeDatos::Escritura datos(nucleo::cerrojo_de_datos());
    std::lock_guard copias(nucleo::cerrojo_de_copias());
    hecho = vaciar_carpeta_de_datos(carpeta_de_datos(estado));
    respaldo::vaciar_estado_en_memoria(estado);
    // Until the program is closed nothing may open the files again: an open
    // would make an empty new database where the data were. Requests are
    // told so and the background jobs skip their work.
    datos.datos_fuera_de_uso() = true;
    estado.marcar_datos_eliminados();
  }
  transversal::log_advertencia("__main__", fmt::format("Datos locales eliminados por {}: {} entradas borradas, {} no ({})",
                                                       sesion->nombre, hecho.borrados.size(),
                                                       hecho.no_borrados.size(), hecho.carpeta));
  // Entries that could not be deleted do not make this an error: the answer is still 200 and names
  // them in "no_borrados".
  return app::respuesta_json(200, app::json_objeto({{"borrados", lista_json(hecho.borrados)},
                                                    {"carpeta", app::json_texto(hecho.carpeta)},
                                                    {"no_borrados", lista_json(hecho.no_borrados)}}));
}

app::Respuesta abrir_carpeta_de_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto rol = acceso_http::exigir_rol(estado, pedido, {"admin"});
  if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
  // A path need not be valid UTF-8, while the JSON answer needs text that is; the same repaired
  // text goes to the desktop and to the answer.
  const std::string carpeta = puro::utf8::reparar(carpeta_de_datos(estado).string());
  const char* sin_navegador = std::getenv("POS_SIN_NAVEGADOR");
  // An empty variable counts as unset. With a value such as "1" the desktop is not called at all
  // and the answer is the 200 below.
  if ((sin_navegador == nullptr || *sin_navegador == '\0') && !plataforma::escritorio::actual().abrir(carpeta))
    return app::respuesta_json(
        500, app::json_objeto({{"carpeta", app::json_texto(carpeta)},
                               {"error", app::json_texto("No se pudo abrir la carpeta desde acá: el sistema no "
                                                         "pudo iniciar el explorador de archivos")}}));
  return app::respuesta_json(200, app::json_objeto({{"carpeta", app::json_texto(carpeta)}}));
}

}  // namespace servidor::datos
