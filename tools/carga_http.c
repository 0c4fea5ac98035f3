/* The clients of the load tools that need more than wrk, built with the
 * project's SQLite amalgamation (tools/carga_comun.sh, construir_carga_http).
 *
 *   carga_http ancla BASE HILOS SEGUNDOS PREFIJO
 *     The bare committer: HILOS threads, each on a connection of its own to
 *     BASE (WAL, synchronous FULL, foreign keys on, a busy timeout long
 *     enough that no thread gives up while the others commit), loop "BEGIN
 *     IMMEDIATE", one pedidos row, three detalle_pedido rows and "COMMIT"
 *     for SEGUNDOS seconds, the statements prepared once. The
 *     sessions 1..HILOS and the products 1..3 must exist in BASE. Prints
 *     "commits N segundos S".
 *
 *   carga_http pedidos PUERTO SEGUNDOS PREFIJO TOKEN:SESION...
 *     One process per TOKEN:SESION, each on one kept-alive connection to
 *     127.0.0.1:PUERTO, posting three-line orders to
 *     /api/sesion/SESION/pedido with the keys PREFIJO-<process>-<n> for
 *     SEGUNDOS seconds (tools/carga_pedidos). Prints "201 N otras M segundos
 *     S" and, when an answer was not 201, the first one.
 *
 *   carga_http tableros PUERTO SEGUNDOS PREFIJO TOKEN:SESION TOKEN:RUTA...
 *     Phones polling boards while a waiter orders (tools/carga_tableros):
 *     one process per TOKEN:RUTA, each on a kept-alive connection of its
 *     own, asks GET RUTA every 250 ms (the phones start spread over the
 *     first 250 ms), while one more process posts a three-line order to
 *     session SESION every 20 ms with TOKEN:SESION's token. Prints "lecturas
 *     N otras M p50_us A p99_us B max_us C pedidos P" over the phones'
 *     answers. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double ahora(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* --- The bare committer --------------------------------------------------- */

struct Ancla {
  const char* base;
  const char* prefijo;
  int hilo;
  double hasta;
  long commits;
  char error[256];
};

static int paso(sqlite3* db, int rc, int esperado, struct Ancla* a) {
  if (rc == esperado) return 1;
  snprintf(a->error, sizeof a->error, "%s", sqlite3_errmsg(db));
  return 0;
}

/* BEGIN IMMEDIATE and COMMIT stepped until they are not refused as busy:
 * SQLite's busy handler does not cover every moment a writer can be refused
 * (a commit busy on a reader), and a bare committer would try again. */
static int reintentar(sqlite3_stmt* s) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_BUSY) {
    sqlite3_reset(s);
    struct timespec e = {0, 100000};
    nanosleep(&e, NULL);
  }
  sqlite3_reset(s);
  return rc;
}

static void* anclar(void* arg) {
  struct Ancla* a = arg;
  sqlite3* db = NULL;
  if (sqlite3_open_v2(a->base, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK) {
    snprintf(a->error, sizeof a->error, "no abre %s", a->base);
    return NULL;
  }
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; "
               "PRAGMA busy_timeout = 600000;",
               NULL, NULL, NULL);
  sqlite3_stmt *empezar, *terminar, *pedido, *linea;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &empezar, NULL);
  sqlite3_prepare_v2(db, "COMMIT", -1, &terminar, NULL);
  sqlite3_prepare_v2(db, "INSERT INTO pedidos (id_sesion, nota, idempotency_key) VALUES (?, '', ?)", -1, &pedido,
                     NULL);
  sqlite3_prepare_v2(db,
                     "INSERT INTO detalle_pedido (id_pedido, id_comensal, id_producto, cantidad_base, vendido_por, "
                     "precio_cobrado, costo_total_linea, notas, precio_lista, modo_preparacion) VALUES (?, NULL, ?, "
                     "1000, 'unidad', 45000, 75000, NULL, 45000, 'local')",
                     -1, &linea, NULL);
  char clave[128];
  int ok = 1;
  while (ok && ahora() < a->hasta) {
    snprintf(clave, sizeof clave, "%s-%d-%ld", a->prefijo, a->hilo, a->commits);
    ok = paso(db, reintentar(empezar), SQLITE_DONE, a);
    if (!ok) break;
    sqlite3_bind_int64(pedido, 1, a->hilo + 1);
    sqlite3_bind_text(pedido, 2, clave, -1, SQLITE_TRANSIENT);
    ok = paso(db, sqlite3_step(pedido), SQLITE_DONE, a);
    sqlite3_reset(pedido);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (int p = 1; ok && p <= 3; ++p) {
      sqlite3_bind_int64(linea, 1, id);
      sqlite3_bind_int64(linea, 2, p);
      ok = paso(db, sqlite3_step(linea), SQLITE_DONE, a);
      sqlite3_reset(linea);
    }
    if (ok) ok = paso(db, reintentar(terminar), SQLITE_DONE, a);
    if (ok) ++a->commits;
  }
  sqlite3_finalize(empezar);
  sqlite3_finalize(terminar);
  sqlite3_finalize(pedido);
  sqlite3_finalize(linea);
  sqlite3_close_v2(db);
  return NULL;
}

static int ancla(const char* base, int hilos, double segundos, const char* prefijo) {
  struct Ancla a[64];
  pthread_t t[64];
  if (hilos < 1 || hilos > 64) return 2;
  const double inicio = ahora();
  for (int i = 0; i < hilos; ++i) {
    a[i] = (struct Ancla){base, prefijo, i, inicio + segundos, 0, ""};
    pthread_create(&t[i], NULL, anclar, &a[i]);
  }
  long total = 0;
  const char* error = NULL;
  for (int i = 0; i < hilos; ++i) {
    pthread_join(t[i], NULL);
    total += a[i].commits;
    if (a[i].error[0] && !error) error = a[i].error;
  }
  const double fin = ahora();
  if (error) {
    fprintf(stderr, "la escritura falló: %s\n", error);
    return 1;
  }
  printf("commits %ld segundos %.3f\n", total, fin - inicio);
  return 0;
}

/* --- The waiters over HTTP ------------------------------------------------ */

static int conectar(int puerto) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in d = {0};
  d.sin_family = AF_INET;
  d.sin_port = htons((unsigned short)puerto);
  d.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, (struct sockaddr*)&d, sizeof d) != 0) {
    close(s);
    return -1;
  }
  int uno = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
  return s;
}

static int enviar_todo(int s, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = send(s, p, n, MSG_NOSIGNAL);
    if (k <= 0) return 0;
    p += k;
    n -= (size_t)k;
  }
  return 1;
}

/* Reads one answer (headers and a Content-Length body) into buf; its
 * status, or -1 when the connection failed. */
static int leer_respuesta(int s, char* buf, size_t cap, size_t* largo) {
  size_t n = 0;
  char* fin_cabeza = NULL;
  while (!fin_cabeza) {
    if (n + 1 >= cap) return -1;
    ssize_t k = recv(s, buf + n, cap - 1 - n, 0);
    if (k <= 0) return -1;
    n += (size_t)k;
    buf[n] = 0;
    fin_cabeza = strstr(buf, "\r\n\r\n");
  }
  int estado = 0;
  if (sscanf(buf, "HTTP/1.%*d %d", &estado) != 1) return -1;
  size_t cuerpo = 0;
  for (char* l = strstr(buf, "\r\n"); l && l < fin_cabeza; l = strstr(l + 2, "\r\n"))
    if (strncasecmp(l + 2, "Content-Length:", 15) == 0) cuerpo = strtoul(l + 17, NULL, 10);
  const size_t total = (size_t)(fin_cabeza + 4 - buf) + cuerpo;
  if (total + 1 > cap) return -1;
  while (n < total) {
    ssize_t k = recv(s, buf + n, total - n, 0);
    if (k <= 0) return -1;
    n += (size_t)k;
  }
  buf[n] = 0;
  *largo = n;
  return estado;
}

/* One request on the kept-alive connection *s (opened when -1, closed
 * when it failed): its status, or -1 when the connection failed. */
static int pedir(int* s, int puerto, const char* metodo, const char* ruta, const char* token, const char* cuerpo,
                 char* buf, size_t cap) {
  char cabeza[1024];
  if (*s < 0 && (*s = conectar(puerto)) < 0) return -1;
  const size_t n = cuerpo ? strlen(cuerpo) : 0;
  int m = snprintf(cabeza, sizeof cabeza,
                   "%s %s HTTP/1.1\r\nHost: localhost\r\nX-Auth-Token: %s\r\n%sContent-Length: %zu\r\n\r\n", metodo,
                   ruta, token, cuerpo ? "Content-Type: application/json\r\n" : "", n);
  size_t largo = 0;
  int estado = -1;
  if (enviar_todo(*s, cabeza, (size_t)m) && enviar_todo(*s, cuerpo ? cuerpo : "", n))
    estado = leer_respuesta(*s, buf, cap, &largo);
  if (estado < 0) {
    close(*s);
    *s = -1;
  }
  return estado;
}

/* A three-line order with the key PREFIJO-NUMERO-K. */
static void orden(char* cuerpo, size_t cap, const char* prefijo, int numero, long k) {
  snprintf(cuerpo, cap,
           "{\"idempotency_key\": \"%s-%d-%ld\", \"items\": [{\"id_producto\": 1, \"cantidad\": 2}, "
           "{\"id_producto\": 2, \"cantidad\": 1, \"notas\": \"sin aceitunas\"}, {\"id_producto\": 3, \"cantidad\": 1}]}",
           prefijo, numero, k);
}

static char respuesta[1 << 22];

/* Writes "hechos otras primera" to the parent. */
static void informar(int salida, long hechos, long otras, int estado, const char* primera) {
  char linea[800], texto[600];
  snprintf(texto, sizeof texto, "%d %.500s", estado, primera);
  int k = snprintf(linea, sizeof linea, "%ld %ld %s\n", hechos, otras, otras ? texto : "-");
  for (int i = 0; i < k - 1; ++i)
    if (linea[i] == '\r' || linea[i] == '\n') linea[i] = ' ';
  if (write(salida, linea, (size_t)k) != k) _exit(1);
}

static void mozo(int puerto, double hasta, const char* prefijo, int numero, const char* token, const char* sesion,
                 int salida) {
  char cuerpo[512], ruta[128], primera[600] = "";
  long hechos = 0, otras = 0;
  int s = -1, estado_primera = 0;
  snprintf(ruta, sizeof ruta, "/api/sesion/%s/pedido", sesion);
  while (ahora() < hasta) {
    orden(cuerpo, sizeof cuerpo, prefijo, numero, hechos + otras);
    const int estado = pedir(&s, puerto, "POST", ruta, token, cuerpo, respuesta, sizeof respuesta);
    if (estado == 201) {
      ++hechos;
      continue;
    }
    if (!otras++) {
      estado_primera = estado;
      snprintf(primera, sizeof primera, "%.590s", estado < 0 ? "sin respuesta" : respuesta);
    }
    if (estado < 0) break;
  }
  if (s >= 0) close(s);
  informar(salida, hechos, otras, estado_primera, primera);
}

/* Forks one child per pair, which runs hijo(i, first part, second part,
 * pipe); returns the read end of the children's pipe. */
static FILE* repartir(int n, char** pares, void (*hijo)(int, const char*, const char*, int, void*), void* datos) {
  int tubo[2];
  if (pipe(tubo) != 0) return NULL;
  for (int i = 0; i < n; ++i) {
    if (fork() == 0) {
      close(tubo[0]);
      char* par = strdup(pares[i]);
      char* dos = strchr(par, ':');
      if (!dos) _exit(2);
      *dos = 0;
      hijo(i, par, dos + 1, tubo[1], datos);
      _exit(0);
    }
  }
  close(tubo[1]);
  return fdopen(tubo[0], "r");
}

struct Plan {
  int puerto;
  double inicio, hasta;
  const char* prefijo;
};

static void hijo_mozo(int i, const char* token, const char* sesion, int salida, void* datos) {
  const struct Plan* p = datos;
  mozo(p->puerto, p->hasta, p->prefijo, i, token, sesion, salida);
}

static int pedidos(int puerto, double segundos, const char* prefijo, int mozos, char** pares) {
  struct Plan plan = {puerto, ahora(), 0, prefijo};
  plan.hasta = plan.inicio + segundos;
  FILE* f = repartir(mozos, pares, hijo_mozo, &plan);
  if (!f) return 2;
  long hechos = 0, otras = 0;
  char primera[800] = "", linea[800];
  while (fgets(linea, sizeof linea, f)) {
    long h = 0, o = 0;
    int leidos = 0;
    if (sscanf(linea, "%ld %ld %n", &h, &o, &leidos) < 2) continue;
    hechos += h;
    otras += o;
    if (o > 0 && !primera[0]) snprintf(primera, sizeof primera, "%s", linea + leidos);
  }
  while (wait(NULL) > 0) {
  }
  printf("201 %ld otras %ld segundos %.3f\n", hechos, otras, ahora() - plan.inicio);
  if (primera[0]) printf("primera otra: %s", primera);
  return 0;
}

static void dormir_hasta(double t) {
  const double d = t - ahora();
  if (d <= 0) return;
  struct timespec e = {(time_t)d, (long)((d - (double)(time_t)d) * 1e9)};
  nanosleep(&e, NULL);
}

/* A phone: its latencies in microseconds, one a line, then "fin otras
 * primera". */
static void hijo_telefono(int i, const char* token, const char* ruta, int salida, void* datos) {
  const struct Plan* p = datos;
  FILE* f = fdopen(salida, "w");
  int s = -1, estado_primera = 0;
  long otras = 0;
  char primera[600] = "";
  const double desfase = 0.25 * (double)(i % 50) / 50.0;
  for (long k = 0;; ++k) {
    const double t = p->inicio + desfase + 0.25 * (double)k;
    if (t >= p->hasta) break;
    dormir_hasta(t);
    const double t0 = ahora();
    const int estado = pedir(&s, p->puerto, "GET", ruta, token, NULL, respuesta, sizeof respuesta);
    const double t1 = ahora();
    if (estado == 200) {
      fprintf(f, "%.0f\n", (t1 - t0) * 1e6);
      continue;
    }
    if (!otras++) {
      estado_primera = estado;
      snprintf(primera, sizeof primera, "%.590s", estado < 0 ? "sin respuesta" : respuesta);
      for (char* c = primera; *c; ++c)
        if (*c == '\n' || *c == '\r') *c = ' ';
    }
  }
  fprintf(f, "fin %ld %d %s\n", otras, estado_primera, otras ? primera : "-");
  fclose(f);
}

static int comparar_dobles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int tableros(int puerto, double segundos, const char* prefijo, char* del_mozo, int telefonos, char** pares) {
  struct Plan plan = {puerto, ahora() + 0.2, 0, prefijo};
  plan.hasta = plan.inicio + segundos;
  /* The waiter, ordering every 20 ms. */
  int tubo[2];
  if (pipe(tubo) != 0) return 2;
  if (fork() == 0) {
    close(tubo[0]);
    char* dos = strchr(del_mozo, ':');
    if (!dos) _exit(2);
    *dos = 0;
    char cuerpo[512], ruta[128], primera[600] = "";
    snprintf(ruta, sizeof ruta, "/api/sesion/%s/pedido", dos + 1);
    int s = -1, estado_primera = 0;
    long hechos = 0, otras = 0;
    for (long k = 0;; ++k) {
      const double t = plan.inicio + 0.02 * (double)k;
      if (t >= plan.hasta) break;
      dormir_hasta(t);
      orden(cuerpo, sizeof cuerpo, prefijo, 0, k);
      const int estado = pedir(&s, puerto, "POST", ruta, del_mozo, cuerpo, respuesta, sizeof respuesta);
      if (estado == 201) {
        ++hechos;
      } else if (!otras++) {
        estado_primera = estado;
        snprintf(primera, sizeof primera, "%.590s", estado < 0 ? "sin respuesta" : respuesta);
      }
    }
    informar(tubo[1], hechos, otras, estado_primera, primera);
    _exit(0);
  }
  close(tubo[1]);
  FILE* f = repartir(telefonos, pares, hijo_telefono, &plan);
  if (!f) return 2;
  size_t n = 0, cap = 1 << 16;
  double* us = malloc(cap * sizeof *us);
  long otras = 0;
  char linea[800], primera[800] = "";
  while (fgets(linea, sizeof linea, f)) {
    long o = 0;
    int leidos = 0;
    if (strncmp(linea, "fin ", 4) == 0) {
      if (sscanf(linea + 4, "%ld %n", &o, &leidos) >= 1 && o > 0) {
        otras += o;
        if (!primera[0]) snprintf(primera, sizeof primera, "%s", linea + 4 + leidos);
      }
      continue;
    }
    if (n == cap) us = realloc(us, (cap *= 2) * sizeof *us);
    us[n++] = atof(linea);
  }
  FILE* m = fdopen(tubo[0], "r");
  long pedidos_hechos = 0, pedidos_otros = 0;
  char del_mozo_primera[800] = "";
  if (fgets(linea, sizeof linea, m)) {
    int leidos = 0;
    if (sscanf(linea, "%ld %ld %n", &pedidos_hechos, &pedidos_otros, &leidos) >= 2 && pedidos_otros > 0)
      snprintf(del_mozo_primera, sizeof del_mozo_primera, "%s", linea + leidos);
  }
  while (wait(NULL) > 0) {
  }
  qsort(us, n, sizeof *us, comparar_dobles);
  const double p50 = n ? us[n / 2] : 0, p99 = n ? us[(size_t)((double)n * 0.99)] : 0, max = n ? us[n - 1] : 0;
  printf("lecturas %zu otras %ld p50_us %.0f p99_us %.0f max_us %.0f pedidos %ld pedidos_otros %ld\n", n, otras, p50,
         p99, max, pedidos_hechos, pedidos_otros);
  if (primera[0]) printf("primera otra lectura: %s", primera);
  if (del_mozo_primera[0]) printf("primer otro pedido: %s", del_mozo_primera);
  free(us);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "ancla") == 0) return ancla(argv[2], atoi(argv[3]), atof(argv[4]), argv[5]);
  if (argc >= 6 && strcmp(argv[1], "pedidos") == 0)
    return pedidos(atoi(argv[2]), atof(argv[3]), argv[4], argc - 5, argv + 5);
  if (argc >= 7 && strcmp(argv[1], "tableros") == 0)
    return tableros(atoi(argv[2]), atof(argv[3]), argv[4], argv[5], argc - 6, argv + 6);
  fprintf(stderr,
          "uso: carga_http ancla BASE HILOS SEGUNDOS PREFIJO\n"
          "     carga_http pedidos PUERTO SEGUNDOS PREFIJO TOKEN:SESION...\n"
          "     carga_http tableros PUERTO SEGUNDOS PREFIJO TOKEN:SESION TOKEN:RUTA...\n");
  return 2;
}
