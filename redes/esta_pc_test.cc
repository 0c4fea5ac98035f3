#include "redes/esta_pc.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "pruebas/apoyo.h"

namespace redes {
namespace {

TEST(EsDireccionDeEstaPc, LoQueNoEsDireccionYElLoopback) {
  // A text that is not an address counts as this PC: nothing is recorded for it.
  for (const char* t : {"", "x", "1.2.3", "1.2.3.4.5", "localhost", "256.1.1.1", "::g", "%eth0"}) {
    EXPECT_TRUE(es_direccion_de_esta_pc(t)) << t;
  }
  for (const char* t : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1", "::ffff:127.8.8.8", "::1%lo",
                        "127.0.0.1%x"}) {
    EXPECT_TRUE(es_direccion_de_esta_pc(t)) << t;
  }
  const auto propias = direcciones_de_esta_pc();
  EXPECT_GE(propias.size(), 2u);
  EXPECT_EQ(propias[0], "127.0.0.1");
  EXPECT_EQ(propias[1], "::1");
}

// Inside a network namespace whose only addresses are those given here, so
// the answers do not depend on this machine's networks.
TEST(EsDireccionDeEstaPc, LasDireccionesDeSusAdaptadores) {
  const char* kDirecciones[] = {"10.77.0.1", "::ffff:10.77.0.1", "10.77.0.1%d0", "fd00:77::1", "FD00:77:0::1",
                                "10.77.0.2",  "fd00:77::2",       "::ffff:10.77.0.2", "192.0.2.1", "::2"};
  auto r = pruebas::en_red_propia(
      "ip link set lo up && ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up && "
      "ip addr add 10.77.0.1/24 dev d0 && ip addr add fd00:77::1/64 dev d1 nodad",
      [&](int salida) {
        std::string s;
        for (const char* d : kDirecciones) s += es_direccion_de_esta_pc(d) ? '1' : '0';
        const auto propias = direcciones_de_esta_pc();
        for (const char* d : {"10.77.0.1", "fd00:77::1"})
          s += std::find(propias.begin(), propias.end(), d) != propias.end() ? '1' : '0';
        return ::write(salida, s.data(), s.size()) < 0 ? 5 : 0;
      });
  ASSERT_TRUE(r) << "no se pudo crear un espacio de red";
  EXPECT_EQ(*r, "11111" "00000" "11");
}

}  // namespace
}  // namespace redes
