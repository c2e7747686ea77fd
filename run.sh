#!/bin/sh
# Builds the server and starts it in the foreground on its embedded defaults.
set -e
cd "$(dirname "$0")"
echo "The server program is not built yet: so far the repository holds its runtime library." >&2
echo "Run ./test.sh to build the libraries and run the tests." >&2
exit 1
