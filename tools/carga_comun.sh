# Shared pieces of the load scripts (sourced, not run).

# A TCP port of the loopback that is free at this moment.
puerto_libre() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Waits up to 10 s for an answer from the URL; false when none came.
esperar_respuesta() {
  for _ in $(seq 100); do curl -sf "$1" >/dev/null && return 0; sleep 0.1; done
  curl -sf "$1" >/dev/null
}

# Starts velmo-rs in the background on a data folder of its own under
# `carpeta`, listening on loopback only; its output goes to carpeta/velmora.*
# and its process id to pid_velmora.
#   arrancar_velmora binario carpeta puerto
arrancar_velmora() {
  mkdir -p "$2/data" "$2/host"
  POS_DATA_ROOT="$2/data" POS_HOST_ROOT="$2/host" POS_ESCUCHA_SOLO_LOCAL=1 \
    POS_SIN_NAVEGADOR=1 POS_SIN_CUADROS=1 POS_SIN_BANDEJA=1 \
    "$1" --puerto "$3" >"$2/velmora.out" 2>"$2/velmora.err" &
  pid_velmora=$!
}

# Starts nginx in the background serving, from carpeta/www, the same twelve
# bytes the health probe answers as salud.json, on loopback only; its files
# go under carpeta/nginx and its process id to pid_nginx. The folder is made
# readable by everyone: nginx's workers drop root.
#   arrancar_nginx carpeta puerto
arrancar_nginx() {
  mkdir -p "$1/www" "$1/nginx"
  chmod 755 "$1" "$1/www"
  printf '{"ok":true}\n' >"$1/www/salud.json"
  chmod 644 "$1/www/salud.json"
  cat >"$1/nginx/nginx.conf" <<EOF
worker_processes auto;
error_log $1/nginx/error.log;
pid $1/nginx/nginx.pid;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $1/nginx/body;
  proxy_temp_path $1/nginx/proxy;
  fastcgi_temp_path $1/nginx/fastcgi;
  uwsgi_temp_path $1/nginx/uwsgi;
  scgi_temp_path $1/nginx/scgi;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$2;
    root $1/www;
  }
}
EOF
  nginx -p "$1/nginx" -c "$1/nginx/nginx.conf" -g 'daemon off;' >"$1/nginx.out" 2>"$1/nginx.err" &
  pid_nginx=$!
}

# Builds velmo-rs, without the tests, into the build folder.
#   construir_velmora carpeta tipo [C++ flags]
construir_velmora() {
  local raiz_carga flags=()
  raiz_carga="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  [ $# -ge 3 ] && flags=(-DCMAKE_CXX_FLAGS="$3")
  cmake -S "$raiz_carga" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$2" -DVELMORA_PRUEBAS=OFF "${flags[@]}" \
    -DVELMORA_SQLITE_DIR="$VELMORA_SQLITE_DIR" >/dev/null
  cmake --build "$1" -j "${VELMORA_JOBS:-4}" --target velmo-rs >/dev/null
}

# Makes the first administrator of a new server and prints its session token.
#   token_admin http://127.0.0.1:puerto
token_admin() {
  curl -sf -X POST -H 'Content-Type: application/json' "$1/api/bootstrap-admin" \
    -d '{"nombre":"admin","pin":"Clave1"}' | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])'
}

# wrk's latency texts ("119.00us", "3.85ms", "1.02s") in microseconds,
# with as many decimals as asked (none by default).
#   a_us texto [decimales]
a_us() {
  awk -v t="$1" -v d="${2:-0}" 'BEGIN {
    n = t + 0
    if (t ~ /us$/) f = 1; else if (t ~ /ms$/) f = 1000; else if (t ~ /m$/) f = 60000000;
    else if (t ~ /s$/) f = 1000000; else f = 1
    printf "%.*f", d, n * f }'
}

# "req/s mean p50 p99" of the output of one `wrk --latency`, the latencies
# in microseconds (the mean with one decimal).
#   resumen_wrk archivo
resumen_wrk() {
  echo "$(awk '/Requests\/sec/ {printf "%.0f", $2}' "$1")" \
    "$(a_us "$(awk '$1 == "Latency" {print $2; exit}' "$1")" 1)" \
    "$(a_us "$(awk '$1 == "50%" {print $2}' "$1")")" \
    "$(a_us "$(awk '$1 == "99%" {print $2}' "$1")")"
}

# Builds the C clients of tools/carga_http.c, with the project's SQLite
# amalgamation compiled as the server's is, into carpeta/carga_http; the
# amalgamation's object is kept there, it takes long to compile.
#   construir_carga_http carpeta
construir_carga_http() {
  local raiz_carga definiciones
  raiz_carga="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  definiciones=(-DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_SYNCHRONOUS=2 -DSQLITE_DEFAULT_WAL_SYNCHRONOUS=2 -DSQLITE_DQS=0
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_USE_URI=1
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS)
  mkdir -p "$1"
  if [ ! -f "$1/sqlite3.o" ] || [ "$VELMORA_SQLITE_DIR/sqlite3.c" -nt "$1/sqlite3.o" ]; then
    gcc -O2 -w "${definiciones[@]}" -c "$VELMORA_SQLITE_DIR/sqlite3.c" -o "$1/sqlite3.o"
  fi
  gcc -O2 -Wall "${definiciones[@]}" -I"$VELMORA_SQLITE_DIR" "$raiz_carga/tools/carga_http.c" "$1/sqlite3.o" \
    -o "$1/carga_http" -lpthread -ldl -lm
}
