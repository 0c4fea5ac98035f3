/*
 * Supplies the steps that route handlers share: gate the request, read its path, query and body,
 * and turn results or errors into JSON answers. Query lookups all go through
 * siguiente_par_consulta and body lookups through tomar_campo_presente, so in both the first of
 * several equal keys wins. Failures travel as values, either an ErrorNegocio or an answer ready to
 * return. Nothing is kept between calls, and the gerencia settings are read again at each use.
 */
#include "nucleo/rutas.h"

#include <algorithm>

#include "nucleo/atender.h"
#include "nucleo/py.h"
#include "puro/entero.h"
#include "puro/utf8.h"

namespace nucleo::rutas {
namespace {

constexpr std::string_view kGerenciaNoModifica =
    "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.";

// Returns -1 for a character that is not a hexadecimal digit, which decodificar_por_ciento takes
// as a sign to copy the "%" literally.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The comparison is exact and in upper case; a method outside these four counts as reading.
bool es_escritura(std::string_view metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

}  // namespace

RespuestaApi armar_error_json(int estado, std::string mensaje) {
  return RespuestaApi::json(estado, ValorRespuesta::dict({{"error", ValorRespuesta::texto(std::move(mensaje))}}));
}

RespuestaApi responder(puro::Resultado<ValorRespuesta, ErrorNegocio> r, int estado) {
  if (!r) return respuesta_error(r.error());
  return RespuestaApi::json(estado, std::move(r).valor());
}

std::optional<RespuestaApi> regla_gerencia(const std::optional<IdentidadSesion>& identidad, std::string_view metodo,
                                           std::string_view regla, const std::filesystem::path& ruta_base) {
  // The cheap tests come first, so the setting is read only for a gerencia write to a pattern that
  // is not exempt.
  if (!identidad || identidad->rol != "gerencia" || !es_escritura(metodo)) return std::nullopt;
  // The route pattern is compared, not the requested path: a call to /api/conteo/5/cerrar is
  // exempt through "/api/conteo/<int:id_sesion>/cerrar".
  for (std::string_view exenta : RUTAS_EXENTAS_GERENCIA)
    if (regla == exenta) return std::nullopt;
  auto puede = atender::leer_config_local(ruta_base, atender::ColumnaGerencia::PuedeModificar);
  // If the setting can't be read, the request stops with that error instead of going on.
  if (!puede) return respuesta_error(puede.error());
  if (*puede) return std::nullopt;
  return armar_error_json(403, std::string(kGerenciaNoModifica));
}

// The business error is turned into an answer here, so a handler can return the failure unchanged.
puro::Resultado<puro::ValorPy, RespuestaApi> leer_cuerpo(const PeticionHttp& peticion) {
  auto cuerpo = cuerpo_del_pedido(peticion);
  if (!cuerpo) return puro::falla(respuesta_error(cuerpo.error()));
  return std::move(cuerpo).valor();
}

puro::ValorPy entero_de_ruta(const PeticionHttp& peticion, std::string_view nombre) {
  auto texto = arg_texto(peticion, nombre);
  // The dispatch lets only ASCII digits reach an int placeholder.
  if (!texto || texto->empty() || texto->find_first_not_of("0123456789") != std::string_view::npos)
    return puro::ValorPy::Int(0);
  // Digits of any length are accepted, so "0001" gives 1 and a number beyond 64 bits is still an
  // Int; limiting the range is left to the caller or to id_de_ruta.
  return puro::ValorPy::Int(puro::entero_de_digitos(*texto));
}

puro::Resultado<int64_t, ErrorNegocio> id_de_ruta(const PeticionHttp& peticion, std::string_view nombre) {
  // The dereference relies on entero_de_ruta returning an Int on every path. 9223372036854775807
  // still fits, and one more gives FueraDeRango.
  auto n = puro::a_i64(*entero_de_ruta(peticion, nombre).como_int());
  if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
  return *n;
}

std::string codificar_por_ciento(std::string_view texto, std::string_view libres) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  for (char c : texto) {
    // Without the unsigned type, a byte above 0x7F could be negative and index outside kHex. For
    // 0xC3 the high half is 12 and the low half 3, giving "%C3".
    unsigned char b = static_cast<unsigned char>(c);
    bool alfanumerico = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alfanumerico || libres.find(c) != std::string_view::npos) {
      r.push_back(c);
    } else {
      r.push_back('%');
      r.push_back(kHex[b >> 4]);
      r.push_back(kHex[b & 0xF]);
    }
  }
  return r;
}

std::string decodificar_por_ciento(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  bool cambio = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Two more bytes must follow the "%", so a final "%4" is copied as it stands. "%41" gives 4 *
    // 16 + 1 = 65, the letter A.
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int a = valor_hex(bytes[i + 1]), b = valor_hex(bytes[i + 2]);
      if (a >= 0 && b >= 0) {
        r += static_cast<char>(a * 16 + b);
        // Together with the loop's own step this passes the whole escape. Decoded bytes are not
        // scanned again, so "%2541" becomes "%41" and not "A".
        i += 2;
        cambio = true;
        continue;
      }
    }
    r += bytes[i];
  }
  // UTF-8 is judged only once all bytes are joined, because one character may span several
  // escapes: "%C3%B1" is a single letter, though neither byte is valid alone.
  if (!cambio && puro::utf8::es_valido(r)) return r;
  return puro::utf8::reparar(r);
}

std::string decodificar_porcentaje(std::string_view bytes) {
  std::string con_blancos(bytes);
  // Blanks are put in before the escapes are decoded, so an encoded plus survives: "a+b%2B"
  // becomes "a b+".
  std::replace(con_blancos.begin(), con_blancos.end(), '+', ' ');
  return decodificar_por_ciento(con_blancos);
}

std::optional<ParConsulta> siguiente_par_consulta(std::string_view consulta, std::size_t& pos) {
  // A call that takes the last piece leaves pos at size + 1, which ends the next call. In "a=1&&b"
  // (size 6) the calls give (a, 1) with pos 4, then skip the empty piece and give (b, "") with pos
  // 7, then none.
  while (pos <= consulta.size()) {
    std::size_t fin = consulta.find('&', pos);
    if (fin == std::string_view::npos) fin = consulta.size();
    const std::string_view pieza = consulta.substr(pos, fin - pos);
    pos = fin + 1;
    if (pieza.empty()) continue;
    // Splitting precedes decoding, so an encoded "&" or "=" stays part of its key or value. Only
    // the first "=" separates: "a=b=c" gives the value "b=c".
    const std::size_t igual = pieza.find('=');
    if (igual == std::string_view::npos) return ParConsulta{decodificar_porcentaje(pieza), std::string()};
    return ParConsulta{decodificar_porcentaje(pieza.substr(0, igual)), decodificar_porcentaje(pieza.substr(igual + 1))};
  }
  return std::nullopt;
}

std::vector<ParConsulta> pares_de_consulta(std::string_view consulta) {
  std::vector<ParConsulta> r;
  std::size_t pos = 0;
  while (auto par = siguiente_par_consulta(consulta, pos)) r.push_back(std::move(*par));
  return r;
}

std::optional<std::string> buscar_en_consulta(std::string_view consulta, std::string_view clave) {
  std::size_t pos = 0;
  // Keys are compared after decoding, and pairs beyond the first match are never decoded.
  while (auto par = siguiente_par_consulta(consulta, pos))
    if (par->first == clave) return std::move(par->second);
  return std::nullopt;
}

std::optional<std::string> leer_parametro_consulta(const PeticionHttp& peticion, std::string_view clave) {
  return buscar_en_consulta(peticion.consulta ? std::string_view(*peticion.consulta) : std::string_view(), clave);
}

puro::ValorPy campo_del_cuerpo(const puro::ValorPy& cuerpo, std::string_view nombre) {
  auto par = tomar_campo_presente(cuerpo, nombre);
  return par ? std::move(par->second) : puro::ValorPy::None();
}

std::optional<std::pair<std::string, puro::ValorPy>> tomar_campo_presente(const puro::ValorPy& cuerpo,
                                                                         std::string_view nombre) {
  const puro::DictPy* d = cuerpo.como_dict();
  if (!d) return std::nullopt;
  // The entry is copied, so the result doesn't depend on the body staying alive.
  for (const auto& e : *d)
    if (e.clave == nombre) return std::pair<std::string, puro::ValorPy>(e.clave, e.valor);
  return std::nullopt;
}

CamposCuerpo campos_presentes(const puro::ValorPy& cuerpo, std::initializer_list<std::string_view> permitidos) {
  CamposCuerpo r;
  // Keys of the body that are not in the list are left out, and the result follows the list's
  // order rather than the body's.
  for (std::string_view nombre : permitidos)
    if (auto par = tomar_campo_presente(cuerpo, nombre)) r.push_back(std::move(*par));
  return r;
}

bool tiene_clave(const puro::ValorPy& cuerpo, std::string_view nombre) {
  return tomar_campo_presente(cuerpo, nombre).has_value();
}

std::string texto_o_vacio(const puro::ValorPy& v) {
  return py::es_verdadero(v) ? py::texto_de_valor(v) : std::string();
}

puro::ValorPy copiar_valor(const puro::ValorPy& v) { return v; }

bool valores_iguales(const puro::ValorPy& a, const puro::ValorPy& b) { return a == b; }

puro::ValorPy entero_a_valor(int64_t n) { return puro::ValorPy::Int(n); }

puro::Resultado<bool, ErrorNegocio> gerencia_oculta_costos(Servicios& servicios,
                                                           const std::optional<IdentidadSesion>& identidad) {
  // A request without an identity, or with another role, hides nothing and doesn't read the
  // setting.
  if (!identidad || identidad->rol != "gerencia") return false;
  const bool ve = PROBAR(atender::leer_config_local(servicios.ruta_base(), atender::ColumnaGerencia::VeCostos));
  return !ve;
}

ValorRespuesta quitar_costos(bool ocultar, ValorRespuesta valor, std::initializer_list<std::string_view> campos) {
  if (!ocultar) return valor;
  // Edits the parameter in place and only at the top level: [{"costo": 5, "id": 1}] becomes
  // [{"id": 1}], but a "costo" inside a dict held under another key remains.
  auto limpiar = [&](ValorRespuesta::Dict& d) {
    std::erase_if(d, [&](const EntradaRespuesta& e) {
      return std::find(campos.begin(), campos.end(), e.clave) != campos.end();
    });
  };
  if (auto* d = valor.si_dict()) limpiar(*d);
  if (auto* l = valor.si_lista())
    for (auto& elemento : *l)
      if (auto* d = elemento.si_dict()) limpiar(*d);
  return valor;
}

bool tiene_campo_de_costo(const std::vector<std::string>& nombres) {
  // Names must match exactly; "costo_total" doesn't count.
  return std::any_of(nombres.begin(), nombres.end(), [](const std::string& n) { return n == "costo" || n == "margen"; });
}

}  // namespace nucleo::rutas
