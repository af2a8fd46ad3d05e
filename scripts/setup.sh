# Shared by the scripts: installs the Debian packages the build and the tests need, then
# configures and builds into BUILD_DIR (default: build); the build installs the npm packages
# pinned in package-lock.json itself when node_modules is missing. Sourced, not run.
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
PACKAGES=(cmake g++ make pkg-config qtbase5-dev libgraphviz-dev graphviz libcli11-dev
          libpugixml-dev zlib1g-dev graphviz-doc libabsl-dev robin-map-dev libgtest-dev libgmock-dev libbenchmark-dev
          python3 python3-networkx python3-scipy python3-igraph valgrind clang libclang-rt-14-dev libigraph-dev
          python3-matplotlib python3-colorcet python3-colorspacious python3-colormath
          libcsv-dev libsimdjson-dev nodejs chromium)
# The HTML view's build bundles npm packages and its tests drive Chromium from node. Debian ships
# npm apart from nodejs; a nodejs that carries its own npm must not be given Debian's as well.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

install_missing_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

configure_and_build() {
  cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DGRIVANE_WERROR=ON "$@" >&2
  cmake --build "$BUILD_DIR" -j "$(nproc)" >&2
}
