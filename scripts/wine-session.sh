# Sourced by the run and test scripts: a quiet Wine with one persistent server,
# its services started once (otherwise they inherit CTest's output pipe and
# CTest waits for them for ever), and a virtual display when there is none.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installer prompts in a new prefix

wine_session_start() {
    # The display comes first: Wine's desktop process, started with the first
    # program, binds to whatever display exists then and keeps it.
    if [ -z "${DISPLAY:-}" ]; then
        local n=99
        while [ -e "/tmp/.X${n}-lock" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        WINE_SESSION_XVFB=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    fi
    (wineserver -p >/dev/null 2>&1 &)
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
    # A program that crashes must end, not wait in Wine's debugger for ever.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d "" /f \
        >/dev/null 2>&1 </dev/null || true
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${WINE_SESSION_XVFB:-}" ]; then kill "$WINE_SESSION_XVFB" 2>/dev/null || true; fi
}
