#!/usr/bin/env bash
# Cross-builds the project's dependencies (expat, libpng, libjpeg-turbo, pcre2,
# libarchive, GoogleTest, Google Benchmark) as static MinGW libraries from
# Debian's source packages into a cache prefix, once, keyed by their versions.
# Prints the prefix on standard output. --without-benchmark leaves Google
# Benchmark out (the tests do not use it); a later call without it adds it to
# the same prefix. --libarchive-checks writes cmake/libarchive-checks.cmake
# (see build_archive) and builds nothing. --self-test runs two callers at once
# on a scratch cache with a stand-in build (see self_test).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
with_benchmark=1 write_checks=0
[ "${1:-}" = --without-benchmark ] && with_benchmark=0
[ "${1:-}" = --libarchive-checks ] && write_checks=1

# ---- One build of a prefix at a time ---------------------------------------
# Scripts started side by side (a demonstration beside a benchmark run) each
# call this script, and each would build what it finds missing: two builds in
# one work folder and one prefix removed each other's files and left a library
# of one build's half-made objects in the prefix. So the check and the build
# run under a lock on a file beside the prefix (flock, which the system lets go
# when the holder ends, however it ends), held by the whole build: a second
# caller waits for the first and then finds the prefix made. A reader takes a
# part of the prefix only once it is marked whole (.complete for the
# libraries the tests link, .benchmark-complete for Google Benchmark, each
# written when that part is in place): a build that was stopped leaves no mark
# and the next caller makes that part again.
deps_ready() {  # deps_ready PREFIX WITH_BENCHMARK: the parts asked for are whole
  [ -f "$1/.complete" ] && { [ "$2" = 0 ] || [ -f "$1/.benchmark-complete" ]; }
}
deps_once() {  # deps_once PREFIX WITH_BENCHMARK BUILDER: prints PREFIX once it is ready
  local prefix=$1 benchmark=$2 builder=$3 lock_fd
  if ! deps_ready "$prefix" "$benchmark"; then
    mkdir -p "$(dirname "$prefix")"
    exec {lock_fd}>>"$prefix.lock"
    if ! flock -n "$lock_fd"; then
      log "another dependency build of $prefix is running: waiting for it to end"
      flock "$lock_fd"
    fi
    # The build before may have made what is asked for while this one waited.
    if ! deps_ready "$prefix" "$benchmark"; then "$builder"; fi
    exec {lock_fd}>&-
    # (A builder run where errors do not end the script returns here.)
    deps_ready "$prefix" "$benchmark" || return 1
  fi
  echo "$prefix"
}

# Two callers at once on a scratch cache, with a stand-in build that takes a
# second, says when it overlaps another build, and makes the prefix's parts
# and marks: each case's callers all print the prefix, and the parts were
# each made once, one build at a time. Also: a build that fails leaves no mark
# and the next caller builds again. No package is fetched or compiled.
self_test() {
  local scratch ok=1
  scratch=$(mktemp -d /tmp/ostrel-deps-self-test.XXXXXX)
  stand_in_build() {  # makes what deps_ready checks, as the real build does
    mkdir "$scratch/building" 2>/dev/null || echo overlap >>"$scratch/log"
    if [ ! -f "$PREFIX/.complete" ]; then
      rm -rf "$PREFIX"; mkdir -p "$PREFIX/lib"
      echo base >>"$scratch/log"
      sleep 1
      [ "${FAIL_BUILD:-0}" = 1 ] && { rmdir "$scratch/building"; return 1; }
      touch "$PREFIX/lib/libgtest.a"
    fi
    if [ "$with_benchmark" = 1 ]; then
      echo benchmark >>"$scratch/log"
      sleep 1
      touch "$PREFIX/lib/libbenchmark.a" "$PREFIX/.benchmark-complete"
    fi
    touch "$PREFIX/.complete"
    rmdir "$scratch/building"
  }
  caller() {  # caller NAME WITH_BENCHMARK [FAIL]: one script's call, its output in NAME
    ( with_benchmark=$2; PREFIX=$scratch/deps-test; FAIL_BUILD=${3:-0}
      deps_once "$PREFIX" "$with_benchmark" stand_in_build >"$scratch/$1" ) 2>/dev/null
  }
  expect() {  # expect WHAT LINES: the stand-in build's log, one line a part made
    local got
    got=$(cat "$scratch/log" 2>/dev/null | tr "\n" " " || true)
    [ "$got" = "$2" ] || { echo "self-test: $1: the builds made '$got', expected '$2'"; ok=0; }
    for out in "$scratch"/out-*; do
      [ "$(cat "$out")" = "$scratch/deps-test" ] || { echo "self-test: $1: a caller printed '$(cat "$out")'"; ok=0; }
    done
    rm -f "$scratch/log" "$scratch"/out-*
  }
  # Two callers that both want every part, on an empty cache.
  caller out-a 1 & caller out-b 1 & wait
  expect "two callers at once" "base benchmark "
  # A caller that adds the benchmark beside one that wants the base alone.
  rm -rf "$scratch/deps-test"
  caller out-a 0 & sleep 0.2; caller out-b 1 & wait
  expect "the base and then the benchmark" "base benchmark "
  # Ready: nobody builds.
  caller out-a 1 & caller out-b 0 & wait
  expect "a ready prefix" ""
  # A build that fails leaves no mark: the next caller builds it again.
  rm -rf "$scratch/deps-test"
  if caller out-a 0 1; then echo "self-test: a failed build answered success"; ok=0; fi
  rm -f "$scratch"/out-a
  [ ! -f "$scratch/deps-test/.complete" ] || { echo "self-test: a failed build was marked complete"; ok=0; }
  caller out-b 0
  expect "after a failed build" "base base "
  rm -rf "$scratch"
  [ $ok = 1 ] && log "build-deps self-test: passed"
  [ $ok = 1 ]
}
if [ "${1:-}" = --self-test ]; then self_test; exit; fi

ensure_deb_src() {
  if ! apt-get source --print-uris expat >/dev/null 2>&1; then
    log "adding deb-src entries copied from the existing sources"
    local src=/etc/apt/sources.list.d/debian.sources
    if [ -f "$src" ]; then
      # Copy every stanza whose Types include deb, with the type changed.
      awk 'BEGIN{RS="";ORS="\n\n"}
           { n=split($0, lines, "\n"); keep=0; out="";
             for (i=1;i<=n;i++) { l=lines[i];
               if (l ~ /^Types:/) { m=split(l, w, /[ \t]+/);
                 for (j=2;j<=m;j++) if (w[j]=="deb") keep=1;
                 l="Types: deb-src" }
               out = out l "\n" }
             if (keep) printf "%s\n", out }' "$src" > /etc/apt/sources.list.d/ostrel-deb-src.sources
    elif [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/ostrel-deb-src.list
    fi
    apt-get update -qq
  fi
}

# All source versions apt knows, newest first: a mirror may list a security
# update whose source files it does not (yet) serve, so fetching falls back.
srcvers() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -rV | uniq; }

ensure_apt_packages
ensure_deb_src

PKGS="expat libpng1.6 libjpeg-turbo pcre2 libarchive benchmark"
key=""
for p in $PKGS; do key+="$p=$(srcvers "$p" | tr '\n' ' ');"; done
key+="gtest=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo none);"
key+="mingw=$(x86_64-w64-mingw32-g++-posix -dumpversion);script=4"
hash=$(printf '%s' "$key" | sha1sum | cut -c1-12)
PREFIX="$OSTREL_CACHE/deps-$hash"
if [ $write_checks = 0 ] && deps_ready "$PREFIX" $with_benchmark; then
  echo "$PREFIX"; exit 0
fi

WORK=""  # each build's own folder (build_prefix)
TOOLCHAIN="$OSTREL_ROOT/cmake/mingw-w64-x86_64.cmake"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
        -DOSTREL_DEPS_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX"
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

fetch() {  # fetch SOURCE -> prints the unpacked directory (downloaded beforehand)
  echo "$WORK/src-$1"
}
download_sources() {  # download_sources PACKAGE...
  # apt-get source takes a lock, so the downloads run one after the other.
  local p v dsc ok
  for p in "$@"; do
    ok=0
    for v in $(srcvers "$p"); do
      rm -f "$WORK/$p"_*
      if ( cd "$WORK" && apt-get source --download-only "$p=$v" >"$WORK/fetch-$p.log" 2>&1 ); then
        dsc=$(ls "$WORK/$p"_*.dsc | head -1)
        ( cd "$WORK" && dpkg-source -x --no-check "$dsc" "src-$p" >/dev/null ) && { ok=1; break; }
      fi
    done
    # (Builds already started end first: none is left writing into WORK.)
    [ $ok = 1 ] || { log "apt-get source $p failed:"; tail -5 "$WORK/fetch-$p.log" >&2; wait; exit 1; }
  done
}

build_expat() {
  local d; d=$(fetch expat)/expat
  sed -i 's/#cmakedefine XML_DTD/#define XML_DTD 1/; s/#cmakedefine XML_NS/#define XML_NS 1/' "$d/expat_config.h.cmake"
  cmake -S "$d" -B "$WORK/b-expat" "${common[@]}" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
  cmake --build "$WORK/b-expat" --target install -j"$JOBS" >/dev/null
}
build_png() {
  local d; d=$(fetch libpng1.6)
  cmake -S "$d" -B "$WORK/b-png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF >/dev/null
  cmake --build "$WORK/b-png" --target install -j"$JOBS" >/dev/null
}
build_jpeg() {
  local d; d=$(fetch libjpeg-turbo) simd=OFF
  command -v nasm >/dev/null && simd=ON
  cmake -S "$d" -B "$WORK/b-jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=$simd >/dev/null
  cmake --build "$WORK/b-jpeg" --target install -j"$JOBS" >/dev/null
}
build_pcre2() {
  local d; d=$(fetch pcre2)
  cmake -S "$d" -B "$WORK/b-pcre2" "${common[@]}" -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF >/dev/null
  cmake --build "$WORK/b-pcre2" --target install -j"$JOBS" >/dev/null
}
# libarchive's configure makes some 250 checks one after the other, each a
# small CMake project compiled and linked: minutes of processor time, and a
# Wine prefix made in ~/.wine for the one check it runs. Their results depend
# only on the versions that checks_for names: cmake/libarchive-checks.cmake
# keeps them for the versions on its "# for:" line, and gives them to the
# configure (cmake -C) when those are the versions here; otherwise the checks
# run. scripts/build-deps.sh --libarchive-checks writes the file anew from a
# full configure, once it has seen that the results give the same config.h.
LIBARCHIVE_CHECKS=$OSTREL_ROOT/cmake/libarchive-checks.cmake
checks_for() {  # the versions the checks' results depend on, on one line
  local dsc
  dsc=$(ls "$WORK"/libarchive_*.dsc | head -1)
  dsc=${dsc##*/libarchive_}
  printf 'libarchive=%s' "${dsc%.dsc}"
  for p in gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev cmake; do
    printf ' %s=%s' "$p" "$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null)"
  done
}
configure_archive() {  # configure_archive BUILD_DIR [cmake arguments before the source]
  local d b=$1 off=(); shift
  d=$(fetch libarchive)
  for o in OPENSSL MBEDTLS NETTLE CNG LIBB2 LZ4 LZO LZMA ZSTD BZip2 LIBXML2 EXPAT PCREPOSIX LIBGCC TAR CPIO CAT XATTR ACL ICONV TEST WERROR; do off+=("-DENABLE_$o=OFF"); done
  cmake "$@" -S "$d" -B "$b" "${common[@]}" -DENABLE_ZLIB=ON "${off[@]}" -DPOSIX_REGEX_LIB=NONE >/dev/null
}
# The project reads and writes zip files with libarchive, and nothing else:
# the static library holds only the objects that the toolkit, its tests and
# its benchmarks link (the names they call, and what those call in turn; the
# zip writer reaches the other writers through libarchive's table of
# formats), some 40 % of libarchive's code, which is all the processor time
# of the dependency build that went to code nothing links. A call of a
# libarchive function outside these objects fails the link, naming the
# function: its source file joins the list (a link with -Wl,-Map names the
# objects a program takes from the full library).
LIBARCHIVE_OBJECTS="archive_acl archive_check_magic archive_cryptor archive_digest archive_entry
  archive_entry_sparse archive_entry_xattr archive_hmac archive_options archive_ppmd7 archive_ppmd8
  archive_random archive_rb archive_read archive_read_add_passphrase archive_read_open_filename
  archive_read_open_memory archive_read_support_format_zip archive_string archive_string_sprintf
  archive_util archive_virtual archive_windows archive_write archive_write_open_fd
  archive_write_open_filename archive_write_open_memory archive_write_set_format
  archive_write_set_format_7zip archive_write_set_format_cpio archive_write_set_format_cpio_binary
  archive_write_set_format_cpio_newc archive_write_set_format_cpio_odc archive_write_set_format_gnutar
  archive_write_set_format_iso9660 archive_write_set_format_mtree archive_write_set_format_pax
  archive_write_set_format_raw archive_write_set_format_shar archive_write_set_format_ustar
  archive_write_set_format_warc archive_write_set_format_xar archive_write_set_format_zip
  archive_write_set_options archive_write_set_passphrase"
build_archive() {  # build_archive [cmake arguments of the configure]
  local d o objects=()
  d=$(fetch libarchive)
  configure_archive "$WORK/b-archive" "$@"
  for o in $LIBARCHIVE_OBJECTS; do objects+=("libarchive/CMakeFiles/archive_static.dir/$o.c.obj"); done
  cmake --build "$WORK/b-archive" --target "${objects[@]}" -j"$JOBS" >/dev/null
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  cp "$d/libarchive/archive.h" "$d/libarchive/archive_entry.h" "$PREFIX/include/"
  rm -f "$PREFIX/lib/libarchive_static.a"
  (cd "$WORK/b-archive" && x86_64-w64-mingw32-ar qcs "$PREFIX/lib/libarchive_static.a" "${objects[@]}")
}
write_archive_checks() {  # configures libarchive with every check and keeps the results
  log "configuring libarchive with all its checks"
  download_sources libarchive
  configure_archive "$WORK/full"
  {
    echo "# The results of libarchive's configure checks for a MinGW-w64 build, given"
    echo "# to its configure by scripts/build-deps.sh for the versions below alone;"
    echo "# written by scripts/build-deps.sh --libarchive-checks."
    echo "# for: $(checks_for)"
    grep -E '^[A-Za-z0-9_]+:INTERNAL=' "$WORK/full/CMakeCache.txt" |
      grep -vE '^(_?CMAKE_|FIND_PACKAGE_MESSAGE_DETAILS_)' |
      sed -E 's/\\/\\\\/g; s/"/\\"/g; s/^([A-Za-z0-9_]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } >"$WORK/checks.cmake"
  configure_archive "$WORK/given" -C "$WORK/checks.cmake"
  if ! cmp -s "$WORK/full/config.h" "$WORK/given/config.h"; then
    log "the kept results configure another config.h:"; diff "$WORK/full/config.h" "$WORK/given/config.h" >&2
    return 1
  fi
  cp "$WORK/checks.cmake" "$LIBARCHIVE_CHECKS"
  log "wrote $LIBARCHIVE_CHECKS"
}
build_gtest() {
  cmake -S /usr/src/googletest -B "$WORK/b-gtest" "${common[@]}" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$WORK/b-gtest" --target install -j"$JOBS" >/dev/null
}
build_benchmark() {
  local d; d=$(fetch benchmark)
  cmake -S "$d" -B "$WORK/b-bench" "${common[@]}" -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON >/dev/null
  cmake --build "$WORK/b-bench" -j"$JOBS" >/dev/null
  DESTDIR="$WORK/stage" cmake --install "$WORK/b-bench" >/dev/null
}
# Google Benchmark may be added to a prefix that builds are reading: it is
# installed into a folder of its own first and each file moved into the
# prefix by a rename, so a reader finds the file whole, as it was or as it is.
move_staged() {  # move_staged STAGE: the files installed under STAGE into PREFIX
  local from=$1$PREFIX f
  (cd "$from" && find . ! -type d) | while IFS= read -r f; do
    mkdir -p "$PREFIX/${f%/*}"
    mv -f "$from/$f" "$PREFIX/$f"
  done
}

# Independent builds run side by side. libarchive's configure is the long
# pole (some 250 checks, one after the other): it starts as soon as its
# source is there, and the other sources download meanwhile.
if [ $write_checks = 1 ]; then
  WORK=$(mktemp -d "$OSTREL_CACHE/deps-checks.XXXXXX"); chmod 777 "$WORK"
  PREFIX=$WORK/prefix
  common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
          -DOSTREL_DEPS_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX"
          -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
  write_archive_checks; result=$?
  rm -rf "$WORK"
  exit $result
fi

# What deps_ready misses in PREFIX, made under the prefix's lock (deps_once).
build_prefix() {
  # A work folder of this build's own; those of builds that were stopped go
  # (they are made under the lock alone, so none of them is in use now).
  rm -rf "$OSTREL_CACHE/deps-work-$hash" "$OSTREL_CACHE/deps-work-$hash".*
  WORK=$(mktemp -d "$OSTREL_CACHE/deps-work-$hash.XXXXXX"); chmod 777 "$WORK"
  local pids=() p f checks builds sources fail=0
  if [ -f "$PREFIX/.complete" ]; then
    log "adding Google Benchmark to $PREFIX"
    download_sources benchmark
    ( build_benchmark ) > "$WORK/build_benchmark.log" 2>&1 & pids+=($!)
  else
    log "building dependencies into $PREFIX ($key)"
    rm -rf "$PREFIX"; mkdir -p "$PREFIX"
    download_sources libarchive
    checks=()
    if grep -qxF "# for: $(checks_for)" "$LIBARCHIVE_CHECKS" 2>/dev/null; then
      checks=(-C "$LIBARCHIVE_CHECKS")
    else
      log "libarchive: no kept results of its configure checks for these versions ($(checks_for)); the checks run"
    fi
    ( build_archive "${checks[@]}" ) > "$WORK/build_archive.log" 2>&1 & pids+=($!)
    ( build_gtest ) > "$WORK/build_gtest.log" 2>&1 & pids+=($!)
    builds="build_expat build_png build_jpeg build_pcre2"
    sources="expat libpng1.6 libjpeg-turbo pcre2"
    [ $with_benchmark = 1 ] && builds+=" build_benchmark" && sources+=" benchmark"
    download_sources $sources
    for f in $builds; do
      ( $f ) > "$WORK/$f.log" 2>&1 & pids+=($!)
    done
  fi
  for p in "${pids[@]}"; do wait "$p" || fail=1; done
  if [ $fail -ne 0 ]; then
    for f in "$WORK"/*.log; do log "--- $f"; tail -20 "$f" >&2; done
    exit 1
  fi
  if [ $with_benchmark = 1 ]; then
    move_staged "$WORK/stage"
    touch "$PREFIX/.benchmark-complete"
  fi
  touch "$PREFIX/.complete"
  rm -rf "$WORK"
}
deps_once "$PREFIX" $with_benchmark build_prefix
