# Installs the Debian packages the build, the tests and the local page server need, when any is
# missing. Sourced by run.sh and test.sh. The keychain library keeps the password in the system
# keyring; the desktop-file, AppStream and dpkg tools check the installed files and the package;
# D-Bus, the GNOME keyring and secret-tool run the keyring test against a real Secret Service;
# Xvfb, openbox and the X utilities show the window on a real window system, with a frame, and
# close it as the operator does (wmctrl, xdotool); rsvg-convert draws the program's icon.
vakto_install_deps() {
    # fonts-dejavu-core: the fonts of a stock Debian desktop, which the window's texts are
    # measured against (the offscreen tests find them through fontconfig).
    # python3-openssl and openssl: the TLS page server of the tests and its certificate; curl:
    # the upload benchmark's reference.
    local wanted=(g++ make cmake qt6-base-dev libgtest-dev python3-pyftpdlib fonts-dejavu-core
                  python3-openssl openssl curl
                  qtkeychain-qt6-dev
                  desktop-file-utils appstream dpkg-dev file
                  dbus gnome-keyring libsecret-1-0 libsecret-tools util-linux
                  xvfb openbox x11-utils wmctrl xdotool librsvg2-bin "$@")
    local missing=()
    local p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: run this script as root (or install them with apt-get)." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq -o DPkg::Lock::Timeout=600
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

vakto_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build build -j"$(nproc)"
}
