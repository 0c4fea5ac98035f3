#include "redes/firewall/redes.h"

#include <system_error>
#include <thread>

#include "puro/utf16.h"

namespace redes::firewall {

namespace api = plataforma::redes;

std::string_view nombre_categoria(std::int32_t categoria) {
  switch (categoria) {
    case 0: return "publico";
    case 1: return "privado";
    case 2: return "dominio";
    default: return "desconocido";
  }
}

std::optional<std::vector<RedCruda>> listar_redes(api::ApiRedes& com) {
  const std::optional<api::Objeto> administrador = com.crear_administrador();
  if (!administrador) return std::nullopt;
  const std::optional<api::Objeto> enumerador = com.enumerar_conectadas(*administrador);
  if (!enumerador) {
    com.liberar(*administrador);
    return std::nullopt;
  }
  std::optional<std::vector<RedCruda>> lista(std::in_place);
  while (std::optional<api::Objeto> red = com.siguiente(*enumerador)) {
    const api::LecturaNombre nombre = com.nombre(*red);
    const std::optional<std::int32_t> categoria = nombre.leido ? com.categoria(*red) : std::nullopt;
    com.liberar(*red);
    if (!categoria) {
      lista.reset();
      break;
    }
    std::u16string_view unidades = nombre.texto ? std::u16string_view(*nombre.texto) : std::u16string_view();
    unidades = unidades.substr(0, unidades.find(u'\0'));
    lista->emplace_back(puro::utf16::desde_utf16(unidades), *categoria);
  }
  com.liberar(*enumerador);
  com.liberar(*administrador);
  return lista;
}

std::optional<std::vector<RedCruda>> consultar_redes_com(api::ApiRedes& com) {
  const std::int32_t inicio = com.iniciar_com();
  auto lista = listar_redes(com);
  if (inicio == api::kS_OK || inicio == api::kS_FALSE) com.terminar_com();
  return lista;
}

std::optional<std::vector<RedCruda>> consultar_redes_en_hilo(api::ApiRedes& com) {
  std::optional<std::vector<RedCruda>> lista;
  try {
    std::thread hilo([&] {
      try {
        lista = consultar_redes_com(com);
      } catch (...) {
        lista.reset();
      }
    });
    hilo.join();
  } catch (const std::system_error&) {
    // No thread could be started: the query did not run.
    return std::nullopt;
  }
  return lista;
}

std::optional<std::vector<RedConectada>> redes_conectadas(api::ApiRedes& com) {
  auto crudas = consultar_redes_en_hilo(com);
  if (!crudas) return std::nullopt;
  std::vector<RedConectada> redes;
  redes.reserve(crudas->size());
  for (auto& [nombre, categoria] : *crudas) redes.push_back({std::move(nombre), std::string(nombre_categoria(categoria))});
  return redes;
}

}  // namespace redes::firewall
