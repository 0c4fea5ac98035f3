#include "plataforma/memoria.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plataforma::memoria {

void retener_montones() {
#if defined(__GLIBC__)
  constexpr int kBloqueMapeado = 4 << 20;
  constexpr int kTopeRetenido = 8 << 20;
  mallopt(M_MMAP_THRESHOLD, kBloqueMapeado);
  mallopt(M_TRIM_THRESHOLD, kTopeRetenido);
#endif
}

}  // namespace plataforma::memoria
