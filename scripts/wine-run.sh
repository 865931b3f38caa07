#!/usr/bin/env bash
# Runs a Windows program under Wine in the Windows build's own Wine prefix (made on first use),
# with Wine's debug messages off so that the program's output is all there is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}"
export WINEDEBUG=-all
# No window for Mono or Gecko installers in a headless first start.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
