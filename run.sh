#!/bin/sh
# Builds the server and starts it in the foreground on its embedded
# defaults, with its data in ./data (created on first use) and the domain
# "localhost". Run as a normal user, the web server listens on 8080
# (HTTPS 8443) instead of the privileged 80 and 443, and a service whose
# privileged port cannot be opened is logged and left out instead of
# stopping the start. Ctrl-C (or any terminating signal) stops it.
# Extra arguments are passed to the server, e.g. ./run.sh --log 9
set -e
cd "$(dirname "$0")"
tools/install_packages.sh cmake ninja-build g++

build=build
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target pbx

mkdir -p data
set -- --no-daemon --dir data --default "" "$@"
if [ "$(id -u)" -ne 0 ]; then
    set -- --http-port 8080 --https-port 8443 --no-check-ports "$@"
fi
exec "$build/server/pbx" "$@"
