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
