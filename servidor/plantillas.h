// The template environment of the pages: the built-in templates with their
// load-time patches, HTML escaping by template name, how plain values print,
// the functions and the filter every template can call, and the JSON text
// writer that the filter shares with the JSON answers.
//
// One environment lives for the whole process; it compiles each template
// the first time its name is needed and keeps the compiled form (a name that
// failed to load is tried again next time). Rendering is safe from several
// threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jinja/entorno.h"
#include "jinja/error.h"
#include "jinja/valor.h"
#include "puro/resultado.h"

namespace servidor::plantillas {

// ---- environment

// A new environment over the built-in templates. It cannot fail short of
// memory; it renders nothing until asked.
std::shared_ptr<const jinja::Entorno> entorno();

// One row of the table of exact text replacements applied to a main-set
// template while it loads.
struct Parche {
  std::string_view plantilla;  // the template name, compared exactly
  std::string_view buscar;     // never empty
  std::string_view reemplazo;  // may be empty
  std::string_view nota;       // names the row in the failure message
};

extern const std::span<const Parche> PARCHES_PLANTILLAS;

// Where the loader takes texts from: a lookup in the template tree (nullopt
// for a name that is not a file there) and the patch table. The built-in
// one reads the compiled-in "plantillas" tree and PARCHES_PLANTILLAS; tests
// give their own.
struct Fuente {
  std::function<std::optional<std::string_view>(std::string_view nombre)> buscar;
  std::span<const Parche> parches;
};
Fuente fuente_incorporada();
std::shared_ptr<const jinja::Entorno> entorno(Fuente fuente);

// The loader, given the name exactly as the engine asks for it. Names that
// begin "acceso/" come unpatched from the access set; any other name with an
// empty, "." or ".." piece or a backslash is not found without a lookup.
// A text that is not UTF-8 is not found in the access set and an "invalid
// operation" error ("no se pudo leer la plantilla") in the main set; a patch
// that does not fit is an "invalid operation" error with the patch's message.
jinja::Resultado<std::optional<std::string>> leer_plantilla(std::string_view nombre);
jinja::Resultado<std::optional<std::string>> leer_plantilla(const Fuente& fuente, std::string_view nombre);

// HTML escaping for names ending in .html, .htm, .xml or .xhtml, in any case.
bool escape_por_nombre(std::string_view nombre);

// Writes one {{ }} result: None and booleans as Python writes them ("None",
// "True", "False"), anything else as the engine does.
void formatear_valor(const jinja::Valor& valor, bool escapar, std::string& salida);

// Applies the rows for `nombre`, in table order, each to the result of the
// ones before; a row whose text is not found exactly once fails the whole
// template with a message naming the row and the count.
puro::Resultado<std::string, std::string> aplicar_parches(std::string_view nombre, std::string texto);
puro::Resultado<std::string, std::string> aplicar_parches(std::span<const Parche> tabla, std::string_view nombre,
                                                          std::string texto);

// ---- functions and the filter

// url_for('static', filename=...): "/static/" and the encoded file name.
// Any other endpoint fails: route addresses are written in the templates.
jinja::Resultado<jinja::Valor> url_for(const jinja::Argumentos& args);

// Percent-encoding of a file name: letters, digits and _.-~!$&'()*+,/:;=@
// stay, every other byte becomes "%XX".
std::string codificar_ruta(std::string_view nombre);

// ico(nombre, clase, etiqueta): one icon as safe inline SVG; a name outside
// the set draws the missing-icon mark.
jinja::Resultado<jinja::Valor> ico(const jinja::Argumentos& args);

// An optional text argument: absent and false values give nothing, a text
// itself, any other value its text.
std::optional<std::string> texto_opcional(const jinja::Valor* valor);

// Unit name → decimals a person may type; unit name → [dimension, factor].
jinja::Resultado<jinja::Valor> unidades_entrada();
jinja::Resultado<jinja::Valor> unidades_fisicas();

// x|tojson: the value as JSON that is safe inside HTML and script elements.
jinja::Resultado<jinja::Valor> tojson(const jinja::Valor& valor, const jinja::Argumentos& args);

// ---- JSON text

// A JSON value; objects hold one entry per key, sorted by key in ascending
// byte order.
struct ValorJson {
  enum class Tipo : std::uint8_t { Nulo, Booleano, Entero, Natural, Flotante, Texto, Arreglo, Objeto };
  Tipo tipo = Tipo::Nulo;
  bool booleano = false;
  std::int64_t entero = 0;
  std::uint64_t natural = 0;  // unsigned integers beyond the signed range
  double flotante = 0;        // finite
  std::string texto;
  std::vector<ValorJson> arreglo;
  std::vector<std::pair<std::string, ValorJson>> objeto;
};

// The engine value as JSON. Undefined, integers beyond 64 bits and engine
// objects (macros, functions) fail; NaN and infinities become null; maps
// become objects sorted by key, a later equal key replacing the earlier.
jinja::Resultado<ValorJson> valor_a_json(const jinja::Valor& valor);

enum class EstiloJson {
  Tojson,    // ", " and ": " between items
  Compacto,  // "," and ":"
};

// Appends the JSON text: floats as Python's repr, strings ASCII-only with
// \uXXXX escapes, as Python's json.dumps with sorted keys writes them.
void escribir_json(const ValorJson& valor, EstiloJson estilo, std::string& salida);
void escribir_texto_json(std::string_view texto, std::string& salida);

// The tojson style with <, >, & and ' written as \u003c, \u003e, \u0026 and
// \u0027, so that the text can stand inside HTML and script elements.
std::string json_para_html(const ValorJson& valor);

// The compact style followed by one line feed, as the JSON answers are sent.
std::string json_compacto(const ValorJson& valor);

}  // namespace servidor::plantillas
