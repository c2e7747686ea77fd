#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer, the
# passthrough pool) and runs each for a bounded time (default 60 seconds).
#   tests/fuzz/run.sh [seconds]
set -e
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DPBX_FUZZ=ON -DPBX_SANITIZE=address \
    -DPBX_POOL=passthrough -DPBX_BENCH=OFF >/dev/null
targets=$(for f in tests/fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
cmake --build build-fuzz --parallel --target $targets
for t in build-fuzz/tests/fuzz/*_fuzz; do
    name=$(basename "$t")
    mkdir -p "build-fuzz/corpus/$name"
    echo "== $name"
    "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name"
done
