#!/bin/sh
# What the settings file costs a run: the quiet conversion of a three-row
# statement, timed as a user runs it (one process, one core), with no
# settings file, an ordinary one, one at the size limit made of the shortest
# lines (the parser's worst case), and a 93 MB one. Prints wall seconds and
# peak memory per run (user and system seconds too: the wall time of a busy
# machine says little).
#   bench/settings-file.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
program="$here/$build/app/veskora"
statement="$here/tests/data/app/checking-three-transactions.ofx"
work=$(mktemp -d /tmp/veskora-settings-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
limit=$((256 * 1024))

run_with() {
    label=$1
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f "$label: %e s wall, %U s user, %S s system, %M KB peak" \
            env HOME="$work" XDG_CONFIG_HOME="$work/config" LC_ALL=C taskset -c 0 \
            "$program" "$statement" "$work/out.csv" 2>&1 >/dev/null | grep -v '^The settings file' || true
        i=$((i + 1))
    done
}

rm -f "$work/config/Veskora.ini"
run_with "no settings file"
printf '[main]\ncleanforquotes=1\ninputdateformat=0\nlanguage=en\n' > "$work/config/Veskora.ini"
run_with "ordinary settings file"
/usr/bin/python3 - "$work/config/Veskora.ini" "$limit" <<'PY'
import sys
path, limit = sys.argv[1], int(sys.argv[2])
head = b"[main]\ncleanforquotes=1\n"
with open(path, "wb") as f:
    f.write(head + b"a\n" * ((limit - len(head)) // 2))
PY
run_with "settings file at the limit (256 KB of 2-byte lines)"
/usr/bin/python3 - "$work/config/Veskora.ini" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"[main]\ncleanforquotes=1\n")
    line = b"k%07d=some value that a settings file would never hold\n"
    n = 0
    while f.tell() < 93 * 1000 * 1000:
        f.write(line % n)
        n += 1
PY
run_with "93 MB settings file"
