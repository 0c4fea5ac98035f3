/*
 * Answers static requests from a map of path to bytes, filled from the built-in resources on first
 * use. A request path is normalised and looked up, and the normalised form also decides the media
 * type. Keys, contents and response bodies are views, so the resources' storage must outlive both
 * the map and the responses.
 */
#include "servidor/app/estaticos.h"

#include <algorithm>

#include "servidor/recursos.h"
#include "transversal/pos_paths/rutas.h"

namespace servidor::app {
namespace {

struct Tipo {
  std::string_view extension;
  std::string_view tipo;
};

constexpr Tipo kTipos[] = {
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
    {"xml", "application/xml"},
    {"svg", "image/svg+xml"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/vnd.microsoft.icon"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"pdf", "application/pdf"},
    {"wasm", "application/wasm"},
};

// Types outside these tests stay bare: application/json gets no charset, while image/svg+xml does
// through its suffix.
bool lleva_charset(std::string_view t) {
  return t.starts_with("text/") || t.ends_with("+xml") || t == "application/sql" || t == "application/xml" ||
         t == "application/xml-dtd" || t == "application/ecmascript" || t == "application/javascript";
}

}  // namespace

MapaEstaticos reunir_archivos() {
  // The build writes every built-in name with "/" separators, on every
  // platform, so the names are the keys as they stand.
  MapaEstaticos mapa;
  for (const auto& r : recursos::todos())
    if (r.arbol == "static") mapa.emplace(r.nombre, r.bytes);
  return mapa;
}

const MapaEstaticos& archivos_estaticos() {
  // The language runs this initialisation once even when threads race for it, so readers need no
  // lock afterwards.
  static const MapaEstaticos mapa = reunir_archivos();
  return mapa;
}

std::string tipo_de_contenido(std::string_view ruta) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  std::string_view nombre = ruta.substr(ruta.find_last_of('/') + 1);
  const std::size_t punto = nombre.rfind('.');
  std::string tipo = "application/octet-stream";
  // Only the last dot counts: x.tar.gz looks up gz, finds nothing and keeps the default.
  if (punto != std::string_view::npos && punto > 0) {
    std::string ext(nombre.substr(punto + 1));
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& t : kTipos)
      if (t.extension == ext) tipo = t.tipo;
  }
  if (lleva_charset(tipo)) tipo += "; charset=utf-8";
  return tipo;
}

std::optional<Respuesta> servir_estatico(std::string_view ruta) {
  // img/../src/tailwind.css becomes src/tailwind.css and is found; a path that still climbs out
  // matches no key.
  const std::string normal = transversal::pos_paths::normalizar_ruta(true, ruta);
  const auto& mapa = archivos_estaticos();
  auto it = mapa.find(normal);
  if (it == mapa.end()) return std::nullopt;
  std::string tipo = tipo_de_contenido(normal);
  if (!nucleo::es_valor_de_cabecera(tipo)) return std::nullopt;
  Respuesta r;
  r.estado = 200;
  r.cabeceras.poner("content-type", tipo);
  r.cabeceras.poner("cache-control", "no-cache");
  r.cuerpo = it->second;
  return r;
}

}  // namespace servidor::app
