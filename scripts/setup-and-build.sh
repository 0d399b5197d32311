#!/usr/bin/env bash
# Installs what a Debian 12 or 13 machine lacks (from Debian's own registry),
# then configures, builds and installs the whole package. Run it as yourself,
# not through sudo: it asks for root through sudo only to install packages
# and to install into a prefix that you cannot write. Before it installs or
# upgrades a package it shows what apt will do and, on a terminal, asks.
#
#   PREFIX    install prefix            (default /opt/zandrel_dds_msgs)
#   BUILD_DIR build tree                (default ./build)
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: every core)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
given_prefix=${PREFIX:-}
PREFIX=${PREFIX:-/opt/zandrel_dds_msgs}
BUILD_DIR=${BUILD_DIR:-$here/build}

. "$here/scripts/not-through-sudo.sh"
refuse_sudo "${given_prefix:+PREFIX=$(printf %q "$given_prefix") }$0" "it asks for root itself where it needs it"

# An install inside the checkout would leave its folders untracked there.
source_tree=$(realpath "$here")
case "$(realpath -m -- "$PREFIX")/" in
  "$source_tree"/*)
    echo "setup-and-build.sh: PREFIX=$PREFIX is inside the source tree $source_tree; choose a folder outside it," \
         "such as PREFIX=\$HOME/.local/zandrel_dds_msgs" >&2
    exit 1 ;;
esac

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The prefix, or the folder that will hold it, decides whether the install
# needs root; told before the build rather than after it.
prefix_writable() {
  local dir=$PREFIX
  while [ ! -e "$dir" ]; do dir=$(dirname "$dir"); done
  [ -w "$dir" ]
}
if ! prefix_writable && [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "setup-and-build.sh: $(id -un) cannot write $PREFIX and there is no sudo; set PREFIX to a folder" \
       "of yours (PREFIX=\$HOME/.local/zandrel_dds_msgs scripts/setup-and-build.sh)" >&2
  exit 1
fi

extra_sources=/etc/apt/sources.list.d/zandrel-extra-suites.sources
extra_pins=/etc/apt/preferences.d/zandrel-extra-suites

# The URI of the machine's own Debian source; the extra suites reuse it.
debian_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {for (i = 2; i <= NF; i++) if ($i !~ /security/) {print $i; exit}}' \
          /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" {i = 2; if ($i ~ /^\[/) while (i < NF && $i !~ /\]$/) i++; if ($i ~ /^\[|\]$/) i++
                            if ($i !~ /security/ && $(i + 1) ~ /^(bookworm|trixie)$/) {print $i; exit}}' \
          /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "setup-and-build.sh: no Debian source found in /etc/apt" >&2; exit 1; }
  echo "$uri"
}

installed_version() { dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | awk '/install ok installed/ {print $4}'; }

needs_install() {
  local pkg=$1 want=${2:-}
  local have; have=$(installed_version "$pkg")
  [ -z "$have" ] && return 0
  [ -n "$want" ] && [[ "$have" != $want ]] && return 0
  return 1
}

# apt as the user, on a copy of the machine's sources, pins and package
# status with package lists of its own: it tells what the machine's suites
# offer and what the installs would change, before anything on the machine
# changes.
preview=""
apt_preview=()
preview_apt() {
  preview=$(mktemp -d)
  trap 'rm -rf "$preview"' EXIT
  mkdir -p "$preview"/{sources.list.d,preferences.d,lists/partial,cache/archives/partial}
  touch "$preview/sources.list"
  if [ -f /etc/apt/sources.list ]; then cp /etc/apt/sources.list "$preview/"; fi
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ] && [ "$f" != "$extra_sources" ]; then cp "$f" "$preview/sources.list.d/"; fi
  done
  for f in /etc/apt/preferences.d/*; do
    if [ -f "$f" ] && [ "$f" != "$extra_pins" ]; then cp "$f" "$preview/preferences.d/"; fi
  done
  cp /var/lib/dpkg/status "$preview/status"
  apt_preview=(-o Dir::Etc::SourceList="$preview/sources.list" -o Dir::Etc::SourceParts="$preview/sources.list.d"
               -o Dir::Etc::PreferencesParts="$preview/preferences.d" -o Dir::State::Lists="$preview/lists"
               -o Dir::State::status="$preview/status"
               -o Dir::Cache="$preview/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get "${apt_preview[@]}" update -qq
}

# The first version of $1 matching the pattern $2 that the sources offer.
offered() {
  local v
  for v in $(apt-cache "${apt_preview[@]}" madison "$1" | awk -F'|' '{gsub(/ /, "", $2); print $2}'); do
    if [[ "$v" == $2 ]]; then echo "$v"; return; fi
  done
}

# The extra suites, with the URI of the machine's Debian source, and their
# pins, low so that nothing else is taken from them by default.
extra_suites() { printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
                        "$(debian_uri)" "$*" /usr/share/keyrings/debian-archive-keyring.gpg; }
extra_pins() { local suite; for suite in "$@"; do printf 'Package: *\nPin: release n=%s\nPin-Priority: 100\n\n' "$suite"; done; }

# A simulation leaves the status as it was, so the next install's would
# start from the machine as it is now: the packages that one installs take
# the place of theirs in the copy of the status before the next is simulated.
advance_status() {  # $1: apt-get's simulation
  local installed=() gone
  mapfile -t installed < <(awk '$1 == "Inst" {v = $0; sub(/^[^(]*\(/, "", v); split(v, f, " "); print $2 "=" f[1]}' <<<"$1")
  gone=$(awk '$1 == "Inst" || $1 == "Remv" {sub(/:.*/, "", $2); print $2}' <<<"$1")
  {
    awk -v gone="$gone" 'BEGIN {RS = ""; ORS = "\n\n"; n = split(gone, g, "\n"); for (i = 1; i <= n; i++) drop[g[i]]}
                         {split($0, line, "\n"); name = line[1]; sub(/^Package: /, "", name)} !(name in drop)' \
        "$preview/status"
    if [ ${#installed[@]} -ne 0 ]; then
      apt-cache "${apt_preview[@]}" show "${installed[@]}" |
        awk 'BEGIN {RS = ""; ORS = "\n\n"}
             {split($0, line, "\n"); if (line[1] in seen) next; seen[line[1]]
              sub(/\n/, "\nStatus: install ok installed\n"); print}'
    fi
  } >"$preview/status.next"
  mv "$preview/status.next" "$preview/status"
}

# Runs an install, or ($1 = preview) shows what apt would change.
apt_install() {
  local how=$1; shift
  if [ "$how" = preview ]; then
    echo "--- apt-get install $*"
    local simulation; simulation=$(apt-get "${apt_preview[@]}" -s install "$@")
    # apt's lists of what it installs new, upgrades, downgrades or removes.
    awk '/^The following / {shown = $0 ~ /NEW|upgraded|DOWNGRADED|REMOVED|held/; if (shown) print; next}
         /^  / {if (shown) print; next}
         {shown = 0}
         / upgraded, .* newly installed/' <<<"$simulation"
    advance_status "$simulation"
  else
    as_root apt-get install -y -q "$@"
  fi
}

# Two installs, as apt-get cannot resolve them in one: "libfastdds-dev/trixie"
# takes from trixie only the direct dependencies, not the C and C++ libraries
# that Fast DDS needs in turn, and "-t trixie" would take every new package
# from trixie. So the packages of the machine's suites (and bullseye's SWIG,
# by version, over a newer one) come first, then Fast DDS with what it needs.
apt_installs() {
  [ ${#own[@]} -eq 0 ] || apt_install "$1" --allow-downgrades "${own[@]}"
  [ ${#trixie[@]} -eq 0 ] || apt_install "$1" -t trixie "${trixie[@]}"
}

install_dependencies() {
  own=() trixie=()
  local p
  for p in cmake g++ make pkg-config python3-dev python3-pytest python3-jinja2 \
           libgtest-dev libbenchmark-dev clang libclang-rt-dev valgrind; do
    if needs_install "$p"; then own+=("$p"); fi
  done
  # Fast DDS 3.1 and Fast CDR 2.2 are Debian 13's, SWIG 4.0.2 is Debian 11's:
  # each from the machine's own suites where they offer it, else from that
  # suite.
  local wanted=("libfastdds-dev 3.1.* trixie" "libfastcdr-dev 2.2.* trixie"
                "swig 4.0.2-1 bullseye" "swig4.0 4.0.2-1 bullseye")
  local missing=0 entry name version suite
  for entry in "${wanted[@]}"; do
    read -r name version suite <<<"$entry"
    if needs_install "$name" "$version"; then missing=1; fi
  done
  if [ ${#own[@]} -eq 0 ] && [ $missing -eq 0 ]; then return; fi

  echo "setup-and-build.sh: reading what the machine's Debian suites offer (nothing is changed yet)"
  preview_apt
  local suites=()
  for entry in "${wanted[@]}"; do
    read -r name version suite <<<"$entry"
    local mine; mine=$(offered "$name" "$version")
    if [ -z "$mine" ] && [[ " ${suites[*]} " != *" $suite "* ]]; then suites+=("$suite"); fi
    if ! needs_install "$name" "$version"; then continue; fi
    if [ -n "$mine" ]; then
      own+=("$name=$mine")
    elif [ "$suite" = trixie ]; then
      trixie+=("$name")
    else
      own+=("$name=$version")
    fi
  done
  if [ ${#suites[@]} -ne 0 ]; then
    extra_suites "${suites[@]}" >"$preview/sources.list.d/zandrel-extra-suites.sources"
    extra_pins "${suites[@]}" >"$preview/preferences.d/zandrel-extra-suites"
    apt-get "${apt_preview[@]}" update -qq
  fi

  echo "setup-and-build.sh: apt will make these changes (simulated; nothing is changed yet):"
  if [ ${#suites[@]} -ne 0 ] && ! cmp -s <(extra_suites "${suites[@]}") "$extra_sources"; then
    echo "--- adds the suites ${suites[*]} of $(debian_uri), pinned at priority 100 ($extra_sources)"
  fi
  apt_installs preview
  if [ -t 0 ]; then
    local answer
    read -r -p "Go on? [y/N] " answer
    case $answer in
      [yY]*) ;;
      *) echo "setup-and-build.sh: nothing was changed" >&2; exit 1 ;;
    esac
  fi

  if [ ${#suites[@]} -ne 0 ]; then
    extra_suites "${suites[@]}" | as_root tee "$extra_sources" >/dev/null
    extra_pins "${suites[@]}" | as_root tee "$extra_pins" >/dev/null
  fi
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  apt_installs run
}

install_dependencies

cmake_args=(-S "$here" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PREFIX")
cmake "${cmake_args[@]}"
cmake --build "$BUILD_DIR" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if prefix_writable; then
  cmake --install "$BUILD_DIR"
else
  as_root cmake --install "$BUILD_DIR"
  # The install writes its list of installed files into the build tree,
  # which stays yours.
  as_root chown "$(id -u):$(id -g)" "$BUILD_DIR/install_manifest.txt"
fi
