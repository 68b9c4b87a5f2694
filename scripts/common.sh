# Shared by the project's scripts: installs what a fresh Debian machine lacks, and builds.
set -euo pipefail

VELDTRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages needed to build and run the viewer (qt6-wayland: Qt's platform plugin with which it
# runs as a native client of a Wayland desktop, which the Debian package depends on too;
# libxcb1-dev: the program compares the window manager's close requests in the X connection).
BUILD_PACKAGES=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
                fonts-dejavu-core qt6-wayland)
# Packages needed by the tests: GoogleTest, a virtual X server with input and screenshots,
# validators of the desktop entry, the AppStream metainfo and the Debian package (lintian),
# clang with libFuzzer for the fuzz targets (libclang-rt-dev is the runtime of the release's own
# clang), the VNC server of the remote screen, Python for the tests that speak to it and read
# the metainfo, python3-xlib for the window manager's requests that a display test sends,
# dbus-daemon for the private session bus each display test starts, and Qt's private headers
# for the window-system interface through which the window tests queue input as a platform
# does; for the Wayland test a headless compositor (weston) and the accessibility bus
# (at-spi2-core) with its Python client (python3-pyatspi), through which that test drives the
# window.
TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool imagemagick x11-utils desktop-file-utils
               appstream lintian clang libclang-rt-dev x11vnc python3 python3-xlib dbus-daemon
               qt6-base-private-dev weston at-spi2-core python3-pyatspi)
# Packages for the kernel's Windows build and its tests: the MinGW-w64 cross compilers for
# 32-bit and 64-bit x86, GoogleTest's sources (built for Windows too), and Wine with its 32-bit
# half, wine32, which is a package of Debian's i386 architecture.
WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine64 wine32:i386)
# Packages for making the Debian package: dpkg-shlibdeps works out its dependencies, and CPack
# finds the binaries with file.
PACKAGE_PACKAGES=(dpkg-dev file)
# Packages for showing the window where no display is reachable.
REMOTE_PACKAGES=(xvfb xauth x11vnc dbus-daemon)

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    # A package of another architecture (name:arch) needs that architecture enabled first.
    local architecture
    for package in "${missing[@]}"; do
        architecture=${package#*:}
        [ "$architecture" = "$package" ] && continue
        if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
            ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
            echo "Enabling Debian's $architecture architecture for $package"
            "${sudo[@]}" dpkg --add-architecture "$architecture"
        fi
    done
    "${sudo[@]}" apt-get update -qq
    # Through sudo the environment is passed on the command line: sudo resets it otherwise.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]: configures (once) and builds the whole project in DIR.
# With VELDTRA_TARGETS set (names separated by spaces), builds only those targets.
build_tree() {
    local dir="$1"
    shift
    cmake -S "$VELDTRA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    local targets=()
    [ -n "${VELDTRA_TARGETS:-}" ] && read -r -a targets <<<"--target $VELDTRA_TARGETS"
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
