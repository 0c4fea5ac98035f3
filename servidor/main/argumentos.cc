/*
 * Turns the option list and the environment into one ConfigArranque. The order matters: the
 * options are parsed first and the start folder is settled next, because the homes, the database
 * path, red.json and the port are worked out with it. A bad option, an unreadable current folder
 * or an unresolvable database path ends the reading with an error, while a home or a red.json that
 * fails leaves the rest of the record usable.
 */
#include "servidor/main/argumentos.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "plataforma/errores_so.h"
#include "plataforma/salida.h"
#include "puro/utf8.h"

namespace servidor::main {
namespace {

namespace pp = transversal::pos_paths;

// Lends the caller's environment to the start-up wrapper, which owns what it
// wraps.
class Prestado final : public pp::EntornoRutas {
 public:
  // Keeps only a reference, so the borrowed environment must outlive the EntornoDeArranque that
  // owns this wrapper.
  explicit Prestado(pp::EntornoRutas& e) : e_(e) {}
  std::optional<std::string> leer_variable_entorno(const std::string& n) override {
    return e_.leer_variable_entorno(n);
  }
  bool usa_rutas_posix() override { return e_.usa_rutas_posix(); }
  std::string directorio_actual() override { return e_.directorio_actual(); }
  std::optional<std::string> ruta_real(const std::string& r) override { return e_.ruta_real(r); }
  std::optional<uint32_t> tipo_de_unidad(const std::string& r) override { return e_.tipo_de_unidad(r); }
  std::optional<std::string> carpeta_de_arranque() override { return e_.carpeta_de_arranque(); }
  bool existe(const std::string& r) override { return e_.existe(r); }

 private:
  pp::EntornoRutas& e_;
};

// The buffer doubles while getcwd reports ERANGE: a 5000-byte path fails at 4096 and fits at 8192.
// Success leaves a terminator in the buffer, so the cut at the first null always finds one.
puro::Resultado<std::string, std::string> carpeta_actual() {
  std::string b(4096, '\0');
  while (::getcwd(b.data(), b.size()) == nullptr) {
    if (errno != ERANGE) return puro::falla(plataforma::errores_so::texto_de_errno(errno));
    b.resize(b.size() * 2);
  }
  b.resize(b.find('\0'));
  return b;
}

// Any non-empty value turns the switch on, so "0" and "no" do as well.
bool activa(pp::EntornoRutas& e, const char* nombre) {
  auto v = e.leer_variable_entorno(nombre);
  return v && !v->empty();
}

}  // namespace

puro::Resultado<ConfigArranque, std::string> leer_argumentos(const std::vector<std::string>& argumentos,
                                                             pp::EntornoRutas& entorno) {
  std::optional<std::string> db, raiz, puerto;
  // A value is taken unread, even if it looks like an option: "--db --puerto" names a database
  // "--puerto". A repeated option keeps its last value.
  for (size_t i = 0; i < argumentos.size(); i += 2) {
    const std::string& opcion = argumentos[i];
    std::optional<std::string>* destino = opcion == "--db"       ? &db
                                          : opcion == "--raiz"   ? &raiz
                                          : opcion == "--puerto" ? &puerto
                                                                 : nullptr;
    if (destino == nullptr) return puro::falla("argumento desconocido: " + opcion);
    if (i + 1 == argumentos.size()) return puro::falla("falta el valor de " + opcion);
    *destino = argumentos[i + 1];
  }

  ConfigArranque c;
  if (raiz) {
    c.carpeta_arranque = *raiz;
  } else {
    c.carpeta_arranque = PROBAR(carpeta_actual());
  }
  // The folder rules work on Unicode texts; the record keeps the path as given.
  pp::EntornoDeArranque e(puro::utf8::reparar(c.carpeta_arranque), std::make_unique<Prestado>(entorno));

  auto negocio = pp::resolver_carpeta_datos(e);
  if (negocio.ok()) {
    c.casa_negocio = *negocio;
  } else {
    c.error_casa_negocio = negocio.error();
  }
  if (db) {
    c.ruta_base = *db;
  } else {
    c.ruta_base = PROBAR(pp::ruta_de_entorno_o_datos(e, "POS_DB", "pos.db"));
  }
  auto host = pp::resolver_casa_host(e);
  if (host.ok()) c.casa_host = *host;

  // Starts as a successful empty configuration, so having no host home counts as having no
  // settings, not as an error.
  puro::Resultado<redes::ConfigRed, std::string> red = redes::ConfigRed{};
  if (c.casa_host) red = redes::leer_config_red(*c.casa_host);
  std::optional<std::string> de_entorno = e.leer_variable_entorno("POS_PUERTO");
  // These views point into de_entorno and puerto, which must stay alive and unchanged until the
  // port is chosen.
  std::optional<std::string_view> texto_entorno;
  if (de_entorno) texto_entorno = *de_entorno;
  std::optional<std::string_view> texto_argumento;
  if (puerto) texto_argumento = *puerto;
  auto eleccion = redes::elegir_puerto(texto_argumento, texto_entorno, red);
  for (const auto& nota : eleccion.notas) plataforma::salida::a_error_estandar(nota + "\n");
  c.puerto = eleccion.puerto;
  if (red.ok()) c.red = *red;

  c.direccion_escucha = activa(e, "POS_ESCUCHA_SOLO_LOCAL") ? "127.0.0.1" : "0.0.0.0";
  c.sin_auth = activa(e, "POS_SIN_AUTH");
  return c;
}

}  // namespace servidor::main
