#!/bin/sh
# Installs what the build needs (Debian packages), builds everything and runs
# every test. Usage:
#   ./test.sh                         normal build in build/
#   ./test.sh <dir> <cmake options>   another build, e.g.
#   ./test.sh build-asan -DPBX_SANITIZE=address -DPBX_POOL=passthrough
set -e
cd "$(dirname "$0")"

tools/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
    libxml2-utils tshark python3 python3-pil openssl tar stun-client sip-tester

build=build
case "$1" in
    ""|-*) ;;
    *) build="$1"; shift ;;
esac

cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
