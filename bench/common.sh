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
    cmake --build "$BUILD" -j "$(nproc)" --target gridmark floor_bench alloc_counter slow_swap >/dev/null
  fi
  for file in gridmark bench/floor_bench bench/liballoc_counter.so libslow_swap.so data/cube.ktx; do
    if [ ! -e "$BUILD/$file" ]; then
      echo "$BUILD/$file is missing: build the targets gridmark, floor_bench, alloc_counter and slow_swap" >&2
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

# One run of a command; prints "fps cpu": the frame rate that $1, a function
# reading the command's standard output, finds there, and the CPU seconds
# (user and system, every thread) of the whole run.
MeasureBy() {
  local fpsOf=$1
  shift
  local TIMEFORMAT='%3U %3S' output cpu fps
  output=$(mktemp)
  cpu=$({ time "$@" >"$output" 2>/dev/null; } 2>&1 | awk '{ print $1 + $2 }')
  fps=$("$fpsOf" <"$output") || { rm -f "$output"; return 1; }
  rm -f "$output"
  echo "$fps $cpu"
}

# The frame rate of a run's loop, from its summary, rebuilds included.
# Rebuilds stay in: one waits for the frame in flight, so its own time varies
# with how far that frame got, while the loop's total does not.
SummaryFps() {
  Summary | awk '{ printf "%.4f\n", $1 / $2 }'
}

# One run of a command that prints a summary (gridmark, the floor program).
Measure() {
  MeasureBy SummaryFps "$@"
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
# rounds' ratios, and FIRST_FPS and SECOND_FPS, the medians of the rates.
AlternateRounds() {
  local first=$1 second=$2 firstName=$3 secondName=$4 frames=$5 baseFrames=$6
  local fpsRatios="" cpuRatios="" firstRates="" secondRates="" round a b aFps aCpu bFps bCpu fpsRatio cpuRatio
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
    firstRates+="$aFps"$'\n'
    secondRates+="$bFps"$'\n'
    awk -v r="$round" -v a="$firstName" -v b="$secondName" -v af="$aFps" -v ac="$aCpu" -v bf="$bFps" -v bc="$bCpu" \
      'BEGIN { printf "round %d: %s %.2f FPS %.1f ms CPU/frame, %s %.2f FPS %.1f ms CPU/frame; ", r, a, af, ac * 1000, b, bf, bc * 1000 }'
    echo "FPS ratio $fpsRatio, CPU ratio $cpuRatio"
  done
  FPS_RATIO=$(printf '%s' "$fpsRatios" | Median)
  CPU_RATIO=$(printf '%s' "$cpuRatios" | Median)
  FIRST_FPS=$(printf '%s' "$firstRates" | Median)
  SECOND_FPS=$(printf '%s' "$secondRates" | Median)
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

# Starts Xvfb and headless weston (the pixman renderer), each with one screen
# of $2 (WxH), for the runs that follow: their sockets go into the folder $1,
# which only this user may enter. InWindowServers runs a command as their
# client; StopWindowServers ends them.
StartWindowServers() {
  SERVER_FOLDER=$1
  local size=$2
  SERVER_PIDS=()
  exec 3>"$SERVER_FOLDER/display-number"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  SERVER_PIDS+=($!)
  exec 3>&-
  for _ in $(seq 600); do [ -s "$SERVER_FOLDER/display-number" ] && break; sleep 0.1; done
  X_DISPLAY=":$(cat "$SERVER_FOLDER/display-number")"
  XDG_RUNTIME_DIR=$SERVER_FOLDER weston --backend=headless-backend.so --socket=bench --use-pixman --idle-time=0 \
    --width="${size%x*}" --height="${size#*x}" >"$SERVER_FOLDER/weston.log" 2>&1 &
  SERVER_PIDS+=($!)
  for _ in $(seq 600); do [ -S "$SERVER_FOLDER/bench" ] && break; sleep 0.1; done
}

StopWindowServers() {
  for pid in ${SERVER_PIDS[@]+"${SERVER_PIDS[@]}"}; do kill "$pid" 2>/dev/null || true; done
  SERVER_PIDS=()
}

# A command that may take either server: DISPLAY and WAYLAND_DISPLAY name
# ours, never the caller's desktop.
InWindowServers() {
  env -u DISPLAY -u WAYLAND_DISPLAY DISPLAY="$X_DISPLAY" XDG_RUNTIME_DIR="$SERVER_FOLDER" WAYLAND_DISPLAY=bench "$@"
}

# True when $1 >= $2.
AtLeast() {
  awk -v value="$1" -v target="$2" 'BEGIN { exit !(value >= target) }'
}
