#!/usr/bin/env bash
# The library search path (RUNPATH or RPATH) of every binary the build made and of every one it
# installs: in the build tree each entry is relative to the binary ($ORIGIN...), in the install
# tree the same and none leads back into the build tree; no entry is empty (the current
# directory). Then both commands run in a directory of decoy libraries that end any program that
# loads them, and the installed command, its own plug-in directory removed, finds no plug-in.
#   check-search-paths.sh CMAKE READELF BUILD_DIR DECOY_DIR
set -euo pipefail
cmake=$1 readelf=$2 build=$3 decoys=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check_tree LABEL DIR...: every ELF file under the DIRs, but the decoys and CMake's own probes.
check_tree() {
  local label=$1 count=0 file paths entry
  shift
  while IFS= read -r -d '' file; do
    case $file in "$decoys"/* | */CMakeFiles/*) continue ;; esac
    head -c 4 "$file" | grep -q $'^\x7fELF' || continue
    count=$((count + 1))
    paths=$("$readelf" -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    # An empty entry anywhere: at either end, or two separators together.
    case ":$paths:" in *::*) fail "$label $file: search path [$paths] has an empty entry" ;; esac
    IFS=: read -r -a entries <<<"$paths"
    for entry in "${entries[@]}"; do
      case $entry in
        '$ORIGIN' | '$ORIGIN/'*) ;;
        *) fail "$label $file: search path entry '$entry' is not relative to the binary" ;;
      esac
    done
  done < <(find "$@" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
  echo "$label: $count binaries checked" >&2
  [ "$count" -gt 0 ] || fail "$label: no binary found under $*"
}

# Where the build puts its binaries: the installed layout (bin, lib), the tests and benchmarks.
build_dirs=()
for dir in bin lib tests bench; do [ -d "$build/$dir" ] && build_dirs+=("$build/$dir"); done
check_tree build "${build_dirs[@]}"
"$cmake" --install "$build" --prefix "$work/prefix" --component runtime >/dev/null
check_tree installed "$work/prefix"

# run LABEL COMMAND ARGS...: runs among the decoys; a decoy loaded ends it with status 86.
run() {
  local label=$1
  shift
  status=0
  (cd "$decoys" && "$@") >"$work/out" 2>"$work/err" || status=$?
  if grep -q "DECOY LIBRARY LOADED" "$work/err"; then fail "$label: loaded a decoy library"; fi
}
for grivane in "$build/bin/grivane" "$work/prefix/bin/grivane"; do
  run "$grivane" "$grivane" plugins
  [ "$status" -eq 0 ] && [ ! -s "$work/err" ] ||
    fail "$grivane plugins among the decoys: exit $status: $(head -c 2000 "$work/err")"
  grep -q '^Tintspread' "$work/out" || fail "$grivane plugins among the decoys: no Tintspread"
  run "$grivane" "$grivane" apply Tintspread --measure degree -o "$work/karate.svg"
  [ "$status" -eq 0 ] || fail "$grivane apply among the decoys: exit $status: $(cat "$work/err")"
done

# The installed command without its plug-in directory: none is found, none from the build tree.
rm -rf "$work/prefix/lib"*/grivane-*/plugins
run installed "$work/prefix/bin/grivane" plugins
[ "$status" -eq 0 ] || fail "installed plugins without a plug-in directory: exit $status"
[ ! -s "$work/out" ] || fail "installed command without its plug-in directory lists: $(cat "$work/out")"
run installed "$work/prefix/bin/grivane" apply Tintspread --measure degree
[ "$status" -eq 2 ] && grep -q 'no plug-in named "Tintspread"; loaded plug-ins: none' "$work/err" ||
  fail "installed apply without a plug-in directory: exit $status: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "search paths: all relative to the binary, no decoy loaded" >&2
