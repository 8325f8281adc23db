# Sourced by the test script: connects two COM ports of Wine through a socat
# pseudo-terminal pair, for the serial port tests. Wine reads its port
# mapping when its server starts, so this runs before the Wine session starts.
# On success RUNTIME_SERIAL_PAIR names the two ports ("5,6"); otherwise it
# stays unset and the serial port tests skip, saying why.

serial_pair_start() {
    command -v socat >/dev/null 2>&1 || { echo "serial-pair: socat is missing" >&2; return 0; }
    local dir
    dir="$(mktemp -d /tmp/serial-pair.XXXXXX)"
    socat pty,raw,echo=0,link="$dir/ttyA" pty,raw,echo=0,link="$dir/ttyB" >/dev/null 2>&1 &
    SERIAL_PAIR_SOCAT=$!
    SERIAL_PAIR_DIR=$dir
    for _ in $(seq 50); do [ -e "$dir/ttyA" ] && [ -e "$dir/ttyB" ] && break; sleep 0.1; done
    if [ ! -e "$dir/ttyB" ]; then
        echo "serial-pair: socat made no pseudo-terminals" >&2
        return 0
    fi
    wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$dir/ttyA" /f >/dev/null 2>&1 </dev/null &&
        wine reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$dir/ttyB" /f >/dev/null 2>&1 </dev/null ||
        { echo "serial-pair: the ports could not be entered in Wine's registry" >&2; return 0; }
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    export RUNTIME_SERIAL_PAIR="5,6"
}

serial_pair_stop() {
    if [ -n "${SERIAL_PAIR_SOCAT:-}" ]; then kill "$SERIAL_PAIR_SOCAT" 2>/dev/null || true; fi
    if [ -n "${SERIAL_PAIR_DIR:-}" ]; then rm -rf "$SERIAL_PAIR_DIR"; fi
}
