#!/bin/sh
# Installs what the build needs (Debian packages), builds everything and runs
# every test. Usage:
#   ./test.sh                         normal build in build/
#   ./test.sh <dir> <cmake options>   another build, e.g.
#   ./test.sh build-asan -DPBX_SANITIZE=address -DPBX_POOL=passthrough
set -e
cd "$(dirname "$0")"

packages="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils tshark python3 python3-pil openssl tar stun-client sip-tester"
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
fi

build=build
case "$1" in
    ""|-*) ;;
    *) build="$1"; shift ;;
esac

cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
