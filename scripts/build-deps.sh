#!/usr/bin/env bash
# Cross-builds the project's dependencies (expat, libpng, libjpeg-turbo, pcre2,
# libarchive, GoogleTest, Google Benchmark) as static MinGW libraries from
# Debian's source packages into a cache prefix, once, keyed by their versions.
# Prints the prefix on standard output.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
key+="mingw=$(x86_64-w64-mingw32-g++-posix -dumpversion);script=3"
hash=$(printf '%s' "$key" | sha1sum | cut -c1-12)
PREFIX="$OSTREL_CACHE/deps-$hash"
if [ -f "$PREFIX/.complete" ]; then echo "$PREFIX"; exit 0; fi

log "building dependencies into $PREFIX ($key)"
WORK="$OSTREL_CACHE/deps-work-$hash"
rm -rf "$WORK" "$PREFIX"; mkdir -p "$WORK" "$PREFIX"; chmod 777 "$WORK"
TOOLCHAIN="$OSTREL_ROOT/cmake/mingw-w64-x86_64.cmake"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
        -DOSTREL_DEPS_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX"
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

fetch() {  # fetch SOURCE -> prints the unpacked directory (downloaded beforehand)
  echo "$WORK/src-$1"
}
download_sources() {
  # apt-get source takes a lock, so the downloads run one after the other.
  local p v dsc ok
  for p in $PKGS; do
    ok=0
    for v in $(srcvers "$p"); do
      rm -f "$WORK/$p"_*
      if ( cd "$WORK" && apt-get source --download-only "$p=$v" >"$WORK/fetch-$p.log" 2>&1 ); then
        dsc=$(ls "$WORK/$p"_*.dsc | head -1)
        ( cd "$WORK" && dpkg-source -x --no-check "$dsc" "src-$p" >/dev/null ) && { ok=1; break; }
      fi
    done
    [ $ok = 1 ] || { log "apt-get source $p failed:"; tail -5 "$WORK/fetch-$p.log" >&2; exit 1; }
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
build_archive() {
  local d; d=$(fetch libarchive) off=()
  for o in OPENSSL MBEDTLS NETTLE CNG LIBB2 LZ4 LZO LZMA ZSTD BZip2 LIBXML2 EXPAT PCREPOSIX LIBGCC TAR CPIO CAT XATTR ACL ICONV TEST WERROR; do off+=("-DENABLE_$o=OFF"); done
  cmake -S "$d" -B "$WORK/b-archive" "${common[@]}" -DENABLE_ZLIB=ON "${off[@]}" -DPOSIX_REGEX_LIB=NONE >/dev/null
  cmake --build "$WORK/b-archive" --target archive_static -j"$JOBS" >/dev/null
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  cp "$d/libarchive/archive.h" "$d/libarchive/archive_entry.h" "$PREFIX/include/"
  cp "$WORK/b-archive/libarchive/libarchive_static.a" "$PREFIX/lib/libarchive_static.a"
}
build_gtest() {
  cmake -S /usr/src/googletest -B "$WORK/b-gtest" "${common[@]}" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$WORK/b-gtest" --target install -j"$JOBS" >/dev/null
}
build_benchmark() {
  local d; d=$(fetch benchmark)
  cmake -S "$d" -B "$WORK/b-bench" "${common[@]}" -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON >/dev/null
  cmake --build "$WORK/b-bench" --target install -j"$JOBS" >/dev/null
}

download_sources
# Independent builds run side by side; libarchive's configure is the long pole.
pids=()
for f in build_archive build_expat build_png build_jpeg build_pcre2 build_gtest build_benchmark; do
  ( $f ) > "$WORK/$f.log" 2>&1 & pids+=($!)
done
fail=0
for p in "${pids[@]}"; do wait "$p" || fail=1; done
if [ $fail -ne 0 ]; then
  for f in "$WORK"/*.log; do log "--- $f"; tail -20 "$f" >&2; done
  exit 1
fi
touch "$PREFIX/.complete"
rm -rf "$WORK"
echo "$PREFIX"
