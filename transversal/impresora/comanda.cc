/*
 * Builds a comanda ticket as a list of styled lines and, for the preview, joins that same list
 * into text. The title is settled before a line is pushed, then the banner, title, order line and
 * rule go in. The document's lines are gathered into groups by diner, and the groups are printed
 * in turn. A failure returns the error instead of a partial ticket. Groups point into the
 * document, so it must stay alive and unchanged while rendering runs.
 */
#include "transversal/impresora/comanda.h"

#include <algorithm>
#include <iterator>

#include "puro/mayusculas.h"
#include "puro/pytexto.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {
namespace {

// One diner's block: the group's value and its lines, in the order met.
struct Grupo {
  ValorJson comensal;
  std::vector<const ValorJson*> lineas;
};

// The match is exact, so "LLEVAR" gets no tag; a missing or non-text value also gives "", which
// the caller takes as no tag.
std::string etiqueta_de_modo(const ValorJson& linea) {
  const ValorJson* modo = obtener(linea, "modo_preparacion");
  const std::string* texto = modo ? modo->como_texto() : nullptr;
  if (!texto) return "";
  if (*texto == "llevar") return "PARA LLEVAR";
  if (*texto == "local") return "COMER AQUI";
  return "";
}

}  // namespace

std::vector<LineaTicket> encabezado_reimpresion(const ValorJson* numero, bool reimpresion, int ancho) {
  std::vector<LineaTicket> r;
  // With 32 columns the banner is centred in 16, so "COMANDA 7" gets 3 spaces before and 4 after.
  const int mitad = ancho / 2;
  if (reimpresion) r.push_back({centrar("REIMPRESION", mitad), 1});
  // Tests for null rather than truthiness, so number 0 still prints "COMANDA 0".
  if (numero && !numero->es(ValorJson::Tipo::Null)) {
    r.push_back({centrar("COMANDA " + valor_a_texto(*numero), mitad), 1});
  }
  return r;
}

Res<std::string> titulo_en_mayusculas(const ValorJson& nombre) {
  const std::string* texto = nombre.como_texto();
  if (!texto) return puro::falla(error_sin_atributo(nombre, "upper"));
  return "*** " + puro::mayusculas::a_mayusculas(*texto) + " ***";
}

Res<std::vector<LineaTicket>> renderizar_comanda(const ValorJson& datos, const ValorJson* titulo, int ancho,
                                                 const ValorJson* numero, bool reimpresion) {
  const std::string encabezado =
      titulo && es_verdadero(*titulo) ? PROBAR(titulo_en_mayusculas(*titulo)) : "*** COMANDA COCINA ***";
  std::vector<LineaTicket> r = encabezado_reimpresion(numero, reimpresion, ancho);
  r.push_back({centrar(encabezado, ancho), 0});

  std::string cabecera;
  const ValorJson* de_canal = obtener(datos, "cabecera");
  // An empty text still replaces the table; null or a number falls back to mesa.
  if (de_canal && de_canal->es(ValorJson::Tipo::Texto)) {
    cabecera = *de_canal->como_texto();
  } else {
    const ValorJson* mesa = obtener(datos, "mesa");
    cabecera = "Mesa: " + (mesa ? valor_a_texto(*mesa) : "?");
  }
  const ValorJson* pedido = obtener(datos, "id_pedido");
  r.push_back({cabecera + "   Pedido #" + (pedido ? valor_a_texto(*pedido) : "?"), 0});
  r.push_back(regla(ancho));

  std::vector<Grupo> grupos;
  if (const ValorJson* lineas = obtener(datos, "lineas")) {
    const ListaJson* lista = lineas->como_lista();
    if (!lista) return puro::falla(error_no_iterable(*lineas));
    // Checked before the lookups below, so [{}, 3] fails on the 3 and not on the missing producto.
    for (const ValorJson& l : *lista) PROBAR(como_dict(l));
    for (const ValorJson& l : *lista) {
      const ValorJson* comensal = obtener_verdadero(l, "comensal");
      // Missing, null and "" diners share the group of one literally called "Sin asignar".
      const ValorJson clave = comensal ? *comensal : ValorJson::Texto("Sin asignar");
      auto it = std::find_if(grupos.begin(), grupos.end(),
                             [&](const Grupo& g) { return iguales_en_python(g.comensal, clave); });
      if (it == grupos.end()) {
        grupos.push_back({clave, {}});
        // push_back may reallocate and invalidate the iterator, so it is taken again.
        it = std::prev(grupos.end());
      }
      it->lineas.push_back(&l);
    }
  }

  for (const Grupo& g : grupos) {
    const std::string* etiqueta = g.comensal.como_texto();
    // Checked after grouping: 1 and 1.0 form one group, and the error names the type met first.
    if (!etiqueta) {
      return puro::falla(ErrorRenderizado{
          "TypeError", "can only concatenate str (not \"" + std::string(nombre_tipo(g.comensal)) + "\") to str"});
    }
    r.push_back({*etiqueta + ":", 0});
    for (const ValorJson* l : g.lineas) {
      const ValorJson* producto = obtener(*l, "producto");
      if (!producto) return puro::falla(ErrorRenderizado{"KeyError", "'producto'"});
      const std::string cantidad = PROBAR(cantidad_con_unidad(*l));
      std::string texto = "  " + cantidad + " " + valor_a_texto(*producto);
      const std::string etiqueta_modo = etiqueta_de_modo(*l);
      if (!etiqueta_modo.empty()) {
        // Signed, so an item wider than the paper gives a negative number. "   1 x Milanesa" has
        // 15 characters and the tag 11, leaving 6 of 32.
        const int64_t libre = ancho - static_cast<int64_t>(puro::pytexto::contar_caracteres(texto)) -
                              static_cast<int64_t>(etiqueta_modo.size());
        if (libre > 0) {
          texto += std::string(static_cast<size_t>(libre), ' ') + etiqueta_modo;
        } else {
          texto += "\n" + justificar_derecha(etiqueta_modo, ancho);
        }
      }
      // Splits at line breaks; each piece keeps style 2.
      for (const LineaTicket& pieza : aplanar_lineas({{texto, 2}})) r.push_back(pieza);
      const ValorJson* notas = obtener(*l, "notas");
      if (notas && es_verdadero(*notas)) r.push_back({"       -> " + valor_a_texto(*notas), 0});
    }
  }
  r.push_back(regla(ancho));
  return r;
}

Res<std::string> vista_previa_comanda(const ValorJson& datos, const ValorJson* titulo, int ancho,
                                      const ValorJson* numero, bool reimpresion) {
  return unir_textos(PROBAR(renderizar_comanda(datos, titulo, ancho, numero, reimpresion)));
}

}  // namespace transversal::impresora
