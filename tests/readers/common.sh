# What the tests of the readers share; source it. A test that finds its reader missing skips,
# saying which and how to get it, with the status CTest takes for a skip; in CI (CI set), where
# scripts/install-deps has installed every reader, it fails instead: a reader gone missing must
# not pass unseen.
readerSkipStatus=77

Skip() {
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $* (in CI every reader must be there)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit "$readerSkipStatus"
}

failures=0
Fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Skips unless the file or program is there: RequireReader PATH_OR_NAME WHAT.
RequireReader() {
  if [ ! -x "$1" ] && ! command -v "$1" >/dev/null 2>&1; then
    Skip "$2 is missing: scripts/install-deps readers (as root) brings it"
  fi
}

# Debian's own Python, whose modules the tests use (another python3 may come first on the PATH).
debianPython=/usr/bin/python3

# Skips unless Debian's Python has the module: RequirePythonModule MODULE PACKAGE.
RequirePythonModule() {
  RequireReader "$debianPython" "Debian's python3"
  "$debianPython" -c "import $1" 2>/dev/null ||
    Skip "$debianPython lacks $1 (Debian's $2): scripts/install-deps readers (as root) brings it"
}

# A folder for the test's files, removed when the test ends, readable by anyone (the Phoronix Test
# Suite runs as another user).
MakeWork() {
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'CleanUp' EXIT
}
cleanUps=()
CleanUp() {
  local step
  for step in "${cleanUps[@]}"; do
    eval "$step" || true
  done
  rm -rf "$work"
}

# Waits up to a generous deadline for a command to succeed: WaitFor SECONDS WHAT COMMAND...
WaitFor() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      Fail "waited $seconds s for $what"
      return 1
    fi
    sleep 0.1
  done
}

# The test's verdict, last.
Finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "passed"
}
