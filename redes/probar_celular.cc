/*
 * Keeps the phone test's state and turns a failed test into an explanation for the page. A nonce
 * enters through registrar; anotar_llegada and consultar then share the map under m_ and drop
 * expired tests before they look it up. The free functions forward to one registry for the
 * process. The explanation does not read the registry: explicar_prueba takes the arrival as an
 * argument, asks the checker, lets diagnosticar choose the case and reshapes the result as JSON.
 */
#include "redes/probar_celular.h"

#include <cstdio>

namespace redes::probar_celular {

using nucleo::lista_de_textos;
using nucleo::ValorRespuesta;
using firewall::EstadoRegla;

namespace {

// Ends in a colon because the entries of kPosibilidades continue it; its «tres salidas» must match
// their number.
constexpr std::string_view kRouter =
    "Puede ser el router del proveedor: muchos separan a los celulares de la PC (se llama «aislamiento de "
    "clientes»). Si es eso, hay tres salidas, de la más fácil a la más segura:";
const std::vector<std::string> kPosibilidades = {
    "Conectá la PC al router con un cable.",
    "Pedile al proveedor que saque esa separación.",
    "Usá un router propio para el local.",
};
constexpr std::string_view kNotaDatos = "Revisá también que el celular no esté con datos móviles.";

}  // namespace

std::string_view palabra(ResultadoLlegada resultado) {
  // NoVale leaves the switch, so the final return also answers for a value outside the
  // enumerators.
  switch (resultado) {
    case ResultadoLlegada::Llego: return "llego";
    case ResultadoLlegada::YaLlego: return "ya_llego";
    case ResultadoLlegada::EsLaPc: return "es_la_pc";
    case ResultadoLlegada::NoVale: break;
  }
  return "no_vale";
}

// The monotonic clock is shared, but hora_ is kept as a reference, so the hour clock must outlive
// the registry. Ages come from the first; the second only gives the text of the arrival.
RegistroPruebas::RegistroPruebas(std::shared_ptr<const acceso::reloj::Monotono> reloj,
                                 const puro::tiempo::Reloj& hora,
                                 std::function<bool(std::string_view)> es_de_esta_pc)
    : reloj_(std::move(reloj)), hora_(hora), es_de_esta_pc_(std::move(es_de_esta_pc)) {}

void RegistroPruebas::purgar(acceso::reloj::Instante ahora) {
  // Strict comparison: an age of exactly 300 s stays and 300.2 s goes.
  std::erase_if(pruebas_, [&](const auto& p) { return ahora - p.second.creada > kVida; });
}

std::string RegistroPruebas::registrar(std::string nonce) {
  std::lock_guard l(m_);
  // Clearing first keeps the map at one entry; registering the same nonce again also restarts its
  // life and forgets its arrival.
  pruebas_.clear();
  pruebas_[nonce] = Prueba{reloj_->ahora(), std::nullopt};
  return nonce;
}

ResultadoLlegada RegistroPruebas::anotar_llegada(std::string_view nonce, std::string_view ip) {
  {
    // This lock ends before the address test, so that test may itself call the registry; m_ is not
    // recursive.
    std::lock_guard l(m_);
    purgar(reloj_->ahora());
    auto it = pruebas_.find(nonce);
    if (it == pruebas_.end()) return ResultadoLlegada::NoVale;
    if (it->second.llegada) return it->second.llegada->ip == ip ? ResultadoLlegada::YaLlego : ResultadoLlegada::NoVale;
  }
  // The address test asks the system for this PC's names and addresses.
  if (es_de_esta_pc_(ip)) return ResultadoLlegada::EsLaPc;
  // Made before the second lock, so m_ is not held while the clock is read.
  std::string hora = hora_de_llegada(hora_);
  std::lock_guard l(m_);
  // The first iterator cannot be reused: a registration in between clears the map and would leave
  // it dangling.
  auto it = pruebas_.find(nonce);
  if (it == pruebas_.end() || it->second.llegada) return ResultadoLlegada::NoVale;
  it->second.llegada = Llegada{std::string(ip), std::move(hora)};
  return ResultadoLlegada::Llego;
}

std::optional<EstadoPrueba> RegistroPruebas::consultar(std::string_view nonce) {
  std::lock_guard l(m_);
  // One reading serves both the purge and the subtraction, so they agree on the test's age.
  const acceso::reloj::Instante ahora = reloj_->ahora();
  purgar(ahora);
  auto it = pruebas_.find(nonce);
  if (it == pruebas_.end()) return std::nullopt;
  // A reading earlier than the creation counts as zero, which keeps both figures within 0 to 300.
  const auto transcurrido = std::max(ahora - it->second.creada, acceso::reloj::Instante::zero());
  EstadoPrueba e;
  e.llegada = it->second.llegada;
  e.transcurridos = std::chrono::duration_cast<std::chrono::seconds>(transcurrido).count();
  // Both figures are cut to whole seconds, so they may add up to 299: at 0.5 s they are 0 and 299.
  e.vence_en = transcurrido >= kVida ? 0 : std::chrono::duration_cast<std::chrono::seconds>(kVida - transcurrido).count();
  return e;
}

RegistroPruebas& pruebas_en_curso() {
  // Being a pointer, it runs no destructor at exit, so a thread still answering then finds the
  // mutex alive.
  static auto* r = new RegistroPruebas();
  return *r;
}

puro::Resultado<std::string, acceso::azar::SinAzar> nuevo_nonce() {
  // A failing random source makes this function fail too, so no nonce comes from bytes the source
  // did not vouch for.
  auto bytes = PROBAR(acceso::azar::bytes_aleatorios(16));
  return acceso::azar::a_base64url(bytes);
}

std::string registrar_prueba(std::string nonce) { return pruebas_en_curso().registrar(std::move(nonce)); }

ResultadoLlegada anotar_llegada(std::string_view nonce, std::string_view ip) {
  return pruebas_en_curso().anotar_llegada(nonce, ip);
}

std::optional<EstadoPrueba> consultar_prueba(std::string_view nonce) { return pruebas_en_curso().consultar(nonce); }

ValorRespuesta estado_a_json(const EstadoPrueba& estado) {
  // Stays null while waiting. The word in "estado" depends on the same optional, so the two keys
  // cannot disagree.
  ValorRespuesta llego = ValorRespuesta::nulo();
  if (estado.llegada) {
    llego = ValorRespuesta::dict(
        {{"hora", ValorRespuesta::texto(estado.llegada->hora)}, {"ip", ValorRespuesta::texto(estado.llegada->ip)}});
  }
  return ValorRespuesta::dict({
      {"estado", ValorRespuesta::texto(estado.llegada ? "llego" : "esperando")},
      {"llego", std::move(llego)},
      {"transcurridos", ValorRespuesta::entero(estado.transcurridos)},
      {"vence_en", ValorRespuesta::entero(estado.vence_en)},
  });
}

std::string hora_de_llegada(const puro::tiempo::Reloj& reloj) {
  auto ahora = puro::tiempo::ahora_paraguay(reloj);
  if (!ahora) return "--:--";
  char texto[16];
  // Seconds of the day are cut, not rounded: 43445 gives 43445 / 3600 = 12 and 724 % 60 = 4, so
  // "12:04".
  std::snprintf(texto, sizeof texto, "%02d:%02d", ahora->segundos / 3600, ahora->segundos / 60 % 60);
  return texto;
}

Explicacion diagnosticar(bool llego, const std::optional<std::vector<firewall::RedConectada>>& redes,
                         const std::optional<std::vector<std::string>>& bloqueantes, EstadoRegla regla) {
  // The cases are tried in order and the first that fits returns; fields it does not set stay
  // empty.
  Explicacion e;
  if (llego) {
    e.caso = "llego";
    e.titular = "Llegó tu celular";
    e.detalle = "Los celulares de tus clientes también van a llegar.";
    return e;
  }
  // Comes before the blocking rules: while the own rule is absent, the page offers the repair and
  // names no other rule.
  if (regla == EstadoRegla::Ausente) {
    e.caso = "regla_ausente";
    e.titular = "La regla de acceso LAN de Velmora no está instalada.";
    e.detalle = "Es la regla que le avisa a Windows que los celulares del local pueden entrar a Velmora.";
    e.pasos = {"Apretá «Reparar»: Windows te pide autorización una vez para crearla."};
    e.reparar = true;
    return e;
  }
  // Needs the own rule confirmed. With Indeterminado, the blocking rules found are listed under
  // "sin_comprobar" instead.
  if (regla == EstadoRegla::Presente && bloqueantes && !bloqueantes->empty()) {
    e.caso = "bloqueo_ajeno";
    e.titular =
        "⚠ Velmora está funcionando en esta PC, pero Windows está impidiendo que otros dispositivos lleguen a él.";
    e.detalle =
        "La regla propia de Velmora está instalada, pero existe otra configuración de firewall que bloquea la "
        "conexión.";
    e.pasos = {
        "Velmora no la borra ni la cambia, porque no es suya.",
        "Abrí «Firewall de Windows Defender con seguridad avanzada» › Reglas de entrada, buscá esa regla por su "
        "nombre y fijate si la podés deshabilitar (o pedíselo a quien administra esta PC).",
        "Volvé acá y apretá «Probar de nuevo».",
    };
    e.nombres = *bloqueantes;
    e.rotulo = "Regla que bloquea";
    return e;
  }
  std::vector<std::string> sin_mirar;
  if (regla == EstadoRegla::Indeterminado) sin_mirar.emplace_back("la regla de acceso LAN de Velmora");
  if (!redes) sin_mirar.emplace_back("el perfil de la red");
  if (!bloqueantes) sin_mirar.emplace_back("otras reglas del firewall");
  std::size_t visibles = 0;
  if (redes) {
    // Adds 1 for each private or public network; a "dominio" or "desconocido" one adds nothing.
    for (const auto& r : *redes) visibles += r.categoria == "privado" || r.categoria == "publico";
  }
  e.posibilidades = kPosibilidades;
  e.nota = kNotaDatos;
  // With no failed query and a network that counts, the PC has nothing left to blame, so the text
  // turns to the router.
  if (sin_mirar.empty() && visibles > 0) {
    e.caso = "lista";
    e.titular = "Esta PC está lista para recibir celulares, pero el tuyo no llegó";
    e.detalle =
        "Velmora está funcionando, la regla de acceso está instalada y Windows no tiene otra regla que lo "
        "bloquee. Lo que sigue no lo puede ver esta PC. " +
        std::string(kRouter);
    return e;
  }
  std::string primera;
  if (sin_mirar.empty()) {
    primera = "Windows no muestra ninguna red privada ni pública conectada en esta PC.";
  } else {
    primera = "No pude comprobar: ";
    // The separator goes before each item but the first: "la regla de acceso LAN de Velmora, el
    // perfil de la red".
    for (std::size_t i = 0; i < sin_mirar.size(); ++i) primera += (i ? ", " : "") + sin_mirar[i];
    primera += ".";
  }
  e.caso = "sin_comprobar";
  e.titular = "Esta PC no pudo comprobar todo lo que mira.";
  e.detalle = primera + " " + std::string(kRouter);
  // A failed scan leaves the list empty, though the heading below is set either way.
  if (bloqueantes) e.nombres = *bloqueantes;
  e.rotulo = "Reglas de bloqueo que encontré";
  return e;
}

// Each key is written in each case, with empty texts and lists where nothing applies, so a reader
// need not check "caso" first.
ValorRespuesta explicacion_a_json(const Explicacion& e) {
  return ValorRespuesta::dict({
      {"caso", ValorRespuesta::texto(e.caso)},
      {"detalle", ValorRespuesta::texto(e.detalle)},
      {"nombres", lista_de_textos(e.nombres)},
      {"nota", ValorRespuesta::texto(e.nota)},
      {"pasos", lista_de_textos(e.pasos)},
      {"posibilidades", lista_de_textos(e.posibilidades)},
      {"reparar", ValorRespuesta::booleano(e.reparar)},
      {"rotulo", ValorRespuesta::texto(e.rotulo)},
      {"titular", ValorRespuesta::texto(e.titular)},
  });
}

ValorRespuesta explicar_prueba(firewall::ProbadorFirewall& probador, bool llego) {
  const auto redes = probador.redes_conectadas();
  std::optional<std::vector<std::string>> categorias;
  if (redes) {
    // Separates an empty list (no networks) from none (the query failed); without it, a PC with no
    // networks would look like a failure.
    categorias.emplace();
    for (const auto& r : *redes) categorias->push_back(r.categoria);
  }
  const auto bloqueantes = probador.reglas_bloqueantes(std::move(categorias));
  const EstadoRegla regla = probador.comprobar_regla();
  return explicacion_a_json(diagnosticar(llego, redes, bloqueantes, regla));
}

}  // namespace redes::probar_celular
