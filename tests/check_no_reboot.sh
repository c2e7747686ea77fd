#!/bin/sh
# Proves that no test program can restart the machine: no program below the
# given directory imports reboot(2) (the test programs link the fake host
# layer, tests/host_fake.cpp), while the server program does (so the check
# is known to see the import when it is there). The programs are linked
# dynamically, so each imports reboot from the C library as an undefined
# dynamic symbol ("U reboot@GLIBC_..."); one nm call reads them all.
#   check_no_reboot.sh <directory of the test programs> <server program>
set -u
tests_dir=$1
server=$2

imports_of() {
    # "<file>: <symbol>" per undefined dynamic symbol; scripts and other
    # files that are no programs are passed over.
    nm -D --undefined-only -A "$@" 2>/dev/null | sed -n 's/^\([^:]*\):.* U \([^@ ]*\).*$/\1: \2/p'
}

if ! imports_of "$server" | grep -q ': reboot$'; then
    echo "check_no_reboot: $server shows no reboot import; the check cannot see it" >&2
    exit 1
fi

imports=$(find "$tests_dir" -type f -perm -u+x -exec nm -D --undefined-only -A {} + 2>/dev/null |
          sed -n 's/^\([^:]*\):.* U \([^@ ]*\).*$/\1: \2/p')
programs=$(echo "$imports" | cut -d: -f1 | sort -u | grep -c .)
if [ "$programs" -eq 0 ]; then
    echo "check_no_reboot: no test program found below $tests_dir" >&2
    exit 1
fi
offenders=$(echo "$imports" | grep ': reboot$' | cut -d: -f1)
if [ -n "$offenders" ]; then
    echo "check_no_reboot: these programs import reboot:" >&2
    echo "$offenders" >&2
    exit 1
fi
echo "check_no_reboot: $programs test programs, none imports reboot"
