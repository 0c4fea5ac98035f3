// The two process-wide locks over the data files. Everything that copies or
// replaces them takes them in one order: first it raises the count of copies
// in progress (when it counts there), so that the shutdown and the backup
// status see it while it still waits; then CerrojoDeDatos; then
// CerrojoDeCopias. It releases them in the reverse order, the count last.
//
// Both live until the process ends (they are never destroyed), so detached
// job threads may still hold them while main returns.
#pragma once

#include <condition_variable>
#include <mutex>

namespace nucleo {

// The read-write lock over the data files, with the one flag it guards:
// `datos_fuera_de_uso`, set while a restore has left the files half replaced
// (they must not be touched until the next start finishes the work).
//
// Request dispatch, background jobs and the print worker hold it shared;
// restore and data deletion exclusively. A writer that waits keeps new
// readers out, so steady request traffic cannot starve a restore. No
// timeout, and not re-entrant: a thread that holds it must not take it
// again (with a writer waiting, a second shared take would never return).
// A holder's failure never keeps others out: guards release on unwinding.
class CerrojoDeDatos {
 public:
  class Lectura {
   public:
    explicit Lectura(CerrojoDeDatos& c);
    ~Lectura();
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;
    bool datos_fuera_de_uso() const { return c_.fuera_de_uso_; }

   private:
    CerrojoDeDatos& c_;
  };

  class Escritura {
   public:
    explicit Escritura(CerrojoDeDatos& c);
    ~Escritura();
    Escritura(const Escritura&) = delete;
    Escritura& operator=(const Escritura&) = delete;
    bool& datos_fuera_de_uso() { return c_.fuera_de_uso_; }

   private:
    CerrojoDeDatos& c_;
  };

  CerrojoDeDatos() = default;
  CerrojoDeDatos(const CerrojoDeDatos&) = delete;
  CerrojoDeDatos& operator=(const CerrojoDeDatos&) = delete;

 private:
  std::mutex m_;
  std::condition_variable cambio_;
  int lectores_ = 0;
  int escritores_esperando_ = 0;
  bool escritor_ = false;
  bool fuera_de_uso_ = false;  // read by readers, written only by the writer
};

// The process's data lock.
CerrojoDeDatos& cerrojo_de_datos();

// The lock that lets one backup, restore, data deletion or data download
// make or replace a package at a time. It holds no data.
using CerrojoDeCopias = std::mutex;
CerrojoDeCopias& cerrojo_de_copias();

}  // namespace nucleo
