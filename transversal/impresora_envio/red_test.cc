/*
 * Checks the search for a printer by its MAC in layers: the text functions on literal input, the
 * candidate list and the TCP probe over loopback, and the whole search against doubles. The
 * fixture puts its own ARP table, probe and candidate list in the three slots, so a search there
 * depends on no real network. A test sets the table and the hosts that answer, runs the search,
 * and then reads the recorded probes and the number of table reads to tell which path was taken.
 */
#include "transversal/impresora_envio/red.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "pruebas/apoyo.h"
#include "pruebas/impresora_falsa.h"

namespace transversal::impresora_envio {
namespace {

TEST(NormalizarMac, FormaUnicaONinguna) {
  const struct {
    const char* texto;
    std::optional<std::string> mac;
  } casos[] = {
      {"00-1B-44-11-3A-B7", "00:1b:44:11:3a:b7"},
      {"  00:1b:44:11:3a:b7\t", "00:1b:44:11:3a:b7"},
      {"FF-FF-FF-FF-FF-FF", std::nullopt},
      {"00:00:00:00:00:00", std::nullopt},
      {"", std::nullopt},
      {"00:1b:44:11:3a", std::nullopt},
      {"zz:zz:zz:zz:zz:zz", "zz:zz:zz:zz:zz:zz"},  // the characters are not checked here
  };
  for (const auto& c : casos) EXPECT_EQ(normalizar_mac(c.texto), c.mac) << c.texto;
}

TEST(LeerSalidaArp, LineasDeWindowsYDeLinux) {
  // As a Spanish Windows prints `arp -a`, with a repeated address.
  const std::string windows =
      "\r\n"
      "Interfaz: 192.168.0.10 --- 0x4\r\n"
      "  Dirección de Internet          Dirección física      Tipo\r\n"
      "  192.168.0.1           a0-b1-c2-d3-e4-f5     dinámico  \r\n"
      "  192.168.0.57          00-1b-44-11-3a-b7     dinámico  \r\n"
      "  192.168.0.255         ff-ff-ff-ff-ff-ff     estático  \r\n"
      "  224.0.0.22            01-00-5e-00-00-16     estático  \r\n"
      "  192.168.0.1           a0-b1-c2-d3-e4-00     dinámico  \r\n"
      "  1234.5.6.7            0a-0b-0c-0d-0e-0f     dinámico  \r\n";
  EXPECT_EQ(leer_salida_arp(windows), (TablaArp{{"192.168.0.1", "a0:b1:c2:d3:e4:00"},
                                                {"192.168.0.57", "00:1b:44:11:3a:b7"},
                                                {"224.0.0.22", "01:00:5e:00:00:16"},
                                                {"234.5.6.7", "0a:0b:0c:0d:0e:0f"}}));
  const std::string linux_ =
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "192.168.1.1      0x1         0x2         9c:53:22:aa:bb:cc     *        eth0\n"
      "192.168.1.77     0x1         0x0         00:00:00:00:00:00     *        eth0\n";
  // The row with the all-zero MAC is dropped, so a host that never resolved is not taken for a
  // known one.
  EXPECT_EQ(leer_salida_arp(linux_), (TablaArp{{"192.168.1.1", "9c:53:22:aa:bb:cc"}}));
}

TEST(DireccionesDeLaRed, LaRedDeLaDireccionLocal) {
  const auto r = direcciones_de_la_red("127.0.0.9");
  ASSERT_EQ(r.size(), 253u);
  EXPECT_EQ(r.front(), "127.0.0.2");
  EXPECT_EQ(r.back(), "127.0.0.254");
  EXPECT_EQ(std::count(r.begin(), r.end(), "127.0.0.1"), 0);
  EXPECT_TRUE(direcciones_de_la_red("no es una dirección").empty());
}

TEST(ProbarConexion, AbiertoOCerrado) {
  pruebas::ImpresoraFalsa p;
  EXPECT_TRUE(probar_conexion(p.ip(), p.puerto(), std::chrono::milliseconds(300)));
  EXPECT_FALSE(probar_conexion("127.0.0.1", static_cast<uint16_t>(pruebas::puerto_libre()),
                               std::chrono::milliseconds(300)));
}

// The probes made, by host.
struct Sondeos {
  // The scan probes from many threads at once, so the lock covers the growth of hechos.
  std::mutex m;
  std::vector<std::string> hechos;
  // Set before the search starts and only read during it.
  std::set<std::string> responden;
  bool operator()(const std::string& host, uint16_t puerto) {
    EXPECT_EQ(puerto, 9100);
    std::lock_guard l(m);
    hechos.push_back(host);
    return responden.count(host) > 0;
  }
};

class Busqueda : public testing::Test {
 protected:
  Busqueda()
      : arp_(ranura_de_tabla_arp(), std::make_shared<LectorArp>([this] {
               // The count tells the paths apart: one read when the first table was enough, two
               // when a scan came in between.
               ++lecturas_;
               return tabla_;
             })),
        sonda_(ranura_de_sonda(), std::make_shared<Sonda>([this](const std::string& h, uint16_t p) {
                 return (*sondeos_)(h, p);
               })),
        candidatos_(ranura_de_candidatos(), std::make_shared<ListaDeCandidatos>([](std::string_view actual) {
                      EXPECT_EQ(actual, "192.168.1.50");
                      std::vector<std::string> r;
                      // Host .20 plays this computer and is left out, which leaves 253 candidates;
                      // the printer's current address .50 is still among them, so the search
                      // itself has to skip it.
                      for (int i = 1; i <= 254; ++i)
                        if (i != 20) r.push_back("192.168.1." + std::to_string(i));
                      return r;
                    })) {}

  TablaArp tabla_;
  int lecturas_ = 0;
  std::shared_ptr<Sondeos> sondeos_ = std::make_shared<Sondeos>();

 private:
  // Declared after the data above, so that tabla_, lecturas_ and sondeos_ are built before the
  // doubles that reach them through this, and are destroyed after them.
  EnRanura<LectorArp> arp_;
  EnRanura<Sonda> sonda_;
  EnRanura<ListaDeCandidatos> candidatos_;
};

TEST_F(Busqueda, LaTablaArpYaLaMuestraEnOtraDireccion) {
  tabla_ = {{"192.168.1.50", "00:1b:44:11:3a:b7"}, {"192.168.1.9", "00:1b:44:11:3a:b7"},
            {"192.168.1.61", "00:1b:44:11:3a:b7"}};
  sondeos_->responden = {"192.168.1.61"};
  EXPECT_EQ(buscar_impresoras_red("00-1B-44-11-3A-B7", "192.168.1.50", 9100), "192.168.1.61");
  // The exact list proves the order of the table and that .50 was skipped: .9 is tried and stays
  // silent, then .61 answers and ends the search.
  EXPECT_EQ(sondeos_->hechos, (std::vector<std::string>{"192.168.1.9", "192.168.1.61"}));
  EXPECT_EQ(lecturas_, 1);
}

TEST_F(Busqueda, RecorreLaRedYLeeLaTablaOtraVez) {
  tabla_ = {{"192.168.1.50", "00:1b:44:11:3a:b7"}, {"192.168.1.30", "aa:aa:aa:aa:aa:aa"},
            {"192.168.1.61", "00:1b:44:11:3a:b7"}};
  // Three hosts answer, but .30 has another MAC in the table and .70 has no entry there, so .61 is
  // the only right result.
  sondeos_->responden = {"192.168.1.30", "192.168.1.61", "192.168.1.70"};
  // The first pass finds 192.168.1.61 silent; the scan wakes it.
  auto primera_vez = std::make_shared<bool>(true);
  // Takes the place of the fixture's probe. The first call for .61 returns before reaching
  // sondeos_, so that failed attempt is not recorded.
  EnRanura<Sonda> sonda(ranura_de_sonda(), std::make_shared<Sonda>([this, primera_vez](const std::string& h, uint16_t p) {
                          if (h == "192.168.1.61" && *primera_vez) {
                            *primera_vez = false;
                            return false;
                          }
                          return (*sondeos_)(h, p);
                        }));
  EXPECT_EQ(buscar_impresoras_red("00:1b:44:11:3a:b7", "192.168.1.50", 9100), "192.168.1.61");
  EXPECT_EQ(lecturas_, 2);
  // A set, since the threads probe in no fixed order.
  std::set<std::string> sondeados(sondeos_->hechos.begin(), sondeos_->hechos.end());
  EXPECT_EQ(sondeados.size(), 252u);  // 253 candidates without the current address
  EXPECT_EQ(sondeados.count("192.168.1.50"), 0u);
  EXPECT_EQ(sondeados.count("192.168.1.20"), 0u);
}

TEST_F(Busqueda, NadaQueBuscarONadieConEsaMac) {
  // An empty MAC normalises to none, and the search ends before the table is read.
  EXPECT_EQ(buscar_impresoras_red("", "192.168.1.50", 9100), std::nullopt);
  EXPECT_EQ(lecturas_, 0);
  tabla_ = {{"192.168.1.61", "aa:aa:aa:aa:aa:aa"}};
  sondeos_->responden = {"192.168.1.61"};
  // An open port is not enough: .61 answers, but under another MAC.
  EXPECT_EQ(buscar_impresoras_red("00:1b:44:11:3a:b7", "192.168.1.50", 9100), std::nullopt);
  EXPECT_EQ(mac_de_ip("192.168.1.61"), "aa:aa:aa:aa:aa:aa");
  EXPECT_EQ(mac_de_ip("192.168.1.6"), std::nullopt);
}

}  // namespace
}  // namespace transversal::impresora_envio
