/*
 * Support for tests that need real files, ports, processes and outside programs. The table readers
 * build on one another: a path given from the repository root becomes a real one, its lines are
 * split into fields whose escapes are then decoded, and rows of hex become ranges of code points.
 * The QR reader works through files in a temporary folder, which goes away with its object.
 * Handing out ports keeps process-wide state behind a mutex, while work in a separate network
 * namespace runs in a forked child that answers through a pipe.
 */
#include "pruebas/apoyo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "puro/pytexto.h"

namespace pruebas {

CarpetaTemporal::CarpetaTemporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "velmora-prueba-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's writable buffer; only afterwards
  // does plantilla hold the real name to keep.
  if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp falló");
  ruta_ = plantilla;
  dueno_ = ::getpid();
}

CarpetaTemporal::~CarpetaTemporal() {
  if (::getpid() != dueno_) return;
  // With an error_code a failed removal is dropped instead of thrown, which in a destructor would
  // end the program.
  std::error_code ec;
  std::filesystem::remove_all(ruta_, ec);
}

std::filesystem::path fuente(std::string_view relativa) {
  const char* raiz = std::getenv("VELMORA_FUENTES");
  std::filesystem::path base = raiz ? raiz : VELMORA_FUENTES_DEFECTO;
  return base / relativa;
}

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string desescapar(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the field has no letter after it and is kept as it stands.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      case 'x':
        // i is on the x here, so i + 2 must still be an index of the field. "\xC3" gives 12 * 16 +
        // 3 = 195, one byte.
        if (i + 2 < s.size() + 0 && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
          out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
          i += 2;
        } else {
          throw std::runtime_error("escape \\x mal formado en una tabla de casos");
        }
        break;
      default: throw std::runtime_error(std::string("escape desconocido en una tabla de casos: \\") + c);
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> leer_casos(std::string_view relativa) {
  std::ifstream f(fuente(relativa), std::ios::binary);
  if (!f) throw std::runtime_error("no se puede leer la tabla de casos " + std::string(relativa));
  std::vector<std::vector<std::string>> casos;
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.empty() || linea[0] == '#') continue;
    std::vector<std::string> campos;
    size_t desde = 0;
    while (true) {
      size_t tab = linea.find('\t', desde);
      // Splitting comes before decoding, so an escaped \t never divides a field. On the last field
      // tab is npos and the length is larger than what remains, so substr takes the rest; a line
      // ending in a tab gives a last, empty field.
      campos.push_back(desescapar(std::string_view(linea).substr(desde, tab - desde)));
      if (tab == std::string::npos) break;
      desde = tab + 1;
    }
    casos.push_back(std::move(campos));
  }
  return casos;
}

char32_t punto_de_hex(std::string_view hex) {
  return static_cast<char32_t>(std::stoul(std::string(hex), nullptr, 16));
}

std::string texto_de_puntos(std::string_view hex) {
  std::istringstream in{std::string(hex)};
  std::string out;
  // The loop ends at the end of the text or at the first thing that is not hex, keeping what came
  // before. "41 F1" gives the bytes 41 C3 B1.
  unsigned long c;
  while (in >> std::hex >> c) puro::pytexto::agregar_utf8(out, static_cast<char32_t>(c));
  return out;
}

std::vector<puro::pytexto_tablas::Rango> leer_rangos(std::string_view relativa) {
  std::vector<puro::pytexto_tablas::Rango> r;
  // at() throws on a row with fewer than two fields; further fields are ignored.
  for (const auto& c : leer_casos(relativa)) r.push_back({punto_de_hex(c.at(0)), punto_de_hex(c.at(1))});
  return r;
}

std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void escribir_archivo(const std::filesystem::path& ruta, std::string_view bytes) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int puerto_libre() {
  // Not from the kernel's ephemeral range: under load the clients' own
  // connections take ports from there, and one could land on a port handed
  // out here before the server under test binds it. Each process starts at
  // a random place of 20000-32767 and never hands out a port twice.
  static std::mutex candado;
  static std::set<int> dados;
  static std::mt19937 azar{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  std::lock_guard g(candado);
  for (int intento = 0; intento < 2000; ++intento) {
    // The remainder is 0 to 12767, so the port stays below 32768, where Linux's default ephemeral
    // range starts.
    const int puerto = 20000 + static_cast<int>(azar() % 12768);
    if (dados.contains(puerto)) continue;
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw std::runtime_error("socket falló");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    // The bind is only a probe: the socket closes at once so that the caller can bind the port,
    // and dados keeps later calls from repeating it.
    const bool libre = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    if (libre) {
      dados.insert(puerto);
      return puerto;
    }
  }
  throw std::runtime_error("no hay puerto libre");
}

std::optional<std::string> en_red_propia(const std::string& preparar, const std::function<int(int salida)>& cuerpo) {
  int tubo[2];
  if (::pipe(tubo) != 0) return std::nullopt;
  pid_t hijo = ::fork();
  if (hijo < 0) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    return std::nullopt;
  }
  if (hijo == 0) {
    ::close(tubo[0]);
    // A network namespace alone needs privileges; the second try adds a user namespace, which can
    // grant them to an ordinary user. The child leaves through _exit, so it neither runs the
    // parent's static destructors nor flushes its copied buffers.
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(3);
    if (!preparar.empty() && std::system((preparar + " >/dev/null 2>&1").c_str()) != 0) ::_exit(4);
    ::_exit(cuerpo(tubo[1]));
  }
  ::close(tubo[1]);
  // The parent has closed its writing end, so read reaches the end once the child's side is closed
  // too. Reading before waitpid matters: a child that fills the pipe would otherwise block while
  // the parent waits for it.
  std::string r;
  char buf[512];
  ssize_t n;
  while ((n = ::read(tubo[0], buf, sizeof buf)) > 0) r.append(buf, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return r;
}

std::vector<std::string> lineas(std::string_view texto) {
  std::vector<std::string> r;
  std::size_t i = 0;
  // "a\n\nb\n" gives "a", "" and "b": the last break leaves i at the end, which stops the loop.
  while (i < texto.size()) {
    std::size_t fin = texto.find('\n', i);
    if (fin == std::string_view::npos) fin = texto.size();
    r.emplace_back(texto.substr(i, fin - i));
    i = fin + 1;
  }
  return r;
}

std::optional<std::string> leer_qr(int n, const std::function<bool(int x, int y)>& oscuro) {
  constexpr int kEscala = 4;
  constexpr int kBorde = 4;
  // For n = 21 this is (21 + 8) * 4 = 116 pixels a side.
  const int lado = (n + 2 * kBorde) * kEscala;
  std::string pgm = "P5\n" + std::to_string(lado) + " " + std::to_string(lado) + "\n255\n";
  for (int y = 0; y < lado; ++y)
    for (int x = 0; x < lado; ++x) {
      // Pixels 0 to 15 map to modules -4 to -1, the quiet zone, and pixel 16 to module 0. The
      // checks below run first, so oscuro is only asked about modules inside the matrix.
      const int mx = x / kEscala - kBorde;
      const int my = y / kEscala - kBorde;
      const bool negro = mx >= 0 && my >= 0 && mx < n && my < n && oscuro(mx, my);
      pgm.push_back(negro ? '\0' : '\xff');
    }
  CarpetaTemporal carpeta;
  escribir_archivo(carpeta / "qr.pgm", pgm);
  const std::string orden = "zbarimg -q --raw -Sbinary '" + (carpeta / "qr.pgm").string() + "' > '" +
                            (carpeta / "leido").string() + "' 2>/dev/null";
  if (std::system(orden.c_str()) != 0) return std::nullopt;
  std::string leido = leer_archivo(carpeta / "leido");
  // zbarimg ends its output with a line feed of its own.
  if (!leido.empty() && leido.back() == '\n') leido.pop_back();
  return leido;
}

}  // namespace pruebas
