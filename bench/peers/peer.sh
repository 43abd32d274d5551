#!/usr/bin/env bash
# Start and stop Debian's vsftpd, proftpd and pure-ftpd on 127.0.0.1 for checks by hand and the
# benchmark, without installing these (mutually conflicting) packages: each is fetched with
# `apt-get download` and unpacked with `dpkg -x` under the cache folder; only the shared libraries
# they need are installed with apt-get.
#
#   peer.sh start vsftpd|proftpd|pureftpd [--tls | --tls-required] [--clear-data] [--port N] [--pasv LO-HI]
#   peer.sh stop  [vsftpd|proftpd|pureftpd]     (no name: every running one)
#   peer.sh status
#   peer.sh check vsftpd|proftpd|pureftpd      (curl uploads in each mode, compared byte for byte)
#   peer.sh env   vsftpd|proftpd|pureftpd      (export VAKTO_PEER_HOST=... PORT USER PASSWORD DIR FINGERPRINT)
#
# All three log in the account VAKTO_PEER_USER (default "vakto", the program's account name), a
# system user the script creates once with a generated password; its home holds dxp/dovaze/input.
set -euo pipefail

CACHE=${VAKTO_PEER_CACHE:-/var/cache/vakto-peers}
PEER_USER=${VAKTO_PEER_USER:-vakto}
HOST=127.0.0.1
PASV_COUNT=20

die() { echo "peer.sh: $*" >&2; exit 1; }

declare -A PKGS=([vsftpd]="vsftpd" [proftpd]="proftpd-core proftpd-mod-crypto" [pureftpd]="pure-ftpd")
declare -A LIBS=([vsftpd]="libwrap0 libcap2 libpam0g libssl3"
                 [proftpd]="libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3 libacl1 libcap2 libpam0g libssl3"
                 [pureftpd]="libsodium23 libcap2 libpam0g libssl3")
declare -A BIN=([vsftpd]=usr/sbin/vsftpd [proftpd]=usr/sbin/proftpd [pureftpd]=usr/sbin/pure-ftpd)

# Unpack the server's packages once; install the shared libraries it needs when missing.
fetch() {
    local name=$1 root=$CACHE/root/$1 pkg missing=() pkgs debs
    read -ra pkgs <<<"${PKGS[$name]}"
    for pkg in ${LIBS[$name]}; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    if ((${#missing[@]})); then
        apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >&2
    fi
    [[ -x $root/${BIN[$name]} ]] && return
    mkdir -p "$root" && install -d -o _apt "$CACHE/debs"
    (cd "$CACHE/debs" && apt-get download -q "${pkgs[@]}" >&2) || die "apt-get download ${pkgs[*]} failed"
    for pkg in "${pkgs[@]}"; do
        debs=("$CACHE/debs/${pkg}_"*.deb)
        dpkg -x "${debs[-1]}" "$root"
    done
    [[ -x $root/${BIN[$name]} ]] || die "no ${BIN[$name]} in ${PKGS[$name]}"
}

# The log-in account: a system user with a generated password kept in $CACHE/password (0600).
account() {
    HOME_DIR=$CACHE/home/$PEER_USER
    if ! id "$PEER_USER" >/dev/null 2>&1; then
        mkdir -p "$CACHE/home"
        useradd --system --home-dir "$HOME_DIR" --create-home --shell /usr/sbin/nologin "$PEER_USER"
        rm -f "$CACHE/password"
    fi
    HOME_DIR=$(getent passwd "$PEER_USER" | cut -d: -f6)
    if [[ ! -s $CACHE/password ]]; then
        (umask 077; openssl rand -hex 12 >"$CACHE/password")
        # SHA-512 crypt keeps a log-in cheap (yescrypt costs more on a loaded machine).
        echo "$PEER_USER:$(cat "$CACHE/password")" | chpasswd -c SHA512
    fi
    PASSWORD=$(cat "$CACHE/password")
    UPLOAD_DIR=$HOME_DIR/dxp/dovaze/input
    install -d -o "$PEER_USER" -g "$(id -gn "$PEER_USER")" -m 755 "$HOME_DIR" "$HOME_DIR/dxp" \
        "$HOME_DIR/dxp/dovaze" "$UPLOAD_DIR"
}

# A throw-away self-signed certificate, made once; delete $CACHE/tls for a new one.
certificate() {
    TLS_DIR=$CACHE/tls
    if [[ ! -s $TLS_DIR/both.pem ]]; then
        mkdir -p "$TLS_DIR" && chmod 700 "$TLS_DIR"
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$HOST" \
            -addext "subjectAltName=IP:$HOST,DNS:localhost" \
            -keyout "$TLS_DIR/key.pem" -out "$TLS_DIR/cert.pem" 2>/dev/null
        cat "$TLS_DIR/cert.pem" "$TLS_DIR/key.pem" >"$TLS_DIR/both.pem"
    fi
    FINGERPRINT=$(openssl x509 -noout -fingerprint -sha256 -in "$TLS_DIR/cert.pem")
}

# A control port with PASV_COUNT free ports after it (the passive range), unless given.
pick_ports() {
    if [[ -z $PORT ]]; then
        PORT=$(/usr/bin/python3 - "$PASV_COUNT" <<'EOF'
import random, socket, sys
n = int(sys.argv[1])
def free(p):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p)); return True
    except OSError:
        return False
    finally:
        s.close()
for _ in range(200):
    base = random.randrange(30000, 60000 - n)
    if all(free(p) for p in range(base, base + n + 1)):
        print(base); break
EOF
)
        [[ -n $PORT ]] || die "no free port block found"
    fi
    [[ -n $PASV ]] || PASV="$((PORT + 1))-$((PORT + PASV_COUNT))"
    PASV_LO=${PASV%-*} PASV_HI=${PASV#*-}
}

config_vsftpd() {
    local tls=NO data_tls=YES; [[ $TLS != no ]] && tls=YES; [[ $CLEAR_DATA == yes ]] && data_tls=NO
    mkdir -p "$RUN/empty" && chmod 755 "$RUN/empty"
    printf '%s\n' 'auth required pam_unix.so' 'account required pam_unix.so' 'session required pam_permit.so' \
        >/etc/pam.d/vakto-peer-vsftpd
    cat >"$RUN/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=$HOST
listen_port=$PORT
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pam_service_name=vakto-peer-vsftpd
secure_chroot_dir=$RUN/empty
userlist_enable=NO
tcp_wrappers=NO
port_enable=YES
connect_from_port_20=NO
pasv_enable=YES
pasv_min_port=$PASV_LO
pasv_max_port=$PASV_HI
idle_session_timeout=900
data_connection_timeout=600
vsftpd_log_file=$LOG
xferlog_enable=YES
log_ftp_protocol=YES
ssl_enable=$tls
rsa_cert_file=$TLS_DIR/cert.pem
rsa_private_key_file=$TLS_DIR/key.pem
require_ssl_reuse=YES
force_local_logins_ssl=YES
force_local_data_ssl=$data_tls
ssl_ciphers=HIGH
debug_ssl=YES
EOF
    CMD=("$ROOT/usr/sbin/vsftpd" "$RUN/vsftpd.conf")
}

config_proftpd() {
    cat >"$RUN/proftpd.conf" <<EOF
ServerType standalone
ServerName "vakto peer proftpd"
DefaultAddress $HOST
SocketBindTight on
Port $PORT
UseIPv6 off
User nobody
Group nogroup
PassivePorts $PASV_LO $PASV_HI
TimeoutIdle 900
TimeoutNoTransfer 900
TimeoutStalled 600
TimeoutLogin 300
PidFile $RUN/proftpd.pid
ScoreboardFile $RUN/proftpd.scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
RequireValidShell off
AuthPAM off
AuthOrder mod_auth_unix.c
Umask 022
SystemLog $LOG
TransferLog $RUN/xfer.log
ModulePath $ROOT/usr/lib/proftpd
<Directory />
  AllowOverwrite on
</Directory>
EOF
    if [[ $TLS != no ]]; then
        cat >>"$RUN/proftpd.conf" <<EOF
LoadModule mod_tls.c
<IfModule mod_tls.c>
  TLSEngine on
  TLSRequired on
  TLSProtocol TLSv1.2 TLSv1.3
  TLSRSACertificateFile $TLS_DIR/cert.pem
  TLSRSACertificateKeyFile $TLS_DIR/key.pem
  TLSVerifyClient off
  TLSLog $RUN/tls.log
</IfModule>
EOF
    fi
    CMD=("$ROOT/usr/sbin/proftpd" -n -q -c "$RUN/proftpd.conf")
}

config_pureftpd() {
    local y=0; [[ $TLS == yes ]] && y=1; [[ $TLS == required ]] && y=3
    # "-l unix" refuses an account whose shell is not in /etc/shells (nologin): log in through a
    # virtual-user file instead that maps the same name and password onto the system account.
    rm -f "$RUN/pureftpd.passwd" "$RUN/pureftpd.pdb"
    printf '%s\n%s\n' "$PASSWORD" "$PASSWORD" | "$ROOT/usr/bin/pure-pw" useradd "$PEER_USER" \
        -u "$PEER_USER" -g "$(id -gn "$PEER_USER")" -d "$HOME_DIR" -f "$RUN/pureftpd.passwd" >/dev/null
    # pure-pw hashes with argon2, which costs seconds a log-in on a loaded machine and would weigh
    # in every benchmark run: store a SHA-512 crypt hash of the same password instead.
    local hash; hash=$(openssl passwd -6 -stdin <<<"$PASSWORD")
    awk -F: -v OFS=: -v h="$hash" '{ $2 = h; print }' "$RUN/pureftpd.passwd" >"$RUN/pureftpd.tmp"
    mv "$RUN/pureftpd.tmp" "$RUN/pureftpd.passwd"
    "$ROOT/usr/bin/pure-pw" mkdb "$RUN/pureftpd.pdb" -f "$RUN/pureftpd.passwd"
    # -I is in minutes; -u 1 lets the system account (uid < 1000) log in.
    CMD=("$ROOT/usr/sbin/pure-ftpd" -S "$HOST,$PORT" -4 -H -E -l "puredb:$RUN/pureftpd.pdb" -u 1 -I 15
         -p "$PASV_LO:$PASV_HI"
         -Y "$y" -2 "$TLS_DIR/both.pem" -O "clf:$LOG" -f none)
}

running() { [[ -s $1/pid ]] && kill -0 "$(cat "$1/pid")" 2>/dev/null; }

start() {
    local name=${1:-}; shift || true
    [[ -n ${PKGS[$name]:-} ]] || die "start vsftpd|proftpd|pureftpd [--tls|--tls-required] [--clear-data] [--port N] [--pasv LO-HI]"
    TLS=no PORT='' PASV='' CLEAR_DATA=no
    while (($#)); do
        case $1 in
            --tls) TLS=yes ;;
            --tls-required) TLS=required ;;
            --clear-data) CLEAR_DATA=yes ;;
            --port) PORT=$2; shift ;;
            --pasv) PASV=$2; shift ;;
            *) die "unknown option $1" ;;
        esac
        shift
    done
    [[ $TLS == required && $name != pureftpd ]] && TLS=yes   # vsftpd and proftpd always require it
    [[ $CLEAR_DATA == yes && $name != vsftpd ]] && die "--clear-data is for vsftpd only"
    RUN=$CACHE/run/$name
    if running "$RUN"; then
        echo "$name is already running (pid $(cat "$RUN/pid")):"; cat "$RUN/info"; return 0
    fi
    mkdir -p "$RUN" && chmod 700 "$RUN"   # its info file shows the password
    fetch "$name"
    account
    certificate
    pick_ports
    ROOT=$CACHE/root/$name LOG=$RUN/$name.log
    : >"$LOG"
    (exec 3<>"/dev/tcp/$HOST/$PORT") 2>/dev/null && die "$HOST:$PORT is in use"
    "config_$name"
    # setsid: the server leaves the caller's session; its pid is the one stop kills.
    setsid "${CMD[@]}" >>"$LOG" 2>&1 </dev/null &
    echo $! >"$RUN/pid"
    local i
    for ((i = 0; i < 50; i++)); do
        running "$RUN" || { tail -n 20 "$LOG" >&2; rm -f "$RUN/pid"; die "$name ended at start (log: $LOG)"; }
        ss -Hltnp "( sport = :$PORT )" | grep -q "pid=$(cat "$RUN/pid")," && break
        sleep 0.1
    done
    ((i < 50)) || { stop "$name"; die "$name does not listen on $HOST:$PORT (log: $LOG)"; }
    local fp="(none: plain FTP)"; [[ $TLS != no ]] && fp=$FINGERPRINT
    tee "$RUN/info" <<EOF
server:      $name (pid $(cat "$RUN/pid"), TLS: $TLS$( [[ $CLEAR_DATA == yes ]] && echo ', clear data allowed'))
host:        $HOST
port:        $PORT
passive:     $PASV
user:        $PEER_USER
password:    $PASSWORD
upload dir:  $UPLOAD_DIR
fingerprint: $fp
log:         $LOG
EOF
}

alive() {
    local p
    for p; do kill -0 "$p" 2>/dev/null && return 0; done
    return 1
}

descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do echo "$child"; descendants "$child"; done
}

stop() {
    local names=("$@") name pid i
    ((${#names[@]})) || names=(vsftpd proftpd pureftpd)
    for name in "${names[@]}"; do
        RUN=$CACHE/run/$name
        if ! running "$RUN"; then
            ((${#@})) && echo "$name is not running"; rm -f "$RUN/pid"; continue
        fi
        pid=$(cat "$RUN/pid")
        # The server and its session processes (vsftpd's sessions leave its process group).
        local -a pids
        mapfile -t pids < <(echo "$pid"; descendants "$pid")
        kill -TERM "${pids[@]}" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do alive "${pids[@]}" || break; sleep 0.1; done
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"; done
        pid=${pids[0]}
        rm -f "$RUN/pid"
        echo "$name stopped (pid $pid)"
    done
}

# Upload a file with curl into dxp/dovaze/input in each mode the running server offers and compare
# it byte for byte with what arrived on disk.
check() {
    local name=${1:-} mode ok=0 rc t info port dir tls src
    info=$CACHE/run/$name/info
    running "$CACHE/run/$name" || die "$name is not running"
    port=$(awk '$1 == "port:" {print $2}' "$info")
    dir=$(awk '$1 == "upload" {print $3}' "$info")
    tls=$(sed -n 's/.*TLS: \([a-z]*\)[,)].*/\1/p' "$info")
    src=$(mktemp) && head -c 200000 /dev/urandom >"$src"
    local -a modes=("passive:--ftp-pasv" "active:-P $HOST")
    local -a tls_modes=("passive-tls:--ftp-pasv --ssl-reqd -k" "passive-tls1.2:--ftp-pasv --ssl-reqd -k --tls-max 1.2"
                        "active-tls:-P $HOST --ssl-reqd -k")
    [[ $tls == yes && $name == pureftpd ]] && modes+=("${tls_modes[@]}")
    [[ $tls == required || ($tls == yes && $name != pureftpd) ]] && modes=("${tls_modes[@]}")
    for mode in "${modes[@]}"; do
        rm -f "$dir/peer-check.bin"
        rc=0
        # shellcheck disable=SC2086
        t=$(curl -sS -m 20 ${mode#*:} -u "$PEER_USER:$(cat "$CACHE/password")" -T "$src" \
            -w '%{time_total}' "ftp://$HOST:$port/dxp/dovaze/input/peer-check.bin" 2>&1) || rc=$?
        t=${t//$'\n'/ }
        if ((rc == 0)) && cmp -s "$src" "$dir/peer-check.bin"; then
            echo "$name ${mode%%:*}: OK (${t}s, same bytes)"
        else
            ok=1; echo "$name ${mode%%:*}: FAILED (curl exit $rc${t:+: $t})"
        fi
    done
    rm -f "$src" "$dir/peer-check.bin"
    return $ok
}

# Shell assignments for scripts and the benchmark: eval "$(peer.sh env pureftpd)".
env_of() {
    local info=$CACHE/run/${1:-}/info
    running "$CACHE/run/${1:-}" || die "${1:-?} is not running"
    printf 'export VAKTO_PEER_HOST=%q VAKTO_PEER_PORT=%q VAKTO_PEER_USER=%q VAKTO_PEER_PASSWORD=%q VAKTO_PEER_DIR=%q VAKTO_PEER_FINGERPRINT=%q\n' \
        "$HOST" "$(awk '$1 == "port:" {print $2}' "$info")" "$PEER_USER" "$(cat "$CACHE/password")" \
        "$(awk '$1 == "upload" {print $3}' "$info")" \
        "$(openssl x509 -noout -fingerprint -sha256 -in "$CACHE/tls/cert.pem" | cut -d= -f2)"
}

status() {
    local name
    for name in vsftpd proftpd pureftpd; do
        if running "$CACHE/run/$name"; then cat "$CACHE/run/$name/info"; else echo "$name: not running"; fi
    done
}

cmd=${1:-}; shift || true
case $cmd in
    start) start "$@" ;;
    stop) stop "$@" ;;
    status) status ;;
    check) check "$@" ;;
    env) env_of "$@" ;;
    *) die "usage: peer.sh start vsftpd|proftpd|pureftpd [--tls|--tls-required] [--port N] [--pasv LO-HI] | stop [name] | status | check name | env name" ;;
esac
