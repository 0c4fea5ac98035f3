/*
 * Decides what a typed ingredient name refers to and how its unit compares with the stock unit.
 * resolver_ingrediente first asks for a direct match by name or alias; failing that, it takes the
 * scored candidates of sugerencias_ingrediente, and an empty list means the name is new. Each of
 * these outcomes goes through armar_resolucion, so the answer has the same keys in every state.
 * The scoring reads all the ingredients on each call and keeps nothing between calls.
 */
#include "nucleo/ingredientes/resolucion.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "nucleo/claves.h"
#include "nucleo/difflib.h"
#include "nucleo/ingredientes.h"
#include "nucleo/ingredientes/alta.h"
#include "nucleo/ingredientes/listado.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::ingredientes {

namespace {

// Comparison keys are joined significant words: "harina 000 1kg" and
// "harina" compare as "harina".
std::string clave_de(std::string_view normalizado) {
  // Signs become blanks before the words are picked, so "harina(paq.)" is split at the bracket
  // instead of being taken as one word.
  std::string sin_signos;
  sin_signos.reserve(normalizado.size());
  quitar_signos(normalizado, sin_signos);
  return clave_significativa(sin_signos);
}

std::string texto_o_vacio(const ValorSql& c) { return c.si_texto() ? *c.si_texto() : std::string(); }

// A kept row and its scores. `fila` points into the vector of rows read by the search, which must
// stay alive and unchanged until the answer is built.
struct Sugerencia {
  std::string nombre;
  double puntaje;
  double parecido;
  const FilaPy* fila;
};

}  // namespace

void quitar_signos(std::string_view texto, std::string& salida) {
  // Walks by decoded character, not by byte, so a multi-byte letter is copied whole and a
  // multi-byte sign gives a single blank. "1.5lts" becomes "1 5lts"; an invalid sequence also
  // becomes a blank.
  for (std::size_t i = 0; i < texto.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(texto, i);
    if (c.valido && (c.punto == U'_' || puro::pytexto::es_alfanumerico(c.punto) || puro::pytexto::es_espacio(c.punto)))
      salida.append(texto, i, c.largo);
    else
      salida.push_back(' ');
    i += c.largo;
  }
}

ValorRespuesta armar_resolucion(std::string_view unidad, std::string_view estado, const ValorRespuesta* vista,
                                ValorRespuesta::Lista candidatos) {
  // Stays null without a view, since there is no stock unit to compare with.
  ValorRespuesta ajuste = ValorRespuesta::nulo();
  if (vista) {
    const ValorRespuesta u = valor_de_clave(vista, "unidad_medida");
    const std::string stock = u.si_texto() ? *u.si_texto() : std::string();
    // Equal text is tested first, so "convertible" is given only to units that are written
    // differently.
    ajuste = ValorRespuesta::texto(unidad == stock ? "coincide"
                                   : unidades_compatibles(puro::ValorPy::Str(std::string(unidad)), stock)
                                       ? "convertible"
                                       : "incompatible");
  }
  return ValorRespuesta::dict({{"estado", ValorRespuesta::texto(std::string(estado))},
                               {"id_ingrediente", valor_de_clave(vista, "id")},
                               {"nombre", valor_de_clave(vista, "nombre")},
                               {"unidad_stock", valor_de_clave(vista, "unidad_medida")},
                               {"unidad", std::move(ajuste)},
                               {"candidatos", ValorRespuesta::lista(std::move(candidatos))}});
}

puro::Resultado<ValorRespuesta, ErrorNegocio> sugerencias_ingrediente(const std::filesystem::path& ruta,
                                                                      std::string_view texto, std::size_t limite) {
  const std::string q = texto::normalizar_texto(texto);
  if (q.empty()) return ValorRespuesta::lista({});
  const std::string clave_q = clave_de(q);
  const std::vector<FilaPy> filas = PROBAR(listar_ingredientes_para_resolver(ruta));
  std::vector<Sugerencia> elegidas;
  for (const FilaPy& f : filas) {
    const std::string n = texto_o_vacio(f.celda("nombre_normalizado"));
    const bool contiene = n.find(q) != std::string::npos;
    const std::string clave_n = clave_de(n);
    // Without this guard two empty keys would count as a perfect match, as difflib gives 1.0 for
    // two empty strings. Such rows can now enter only by containing the name.
    const double x = clave_q.empty() || clave_n.empty() ? 0.0 : difflib::calcular_ratio(clave_q, clave_n);
    // For keys "harina" and "farina" five letters match out of twelve in total, 2*5/12 = 0.83, and
    // the row is kept; "harina" and "sal" share one, 2/9 = 0.22, and it is dropped unless the name
    // is contained.
    if (x < 0.72 && !contiene) continue;
    // The whole names are compared only for the rows kept.
    elegidas.push_back({texto_o_vacio(f.celda("nombre")), contiene ? x + 1.0 : x, difflib::calcular_ratio(q, n), &f});
  }
  // Containing the name adds 1.0, which puts those rows at 1.0 or more, level with or above a
  // perfect ratio. Ties go to the likeness of the whole names, then to the name's bytes.
  std::stable_sort(elegidas.begin(), elegidas.end(), [](const Sugerencia& a, const Sugerencia& b) {
    if (a.puntaje != b.puntaje) return a.puntaje > b.puntaje;
    if (a.parecido != b.parecido) return a.parecido > b.parecido;
    return a.nombre < b.nombre;
  });
  // Cut before the answer is built, so quantities are converted only for the rows returned.
  if (elegidas.size() > limite) elegidas.resize(limite);
  ValorRespuesta::Lista lista;
  lista.reserve(elegidas.size());
  for (const Sugerencia& s : elegidas) {
    ValorRespuesta::Dict d = proyectar_fila({"id", "nombre", "unidad_medida", "costo_promedio"}, *s.fila);
    // A stock that is not an integer, null included, counts as 0.
    const int64_t* stock = s.fila->celda("stock_base").si_entero();
    d.push_back({"stock_actual", ValorRespuesta::calculado(PROBAR(cantidad_base_a_valor(
                                     stock ? *stock : 0, texto_o_vacio(s.fila->celda("unidad_medida")))))});
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

puro::Resultado<ValorRespuesta, ErrorNegocio> resolver_ingrediente(const std::filesystem::path& ruta,
                                                                   std::string_view texto, std::string_view unidad) {
  const std::optional<IngredienteEncontrado> hallado = PROBAR(buscar_ingrediente_por_nombre(ruta, texto));
  if (hallado) {
    // This is a separate read after the search, so the ingredient may be gone and the view none;
    // the lines below allow for that.
    const std::optional<ValorRespuesta> vista = PROBAR(obtener_ingrediente(ruta, hallado->id));
    const ValorRespuesta nombre = valor_de_clave(vista ? &*vista : nullptr, "nombre");
    // The state is worked out again from the names: if the typed text and the ingredient's name
    // normalise alike it is "exacto", otherwise an alias led here.
    const bool exacto = texto::normalizar_texto(nombre.si_texto() ? *nombre.si_texto() : std::string()) ==
                        texto::normalizar_texto(texto);
    return armar_resolucion(unidad, exacto ? "exacto" : "alias", vista ? &*vista : nullptr, {});
  }
  ValorRespuesta candidatos = PROBAR(sugerencias_ingrediente(ruta, texto, 5));
  // A successful search always answers with a list, even an empty one, so the pointer is not null.
  ValorRespuesta::Lista lista = std::move(*candidatos.si_lista());
  if (lista.empty()) return armar_resolucion(unidad, "nuevo", nullptr, {});
  return armar_resolucion(unidad, "sugerencias", nullptr, std::move(lista));
}

}  // namespace nucleo::ingredientes
