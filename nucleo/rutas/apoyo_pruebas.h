// Support of the core route tests only: a business database made from the
// contract in a folder of its own, services whose session has the role the
// test chooses, and one call of a handler with its answer as text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/entrada.h"
#include "nucleo/filas.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/respuesta_http.h"
#include "nucleo/servicios.h"
#include "pruebas/apoyo.h"

namespace nucleo::rutas::apoyo {

// A new pos.db, copied from one built once per test binary.
class BaseDePrueba {
 public:
  BaseDePrueba() : ruta_(carpeta_ / "pos.db") {
    static const pruebas::CarpetaTemporal molde_carpeta;
    static const std::filesystem::path molde = [] {
      auto r = molde_carpeta / "molde.db";
      if (!base::nueva::crear_desde_contrato(r)) ADD_FAILURE() << "no se creó la base de prueba";
      return r;
    }();
    std::filesystem::copy_file(molde, ruta_);
  }
  const std::filesystem::path& ruta() const { return ruta_; }

  // Runs a batch; "" on success, else SQLite's text.
  std::string ejecutar(const std::string& sql) const {
    auto s = abrir_conexion(ruta_);
    if (!s) return s.error().mensaje;
    auto r = s->conexion.ejecutar_lote(sql);
    return r ? "" : r.error().texto;
  }
  // The first cell of the first row as Python's str() writes it; "<none>"
  // without a row.
  std::string celda(const std::string& sql) const {
    auto s = abrir_conexion(ruta_);
    if (!s) return "<" + s.error().mensaje + ">";
    auto f = leer_una_fila(s->conexion, sql);
    if (!f) return "<" + f.error().mensaje + ">";
    if (!*f || (*f)->entradas.empty()) return "<none>";
    return str_de_celda((*f)->entradas.front().second);
  }

 private:
  pruebas::CarpetaTemporal carpeta_;
  std::filesystem::path ruta_;
};

// A session of the chosen role (none: access control let the request in
// without a user). A role outside the route's list is refused as access
// control refuses it.
class ServiciosDePrueba final : public Servicios {
 public:
  ServiciosDePrueba(std::filesystem::path ruta, std::optional<std::string> rol)
      : ruta_(std::move(ruta)), rol_(std::move(rol)) {}

  puro::Resultado<std::optional<IdentidadSesion>, RespuestaApi> autorizar(RolesPermitidos roles) override {
    ++autorizaciones;
    if (!rol_) return std::optional<IdentidadSesion>();
    std::string lista;
    for (std::string_view r : roles) {
      if (r == *rol_) return std::optional<IdentidadSesion>(IdentidadSesion{7, "Ana", *rol_});
      lista += (lista.empty() ? "" : ", ") + std::string(r);
    }
    return puro::falla(RespuestaApi::json(403, ValorRespuesta::dict({{"error", ValorRespuesta::texto("requiere rol: " + lista)}})));
  }
  const std::filesystem::path& ruta_base() const override { return ruta_; }
  std::optional<std::string> carpeta_datos() const override { return std::nullopt; }
  std::optional<std::string> carpeta_host() const override { return std::nullopt; }
  std::optional<std::string> arnes_barrera() const override { return std::nullopt; }
  puro::Resultado<std::optional<IdentidadSesion>, RespuestaApi> sesion_opcional() override {
    return std::optional<IdentidadSesion>();
  }
  std::optional<RespuestaApi> frenar(std::string_view, std::uint32_t, std::uint32_t) override { return std::nullopt; }
  std::optional<RespuestaApi> frenar_rechazo() override { return std::nullopt; }

  int autorizaciones = 0;

 private:
  std::filesystem::path ruta_;
  std::optional<std::string> rol_;
};

// What `pedido` gives when it runs on a thread of its own while another
// connection holds the write lock, having run `sql`; that write commits
// 300 ms later, so the request meets it only if it waits for the lock
// before it looks.
template <class F>
auto mientras_otro_escribe(const std::filesystem::path& ruta, const std::string& sql, F&& pedido) -> decltype(pedido()) {
  auto otra = abrir_conexion(ruta);
  EXPECT_TRUE(otra && iniciar_escritura(*otra) && otra->conexion.ejecutar_lote(sql));
  decltype(pedido()) resultado{};
  std::thread t([&] { resultado = pedido(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (otra) {
    EXPECT_TRUE(cerrar_conexion(std::move(otra).valor(), true));
  }
  t.join();
  return resultado;
}

// An answer as the client reads it: status and body text (the JSON
// without its final line feed, or the page).
struct Respondido {
  int estado;
  std::string cuerpo;
  friend bool operator==(const Respondido&, const Respondido&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Respondido& r) { return o << r.estado << " " << r.cuerpo; }
};

inline Respondido leer(const RespuestaApi& r) {
  if (const auto* j = r.si_json()) {
    auto t = serializar_json(j->cuerpo);
    std::string s = t ? *t : "<sin JSON>";
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return {j->estado, s};
  }
  if (const auto* t = r.si_texto()) return {t->estado, t->estado == 500 ? "<500>" : t->cuerpo};
  return {r.estado(), "<otra>"};
}

// The JSON the client gets for a value written as JSON text: keys sorted,
// non-ASCII escaped, as the answers are written.
inline std::string json(const std::string& texto) {
  auto v = leer_json(texto);
  if (!v) return "<JSON ilegible: " + texto + ">";
  auto t = serializar_json(py::valor_a_respuesta(*v));
  std::string s = t ? *t : "<no se escribe>";
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

inline Respondido error(int estado, const std::string& mensaje) {
  return {estado, json("{\"error\": \"" + mensaje + "\"}")};
}

// 200 with the JSON of the text, and the 500 page.
inline Respondido ok(const std::string& texto) { return {200, json(texto)}; }
inline const Respondido kPagina500{500, "<500>"};

using Manejador = RespuestaApi (*)(Servicios&, const PeticionHttp&);

// One call of `h` as the dispatch would make it for `regla`, the values of
// its placeholders in order, a JSON body (none: no body) and a query.
inline Respondido pedir(Manejador h, Servicios& s, std::string metodo, std::string_view regla,
                        std::vector<std::string> valores = {}, std::optional<std::string> cuerpo = std::nullopt,
                        std::optional<std::string> consulta = std::nullopt) {
  PeticionHttp p;
  p.metodo = std::move(metodo);
  p.regla = regla;
  std::size_t i = 0;
  for (std::size_t pos = regla.find('<'); pos != std::string_view::npos; pos = regla.find('<', pos + 1)) {
    std::string_view m = regla.substr(pos + 1, regla.find('>', pos) - pos - 1);
    if (auto dos = m.find(':'); dos != std::string_view::npos) m = m.substr(dos + 1);
    p.parametros.emplace_back(std::string(m), i < valores.size() ? valores[i] : "");
    ++i;
  }
  if (cuerpo) {
    p.cuerpo = *cuerpo;
    p.tipo_contenido = "application/json";
  }
  p.consulta = std::move(consulta);
  return leer(h(s, p));
}

}  // namespace nucleo::rutas::apoyo
