#!/usr/bin/env bash
# Keeps the folders in their layers. The table below says which folders each
# folder may use (include a header of, refer to a name defined in); a folder
# may always use itself, and no other pair is allowed, above or beside it
# alike. runtime/ uses nothing, and nothing uses demo/. include/ostrel/
# holds the public headers: they include only each other, and every folder
# but runtime/ may include them (by file name alone, "ostrel.h"). A folder
# calls upward only through its one named seam (core/core_seam.h,
# render/containers/render_seam.h, barhost/bar_host_seam.h), which it declares itself
# and the folders above fill in. The bar host (HOST: barhost/) stands below
# the bar folders and reaches them only through the table of its seam; they
# use the host only through that one header (HOST_SEAM), which includes no
# other header of the host. The bar folders (SEAMED: menus/, toolbars/,
# rebars/) stand in a line, rebars/ above toolbars/ above menus/ (the table
# below); an upper one uses a lower one only through the one header the used
# folder declares for it, USED/USED_for_USER.h (menus/menus_for_toolbars.h:
# what toolbars/ uses of menus/), which includes USED/USED_for_bars.h for
# what both upper bar folders use:
#  - no file of a folder includes a header of a folder it may not use (a
#    public header ostrel*.h counts as include/), no file of a bar folder
#    includes a header of another bar folder but that folder's seam for it,
#    and none of the host but HOST_SEAM;
#  - a seam is a wall: USED/USED_for_USER.h includes no header of its own
#    folder but USED/USED_for_bars.h, and that one none, so including a seam
#    never brings in the folder behind it (the folder's headers include its
#    seams instead);
#  - with OBJECT_DIR (the library's objects, one subfolder per folder, as
#    CMake lays them out), no object of a folder refers to a name defined only
#    in folders it may not use, except the start and end table
#    (core/toolkit.cpp), which names the rows listed in core/core_seam.h. This
#    also finds calls made through a declaration written by hand or through
#    the public header;
#  - with OBJECT_DIR, every name an object of a bar folder refers to that is
#    defined in another bar folder (a function or a variable; for a member,
#    its class) is declared in one of that folder's seams for it, outside
#    comments, or in a public header: no name crosses the bar folders past a
#    seam, even when the seam happens to include the header that declares it;
#    and every name of the host that an object of a bar folder refers to is
#    declared in HOST_SEAM, so a bar folder calls nothing of the host past the
#    seam and its table (the host calling up into a bar folder is refused by
#    the table below).
#  - render/ stands on floors of its own, one folder each (RENDER_FLOORS
#    below, bottom to top): every file of render/ stands in the folder of a
#    floor, no file of render/ includes a header of render/ on a floor above
#    its own, and, with OBJECT_DIR, no object of render/ refers to a name
#    defined only in objects of render/ on floors above its own.
# Usage: check_layers.sh [OBJECT_DIR]    check the source tree (and the objects)
#        check_layers.sh --self-test     show that each check refuses a planted fault
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FOLDERS="runtime include core skin render controls barhost menus toolbars rebars graph demo"
SEAMED="menus toolbars rebars"
HOST=barhost
HOST_SEAM=barhost/bar_host_seam.h
# folder: the folders it may use. Not a line: skin/ and render/ both stand on
# core/, and controls/, the bar folders and graph/ on them, each using only
# what it names here; an edge between two of them that carries one call says
# which. The bar host (the subclassed parent windows, the thread hooks, the
# window watch, the bars' start and end) stands below the three bar folders,
# which put their branches into its table at start. The bar folders stand
# in a line, rebars/ above toolbars/ above menus/: a lower one reaches an
# upper one only through a table of its own seam (menus/menus_for_bars.h,
# toolbars/toolbars_for_rebars.h) that the upper one fills at its start, and
# includes none of its headers, its seams neither.
USES="
core:     include runtime
skin:     include core runtime
render:   include core runtime skin           # a container queues the skins' re-application when the visual style changes (queueThemeChange)
controls: include core runtime skin render
barhost:  include core runtime render                  # the bars' parents, hooks and window watch; the bar folders through its table only
menus:    include core runtime render barhost                  # a menu bar is a toolbar, maybe in a rebar band: through the menus' table
toolbars: include core runtime render barhost menus            # menu buttons, menu-bar titles and held shadows; band looks through the toolbars' table
rebars:   include core runtime render barhost menus toolbars   # the chevron menu lists a band toolbar's clipped buttons
graph:    include core runtime render menus            # the Graph's context menu is a styled popup menu of menus/
demo:     include core runtime skin render controls menus toolbars rebars graph
"
# render/'s floors, bottom to top: each floor is a folder of render/ of the
# same name, and a file stands on the floor of the folder it is in (below it
# too: render/detours/portable/ is the detour engine's Win32-free part). A
# file directly in render/, or in a folder that names no floor, stands on
# none, and the check refuses it: a new file chooses its floor by where it is
# put. A file uses its own floor and those below it; an upper floor is reached
# only through a named table (render/containers/render_seam.h does this for
# the folders above, render/tracking/floor_seam.h for the floors of render/
# below the containers and the paint). The records are the TrackedWindow,
# PanelEx and page records and the small types they hold, without routines;
# the folder's start and end make the atoms the records hang under and the
# folder's locks and events, and load Avrt; the detour engine hooks functions
# and knows nothing of windows; the pixels write into the painting's DIB
# sections and know no record; the tracking keeps a record for every window,
# knows which container or page record a window carries, and holds the
# trampolines of the API detours; the diverted DCs, the scroll bars and the
# caret hand the tracked windows' drawing to the buffers, and the table of
# detours stands with them; the looks make a page's background layers and
# images; the containers are the container and page code, its refresh and the
# tracked window procedure; the paint paints a page and composes the diverted
# windows into its buffer; the threads (animation, render, their start) stand
# on everything and nothing below calls them.
RENDER_FLOORS="records start detours pixels tracking diverted looks containers paint threads"
NM=${NM:-x86_64-w64-mingw32-nm}

render_floors() {  # prints "NAME INDEX" for every floor of RENDER_FLOORS, counted from 1 at the bottom
  tr ' ' '\n' <<<"$RENDER_FLOORS" | awk 'NF { print $1, ++floor }'
}

# The awk function that puts a path of render/ on its floor (0: on none),
# given the lines of render_floors in FLOORS.
FLOOR_OF='
  function loadFloors(rows,   n, line, part, i) {
    n = split(rows, line, "\n")
    for (i = 1; i <= n; ++i) if (split(line[i], part, " ") == 2) { floorIndex[part[1]] = part[2]; floorName[part[2]] = part[1] }
  }
  function floorOf(path,   n, part) {
    n = split(path, part, "/")
    return (part[1] == "render" && n >= 3 && (part[2] in floorIndex)) ? floorIndex[part[2]] : 0
  }'

check_floors() {  # check_floors ROOT: prints every file of render/ that stands on no floor; fails when there is one
  local root=$1
  [ -d "$root/render" ] || return 0
  (cd "$root" && find render -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \)) | sort |
  awk -v floors="$(render_floors)" -v names="$RENDER_FLOORS" "$FLOOR_OF"'
    BEGIN { loadFloors(floors) }
    floorOf($0) == 0 {
      printf "%s stands on no floor of render/: put it in the folder of its floor (%s)\n", $0, names
      bad = 1
    }
    END { exit bad }'
}

allowed_pairs() {  # prints "user:used" for every allowed pair, a folder with itself too, on one line
  local f pairs=()
  for f in $FOLDERS; do pairs+=("$f:$f"); done
  pairs+=($(sed 's/#.*//' <<<"$USES" | awk -F: 'NF == 2 { n = split($2, used, " "); for (i = 1; i <= n; ++i) print $1 ":" used[i] }'))
  echo "${pairs[*]}"
}

check_includes() {  # check_includes ROOT: prints every include the table forbids; fails when there is one
  local root=$1 folder files=()
  for folder in $FOLDERS; do
    [ -d "$root/$folder" ] && files+=("$folder")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  (cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" \
     --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' || true) |
  awk -v folders="$FOLDERS" -v seamed="$SEAMED" -v host="$HOST" -v hostseam="$HOST_SEAM" -v pairs="$(allowed_pairs)" \
      -v floors="$(render_floors)" "$FLOOR_OF"'
    BEGIN {
      loadFloors(floors)
      n = split(folders, f, " "); for (i = 1; i <= n; ++i) known[f[i]] = 1
      n = split(seamed, f, " "); for (i = 1; i <= n; ++i) bar[f[i]] = 1
      n = split(pairs, p, " "); for (i = 1; i <= n; ++i) may[p[i]] = 1
    }
    {
      split($0, part, ":"); file = part[1]; line = part[2]
      split(file, path, "/"); here = path[1]
      target = $0; sub(/^[^<"]*[<"]/, "", target); sub(/[">].*$/, "", target)
      while (substr(target, 1, 3) == "../") target = substr(target, 4)
      if (index(target, "/")) top = substr(target, 1, index(target, "/") - 1)
      else if (target ~ /^ostrel.*\.h$/) top = "include"
      else next
      seam = ""
      if ((here in bar) && file ~ ("^" here "/" here "_for_[A-Za-z0-9_]+\\.h$")) seam = file
      if (file == hostseam) seam = file
      if (seam != "" && top == here && (target != here "/" here "_for_bars.h" || seam == target)) {
        printf "%s:%s: the seam %s includes %s, a header of its own folder\n", file, line, seam, target
        bad = 1
      } else if ((top in known) && !((here ":" top) in may)) {
        printf "%s:%s: %s/ includes %s, a header of %s/, which it may not use\n", file, line, here, target, top
        bad = 1
      } else if ((here in bar) && (top in bar) && here != top && target != top "/" top "_for_" here ".h") {
        printf "%s:%s: %s/ includes %s; of %s/ it includes only %s/%s_for_%s.h\n", file, line, here, target, top, top, top, here
        bad = 1
      } else if (top == host && here != host && target != hostseam) {
        printf "%s:%s: %s/ includes %s; of %s/ it includes only %s\n", file, line, here, target, host, hostseam
        bad = 1
      } else if (here == "render" && top == "render" && floorOf(target) > floorOf(file)) {
        printf "%s:%s: %s stands on the floor %s of render/ and includes %s of the floor %s above it\n", file, line, file,
          floorName[floorOf(file)], target, floorName[floorOf(target)]
        bad = 1
      }
    }
    END { exit bad }'
}

check_symbols() {  # check_symbols ROOT OBJECT_DIR: prints every reference the table forbids; fails when there is one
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
  awk -v defined="$tmp/defined" -v used="$tmp/used" '
    {
      object = $1; sub(/:.*$/, "", object)
      split(object, path, "/")
      if ($2 == "U") print $3, path[1], object > used
      else if ($2 ~ /^[TDBR]$/) print $3, path[1] > defined
    }' "$tmp/nm"
  # A name may be defined in several folders (an inline function, a template):
  # a folder may refer to it when it may use one of them.
  awk -v pairs="$(allowed_pairs)" '
    BEGIN { n = split(pairs, p, " "); for (i = 1; i <= n; ++i) may[p[i]] = 1 }
    NR == FNR { owners[$1] = owners[$1] " " $2; next }
    $1 in owners {
      n = split(owners[$1], o, " ")
      for (i = 1; i <= n; ++i) if (($2 ":" o[i]) in may) next
      print $1, $2, $3, o[1]
    }' "$tmp/defined" "$tmp/used" | sort -u >"$tmp/forbidden"
  local bad=0 symbol user object owner name
  while read -r symbol user object owner; do
    # A function returning std::string carries an ABI tag after its name.
    name=$(c++filt "$symbol"); name=${name%%(*}; name=${name%%\[abi:*}
    if [ "$object" = core/toolkit.cpp.obj ] || [ "$object" = core/toolkit.cpp.o ]; then
      grep -qxF "$name" "$tmp/rows" && continue
    fi
    echo "$object: $user/ refers to $name, defined in $owner/, which it may not use"
    bad=1
  done <"$tmp/forbidden"
  # Names crossing the bar folders: "symbol user object owner" for every
  # reference of a bar folder to a name defined in another bar folder only.
  awk -v seamed="$SEAMED" '
    BEGIN { n = split(seamed, f, " "); for (i = 1; i <= n; ++i) bar[f[i]] = 1 }
    NR == FNR { if ($2 in bar) owners[$1] = owners[$1] " " $2; else elsewhere[$1] = 1; next }
    ($2 in bar) && ($1 in owners) && !($1 in elsewhere) && index(owners[$1] " ", " " $2 " ") == 0 {
      split(owners[$1], o, " "); print $1, $2, $3, o[1]
    }' "$tmp/defined" "$tmp/used" | sort -u >"$tmp/crossing"
  # The names of the public headers: any folder that may use include/ calls them.
  cat "$root"/include/ostrel/*.h 2>/dev/null | sed 's://.*$::' | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u >"$tmp/public"
  local seams declared
  while read -r symbol user object owner; do
    # A function returning std::string carries an ABI tag after its name.
    name=$(c++filt "$symbol"); name=${name%%(*}; name=${name%%\[abi:*}
    # A member (Class::name, Class::~Class) is declared with its class.
    if [[ $name == *::* ]]; then name=${name%::*}; name=${name##*::}; fi
    grep -qxF -- "$name" "$tmp/public" && continue
    seams=("$root/$owner/${owner}_for_$user.h" "$root/$owner/${owner}_for_bars.h")
    # Read whole before grep: grep -q leaving early would fail the pipe (pipefail).
    declared=$(cat "${seams[@]}" 2>/dev/null | sed 's://.*$::' || true)
    grep -qw -- "$name" <<<"$declared" && continue
    echo "$object: $user/ refers to $name of $owner/, which $owner/${owner}_for_$user.h does not declare"
  done <"$tmp/crossing" | sort -u >"$tmp/unseamed"
  [ -s "$tmp/unseamed" ] && { cat "$tmp/unseamed"; bad=1; }
  # Names of the host that a bar folder refers to: "symbol user object" for
  # every reference to a name defined in the host only.
  awk -v seamed="$SEAMED" -v host="$HOST" '
    BEGIN { n = split(seamed, f, " "); for (i = 1; i <= n; ++i) bar[f[i]] = 1 }
    NR == FNR { if ($2 == host) hosted[$1] = 1; else elsewhere[$1] = 1; next }
    ($2 in bar) && ($1 in hosted) && !($1 in elsewhere) { print $1, $2, $3 }' "$tmp/defined" "$tmp/used" |
    sort -u >"$tmp/hostnames"
  while read -r symbol user object; do
    name=$(c++filt "$symbol"); name=${name%%(*}; name=${name%%\[abi:*}
    if [[ $name == *::* ]]; then name=${name%::*}; name=${name##*::}; fi
    grep -qxF -- "$name" "$tmp/public" && continue
    declared=$(sed 's://.*$::' "$root/$HOST_SEAM" 2>/dev/null || true)
    grep -qw -- "$name" <<<"$declared" && continue
    echo "$object: $user/ refers to $name of $HOST/, past its seam $HOST_SEAM"
  done <"$tmp/hostnames" | sort -u >"$tmp/pasthost"
  [ -s "$tmp/pasthost" ] && { cat "$tmp/pasthost"; bad=1; }
  # render/'s floors: "symbol object floor-of-user floor-of-owner" for every
  # reference of an object of render/ to a name that no object on its own
  # floor or below defines, nor any object outside render/, but one above.
  awk -v floors="$(render_floors)" "$FLOOR_OF"'
    BEGIN { loadFloors(floors) }
    {
      object = $1; sub(/:.*$/, "", object)
      source = object; sub(/\.(obj|o)$/, "", source)
      if ($2 == "U") { if (source ~ /^render\//) used[++uses] = $3 " " object " " floorOf(source); next }
      if ($2 !~ /^[TDBR]$/) next
      floor = source ~ /^render\// ? floorOf(source) : 0
      if (!($3 in lowest) || floor < lowest[$3]) lowest[$3] = floor
    }
    END {
      for (i = 1; i <= uses; ++i) {
        split(used[i], u, " ")
        if ((u[1] in lowest) && lowest[u[1]] > u[3]) print u[1], u[2], floorName[u[3]], floorName[lowest[u[1]]]
      }
    }' "$tmp/nm" | sort -u >"$tmp/floors"
  local floor above
  while read -r symbol object floor above; do
    name=$(c++filt "$symbol"); name=${name%%(*}; name=${name%%\[abi:*}
    echo "$object: render/'s floor $floor refers to $name, defined on its floor $above above"
  done <"$tmp/floors" | sort -u >"$tmp/upfloor"
  [ -s "$tmp/upfloor" ] && { cat "$tmp/upfloor"; bad=1; }
  # render/'s files: no ring of more than two files calling one another. Two
  # that call each other are one unit in two files; three or more are a knot
  # no floor plan explains. A name several objects define (an inline
  # function) ties no file to another.
  awk '
    {
      object = $1; sub(/:.*$/, "", object)
      source = object; sub(/\.(obj|o)$/, "", source)
      if (source !~ /^render\//) next
      if (!(source in id)) { id[source] = ++files; name[files] = source }
      if ($2 == "U") used[++uses] = $3 " " id[source]
      else if ($2 ~ /^[TDBR]$/) { owner[$3] = id[source]; ++owners[$3] }
    }
    END {
      for (i = 1; i <= uses; ++i) {
        split(used[i], u, " ")
        if (owners[u[1]] == 1 && owner[u[1]] != u[2]) reach[u[2], owner[u[1]]] = 1
      }
      for (k = 1; k <= files; ++k) for (i = 1; i <= files; ++i) if ((i, k) in reach)
        for (j = 1; j <= files; ++j) if ((k, j) in reach) reach[i, j] = 1
      for (i = 1; i <= files; ++i) {
        if (i in ringed) continue
        ring = name[i]; count = 1
        for (j = i + 1; j <= files; ++j)
          if (((i, j) in reach) && ((j, i) in reach)) { ring = ring " " name[j]; ++count; ringed[j] = 1 }
        if (count > 2) print "render/ has a ring of " count " files calling one another: " ring
      }
    }' "$tmp/nm" >"$tmp/rings"
  [ -s "$tmp/rings" ] && { cat "$tmp/rings"; bad=1; }
  rm -rf "$tmp"
  return $bad
}

self_test() {  # plants one fault of each kind in a small tree and expects each check to refuse it
  local tmp ok=1
  tmp=$(mktemp -d)
  mkdir -p "$tmp"/{runtime,include/ostrel,core,render,controls,barhost,menus,toolbars,rebars,graph} \
    "$tmp"/objects/{core,render,controls,barhost,menus,toolbars,rebars,graph}
  printf '#include "runtime/a.h"\n#include "ostrel.h"\n' >"$tmp/core/fine.cpp"
  printf '#include "menus/styled_popup.h"\n#include "render/containers/panelex.h"\n' >"$tmp/graph/fine.cpp"
  printf '#include <windows.h>\n#include "ostrel_core.h"\nint FreePublic(int x);\n' >"$tmp/include/ostrel/fine.h"
  printf '#include "menus/menus_for_toolbars.h"\n#include "toolbars/toolbar.h"\n' >"$tmp/toolbars/fine.cpp"
  printf '#include "menus/menus_for_rebars.h"\n#include "toolbars/toolbars_for_rebars.h"\n' >"$tmp/rebars/fine.cpp"
  # A seam may include the seam for both and headers of folders its own may use.
  printf '#include <windows.h>\n#include "menus/menus_for_bars.h"\n#include "runtime/cursor_list.h"\n' >"$tmp/menus/menus_for_rebars.h"
  # A bar folder includes the host's seam; the host includes what is below it.
  printf '#include "barhost/bar_host_seam.h"\n#include "menus/menus_for_rebars.h"\n' >"$tmp/menus/fine.cpp"
  printf '#include "barhost/bar_host.h"\n#include "render/containers/render_seam.h"\n#include "core/toolkit.h"\n' >"$tmp/barhost/fine.cpp"
  # render/'s floors, one folder each: a file includes headers of its own
  # floor and of the floor below it (allowed), and one of the floor just
  # above (refused), for every floor; the detour engine's Win32-free part
  # stands on its floor too.
  local floors=($RENDER_FLOORS) k f
  for k in "${!floors[@]}"; do
    f=${floors[k]}
    mkdir -p "$tmp/render/$f" "$tmp/objects/render/$f"
    printf '#pragma once\n' >"$tmp/render/$f/$f.h"
    printf '#include "render/%s/%s.h"\n' "$f" "$f" >"$tmp/render/$f/down.cpp"
    [ "$k" -gt 0 ] && printf '#include "render/%s/%s.h"\n' "${floors[k - 1]}" "${floors[k - 1]}" >>"$tmp/render/$f/down.cpp"
  done
  mkdir -p "$tmp/render/detours/portable"
  printf '#include "render/detours/detours.h"\n' >"$tmp/render/detours/portable/fine.cpp"
  check_includes "$tmp" >/dev/null || { echo "self-test: an allowed include was refused"; ok=0; }
  for k in "${!floors[@]}"; do
    [ "$k" -lt $((${#floors[@]} - 1)) ] &&
      printf '#include "render/%s/%s.h"\n' "${floors[k + 1]}" "${floors[k + 1]}" >"$tmp/render/${floors[k]}/up.cpp"
  done
  printf '#include "render/diverted/diverted.h"\n' >"$tmp/render/detours/portable/insn_length.cpp"
  printf '#include "menus/menu.h"\n' >"$tmp/render/containers/menus.cpp"
  printf '#  include <../../graph/graph.h>\n' >"$tmp/toolbars/up.h"
  printf '#include "ostrel.h"\n' >"$tmp/runtime/up.cpp"
  # The public headers stand on nothing of the toolkit's own.
  printf '#include "core/toolkit.h"\n' >"$tmp/include/ostrel/inward.h"
  # Beside, not above: a line of layers would let the bars use controls/.
  printf '#include "controls/buttonex.h"\n' >"$tmp/rebars/beside.cpp"
  # A bar folder may use its sibling, but only through the seam made for it.
  printf '#include "menus/menu.h"\n' >"$tmp/toolbars/past_seam.cpp"
  printf '#include "menus/menus_for_toolbars.h"\n' >"$tmp/rebars/other_seam.cpp"
  # The bar folders stand in a line: a lower one includes no header of an
  # upper one, not even the seam the upper one would have declared for it.
  printf '#include "toolbars/toolbars_for_menus.h"\n' >"$tmp/menus/up_to_toolbars.cpp"
  printf '#include "rebars/rebars_for_menus.h"\n' >"$tmp/menus/up_to_rebars.cpp"
  printf '#include "rebars/rebars_for_toolbars.h"\n' >"$tmp/toolbars/up_to_rebars.h"
  # A seam is a wall: it brings in no header of its own folder, not even the
  # seam for another user, and the seam for both brings in none at all.
  printf '#include "menus/menus_for_bars.h"\n#include "menus/menu.h"\n' >"$tmp/menus/menus_for_toolbars.h"
  printf '#include "toolbars/toolbars_for_menus.h"\n' >"$tmp/toolbars/toolbars_for_rebars.h"
  printf '#include "rebars/rebars_for_bars.h"\n' >"$tmp/rebars/rebars_for_bars.h"
  # The host stands below the bar folders: it includes none of their headers,
  # they include none of its headers but its seam, and the seam is a wall.
  printf '#include "menus/menus_for_bars.h"\n' >"$tmp/barhost/up.cpp"
  printf '#include "barhost/bar_host.h"\n' >"$tmp/toolbars/past_host.cpp"
  printf '#include <atomic>\n#include "barhost/bar_host.h"\n' >"$tmp/barhost/bar_host_seam.h"
  local found
  found=$(check_includes "$tmp" || true)
  local planted=(render/containers/menus.cpp toolbars/up.h runtime/up.cpp include/ostrel/inward.h rebars/beside.cpp
                 toolbars/past_seam.cpp rebars/other_seam.cpp menus/menus_for_toolbars.h:2
                 menus/up_to_toolbars.cpp menus/up_to_rebars.cpp toolbars/up_to_rebars.h
                 toolbars/toolbars_for_rebars.h rebars/rebars_for_bars.h barhost/up.cpp toolbars/past_host.cpp
                 barhost/bar_host_seam.h:2 render/detours/portable/insn_length.cpp:1)
  for f in "${floors[@]:0:${#floors[@]}-1}"; do planted+=("render/$f/up.cpp:1"); done
  for p in "${planted[@]}"; do
    grep -q "^$p:" <<<"$found" || { echo "self-test: the forbidden include of $p was not found"; ok=0; }
  done
  grep -q "fine\.\(cpp\|h\)\|^menus/menus_for_rebars\.h:\|^menus/menus_for_toolbars\.h:1:\|^barhost/bar_host_seam\.h:1:" <<<"$found" &&
    { echo "self-test: an allowed include was refused"; ok=0; }
  grep -q "^render/[a-z]*/\(down\.cpp\|[a-z]*\.h\|portable/fine\.cpp\):" <<<"$found" &&
    { echo "self-test: an include of render/ on its own floor or below was refused"; ok=0; }
  # Every file of render/ stands in the folder of a floor.
  printf 'int stray();\n' >"$tmp/render/stray.cpp"
  mkdir -p "$tmp/render/attic"
  printf 'int attic();\n' >"$tmp/render/attic/old.h"
  found=$(check_floors "$tmp" || true)
  for p in render/stray.cpp render/attic/old.h; do
    grep -q "^$p stands on no floor" <<<"$found" || { echo "self-test: $p, on no floor of render/, was let through"; ok=0; }
  done
  grep -qv "^render/\(stray\.cpp\|attic/old\.h\) " <<<"$found" &&
    { echo "self-test: a file in the folder of a floor of render/ was refused"; ok=0; }
  rm -rf "$tmp/render/stray.cpp" "$tmp/render/attic"
  if command -v x86_64-w64-mingw32-g++ >/dev/null; then
    printf 'void startBars();\nvoid endBars();\n' >"$tmp/core/core_seam.h"
    printf 'void startBars();\nvoid endBars();\nvoid freeAll();\nvoid table() { startBars(); endBars(); }\nvoid other() { freeAll(); }\n' >"$tmp/core/toolkit.cpp"
    printf 'void startBars();\nvoid elsewhere() { startBars(); }\n' >"$tmp/core/elsewhere.cpp"
    printf 'void startBars() {}\nvoid endBars() {}\nvoid freeAll() {}\nvoid pressButton();\nvoid beside() { pressButton(); }\n' >"$tmp/menus/bar_lifecycle.cpp"
    printf 'void pressButton() {}\n' >"$tmp/controls/buttonex.cpp"
    printf 'void freeAll();\nvoid menu() { freeAll(); }\n' >"$tmp/graph/graph_menu.cpp"
    # Names crossing the bar folders: declared in the seam for the user, in
    # the seam for both, in the seam for the other folder only (refused), in
    # no seam but a comment of one (refused), and a member of a class the
    # seam declares.
    printf '// the menus for the toolbars: dropHeld();\nstruct Holder { Holder(); };\nvoid keepHeld();\n' \
      >"$tmp/menus/menus_for_toolbars.h"
    printf 'extern int menuCount;\n' >"$tmp/menus/menus_for_bars.h"
    printf 'void chevronOnly();\n' >"$tmp/menus/menus_for_rebars.h"
    printf 'struct Holder { Holder(); };\nHolder::Holder() {}\nvoid keepHeld() {}\nvoid dropHeld() {}\nvoid chevronOnly() {}\nint menuCount;\nint FreePublic(int x) { return x; }\n' \
      >"$tmp/menus/menu.cpp"
    printf 'struct Holder { Holder(); };\nvoid keepHeld();\nvoid dropHeld();\nvoid chevronOnly();\nextern int menuCount;\nint FreePublic(int x);\n' \
      >"$tmp/toolbars/toolbar.cpp"
    printf 'void draw() { Holder h; keepHeld(); dropHeld(); chevronOnly(); menuCount = FreePublic(1); }\n' >>"$tmp/toolbars/toolbar.cpp"
    # The menus stand below the toolbars: a call up past the menus' table.
    printf 'void toolbarOnly() {}\n' >>"$tmp/toolbars/toolbar.cpp"
    printf 'void toolbarOnly();\nvoid up() { toolbarOnly(); }\n' >>"$tmp/menus/menu.cpp"
    # The host: a bar folder calls what its seam declares (its table
    # included), never a name of the host past it; the host calls no bar
    # folder but through the table.
    printf 'struct Table { void (*branch)(); };\ninline Table table;\nbool subclassHost(int window);\n// hostProcedure\n' \
      >"$tmp/barhost/bar_host_seam.h"
    printf 'struct Table { void (*branch)(); };\ninline Table table;\nvoid keepHeld();\n' >"$tmp/barhost/bar_host.cpp"
    printf 'bool subclassHost(int window) { table.branch(); return window != 0; }\nint hostProcedure() { return 1; }\n' \
      >>"$tmp/barhost/bar_host.cpp"
    printf 'void host() { keepHeld(); }\n' >>"$tmp/barhost/bar_host.cpp"
    printf 'struct Table { void (*branch)(); };\ninline Table table;\nbool subclassHost(int window);\nint hostProcedure();\n' \
      >"$tmp/rebars/rebar.cpp"
    printf 'void keepHeld();\nvoid start() { table.branch = keepHeld; subclassHost(1); hostProcedure(); }\n' >>"$tmp/rebars/rebar.cpp"
    # render/'s floors: on every floor a call down is free and a call up to
    # the floor just above is refused; a name also defined on the caller's
    # floor or below (an inline function) is free.
    local below=""
    for k in "${!floors[@]}"; do
      f=${floors[k]}
      printf 'inline int shared() { return 2; }\n' >"$tmp/render/$f/$f.cpp"
      if [ -n "$below" ]; then
        printf 'int on_%s();\nint on_%s() { return on_%s() + shared(); }\n' "$below" "$f" "$below" >>"$tmp/render/$f/$f.cpp"
      else
        printf 'int on_%s() { return shared(); }\n' "$f" >>"$tmp/render/$f/$f.cpp"
      fi
      [ "$k" -lt $((${#floors[@]} - 1)) ] &&
        printf 'int on_%s();\nint up_%s() { return on_%s(); }\n' "${floors[k + 1]}" "$f" "${floors[k + 1]}" >"$tmp/render/$f/up.cpp"
      below=$f
    done
    # A ring of three files on one floor is refused; a pair is not.
    printf 'int ringB();\nint ringA() { return ringB(); }\nint pairB();\nint pairA() { return pairB(); }\n' \
      >"$tmp/render/containers/ring_a.cpp"
    printf 'int ringC();\nint ringB() { return ringC(); }\nint pairA();\nint pairB() { return pairA(); }\n' \
      >"$tmp/render/containers/ring_b.cpp"
    printf 'int ringA();\nint ringC() { return ringA(); }\n' >"$tmp/render/containers/ring_c.cpp"
    local source
    local sources=(core/toolkit.cpp core/elsewhere.cpp menus/bar_lifecycle.cpp controls/buttonex.cpp graph/graph_menu.cpp
                   menus/menu.cpp toolbars/toolbar.cpp barhost/bar_host.cpp rebars/rebar.cpp
                   render/containers/ring_a.cpp render/containers/ring_b.cpp render/containers/ring_c.cpp)
    for f in "${floors[@]}"; do sources+=("render/$f/$f.cpp"); done
    for f in "${floors[@]:0:${#floors[@]}-1}"; do sources+=("render/$f/up.cpp"); done
    for source in "${sources[@]}"; do
      x86_64-w64-mingw32-g++ -c "$tmp/$source" -o "$tmp/objects/$source.obj"
    done
    found=$(check_symbols "$tmp" "$tmp/objects" || true)
    grep -q "toolkit.cpp.obj: core/ refers to freeAll" <<<"$found" ||
      { echo "self-test: a name outside the seam's rows was let through"; ok=0; }
    grep -q "elsewhere.cpp.obj: core/ refers to startBars" <<<"$found" ||
      { echo "self-test: a row named outside the table was let through"; ok=0; }
    grep -q "bar_lifecycle.cpp.obj: menus/ refers to pressButton" <<<"$found" ||
      { echo "self-test: a name of a folder beside, not allowed, was let through"; ok=0; }
    grep -q "refers to endBars" <<<"$found" && { echo "self-test: a row of the seam was refused"; ok=0; }
    grep -q "graph_menu.cpp.obj" <<<"$found" && { echo "self-test: an allowed reference was refused"; ok=0; }
    grep -q "toolbar.cpp.obj: toolbars/ refers to dropHeld of menus/" <<<"$found" ||
      { echo "self-test: a cross-folder name named only in a comment of the seam was let through"; ok=0; }
    grep -q "toolbar.cpp.obj: toolbars/ refers to chevronOnly of menus/" <<<"$found" ||
      { echo "self-test: a cross-folder name declared in another folder's seam was let through"; ok=0; }
    grep -qE "toolbar.cpp.obj: toolbars/ refers to (keepHeld|menuCount|Holder|FreePublic)" <<<"$found" &&
      { echo "self-test: a cross-folder name declared in its seam was refused"; ok=0; }
    grep -q "menu.cpp.obj: menus/ refers to toolbarOnly, defined in toolbars/" <<<"$found" ||
      { echo "self-test: a call of the menus up into the toolbars past their table was let through"; ok=0; }
    grep -q "bar_host.cpp.obj: barhost/ refers to keepHeld, defined in menus/" <<<"$found" ||
      { echo "self-test: a call of the host into a bar folder past its table was let through"; ok=0; }
    grep -q "rebar.cpp.obj: rebars/ refers to hostProcedure of barhost/, past its seam" <<<"$found" ||
      { echo "self-test: a call of a bar folder into the host past its seam was let through"; ok=0; }
    grep -qE "rebar.cpp.obj: rebars/ refers to (subclassHost|table)" <<<"$found" &&
      { echo "self-test: a name of the host's seam was refused"; ok=0; }
    for k in "${!floors[@]}"; do
      [ "$k" -lt $((${#floors[@]} - 1)) ] || continue
      f=${floors[k]}
      grep -q "^render/$f/up.cpp.obj: render/'s floor $f refers to on_${floors[k + 1]}, defined on its floor ${floors[k + 1]} above" \
        <<<"$found" || { echo "self-test: a call of render/'s $f up into the ${floors[k + 1]} was let through"; ok=0; }
    done
    grep -qE "ring of 3 files calling one another: (render/containers/ring_[abc]\.cpp ?){3}$" <<<"$found" ||
      { echo "self-test: a ring of three files in render/ was let through"; ok=0; }
    grep -qE "^render/([a-z]*)/\1\.cpp\.obj: |refers to shared" <<<"$found" &&
      { echo "self-test: a call of render/ down its floors was refused"; ok=0; }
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
check_floors "$ROOT" || status=1
if [ -n "${1:-}" ]; then
  check_symbols "$ROOT" "$1" || status=1
fi
exit $status
