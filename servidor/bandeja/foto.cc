/*
 * Takes one snapshot of the server and derives from it what the tray shows. foto_de queries the
 * view once and fills a FotoBandeja; the tooltip, menu line, notice and state key are computed
 * from that value alone, so texts made from one snapshot agree with each other. avanzar_anuncio
 * then compares keys between ticks. It stores nothing itself, so the caller must keep the returned
 * `anunciado` and `candidato` and pass them to the next call.
 */
#include "servidor/bandeja/foto.h"

#include "caja/configuracion/ajustes.h"
#include "caja/py/filas.h"
#include "puro/pytexto.h"
#include "servidor/despacho_nucleo/qr_estado.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"

namespace servidor::bandeja {
namespace {

class VistaDelServidor final : public EstadoParaBandeja {
 public:
  VistaDelServidor(std::shared_ptr<const main::EstadoServidor> estado, SondaIp sonda)
      : estado_(std::move(estado)), sonda_(std::move(sonda)) {}

  bool en_recuperacion() const override { return estado_->en_recuperacion(); }
  // Calling an empty std::function throws, so without a given probe the machine's own is used.
  std::optional<std::string> ip_local() const override { return sonda_ ? sonda_() : main::averiguar_ip_local(); }
  // Every failure here ends as no address, which foto_de counts as a sound network: an unreadable
  // database doesn't raise a network warning.
  std::optional<std::string> origen_qr() const override {
    if (estado_->en_recuperacion()) return std::nullopt;
    // Opening a database that is not there would leave an empty file in its
    // place at every tick, after a deletion of the data for instance.
    std::error_code ec;
    if (!std::filesystem::exists(estado_->ruta_base, ec)) return std::nullopt;
    auto fila = caja::configuracion::cargar_configuracion_externa(estado_->ruta_base);
    if (!fila.ok()) return std::nullopt;
    auto texto = caja::py::fila_texto_opcional(*fila, "origen_cliente");
    if (!texto) return std::nullopt;
    return std::string(*texto);
  }
  std::uint16_t puerto() const override { return estado_->puerto; }

 private:
  std::shared_ptr<const main::EstadoServidor> estado_;
  SondaIp sonda_;
};

// An empty text counts the same as a missing one.
bool hay_texto(const std::optional<std::string>& t) { return t && !t->empty(); }

// The first `n` characters of a UTF-8 text.
std::string primeros(std::string texto, std::size_t n) {
  // `i` counts bytes and `contados` characters: for "ñb" and n = 1 the loop stops at i = 2,
  // keeping the whole "ñ".
  std::size_t i = 0;
  for (std::size_t contados = 0; i < texto.size() && contados < n; ++contados)
    i += puro::pytexto::decodificar(texto, i).largo;
  texto.resize(i);
  return texto;
}

}  // namespace

std::shared_ptr<EstadoParaBandeja> vista_del_servidor(std::shared_ptr<const main::EstadoServidor> estado,
                                                      SondaIp sonda) {
  return std::make_shared<VistaDelServidor>(std::move(estado), std::move(sonda));
}

std::string direccion_del_servidor(const FotoBandeja& f) {
  if (hay_texto(f.ip_local)) return *f.ip_local + ":" + std::to_string(f.puerto);
  return "localhost:" + std::to_string(f.puerto) + " (no se detectó la red)";
}

std::string linea_de_estado(const FotoBandeja& f) {
  // The order is the precedence: closing hides recovery, and recovery hides a network problem.
  if (f.cerrando) return "Velmora · Cerrando";
  if (f.en_recuperacion) return "Velmora ⚠ En recuperación";
  if (!f.red_ok) return "Velmora ⚠ Problema de red";
  return "Velmora ● Operativo";
}

FotoBandeja foto_de(const EstadoParaBandeja& estado, bool cerrando) {
  FotoBandeja f;
  const auto origen = estado.origen_qr();
  f.ip_local = estado.ip_local();
  f.en_recuperacion = estado.en_recuperacion();
  f.puerto = estado.puerto();
  f.cerrando = cerrando;
  if (origen) f.host_qr = despacho_nucleo::host_de_url(*origen);
  // No stored address cannot be wrong; one without a host cannot match.
  f.red_ok = !hay_texto(origen) || (hay_texto(f.ip_local) && !f.host_qr.empty() && f.host_qr == *f.ip_local);
  return f;
}

ClaveEstado clave_de(const FotoBandeja& f) {
  if (f.en_recuperacion) return {"recuperacion", std::nullopt};
  // The address is part of the key, so moving from one wrong address to another is a new state.
  // Without a LAN address the detail is present but holds none, unlike the absent detail of the
  // other states.
  if (!f.red_ok) return {"red", f.ip_local};
  return {"operativo", std::nullopt};
}

std::string texto_tooltip(const FotoBandeja& f) {
  std::string t;
  if (f.cerrando) {
    t = "Velmora · Cerrando: espera a que termine una copia de seguridad";
  } else if (f.en_recuperacion) {
    t = "Velmora ⚠ En recuperación. Hacé clic para ver qué hacer.";
  } else if (f.red_ok) {
    t = "Velmora ● Operativo · " + direccion_del_servidor(f);
  } else {
    t = "Velmora ⚠ Problema de red. QR: " + f.host_qr + ". Ahora: " + (hay_texto(f.ip_local) ? *f.ip_local : "sin red");
  }
  return primeros(std::move(t), 127);
}

// Ignores `cerrando`, as clave_de does, so the notice describes the state underneath a pending
// close.
AvisoEstado aviso_de_estado(const FotoBandeja& f) {
  if (f.en_recuperacion)
    return {"Velmora está en recuperación", "Hacé clic en el ícono de Velmora, al lado del reloj, para ver qué hacer.",
            true};
  if (!f.red_ok)
    return {"Velmora: problema de red",
            "La PC ahora usa " + (hay_texto(f.ip_local) ? *f.ip_local : std::string("(sin red)")) +
                ", pero los QR dicen " + f.host_qr + ". Los QR impresos pueden no funcionar.",
            true};
  return {"Velmora", "Todo en orden: Velmora está operativo.", false};
}

bool hay_que_anunciar(const std::optional<ClaveEstado>& anterior, const ClaveEstado& nuevo) {
  if (anterior) return *anterior != nuevo;
  return nuevo.nombre != "operativo";
}

Anuncio avanzar_anuncio(const std::optional<ClaveEstado>& anunciado, const std::optional<Candidato>& candidato,
                        const ClaveEstado& actual, std::chrono::steady_clock::duration ahora) {
  // A good first state is recorded as announced without a notice, so a later problem has something
  // to differ from.
  if (!anunciado && actual.nombre == "operativo") return {actual, std::nullopt, false};
  // Returning to the announced state drops the candidate; a brief change leaves no count behind.
  if (anunciado && *anunciado == actual) return {anunciado, std::nullopt, false};
  if (candidato && candidato->first == actual) {
    // The cast truncates, so 9.9 s still waits. A state first seen at 5 s is announced by a tick
    // at 15 s.
    if (std::chrono::duration_cast<std::chrono::seconds>(ahora - candidato->second).count() >= 10)
      return {actual, std::nullopt, hay_que_anunciar(anunciado, actual)};
    // The candidate keeps its first time; renewing it at each tick would stop the count from ever
    // reaching 10.
    return {anunciado, candidato, false};
  }
  return {anunciado, Candidato{actual, ahora}, false};
}

}  // namespace servidor::bandeja
