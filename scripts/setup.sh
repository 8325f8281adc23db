#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian, as root):
# the mingw-w64 i686 cross compilers, Wine with its 32-bit half, a virtual X
# display and the tools GUI tests drive it with, CMake, GoogleTest, Python 3.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
have wine || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
have Xvfb || need+=(xvfb)
have xdotool || need+=(xdotool)
have import || need+=(imagemagick)
have xwininfo || need+=(x11-utils)
have socat || need+=(socat)
have xclip || need+=(xclip)
have nasm || need+=(nasm)
have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
have python3 || need+=(python3)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# The ODBC data source's tests: the driver manager and drivers for the 32-bit
# programs under Wine, and a PostgreSQL server the tests start on their own.
dpkg -s libodbc2:i386 >/dev/null 2>&1 || need+=(libodbc2:i386)
dpkg -s odbc-postgresql:i386 >/dev/null 2>&1 || need+=(odbc-postgresql:i386)
dpkg -s libsqliteodbc:i386 >/dev/null 2>&1 || need+=(libsqliteodbc:i386)
have odbcinst || need+=(unixodbc)
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || need+=(postgresql)

if [ ${#need[@]} -gt 0 ]; then
    echo "setup: installing ${need[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing and installing them needs root: ${need[*]}" >&2
        exit 1
    fi
    dpkg --add-architecture i386
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi
