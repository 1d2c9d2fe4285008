#!/usr/bin/env bash
# The private apt state of scripts/lib/private-apt.sh (which scripts/cross.sh fetches the ARM
# targets' packages through) given package sources as machines have them: one archive listed
# twice, with and without Signed-By; .list and .sources files; options and disabled entries.
# Each configuration lives in a folder of its own that APT_CONFIG points apt at; each is first
# checked to be one the machine's apt accepts, and then must give the private state, for armel,
# the binary and source package lists of every archive, suite and component it names. Nothing is
# fetched: apt reads the source lists when it lists their index files. The machine's own apt
# configuration is not read or changed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/private-apt.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
failures=0

# The configuration folder of case $1, empty, with APT_CONFIG pointing at it.
new_configuration() {
  etc=$work/$1/etc
  mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d" "$etc/preferences.d"
  printf 'Dir::Etc "%s/";\n' "$etc" >"$work/$1/apt.conf"
  export APT_CONFIG=$work/$1/apt.conf
}

# The package lists an apt-get (given as the arguments) would fetch: for each archive, suite and
# component, "deb" for the armel packages and "deb-src" for the source packages, sorted.
lists_fetched() {
  "$@" indextargets --no-release-info \
    --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(ARCHITECTURE) $(CREATED_BY)' 2>/dev/null |
    awk '($1 == "deb" && $5 == "armel" && $6 == "Packages") || ($1 == "deb-src" && $6 == "Sources") {
      print $1, $2, $3, $4 }' | sort -u
}

# Checks the configuration of case $1 against the lists $2 names, one a line.
check() {
  local name=$1 expected=$2 private=$work/$1/private
  if ! apt-get indextargets --no-release-info >/dev/null 2>&1; then
    echo "FAILED $name: the case is wrong, the machine's apt refuses it too" >&2
    failures=$((failures + 1))
    return
  fi
  private_apt_configure "$private" armel deb-src
  local got
  if ! got=$(set -o pipefail; lists_fetched private_apt "$private"); then
    echo "FAILED $name: the private apt state refuses the sources:" >&2
    private_apt "$private" indextargets --no-release-info 2>&1 >/dev/null | grep -v '^W:' >&2
    failures=$((failures + 1))
    return
  fi
  if [ "$got" != "$(sort <<<"$expected")" ]; then
    echo "FAILED $name: the private apt state would fetch" >&2
    diff <(sort <<<"$expected") <(echo "$got") >&2 || true
    failures=$((failures + 1))
    return
  fi
  # Without source packages the machine's files are taken as they are.
  private_apt_configure "$work/$1/binary" armel
  if ! diff -r <(cd "$etc" && cat sources.list 2>/dev/null; cat sources.list.d/*) \
    <(cd "$work/$1/binary" && cat sources.list sources.list.d/*) >/dev/null; then
    echo "FAILED $name: without deb-src the source lists are not the machine's" >&2
    failures=$((failures + 1))
    return
  fi
  echo "ok     $name"
}

new_configuration twice-with-and-without-signed-by
cat >"$etc/sources.list" <<LIST
deb http://deb.example/debian bookworm main
LIST
cat >"$etc/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $keyring

Types: deb
URIs: http://deb.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: $keyring
SOURCES
check twice-with-and-without-signed-by "\
deb http://deb.example/debian/ bookworm main
deb-src http://deb.example/debian/ bookworm main
deb http://deb.example/debian/ bookworm-updates main
deb-src http://deb.example/debian/ bookworm-updates main
deb http://deb.example/debian-security/ bookworm-security main
deb-src http://deb.example/debian-security/ bookworm-security main"

# The same archive in .list and .sources files of the parts folder with equal Signed-By, one of
# them with deb-src entries of its own; a second archive trusted without a key, listed twice with
# the option; a disabled entry that would conflict; comments, upper and lower case field names.
new_configuration parts-with-options
cat >"$etc/sources.list.d/a.list" <<LIST
# Debian
  deb [signed-by=$keyring] http://deb.example/debian bookworm main contrib
deb-src [signed-by=$keyring] http://deb.example/debian bookworm main
LIST
cat >"$etc/sources.list.d/b.sources" <<SOURCES
Types: deb
URIs: http://deb.example/debian
Suites: bookworm
Components: main
Signed-By: $keyring

Enabled: no
Types: deb
URIs: http://deb.example/debian
Suites: bookworm
Components: main
Signed-By: /nowhere.gpg

# a local mirror
types: deb
uris: http://mirror.example/debian
suites: stable
components: main
trusted: yes
SOURCES
cat >"$etc/sources.list.d/c.list" <<LIST
deb [trusted=yes] http://mirror.example/debian stable main
LIST
check parts-with-options "\
deb http://deb.example/debian/ bookworm main
deb-src http://deb.example/debian/ bookworm main
deb http://deb.example/debian/ bookworm contrib
deb-src http://deb.example/debian/ bookworm contrib
deb http://mirror.example/debian/ stable main
deb-src http://mirror.example/debian/ stable main"

[ "$failures" -eq 0 ] || { echo "$failures package source case(s) failed" >&2; exit 1; }
