# shellcheck shell=bash
# Sourced by the scripts that build for or run on an ARM target: the targets' facts, read from
# cmake/toolchains/targets.txt, the one table that the toolchain files read too.

kelvaron_targets_table="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/toolchains/targets.txt"

# The targets' names, one a line.
target_names() {
  awk '!/^#/ && NF { print $1 }' "$kelvaron_targets_table"
}

# Sets triplet, processor, emulator and flags (the rest of the line, possibly empty) for target
# $1; fails, setting nothing, when the table has no such target.
target_facts() {
  local line
  line=$(awk -v target="$1" '!/^#/ && $1 == target' "$kelvaron_targets_table")
  [ -n "$line" ] || return 1
  # shellcheck disable=SC2034 # set for the caller
  read -r _ triplet processor emulator flags <<<"$line"
}
