# What the scripts that make a minimal Debian root with mmdebstrap share (scripts/fresh-root-check,
# tests/package/run-in-board-root): source this file.

# Prints this machine's Debian release (bookworm), or says why there is none and returns 1.
DebianRelease() {
  local release
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$release" ]; then
    echo "/etc/os-release names no VERSION_CODENAME: a Debian root needs a Debian release" >&2
    return 1
  fi
  echo "$release"
}

# Sets aptSources to this machine's apt sources files, as apt reads them; mmdebstrap copies them
# into the root. Returns 1, saying so, when there are none.
FindAptSources() {
  local file
  aptSources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -s "$file" ]; then
      aptSources+=("$file")
    fi
  done
  if [ ${#aptSources[@]} -eq 0 ]; then
    echo "This machine has no apt sources to make a root from" >&2
    return 1
  fi
}
