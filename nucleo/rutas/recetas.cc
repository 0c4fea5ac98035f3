#include "nucleo/rutas/recetas.h"

#include <charconv>

#include "nucleo/fotos.h"
#include "nucleo/menu.h"
#include "nucleo/preparados.h"
#include "nucleo/recetas.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/pytexto.h"

namespace nucleo::rutas {
namespace {

using puro::ValorPy;

DuenoReceta dueno_de(std::string_view columna, int64_t id) {
  return columna == "id_producto" ? DuenoReceta{id, std::nullopt} : DuenoReceta{std::nullopt, id};
}

RespuestaApi listar(Servicios& s, const PeticionHttp& p, std::string_view columna) {
  return en_marco(s, p, kAdminGerencia, [columna](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, columna);
    if (!id) return respuesta_error(id.error());
    return responder(listar_receta(c.servicios.ruta_base(), dueno_de(columna, *id)));
  });
}

RespuestaApi agregar(Servicios& s, const PeticionHttp& p, std::string_view columna) {
  return en_marco(s, p, kAdminGerencia, [columna](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    auto linea = leer_linea_receta(cuerpo);
    if (!linea) return respuesta_error(linea.error());
    auto id = id_de_ruta(c.peticion, columna);
    if (!id) return respuesta_error(id.error());
    const DuenoReceta dueno = dueno_de(columna, *id);
    if (auto hecho = agregar_linea_receta(c.servicios.ruta_base(), dueno, *linea); !hecho)
      return respuesta_error(hecho.error());
    return responder(listar_receta(c.servicios.ruta_base(), dueno), 201);
  });
}

RespuestaApi actualizar(Pedido& c, CamposCuerpo campos) {
  const ValorPy id = entero_de_ruta(c.peticion, "id_preparado");
  return responder(preparados::actualizar_preparado(c.servicios.ruta_base(), *id.como_int(), std::move(campos)));
}

RespuestaApi ver_foto(Servicios& s, const PeticionHttp& p, bool miniatura) {
  return en_marco(s, p, {}, [miniatura](Pedido& c) -> RespuestaApi {
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    auto foto = fotos::leer_foto_producto(c.servicios.ruta_base(), *id.como_int(), miniatura);
    if (!foto) return respuesta_error(foto.error());
    if (!*foto) return armar_error_json(404, miniatura ? "Ese plato no tiene miniatura" : "Ese plato no tiene foto");
    return respuesta_foto(c.peticion, std::move((*foto)->webp), (*foto)->version);
  });
}

}  // namespace

RespuestaApi api_listar_receta(Servicios& s, const PeticionHttp& p) { return listar(s, p, "id_producto"); }
RespuestaApi api_listar_receta_preparado(Servicios& s, const PeticionHttp& p) { return listar(s, p, "id_preparado"); }
RespuestaApi api_agregar_linea_receta(Servicios& s, const PeticionHttp& p) { return agregar(s, p, "id_producto"); }
RespuestaApi api_agregar_linea_receta_preparado(Servicios& s, const PeticionHttp& p) {
  return agregar(s, p, "id_preparado");
}

RespuestaApi api_quitar_linea_receta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_linea");
    if (!id) return respuesta_error(id.error());
    if (auto hecho = quitar_linea_receta(c.servicios.ruta_base(), *id); !hecho) return respuesta_error(hecho.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"id_linea", ValorRespuesta::entero(*id)},
                                                         {"eliminado", ValorRespuesta::booleano(true)}}));
  });
}

RespuestaApi api_listar_preparados(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) {
    const auto todos = leer_parametro_consulta(c.peticion, "todos");
    const bool solo_activos = !(todos && (*todos == "1" || *todos == "si" || *todos == "true"));
    return responder(preparados::listar_preparados(c.servicios.ruta_base(), solo_activos));
  });
}

RespuestaApi api_crear_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    const ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (!tiene_clave(cuerpo, "nombre") || !tiene_clave(cuerpo, "unidad_medida"))
      return respuesta_error(ErrorNegocio::Valor("nombre y unidad_medida son obligatorios"));
    return responder_id(preparados::crear_preparado(c.servicios.ruta_base(), campo_del_cuerpo(cuerpo, "nombre"),
                                                    campo_del_cuerpo(cuerpo, "unidad_medida")));
  });
}

RespuestaApi api_actualizar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    if (tiene_clave(cuerpo, "id_preparado"))
      return respuesta_error(ErrorNegocio::Interno("TypeError: got multiple values for argument 'id_preparado'"));
    CamposCuerpo campos;
    if (auto* d = cuerpo.como_dict())
      for (auto& e : *d) campos.emplace_back(std::move(e.clave), std::move(e.valor));
    return actualizar(c, std::move(campos));
  });
}

RespuestaApi api_restaurar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) {
    CamposCuerpo campos;
    campos.emplace_back("activo", ValorPy::Int(1));
    return actualizar(c, std::move(campos));
  });
}

RespuestaApi api_baja_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    if (auto hecho = preparados::dar_de_baja_preparado(c.servicios.ruta_base(), *id); !hecho)
      return respuesta_error(hecho.error());
    return RespuestaApi::json(
        200, ValorRespuesta::dict({{"id", ValorRespuesta::entero(*id)}, {"activo", ValorRespuesta::entero(0)}}));
  });
}

RespuestaApi api_archivar_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdmin, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(preparados::archivar_o_borrar_preparado(c.servicios.ruta_base(), *id),
                          "Ese preparado no existe");
  });
}

RespuestaApi api_costo_preparado(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto oculta = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!oculta) return respuesta_error(oculta.error());
    if (*oculta) return armar_error_json(403, "Gerencia no tiene el permiso 'Puede ver costos'");
    auto id = id_de_ruta(c.peticion, "id_preparado");
    if (!id) return respuesta_error(id.error());
    return responder(preparados::costo_preparado(c.servicios.ruta_base(), *id));
  });
}

std::optional<uint64_t> largo_declarado(const PeticionHttp& p) {
  auto valor = p.cabecera("Content-Length");
  if (!valor) return std::nullopt;
  std::string_view t = *valor;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  uint64_t n = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

std::optional<RespuestaApi> antes_de_subir_foto(const PeticionHttp& p) {
  if (auto n = largo_declarado(p); n && *n > static_cast<uint64_t>(fotos::TOPE_BYTES_FOTO))
    return armar_error_json(400, "La imagen pesa más de 3072 KB");
  return std::nullopt;
}

std::optional<RespuestaApi> antes_de_subir_miniatura(const PeticionHttp& p) {
  if (auto n = largo_declarado(p); n && *n > static_cast<uint64_t>(fotos::TOPE_BYTES_MINIATURA))
    return armar_error_json(400, "La miniatura pesa más de 512 KB");
  return std::nullopt;
}

RespuestaApi respuesta_foto(const PeticionHttp& p, std::string webp, const std::string& version) {
  const auto v = leer_parametro_consulta(p, "v");
  std::string cache = v && *v == version ? "public, max-age=31536000, immutable" : "public, max-age=60";
  return RespuestaApi::texto(200, "image/webp", std::move(webp),
                             {{"ETag", "\"" + version + "\""}, {"Cache-Control", std::move(cache)}});
}

RespuestaApi api_ver_foto_producto(Servicios& s, const PeticionHttp& p) { return ver_foto(s, p, false); }
RespuestaApi api_ver_miniatura_producto(Servicios& s, const PeticionHttp& p) { return ver_foto(s, p, true); }

RespuestaApi api_subir_foto_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    auto r = fotos::subir_foto_producto(c.servicios.ruta_base(), *id.como_int(), c.peticion.cuerpo);
    if (!r) return respuesta_error(r.error());
    if (!*r) return armar_error_json(404, "Ese producto no existe");
    return RespuestaApi::json(201, std::move(**r));
  });
}

RespuestaApi api_subir_miniatura_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    const auto version = leer_parametro_consulta(c.peticion, "version");
    const ValorPy id = entero_de_ruta(c.peticion, "id_producto");
    auto r = fotos::subir_miniatura_producto(c.servicios.ruta_base(), *id.como_int(), c.peticion.cuerpo, version);
    if (!r) return respuesta_error(r.error());
    switch (r->estado) {
      case fotos::SubidaMiniatura::Estado::SinProducto:
        return armar_error_json(404, "Ese producto no existe");
      case fotos::SubidaMiniatura::Estado::FotoCambiada:
        return armar_error_json(409, std::string(fotos::CONFLICTO_MINIATURA));
      case fotos::SubidaMiniatura::Estado::Guardada:
        break;
    }
    return RespuestaApi::json(201, std::move(r->respuesta));
  });
}

RespuestaApi api_quitar_foto_producto(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    auto id = id_de_ruta(c.peticion, "id_producto");
    if (!id) return respuesta_error(id.error());
    return responder_opcional(fotos::quitar_foto_producto(c.servicios.ruta_base(), *id), "Ese producto no existe");
  });
}

std::optional<int64_t> canal_de_consulta(std::string_view texto) {
  std::string_view t = puro::pytexto::recortar_white_space(texto);
  const bool negativo = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  uint64_t n = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  if (negativo) {
    if (n > uint64_t{1} << 63) return std::nullopt;
    return static_cast<int64_t>(0 - n);
  }
  if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(n);
}

RespuestaApi api_menu(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {}, [](Pedido& c) { return responder(productos::armar_menu_salon(c.servicios.ruta_base(), false)); });
}

RespuestaApi api_menu_personal(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"mozo", "cajero", "admin"}, [](Pedido& c) -> RespuestaApi {
    int64_t canal = 1;
    if (const auto texto = leer_parametro_consulta(c.peticion, "id_canal")) {
      auto leido = canal_de_consulta(*texto);
      if (!leido) return armar_error_json(400, "El canal tiene que ser un número");
      canal = *leido;
    }
    return responder(productos::armar_menu(c.servicios.ruta_base(), true, canal));
  });
}

}  // namespace nucleo::rutas
