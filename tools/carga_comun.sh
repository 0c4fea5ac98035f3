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
