#!/usr/bin/env bash
# Keeps the folders in their layers: runtime/ below all, then core/, skin/,
# render/, controls/, bars/, graph/, demo/. A folder calls upward only through
# its one named seam (core/core_seam.h, render/render_seam.h), which it declares
# itself and the folders above fill in:
#  - no file of a folder includes a header of a folder above it (the public
#    headers core/ostrel*.h count as core/);
#  - with OBJECT_DIR (the library's objects, one subfolder per folder, as
#    CMake lays them out), no object of a folder refers to a name defined in a
#    folder above it, except the start and end table (core/toolkit.cpp), which
#    names the rows listed in core/core_seam.h. This also finds calls made
#    through a declaration written by hand or through the public header.
# Usage: check_layers.sh [OBJECT_DIR]    check the source tree (and the objects)
#        check_layers.sh --self-test     show that each check refuses a planted fault
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FOLDERS="runtime core skin render controls bars graph demo"
NM=${NM:-x86_64-w64-mingw32-nm}

layer_of() {  # layer_of FOLDER: its rank, or nothing for a path outside the layers
  local i=0 f
  for f in $FOLDERS; do
    [ "$f" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
}

check_includes() {  # check_includes ROOT: prints every upward include; fails when there is one
  local root=$1 folder files=()
  for folder in $FOLDERS; do
    [ -d "$root/$folder" ] && files+=("$folder")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  (cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" \
     --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' || true) |
  awk -v folders="$FOLDERS" '
    BEGIN { n = split(folders, f, " "); for (i = 1; i <= n; ++i) layer[f[i]] = i }
    {
      split($0, part, ":"); file = part[1]; line = part[2]
      split(file, path, "/"); here = path[1]
      target = $0; sub(/^[^<"]*[<"]/, "", target); sub(/[">].*$/, "", target)
      while (substr(target, 1, 3) == "../") target = substr(target, 4)
      if (index(target, "/")) top = substr(target, 1, index(target, "/") - 1)
      else if (target ~ /^ostrel.*\.h$/) top = "core"
      else next
      if ((top in layer) && layer[top] > layer[here]) {
        printf "%s:%s: %s/ includes %s, a header of %s/ above it\n", file, line, here, target, top
        bad = 1
      }
    }
    END { exit bad }'
}

check_symbols() {  # check_symbols ROOT OBJECT_DIR: prints every upward reference; fails when there is one
  local root=$1 objects=$2 tmp
  tmp=$(mktemp -d)
  # The rows core/ may name: the functions declared at the start of a line of its seam.
  grep -oE '^[A-Za-z_][A-Za-z0-9_ *]*[ *]([A-Za-z_][A-Za-z0-9_]*)\(' "$root/core/core_seam.h" |
    sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u >"$tmp/rows"
  # One pass of nm over every object: "object:value type name", "object: U name".
  local folder list=()
  for folder in $FOLDERS; do
    [ -d "$objects/$folder" ] && list+=("$folder")
  done
  # Only objects whose source still exists: a build tree keeps those of deleted files.
  (cd "$objects" && find "${list[@]}" \( -name '*.o' -o -name '*.obj' \) | while IFS= read -r obj; do
     source=${obj%.obj}; source=${source%.o}
     [ -f "$root/$source" ] && printf '%s\0' "$obj"
   done | xargs -0 -r "$NM" -A -g) >"$tmp/nm"
  awk -v folders="$FOLDERS" -v defined="$tmp/defined" -v used="$tmp/used" '
    BEGIN { n = split(folders, f, " "); for (i = 1; i <= n; ++i) layer[f[i]] = i - 1 }
    {
      object = $1; sub(/:.*$/, "", object)
      split(object, path, "/"); here = layer[path[1]]
      if ($2 == "U") print $3, here, object > used
      else if ($2 ~ /^[TDBR]$/) print $3, here > defined
    }' "$tmp/nm"
  # A name counts as defined in the lowest folder that defines it (an inline
  # function or a template may be defined in several).
  awk 'NR == FNR { if (!($1 in low) || $2 < low[$1]) low[$1] = $2; next }
       ($1 in low) && low[$1] > $2 { print $1, $2, $3, low[$1] }' "$tmp/defined" "$tmp/used" |
    sort -u >"$tmp/upward"
  local bad=0 symbol user object owner name folders=($FOLDERS)
  while read -r symbol user object owner; do
    name=$(c++filt "$symbol"); name=${name%%(*}
    if [ "$object" = core/toolkit.cpp.obj ] || [ "$object" = core/toolkit.cpp.o ]; then
      grep -qxF "$name" "$tmp/rows" && continue
    fi
    echo "$object: ${folders[$user]}/ refers to $name, defined in ${folders[$owner]}/ above it"
    bad=1
  done <"$tmp/upward"
  rm -rf "$tmp"
  return $bad
}

self_test() {  # plants one fault of each kind in a small tree and expects each check to refuse it
  local tmp ok=1
  tmp=$(mktemp -d)
  mkdir -p "$tmp"/{runtime,core,render,bars,objects/core,objects/bars}
  printf '#include "runtime/a.h"\n#include "ostrel.h"\n' >"$tmp/core/fine.cpp"
  check_includes "$tmp" >/dev/null || { echo "self-test: a downward include was refused"; ok=0; }
  printf '#include "bars/menu.h"\n' >"$tmp/render/up.cpp"
  printf '#  include <../../graph/graph.h>\n' >"$tmp/bars/up.h"
  printf '#include "ostrel.h"\n' >"$tmp/runtime/up.cpp"
  local found
  found=$(check_includes "$tmp" || true)
  for planted in render/up.cpp bars/up.h runtime/up.cpp; do
    grep -q "^$planted:" <<<"$found" || { echo "self-test: the upward include of $planted was not found"; ok=0; }
  done
  if command -v x86_64-w64-mingw32-g++ >/dev/null; then
    printf 'void startBars();\nvoid endBars();\n' >"$tmp/core/core_seam.h"
    printf 'void startBars();\nvoid endBars();\nvoid freeAll();\nvoid table() { startBars(); endBars(); }\nvoid other() { freeAll(); }\n' >"$tmp/core/toolkit.cpp"
    printf 'void startBars();\nvoid elsewhere() { startBars(); }\n' >"$tmp/core/elsewhere.cpp"
    printf 'void startBars() {}\nvoid endBars() {}\nvoid freeAll() {}\n' >"$tmp/bars/bar_lifecycle.cpp"
    local source
    for source in core/toolkit.cpp core/elsewhere.cpp bars/bar_lifecycle.cpp; do
      x86_64-w64-mingw32-g++ -c "$tmp/$source" -o "$tmp/objects/$source.obj"
    done
    found=$(check_symbols "$tmp" "$tmp/objects" || true)
    grep -q "toolkit.cpp.obj: core/ refers to freeAll" <<<"$found" ||
      { echo "self-test: a name outside the seam's rows was let through"; ok=0; }
    grep -q "elsewhere.cpp.obj: core/ refers to startBars" <<<"$found" ||
      { echo "self-test: a row named outside the table was let through"; ok=0; }
    grep -q "refers to endBars" <<<"$found" && { echo "self-test: a row of the seam was refused"; ok=0; }
  fi
  rm -rf "$tmp"
  [ $ok = 1 ]
}

if [ "${1:-}" = --self-test ]; then
  self_test
  exit
fi
status=0
check_includes "$ROOT" || status=1
if [ -n "${1:-}" ]; then
  check_symbols "$ROOT" "$1" || status=1
fi
exit $status
