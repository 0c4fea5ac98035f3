/*
 * Checks host_de_url against a list of URL texts, and api_admin_qr_estado against a SQLite file
 * that Banco creates in a temporary folder. ejecutar changes that file directly, and Banco::qr
 * then asks for the state and flattens the answer into one string of status and JSON. The network
 * cases run the same call inside a network namespace of their own, so the detected address comes
 * from interfaces the test sets up and not from the machine.
 */
#include "servidor/despacho_nucleo/qr_estado.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "base/nueva.h"
#include "nucleo/json_respuesta.h"
#include "pruebas/apoyo.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"
#include "servidor/servicios_de_prueba.h"

namespace servidor::despacho_nucleo {
namespace {

using servidor::ServiciosDePrueba;
using namespace std::string_view_literals;

// Each call opens and closes its own connection, so none stays open while the code under test
// reads the file. The failed ASSERT_EQ leaves only this function, and the calling test goes on.
void ejecutar(const std::filesystem::path& base, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(base.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // error is still null after a statement that worked, and sqlite3_free takes null.
  sqlite3_free(error);
  sqlite3_close(db);
}

struct Banco {
  pruebas::CarpetaTemporal t;
  main::EstadoServidor estado;
  Banco() {
    estado.ruta_base = t / "pos.db";
    // Differs from the 8000 in the saved addresses below, so "sugerido" shows which port was used.
    estado.puerto = 8123;
    EXPECT_TRUE(base::nueva::crear_desde_contrato(estado.ruta_base));
  }
  std::string qr() {
    ServiciosDePrueba s(true);
    auto r = api_admin_qr_estado(estado, s);
    EXPECT_EQ(s.roles_, (std::vector<std::string_view>{"admin"}));
    // An answer of another kind becomes a text no expectation matches, which shows its status
    // instead of dereferencing null.
    if (!r.si_json()) return "(no es JSON) " + std::to_string(r.estado());
    return std::to_string(r.estado()) + " " + nucleo::serializar_json(r.si_json()->cuerpo).value_or("?");
  }
};

TEST(HostDeUrl, ComoUrlsplit) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"http://192.168.0.10:8000/mesa/5", "192.168.0.10"},
      {"192.168.0.10", "192.168.0.10"},
      {"HTTP://Mi-PC.local:8000", "mi-pc.local"},
      {"user@host:1", "host"},
      {"[::1]", "::1"},
      {"http://[vA.x]", "va.x"},
      {"http://[fe80::1%25Eth0]:80/", "fe80::1%25Eth0"},
      {"  \t http://h/  ", "h"},
      {"ht\ttp://ho\nst:9", "host"},
      {"x[::1]", ""},
      {"http://[1.2.3.4]/", ""},
      {"http://[::1", ""},
      {"http://::1]", ""},
      {"http://[::1]x", ""},
      {"http://[v.x]", ""},
      {"http://[v1.]", ""},
      // The address stops at no NUL; past the "%" the zone is any text.
      {"http://[::1\x00zz]:80/"sv, ""},
      {"http://[::1\x00]"sv, ""},
      {"http://[fe80::1\x00x%eth0]"sv, ""},
      {"http://[fe80::1%et\x00h]"sv, "fe80::1%et\x00h"sv},
      {"   ", ""},
      {"", ""},
      {"mailto:alguien", "mailto"},  // read as "//mailto:alguien"
      {"http://", ""},
      {"http://:80", ""},
  };
  for (const auto& [url, host] : casos) EXPECT_EQ(host_de_url(url), host) << url;
}

TEST(QrEstado, SinDatosYConRolRechazado) {
  Banco b;
  ServiciosDePrueba no(false);
  // The refused role is answered before any JSON is built: a prepared response with 401.
  auto r = api_admin_qr_estado(b.estado, no);
  ASSERT_NE(r.si_preparada(), nullptr);
  EXPECT_EQ(r.estado(), 401);

  const auto texto = b.qr();
  EXPECT_EQ(texto.substr(0, 4), "200 ");
  // The keys come out sorted, whatever the order they were built in.
  EXPECT_NE(texto.find("{\"coincide\":"), std::string::npos) << texto;
  EXPECT_NE(texto.find("\"mesas_con_sesion\":[],\"mesas_declarada"), std::string::npos) << texto;
  EXPECT_NE(texto.find("\"mesas_declaradas\":[],\"mesas_del_local\":null,\"nombre_local\":null,\"origen_cliente\":null"),
            std::string::npos)
      << texto;
}

TEST(QrEstado, BaseQueNoSeLeeEsLaPaginaDe500) {
  Banco b;
  // With this table gone the query fails, and the failure must come back as a page, not as an
  // exception.
  ejecutar(b.estado.ruta_base, "DROP TABLE sesiones_mesa");
  ServiciosDePrueba s(true);
  auto r = api_admin_qr_estado(b.estado, s);
  ASSERT_NE(r.si_texto(), nullptr);
  EXPECT_EQ(r.estado(), 500);
  EXPECT_EQ(r.si_texto()->tipo_contenido, "text/html; charset=utf-8");
}

// The state asked inside a network namespace of its own, set up by
// `preparar`; nothing when the machine does not allow one.
std::optional<std::string> qr_en_red(Banco& b, const std::string& preparar) {
  return pruebas::en_red_propia(preparar, [&](int salida) {
    const std::string r = b.qr();
    return ::write(salida, r.data(), r.size()) < 0 ? 5 : 0;
  });
}

TEST(QrEstado, MesasYOrigenConYSinRed) {
  Banco b;
  ejecutar(b.estado.ruta_base,
           "INSERT OR IGNORE INTO configuracion_local(id) VALUES (1);"
           "UPDATE configuracion_local SET origen_cliente = 'http://172.16.5.9:8000/mesa/5', "
           "nombre_local = 'Lo de Ña Chela', mesas_del_local = '10,1-3,007,2' WHERE id = 1;"
           "INSERT INTO sesiones_mesa(mesa, estado) VALUES ('9', 'cerrada'), ('10', 'abierta'), ('9', 'abierta');"
           "INSERT INTO sesiones_mesa(mesa, tipo) VALUES ('LLEVAR', 'llevar');");

  // With loopback alone there is no address to detect, so "ip_detectada" is null, "sugerido" empty
  // and "coincide" false even though an address is saved.
  auto sin_red = qr_en_red(b, "ip link set lo up");
  if (!sin_red) GTEST_SKIP() << "no se puede crear un espacio de red aquí";
  // '10,1-3,007,2' opens the range, keeps 2 once and sorts by number, with 007 left as written.
  // Open sessions sort as text, "10" before "9", and the closed session of 9 adds no second entry.
  EXPECT_EQ(*sin_red,
            "200 {\"coincide\":false,\"ip_detectada\":null,\"mesas_con_sesion\":[\"10\",\"9\",\"LLEVAR\"],"
            "\"mesas_declaradas\":[\"1\",\"2\",\"3\",\"007\",\"10\"],\"mesas_del_local\":\"10,1-3,007,2\","
            "\"nombre_local\":\"Lo de \\u00d1a Chela\",\"origen_cliente\":\"http://172.16.5.9:8000/mesa/5\","
            "\"sugerido\":\"\"}\n");

  auto con_red = qr_en_red(b,
                           "ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up && "
                           "ip addr add 172.16.5.9/24 dev d1 && ip route add 10.0.0.0/8 dev d1");
  ASSERT_TRUE(con_red);
  EXPECT_NE(con_red->find("\"coincide\":true,\"ip_detectada\":\"172.16.5.9\""), std::string::npos) << *con_red;
  EXPECT_NE(con_red->find("\"sugerido\":\"http://172.16.5.9:8123\""), std::string::npos) << *con_red;

  ejecutar(b.estado.ruta_base, "UPDATE configuracion_local SET origen_cliente = 'http://172.16.5.99:8000' WHERE id = 1");
  con_red = qr_en_red(b,
                      "ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up && "
                      "ip addr add 172.16.5.9/24 dev d1 && ip route add 10.0.0.0/8 dev d1");
  ASSERT_TRUE(con_red);
  EXPECT_NE(con_red->find("\"coincide\":false,\"ip_detectada\":\"172.16.5.9\""), std::string::npos) << *con_red;
}

}  // namespace
}  // namespace servidor::despacho_nucleo
