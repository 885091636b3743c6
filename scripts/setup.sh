#!/usr/bin/env bash
# Installs the Debian packages the simulator needs, only those missing.
#   scripts/setup.sh         what building and running needs (python3 among it, for the example
#                            controllers the README starts with)
#   scripts/setup.sh test    that and what the tests need
#   scripts/setup.sh bench   that and what the benchmarks and frame measurements need
#   scripts/setup.sh soak    that and what the soak run needs
#   scripts/setup.sh python  that and what the Python module needs
#   scripts/setup.sh sweep   that and what sweeps need: the coverage plot and GNU parallel
set -euo pipefail

packages=(cmake make g++ pkg-config freeglut3-dev libglew-dev libglu1-mesa-dev
          libturbojpeg0-dev libpng-dev libstb-dev libgl1-mesa-dri xvfb xauth)
packages+=(libyaml-cpp-dev libnetpbm-dev nlohmann-json3-dev python3)
python_module=(pybind11-dev python3-dev python3-numpy)
if [ "${1:-}" = test ]; then
    packages+=(libgtest-dev xdotool x11-utils imagemagick gdb procps)
    packages+=(clang-format)
    # The sweep tool: its coverage plot, and its runs spread by GNU parallel.
    packages+=(gnuplot-nox parallel)
    packages+=("${python_module[@]}" python3-pytest python3-pytest-timeout)
fi
if [ "${1:-}" = bench ]; then
    packages+=(libbenchmark-dev jq imagemagick xdotool time gnuplot-nox)
    packages+=("${python_module[@]}")
fi
if [ "${1:-}" = python ]; then
    packages+=("${python_module[@]}")
fi
if [ "${1:-}" = sweep ]; then
    packages+=(gnuplot-nox parallel)
fi
if [ "${1:-}" = soak ]; then
    packages+=(xdotool)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q >/dev/null
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
