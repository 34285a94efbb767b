#!/usr/bin/env bash
# Installs and fetches everything the build needs. Idempotent: a second run only checks.
# JUCE and the npm assets are cached outside the clone so a fresh clone reuses them.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
DEPS_DIR="${TD_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tormel-drizzek/deps}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

die() { echo "setup: $*" >&2; exit 1; }

# The Debian archive this machine's apt already uses: the address of its first enabled `deb`
# source for the machine's own release, from a one-line entry (/etc/apt/sources.list, *.list) or
# a deb822 stanza (*.sources) in /etc/apt/sources.list.d, so the framework's source package comes
# from whatever mirror the machine is set up with. Prints nothing when there is none.
debian_mirror() {
  local release="" f uri
  release="$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")"
  [ -n "$release" ] || return 0
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources)
        uri="$(awk -v want="$release" '
          function flush(   n, i, s, u) {
            if (!found && types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
              n = split(suites, s, /[ \t]+/)
              for (i = 1; i <= n; i++) {
                if (s[i] != want) continue
                split(uris, u, /[ \t]+/)
                if (u[1] !~ /^cdrom:/) { print u[1]; found = 1 }
                break
              }
            }
            types = uris = suites = enabled = ""
          }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]*#/ { next }
          /:/ {
            key = $0; sub(/:.*/, "", key); gsub(/[ \t]/, "", key); key = tolower(key)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "enabled") enabled = tolower(value)
          }
          END { flush() }' "$f")" ;;
      *)
        uri="$(awk -v want="$release" '
          $1 == "deb" {
            sub(/\[[^]]*\]/, "")
            if ($3 == want && $2 !~ /^cdrom:/) { print $2; exit }
          }' "$f")" ;;
    esac
    if [ -n "$uri" ]; then
      echo "$uri"
      return 0
    fi
  done
}

packages=(cmake make g++ pkg-config dpkg-dev ccache ninja-build libgtest-dev xvfb
          libfreetype-dev libfontconfig-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev
          libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev
          libogg-dev libsndfile1-dev clang libclang-rt-dev llvm lld clang-format)
# npm fetches the fonts and icons; a machine may already carry its own Node.js, which
# Debian's npm package would conflict with, so only ask Debian when there is none.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  command -v apt-get >/dev/null || die "apt-get is needed to install: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -q || die "apt-get update failed; check the network and the apt sources"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}" \
    || die "could not install Debian packages: ${missing[*]}"
fi

# JUCE 8 with its bundled VST3 SDK comes from Debian's source package (in trixie), fetched from
# the machine's own Debian mirror through a private apt configuration, so the machine's own
# sources stay untouched.
JUCE_DIR="$DEPS_DIR/juce-8.0.6"
if [ ! -f "$JUCE_DIR/CMakeLists.txt" ]; then
  mirror="$(debian_mirror)"
  [ -n "$mirror" ] || die "found no Debian archive for this machine's release in /etc/apt/sources.list or /etc/apt/sources.list.d"
  mkdir -p "$DEPS_DIR/apt/lists/partial" "$DEPS_DIR/apt/cache/archives/partial"
  printf 'deb-src %s trixie main\n' "$mirror" > "$DEPS_DIR/apt/sources.list"
  A=(-o "Dir::Etc::sourcelist=$DEPS_DIR/apt/sources.list" -o Dir::Etc::sourceparts=/nonexistent
     -o "Dir::State::Lists=$DEPS_DIR/apt/lists" -o "Dir::Cache=$DEPS_DIR/apt/cache")
  apt-get "${A[@]}" update -q || die "could not read Debian's source index for JUCE"
  rm -rf "$JUCE_DIR.tmp"; mkdir -p "$JUCE_DIR.tmp"
  (cd "$JUCE_DIR.tmp" && apt-get "${A[@]}" source --download-only "juce=$JUCE_VERSION") \
    || die "could not download the juce $JUCE_VERSION source package"
  (cd "$JUCE_DIR.tmp" && dpkg-source -x juce_*.dsc juce-8.0.6) \
    || die "the juce source package did not unpack or failed its checks"
  rm -rf "$JUCE_DIR"; mv "$JUCE_DIR.tmp/juce-8.0.6" "$JUCE_DIR"; rm -rf "$JUCE_DIR.tmp"
fi
# Our own fixes to the framework, applied after Debian's. Each applies once: a copy unpacked by
# an earlier set-up gets the ones it lacks, and one that already has a fix is left alone. A
# patch that neither applies nor is already there means the framework copy is not the expected
# one.
for fix in "$HERE"/scripts/patches/*.patch; do
  [ -e "$fix" ] || continue
  if patch -d "$JUCE_DIR" -p1 -R -s -f --dry-run <"$fix" >/dev/null 2>&1; then
    continue
  fi
  patch -d "$JUCE_DIR" -p1 -N -s -f --dry-run <"$fix" >/dev/null 2>&1 \
    || die "$(basename "$fix") does not apply to $JUCE_DIR; remove that folder and run set-up again"
  patch -d "$JUCE_DIR" -p1 -N -s -f --no-backup-if-mismatch <"$fix" >/dev/null \
    || die "could not apply $(basename "$fix") to $JUCE_DIR"
  echo "setup: applied $(basename "$fix")"
done
echo "setup: JUCE at $JUCE_DIR"

# Fonts and icons come from npm at pinned versions. The icons are recoloured white (the editor
# tints them itself) and renamed to the names the resource table uses.
ASSETS="$DEPS_DIR/assets"
if [ ! -f "$ASSETS/.complete-1" ]; then
  command -v npm >/dev/null || die "npm is needed to fetch the fonts and icons"
  rm -rf "$ASSETS" "$DEPS_DIR/npm"; mkdir -p "$ASSETS/fonts" "$ASSETS/icons" "$ASSETS/licenses" "$DEPS_DIR/npm"
  (cd "$DEPS_DIR/npm" && npm pack --silent @expo-google-fonts/jost@0.4.2 @expo-google-fonts/oxanium@0.4.2 \
      @material-design-icons/svg@0.14.15 >/dev/null) || die "could not fetch the fonts and icons from npm"
  for t in "$DEPS_DIR"/npm/*.tgz; do
    d="$DEPS_DIR/npm/$(basename "$t" .tgz)"; mkdir -p "$d"; tar xzf "$t" -C "$d"
  done
  jost="$DEPS_DIR/npm/expo-google-fonts-jost-0.4.2/package"
  oxa="$DEPS_DIR/npm/expo-google-fonts-oxanium-0.4.2/package"
  mdi="$DEPS_DIR/npm/material-design-icons-svg-0.14.15/package"
  cp "$jost/700Bold/Jost_700Bold.ttf" "$ASSETS/fonts/Jost-Bold.ttf"
  cp "$oxa/400Regular/Oxanium_400Regular.ttf" "$ASSETS/fonts/Oxanium-Regular.ttf"
  cp "$jost/LICENSE_FONT" "$ASSETS/licenses/Jost-OFL.txt"
  cp "$oxa/LICENSE_FONT" "$ASSETS/licenses/Oxanium-OFL.txt"
  cp "$mdi/LICENSE" "$ASSETS/licenses/Material-Icons-Apache-2.0.txt"
  while read -r src dst; do
    sed 's/<svg /<svg fill="#ffffff" /' "$mdi/filled/$src.svg" > "$ASSETS/icons/$dst.svg"
  done <<'LIST'
content_copy content_copy
folder_shared folder_shared
info info
lock lock-closed
lock_open lock-open
music_off music_off
navigate_next next
open_in_new open_in_new
palette palette
piano piano
piano_off piano_off
navigate_before previous
save save
LIST
  touch "$ASSETS/.complete-1"
fi
echo "setup: fonts and icons at $ASSETS"
