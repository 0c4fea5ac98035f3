/*
 * Fills a loopback TCP connection whose receiver reads nothing and checks that the acknowledged
 * count stays below what was sent and holds still. Then it reads everything and expects the count
 * to reach the total. The sleeps give acknowledgements under way time to arrive before a count is
 * taken.
 */
#include "plataforma/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace plataforma::tcp {
namespace {

using namespace std::chrono_literals;

// A connected loopback pair: the sending end (non-blocking) and the
// receiving one, whose buffer is small.
struct Par {
  int envia = -1, recibe = -1;
  Par() {
    const int escucha = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so bind picks a free one and getsockname writes it back into `a` for
    // the connect.
    socklen_t largo = sizeof a;
    ::bind(escucha, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(escucha, 1);
    ::getsockname(escucha, reinterpret_cast<sockaddr*>(&a), &largo);
    recibe = ::socket(AF_INET, SOCK_STREAM, 0);
    const int poco = 4096;
    ::setsockopt(recibe, SOL_SOCKET, SO_RCVBUF, &poco, sizeof poco);
    ::connect(recibe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // One thread can play both ends: the kernel completes the handshake from the listen backlog,
    // so connect returns before accept is called.
    envia = ::accept(escucha, nullptr, nullptr);
    ::close(escucha);
    ::fcntl(envia, F_SETFL, O_NONBLOCK);
  }
  ~Par() {
    ::close(envia);
    ::close(recibe);
  }
  // Sends until the connection takes no more; the bytes sent.
  std::size_t llenar() {
    const std::string trozo(65536, 'x');
    std::size_t n = 0;
    // A full connection makes the non-blocking send answer -1, which ends the loop.
    for (ssize_t k; (k = ::send(envia, trozo.data(), trozo.size(), MSG_NOSIGNAL)) > 0;) n += static_cast<std::size_t>(k);
    return n;
  }
};

TEST(Tcp, LosBytesConfirmadosCrecenSoloMientrasElOtroLee) {
  Par p;
  const std::size_t enviados = p.llenar();
  ASSERT_GT(enviados, 0u);
  std::this_thread::sleep_for(100ms);
  const auto quieto = bytes_confirmados(p.envia);
  ASSERT_TRUE(quieto);
  EXPECT_LT(*quieto, enviados);  // most of it waits in the sender's buffer
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(bytes_confirmados(p.envia), quieto);  // nobody reads: nothing moves

  char b[65536];
  std::size_t leidos = 0;
  // Stops at exactly `enviados`: this end blocks, and one more recv would wait for bytes that
  // never come.
  while (leidos < enviados) {
    const ssize_t k = ::recv(p.recibe, b, sizeof b, 0);
    ASSERT_GT(k, 0);
    leidos += static_cast<std::size_t>(k);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(bytes_confirmados(p.envia), enviados);

  // A pipe is no socket, so the query fails and the answer is none.
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  EXPECT_EQ(bytes_confirmados(tubo[1]), std::nullopt);
  ::close(tubo[0]);
  ::close(tubo[1]);
}

}  // namespace
}  // namespace plataforma::tcp
