// velmo-rs: the Velmora server.
#include "servidor/main/arranque.h"

int main(int argc, char** argv) {
  servidor::main::main(argc, argv);
  return 0;
}
