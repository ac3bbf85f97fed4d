# The Debian packages the project needs, in one place; sourced by scripts/demo,
# scripts/test, scripts/fuzz, scripts/package, scripts/fresh-machine, scripts/bench and .ci/run.
#   ensure_packages WHO SET...   installs what the sets need and is missing

# build: the program and the demo's data files.
EGGSEL_PACKAGES_BUILD=(cmake make g++ libncurses-dev)
# fuzz: clang with libFuzzer (clang 14's runtime, Debian 12's clang), built with
# Ninja; llvm for llvm-symbolizer, which names the functions whose coverage is counted.
EGGSEL_PACKAGES_FUZZ=(clang libclang-rt-14-dev llvm ninja-build)
# test: the unit tests (GoogleTest, and acl's setfacl for the list file's ACLs),
# the end-to-end tests (tmux, python3, and DOSBox and nasm for real DOS
# programs under DOSBox; bubblewrap for the game's sandbox, dosfstools and
# mtools for the disk images a hostile game mounts; an X server of the tests'
# own, Xvfb, with xauth, xhost (x11-xserver-utils), xwininfo (x11-utils) and
# python3-xlib for the windows that read, type and are typed into), and the fuzzers.
EGGSEL_PACKAGES_TEST=(libgtest-dev acl tmux python3 dosbox nasm bubblewrap dosfstools mtools
  xvfb xauth x11-xserver-utils x11-utils python3-xlib "${EGGSEL_PACKAGES_FUZZ[@]}")
# package: dpkg-buildpackage and git; the rest is the source package's
# Build-Depends (debian/control), which ensure_build_depends installs.
EGGSEL_PACKAGES_PACKAGE=(dpkg-dev git)
# bench: Google Benchmark, python3, and strace and GNU time for two of the figures.
EGGSEL_PACKAGES_BENCH=(libbenchmark-dev python3 strace time)
# fresh-machine: the tool that builds the fresh Debian systems of scripts/fresh-machine.
EGGSEL_PACKAGES_FRESH_MACHINE=(mmdebstrap)

# eggsel_packages SET...: the names of the packages of those sets, each once.
eggsel_packages() {
  local set names=()
  for set in "$@"; do
    case "$set" in
      build) names+=("${EGGSEL_PACKAGES_BUILD[@]}") ;;
      fuzz) names+=("${EGGSEL_PACKAGES_BUILD[@]}" "${EGGSEL_PACKAGES_FUZZ[@]}") ;;
      test) names+=("${EGGSEL_PACKAGES_BUILD[@]}" "${EGGSEL_PACKAGES_TEST[@]}") ;;
      package) names+=("${EGGSEL_PACKAGES_PACKAGE[@]}") ;;
      fresh-machine) names+=("${EGGSEL_PACKAGES_FRESH_MACHINE[@]}") ;;
      bench) names+=("${EGGSEL_PACKAGES_BUILD[@]}" "${EGGSEL_PACKAGES_BENCH[@]}") ;;
      *) echo "eggsel_packages: no set '$set'" >&2; return 1 ;;
    esac
  done
  printf '%s\n' "${names[@]}" | awk '!seen[$0]++'
}

# ensure_packages WHO SET...: installs, with apt-get (through sudo when not
# root), the packages of the sets that are not installed, saying first which.
# When that cannot be done it stops the script with one line naming the command.
ensure_packages() {
  local who="$1" name status
  shift
  local wanted missing=()
  wanted=$(eggsel_packages "$@") || exit 1
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "$who: not a Debian system; make sure these are installed: $(echo $wanted)" >&2
    return 0
  fi
  for name in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null) || status=""
    [ "$status" = "install ok installed" ] || missing+=("$name")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0

  as_root_apt "$who" "the Debian packages it needs: ${missing[*]}" "apt-get install -y --no-install-recommends ${missing[*]}" \
    install -y -qq --no-install-recommends "${missing[@]}"
}

# ensure_build_depends WHO SOURCE-DIR: installs the Build-Depends of the source
# package in SOURCE-DIR (apt-get build-dep) when dpkg-checkbuilddeps finds some missing.
ensure_build_depends() {
  local who="$1" dir="$2" unmet
  unmet=$(cd "$dir" && dpkg-checkbuilddeps 2>&1) && return 0
  as_root_apt "$who" "the package's build dependencies: ${unmet##*: }" "apt-get build-dep $dir" build-dep -y -qq "$dir"
}

# as_root_apt WHO WHAT SHOWN ARGUMENT...: says it installs WHAT, then runs
# apt-get update and apt-get ARGUMENT... as root (through sudo when not root).
# When that cannot be done it stops the script with one line naming the
# command (SHOWN) to run by hand.
as_root_apt() {
  local who="$1" what="$2" shown="$3"
  shift 3
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    shown="sudo $shown"
    # sudo asks for a password on the terminal, not on standard input (which may be piped keys).
    if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || { : </dev/tty; } 2>/dev/null; }; then
      sudo=(sudo)
    else
      echo "$who: missing Debian packages; install them first with: $shown" >&2
      exit 1
    fi
  fi
  echo "$who: installing $what"
  local log
  log=$(mktemp)
  if ! "${sudo[@]}" apt-get update -qq </dev/null >"$log" 2>&1 ||
     ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" </dev/null >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    rm -f "$log"
    echo "$who: could not install the packages it needs; install them with: $shown" >&2
    exit 1
  fi
  rm -f "$log"
}
