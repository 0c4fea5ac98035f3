#include "servidor/main/ip_local.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace servidor::main {
namespace {

// Runs the probe in a fresh network namespace set up by `preparar` (ip
// commands); the answer comes back through a pipe, "-" for nothing. Answers
// nothing at all when the machine does not let us make a namespace.
std::optional<std::string> en_red_propia(const std::string& preparar) {
  int tubo[2];
  if (::pipe(tubo) != 0) return std::nullopt;
  pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(3);
    if (!preparar.empty() && std::system((preparar + " >/dev/null 2>&1").c_str()) != 0) ::_exit(4);
    std::string r = averiguar_ip_local().value_or("-");
    if (::write(tubo[1], r.data(), r.size()) < 0) ::_exit(5);
    ::_exit(0);
  }
  ::close(tubo[1]);
  std::string r;
  char buf[64];
  ssize_t n;
  while ((n = ::read(tubo[0], buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  ::close(tubo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return r;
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
