#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvastine need, if any are missing,
# and configures and builds. Sourced by run.sh, test.sh, tools/factory-bank/generate.sh and
# tools/factory-bank/contact-sheet.sh, which build with quorvastine_build_release; test.sh configures
# its sanitizer and fuzzer builds with quorvastine_configure.
set -euo pipefail

quorvastine_packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source
    libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libgtest-dev libbenchmark-dev lilv-utils libhwy-dev
    libexpat1-dev
    # lv2_validate and the sord_validate it runs, for the check of the LV2 bundle's description
    lv2-dev sordi
    # The render tool's command line
    libcli11-dev
    clang libclang-rt-14-dev libfuzzer-14-dev
    fonts-dejavu-core
    # Source of resources/Roboto-Medium.ttf, which is compiled into the plug-in (never read at run time)
    fonts-roboto-unhinted
    # A virtual display for the tests that open windows
    xvfb xauth
    # The locale sources from which a test makes a decimal-comma locale with localedef
    locales
)

quorvastine_install_missing() {
    local missing=()
    for p in "${quorvastine_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures a build folder with Ninja: quorvastine_configure DIR [CMAKE_ARGS...]
quorvastine_configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
}

# Installs what is missing, configures DIR as a Release build and builds the targets given (all when
# none are): quorvastine_build_release DIR [TARGET...]
quorvastine_build_release() {
    local dir=$1
    shift
    quorvastine_install_missing
    quorvastine_configure "$dir" -DCMAKE_BUILD_TYPE=Release
    if [ $# -eq 0 ]; then
        cmake --build "$dir" -j2
    else
        cmake --build "$dir" -j2 --target "$@"
    fi
}
