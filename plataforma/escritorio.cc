#include "plataforma/escritorio.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "plataforma/procesos.h"
#include "plataforma/salida.h"

namespace plataforma::escritorio {
namespace {

std::string en_una_linea(std::string_view texto) {
  std::string s;
  for (char c : texto) {
    if (c == '\n') {
      s += "\\n";
    } else {
      s += c;
    }
  }
  return s;
}

// The program that opens an address or a document in the user's session.
std::optional<std::string> buscar_xdg_open() {
  const char* ruta = std::getenv("PATH");
  std::string_view resto = ruta ? ruta : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t dos = resto.find(':');
    std::string carpeta(resto.substr(0, dos));
    std::string candidato = (carpeta.empty() ? std::string(".") : carpeta) + "/xdg-open";
    if (::access(candidato.c_str(), X_OK) == 0) return candidato;
    if (dos == std::string_view::npos) return std::nullopt;
    resto.remove_prefix(dos + 1);
  }
}

void a_error_estandar(std::string_view titulo, std::string_view texto) {
  salida::a_error_estandar(std::string(titulo) + ": " + std::string(texto) + "\n");
}

// A session without a desktop of its own: nothing blocks, nothing is kept
// awake, and the standard streams already go where the parent sent them.
class EscritorioLinux final : public Escritorio {
 public:
  bool abrir(std::string_view destino) override {
    auto programa = buscar_xdg_open();
    if (!programa) return false;
    procesos::Orden o;
    o.programa = *programa;
    o.argumentos = {std::string(destino)};
    return !procesos::lanzar_desprendido(o).has_value();
  }
  void cuadro_de_error(std::string_view titulo, std::string_view texto) override { a_error_estandar(titulo, texto); }
  void cuadro_informativo(std::uintptr_t, std::string_view titulo, std::string_view texto) override {
    a_error_estandar(titulo, texto);
  }
  void mantener_despierta(bool) override {}
  void conectar_consola_padre() override {}
  void no_heredar_salidas() override {}
};

std::atomic<Escritorio*> en_uso{nullptr};

}  // namespace

Escritorio& sistema() {
  static EscritorioLinux* e = new EscritorioLinux;
  return *e;
}

Escritorio& actual() {
  Escritorio* e = en_uso.load(std::memory_order_acquire);
  return e ? *e : sistema();
}

void reemplazar(Escritorio* escritorio) { en_uso.store(escritorio, std::memory_order_release); }

bool EscritorioSimulado::abrir(std::string_view destino) {
  diario.anotar("abrir " + std::string(destino));
  return abrir_acepta;
}

void EscritorioSimulado::cuadro_de_error(std::string_view titulo, std::string_view texto) {
  diario.anotar("cuadro_de_error " + en_una_linea(titulo) + " | " + en_una_linea(texto));
}

void EscritorioSimulado::cuadro_informativo(std::uintptr_t, std::string_view titulo, std::string_view texto) {
  diario.anotar("cuadro_informativo " + en_una_linea(titulo) + " | " + en_una_linea(texto));
}

void EscritorioSimulado::mantener_despierta(bool despierta) {
  diario.anotar(std::string("mantener_despierta ") + (despierta ? "true" : "false"));
}

void EscritorioSimulado::conectar_consola_padre() { diario.anotar("conectar_consola_padre"); }

void EscritorioSimulado::no_heredar_salidas() { diario.anotar("no_heredar_salidas"); }

std::filesystem::path ruta_del_programa() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

}  // namespace plataforma::escritorio
