// velmo-rs: the Velmora server.
#include <cstdio>
#include <string_view>

#include <sqlite3.h>

#include "base/version.h"

int main(int argc, char** argv) {
  // Answered before anything else is looked at, beside any other argument.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--mostrar-esquema") {
      std::printf("%lld\n", static_cast<long long>(base::version::VERSION_ESQUEMA));
      return 0;
    }
  }
  std::printf("Velmora (kelp) — SQLite %s\n", sqlite3_libversion());
  return 0;
}
