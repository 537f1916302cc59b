# Shared by run-fuzzers and run-deep-fuzzing: the targets and the limits every
# run of them uses. Sourced, not run.

fuzzTargets=(ktx bmp mesh loadlist results png)
# Inputs grow no larger than the headers and a few levels or vertices need;
# larger seeds are read cut to this length.
maxLength=16384
# A load list's lines are short and stand alone: 4 KB holds a hundred of them,
# and longer lists only make each input slower to run.
declare -A maxLengths=([loadlist]=4096)

# The length TARGET's inputs are kept to.
#   MaxLengthOf TARGET
MaxLengthOf() {
  echo "${maxLengths[$1]:-$maxLength}"
}
# An input that takes this long is a finding too.
timeoutSeconds=30
# Where the inputs that deep runs grew are kept, minimised, one folder per target.
keptCorpus="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus"

# Sets seedDirs to the folders a run of TARGET reads inputs from and never
# writes to: the seeds made at build time, and the kept corpus when there is one.
#   SetSeedDirs FUZZ_DIR TARGET
SetSeedDirs() {
  seedDirs=("$1/seeds/$2")
  if [ -d "$keptCorpus/$2" ]; then
    seedDirs+=("$keptCorpus/$2")
  fi
}

# Stops with a hint when TARGET's fuzzer or seeds are missing from the fuzz build FUZZ_DIR.
#   RequireFuzzer FUZZ_DIR TARGET
RequireFuzzer() {
  if [ ! -x "$1/$2_fuzzer" ] || [ ! -d "$1/seeds/$2" ]; then
    echo "$2: $1/$2_fuzzer or its seeds $1/seeds/$2 are missing; build with -DGRIDMARK_FUZZ=ON first" >&2
    exit 2
  fi
}

# The inputs a run ran, read from its log; "no" when the run stopped before saying.
#   ExecutedUnits LOG
ExecutedUnits() {
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
  echo "${runs:-no}"
}

# libFuzzer's exit status when a signal stopped it: the run is cut short, but
# found nothing.
interruptedStatus=72

# Prints the end of the log of a run that found something, or says that it was
# stopped before its end.
#   ReportFinding TARGET STATUS LOG
ReportFinding() {
  if [ "$2" -eq "$interruptedStatus" ]; then
    echo "$1: stopped by a signal before its end, with no finding; its corpus is not kept" >&2
    return
  fi
  echo "$1: finding (exit status $2); the end of $3:" >&2
  tail -n 40 "$3" >&2
}
