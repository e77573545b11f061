#!/bin/sh
# The whole quiet conversion timed as a user runs it: the generated
# 100,000-transaction SGML OFX file (and the QIF file, with LF and with
# CR-only line ends) to CSV, one process each, pinned to one core. Prints
# wall, user and system seconds, page faults and peak memory per run.
#   bench/quiet-conversion.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
generator="$here/../shared/tools/gen_statements.py"
work=$(mktemp -d /tmp/veskora-quiet-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$generator" sgml 100000 "$work/t100k.ofx"
python3 "$generator" qif 100000 "$work/t100k.qif"
tr '\n' '\r' < "$work/t100k.qif" > "$work/t100k-cr.qif"
for input in t100k.ofx t100k.qif t100k-cr.qif; do
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f "$input: %e s wall, %U s user, %S s system, %R faults, %M KB peak" \
            env HOME="$work" LC_ALL=C taskset -c 0 "$here/$build/app/veskora" "$work/$input" "$work/out.csv"
        i=$((i + 1))
    done
done
