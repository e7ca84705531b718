#!/usr/bin/env bash
# The library keeps no process-wide mutable state: its object files define
# no writable data (.data, .bss) but what the C++ runtime and the headers it
# uses bring (guard variables, the iostream initializer) and the one
# thread-local of the library, the pointer to the run a thread works on
# (.tbss: per thread, not per process). Constant tables with relocations
# live in .data.rel.ro, which is read-only after loading, and are allowed.
set -euo pipefail
lib=$1
found=$(objdump -t "$lib" | awk '$0 ~ /[ \t]\.(data|bss|tbss|tdata)(\.|[ \t])/ && $0 !~ /\.rel\.ro/ {print $NF}' |
  c++filt | grep -v -e '^guard variable' -e '__ioinit' -e '^DW\.ref\.' -e '^\.' -e '^$' \
    -e '^korvex::detail::boundRun$' -e '^TLS init function' -e '^nlohmann::' -e '^std::' | sort -u || true)
if [ -n "$found" ]; then
  echo "writable global data in $lib:"; echo "$found"; exit 1
fi
echo "no writable global data in $lib"
