#!/usr/bin/env bash
# Builds Vakto for Windows x64 on Debian: MinGW-w64 cross compilers, Qt built from Debian's own
# qt6-base source package, OpenSSL and qtkeychain from Debian's source packages and GoogleTest
# from /usr/src/googletest. This script installs the packages and fetches the sources; CMake does
# the rest. cmake/windows-deps builds those libraries once each into a cache outside the clone, in
# folders keyed by everything that shapes them, which later clones reuse; Vakto and its tests go
# to build-windows/. Leaves build-windows/dist/vakto/ (cmake --install: it runs as it is, from any
# folder), the same as a ZIP (cpack -G ZIP) and the installer.
# Run as root (it installs what is missing). VAKTO_WINDOWS_CACHE moves the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CACHE_BASE=${VAKTO_WINDOWS_CACHE:-/var/cache/vakto-windows}
# The one-time Qt build may use more jobs than the project's own.
QT_JOBS=${VAKTO_QT_JOBS:-10}
JOBS=${VAKTO_JOBS:-8}
# The libraries' build (stamps, logs and the toolchain file it writes); their folders are in the
# cache.
DEPS_BUILD=build-windows-deps

source scripts/deps.sh

log() { printf '[windows.sh] %s\n' "$*"; }

windows_install_deps() {
    # The Linux build's packages too: the host tools of Debian's Qt (moc, rcc, uic) and the
    # tests' servers.
    vakto_install_deps g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
        binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 ninja-build xz-utils \
        qt6-base-dev-tools \
        nsis librsvg2-bin xvfb xdotool
}

# A deb-src entry with the URIs, suites and components of the machine's own deb entries of this
# release, so that apt-get source finds Debian's source packages. Nothing is written when the
# sources already hold such an entry.
SOURCES_FILE=/etc/apt/sources.list.d/vakto-deb-src.sources
windows_add_deb_src() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx 'Sources'; then
        return 0
    fi
    [ "$(id -u)" -eq 0 ] || { echo "Adding a deb-src entry needs root: run this script as root." >&2; exit 1; }
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local entries
    entries=$(
        {
            # deb822 files
            for f in /etc/apt/sources.list.d/*.sources; do
                [ -f "$f" ] && [ "$f" != "$SOURCES_FILE" ] && { cat "$f"; echo; }
            done
        } | awk -v codename="$codename" '
            function flush() {
                if (types ~ /(^|[ \t])deb([ \t]|$)/ && uris != "" && suites ~ codename && enabled != "no") {
                    print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
                    print "Components: " comps
                    if (signed != "") print "Signed-By: " signed
                    print ""
                }
                types = uris = suites = comps = signed = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            { key = tolower($1); sub(/^[^:]*:[ \t]*/, "") }
            key == "types:" { types = $0 } key == "uris:" { uris = $0 }
            key == "suites:" { suites = $0 } key == "components:" { comps = $0 }
            key == "signed-by:" { signed = $0 } key == "enabled:" { enabled = tolower($0) }
            END { flush() }'
        # one-line files
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            awk -v codename="$codename" '
                $1 == "deb" {
                    i = 2; opts = ""
                    if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                    if ($(i+1) !~ codename) next
                    comps = ""; for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
                    print "Types: deb-src"; print "URIs: " $i; print "Suites: " $(i+1)
                    print "Components: " comps; print ""
                }' "$f"
        done
    )
    if [ -z "$entries" ]; then
        echo "No deb entry of this release ($codename) found in the apt sources to copy." >&2
        exit 1
    fi
    log "Adding deb-src entries to $SOURCES_FILE"
    printf '%s\n' "$entries" > "$SOURCES_FILE"
    apt-get update -qq -o DPkg::Lock::Timeout=600
}

# Version of a source package as apt knows it (the candidate).
source_version() {
    apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# The SHA-256 sum that a source package's .dsc gives for one of its files.
dsc_sha256() {
    awk -v name="$2" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                      on && $3 == name { print $1 }' "$1"
}

# Downloads a Debian source package (once) and prints its upstream tarball and that tarball's
# SHA-256 sum from the package's .dsc.
fetch_source() {
    local pkg=$1 ver=$2
    local dir=$CACHE_BASE/src/${pkg}_${ver}/dl
    local dsc=$dir/${pkg}_${ver#*:}.dsc tarball sum
    tarball=$(ls "$dir"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)
    if [ -z "$tarball" ] || [ ! -f "$dsc" ] ||
       [ "$(dsc_sha256 "$dsc" "$(basename "$tarball")")" != "$(sha256sum "$tarball" | cut -d' ' -f1)" ]; then
        mkdir -p "$dir"
        ( cd "$dir" && apt-get source --download-only -qq "$pkg=$ver" >&2 )
        tarball=$(ls "$dir"/*.orig.tar.* | grep -v '\.asc$' | head -1)
    fi
    sum=$(dsc_sha256 "$dsc" "$(basename "$tarball")")
    [ -n "$sum" ] || { echo "$dsc names no SHA-256 sum of $(basename "$tarball")." >&2; exit 1; }
    echo "$tarball $sum"
}

# OpenSSL, Qt, qtkeychain and GoogleTest for Windows, each in its folder of the cache: built
# when it is not there yet. One clone at a time builds into the cache.
windows_build_deps() {
    local qtver kcver sslver
    qtver=$(source_version qt6-base)
    sslver=$(source_version openssl)
    kcver=$(source_version qtkeychain)
    [ -n "$qtver" ] && [ -n "$kcver" ] && [ -n "$sslver" ] ||
        { echo "apt knows no qt6-base, qtkeychain or openssl source." >&2; exit 1; }
    mkdir -p "$CACHE_BASE"
    local definitions=(-DVAKTO_WINDOWS_CACHE="$CACHE_BASE" -DVAKTO_QT_JOBS="$QT_JOBS" -DVAKTO_JOBS="$JOBS")
    local name pkg ver source tarball sum
    for name in OPENSSL:openssl:$sslver QTBASE:qt6-base:$qtver QTKEYCHAIN:qtkeychain:$kcver; do
        IFS=: read -r name pkg ver <<<"$name"
        source=$(fetch_source "$pkg" "$ver")
        read -r tarball sum <<<"$source"
        definitions+=(-DVAKTO_${name}_SOURCE="$tarball" -DVAKTO_${name}_SHA256="$sum"
                      -DVAKTO_${name}_VERSION="$ver")
    done
    local t0=$SECONDS
    (
        flock 9
        cmake -S cmake/windows-deps -B "$DEPS_BUILD" -G Ninja "${definitions[@]}" >/dev/null
        local built= prefix
        while IFS='=' read -r name prefix; do
            [ -f "$prefix/.complete" ] || built=yes
        done <"$DEPS_BUILD/prefixes.txt"
        cmake --build "$DEPS_BUILD"
        if [ -n "$built" ]; then
            log "OpenSSL, Qt, qtkeychain and GoogleTest for Windows built in $((SECONDS - t0)) s"
        fi
    ) 9>"$CACHE_BASE/.windows-deps.lock"
}

# Vakto, its Windows tests and the two benchmarks that run there, into build-windows/.
windows_build_vakto() {
    local t0=$SECONDS
    local toolchain=$ROOT/$DEPS_BUILD/vakto-windows-toolchain.cmake
    local options=(-DCMAKE_BUILD_TYPE=Release -DVAKTO_BUILD_TESTS=ON -DVAKTO_BUILD_BENCH=ON
                   -DVAKTO_WARNINGS_AS_ERRORS=${VAKTO_WARNINGS_AS_ERRORS:-OFF})
    # A build configured with other libraries (an option changed, the cache moved) starts afresh:
    # the toolchain file names their folders.
    local used=build-windows/vakto-windows-toolchain.cmake.used
    if [ -f build-windows/CMakeCache.txt ] && ! cmp -s "$toolchain" "$used"; then
        rm -rf build-windows
    fi
    # Configured when nothing is, or when an option changed.
    local configure= option
    [ -f build-windows/CMakeCache.txt ] || configure=yes
    for option in "${options[@]}"; do
        option=${option#-D}
        grep -qx "${option%%=*}:[A-Z]*=${option#*=}" build-windows/CMakeCache.txt 2>/dev/null || configure=yes
    done
    if [ -n "$configure" ]; then
        cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${options[@]}"
        cp "$toolchain" "$used"
    fi
    cmake --build build-windows --parallel "$JOBS"
    log "Vakto for Windows built in $((SECONDS - t0)) s"
}

# The folder that runs as it is (cmake/WindowsFolder.cmake: the program, the DLLs it loads and the
# plugins Qt loads, checked to be complete), and the same as a ZIP. Both are made again only when
# a file changed.
windows_dist() {
    local dist=build-windows/dist/vakto
    cmake --install build-windows --prefix "$dist" >build-windows/install.log ||
        { cat build-windows/install.log; exit 1; }
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
    local zip=build-windows/vakto-$version-windows-x64.zip
    if [ ! -f "$zip" ] || [ -n "$(find "$dist" -newer "$zip" | head -1)" ]; then
        rm -f "$zip"
        cpack -G ZIP --config build-windows/CPackConfig.cmake -B build-windows >build-windows/cpack.log ||
            { cat build-windows/cpack.log; exit 1; }
        [ -f "$zip" ] || { echo "cpack made no $zip." >&2; exit 1; }
        log "Made $zip"
    fi
}

T_START=$SECONDS
windows_install_deps
windows_add_deb_src
windows_build_deps
[ "${1:-}" = "--deps-only" ] && exit 0
windows_build_vakto
windows_dist
# The installer, build-windows/vakto-VERSION-setup.exe.
bash scripts/windows-installer.sh build-windows
log "Done in $((SECONDS - T_START)) s: build-windows/dist/vakto/ and build-windows/vakto-*-windows-x64.zip"
