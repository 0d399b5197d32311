#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks (as root, from Debian's own
# registry), then configures, builds and installs the whole package. Run it
# as yourself: it asks for root through sudo only to install packages and to
# install into a prefix that you cannot write.
#
#   PREFIX    install prefix            (default /opt/zandrel_dds_msgs)
#   BUILD_DIR build tree                (default ./build)
#   SANITIZE  "address" builds with ASan/UBSan into its own tree
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=${PREFIX:-/opt/zandrel_dds_msgs}
BUILD_DIR=${BUILD_DIR:-$here/build}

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
       "of yours (PREFIX=\$HOME/zandrel scripts/setup-and-build.sh)" >&2
  exit 1
fi

# The URI of the machine's own Debian source; the extra suites reuse it.
debian_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {for (i = 2; i <= NF; i++) if ($i !~ /security/) {print $i; exit}}' \
          /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $2 !~ /security/ && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "no Debian source found in /etc/apt" >&2; exit 1; }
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

install_dependencies() {
  local debian=() trixie=() bullseye=()
  for p in cmake g++ make pkg-config python3-dev python3-pytest python3-jinja2 \
           libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind; do
    needs_install "$p" && debian+=("$p")
  done
  needs_install libfastdds-dev '3.1.*' && trixie+=(libfastdds-dev)
  needs_install libfastcdr-dev '2.2.*' && trixie+=(libfastcdr-dev)
  needs_install swig '4.0.2-1' && bullseye+=(swig=4.0.2-1)
  needs_install swig4.0 '4.0.2-1' && bullseye+=(swig4.0=4.0.2-1)
  if [ ${#debian[@]} -eq 0 ] && [ ${#trixie[@]} -eq 0 ] && [ ${#bullseye[@]} -eq 0 ]; then
    return
  fi

  local uri; uri=$(debian_uri)
  # Fast DDS 3.1 comes from trixie and SWIG 4.0.2 from bullseye; both suites
  # are pinned low so that nothing else is taken from them by default.
  as_root tee /etc/apt/sources.list.d/zandrel-extra-suites.sources >/dev/null <<SOURCES
Types: deb
URIs: $uri
Suites: trixie bullseye
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  as_root tee /etc/apt/preferences.d/zandrel-extra-suites >/dev/null <<'PINS'
Package: *
Pin: release n=trixie
Pin-Priority: 100

Package: *
Pin: release n=bullseye
Pin-Priority: 100
PINS
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  [ ${#debian[@]} -eq 0 ] || as_root apt-get install -y -q "${debian[@]}"
  [ ${#trixie[@]} -eq 0 ] || as_root apt-get install -y -q -t trixie "${trixie[@]}"
  [ ${#bullseye[@]} -eq 0 ] || as_root apt-get install -y -q --allow-downgrades "${bullseye[@]}"
}

install_dependencies

cmake_args=(-S "$here" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PREFIX")
cmake "${cmake_args[@]}"
cmake --build "$BUILD_DIR" -j "$(nproc)"
if prefix_writable; then
  cmake --install "$BUILD_DIR"
else
  as_root cmake --install "$BUILD_DIR"
fi
