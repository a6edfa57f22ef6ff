#!/usr/bin/env bash
# Fails when a Windows module imports a DLL that Windows itself does not have (a compiler runtime
# or a library DLL would have to be shipped beside it): every import must be in system32.
#
#   check-system-imports.sh WINE_PREFIX MODULE
set -euo pipefail

prefix=$1
module=$2
system32=$prefix/drive_c/windows/system32

[[ -d $system32 ]] || { echo "no Wine prefix at $prefix" >&2; exit 1; }

mapfile -t imports < <(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p')
((${#imports[@]} > 0)) || { echo "$module: no imports found" >&2; exit 1; }

status=0
for dll in "${imports[@]}"; do
  if [[ -z $(find "$system32" -maxdepth 1 -iname "$dll" -print -quit) ]]; then
    echo "$module imports $dll, which is not a Windows DLL" >&2
    status=1
  fi
done

((status == 0)) && echo "$module: imports only Windows DLLs (${imports[*]})"
exit $status
