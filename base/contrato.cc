/*
 * Turns the text of a contract into a ContratoBaseNueva: the JSON library parses it, then one
 * reader per section walks the tree and copies out what it needs. The small accessors answer null
 * or none both for an absent member and for one of the wrong type, and accept a null input, so
 * calls can be nested and tested once. The first failure ends the reading and is passed up through
 * PROBAR, with no partial contract returned. The order of the checks therefore decides which key
 * an error names.
 */
#include "base/contrato.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace base::nueva {
namespace {

using nlohmann::json;

// Returns the bare failure, which converts to the result type of whichever reader returns it.
puro::Falla<ErrorBase> ilegible(std::string razon) {
  return puro::falla(ErrorBase{ErrorBase::ContratoIlegible{std::move(razon)}});
}

// The member `clave` of an object; null when `valor` is not an object or
// lacks it.
const json* miembro(const json& valor, const char* clave) {
  if (!valor.is_object()) return nullptr;
  auto it = valor.find(clave);
  // The pointer leads into the document, so it is good only while that document lives unchanged.
  return it == valor.end() ? nullptr : &*it;
}

// A JSON integer within the signed 64-bit range. Numbers written with a
// fraction or an exponent are reals, whatever their value.
std::optional<std::int64_t> entero(const json* v) {
  // An integer too large even for 64 unsigned bits is parsed as a real, so it is turned away here
  // too.
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  // The parser stores non-negative integers as unsigned: 115 takes this branch, -1 the last
  // return. 9223372036854775808 is one above the signed maximum and gives none, where a plain cast
  // would change its value.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return v->get<std::int64_t>();
}

const std::string* texto(const json* v) {
  return v != nullptr && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

puro::Resultado<std::vector<ObjetoEsquema>, ErrorBase> leer_esquema(const json* esquema) {
  if (esquema == nullptr || !esquema->is_array()) return ilegible("esquema");
  std::vector<ObjetoEsquema> objetos;
  objetos.reserve(esquema->size());
  // An element that is not an object has no members, so it is reported as a bad "type", the first
  // key looked for.
  for (const json& e : *esquema) {
    ObjetoEsquema o;
    const std::string* type = texto(miembro(e, "type"));
    if (type == nullptr) return ilegible("type");
    const std::string* name = texto(miembro(e, "name"));
    if (name == nullptr) return ilegible("name");
    const std::string* tbl_name = texto(miembro(e, "tbl_name"));
    if (tbl_name == nullptr) return ilegible("tbl_name");
    o.type = *type;
    o.name = *name;
    o.tbl_name = *tbl_name;
    // `sql` is the one lenient member: null, a number or an absent key leave it empty instead of
    // failing.
    if (const std::string* sql = texto(miembro(e, "sql"))) o.sql = *sql;
    objetos.push_back(std::move(o));
  }
  return objetos;
}

// Checks columns, then rows, then name and sin_rowid. A table lacking both "columnas" and "tabla"
// is thus reported as "columnas".
puro::Resultado<TablaInicial, ErrorBase> leer_tabla(const json& t) {
  TablaInicial tabla;
  const json* columnas = miembro(t, "columnas");
  if (columnas == nullptr || !columnas->is_array()) return ilegible("columnas");
  for (const json& c : *columnas) {
    if (!c.is_string()) return ilegible("columna");
    tabla.columnas.push_back(c.get<std::string>());
  }
  const json* filas = miembro(t, "filas");
  if (filas == nullptr || !filas->is_array()) return ilegible("filas");
  for (const json& f : *filas) {
    const json* valores = miembro(f, "valores");
    if (valores == nullptr || !valores->is_array()) return ilegible("valores");
    FilaInicial fila;
    for (const json& v : *valores) {
      const std::string* sql = texto(miembro(v, "sql"));
      if (sql == nullptr) return ilegible("sql");
      fila.valores.push_back(*sql);
    }
    // Values match columns by position, so the counts must be equal: two values under three
    // columns are refused. The columns have to be read before the rows for this.
    if (fila.valores.size() != tabla.columnas.size()) {
      return ilegible("una fila con otra cantidad de valores que columnas");
    }
    // A rowid that is not an integer reads as absent, and it is not compared with sin_rowid.
    fila.rowid = entero(miembro(f, "rowid"));
    tabla.filas.push_back(std::move(fila));
  }
  const std::string* nombre = texto(miembro(t, "tabla"));
  if (nombre == nullptr) return ilegible("tabla");
  tabla.tabla = *nombre;
  const json* sin_rowid = miembro(t, "sin_rowid");
  if (sin_rowid == nullptr || !sin_rowid->is_boolean()) return ilegible("sin_rowid");
  tabla.sin_rowid = sin_rowid->get<bool>();
  return tabla;
}

puro::Resultado<std::vector<EntradaSecuencia>, ErrorBase> leer_secuencia(const json* secuencia) {
  if (secuencia == nullptr || !secuencia->is_array()) return ilegible("secuencia");
  std::vector<EntradaSecuencia> entradas;
  for (const json& e : *secuencia) {
    // The size must be checked before e[2] is touched, because indexing a const array past its end
    // is undefined. Elements after the third are ignored.
    if (!e.is_array() || e.size() < 3) return ilegible("secuencia");
    const auto rowid = entero(&e[0]);
    const std::string* name = texto(&e[1]);
    const auto seq = entero(&e[2]);
    if (!rowid || name == nullptr || !seq) return ilegible("secuencia");
    // The document's order is rowid, name, seq, while the struct starts with the name: [6,
    // "etiquetas", 3] becomes {"etiquetas", 6, 3}.
    entradas.push_back({*name, *rowid, *seq});
  }
  return entradas;
}

puro::Resultado<ContratoBaseNueva, ErrorBase> leer_documento(const json& doc) {
  ContratoBaseNueva c;
  const std::string* formato = texto(miembro(doc, "formato"));
  // The match is exact and comes first, so another format is refused before its content is judged.
  // A document that is not an object also stops here.
  if (formato == nullptr || *formato != "base-nueva/1") return ilegible("formato");
  const json* pragmas = miembro(doc, "pragmas");
  if (pragmas == nullptr) return ilegible("pragmas");
  c.esquema = PROBAR(leer_esquema(miembro(doc, "esquema")));
  const json* filas = miembro(doc, "filas");
  if (filas == nullptr || !filas->is_array()) return ilegible("filas");
  for (const json& t : *filas) c.filas.push_back(PROBAR(leer_tabla(t)));
  c.secuencia = PROBAR(leer_secuencia(miembro(doc, "secuencia")));
  const auto version = entero(miembro(doc, "version"));
  if (!version) return ilegible("version");
  c.version = *version;

  const std::string* journal_mode = texto(miembro(*pragmas, "journal_mode"));
  if (journal_mode == nullptr) return ilegible("journal_mode");
  c.journal_mode = *journal_mode;
  // Pairs each key with the field of `c` it fills; the key also serves as the reason when its
  // value is not an integer.
  const struct {
    const char* clave;
    std::int64_t* destino;
  } enteros[] = {{"user_version", &c.user_version},
                 {"application_id", &c.application_id},
                 {"page_size", &c.page_size},
                 {"auto_vacuum", &c.auto_vacuum}};
  for (const auto& e : enteros) {
    const auto v = entero(miembro(*pragmas, e.clave));
    if (!v) return ilegible(e.clave);
    *e.destino = *v;
  }
  const std::string* encoding = texto(miembro(*pragmas, "encoding"));
  if (encoding == nullptr) return ilegible("encoding");
  c.encoding = *encoding;
  return c;
}

}  // namespace

puro::Resultado<ContratoBaseNueva, ErrorBase> leer_contrato(std::string_view texto) {
  json doc;
  try {
    // Only the parse can throw a JSON exception: the readers check each type before taking the
    // value. The parse must use up the whole text, so "{} x" fails. In this function the parameter
    // hides the helper `texto`.
    doc = json::parse(texto);
  } catch (const json::exception& e) {
    return ilegible(e.what());
  }
  return leer_documento(doc);
}

}  // namespace base::nueva
