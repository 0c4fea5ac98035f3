/*
 * Gathers facts about the server, its network and its backups, and turns them into the Spanish
 * text of a box. juntar_diagnostico does the querying and fills a DatosDiagnostico;
 * texto_diagnostico then formats that struct together with a FotoBandeja. A fact that could not be
 * read generally stays an empty optional, and the formatting step chooses the phrase shown in its
 * place.
 */
#include "servidor/bandeja/diagnostico.h"

#include <cstdio>

#include "caja/configuracion/backups.h"
#include "plataforma/archivos.h"
#include "puro/tiempo.h"
#include "servidor/main/estado.h"
#include "servidor/recuperacion/versiones.h"
#include "transversal/log.h"

namespace servidor::bandeja {
namespace {

using redes::firewall::EstadoRegla;

// An empty string counts as missing too, so a label is not left with nothing after it.
std::string o_bien(const std::optional<std::string>& t, std::string_view en_su_lugar) {
  return t && !t->empty() ? *t : std::string(en_su_lugar);
}

std::string texto_regla(EstadoRegla r) {
  switch (r) {
    case EstadoRegla::Presente:
      return "instalada";
    case EstadoRegla::Ausente:
      return "NO está (los celulares no van a poder entrar)";
    case EstadoRegla::Indeterminado:
      break;
  }
  return "no se pudo comprobar";
}

// Keeps two cases apart: no value means the query failed, an empty list means it worked and found
// no connected network.
std::string texto_redes(const std::optional<std::vector<redes::firewall::RedConectada>>& redes) {
  if (!redes) return "no se pudo leer";
  if (redes->empty()) return "sin red conectada";
  std::string t;
  for (const auto& r : *redes) {
    if (!t.empty()) t += ", ";
    t += r.nombre + " (" + r.categoria + ")";
  }
  return t;
}

}  // namespace

std::optional<std::string> fecha_local_de_archivo(std::int64_t modificado) {
  // Both terms are cut to whole seconds before subtracting, which gives Unix seconds: 15:30 UTC on
  // 10 January 2026 becomes 1768059000.
  const std::int64_t segundos = modificado / 10'000'000 - plataforma::archivos::kDe1601a1970 / 10'000'000;
  auto utc = puro::tiempo::fecha_hora_de_segundos(segundos, 0);
  if (!utc.ok()) return std::nullopt;
  // The offset is looked up for the UTC moment and the shifted seconds are converted afresh, so
  // the date moves along with the hour.
  auto local = puro::tiempo::fecha_hora_de_segundos(segundos + puro::tiempo::desfase_paraguay(*utc), 0);
  if (!local.ok()) return std::nullopt;
  char b[32];
  // segundos counts from midnight: 45000 gives hour 12, and 750 % 60 gives minute 30.
  std::snprintf(b, sizeof b, "%s %02d:%02d", puro::tiempo::fecha_dd_mm_aaaa(local->fecha).c_str(),
                local->segundos / 3600, local->segundos / 60 % 60);
  return std::string(b);
}

DatosDiagnostico juntar_diagnostico(const main::EstadoServidor& estado, redes::firewall::ProbadorFirewall& probador) {
  DatosDiagnostico d;
  d.version = recuperacion::leer_version_activa(estado.carpeta_arranque);
  d.ruta_log = transversal::ruta_del_log();
  d.regla = probador.comprobar_regla();
  d.red_de_esta_pc = probador.redes_conectadas();
  // The fields above are filled first so that recovery mode still reports them.
  if (estado.en_recuperacion()) return d;

  auto ultimo = caja::configuracion::ultimo_backup(estado.ruta_base);
  if (!ultimo.ok()) {
    d.aviso_respaldo = "no se pudo comprobar el estado del respaldo";
    return d;
  }
  // A listing that succeeds may still hold no archive; ultima_copia then stays empty.
  if (*ultimo) d.ultima_copia = fecha_local_de_archivo((*ultimo)->modificado);

  std::optional<std::string> casa;
  if (estado.casa_negocio) casa = estado.casa_negocio->string();
  const auto salud = caja::configuracion::salud_del_backup(estado.ruta_base, casa);
  if (const auto* dict = salud.si_dict()) {
    const nucleo::ValorRespuesta* estado_salud = nullptr;
    const nucleo::ValorRespuesta* motivo = nullptr;
    for (const auto& e : nucleo::entradas_sin_repetir(*dict)) {
      if (*e.clave == "salud") estado_salud = e.valor;
      if (*e.clave == "motivo") motivo = e.valor;
    }
    // A missing or non-text salud counts as unhealthy, but a warning appears only when motivo is a
    // text.
    const bool ok = estado_salud && estado_salud->si_texto() && *estado_salud->si_texto() == "ok";
    if (!ok && motivo && motivo->si_texto()) d.aviso_respaldo = *motivo->si_texto();
  }
  return d;
}

std::string texto_diagnostico(const FotoBandeja& f, const DatosDiagnostico& d) {
  std::string estado = linea_de_estado(f);
  // Cuts the leading name by length without comparing it, so linea_de_estado must keep starting
  // with those eight characters.
  estado.erase(0, std::string_view("Velmora ").size());
  std::string t = "Estado: " + estado;
  t += "\nDirección de esta PC: " + direccion_del_servidor(f);
  t += "\nDirección guardada para los QR: " + (f.host_qr.empty() ? std::string("(ninguna todavía)") : f.host_qr);
  t += "\nVersión: " + o_bien(d.version, "(sin dato)");
  t += "\nÚltima copia de seguridad: " +
       o_bien(d.ultima_copia, "ninguna todavía (no cuentan las copias que Velmora guarda solo al actualizar)");
  if (d.aviso_respaldo && !d.aviso_respaldo->empty()) t += "\nAtención con el respaldo: " + *d.aviso_respaldo;
  t += "\nRegla de firewall «Velmora — acceso LAN»: " + texto_regla(d.regla);
  t += "\nRed de esta PC: " + texto_redes(d.red_de_esta_pc);
  t += "\nRegistros: " + o_bien(d.ruta_log, "(sin dato)");
  return t;
}

}  // namespace servidor::bandeja
