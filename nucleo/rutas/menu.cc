/*
 * Turns the two menu requests into calls that build the menu: the public one with fixed arguments,
 * the staff one for a channel taken from the query. en_marco wraps both and receives the roles, an
 * empty list for the public menu.
 */
#include "nucleo/rutas/menu.h"

#include "nucleo/menu.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/entero.h"
#include "puro/pytexto.h"

namespace nucleo::rutas {

std::optional<int64_t> canal_de_consulta(std::string_view texto) {
  std::string_view t = puro::pytexto::recortar_white_space(texto);
  // The sign is kept apart from the digits, so "-9223372036854775808" reads although its digits
  // alone exceed the positive range.
  const bool negativo = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  return puro::i64_de_digitos(t, negativo);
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
