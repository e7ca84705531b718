#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, builds the consumer against
# it twice (find_package and pkg-config), runs both, and compares the
# SSTRESS each prints with the command line's on the deck of the same data.
# Usage: check.sh CMAKE BUILD_DIR SOURCE_DIR KORVEX_EXE CXX
set -euo pipefail
cmake=$1 build=$2 src=$3 exe=$4 cxx=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/korvex-consumer-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
"$cmake" -S "$src/tests/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
"$cmake" --build "$work/cmake" >/dev/null
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
"$cxx" -std=c++20 "$src/tests/consumer/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs korvex)
export LD_LIBRARY_PATH="$work/prefix/lib"
a=$("$work/cmake/consumer" "$work/deck.dek")
b=$("$work/consumer-pc")
(cd "$work" && "$exe" -q --json results.json deck.dek report.out)
c=$(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); x=d["problems"][0]["solutions"][0]["sstress"]; import struct; print("SSTRESS %.9g" % struct.unpack("f", struct.pack("f", x))[0])' "$work/results.json")
echo "find_package: $a"; echo "pkg-config:   $b"; echo "deck:         $c"
# The shared library exports the API and no internal routine.
if nm -D --defined-only "$work/prefix/lib/libkorvex.so" | c++filt | grep -q 'korvex::STEP3'; then
  echo "libkorvex.so exports internal routines"; exit 1
fi
[ "$a" = "$b" ] && [ "$a" = "$c" ] && [ -n "$a" ]
