#!/usr/bin/env bash
# Builds Vakto for Windows x64 on Debian: MinGW-w64 cross compilers, Qt built from Debian's own
# qt6-base source package, qtkeychain from Debian's source package and GoogleTest from
# /usr/src/googletest. Those three are built once into a cache outside the clone (keyed by their
# versions and options) that later clones reuse; Vakto and its tests go to build-windows/.
# Leaves build-windows/dist/vakto/ (runs as it is, from any folder) and the same as a ZIP.
# Run as root (it installs what is missing). VAKTO_WINDOWS_CACHE moves the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CACHE_BASE=${VAKTO_WINDOWS_CACHE:-/var/cache/vakto-windows}
# The one-time Qt build may use more jobs than the project's own.
QT_JOBS=${VAKTO_QT_JOBS:-10}
JOBS=${VAKTO_JOBS:-8}
TOOLCHAIN_SRC=$ROOT/cmake/mingw-w64-x86_64.cmake

source scripts/deps.sh

log() { printf '[windows.sh] %s\n' "$*"; }

windows_install_deps() {
    # The Linux build's packages too: the host tools of Debian's Qt (moc, rcc, uic) and the
    # tests' servers.
    vakto_install_deps g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
        binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 ninja-build xz-utils zip \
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

# Downloads a Debian source package (once) and prints the folder of its unpacked upstream tarball.
fetch_source() {
    local pkg=$1 ver=$2
    local dir=$CACHE_BASE/src/${pkg}_${ver}
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/dl"
        ( cd "$dir/dl" && apt-get source --download-only -qq "$pkg=$ver" >&2 )
        local tarball
        tarball=$(ls "$dir"/dl/*.orig.tar.* | head -1)
        mkdir -p "$dir/tree"
        tar -xf "$tarball" -C "$dir/tree" --strip-components=1
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}

QT_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
            -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
            -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_schannel=ON
            -DINPUT_openssl=linked -DFEATURE_tabletevent=OFF)

windows_build_deps() {
    local qtver kcver gtver ccver sslver
    qtver=$(source_version qt6-base)
    sslver=$(source_version openssl)
    kcver=$(source_version qtkeychain)
    gtver=$(dpkg-query -W -f='${Version}' libgtest-dev)
    ccver=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
    [ -n "$qtver" ] && [ -n "$kcver" ] && [ -n "$sslver" ] ||
        { echo "apt knows no qt6-base, qtkeychain or openssl source." >&2; exit 1; }
    local key
    key=$( { echo "qt $qtver"; echo "qtkeychain $kcver"; echo "gtest $gtver"; echo "openssl $sslver"; echo "gcc $ccver"
             printf '%s\n' "${QT_OPTIONS[@]}"; cat "$TOOLCHAIN_SRC"; } | sha256sum | cut -c1-16)
    PREFIX=$CACHE_BASE/qt-${qtver//[^A-Za-z0-9.]/_}-$key
    if [ -f "$PREFIX/.complete" ]; then
        log "Reusing Qt for Windows in $PREFIX"
        return 0
    fi
    log "Building OpenSSL $sslver, Qt $qtver, qtkeychain $kcver and GoogleTest $gtver for Windows into $PREFIX"
    local qtsrc kcsrc sslsrc
    qtsrc=$(fetch_source qt6-base "$qtver")
    kcsrc=$(fetch_source qtkeychain "$kcver")
    sslsrc=$(fetch_source openssl "$sslver")
    rm -rf "$PREFIX" "$PREFIX.build"
    mkdir -p "$PREFIX" "$PREFIX.build"
    # The installed qt-cmake keeps the toolchain file's path: it lives in the cache, not the clone.
    cp "$TOOLCHAIN_SRC" "$PREFIX/mingw-w64-x86_64.cmake"
    local t0=$SECONDS
    # OpenSSL for Qt's OpenSSL backend: the data connections resume the control connection's TLS
    # session with it, which servers such as vsftpd (require_ssl_reuse) demand.
    cp -a "$sslsrc" "$PREFIX.build/openssl"
    ( cd "$PREFIX.build/openssl" &&
      ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$PREFIX" --libdir=lib \
          --openssldir="$PREFIX/ssl" shared no-tests &&
      make -j"$QT_JOBS" build_libs && make install_dev ) > "$PREFIX.build/openssl.log" 2>&1 ||
        { tail -30 "$PREFIX.build/openssl.log" >&2; exit 1; }
    log "OpenSSL built in $((SECONDS - t0)) s"
    export VAKTO_WINDOWS_FIND_ROOT=$PREFIX
    cmake -S "$qtsrc" -B "$PREFIX.build/qtbase" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DOPENSSL_ROOT_DIR="$PREFIX" "${QT_OPTIONS[@]}"
    cmake --build "$PREFIX.build/qtbase" --parallel "$QT_JOBS"
    cmake --install "$PREFIX.build/qtbase"
    log "Qt built in $((SECONDS - t0)) s"
    "$PREFIX/bin/qt-cmake" -S "$kcsrc" -B "$PREFIX.build/qtkeychain" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF
    cmake --build "$PREFIX.build/qtkeychain" --parallel "$JOBS"
    cmake --install "$PREFIX.build/qtkeychain"
    "$PREFIX/bin/qt-cmake" -S /usr/src/googletest -B "$PREFIX.build/googletest" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF
    cmake --build "$PREFIX.build/googletest" --parallel "$JOBS"
    cmake --install "$PREFIX.build/googletest"
    rm -rf "$PREFIX.build"
    touch "$PREFIX/.complete"
    log "Qt, qtkeychain and GoogleTest for Windows built in $((SECONDS - t0)) s"
}

# Vakto, its Windows tests and the two benchmarks that run there, into build-windows/.
windows_build_vakto() {
    local t0=$SECONDS
    local options=(-DCMAKE_BUILD_TYPE=Release -DVAKTO_BUILD_TESTS=ON -DVAKTO_BUILD_BENCH=ON
                   -DVAKTO_WARNINGS_AS_ERRORS=${VAKTO_WARNINGS_AS_ERRORS:-OFF})
    # A build configured for another Qt (the cache moved) starts afresh.
    if [ -f build-windows/CMakeCache.txt ] && ! grep -qsF "$PREFIX/" build-windows/CMakeCache.txt; then
        rm -rf build-windows
    fi
    # Configured when nothing is, or when an option changed.
    local configure= option
    [ -f build-windows/CMakeCache.txt ] || configure=yes
    for option in "${options[@]}"; do
        option=${option#-D}
        grep -qx "${option%%=*}:[A-Z]*=${option#*=}" build-windows/CMakeCache.txt 2>/dev/null || configure=yes
    done
    # Qt's OpenSSL backend finds its OpenSSL beside Qt.
    export VAKTO_WINDOWS_FIND_ROOT=$PREFIX
    if [ -n "$configure" ]; then
        "$PREFIX/bin/qt-cmake" -S . -B build-windows -G Ninja "${options[@]}"
    fi
    cmake --build build-windows --parallel "$JOBS"
    log "Vakto for Windows built in $((SECONDS - t0)) s"
}

# The folder that runs as it is: the program, the Qt and compiler DLLs it loads and the plugins
# Qt loads (the window system, the style, the TLS backend). Copied only when changed.
windows_dist() {
    local dist=build-windows/dist/vakto
    mkdir -p "$dist/platforms" "$dist/styles" "$dist/tls"
    local files=(
        "build-windows/vakto.exe:"
        "$PREFIX/bin/Qt6Core.dll:" "$PREFIX/bin/Qt6Gui.dll:" "$PREFIX/bin/Qt6Widgets.dll:"
        "$PREFIX/bin/Qt6Network.dll:"
        "$PREFIX/bin/libqt6keychain.dll:"
        "$PREFIX/plugins/platforms/qwindows.dll:platforms"
        "$PREFIX/plugins/styles/qwindowsvistastyle.dll:styles"
        "$PREFIX/plugins/tls/qopensslbackend.dll:tls"
        "$PREFIX/bin/libssl-3-x64.dll:" "$PREFIX/bin/libcrypto-3-x64.dll:"
        "$PREFIX/plugins/tls/qschannelbackend.dll:tls"
        "$PREFIX/plugins/tls/qcertonlybackend.dll:tls"
    )
    local lib
    for lib in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        files+=("$(x86_64-w64-mingw32-g++-posix -print-file-name="$lib"):")
    done
    # Copied without their symbols (the compiler's DLLs carry them): what a DX-pedition downloads
    # over a satellite link is what runs.
    local entry from to
    for entry in "${files[@]}"; do
        from=${entry%:*}
        to=$dist/${entry##*:}/$(basename "$from")
        [ -f "$from" ] || { echo "Missing for the Windows folder: $from" >&2; exit 1; }
        if [ ! -f "$to" ] || [ "$from" -nt "$to" ]; then
            x86_64-w64-mingw32-strip --strip-unneeded -o "$to.new" "$from"
            touch -r "$from" "$to.new"
            mv -f "$to.new" "$to"
        fi
    done
    # Every DLL the program and its plugins import is either in the folder or Windows' own.
    local missing
    missing=$(windows_missing_dlls "$dist")
    if [ -n "$missing" ]; then
        echo "The Windows folder lacks DLLs its files import: $missing" >&2
        exit 1
    fi
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
    local zip=build-windows/vakto-$version-windows-x64.zip
    if [ ! -f "$zip" ] || [ -n "$(find "$dist" -newer "$zip" -type f | head -1)" ]; then
        rm -f "$zip"
        ( cd build-windows/dist && zip -9 -qr -X "../$(basename "$zip")" vakto )
        log "Made $zip"
    fi
}

# The DLLs imported by the folder's files that neither the folder nor Windows has.
windows_missing_dlls() {
    local dist=$1
    local have
    have=$(find "$dist" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
    find "$dist" -iname '*.exe' -o -iname '*.dll' | while read -r f; do
        x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
    done | tr 'A-Z' 'a-z' | sort -u | while read -r dll; do
        grep -qx "$dll" <<<"$have" && continue
        # Windows' own: its system folder, and the API sets.
        [ -f "/usr/x86_64-w64-mingw32/lib/lib${dll%.dll}.a" ] && continue
        case $dll in api-ms-win-*|ext-ms-win-*|msvcrt.dll|ucrtbase.dll) continue ;; esac
        [ -f "$(wine_system_folder)/$dll" ] && continue
        printf '%s ' "$dll"
    done
}

wine_system_folder() { echo /usr/lib/x86_64-linux-gnu/wine/x86_64-windows; }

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
