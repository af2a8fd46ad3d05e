#!/usr/bin/env bash
# Builds the OneColour plug-in as a user of the framework would, then loads it with grivane.
#   run-consumer.sh installed    CMAKE BUILD_DIR   install BUILD_DIR, build against the install
#   run-consumer.sh subdirectory CMAKE SOURCE_DIR  build SOURCE_DIR as part of the consumer
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 installed|subdirectory CMAKE DIR" >&2
  exit 2
fi
mode=$1
cmake=$2
tree=$(cd "$3" && pwd)
consumer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/OneColour" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "run-consumer ($mode): $*" >&2
  exit 1
}

# Runs a build step, showing its output only when it fails.
quietly() {
  "$@" >"$work/step.log" 2>&1 || {
    cat "$work/step.log" >&2
    fail "failed: $*"
  }
}

# Runs grivane; its standard output is left in $work/out.
grivane_run() {
  "$grivane" "${plugin_dirs[@]}" "$@" >"$work/out" 2>"$work/err" || {
    cat "$work/out" "$work/err" >&2
    fail "failed: grivane $*"
  }
}

expect_output() {
  grep -q -- "$1" "$work/out" || {
    cat "$work/out" >&2
    fail "expected a line matching '$1'"
  }
}

warnings_are_errors=-DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
case $mode in
  installed)
    quietly "$cmake" --install "$tree" --prefix "$work/stage"
    # Built and run from a moved prefix: nothing installed may depend on where it was installed.
    mv "$work/stage" "$work/prefix"
    quietly "$cmake" -S "$consumer_dir" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      "$warnings_are_errors"
    grivane=$work/prefix/bin/grivane
    plugin=$work/build/libonecolour-5.1.0.so
    plugin_dirs=(--plugins "$work/build")
    builtin_dir=$work/prefix/
    ;;
  subdirectory)
    # The whole framework is built again here; unoptimised, that takes half the time.
    quietly "$cmake" -S "$consumer_dir" -B "$work/build" -DGRIVANE_SOURCE_DIR="$tree" \
      -DGRIVANE_WERROR=ON -DCMAKE_BUILD_TYPE=Debug "$warnings_are_errors"
    # Included by another project, the framework adds none of its own tests or benchmarks.
    for own in tests bench; do
      [ ! -e "$work/build/grivane/$own" ] || fail "the including project got the framework's $own"
    done
    # The framework's build lays out the command and its plug-ins as they are installed.
    grivane=$work/build/bin/grivane
    plugin=$work/build/lib/grivane-5.1/plugins/libonecolour-5.1.0.so
    plugin_dirs=()
    builtin_dir=$work/build/lib/grivane-5.1/plugins/
    ;;
  *)
    fail "unknown mode"
    ;;
esac
quietly "$cmake" --build "$work/build" -j "$(nproc)"
[ -f "$plugin" ] || fail "no plug-in at $plugin"

grivane_run plugins
expect_output "^OneColour"$'\t'"Coloring"
expect_output "^Tintspread"$'\t'
grivane_run describe OneColour
expect_output "^library: *$plugin\$"
grivane_run describe Tintspread
expect_output "^library: *$builtin_dir"

printf 'digraph { a -> b; b -> c; c -> a; }\n' >"$work/triangle.dot"
grivane_run apply OneColour "$work/triangle.dot" -o "$work/coloured.dot" --param color=teal
painted=$(grep -c 'viewColor="#008080ff"' "$work/coloured.dot" || true)
[ "$painted" -eq 3 ] || {
  cat "$work/coloured.dot" >&2
  fail "expected the three nodes painted teal, found $painted"
}

if [ "$mode" = installed ]; then
  # The bundled plug-in colours an installed example.
  example=$(find "$work/prefix" -path '*/grivane/examples/karate.graphml')
  [ -n "$example" ] || fail "no example graph installed"
  grivane_run apply Tintspread "$example" --measure degree -o "$work/example.dot"
  grep -q 'viewColor="#' "$work/example.dot" || fail "the example was not coloured"

  # Installed beside the bundled plug-in, it is found without --plugins.
  quietly "$cmake" --install "$work/build" --prefix "$work/prefix"
  plugin_dirs=()
  grivane_run describe OneColour
  expect_output "^library: *$work/prefix/"
fi
