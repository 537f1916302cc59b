# Shared by the scripts in bench/: finds or makes the build, runs gridmark and
# the floor program in the data folder, and reads their summary lines.
# Sourced, not run.

# The build to measure: $GRIDMARK_BUILD when set (a build folder of this tree
# with the benchmarks on), else a Release build in build/bench made here.
PrepareBuild() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ -n "${GRIDMARK_BUILD:-}" ]; then
    BUILD=$(cd "$GRIDMARK_BUILD" && pwd)
  else
    BUILD="$root/build/bench"
    "$root/scripts/install-deps" test
    cmake -S "$root" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DGRIDMARK_TESTS=OFF -DGRIDMARK_BENCH=ON >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" --target gridmark floor_bench alloc_counter >/dev/null
  fi
  for file in gridmark bench/floor_bench bench/liballoc_counter.so data/cube.ktx; do
    if [ ! -e "$BUILD/$file" ]; then
      echo "$BUILD/$file is missing: build the targets gridmark, floor_bench and alloc_counter" >&2
      exit 1
    fi
  done
}

# gridmark in its data folder; the keys to press come on standard input.
RunGridmark() {
  (cd "$BUILD/data" && ../gridmark "$@")
}

RunFloor() {
  (cd "$BUILD/data" && ../bench/floor_bench "$@")
}

# Reads a run's two summary lines, "N frames in S s: F FPS" and
# "Started in X s; K keys took Y s" (the floor says rebuilds), and prints
# "frames seconds startup rebuildSeconds".
Summary() {
  awk '/ frames in / { frames = $1; seconds = $4 }
       /^Started in / { startup = $3; rebuilds = $(NF - 1) }
       END {
         if (frames == "" || startup == "") { exit 1 }
         print frames, seconds, startup, rebuilds
       }'
}

# The median of the numbers on standard input, one a line.
Median() {
  sort -g | awk '{ value[NR] = $1 }
                 END { if (NR % 2) { print value[(NR + 1) / 2] } else { print (value[NR / 2] + value[NR / 2 + 1]) / 2 } }'
}

# One run of a command that prints a summary; prints "fps cpu": the frame
# rate of its loop, rebuilds included, and the CPU seconds (user and system,
# every thread) of the whole run. Rebuilds stay in: one waits for the frame in
# flight, so its own time varies with how far that frame got, while the loop's
# total does not.
Measure() {
  local TIMEFORMAT='%3U %3S' summary cpu
  summary=$(mktemp)
  cpu=$({ time "$@" >"$summary" 2>/dev/null; } 2>&1 | awk '{ print $1 + $2 }')
  Summary <"$summary" | awk -v cpu="$cpu" '{ printf "%.4f %.3f\n", $1 / $2, cpu }'
  rm -f "$summary"
}

# Runs two measurements alternately, $rounds times each, swapping their order
# every round so that a change in the machine's load falls on both alike.
# $1 and $2 are commands that take a frame count last and print a summary,
# $3 and $4 their names, $5 the frame count and $6 a smaller one whose run
# is taken from it to leave the CPU time of the frames alone (start-up,
# rebuilds and shutdown are the same in both).
#
# On a machine shared with other work the frame rate follows the share of
# the processors the run gets; the CPU time per frame follows the work done,
# so it is the steadier of the two. Prints every round and sets FPS_RATIO
# (first rate / second rate) and CPU_RATIO (second's CPU per frame / first's:
# below 1 when the first does more work per frame), each the median of the
# rounds' ratios.
AlternateRounds() {
  local first=$1 second=$2 firstName=$3 secondName=$4 frames=$5 baseFrames=$6
  local fpsRatios="" cpuRatios="" round a b aFps aCpu bFps bCpu fpsRatio cpuRatio
  for ((round = 1; round <= rounds; ++round)); do
    if ((round % 2)); then
      a=$(MeasureFrames "$first" "$frames" "$baseFrames")
      b=$(MeasureFrames "$second" "$frames" "$baseFrames")
    else
      b=$(MeasureFrames "$second" "$frames" "$baseFrames")
      a=$(MeasureFrames "$first" "$frames" "$baseFrames")
    fi
    read -r aFps aCpu <<<"$a"
    read -r bFps bCpu <<<"$b"
    fpsRatio=$(awk -v a="$aFps" -v b="$bFps" 'BEGIN { printf "%.4f", a / b }')
    cpuRatio=$(awk -v a="$aCpu" -v b="$bCpu" 'BEGIN { printf "%.4f", b / a }')
    fpsRatios+="$fpsRatio"$'\n'
    cpuRatios+="$cpuRatio"$'\n'
    awk -v r="$round" -v a="$firstName" -v b="$secondName" -v af="$aFps" -v ac="$aCpu" -v bf="$bFps" -v bc="$bCpu" \
      'BEGIN { printf "round %d: %s %.2f FPS %.1f ms CPU/frame, %s %.2f FPS %.1f ms CPU/frame; ", r, a, af, ac * 1000, b, bf, bc * 1000 }'
    echo "FPS ratio $fpsRatio, CPU ratio $cpuRatio"
  done
  FPS_RATIO=$(printf '%s' "$fpsRatios" | Median)
  CPU_RATIO=$(printf '%s' "$cpuRatios" | Median)
}

# "fps cpuPerFrame" of a command at $2 frames, the CPU time less that of a
# run of $3 frames, per frame in between.
MeasureFrames() {
  local command=$1 frames=$2 baseFrames=$3 full base
  full=$(eval "$command $frames")
  base=$(eval "$command $baseFrames")
  awk -v full="$full" -v base="$base" -v n="$((frames - baseFrames))" 'BEGIN {
    split(full, f, " "); split(base, b, " ")
    printf "%.4f %.5f\n", f[1], (f[2] - b[2]) / n
  }'
}

# True when $1 >= $2.
AtLeast() {
  awk -v value="$1" -v target="$2" 'BEGIN { exit !(value >= target) }'
}
