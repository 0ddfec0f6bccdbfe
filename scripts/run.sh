#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "The standalone application is not built yet; scripts/test.sh builds and tests the engine." >&2
exit 1
