#include "servidor/main/ip_local.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pruebas/apoyo.h"

namespace servidor::main {
namespace {

// Runs the probe in a fresh network namespace set up by `preparar` (ip
// commands); the answer comes back through a pipe, "-" for nothing. Answers
// nothing at all when the machine does not let us make a namespace.
std::optional<std::string> en_red_propia(const std::string& preparar) {
  return pruebas::en_red_propia(preparar, [](int salida) {
    std::string r = averiguar_ip_local().value_or("-");
    return ::write(salida, r.data(), r.size()) < 0 ? 5 : 0;
  });
}

TEST(AveriguarIpLocal, SinRedNoHayDireccion) {
  auto r = en_red_propia("ip link set lo up");
  if (!r) GTEST_SKIP() << "no se puede crear un espacio de red aquí";
  EXPECT_EQ(*r, "-");
}

TEST(AveriguarIpLocal, DaLaDireccionDelAdaptadorConLaRuta) {
  // Two adapters; only the second carries the route towards 10.0.0.0/8.
  auto r = en_red_propia(
      "ip link add d0 type veth peer name d1 && ip link set d0 up && ip link set d1 up && "
      "ip addr add 192.168.77.5/24 dev d0 && ip addr add 172.16.5.9/24 dev d1 && "
      "ip route add 10.0.0.0/8 dev d1");
  if (!r) GTEST_SKIP() << "no se pueden crear adaptadores de prueba aquí";
  EXPECT_EQ(*r, "172.16.5.9");
}

TEST(AveriguarIpLocal, LaDireccionSolaSinPuerto) {
  auto ip = averiguar_ip_local();
  if (!ip) GTEST_SKIP() << "esta máquina no tiene ruta hacia una red privada";
  in_addr a;
  EXPECT_EQ(::inet_pton(AF_INET, ip->c_str(), &a), 1) << *ip;
  EXPECT_EQ(ip->find(':'), std::string::npos);
}

}  // namespace
}  // namespace servidor::main
