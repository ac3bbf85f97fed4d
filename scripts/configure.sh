# Configuring a build folder so that a failed configure does not stick; sourced
# by the scripts that build.
#   configure_build SOURCE BUILD CMAKE-ARGUMENT...
#
# These are developers' builds: warnings are errors in them (EGGSEL_WERROR),
# unless the environment says EGGSEL_WERROR=OFF or an argument says otherwise
# (scripts/package does: a package must build with any compiler Debian has).

# A cache left by a configure that failed (a compiler or library that was
# missing then) or made for another generator or compiler makes the next
# configure fail as well: after a failure the cache is thrown away and the
# configure runs once more from scratch. Its output shows only when that fails too.
configure_build() {
  local source="$1" build="$2"
  shift 2
  set -- "-DEGGSEL_WERROR=${EGGSEL_WERROR:-ON}" "$@"
  local log
  log=$(mktemp)
  if cmake -S "$source" -B "$build" "$@" >"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  if [ -f "$build/CMakeCache.txt" ]; then
    echo "(the configure of $build failed; configuring it afresh)"
    if cmake --fresh -S "$source" -B "$build" "$@" >"$log" 2>&1; then
      rm -f "$log"
      return 0
    fi
  fi
  cat "$log" >&2
  rm -f "$log"
  echo "configuring $build failed" >&2
  return 1
}
