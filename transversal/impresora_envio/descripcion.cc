/*
 * Reads the few fields the queue needs from a JSON description, accepting a null pointer
 * throughout. es_usb decides which field names the printer, and clave_dispositivo and
 * esta_configurada both follow it, so the key is built from the same field that was checked.
 */
#include "transversal/impresora_envio/descripcion.h"

namespace transversal::impresora_envio {

using impresora::obtener;

std::string texto_de(const ValorJson* descripcion, std::string_view clave) {
  const ValorJson* v = descripcion ? obtener(*descripcion, clave) : nullptr;
  return v ? impresora::valor_a_texto(*v) : "None";
}

bool es_usb(const ValorJson* descripcion) {
  const ValorJson* tipo = descripcion ? obtener(*descripcion, "tipo") : nullptr;
  const std::string* t = tipo ? tipo->como_texto() : nullptr;
  return t && *t == "usb";
}

uint16_t puerto_de(const ValorJson* descripcion) {
  const ValorJson* p = descripcion ? obtener(*descripcion, "puerto") : nullptr;
  if (!p) return 9100;
  if (const puro::i128* n = p->como_entero()) {
    if (*n == 0) return 9100;
    return *n >= 1 && *n <= 65535 ? static_cast<uint16_t>(*n) : 0;
  }
  // Any non-zero float is refused, even a whole one: 9100.0 gives 0.
  if (const double* x = p->como_float()) return *x == 0.0 ? 9100 : 0;
  const std::string* t = p->como_texto();
  if (!t) return 9100;
  if (t->empty()) return 9100;
  const std::string s = impresora::quitar_espacios(*t);
  size_t i = !s.empty() && s[0] == '+' ? 1 : 0;
  // Blanks alone or a lone "+" end here, whereas "" has already given 9100.
  if (i == s.size()) return 0;
  uint32_t valor = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    valor = valor * 10 + static_cast<uint32_t>(s[i] - '0');
    // Checked at each digit, so valor is at most 65535 before the next multiplication and cannot
    // overflow: "65536" goes from 6553 to 65536 and gives 0.
    if (valor > 65535) return 0;
  }
  return static_cast<uint16_t>(valor);
}

std::string clave_dispositivo(const ValorJson* descripcion) {
  if (es_usb(descripcion)) return "usb:" + texto_de(descripcion, "nombre_windows");
  return "red:" + texto_de(descripcion, "ip") + ":" + std::to_string(puerto_de(descripcion));
}

bool esta_configurada(const ValorJson* descripcion) {
  if (!descripcion || !descripcion->es(ValorJson::Tipo::Objeto)) return false;
  const ValorJson* v = obtener(*descripcion, es_usb(descripcion) ? "nombre_windows" : "ip");
  return v && impresora::es_verdadero(*v);
}

}  // namespace transversal::impresora_envio
