# shellcheck shell=bash
# Sourced by the scripts that take packages from Debian's archive without installing them
# (scripts/cross.sh, scripts/other-sdl.sh): apt-get on a private state in a folder of the
# caller's, for any architecture, changing neither the machine's packages nor its apt
# configuration.
#
# The private package sources are the machine's own as its apt reads them: the files apt-config
# names (the main list, then the .list and .sources files of the parts folder under their own
# names, so read in the same order), copied once, with a deb-src entry beside each deb one, with
# the same options, where source packages are wanted. Copies in the same order, rather than a
# list of our own, because apt merges the entries that name one archive and suite, and their
# order and options decide whether it accepts them: a Signed-By or Trusted set by an entry read
# after one that leaves it unset is taken, or refused, as the machine's apt takes or refuses it.
# So every configuration the machine's apt accepts (one archive listed twice, .list and .sources
# files, with and without Signed-By) is accepted here too.
#
# APT_CONFIG, which every apt program honours, points all of this at another apt configuration
# (tests/scripts/package_sources_test.sh gives it some).

# private_apt DIR ARGS...: apt-get with ARGS on the private state in DIR. An archive the machine
# lists twice makes apt warn on every call, several times; the machine's own apt-get tells its
# user about such duplicates, so those warnings are left out here.
private_apt() {
  local dir=$1
  shift
  apt-get -q -c "$dir/apt.conf" "$@" 2> >(grep -v '^W: Target .* is configured multiple times in ' >&2)
}

# private_apt_configure DIR ARCH [deb-src]: the private state's folders and configuration in DIR,
# for packages of architecture ARCH, and for source packages too with deb-src. Reads no network.
private_apt_configure() {
  local dir=$1 arch=$2 with_sources=${3:-} list="" parts="" f places
  places=$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d) || return 1
  eval "$places"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)  # the configuration names its folders in full
  rm -rf "$dir/sources.list" "$dir/sources.list.d"
  mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
  touch "$dir/state/status"
  : >"$dir/sources.list"
  if [ -n "$list" ] && [ -f "$list" ]; then
    copy_source_list list "$with_sources" <"$list" >"$dir/sources.list"
  fi
  if [ -n "$parts" ]; then
    for f in "$parts"*.list "$parts"*.sources; do
      [ -f "$f" ] || continue
      copy_source_list "${f##*.}" "$with_sources" <"$f" >"$dir/sources.list.d/${f##*/}"
    done
  fi
  # Later settings win over the machine's, which apt reads first; the machine's proxy and other
  # settings still hold.
  cat >"$dir/apt.conf" <<CONF
Dir::State "$dir/state/";
Dir::State::status "$dir/state/status";
Dir::Cache "$dir/cache/";
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d/";
#clear APT::Architectures;
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Sandbox::User "root";
CONF
}

# private_apt_prepare DIR ARCH [deb-src]: private_apt_configure, then the package lists fetched.
private_apt_prepare() {
  private_apt_configure "$@" && private_apt "$1" update >/dev/null
}

# Copies a source list from standard input to standard output, in one-line (list) or deb822
# (sources) format as $1 says; with $2 deb-src, every deb entry is also given as a deb-src one.
copy_source_list() {
  awk -v format="$1" -v with_sources="$2" '
    with_sources != "deb-src" { print; next }
    format == "list" && /^[ \t]*deb[ \t]/ { print; sub(/deb/, "deb-src"); print; next }
    format == "sources" && tolower($0) ~ /^types:/ && /[: \t]deb([ \t]|$)/ && !/deb-src/ {
      print $0 " deb-src"; next
    }
    { print }'
}
