// A receipt printer stand-in on a loopback address, for the tests of
// printing: it accepts TCP connections, answers the ESC/POS status queries
// (DLE EOT n) from a script, records what each connection sent, and reads
// a job's ESC/POS bytes back into lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pruebas {

class ImpresoraFalsa {
 public:
  // Listens on `ip` (any 127.x.y.z) at `puerto`, 0 for one the kernel picks.
  explicit ImpresoraFalsa(std::string ip = "127.0.0.1", uint16_t puerto = 0);
  ~ImpresoraFalsa();
  ImpresoraFalsa(const ImpresoraFalsa&) = delete;
  ImpresoraFalsa& operator=(const ImpresoraFalsa&) = delete;

  const std::string& ip() const { return ip_; }
  uint16_t puerto() const { return puerto_; }

  // The answers to the next status queries, in order: a byte, or none for
  // a query left unanswered. Once used up, the standing answer is given
  // (0x12 at first: online, paper present).
  void guion(std::vector<std::optional<uint8_t>> respuestas);
  void respuesta_fija(std::optional<uint8_t> byte);
  // The n-th connection that sends job bytes (from 1; 0 for none) is no
  // longer read once they begin: its sender's writes fill the buffers and
  // wait.
  void trabar_trabajo(size_t n);
  // Every connection is reset (RST) once it has read `bytes` bytes of its
  // job (0: never), and reads no further than that: a printer that breaks
  // down in the middle of a job, or right after it.
  void cortar_trabajo_tras(size_t bytes);

  // What each connection sent, in order: "DLE EOT 2", "DLE EOT 4", or
  // "datos" for a run of job bytes.
  std::vector<std::vector<std::string>> conversaciones() const;
  // The job bytes of each connection that sent any, in order.
  std::vector<std::string> trabajos() const;
  size_t conexiones() const;
  // Whether a connection is being held by trabar_trabajos.
  bool hay_trabada() const;

  // Waits until `condicion` holds (checked on every event) or the time
  // runs out; answers whether it held.
  bool esperar(const std::function<bool(const ImpresoraFalsa&)>& condicion,
               std::chrono::milliseconds limite = std::chrono::seconds(20)) const;

 private:
  struct Conversacion;
  void atender();
  void leer(Conversacion& c);

  std::string ip_;
  uint16_t puerto_ = 0;
  int fd_ = -1;
  int tubo_[2] = {-1, -1};
  std::thread hilo_;
  mutable std::mutex m_;
  mutable std::condition_variable cambio_;
  std::deque<std::optional<uint8_t>> guion_;
  std::optional<uint8_t> fija_ = 0x12;
  size_t trabar_ = 0;
  size_t cortar_tras_ = 0;
  size_t con_datos_ = 0;
  std::vector<std::vector<std::string>> conversaciones_;
  std::vector<std::string> trabajos_;
  bool trabada_ = false;
};

// One printed line of an ESC/POS job: its bytes (code page 850) and its
// size, 0 normal, 1 double width and height, 2 double height.
struct LineaEscpos {
  std::string bytes;
  int estilo = 0;
  friend bool operator==(const LineaEscpos&, const LineaEscpos&) = default;
};

struct TrabajoEscpos {
  std::vector<LineaEscpos> lineas;
  bool inicializa = false;  // starts with ESC @ and ESC t 2 (code page 850)
  bool corta = false;       // ends with a feed and GS V (full cut)
  std::string desconocido;  // bytes of commands the reader does not know
};

TrabajoEscpos leer_escpos(const std::string& bytes);

}  // namespace pruebas
