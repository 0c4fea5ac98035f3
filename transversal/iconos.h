// The icon set of the screens: 69 named duotone drawings on a 24 by 24 grid,
// a pale filled shape under a line drawing, both in the current text colour.
// A page carries the whole set once as an invisible SVG sprite, and every
// icon is then a small SVG element that refers to its symbol there. A name
// outside the set is drawn as a dashed box with a question mark, never an
// error.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace transversal::iconos {

struct Icono {
  std::string_view nombre;    // lower-case ASCII letters and hyphens
  std::string_view relleno;   // the filled shape (SVG elements)
  std::string_view contorno;  // the line drawing (SVG elements)
};

// In ascending byte order of the names.
extern const std::array<Icono, 69> ICONOS;

// The missing-icon mark: a dashed rounded square with a question mark. It
// carries its own stroke settings, being drawn outside the sprite's groups.
extern const std::string_view DIBUJO_FALTANTE;

// `<svg class="ico …" …><use href="#i-{nombre}"></use></svg>` for a name of
// the set, the missing-icon mark (with the class "ico-faltante" and the name
// in data-ico-faltante) for any other. An empty clase or etiqueta counts as
// absent; an etiqueta makes the icon an image with that label, otherwise it
// is hidden from screen readers.
std::string svg_icono(std::string_view nombre, std::optional<std::string_view> clase,
                      std::optional<std::string_view> etiqueta);

// The sprite of the whole set, one <symbol id="i-{nombre}"> per icon.
std::string sprite();

// The 69 names in ascending byte order.
std::span<const std::string_view> nombres();

// True exactly when the text is one of the names (byte for byte).
bool existe_icono(std::string_view nombre);

// & < > " ' become &amp; &lt; &gt; &quot; &#x27;; nothing else changes.
std::string escapar_html(std::string_view texto);

}  // namespace transversal::iconos
