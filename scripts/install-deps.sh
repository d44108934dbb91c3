#!/usr/bin/env bash
# Installs the Debian packages Ferlune needs that are missing, through sudo when not root.
#   scripts/install-deps.sh build   what building needs
#   scripts/install-deps.sh test    building, plus the services the tests start
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev nlohmann-json3-dev libgtest-dev
    libgmock-dev libbenchmark-dev libevdev-dev libudev-dev libyaml-cpp-dev libx11-dev libxi-dev libxtst-dev
    libxfixes-dev libxrandr-dev libxkbcommon-dev libxkbcommon-x11-dev libpulse-dev libglib2.0-dev)
test_packages=(xvfb openbox x11-utils pulseaudio pulseaudio-utils dbus adwaita-icon-theme
    pipewire pipewire-pulse wireplumber pipewire-bin
    xclip tint2 trayer xdotool xterm
    xfwm4 metacity icewm fluxbox i3-wm
    xserver-xorg-core xserver-xorg-video-dummy
    clang libclang-rt-14-dev clang-format
    sway kwin-wayland weston xwayland libcap2-bin
    valgrind)
# A headless GNOME Shell for the keys posted through mutter, and weston's client that logs the keys it receives.
test_packages+=(gnome-shell weston)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = "test" ]; then
    wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
