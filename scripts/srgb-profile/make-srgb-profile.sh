#!/bin/sh
# Makes resources/pdf/PROFILE.icc with liblcms2 (Debian: liblcms2-dev).
# Needed only to make the profile again; the build uses the committed file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../resources/pdf/PROFILE.icc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O2 -o "$tmp/make-srgb-profile" "$here/make-srgb-profile.c" -llcms2
mkdir -p "$(dirname "$out")"
"$tmp/make-srgb-profile" "$out"
echo "wrote $out"
