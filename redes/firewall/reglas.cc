/*
 * Gathers firewall rule texts from the registry and picks out those that block a port for the
 * running program. reglas_bloqueantes drives the scan: it reads the texts, finds the program's
 * path, settles the network categories and hands plain data to reglas_que_bloquean. That judgement
 * parses one text at a time, tests it and names each match, reaching the system only through the
 * two callbacks it is given. A failure to read the rules or the path travels up as nullopt, so an
 * empty list means that no rule was found to block.
 */
#include "redes/firewall/reglas.h"

#include <cstdlib>
#include <limits>

#include "plataforma/escritorio.h"
#include "puro/minusculas.h"
#include "puro/utf16.h"
#include "puro/utf8.h"
#include "redes/firewall/redes.h"

namespace redes::firewall {

namespace fw = plataforma::firewall;

namespace {

// The order here is the order of the results, since both keys are read in turn into one list.
constexpr std::string_view kClaves[] = {
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
    "SOFTWARE\\Policies\\Microsoft\\WindowsFirewall\\FirewallRules",
};

// Registry data as text: little-endian UTF-16 units up to the first zero.
std::string texto_de_dato(std::string_view bytes) {
  std::u16string unidades;
  unidades.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended over the
    // high half: D1 00 gives 0x00D1, not 0xFFD1.
    const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (u == 0) break;
    unidades.push_back(u);
  }
  return puro::utf16::desde_utf16(unidades);
}

// Appends the texts of one key; false when the key exists and fails.
bool leer_clave(fw::ApiFirewall& api, std::string_view subclave, std::vector<std::string>& textos) {
  const fw::Apertura a = api.abrir_clave(puro::utf16::a_utf16(subclave));
  if (a.estado == fw::Apertura::Estado::Falta) return true;
  if (a.estado != fw::Apertura::Estado::Abierta) return false;
  bool ok = false;
  // From here on the key is open, and every outcome must run down to the one cerrar_clave below; a
  // return inside this block would leave it open.
  if (const std::optional<fw::InfoClave> info = api.consultar_clave(a.clave)) {
    ok = true;
    for (std::uint32_t i = 0; ok && i < info->valores; ++i) {
      // Both limits are the key's own maxima with a little added: a longest value of 26 bytes is
      // read with room for 28.
      auto dato = api.leer_valor(a.clave, i, info->nombre_mas_largo + 1, info->dato_mas_largo + 2);
      if (dato) textos.push_back(texto_de_dato(*dato));
      ok = dato.has_value();
    }
  }
  api.cerrar_clave(a.clave);
  return ok;
}

const std::vector<std::string>* valores(const ReglaFirewall& regla, std::string_view clave) {
  // The key must come in lower case, as desarmar_regla stores it. The pointer leads into the rule
  // and lasts no longer than it does. In a parsed rule the list is not empty, because a key enters
  // the map together with its first value; callers rely on that when they use front().
  auto it = regla.campos.find(std::string(clave));
  return it == regla.campos.end() ? nullptr : &it->second;
}

bool perfil_aplica(const ReglaFirewall& regla, const std::vector<std::string>& perfiles) {
  const std::vector<std::string>* suyos = valores(regla, "profile");
  if (!suyos || suyos->empty() || perfiles.empty()) return true;
  for (const std::string& p : *suyos) {
    // Only the rule's side needs lower-casing, since perfiles holds the fixed lower-case words of
    // perfiles_de_categorias.
    const std::string minuscula = puro::minusculas::a_minusculas(p);
    for (const std::string& q : perfiles) {
      if (minuscula == q) return true;
    }
  }
  return false;
}

bool bloquea(const ReglaFirewall& regla, std::string_view ruta_propia, const std::vector<std::string>& perfiles,
             std::uint16_t puerto, const BuscarVariable& buscar) {
  // All three fields must be present: campo_regla gives an empty string for an absent one, and
  // that equals none of these words.
  if (campo_regla(regla, "action") != "block" || campo_regla(regla, "active") != "true" ||
      campo_regla(regla, "dir") != "in") {
    return false;
  }
  if (valores(regla, "svc")) return false;
  if (const auto* app = valores(regla, "app")) {
    // Expansion comes first, so that buscar gets the variable's name as written and the slashes
    // and case of its value are evened out too.
    if (normalizar_ruta(expandir_variables(app->front(), buscar)) != ruta_propia) return false;
  }
  const std::string protocolo = campo_regla(regla, "protocol");
  if (!protocolo.empty() && protocolo != "6") return false;
  if (const auto* puertos = valores(regla, "lport"); puertos && !puerto_cubierto(*puertos, puerto)) return false;
  return perfil_aplica(regla, perfiles);
}

}  // namespace

ReglaFirewall desarmar_regla(std::string_view texto) {
  ReglaFirewall regla;
  for (std::size_t inicio = 0;;) {
    const std::size_t fin = texto.find('|', inicio);
    const std::string_view pieza = texto.substr(inicio, fin == std::string_view::npos ? fin : fin - inicio);
    if (const std::size_t igual = pieza.find('='); igual != std::string_view::npos) {
      // A repeated key adds to its list: LPort=80|LPort=8080 leaves lport with two values.
      regla.campos[puro::minusculas::a_minusculas(pieza.substr(0, igual))].emplace_back(pieza.substr(igual + 1));
    }
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return regla;
}

std::string campo_regla(const ReglaFirewall& regla, std::string_view clave) {
  const std::vector<std::string>* v = valores(regla, clave);
  return v ? puro::minusculas::a_minusculas(v->front()) : std::string();
}

std::vector<std::string> perfiles_de_categorias(const std::vector<std::string>& categorias) {
  std::vector<std::string> perfiles;
  for (const std::string& c : categorias) {
    if (c == "publico") perfiles.emplace_back("public");
    else if (c == "privado") perfiles.emplace_back("private");
    else if (c == "dominio") perfiles.emplace_back("domain");
  }
  return perfiles;
}

std::optional<std::uint64_t> leer_numero(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  std::uint64_t n = 0;
  // The overflow is remembered instead of returned at once, because a later character that is not
  // a digit must still give nullopt. Once set, the flag also short-circuits the arithmetic.
  bool desborde = false;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    desborde = desborde || __builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, static_cast<unsigned>(c - '0'), &n);
  }
  return desborde ? std::numeric_limits<std::uint64_t>::max() : n;
}

bool puerto_cubierto(const std::vector<std::string>& valores, std::uint16_t puerto) {
  for (std::string_view v : valores) {
    const std::size_t guion = v.find('-');
    // Without a hyphen guion is npos and the whole value is the low bound. In "-8080" the low part
    // is empty, so the value is skipped.
    const std::optional<std::uint64_t> bajo = leer_numero(v.substr(0, guion));
    if (!bajo) continue;
    std::uint64_t alto = *bajo;
    if (guion != std::string_view::npos) alto = leer_numero(v.substr(guion + 1)).value_or(*bajo);
    if (*bajo <= puerto && puerto <= alto) return true;
  }
  return false;
}

std::string expandir_variables(std::string_view texto, const BuscarVariable& buscar) {
  std::string r;
  for (;;) {
    const std::size_t abre = texto.find('%');
    // When there is no first sign, abre is already npos and passes to cierra, so one test below
    // covers both cases.
    const std::size_t cierra = abre == std::string_view::npos ? abre : texto.find('%', abre + 1);
    if (cierra == std::string_view::npos) {
      r += texto;
      return r;
    }
    r += texto.substr(0, abre);
    const std::string_view nombre = texto.substr(abre + 1, cierra - abre - 1);
    std::optional<std::string> valor;
    if (!nombre.empty()) valor = buscar(nombre);
    if (valor) r += *valor;
    else r += texto.substr(abre, cierra - abre + 1);
    // The reference is consumed with both its signs even when it had no value. After "%NADA%" in
    // "%NADA%PF%" the rest is "PF%", whose sign has no partner.
    texto.remove_prefix(cierra + 1);
  }
}

std::string normalizar_ruta(std::string_view texto) {
  std::string r(texto);
  for (char& c : r) {
    if (c == '/') c = '\\';
  }
  return puro::minusculas::a_minusculas(r);
}

std::optional<std::string> leer_variable_entorno(std::string_view nombre) {
  // getenv needs a zero-terminated name, which a view does not promise; the temporary copy lives
  // until the call is over.
  const char* v = std::getenv(std::string(nombre).c_str());
  if (!v || !puro::utf8::es_valido(v)) return std::nullopt;
  return std::string(v);
}

std::string resolver_nombre_indirecto(std::string_view texto, fw::ApiFirewall& api) {
  if (!texto.starts_with('@')) return std::string(texto);
  const std::optional<std::u16string> salida = api.cargar_texto_indirecto(puro::utf16::a_utf16(texto));
  if (!salida) return std::string(texto);
  std::u16string_view unidades(*salida);
  // With no zero in the text find gives npos, and min then leaves the fixed limit.
  unidades = unidades.substr(0, std::min<std::size_t>(unidades.find(u'\0'), fw::kUnidadesTextoIndirecto));
  return puro::utf16::desde_utf16(unidades);
}

std::optional<std::string> ruta_propia() {
  const std::string ruta = plataforma::escritorio::ruta_del_programa().string();
  if (ruta.empty()) return std::nullopt;
  return normalizar_ruta(puro::utf8::reparar(ruta));
}

std::optional<std::vector<std::string>> leer_reglas_registro(fw::ApiFirewall& api) {
  std::vector<std::string> textos;
  for (std::string_view clave : kClaves) {
    // One failing key discards the texts already read, so a partial list is not taken for a full
    // one.
    if (!leer_clave(api, clave, textos)) return std::nullopt;
  }
  return textos;
}

std::vector<std::string> reglas_que_bloquean(const std::vector<std::string>& textos, std::string_view ruta_propia,
                                             const std::vector<std::string>& categorias, std::uint16_t puerto,
                                             const BuscarVariable& buscar, const ResolverNombre& resolver) {
  const std::vector<std::string> perfiles = perfiles_de_categorias(categorias);
  std::vector<std::string> nombres;
  for (const std::string& texto : textos) {
    const ReglaFirewall regla = desarmar_regla(texto);
    if (!bloquea(regla, ruta_propia, perfiles, puerto, buscar)) continue;
    const std::vector<std::string>* nombre = valores(regla, "name");
    nombres.push_back(resolver(nombre ? nombre->front() : "(sin nombre)"));
  }
  return nombres;
}

std::optional<std::vector<std::string>> reglas_bloqueantes(std::uint16_t puerto,
                                                          std::optional<std::vector<std::string>> categorias,
                                                          fw::ApiFirewall& api, plataforma::redes::ApiRedes& redes) {
  const std::optional<std::vector<std::string>> textos = leer_reglas_registro(api);
  if (!textos) return std::nullopt;
  const std::optional<std::string> propia = ruta_propia();
  if (!propia) return std::nullopt;
  // Only nullopt leads to the query; an empty list that was given stays empty. After a failed
  // query the list is empty as well, and perfil_aplica then accepts every rule.
  if (!categorias) {
    categorias.emplace();
    if (auto conectadas = redes_conectadas(redes)) {
      for (auto& r : *conectadas) categorias->push_back(std::move(r.categoria));
    }
  }
  return reglas_que_bloquean(
      *textos, *propia, *categorias, puerto, leer_variable_entorno,
      [&api](std::string_view nombre) { return resolver_nombre_indirecto(nombre, api); });
}

}  // namespace redes::firewall
