// velmo-rs: the Velmora server.
#include <cstdio>

#include <sqlite3.h>

int main() {
  std::printf("Velmora (kelp) — SQLite %s\n", sqlite3_libversion());
  return 0;
}
