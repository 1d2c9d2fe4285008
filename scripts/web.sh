#!/usr/bin/env bash
# The demo as a web page, built with Debian's Emscripten (installed if missing) into build/web:
# index.html, query.js, kelvaron.js and kelvaron.wasm, to be served over HTTP.
#   bash scripts/web.sh               build the page
#   bash scripts/web.sh serve [PORT]  build it, then serve build/web on 127.0.0.1 (default port
#                                     8080) until Ctrl-C; prints the address to open
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-build}
port=${2:-8080}
case "$what" in
  build | serve) ;;
  *) echo "usage: bash scripts/web.sh [serve [PORT]]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh emscripten
# Debian's Emscripten finds its JavaScript modules there.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release -DKELVARON_WERROR=ON >/dev/null
cmake --build build/web-build -j "$(nproc)"
rm -rf build/web
mkdir -p build/web
cp web/index.html web/query.js build/web-build/web/kelvaron.js build/web-build/web/kelvaron.wasm \
  build/web/
# The page's size as built, in kB of 1000 bytes: each file, the whole, and the whole compressed
# with gzip (as a server may send it).
sizes=""
total=0
compressed=0
for file in index.html query.js kelvaron.js kelvaron.wasm; do
  bytes=$(stat -c %s "build/web/$file")
  total=$((total + bytes))
  compressed=$((compressed + $(gzip -9 -c "build/web/$file" | wc -c)))
  sizes+="${sizes:+, }$file $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1000 }') kB"
done
awk -v t="$total" -v c="$compressed" -v s="$sizes" \
  'BEGIN { printf "The page: %.1f kB (%s); %.1f kB with gzip\n", t / 1000, s, c / 1000 }'
echo "Built in $PWD/build/web (bash scripts/web.sh serve serves it)"

if [ "$what" = serve ]; then
  exec node web/serve.mjs build/web "$port"
fi
