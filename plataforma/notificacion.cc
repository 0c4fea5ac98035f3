#include "plataforma/notificacion.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace plataforma::notificacion {
namespace {

// The lead byte carries the length and the top bits, each following byte six more bits. U+20AC
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
void agregar_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Without a desktop session there is no notification area to talk to.
class AreaLinux final : public AreaNotificacion {
 public:
  bool icono(Accion, const DatosIcono&) override { return false; }
  std::uint32_t mostrar_menu(ventanas::Hwnd, const std::vector<ItemMenu>&) override { return 0; }
  bool fijar_identidad(std::string_view) override { return true; }
  std::uintptr_t cargar_icono(const std::filesystem::path& archivo, int) override {
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path as false, where the other
    // overload could throw. The image itself is not opened or decoded.
    if (!std::filesystem::is_regular_file(archivo, ec) || ::access(archivo.c_str(), R_OK) != 0) return 0;
    // Handles count up from 0x100, so they differ from each other and from the 0 that means
    // failure.
    return siguiente_.fetch_add(1);
  }
  std::uintptr_t icono_estandar() override { return 32512; }
  int lado_icono_chico() override { return 16; }
  void bloquear_fin_de_sesion(ventanas::Hwnd, std::string_view) override {}
  void desbloquear_fin_de_sesion(ventanas::Hwnd) override {}

 private:
  std::atomic<std::uintptr_t> siguiente_{0x100};
};

std::atomic<AreaNotificacion*> en_uso{nullptr};

}  // namespace

AreaNotificacion& sistema() {
  // Allocated once and never deleted, so references stay valid even while static objects are being
  // destroyed at exit.
  static AreaLinux* a = new AreaLinux;
  return *a;
}

AreaNotificacion& actual() {
  // Acquire pairs with the release store in reemplazar(): a thread that sees the new pointer also
  // sees the object fully built.
  AreaNotificacion* a = en_uso.load(std::memory_order_acquire);
  return a ? *a : sistema();
}

// Only the pointer is kept. The caller still owns the area and must keep it alive until it is
// replaced and no thread is using a reference from actual().
void reemplazar(AreaNotificacion* area) { en_uso.store(area, std::memory_order_release); }

// `tamano` counts UTF-16 units, not bytes, and the limit is tested before each read, so a full
// field needs no terminating zero.
std::string texto_de_campo(const char16_t* campo, std::size_t tamano) {
  std::string s;
  for (std::size_t i = 0; i < tamano && campo[i] != 0; ++i) {
    char32_t u = campo[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < tamano && campo[i + 1] >= 0xDC00 && campo[i + 1] < 0xE000) {
      // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step past the low half keeps it from being read again as a lone one.
      agregar_utf8(s, 0x10000 + ((u - 0xD800) << 10) + (campo[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      agregar_utf8(s, 0xFFFD);
    } else {
      agregar_utf8(s, u);
    }
  }
  return s;
}

bool AreaSimulada::icono(Accion accion, const DatosIcono& d) {
  std::string l = accion == Accion::Agregar ? "agregar" : accion == Accion::Modificar ? "modificar" : "borrar";
  if (d.banderas & NIF_MESSAGE) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", d.mensaje_callback);
    l += " callback=" + std::string(b);
  }
  if (d.banderas & NIF_ICON) l += d.icono == kIconoEstandar ? " icono=estandar" : " icono=archivo";
  std::string tip = texto_de_campo(d.tooltip.data(), d.tooltip.size());
  if (d.banderas & NIF_TIP) l += " tip=«" + tip + "»";
  if (d.banderas & NIF_INFO) {
    l += " info=«" + texto_de_campo(d.titulo_info.data(), d.titulo_info.size()) + "»«" +
         texto_de_campo(d.info.data(), d.info.size()) + "» " +
         (d.banderas_info == NIIF_WARNING ? "advertencia" : "info");
  }
  bool ok = accion != Accion::Agregar || agregar_acepta;
  // A refused addition and a deletion leave the stored tooltip as it was, but both are still
  // journaled below.
  if (ok && (d.banderas & NIF_TIP) && accion != Accion::Borrar) {
    std::lock_guard g(m_);
    tooltip_ = tip;
  }
  diario.anotar(l);
  return ok;
}

std::uint32_t AreaSimulada::mostrar_menu(ventanas::Hwnd, const std::vector<ItemMenu>& items) {
  std::string l = "menu";
  for (size_t i = 0; i < items.size(); ++i) {
    l += i == 0 ? " " : " | ";
    const auto& it = items[i];
    l += it.separador ? "-" : it.gris ? "[" + it.texto + "]" : it.texto;
  }
  diario.anotar(l);
  // A menu uses up one queued choice, oldest first, even if no line matches it. A choice naming a
  // grayed item is therefore spent and does not carry over to the next menu.
  std::optional<std::string> pedido;
  {
    std::lock_guard g(m_);
    if (!elecciones_.empty()) {
      pedido = elecciones_.front();
      elecciones_.erase(elecciones_.begin());
    }
  }
  if (pedido) {
    for (const auto& it : items) {
      if (!it.separador && !it.gris && it.texto == *pedido) {
        diario.anotar("elegido " + it.texto);
        return it.id;
      }
    }
  }
  diario.anotar("nada elegido");
  return 0;
}

bool AreaSimulada::fijar_identidad(std::string_view identidad) {
  diario.anotar("identidad " + std::string(identidad));
  return identidad_acepta;
}

std::uintptr_t AreaSimulada::cargar_icono(const std::filesystem::path& archivo, int) {
  std::error_code ec;
  bool hay = std::filesystem::is_regular_file(archivo, ec);
  diario.anotar("cargar_icono " + archivo.filename().string() + (hay ? " ok" : " falla"));
  if (!hay) return 0;
  std::lock_guard g(m_);
  return siguiente_icono_++;
}

void AreaSimulada::bloquear_fin_de_sesion(ventanas::Hwnd, std::string_view razon) {
  diario.anotar("bloquear " + std::string(razon));
}

void AreaSimulada::desbloquear_fin_de_sesion(ventanas::Hwnd) { diario.anotar("desbloquear"); }

void AreaSimulada::elegir(std::string texto) {
  std::lock_guard g(m_);
  elecciones_.push_back(std::move(texto));
}

std::string AreaSimulada::tooltip() const {
  std::lock_guard g(m_);
  return tooltip_;
}

}  // namespace plataforma::notificacion
