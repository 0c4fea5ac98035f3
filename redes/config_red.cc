/*
 * Turns red.json into checked port settings and picks the main port. The file is read whole,
 * parsed by a SAX handler that stops at the first fault, and then checked for port 0 and
 * collisions; each stage returns its error as text. Choosing the port takes that result together
 * with the argument and environment texts, and turns errors into notes instead of failing. Parsing
 * must come before validation, because the parser lets 0 through and the validator is what refuses
 * it.
 */
#include "redes/config_red.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "plataforma/archivos.h"
#include "plataforma/errores_so.h"

#include "puro/pytexto.h"

namespace redes {
namespace {

using Json = nlohmann::json;

// The order matters: a key's index here is also its place in vista_ and its case in valor(), so
// reordering the names would store ports in the wrong fields.
constexpr std::array<std::string_view, 3> kClaves = {"puerto", "puerto_https", "puerto_personal"};

std::string citada(const std::string& clave) {
  // The lexer has already refused invalid UTF-8, so dump cannot fail here.
  return Json(clave).dump();
}

// Reads the document event by event, so that a repeated key or a key of
// another name is seen (a DOM reader would keep the last value silently).
class LectorConfig final : public nlohmann::json_sax<Json> {
 public:
  // Keeps only a view, so the text must outlive the reader; parse_error goes back to it to work
  // out the line.
  explicit LectorConfig(std::string_view contenido) : contenido_(contenido) {}

  ConfigRed config;
  std::string error;

  // A null leaves the field empty, but key() has already marked the name as seen, so a second
  // "puerto" after a null one is still refused.
  bool null() override { return valor(std::nullopt); }
  bool boolean(bool) override { return tipo_incorrecto(); }
  // The parser sends numbers with a minus sign here and the others to number_unsigned: -0 arrives
  // as 0 and is accepted, -1 is refused. The range test has to precede the cast, which would turn
  // 65536 into 0.
  bool number_integer(number_integer_t v) override {
    if (v < 0 || v > 65535) return tipo_incorrecto();
    return valor(static_cast<std::uint16_t>(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > 65535) return tipo_incorrecto();
    return valor(static_cast<std::uint16_t>(v));
  }
  bool number_float(number_float_t, const string_t&) override { return tipo_incorrecto(); }
  bool string(string_t&) override { return tipo_incorrecto(); }
  bool binary(binary_t&) override { return tipo_incorrecto(); }

  bool start_object(std::size_t) override {
    // The outer brace finds depth 0 and raises it to 1. A nested one finds 1 and is refused as a
    // wrong value for the current key.
    if (profundidad_++ == 0) return true;
    return tipo_incorrecto();
  }
  bool end_object() override {
    --profundidad_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (profundidad_ == 0) return no_es_objeto();
    return tipo_incorrecto();
  }
  // Not reached in practice, since start_array returns false in both of its branches and that ends
  // the parse.
  bool end_array() override { return true; }

  bool key(string_t& k) override {
    for (size_t i = 0; i < kClaves.size(); ++i) {
      if (k != kClaves[i]) continue;
      if (vista_[i]) {
        error = "la clave " + citada(k) + " está repetida";
        return false;
      }
      vista_[i] = true;
      actual_ = static_cast<int>(i);
      return true;
    }
    error = "la clave " + citada(k) +
            " no es de este archivo (valen \"puerto\", \"puerto_https\" y \"puerto_personal\")";
    return false;
  }

  bool parse_error(std::size_t posicion, const std::string&, const nlohmann::detail::exception&) override {
    // Empty or blank content also arrives as a syntax error, and is told apart here to get its own
    // message.
    if (contenido_.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      error = "el archivo está vacío";
      return false;
    }
    // `posicion` counts bytes from 1 up to the one that broke the syntax.
    size_t hasta = std::min(posicion == 0 ? 0 : posicion - 1, contenido_.size());
    size_t linea = 1, inicio_linea = 0;
    for (size_t i = 0; i < hasta; ++i) {
      if (contenido_[i] == '\n') {
        ++linea;
        inicio_linea = i + 1;
      }
    }
    error = "no es JSON válido (línea " + std::to_string(linea) + ", columna " +
            std::to_string(hasta - inicio_linea + 1) + ")";
    return false;
  }

 private:
  bool valor(std::optional<std::uint16_t> v) {
    // At depth 0 the value is the whole document, such as a bare null or 8080, and belongs to no
    // key.
    if (profundidad_ == 0) return no_es_objeto();
    switch (actual_) {
      case 0: config.puerto = v; break;
      case 1: config.puerto_https = v; break;
      default: config.puerto_personal = v; break;
    }
    return true;
  }
  bool tipo_incorrecto() {
    // This test must come first: before any key is read actual_ is still 0, and the message would
    // blame "puerto".
    if (profundidad_ == 0) return no_es_objeto();
    error = citada(std::string(kClaves[static_cast<size_t>(actual_)])) +
            " tiene que ser un número entero entre 0 y 65535, o null";
    return false;
  }
  bool no_es_objeto() {
    error = "tiene que ser un objeto JSON, entre llaves";
    return false;
  }

  std::string_view contenido_;
  int profundidad_ = 0;
  int actual_ = 0;
  std::array<bool, 3> vista_{};
};

bool es_espacio_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// White space as Unicode's White_Space property has it (not Python's, which
// also counts U+001C to U+001F).
std::string_view recortar(std::string_view s) {
  // An ill-formed byte does not count as blank, so trimming stops there and leer_puerto then
  // refuses the text.
  auto es_blanco = [](puro::pytexto::Caracter c) { return c.valido && es_espacio_unicode(c.punto); };
  size_t inicio = 0, fin = s.size();
  while (inicio < fin && es_blanco(puro::pytexto::decodificar(s, inicio)))
    inicio += puro::pytexto::decodificar(s, inicio).largo;
  // Stops at inicio, so a text that is all blanks ends up empty.
  while (fin > inicio && es_blanco(puro::pytexto::decodificar_anterior(s, fin)))
    fin -= puro::pytexto::decodificar_anterior(s, fin).largo;
  return s.substr(inicio, fin - inicio);
}

std::optional<std::uint16_t> leer_puerto(std::string_view s) {
  // Drops a single plus sign; "+" alone becomes empty and is refused by the next line.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps v at 655359 or less, so it cannot overflow however long the
    // text is. Leading zeros do no harm: "008081" gives 8081.
    if (v > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

// The whole file; the errno of the failure otherwise.
puro::Resultado<std::string, int> leer_todo(const std::filesystem::path& ruta) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return puro::falla(errno);
  std::string contenido;
  char buf[8192];
  while (true) {
    const ssize_t n = plataforma::archivos::leer_hasta(fd, buf, sizeof buf);
    if (n < 0) {
      // Saved before close, which may overwrite errno.
      int e = errno;
      ::close(fd);
      return puro::falla(e);
    }
    contenido.append(buf, static_cast<size_t>(n));
    // A count short of the buffer is taken as the end, so the loop relies on leer_hasta filling
    // the buffer while data remains. A file of exactly 8192 bytes needs a second turn that adds
    // nothing.
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  ::close(fd);
  return contenido;
}

}  // namespace

puro::Resultado<ConfigRed, std::string> leer_config_red(std::string_view casa_host) {
  std::string ruta = (std::filesystem::path(casa_host) / "red.json").string();
  auto contenido = leer_todo(ruta);
  if (!contenido.ok()) {
    // Only ENOENT means that there is no file; other failures, such as EACCES, become an error
    // text.
    if (contenido.error() == ENOENT) return ConfigRed{};
    return puro::falla("no se pudo leer " + ruta + ": " + plataforma::errores_so::texto_de_errno(contenido.error()));
  }
  auto config = interpretar_config_red(*contenido);
  if (!config.ok()) return puro::falla(ruta + " no es una configuración válida: " + config.error());
  auto valida = validar_config_red(*config);
  if (!valida.ok()) return puro::falla(ruta + ": " + valida.error());
  return config;
}

puro::Resultado<ConfigRed, std::string> interpretar_config_red(std::string_view contenido) {
  LectorConfig lector(contenido);
  if (contenido.substr(0, 3) == "\xEF\xBB\xBF") {
    // Strict JSON has no byte-order mark; the reader would skip it silently.
    return puro::falla(std::string("no es JSON válido (empieza con una marca de orden de bytes)"));
  }
  bool ok = false;
  try {
    ok = Json::sax_parse(contenido.begin(), contenido.end(), &lector);
  } catch (const std::exception& e) {
    return puro::falla(std::string("no es JSON válido: ") + e.what());
  }
  if (!ok) return puro::falla(lector.error.empty() ? std::string("no es JSON válido") : lector.error);
  return lector.config;
}

puro::ResultadoNada<std::string> validar_config_red(const ConfigRed& c) {
  for (const auto& p : {c.puerto, c.puerto_https, c.puerto_personal}) {
    // An absent port is an empty optional, which does not equal 0, so it passes.
    if (p == std::uint16_t{0}) return puro::falla(std::string("el puerto tiene que ser un número entre 1 y 65535"));
  }
  std::uint16_t principal = c.puerto.value_or(PUERTO_POR_DEFECTO);
  if (c.puerto_https == principal) {
    return puro::falla("el puerto HTTPS no puede ser el mismo que el de siempre (" + std::to_string(principal) + ")");
  }
  // The staff port is compared with the default too: 8443 alone is refused, but is free once
  // puerto_https is 9443.
  std::uint16_t https = c.puerto_https.value_or(PUERTO_HTTPS_POR_DEFECTO);
  if (c.puerto_personal) {
    if (*c.puerto_personal == principal) {
      return puro::falla("el puerto del personal no puede ser el mismo que el de siempre (" +
                         std::to_string(principal) + ")");
    }
    if (*c.puerto_personal == https) {
      return puro::falla("el puerto del personal no puede ser el mismo que el de HTTPS (" +
                         std::to_string(*c.puerto_personal) + ")");
    }
  }
  return {};
}

EleccionPuerto elegir_puerto(std::optional<std::string_view> texto_argumento,
                             std::optional<std::string_view> texto_entorno,
                             const puro::Resultado<ConfigRed, std::string>& resultado_red_json) {
  EleccionPuerto e;
  std::optional<std::uint16_t> del_archivo;
  if (resultado_red_json.ok()) {
    del_archivo = resultado_red_json->puerto;
  } else {
    e.notas.push_back(resultado_red_json.error() + ". Se ignora el archivo.");
  }
  // The argument wins even when it is unusable: "x" with 8081 in the environment gives 8080, not
  // 8081.
  std::optional<std::string_view> texto = texto_argumento ? texto_argumento : texto_entorno;
  if (!texto) {
    e.puerto = del_archivo.value_or(PUERTO_POR_DEFECTO);
    return e;
  }
  if (auto p = leer_puerto(recortar(*texto))) {
    e.puerto = *p;
  } else {
    e.notas.push_back("POS_PUERTO=" + std::string(*texto) + " no es un número. Se usa 8080.");
    e.puerto = PUERTO_POR_DEFECTO;
  }
  return e;
}

std::string armar_url_http(std::string_view host, std::uint16_t puerto) {
  if (host.empty()) return {};
  return "http://" + std::string(host) + ":" + std::to_string(puerto);
}

}  // namespace redes
