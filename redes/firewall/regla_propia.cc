#include "redes/firewall/regla_propia.h"

#include <mutex>
#include <shared_mutex>

#include "plataforma/procesos.h"
#include "puro/utf16.h"

namespace redes::firewall {

namespace fw = plataforma::firewall;

namespace {

constexpr std::string_view kCarpetaPorDefecto = "C:\\Windows\\System32";
constexpr auto kLimiteNetsh = std::chrono::seconds(15);

struct Ranura {
  std::shared_mutex candado;
  LanzadorElevado lanzador;
};

Ranura& ranura() {
  static auto* r = new Ranura();
  return *r;
}

// The standard Windows quoting of one argument (the rules the C runtime
// and CommandLineToArgvW read back): backslashes count only before a quote.
void citar(std::string& linea, std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    linea += arg;
    return;
  }
  linea += '"';
  std::size_t barras = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    if (c == '"') linea.append(2 * barras + 1, '\\');
    else linea.append(barras, '\\');
    barras = 0;
    linea += c;
  }
  linea.append(2 * barras, '\\');
  linea += '"';
}

}  // namespace

OrdenSinVentana orden_mostrar_regla(std::string_view carpeta) {
  return {unir_ruta(carpeta, "netsh.exe"),
          {"advfirewall", "firewall", "show", "rule", "name=" + std::string(kNombreRegla)},
          kCrearSinVentana};
}

std::string linea_de_ordenes(const OrdenSinVentana& orden) {
  std::string linea = "\"" + orden.programa + "\"";
  for (const std::string& a : orden.argumentos) {
    linea += ' ';
    citar(linea, a);
  }
  return linea;
}

Terminacion ejecutar_con_limite(const OrdenSinVentana& orden, std::chrono::milliseconds limite) {
  plataforma::procesos::Orden o;
  o.programa = orden.programa;
  o.argumentos = orden.argumentos;
  o.salidas = plataforma::procesos::Salidas::Nulas;
  const auto d = plataforma::procesos::ejecutar(o, limite, std::chrono::milliseconds(50));
  if (!d.termino()) return {};
  return {true, static_cast<std::uint32_t>(d.codigo)};
}

EstadoRegla comprobar_regla(fw::ApiFirewall& api) {
  const Terminacion t = ejecutar_con_limite(orden_mostrar_regla(carpeta_sistema(api)), kLimiteNetsh);
  if (t.termino && t.codigo == 0) return EstadoRegla::Presente;
  if (t.termino && t.codigo == 1) return EstadoRegla::Ausente;
  return EstadoRegla::Indeterminado;
}

std::string carpeta_sistema(fw::ApiFirewall& api) {
  std::u16string buffer(fw::kUnidadesCarpetaSistema, u'\0');
  const std::uint32_t n = api.carpeta_del_sistema(buffer);
  if (n == 0 || n >= fw::kUnidadesCarpetaSistema || n > buffer.size()) return std::string(kCarpetaPorDefecto);
  return puro::utf16::desde_utf16(std::u16string_view(buffer).substr(0, n));
}

std::string unir_ruta(std::string_view carpeta, std::string_view nombre) {
  std::string r(carpeta);
  if (r.empty() || (r.back() != '/' && r.back() != '\\')) r += '\\';
  r += nombre;
  return r;
}

std::string armar_parametros_cmd(std::string_view netsh, std::uint16_t puerto) {
  const std::string nombre = "\"" + std::string(kNombreRegla) + "\"";
  const std::string borrar = "advfirewall firewall delete rule name=" + nombre;
  const std::string agregar = "advfirewall firewall add rule name=" + nombre +
                              " dir=in action=allow protocol=TCP localport=" + std::to_string(puerto) +
                              " profile=private,public remoteip=localsubnet";
  const std::string ruta(netsh);
  return "/d /s /c \"\"" + ruta + "\" " + borrar + " & \"" + ruta + "\" " + agregar + "\"";
}

std::string ejecutar_elevado(std::string_view carpeta, std::uint16_t puerto, fw::ApiFirewall& api) {
  const std::string cmd = unir_ruta(carpeta, "cmd.exe");
  const std::string parametros = armar_parametros_cmd(unir_ruta(carpeta, "netsh.exe"), puerto);
  LanzadorElevado lanzador;
  {
    std::shared_lock l(ranura().candado);
    lanzador = ranura().lanzador;
  }
  using puro::utf16::a_utf16;
  const fw::DesenlaceElevado d = lanzador ? lanzador("runas", cmd, parametros)
                                          : api.lanzar_elevado(a_utf16("runas"), a_utf16(cmd), a_utf16(parametros));
  switch (d.estado) {
    case fw::DesenlaceElevado::Estado::Terminado: return d.codigo == 0 ? "ok" : "error";
    case fw::DesenlaceElevado::Estado::Rechazado: return "cancelado";
    case fw::DesenlaceElevado::Estado::Fallido: break;
  }
  return "error";
}

std::string reparar_regla(std::uint16_t puerto, fw::ApiFirewall& api) {
  return ejecutar_elevado(carpeta_sistema(api), puerto, api);
}

void fijar_lanzador_elevado(LanzadorElevado lanzador) {
  std::unique_lock l(ranura().candado);
  ranura().lanzador = std::move(lanzador);
}

}  // namespace redes::firewall
