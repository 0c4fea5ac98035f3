// Support of the access tests of the server: the state the start-up builds
// (armar_estado) over a new business database and a host folder of the
// test's own, served through the real middleware on loopback, with
// stand-ins of the login and first-run templates; direct reads of the
// databases; and a paired device that signs what it sends.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/strand.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/firma.h"
#include "base/apoyo_pruebas.h"
#include "base/nueva.h"
#include "caja/fondo.h"
#include "nucleo/entrada.h"
#include "pruebas/apoyo.h"
#include "pruebas/cliente_http.h"
#include "servidor/app/atender.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/main/escucha.h"
#include "servidor/main/estado.h"
#include "servidor/plantillas.h"

namespace servidor::acceso_http::pruebas_acceso {

using Cabs = std::vector<std::pair<std::string, std::string>>;
using ::pruebas::RespuestaHttp;

inline constexpr std::string_view kClave = "Clave1";

struct Opciones {
  bool con_personal = false;
  bool sin_auth = false;
  std::string escucha = "127.0.0.1";  // the listeners' address ("0.0.0.0": every one)
};

// The login and first-run templates reduced to their context, so the access
// tests read what the API handed them.
inline plantillas::Fuente fuente_con_sustitutos() {
  plantillas::Fuente base = plantillas::fuente_incorporada();
  auto buscar = base.buscar;
  base.buscar = [buscar](std::string_view nombre) -> std::optional<std::string_view> {
    if (nombre == "login.html") return "sin_usuarios={{ sin_usuarios }}";
    if (nombre == "instalar.html") return "direccion={{ direccion }}";
    return buscar(nombre);
  };
  return base;
}

// A paired device: its id and its key.
struct Aparato {
  std::int64_t id;
  acceso::azar::Bytes clave;
  std::uint64_t contador = 0;

  // The three headers over the request, with the next counter.
  Cabs firmar(std::string_view metodo, std::string_view objetivo, std::string_view cuerpo = "") {
    ++contador;
    const std::string resumen = acceso::azar::a_hex(acceso::cripto::sha256(acceso::cripto::bytes_de(cuerpo)));
    const std::string texto = acceso::firma::texto_canonico(metodo, objetivo, resumen, id, contador);
    return {{"X-Aparato", std::to_string(id)},
            {"X-Contador", std::to_string(contador)},
            {"X-Firma", acceso::azar::a_hex(acceso::cripto::hmac_sha256(clave, acceso::cripto::bytes_de(texto)))}};
  }
};

class Local {
 public:
  ::pruebas::CarpetaTemporal t;
  std::shared_ptr<main::EstadoServidor> estado;
  int principal = 0, personal = 0;

  explicit Local(Opciones o = {}) : escucha_(boost::asio::ip::make_address_v4(o.escucha)) {
    std::filesystem::create_directories(t / "data");
    main::ConfigArranque c;
    c.ruta_base = (t / "data" / "pos.db").string();
    c.casa_host = (t / "host").string();
    c.casa_negocio = (t / "data").string();
    c.puerto = 8080;
    c.sin_auth = o.sin_auth;
    if (o.con_personal) c.red.puerto_personal = 1;
    EXPECT_TRUE(base::nueva::crear_desde_contrato(c.ruta_base));
    auto e = main::armar_estado(c, std::nullopt);
    EXPECT_TRUE(e) << (e ? "" : e.error());
    estado = std::move(e).valor();
    estado->plantillas = plantillas::entorno(fuente_con_sustitutos());
    auto servicios =
        main::armar_servicios(app::manejador_de_pedidos(estado, runtime_.bloqueo()), runtime_.bloqueo(), *estado);
    principal = escuchar(servicios.principal);
    if (servicios.personal) personal = escuchar(servicios.personal);
  }
  ~Local() {
    senal_.dar();
    for (auto& tarea : tareas_) tarea.esperar_hasta(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    // A backup a request set off (closing a shift, say) goes on alone and
    // writes its failure record into the data folder: it must end before
    // the folder goes, or it makes the folder again.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (caja::fondo::trabajos_en_curso() != 0 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // From this PC ("127.0.0.1") or another device (any other loopback address).
  RespuestaHttp pedir(const std::string& desde, std::string_view metodo, std::string_view objetivo,
                      const Cabs& cabeceras = {}, std::string cuerpo = "") const {
    return ::pruebas::pedir_desde(desde, principal, metodo, objetivo, cabeceras, std::move(cuerpo));
  }
  RespuestaHttp json(const std::string& desde, std::string_view metodo, std::string_view objetivo, std::string cuerpo,
                     Cabs cabeceras = {}) const {
    cabeceras.emplace_back("Content-Type", "application/json");
    return pedir(desde, metodo, objetivo, cabeceras, std::move(cuerpo));
  }

  // A request from this PC with the session's token (a JSON body when one is
  // given): its status and its body without the final newline.
  std::pair<int, std::string> como(const std::string& token, std::string_view metodo, std::string_view objetivo,
                                   std::string cuerpo = "") const {
    auto r = cuerpo.empty() ? pedir("127.0.0.1", metodo, objetivo, {{"X-Auth-Token", token}})
                            : json("127.0.0.1", metodo, objetivo, std::move(cuerpo), {{"X-Auth-Token", token}});
    std::string b = r.body();
    if (!b.empty() && b.back() == '\n') b.pop_back();
    return {r.result_int(), b};
  }

  // One value of a query on pos.db with acceso.db attached ("NULL", "" for no row).
  std::string uno(const std::string& sql) const { return plana()->uno(sql); }
  void ejecutar(const std::string& sql) const { EXPECT_EQ(plana()->ejecutar(sql), "") << sql; }

  // A user with the password kClave; the id.
  std::int64_t usuario(const std::string& nombre, const std::vector<std::string>& roles) const {
    std::string lista;
    for (const auto& r : roles) lista += (lista.empty() ? "\"" : ",\"") + r + "\"";
    auto r = json("127.0.0.1", "POST", "/api/usuarios",
                  "{\"nombre\":\"" + nombre + "\",\"roles\":[" + lista + "],\"pin\":\"" + std::string(kClave) + "\"}",
                  {{"X-Auth-Token", admin_}});
    EXPECT_EQ(r.result_int(), 201) << r.body();
    return std::stoll(uno("SELECT id FROM usuarios WHERE nombre = '" + nombre + "' AND activo = 1"));
  }
  // The first administrator "admin", created from this PC; its token.
  std::string primer_admin() {
    auto r = json("127.0.0.1", "POST", "/api/bootstrap-admin", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}",
                  {{"Host", "localhost:8080"}});
    EXPECT_EQ(r.result_int(), 201) << r.body();
    admin_ = token_de(r);
    return admin_;
  }
  // Logs in from this PC, or from a device when one is given; the token.
  std::string entrar(const std::string& nombre, const std::string& extra = "", Aparato* aparato = nullptr) const {
    const std::string cuerpo = "{\"nombre\":\"" + nombre + "\",\"pin\":\"Clave1\"" + extra + "}";
    Cabs cabs;
    if (aparato) cabs = aparato->firmar("POST", "/api/login", cuerpo);
    auto r = json(aparato ? "127.0.0.2" : "127.0.0.1", "POST", "/api/login", cuerpo, cabs);
    EXPECT_EQ(r.result_int(), 200) << r.body();
    return token_de(r);
  }
  static std::string token_de(const RespuestaHttp& r) {
    auto v = nucleo::leer_json(r.body());
    const puro::ValorPy* t = v && v->como_dict() ? puro::buscar_en_dict(*v->como_dict(), "token") : nullptr;
    return t && t->como_str() ? *t->como_str() : "";
  }

  // A device paired by `por` (its creation time recorded), listing `personas`.
  Aparato vincular(std::int64_t id, std::int64_t por, const std::vector<std::int64_t>& personas,
                   bool para_admin = false) const {
    Aparato a{id, acceso::azar::Bytes(32, static_cast<unsigned char>(id))};
    ejecutar("INSERT INTO acceso.aparatos (id, nombre, clave, vinculado_por, vinculado_por_alta, para_admin) SELECT " +
             std::to_string(id) + ", 'Tel', x'" + acceso::azar::a_hex(a.clave) + "', id, fecha_creacion, " +
             (para_admin ? "1" : "0") + " FROM usuarios WHERE id = " + std::to_string(por));
    for (std::int64_t p : personas)
      ejecutar("INSERT INTO acceso.aparato_personas (id_aparato, id_usuario, alta) SELECT " + std::to_string(id) +
               ", id, fecha_creacion FROM usuarios WHERE id = " + std::to_string(p));
    return a;
  }

 private:
  ejecucion::Runtime runtime_{2};
  bandeja::SenalApagado senal_;
  std::vector<ejecucion::ManijaTarea> tareas_;
  std::string admin_;
  boost::asio::ip::address_v4 escucha_;

  static boost::asio::awaitable<void> servir(std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha,
                                             std::shared_ptr<const http::Servicio> servicio,
                                             bandeja::SenalApagado senal) {
    auto tarea = bandeja::servir_hasta_apagado(escucha, servicio, senal);
    co_await std::move(tarea);
  }
  int escuchar(std::shared_ptr<const http::Servicio> servicio) {
    auto escucha = *main::escuchar(runtime_.contexto(), {escucha_, 0});
    tareas_.push_back(ejecucion::lanzar(boost::asio::make_strand(runtime_.contexto()), servir(escucha, servicio, senal_)));
    return escucha->local_endpoint().port();
  }
  std::unique_ptr<base::pruebas::Conexion> plana() const {
    auto c = std::make_unique<base::pruebas::Conexion>(t / "data" / "pos.db");
    EXPECT_EQ(c->ejecutar("ATTACH DATABASE '" + (t / "host" / "acceso.db").string() + "' AS acceso"), "");
    return c;
  }
};

}  // namespace servidor::acceso_http::pruebas_acceso
