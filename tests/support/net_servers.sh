#!/usr/bin/env bash
# Starts and stops the loopback servers of the download tests.
#   net_servers.sh start DIR   generates a test CA and certificates, starts three vsftpd
#                              instances (explicit TLS, implicit TLS, explicit TLS with a
#                              certificate for another host) and the parameter web servers,
#                              waits until all accept connections (bounded), writes
#                              DIR/servers.env
#   net_servers.sh stop DIR    stops exactly the processes that start recorded
# Everything listens on 127.0.0.1 only. vsftpd's anonymous login needs root; as another user
# servers.env says UNAVAILABLE and the tests skip.
set -euo pipefail

action=${1:?usage: net_servers.sh start|stop DIR}
dir=${2:?usage: net_servers.sh start|stop DIR}
dir=$(realpath -m "$dir")  # the server configurations need absolute paths
here=$(cd "$(dirname "$0")" && pwd)
start_timeout=15

# Running, and not merely a zombie waiting for its new parent to reap it.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ "$stat" != Z* ]]
}

stop_all() {
  local pidfile pid
  for pidfile in "$dir"/*.pid; do
    [ -e "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    if alive "$pid"; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
      if alive "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$pidfile"
  done
}

free_ports() {
  python3 - "$1" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

wait_port() {  # port: true once something accepts on it, false after start_timeout seconds
  local deadline=$((SECONDS + start_timeout))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

make_certificates() {
  local c="$dir/certs"
  mkdir -p "$c"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "/CN=KVO Test CA" \
    -keyout "$c/ca.key" -out "$c/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
  issue() {  # name subject-alt-names
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$1" -keyout "$c/$1.key" -out "$c/$1.csr" 2>/dev/null
    printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$2" > "$c/$1.ext"
    openssl x509 -req -in "$c/$1.csr" -CA "$c/ca.pem" -CAkey "$c/ca.key" -CAcreateserial \
      -days 30 -extfile "$c/$1.ext" -out "$c/$1.pem" 2>/dev/null
  }
  issue server "IP:127.0.0.1,DNS:localhost"
  issue otherhost "DNS:other.invalid"
  # Trusted by nobody: signed by itself.
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$c/selfsigned.key" -out "$c/selfsigned.pem" 2>/dev/null
  chmod 644 "$c"/*.pem
}

vsftpd_conf() {  # name port cert key implicit
  cat > "$dir/vsftpd-$1.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$2
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$dir/ftproot
no_anon_password=NO
ftp_username=ftp
nopriv_user=nobody
secure_chroot_dir=$dir/empty
pasv_enable=YES
use_localtime=NO
xferlog_enable=NO
vsftpd_log_file=$dir/vsftpd-$1.log
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
ssl_enable=YES
implicit_ssl=$5
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=NO
ssl_ciphers=HIGH
rsa_cert_file=$3
rsa_private_key_file=$4
CONF
}

start_all() {
  stop_all
  rm -rf "$dir"
  mkdir -p "$dir/ftproot" "$dir/www" "$dir/empty"
  chmod 755 "$dir" "$dir/ftproot" "$dir/www" "$dir/empty"
  if [ "$(id -u)" -ne 0 ]; then
    echo "UNAVAILABLE=the FTP test server needs root" > "$dir/servers.env"
    echo "net_servers: not root, the network tests will skip"
    return 0
  fi
  make_certificates
  local c="$dir/certs" vsftpd
  vsftpd=$(command -v vsftpd || echo /usr/sbin/vsftpd)
  read -r p_explicit p_implicit p_other p_https p_https_bad p_http <<< "$(free_ports 6)"
  vsftpd_conf explicit "$p_explicit" "$c/server.pem" "$c/server.key" NO
  vsftpd_conf implicit "$p_implicit" "$c/server.pem" "$c/server.key" YES
  vsftpd_conf otherhost "$p_other" "$c/otherhost.pem" "$c/otherhost.key" NO
  local name
  for name in explicit implicit otherhost; do
    setsid "$vsftpd" "$dir/vsftpd-$name.conf" < /dev/null > "$dir/vsftpd-$name.out" 2>&1 &
    echo $! > "$dir/vsftpd-$name.pid"
  done
  setsid python3 "$here/param_server.py" "$dir/www" \
    "$p_https" "$c/server.pem" "$c/server.key" \
    "$p_https_bad" "$c/selfsigned.pem" "$c/selfsigned.key" "$p_http" \
    < /dev/null > "$dir/param_server.out" 2>&1 &
  echo $! > "$dir/param_server.pid"
  local port
  for port in "$p_explicit" "$p_implicit" "$p_other" "$p_https" "$p_https_bad" "$p_http"; do
    if ! wait_port "$port"; then
      echo "net_servers: nothing listens on port $port after ${start_timeout}s" >&2
      cat "$dir"/*.out "$dir"/*.log 2>/dev/null >&2 || true
      stop_all
      return 1
    fi
  done
  cat > "$dir/servers.env" <<ENV
CA_FILE=$c/ca.pem
FTP_ROOT=$dir/ftproot
WWW_ROOT=$dir/www
FTP_EXPLICIT_PORT=$p_explicit
FTP_IMPLICIT_PORT=$p_implicit
FTP_OTHERHOST_PORT=$p_other
HTTPS_PORT=$p_https
HTTPS_SELFSIGNED_PORT=$p_https_bad
HTTP_PORT=$p_http
ENV
  echo "net_servers: started in $dir"
}

case "$action" in
  start) start_all ;;
  stop) stop_all; rm -f "$dir/servers.env"; echo "net_servers: stopped" ;;
  *) echo "usage: net_servers.sh start|stop DIR" >&2; exit 2 ;;
esac
