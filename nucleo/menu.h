// The menu of one sales channel: every active product that has a recipe
// (for customers, only those visible in the menu), in menu order, with the
// channel's price, its photo addresses, its place among the categories,
// its tags and its suggested products. Three statements whatever the size
// of the catalogue; tags and suggestions are matched in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::productos {

struct FilasMenu {
  std::vector<FilaPy> productos;
  std::vector<FilaPy> etiquetas;
  std::vector<FilaPy> sugeridos;
  // The products' photos, which the rows leave out.
  std::shared_ptr<const memoria_fotos::Fotos> fotos;
};

// The three reads on one connection, after the photos kept in memory are
// taken (nucleo/memoria_fotos.h). `para_personal` drops the visibility
// filter of products and of suggestions.
puro::Resultado<FilasMenu, ErrorNegocio> leer_filas_menu(const std::filesystem::path& ruta, bool para_personal,
                                                        int64_t id_canal);

// The list of menu items. A channel that does not exist prices everything
// at the products' own price.
puro::Resultado<ValorRespuesta, ErrorNegocio> armar_menu(const std::filesystem::path& ruta, bool para_personal,
                                                        int64_t id_canal);
puro::Resultado<ValorRespuesta, ErrorNegocio> armar_menu_salon(const std::filesystem::path& ruta, bool para_personal);

}  // namespace nucleo::productos
