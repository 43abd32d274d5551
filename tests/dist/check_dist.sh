#!/usr/bin/env bash
# Checks the program as installed and as a Debian package, from a configured and built tree.
#   check_dist.sh install BUILD_DIR   cmake --install into a temporary prefix: every file where it
#                                     belongs, the desktop entry and the AppStream metadata valid
#   check_dist.sh package BUILD_DIR   cpack -G DEB: the package's fields, dependencies and files
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (package $2; scripts/deps.sh installs it)"; }

appstream_id=$(sed -n 's/^VAKTO_APPSTREAM_ID:STRING=//p' "$build/CMakeCache.txt")
[ -n "$appstream_id" ] || fail "VAKTO_APPSTREAM_ID not found in $build/CMakeCache.txt"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The files a desktop program installs, relative to the prefix.
files=(
    bin/vakto
    share/applications/vakto.desktop
    share/icons/hicolor/scalable/apps/vakto.svg
    "share/metainfo/$appstream_id.metainfo.xml"
    share/doc/vakto/user-guide.md
)

case "$mode" in
install)
    need desktop-file-validate desktop-file-utils
    need appstreamcli appstream
    prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
    for f in "${files[@]}"; do
        [ -f "$prefix/$f" ] || fail "$f is not installed"
    done
    [ -x "$prefix/bin/vakto" ] || fail "bin/vakto is not executable"
    # Nothing else: no test programs, benchmarks or libraries.
    extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${files[@]}") || true)
    [ -z "$extra" ] || fail "unexpected files installed: $extra"

    desktop-file-validate "$prefix/share/applications/vakto.desktop" || fail "desktop-file-validate"
    grep -qx 'Categories=Network;HamRadio;' "$prefix/share/applications/vakto.desktop" || fail "categories"
    grep -qx 'Icon=vakto' "$prefix/share/applications/vakto.desktop" || fail "icon name"
    grep -qx 'Exec=vakto --in-data-folder' "$prefix/share/applications/vakto.desktop" || fail "Exec line"
    appstreamcli validate --no-net "$prefix/share/metainfo/$appstream_id.metainfo.xml" || fail "appstreamcli validate"
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$appstream_id.metainfo.xml" || fail "release version"
    /usr/bin/python3 - "$prefix/share/icons/hicolor/scalable/apps/vakto.svg" <<'PY' || fail "the icon is not a well-formed SVG"
import sys, xml.dom.minidom
root = xml.dom.minidom.parse(sys.argv[1]).documentElement
assert root.tagName == "svg" and root.getAttribute("xmlns") == "http://www.w3.org/2000/svg"
assert root.getAttribute("viewBox") == "0 0 128 128"
PY
    out=$("$prefix/bin/vakto" --version) || fail "the installed program does not run"
    [ "$out" = "Vakto $version" ] || fail "--version printed '$out'"
    echo "install: all files in place, desktop entry and metadata valid"
    ;;
package)
    need cpack cmake
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
    debs=("$work"/out/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
    deb=${debs[0]}
    info=$(dpkg-deb --info "$deb")
    echo "$info"
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = vakto ] || fail "Package"
    [ "$(field Version)" = "$version" ] || fail "Version"
    [ "$(field Section)" = hamradio ] || fail "Section"
    depends=$(field Depends)
    for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6keychain1 qt6-qpa-plugins; do
        grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
    done
    grep -q 'libsecret-1-0' <<<"$(field Recommends)" || fail "Recommends lacks libsecret-1-0"
    contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
    for f in "${files[@]}"; do
        grep -qx "\./usr/$f" <<<"$contents" || fail "the package lacks /usr/$f"
    done
    echo "package: $(basename "$deb") with the Qt 6 dependencies"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
