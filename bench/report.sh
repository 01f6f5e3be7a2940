#!/usr/bin/env bash
# Measures the demo on this machine and rewrites docs/PERFORMANCE.md. Every figure in the report
# comes from this run, printed beside the exact command behind it, and every sentence that depends
# on a figure (a goal met or not, a largest pass, a speed-up) is computed from it:
#   - per effect, the median CPU time of update and of render per frame at 1280x720 (--stats),
#   - frames per second at 640x360 and 1280x720 (from the frame time of the same captures),
#   - start-up time from launch to the first frame, split into the work before the warm-up passes
#     and the warm-up itself (the demo's own start-up line),
#   - peak resident memory (/usr/bin/time -v) and where it went (the demo's memory line),
#   - per effect, the GPU time of every pass at 1280x720 (the passes file of --stats),
#   - bundle binds and draws through the GPU layer against raw OpenGL (bench_gpu),
#   - the landscape's terrain streaming and flock step on the scheduler and on one thread,
#   - the whole demo captured into PNGs and into a video (capture throughput),
#   - the whole demo captured to video at 640x360, 25 frames per second, with llvmpipe rasterising
#     on the drawing thread and with its default threads, and on two cores (taskset -c 0,1),
#   - per effect, a short span at 640x360, 25 fps: every thread's CPU time from /proc and stacks of
#     the drawing thread from gdb, and from them what bounds the effect's frame on llvmpipe,
#   - the goals of the capture work against the same figures measured at an earlier commit
#     (bench/before.txt, written by a BEFORE_TREE run).
# The full run takes more than half an hour of both cores with a software rasteriser; run it on a
# quiet machine.
#
#   bench/report.sh                       # build in build/, measure, write docs/PERFORMANCE.md
#   LP_NUM_THREADS=0 bench/report.sh      # everything but the threads section on the drawing thread
#   BUILD_DIR=build-perf bench/report.sh  # another build directory inside the checkout
#   REPORT_ONLY=1 bench/report.sh         # rewrite the report from the last run's measurements
#   BEFORE_TREE=DIR bench/report.sh       # measure the goals' figures with DIR's build (a checkout of
#                                         # an earlier commit, built in DIR/$BUILD_DIR) and rewrite
#                                         # bench/before.txt; with REPORT_ONLY=1, from its last run
#   QUICK=1 bench/report.sh               # plumbing check of this script, a few minutes: every span
#                                         # and repetition cut short; measurements and report go to
#                                         # BUILD_DIR/perf-report-quick/, docs/ is left alone
#
# The captures run with no display server named (DISPLAY and WAYLAND_DISPLAY unset), so the demo
# renders off screen through EGL wherever the script runs. Every other setting of the rasteriser
# (LP_NUM_THREADS, GALLIUM_*, MESA_*) is taken from the environment and written into the report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}

quick=0
[ -n "${QUICK:-}" ] && quick=1
measure=1
[ -n "${REPORT_ONLY:-}" ] && measure=0
# BEFORE_TREE: another checkout (an earlier commit) whose goal figures are measured with this
# script's commands, in its own build directory, and written into bench/before.txt.
before_tree=${BEFORE_TREE:-}
[ -n "$before_tree" ] && before_tree=$(cd "$before_tree" && pwd)
tree=${before_tree:-$root}

if [ "$measure" = 1 ]; then
  [ -x /usr/bin/time ] || bash scripts/install-deps.sh
  command -v gdb >/dev/null || { echo "report.sh: the profile needs gdb (apt-get install gdb)" >&2; exit 1; }
  [ -f "$tree/$build/CMakeCache.txt" ] || cmake -S "$tree" -B "$tree/$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  if [ -n "$before_tree" ]; then cmake --build "$tree/$build" -j2 --target orvane archive
  else cmake --build "$build" -j2 --target orvane archive bench_landscape bench_gpu; fi
fi

cd "$tree/$build"
# Inside the build directory, so every command below runs as printed.
out=perf-report
report=$root/docs/PERFORMANCE.md
if [ "$quick" = 1 ]; then
  out=perf-report-quick
  report=$PWD/$out/PERFORMANCE.md
fi
if [ "$measure" = 1 ]; then
  rm -rf "$out"
  mkdir -p "$out"
elif [ ! -f "$out/date" ]; then  # written when a run ends
  echo "report.sh: no finished measurements in $build/$out; run without REPORT_ONLY first" >&2
  exit 1
fi

# No display server: the same off-screen path on every machine, and nothing of a desktop's.
unset DISPLAY WAYLAND_DISPLAY

# --- settings ------------------------------------------------------------------------------------
effects=(intro landscape plexus tunnel split credits)
# Demo time at the middle of each effect's span: its captures sample around it.
declare -A middle=([intro]=10 [landscape]=34 [plexus]=64 [tunnel]=92 [split]=118 [credits]=146)
sizes=(640x360 1280x720)
sample_fps=5      # few frames a second: the slowest effects render slowly on llvmpipe
capture_fps=5     # the throughput captures of the whole demo
threads_size=640x360
threads_fps=25    # the threads section: as scripts/play.sh captures the demo
stack_samples=10  # the profile's stacks of the drawing thread per effect
if [ "$quick" = 1 ]; then
  sample_before=0 sample_after=0.5 startup_runs=1 bench_reps=2
  profile_before=0 profile_after=0.4
  bench_time=" --benchmark_min_time=0.01"
  whole_span=" --from 62 --to 63"  # instead of the whole demo: one second of the plexus
  whole_text="demo time 62 s to 63 s (not the whole demo)"
else
  sample_before=2 sample_after=1.9 startup_runs=3 bench_reps=3
  profile_before=1.5 profile_after=2
  bench_time=""
  whole_span=""
  whole_text="the whole demo"
fi

# --- helpers -------------------------------------------------------------------------------------

# Runs a command line as printed in the report (from the build directory). Its output goes to
# $out/last, which the next command replaces, and is kept in $out/log. A command that fails is noted
# in $out/failed and the run goes on: the report names it.
run() {
  local status=0
  echo "+ $1" >>"$out/log"
  eval "$1" >"$out/last" 2>&1 || status=$?
  cat "$out/last" >>"$out/log"
  if [ "$status" != 0 ]; then echo "$status $1" >>"$out/failed"; fi
  return 0
}

# Median, and largest, of the numbers on stdin ("n/a" when there are none).
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "n/a"; exit }
    printf "%.2f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
largest() {  # [format]
  sort -g | tail -n 1 | awk -v f="${1:-%.2f}" '{ printf f "\n", $1 } END { if (NR == 0) print "n/a" }'
}

# awk arithmetic on figures that may be "n/a": prints "n/a" unless every argument is a number.
calc() {  # format expression a [b ...]
  local format=$1 expression=$2
  shift 2
  awk -v f="$format" -v args="$*" "BEGIN {
    n = split(args, x, \" \")
    for (i = 1; i <= n; i++) if (x[i] !~ /^-?[0-9.]+(e[-+]?[0-9]+)?\$/) { print \"n/a\"; exit }
    r = sprintf(f, $expression)
    print (r ~ /inf|nan/ ? \"n/a\" : r) }" 2>/dev/null || echo "n/a"
}

# "met" or "not met" for a figure against an upper limit; "not measured" when there is no figure.
verdict() {  # figure limit
  case "$1 ${2:-}" in
    n/a* | " "* | *" n/a" | *" ") echo "not measured" ;;
    *) awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0 ? "met" : "not met") }' ;;
  esac
}

# Column of a stats file for one effect, leaving out frame 0 (it carries the seek to --from).
column() {  # file effect expression-over-fields
  [ -f "$1" ] || return 0
  awk -F, -v e="$2" "NR > 1 && \$1 > 0 && \$3 == e { print $3 }" "$1"
}

peak_kib() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1" 2>/dev/null || true; }
mib() { awk -v k="${1:-}" 'BEGIN { if (k == "") print "n/a"; else printf "%.0f\n", k / 1024 }'; }

# The six figures of the demo's memory line: peak, GPU buffers, GPU textures, soundtrack,
# libraries, the rest (MiB); nothing when the capture printed none.
memory_fields() {
  [ -f "$1" ] || return 0
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^MiB[:,]?$/) v[++n] = $(i - 1)
         if (n >= 6) print v[1], v[2], v[3], v[4], v[5], v[6] }' "$1"
}

# A field of /usr/bin/time -v's output, and its wall time in seconds.
time_field() { awk -v l="$2" 'index($0, l) { sub(/.*: /, ""); print; exit }' "$1" 2>/dev/null || true; }
wall_seconds() {
  time_field "$1" "Elapsed (wall clock)" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f\n", s } END { if (NR == 0) print "n/a" }'
}
# How a timed command ended: "ok", "exit N" or "killed by signal N".
time_result() {
  local signal status
  signal=$(time_field "$1" "terminated by signal" | awk '{ print $NF }')
  status=$(time_field "$1" "Exit status")
  if [ -n "$signal" ]; then echo "killed by signal $signal"
  elif [ -z "$status" ]; then echo "no result"
  elif [ "$status" = 0 ]; then echo "ok"
  else echo "exit $status"; fi
}

# The demo's last line of a capture: frames and the capture loop's wall time.
loop_frames() { grep -a 'frames written to' "$1" 2>/dev/null | tail -n 1 | awk '{ print $2 }' || true; }
loop_seconds() { grep -a 'frames written to' "$1" 2>/dev/null | tail -n 1 | sed -n 's/.* in \([0-9.]*\) s .*/\1/p' || true; }

# --- the commands --------------------------------------------------------------------------------
sample_from() { calc "%g" 'x[1] - x[2]' "${middle[$1]}" "$sample_before"; }
sample_to() { calc "%g" 'x[1] + x[2]' "${middle[$1]}" "$sample_after"; }

capture_cmd() {  # effect size
  local base="$out/$1-$2"
  echo "/usr/bin/time -v -o $base.time ./orvane --capture $out/frames --size $2 --fps $sample_fps" \
    "--from $(sample_from "$1") --to $(sample_to "$1") --stats $base.csv"
}
startup_cmd="./orvane --capture $out/startup --size 1280x720 --fps $sample_fps --to 0 --stats $out/startup.csv"
# A player's first start: the same, with Mesa's on-disk shader cache in an empty folder of its own.
first_start_cmd() {  # run
  echo "MESA_SHADER_CACHE_DIR=$out/first-cache-$1 ./orvane --capture $out/startup --size 1280x720 --fps $sample_fps --to 0"
}
throughput_cmd() {  # size png|video
  local target="--capture $out/capture-frames"
  [ "$2" = video ] && target="--capture-video $out/capture-$1.mp4"
  echo "./orvane $target --size $1 --fps $capture_fps$whole_span --stats $out/capture-$2-$1.csv > $out/capture-$2-$1.out 2>&1"
}
# Whether the demo cuts a capture into spans rendered by several processes at once (--jobs); an
# earlier commit measured for bench/before.txt may not.
has_jobs() { [ "$(cat "$out/jobs" 2>/dev/null)" = yes ]; }
one_process() { if has_jobs; then echo " --jobs 1"; fi; }
threads_cmd() {  # 0|default
  local setting="LP_NUM_THREADS=0"
  [ "$1" = default ] && setting="env -u LP_NUM_THREADS"
  echo "$setting /usr/bin/time -v -o $out/threads-$1.time ./orvane$(one_process) --capture-video $out/threads-$1.mp4" \
    "--size $threads_size --fps $threads_fps$whole_span > $out/threads-$1.out 2>&1"
}
bench_args="--benchmark_repetitions=$bench_reps --benchmark_report_aggregates_only=true$bench_time --benchmark_out_format=csv"
# Two runs: a CSV report needs the same counters in every row, and the two kinds count different things.
bench_cmds=("./bench/bench_landscape --benchmark_filter=StreamChunks $bench_args --benchmark_out=$out/bench_stream.csv"
            "./bench/bench_landscape --benchmark_filter=FlockStep $bench_args --benchmark_out=$out/bench_flock.csv")
gpu_cmd="./bench/bench_gpu --benchmark_filter=Bundle $bench_args --benchmark_out=$out/bench_gpu.csv"

# --- measuring -----------------------------------------------------------------------------------

# What the run ran on and with, kept beside the measurements so REPORT_ONLY describes that run.
record_run() {
  git -C "$root" rev-parse --short HEAD >"$out/commit"
  git -C "$root" status --porcelain --untracked-files=no | wc -l >"$out/changed"
  grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //' >"$out/cpu"
  nproc >"$out/cores"
  { dpkg-query -W -f '${Version}' libgl1-mesa-dri 2>/dev/null || true; } >"$out/mesa"
  sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' CMakeCache.txt >"$out/build_type"
  sed -n 's/.*FIXED_STEP = \([0-9.]*\)f.*/\1/p' "$root/src/engine/demo_engine.hpp" >"$out/fixed_step"
  echo "${LP_NUM_THREADS-unset}" >"$out/lp_threads"
  environment_lines >"$out/environment"
  if ./orvane --help 2>&1 | grep -q -- '--jobs'; then echo yes; else echo no; fi >"$out/jobs"
  # Each effect's span of the timeline, "name start-s end-s".
  sed -n 's/.*name: *"\([a-z]*\)".*start_time: *\([0-9]*\).*end_time: *\([0-9]*\).*/\1 \2 \3/p' \
    "$root/data/archive/config/demo.gb" | awk '{ printf "%s %g %g\n", $1, $2 / 1000, $3 / 1000 }' >"$out/spans"
}

# The environment every command runs in, as shell lines a reader can paste before the commands.
environment_lines() {
  echo "cd $build"
  echo "unset DISPLAY WAYLAND_DISPLAY"
  if [ -n "${LP_NUM_THREADS+set}" ]; then printf 'export LP_NUM_THREADS=%q\n' "$LP_NUM_THREADS"
  else echo "unset LP_NUM_THREADS"; fi
  local name value
  while IFS='=' read -r name value; do
    printf 'export %s=%q\n' "$name" "$value"
  done < <(env | grep -E '^(GALLIUM_|MESA_|LIBGL_|LP_|SDL_VIDEODRIVER=)' | grep -v '^LP_NUM_THREADS=' | sort)
}

# A span in the middle of every effect, at both sizes; each capture starts the whole demo.
measure_captures() {
  local size e
  for size in "${sizes[@]}"; do
    for e in "${effects[@]}"; do
      run "$(capture_cmd "$e" "$size")"
      { grep 'peak resident memory' "$out/last" | tail -n 1 || true; } >"$out/$e-$size.memory"
      rm -rf "$out/frames"
    done
  done
}

# The demo's start-up line times its start-up sequence and the warm-up passes; the first frame's
# own time comes from the stats file. One line per run: total, frame 0, before the warm-up, warm-up.
measure_startup() {
  local i f0 times before warm
  : >"$out/startup.txt"
  for ((i = 1; i <= startup_runs; i++)); do
    rm -rf "$out/startup"
    run "$startup_cmd"
    f0=$(awk -F, '$1 == "0" { print $6; exit }' "$out/startup.csv" 2>/dev/null || true)
    times=$(grep -o 'start-up [0-9.]* s, warm-up [0-9.]* s' "$out/last" | tail -n 1 | awk '{ print $2, $5 }' || true)
    read -r before warm <<<"${times:-n/a n/a}"
    echo "$(calc "%.2f" 'x[1] + x[2] + x[3] / 1000' "$before" "$warm" "${f0:-n/a}")" \
      "$(calc "%.3f" 'x[1] / 1000' "${f0:-n/a}")" "$before" "$warm" >>"$out/startup.txt"
    rm -rf "$out/startup"
  done
}

# The start-up line of runs with an empty shader cache ("before warm" a line), then one more such
# run whose drawing thread is sampled with gdb throughout (the stops stretch that run; only where
# its stacks are counts).
measure_first_start() {
  local i times
  : >"$out/first-start.txt"
  for ((i = 1; i <= startup_runs; i++)); do
    rm -rf "$out/startup" "$out/first-cache-$i"
    mkdir -p "$out/first-cache-$i"
    run "$(first_start_cmd "$i")"
    times=$(grep -o 'start-up [0-9.]* s, warm-up [0-9.]* s' "$out/last" | tail -n 1 | awk '{ print $2, $5 }' || true)
    echo "${times:-n/a n/a}" >>"$out/first-start.txt"
    rm -rf "$out/startup" "$out/first-cache-$i"
  done
  rm -rf "$out/first-cache-stacks"
  mkdir -p "$out/first-cache-stacks"
  first_start_stacks &
  local sampler=$!
  run "$(first_start_cmd stacks)"
  wait "$sampler" || true
  rm -rf "$out/startup" "$out/first-cache-stacks"
}

first_start_stacks() {
  local pid="" tries=0 i=0 file="$out/first-start.stacks"
  : >"$file"
  until pid=$(demo_pids | head -n 1); [ -n "$pid" ] || [ $((tries += 1)) -gt 600 ]; do sleep 0.05; done
  while [ -n "$pid" ] && [ -d "/proc/$pid/task" ] && [ "$i" -lt 200 ]; do
    i=$((i + 1))
    { echo "SAMPLE $i"; gdb -p "$pid" -batch -ex 'thread 1' -ex bt 2>/dev/null | grep '^#' || true; } >>"$file"
    sleep 0.02
  done
}

measure_throughput() {
  local size kind
  for size in "${sizes[@]}"; do
    for kind in png video; do
      run "$(throughput_cmd "$size" "$kind")"
      rm -rf "$out/capture-frames" "$out/capture-$size.mp4"
    done
  done
}

# The demo processes of this build directory: other checkouts' demos may share the machine, and
# their threads are not this run's.
demo_pids() {
  local pid
  for pid in $(pgrep -x orvane || true); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$PWD/orvane" ]; then echo "$pid"; fi
  done
}

# While a demo runs, each second: every thread of it and of its ffmpeg as "demo|ffmpeg pid tid
# (name) state ... utime stime ..." (/proc's stat lines, tagged with their process), to tell
# afterwards which threads kept the cores busy. The last second of a thread is missed.
sample_threads() {  # file
  local pid child tries=0
  : >"$1"
  until [ -n "$(demo_pids)" ] || [ $((tries += 1)) -gt 300 ]; do sleep 0.1; done
  while [ -n "$(demo_pids)" ]; do
    {
      for pid in $(demo_pids); do
        sed "s/^/demo $pid /" /proc/"$pid"/task/*/stat 2>/dev/null || true
        for child in $(pgrep -x -P "$pid" ffmpeg || true); do
          sed "s/^/ffmpeg $child /" /proc/"$child"/task/*/stat 2>/dev/null || true
        done
      done
    } >>"$1"
    sleep 1
  done
}

measure_threads() {
  local setting sampler
  for setting in 0 default; do
    sample_threads "$out/threads-$setting.samples" &
    sampler=$!
    run "$(threads_cmd "$setting")"
    wait "$sampler" || true
    # The default run's video is the one-process video that the spans' video is compared with.
    if [ "$setting" = 0 ] || ! has_jobs; then rm -f "$out/threads-$setting.mp4"; fi
  done
}

# The whole demo to video at the threads section's size and rate on two of the cores, and where the
# demo cuts a capture into spans rendered at once: on all cores with its default --jobs (the threads
# section's default run is the same capture in one process), on two with the default and with one.
whole_cmd() {  # all|two|two-jobs1
  local pin="" jobs=""
  [[ "$1" == two* ]] && pin="taskset -c 0,1 "
  [ "$1" = two-jobs1 ] && jobs=" --jobs 1"
  echo "env -u LP_NUM_THREADS $pin/usr/bin/time -v -o $out/whole-$1.time ./orvane --capture-video $out/whole-$1.mp4" \
    "--size $threads_size --fps $threads_fps$jobs$whole_span > $out/whole-$1.out 2>&1"
}

# The videos of one process and of the spans at once, compared byte for byte ("same", "differ" or
# "missing") into $out/cmp-all and $out/cmp-two; then removed.
same_video() {  # a b
  if [ ! -s "$1" ] || [ ! -s "$2" ]; then echo missing
  elif cmp -s "$1" "$2"; then echo same
  else echo differ; fi
}
measure_whole() {
  if has_jobs; then
    run "$(whole_cmd all)"
    same_video "$out/whole-all.mp4" "$out/threads-default.mp4" >"$out/cmp-all"
    run "$(whole_cmd two)"
    run "$(whole_cmd two-jobs1)"
    same_video "$out/whole-two.mp4" "$out/whole-two-jobs1.mp4" >"$out/cmp-two"
  else
    run "$(whole_cmd two)"
  fi
  rm -f "$out"/whole-*.mp4 "$out/threads-default.mp4"
}

# --- the profile of each effect ------------------------------------------------------------------
# A short span inside each effect captured at the threads section's size and rate, twice: once
# sampling every thread's CPU time from /proc, once stopping the drawing thread now and then for its
# stack (gdb), so that the stops do not count in the first run's figures.
profile_cmd() {  # effect cpu|stacks
  local base="$out/profile-$1-$2"
  echo "./orvane --capture $out/profile-frames --size $threads_size --fps $threads_fps" \
    "--from $(calc "%g" 'x[1] - x[2]' "${middle[$1]}" "$profile_before")" \
    "--to $(calc "%g" 'x[1] + x[2]' "${middle[$1]}" "$profile_after") --stats $base.csv > $base.out 2>&1"
}

# Waits for this build's demo to write its first frame into a folder and prints its pid; prints
# nothing if no demo starts within 30 s or it ends first.
first_frame() {  # folder
  local pid="" tries=0
  until pid=$(demo_pids | head -n 1); [ -n "$pid" ] || [ $((tries += 1)) -gt 600 ]; do sleep 0.05; done
  while [ -n "$pid" ] && [ -d "/proc/$pid" ]; do
    if [ -n "$(ls -A "$1" 2>/dev/null)" ]; then echo "$pid"; return 0; fi
    sleep 0.05
  done
  return 0
}

# "tid role" for every thread of a demo, from gdb's stacks of them all: the drawing thread, our
# scheduler's workers, the capture's writer and encoders, llvmpipe's rasteriser threads (named
# llvmpipe-N), its shader cache's thread, and its unnamed threads, which run compute shaders.
thread_roles() {  # pid
  awk -v pid="$1" '
    function flush() {
      if (tid == "") return
      if (tid == pid) role = "drawing"
      else if (name ~ /^llvmpipe-/) role = "rasteriser"
      else if (frames ~ /Scheduler::WorkerLoop/) role = "workers"
      else if (frames ~ /OrderedWriter::/) role = "writer"
      else if (name ~ /disk\$/) role = "other"
      else if (frames ~ /swrast_dri/) role = "compute"
      else role = "other"
      print tid, role
      tid = ""
    }
    /^Thread [0-9]+ \(Thread / {
      flush()
      match($0, /LWP [0-9]+/); tid = substr($0, RSTART + 4, RLENGTH - 4)
      name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name)
      frames = ""
      next
    }
    /^#/ { frames = frames "\n" $0 }
    END { flush() }'
}

# From the first frame on, every 0.1 s: "T seconds frames-written" and each thread's stat line.
profile_threads() {  # effect
  local pid file="$out/profile-$1.samples" frames="$out/profile-frames"
  : >"$file"
  : >"$out/profile-$1.roles"
  pid=$(first_frame "$frames")
  [ -n "$pid" ] || return 0
  { gdb -p "$pid" -batch -ex 'thread apply all bt 40' 2>/dev/null || true; } | thread_roles "$pid" >"$out/profile-$1.roles"
  while [ -d "/proc/$pid/task" ]; do
    {
      echo "T $(date +%s.%N) $(ls "$frames" 2>/dev/null | wc -l)"
      sed 's/^/S /' /proc/"$pid"/task/*/stat 2>/dev/null || true
    } >>"$file"
    sleep 0.1
  done
}

# From the first frame on, up to $stack_samples stacks of the drawing thread, each gdb attaching anew.
profile_stacks() {  # effect
  local pid i=0 file="$out/profile-$1.stacks"
  : >"$file"
  pid=$(first_frame "$out/profile-frames")
  [ -n "$pid" ] || return 0
  while [ -d "/proc/$pid/task" ] && [ "$i" -lt "$stack_samples" ]; do
    i=$((i + 1))
    { echo "SAMPLE $i"; gdb -p "$pid" -batch -ex 'thread 1' -ex bt 2>/dev/null | grep '^#' || true; } >>"$file"
    sleep 0.05
  done
}

measure_profile() {
  local e kind sampler
  for e in "${effects[@]}"; do
    for kind in cpu stacks; do
      rm -rf "$out/profile-frames"
      if [ "$kind" = cpu ]; then profile_threads "$e" & else profile_stacks "$e" & fi
      sampler=$!
      run "$(profile_cmd "$e" "$kind")"
      wait "$sampler" || true
    done
  done
  rm -rf "$out/profile-frames"
}

# Before: only what the goals compare, with the same commands (the captures of the memory goal and
# the landscape's frame, the start-up, the whole demo on all cores and on two).
measure_before() {
  local e
  for e in "${effects[@]}"; do run "$(capture_cmd "$e" 1280x720)"; rm -rf "$out/frames"; done
  run "$(capture_cmd landscape 640x360)"
  rm -rf "$out/frames"
  measure_startup
  sample_threads "$out/threads-default.samples" &
  run "$(threads_cmd default)"
  wait $! || true
  rm -f "$out/threads-default.mp4"
  run "$(whole_cmd two)"
  rm -f "$out/whole-two.mp4"
}

if [ -n "$before_tree" ] && [ "$measure" = 1 ]; then
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_before"
  record_run
  git -C "$before_tree" rev-parse --short HEAD >"$out/commit"
  measure_before
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_after"
  date -u '+%Y-%m-%d %H:%M UTC' >"$out/date"
elif [ "$measure" = 1 ]; then
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_before"
  started=$(date +%s)
  record_run
  measure_captures
  measure_startup
  measure_first_start
  for c in "${bench_cmds[@]}"; do run "$c"; done
  run "$gpu_cmd"
  measure_profile
  measure_throughput
  measure_threads
  measure_whole
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_after"
  echo $(($(date +%s) - started)) >"$out/elapsed"
  date -u '+%Y-%m-%d %H:%M UTC' >"$out/date"
fi

# --- figures computed from the measurements ------------------------------------------------------
renderer=$(grep -a -m1 -o 'Using adapter: .*' "$out/log" | sed 's/Using adapter: //' || true)
lp_threads=$(cat "$out/lp_threads")
cores=$(cat "$out/cores")

mapfile -t startups <"$out/startup.txt"
startup_median=$(printf '%s\n' "${startups[@]}" | awk '$1 != "n/a" { print $1 }' | median)
prewarm_median=$(printf '%s\n' "${startups[@]}" | awk '$3 != "n/a" { print $3 }' | median)
warmup_median=$(printf '%s\n' "${startups[@]}" | awk '$4 != "n/a" { print $4 }' | median)

# Memory beyond the GPU objects and the soundtrack (the libraries' pages and the rest), largest of
# the 1280x720 captures, and the part of it that is not the libraries'.
beyond_max=$(for e in "${effects[@]}"; do memory_fields "$out/$e-1280x720.memory" | awk '{ print $5 + $6 }'; done | largest %.0f)
rest_max=$(for e in "${effects[@]}"; do memory_fields "$out/$e-1280x720.memory" | awk '{ print $6 }'; done | largest %.0f)
peak_max=$(for e in "${effects[@]}"; do for s in "${sizes[@]}"; do peak_kib "$out/$e-$s.time"; done; done | largest)

# bench_gpu's medians: "name ns-per-iteration ns-per-draw" (CPU time). A benchmark that counts
# items counts draws; one that counts none draws once an iteration.
gpu_medians() {
  [ -f "$out/bench_gpu.csv" ] || return 0
  awk -F, '
    $1 == "name" { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    {
      name = $1; gsub(/"/, "", name)
      if (name !~ /_median$/) next
      sub(/_median$/, "", name)
      t = $col["cpu_time"]; unit = $col["time_unit"]; gsub(/"/, "", unit)
      if (unit == "us") t *= 1e3; else if (unit == "ms") t *= 1e6; else if (unit == "s") t *= 1e9
      items = ("items_per_second" in col) ? $col["items_per_second"] + 0 : 0
      if (t > 0) printf "%s %.1f %.1f\n", name, t, (items > 0 ? 1e9 / items : t)
    }' "$out/bench_gpu.csv"
}
gpu_ratio() {  # benchmark pair, e.g. BundleSwitch
  gpu_medians | awk -v p="BM_$1_" '$1 == p "Layer" { l = $2 } $1 == p "RawGl" { r = $2 }
    END { if (l > 0 && r > 0) printf "%.2f\n", l / r; else print "n/a" }'
}
switch_ratio=$(gpu_ratio BundleSwitch)
draw_ratio=$(gpu_ratio BundleDraw)

# Capture loop wall time against the sum of its frames' frame_ms: "size kind frames loop sum ratio".
throughput_rows() {
  local size kind frames loop sum
  for size in "${sizes[@]}"; do
    for kind in png video; do
      frames=$(loop_frames "$out/capture-$kind-$size.out")
      loop=$(loop_seconds "$out/capture-$kind-$size.out")
      sum=$(awk -F, 'NR > 1 && !($1 in seen) { seen[$1] = 1; t += $6; n++ } END { if (n) printf "%.1f", t / 1000; else print "n/a" }' \
        "$out/capture-$kind-$size.csv" 2>/dev/null || echo "n/a")
      echo "$size $kind ${frames:-n/a} ${loop:-n/a} $sum $(calc "%.2f" 'x[1] / x[2]' "${loop:-n/a}" "$sum")"
    done
  done
}
mapfile -t throughput <<<"$(throughput_rows)"
throughput_worst=$(printf '%s\n' "${throughput[@]}" | awk '$6 != "n/a" { print $6 }' | largest)

# One effect's passes at 1280x720 from the passes file of --stats: per pass (its place in the
# effect's frame), the median GPU time over the sampled frames, its share of the sum of the medians,
# and what it wrote and drew in the last frame. Frames before `from` (the warm-up at time 0 and the
# frame that carries the seek) are left out. The file is CSV with quoted fields where they hold a
# comma (a compute pass draws "compute, 3 groups"). After the table: "FRAME sum" and the three
# largest passes, "TOP pass ms share<TAB>shader<TAB>draws".
pass_table() {  # passes-file effect from
  [ -f "$1" ] || { echo "| - | no passes file | | | | |"; return 0; }
  awk -v e="$2" -v from="$3" '
    # The fields of one CSV line into f[1..], their number returned.
    function csv(line, f,   n, i, c, q, v) {
      n = 0; v = ""; q = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (q && c == "\"") { if (substr(line, i + 1, 1) == "\"") { v = v c; i++ } else q = 0 }
        else if (q) v = v c
        else if (c == "\"") q = 1
        else if (c == ",") { f[++n] = v; v = "" }
        else v = v c
      }
      f[++n] = v
      return n
    }
    NR == 1 { next }
    {
      split("", f); csv($0, f)
      if (f[2] != e || f[1] + 0 < from + 0.1) next
      i = f[3] + 0
      what[i] = f[4] " | " f[5] " | " f[6]; shader[i] = f[5]; drew[i] = f[6]
      n[i]++; v[i, n[i]] = f[7] + 0
      if (i > last) last = i
    }
    END {
      if (!(0 in n)) { print "| - | no passes were timed | | | | |"; exit }
      total = 0
      for (i = 0; i <= last; i++) {
        c = n[i]
        for (a = 2; a <= c; a++) { x = v[i, a]; b = a - 1; while (b >= 1 && v[i, b] > x) { v[i, b + 1] = v[i, b]; b-- } v[i, b + 1] = x }
        med[i] = c % 2 ? v[i, (c + 1) / 2] : (v[i, c / 2] + v[i, c / 2 + 1]) / 2
        total += med[i]
      }
      for (i = 0; i <= last; i++)
        printf "| %d | %s | %.2f | %.0f %% |\n", i, what[i], med[i], (total > 0 ? 100 * med[i] / total : 0)
      printf "| | **frame** | | | **%.2f** | |\n", total
      printf "FRAME %.2f\n", total
      for (r = 1; r <= 3 && r <= last + 1; r++) {
        top = -1
        for (i = 0; i <= last; i++) if (!(i in taken) && (top < 0 || med[i] > med[top])) top = i
        taken[top] = 1
        printf "TOP %d %.2f %.0f\t%s\t%s\n", top, med[top], (total > 0 ? 100 * med[top] / total : 0), shader[top], drew[top]
      }
    }' "$1"
}
for e in "${effects[@]}"; do
  pass_table "$out/$e-1280x720-passes.csv" "$e" "$(sample_from "$e")" >"$out/$e.passes"
done

# "pass P (ENTRY of SHADER; DRAWS) MS ms, SHARE %" for the largest passes of an effect, joined by "; ".
largest_passes() {
  awk -F'\t' '/^TOP/ { split($1, t, " "); shader = $2
    if (match(shader, / \([^)]*\)$/)) shader = substr(shader, RSTART + 2, RLENGTH - 3) " of " substr(shader, 1, RSTART - 1)
    printf "%spass %s (%s; %s) %s ms, %s %%", (n++ ? "; " : ""), t[2], shader, $3, t[3], t[4] }' "$out/$1.passes"
}
gpu_frame() { awk '/^FRAME/ { print $2 }' "$out/$1.passes"; }

# --- the report ----------------------------------------------------------------------------------

# The run: what it measured, on what, with what.
header() {
  local changed
  changed=$(cat "$out/changed")
  echo "# Performance"
  echo
  if [ "$quick" = 1 ]; then
    echo "**QUICK run: a plumbing check of \`bench/report.sh\`. Every span and repetition was cut short,"
    echo "so the figures below mean nothing; only that every command ran and every table filled.**"
    echo
  fi
  printf 'Measured by `bench/report.sh` on %s at commit %s' "$(cat "$out/date")" "$(cat "$out/commit")"
  if [ "$changed" -gt 0 ]; then printf ' with %s tracked files changed and not committed' "$changed"; fi
  echo ", build directory \`$build\` ($(cat "$out/build_type"))."
  echo "Machine: $(cat "$out/cpu"), $cores cores."
  printf 'Renderer, as the demo logs it: "Using adapter: %s"' "${renderer:-(no adapter line in the log)}"
  if [ -s "$out/mesa" ]; then printf '; Mesa %s (package libgl1-mesa-dri)' "$(cat "$out/mesa")"; fi
  echo "."
  echo "Rasteriser threads for every measurement but those of the section on them: $(threads_setting "$lp_threads")."
  echo "Load average (1, 5, 15 min) before the run: $(cat "$out/load_before"), after: $(cat "$out/load_after")."
  local elapsed
  elapsed=$(cat "$out/elapsed")
  echo "The whole run took $((elapsed / 60)) min $((elapsed % 60)) s."
  failures
}

threads_setting() {  # the value of LP_NUM_THREADS or "unset"
  case "$1" in
    unset) echo "\`LP_NUM_THREADS\` unset, llvmpipe's default of one rasteriser thread per core" ;;
    0) echo "\`LP_NUM_THREADS=0\`, llvmpipe rasterising on the drawing thread" ;;
    *) echo "\`LP_NUM_THREADS=$1\`, llvmpipe with $1 rasteriser threads" ;;
  esac
}

failures() {
  [ -s "$out/failed" ] || return 0
  echo
  echo "**Commands that failed in this run** (exit status, command); the figures they would give are"
  echo "missing or partial:"
  echo
  echo '```sh'
  cat "$out/failed"
  echo '```'
}

environment() {
  echo
  echo "Every command below runs in the build directory, in this environment (the demo finds"
  echo "\`resources.dat\` from there; with no display server named it renders off screen through EGL):"
  echo
  echo '```sh'
  cat "$out/environment"
  echo '```'
  echo
  echo "Frame 0 of every capture with \`--from\` is left out of its figures: it carries the seek. Other"
  echo "work on the machine shares its cores (see the load averages), so every figure is a median"
  echo "where there are several, and ratios measured in the same run compare better than absolute times."
}

goals() {
  echo
  echo "## Goals"
  echo
  echo "| goal | at most | this run | |"
  echo "|---|---:|---:|---|"
  echo "| start-up before the warm-up at 1280x720, s (median) | 1.0 | $prewarm_median | $(verdict "$prewarm_median" 1.0) |"
  echo "| peak memory beyond the GPU objects and the soundtrack, largest 1280x720 capture, MiB | 150 | $beyond_max | $(verdict "$beyond_max" 150) |"
  echo "| capture loop wall time / sum of its frames' frame_ms, worst of the four captures | 1.15 | $throughput_worst | $(verdict "$throughput_worst" 1.15) |"
  echo "| bundle switches, GPU layer / raw OpenGL (BundleSwitch) | 1.2 | $switch_ratio | $(verdict "$switch_ratio" 1.2) |"
  capture_goals
}

# Estimated seconds of a whole-demo capture in each effect: its frames at the threads section's rate
# times its median frame in the profile (same size and rate), "effect seconds", largest first.
effect_shares() {
  local e start end f
  while read -r e start end; do
    f=$(column "$out/profile-$e-cpu.csv" "$e" '$6' | median)
    calc "%.1f" '(x[2] - x[1]) * x[3] * x[4] / 1000' "$start" "$end" "$threads_fps" "$f" | sed "s/^/$e /"
  done <"$out/spans" | awk '$2 != "n/a"' | sort -k2 -g -r
}

# What the profile shows in place of a whole-demo goal that is not met.
whole_not_met() {  # wall
  local shares sum first
  shares=$(effect_shares)
  sum=$(awk '{ t += $2 } END { printf "%.0f", t }' <<<"$shares")
  if [ "$jobs" = yes ]; then
    echo "The capture is cut into spans rendered at once (\`--jobs\`), and still takes $1 s."
  fi
  first=$(head -n 1 <<<"$shares" | awk '{ print $1 }')
  printf 'At the profile'"'"'s median frame times (all cores) the demo'"'"'s frames would take about %s s: ' "$sum"
  awk -v sum="$sum" '{ printf "%s%s %s s (%.0f %%)", (NR > 1 ? ", " : ""), $1, $2, 100 * $2 / sum } END { print ";" }' <<<"$shares"
  [ -n "$first" ] && echo "the $first is $(profile_bound "$first")"
}

capture_goals() {
  local b_all b_two a_all a_two land_limit
  b_all=$(calc "%.2f" 'x[1] / x[2]' "${before[whole_all]:-n/a}" "$whole_length")
  b_two=$(calc "%.2f" 'x[1] / x[2]' "${before[whole_two]:-n/a}" "$whole_length")
  a_all=$(calc "%.2f" 'x[1] / x[2]' "$whole_all" "$whole_length")
  a_two=$(calc "%.2f" 'x[1] / x[2]' "$whole_two" "$whole_length")
  land_limit=$(calc "%.1f" '0.8 * x[1]' "${before[landscape_640]:-n/a}")
  echo
  echo "The capture work's goals, against the figures measured before it at the commit it started from"
  echo "(\`bench/before.txt\`: ${before_where[prewarm]:-not measured}), with the same commands:"
  echo
  echo "| goal | at most | before | this run | |"
  echo "|---|---:|---:|---:|---|"
  echo "| ${whole_text} to video at $threads_size, $threads_fps fps, all $cores cores: wall time / the $whole_length s it lasts | 0.35 | $b_all | $a_all | $(verdict "$a_all" 0.35) |"
  echo "| the same on two cores (\`taskset -c 0,1\`) | 1.1 | $b_two | $a_two | $(verdict "$a_two" 1.1) |"
  echo "| start-up before the warm-up at 1280x720, s (median) | 0.3 | ${before[prewarm]:-n/a} | $prewarm_median | $(verdict "$prewarm_median" 0.3) |"
  echo "| peak resident memory, largest 1280x720 capture, MiB | 500 | ${before[peak_1280]:-n/a} | $peak_1280 | $(verdict "$peak_1280" 500) |"
  echo "| the landscape's frame at 640x360, median ms: 20 % shorter than before | $land_limit | ${before[landscape_640]:-n/a} | $landscape_640 | $(verdict "$landscape_640" "${land_limit}") |"
  echo
  if [ "$jobs" = yes ]; then
    echo "This run's whole-demo captures of the goals ran with the demo's default \`--jobs\` (the section"
    echo "on parallel captures below gives them beside one process); before, the demo had no \`--jobs\`."
  else
    echo "This build's demo has no \`--jobs\` (its \`--help\` does not list it): the span capture is not in,"
    echo "and the whole-demo captures are one process each, as before."
  fi
  echo "Cores busy in the whole-demo captures: all cores $whole_all_busy (before ${before[whole_all_busy]:-n/a}), two cores $whole_two_busy (before ${before[whole_two_busy]:-n/a})."
  echo
  local shown=0
  if [ "$(verdict "$a_all" 0.35)" = "not met" ]; then
    echo "- **All cores, not met** ($whole_all s): $(whole_not_met "$whole_all" | tr '\n' ' ')"; shown=1
  fi
  if [ "$(verdict "$a_two" 1.1)" = "not met" ]; then
    echo "- **Two cores, not met** ($whole_two s, $whole_two_busy cores busy): $(whole_not_met "$whole_two" | tr '\n' ' ')"; shown=1
  fi
  if [ "$(verdict "$prewarm_median" 0.3)" = "not met" ]; then
    echo "- **Start-up, not met**: the runs before the warm-up took $(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $3 }' "$out/startup.txt") s; the profile does not sample the start-up."; shown=1
  fi
  if [ "$(verdict "$peak_1280" 500)" = "not met" ]; then
    echo "- **Peak memory, not met** ($peak_1280 MiB, the $peak_1280_effect capture): its memory line gives $(memory_fields "$out/$peak_1280_effect-1280x720.memory" |
      awk '{ printf "GPU buffers %s MiB, GPU textures %s MiB, soundtrack %s MiB, libraries %s MiB and the rest (the program'"'"'s data and the rasteriser'"'"'s working memory) %s MiB", $2, $3, $4, $5, $6 }')."; shown=1
  fi
  if [ "$(verdict "$landscape_640" "$land_limit")" = "not met" ]; then
    echo "- **Landscape, not met** ($landscape_640 ms against ${before[landscape_640]:-n/a} ms before): in the profile it is $(profile_bound landscape)"; shown=1
  fi
  [ "$shown" = 1 ] && echo
  echo '```sh'
  if [ "$jobs" = yes ]; then whole_cmd all; else threads_cmd default; fi
  whole_cmd two
  echo '```'
  echo
  echo "The start-up, memory and landscape figures come from the commands of the sections below."
}

# This run's figures beside those measured before (bench/before.txt), and the whole-demo capture on
# one rasteriser thread (as the scripts ran it before) beside the default threads.
before_after_section() {
  echo
  echo "## Before and after"
  echo
  echo "Where a figure was measured before on another machine, only the ratios compare, not the times."
  echo
  echo "| figure | before | measured before at | this run |"
  echo "|---|---:|---|---:|"
  local key figure value where setting
  declare -A wall busy
  for setting in 0 default; do
    read -r _ _ wall[$setting] _ _ busy[$setting] _ _ <<<"${thread_row[$setting]}"
  done
  while IFS='|' read -r key figure value where; do
    [[ -z "$key" || "$key" == \#* ]] && continue
    echo "| $figure | $value | $where | ${now[$key]:-n/a} |"
  done <"$root/bench/before.txt"
  echo "| ${whole_text} to video at $threads_size, $threads_fps fps, one rasteriser thread before, the default threads now, wall s | ${wall[0]} | this run, \`LP_NUM_THREADS=0\` | ${wall[default]} |"
  echo "| the same, cores busy | ${busy[0]} | this run, \`LP_NUM_THREADS=0\` | ${busy[default]} |"
}

cpu_section() {
  echo
  echo "## CPU time per frame at 1280x720"
  echo
  echo "\`update_ms\` and \`render_ms\` of the \`--stats\` report: the time the main thread spends in the"
  echo "effect's updates (fixed steps and the frame update) and in its \`Render\`, over the frames"
  echo "captured at $sample_fps per second from $sample_before s before to $sample_after s after the middle of each"
  echo "effect. With the software rasteriser, \`Render\` also waits whenever the GL layer has to wait for"
  echo "the rasteriser (mapping a buffer still being drawn from, reading a target back)."
  echo
  echo "| effect | frames | update, median ms | render, median ms | update + render, median ms | update + render, max ms |"
  echo "|---|---:|---:|---:|---:|---:|"
  local e csv
  for e in "${effects[@]}"; do
    csv="$out/$e-1280x720.csv"
    echo "| $e | $(column "$csv" "$e" '$1' | wc -l) | $(column "$csv" "$e" '$4' | median) |" \
      "$(column "$csv" "$e" '$5' | median) | $(column "$csv" "$e" '$4 + $5' | median) |" \
      "$(column "$csv" "$e" '$4 + $5' | largest) |"
  done
  echo
  echo "Commands (one per effect):"
  echo
  echo '```sh'
  for e in "${effects[@]}"; do capture_cmd "$e" 1280x720; done
  echo '```'
}

fps_section() {
  echo
  echo "## Frames per second"
  echo
  echo "1000 / the median \`frame_ms\` of the same captures: in capture mode a frame's time runs from the"
  echo "start of the tick until the frame's read-back is queued (with llvmpipe, copying the back buffer"
  echo "into the read-back buffer waits for the rasteriser); it leaves out encoding and writing the PNG,"
  echo "done on workers."
  echo
  echo "| effect | 640x360 fps | 640x360 frame, median ms | 1280x720 fps | 1280x720 frame, median ms |"
  echo "|---|---:|---:|---:|---:|"
  local e size f row
  for e in "${effects[@]}"; do
    row="| $e"
    for size in "${sizes[@]}"; do
      f=$(column "$out/$e-$size.csv" "$e" '$6' | median)
      row+=" | $(calc "%.1f" '1000 / x[1]' "$f") | $f"
    done
    echo "$row |"
  done
  echo
  echo "Commands at 640x360 (those at 1280x720 are listed above):"
  echo
  echo '```sh'
  for e in "${effects[@]}"; do capture_cmd "$e" 640x360; done
  echo '```'
}

mapfile -t first_starts < <(cat "$out/first-start.txt" 2>/dev/null || true)
first_prewarm=$(printf '%s\n' "${first_starts[@]}" | awk '$1 != "n/a" { print $1 }' | median)
first_warmup=$(printf '%s\n' "${first_starts[@]}" | awk '$2 != "n/a" { print $2 }' | median)
# The first start's samples of the drawing thread in the warm-up (under DemoEngine::Start), each
# counted as compiling (a frame in LLVM) or not, under the innermost call of the GPU layer:
# "call samples compiling" a line ("-" for no call of the layer), the most samples first.
first_start_calls() {
  awk '
    function flush() {
      if (warm) { n[call]++; if (llvm) c[call]++ }
      warm = 0; llvm = 0; call = ""
    }
    /^SAMPLE/ { flush(); next }
    /libLLVM/ { llvm = 1 }
    /DemoEngine::Start/ { warm = 1 }
    call == "" && match($0, /kelv::gpu::(Device|DeviceContext)::[A-Za-z0-9_]+/) { call = substr($0, RSTART + 11, RLENGTH - 11) }
    END { flush(); for (k in n) printf "%s %d %d\n", (k == "" ? "-" : k), n[k], c[k] + 0 }
  ' "$out/first-start.stacks" 2>/dev/null | sort -k2,2nr
}

startup_section() {
  echo
  echo "## Start-up time"
  echo
  echo "From the start of the start-up sequence to the end of the first frame at 1280x720:"
  echo "**$startup_median s** (median of ${#startups[@]} run$([ "${#startups[@]}" -gt 1 ] && echo s)), of which **$prewarm_median s** before the warm-up and"
  echo "**$warmup_median s** the warm-up passes (the demo's own start-up line, \"orvane: start-up S s,"
  echo "warm-up W s\"), and the rest the first frame (its \`frame_ms\`). Goal for the time before the"
  echo "warm-up: at most 1.0 s; this run: $prewarm_median s, $(verdict "$prewarm_median" 1.0)."
  echo
  echo "*Before the warm-up* is all of the start-up sequence: finding and reading the archive, the"
  echo "settings, the blackboard, the scheduler, the device and every shader, and every effect's"
  echo "\`Init\` with its buffers, textures and simulated warm-up steps, and opening the soundtrack."
  echo "*The warm-up* is the fixed passes that render every effect at time zero before the clock starts,"
  echo "and waiting for the soundtrack's samples if they are not decoded by then. Loading the program and"
  echo "its libraries and reading the command line come before the sequence and are not counted."
  echo "These runs come after the captures above, so Mesa's on-disk shader cache, where it is on, already"
  echo "holds the warm-up's shaders, as on a player's second start."
  echo
  echo "| run | to the first frame s | before the warm-up s | warm-up s | frame 0 s |"
  echo "|---|---:|---:|---:|---:|"
  local i=1 s a b d w
  for s in "${startups[@]}"; do
    read -r a b d w <<<"$s"
    echo "| $i | $a | $d | $w | $b |"
    i=$((i + 1))
  done
  echo
  echo '```sh'
  echo "$startup_cmd"
  echo '```'
  first_start_section
}

first_start_section() {
  local lines warm compiling call n c
  mapfile -t lines < <(first_start_calls)
  warm=0 compiling=0
  for call in "${lines[@]}"; do
    read -r _ n c <<<"$call"
    warm=$((warm + n)) compiling=$((compiling + c))
  done
  echo
  echo "### The first start"
  echo
  echo "With Mesa's on-disk shader cache empty, as on a player's first start (each run its own empty"
  echo "folder): **$first_warmup s** the warm-up passes (median of ${#first_starts[@]}; runs: $(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $2 }' "$out/first-start.txt") s) against"
  echo "$warmup_median s above with the cache full, and $first_prewarm s before the warm-up against $prewarm_median s. The"
  echo "difference is llvmpipe making machine code. Of $warm stacks of the drawing thread during a first"
  echo "start's warm-up, $compiling were inside LLVM, under these calls of the GPU layer:"
  echo
  echo "| innermost call of the GPU layer | samples in the warm-up | of them in LLVM |"
  echo "|---|---:|---:|"
  for call in "${lines[@]}"; do
    read -r name n c <<<"$call"
    if [ "$name" = - ]; then name="none (our own code, or the driver between calls)"; else name="\`$name\`"; fi
    echo "| $name | $n | $c |"
  done
  echo
  echo "So the warm-up's shaders are not compiled on the workers or ahead: llvmpipe makes a shader's"
  echo "machine code for the state of the draw that first uses it with that state (targets, blending,"
  echo "depth, textures, topology), inside that draw, on the thread that draws. Compiling and linking"
  echo "the programs at start-up, the part GL_KHR_parallel_shader_compile would hand to the driver's"
  echo "threads (llvmpipe offers it), only translates them; asking for compiler threads"
  echo "(\`glMaxShaderCompilerThreadsKHR\`) leaves the first warm-up as long. A context of another thread"
  echo "would make its own machine code: llvmpipe keeps it with the context's own shader objects, shared"
  echo "with no other context, so it would reach the drawing thread only through the on-disk cache, and"
  echo "only after that context had drawn every pass of every effect with a copy of the effects'"
  echo "resources of its own. What Mesa's on-disk cache keeps makes every later start the one above."
  echo
  echo '```sh'
  echo "$(first_start_cmd 1)"
  echo '```'
  echo
  echo "The stacks: one more such run, its drawing thread sampled by \`gdb -p PID -batch -ex 'thread 1' -ex bt\`"
  echo "from its start to its end (the stops stretch that run; it is not timed)."
}

memory_section() {
  echo
  echo "## Peak resident memory"
  echo
  echo "\`Maximum resident set size\` of \`/usr/bin/time -v\` for each capture above (the whole demo starts"
  echo "every time: every effect's resources are made at start-up, then the sampled span of one effect"
  echo "plays)."
  echo
  echo "| effect | 640x360 MiB | 1280x720 MiB |"
  echo "|---|---:|---:|"
  local e size row
  for e in "${effects[@]}"; do
    row="| $e"
    for size in "${sizes[@]}"; do row+=" | $(mib "$(peak_kib "$out/$e-$size.time")")"; done
    echo "$row |"
  done
  echo
  echo "Largest: **$(calc "%.0f" 'x[1] / 1024' "$peak_max") MiB**. Commands: those of the captures above."
  echo
  echo "Where it went, from the demo's memory line at the end of each 1280x720 capture (\"orvane: peak"
  echo "resident memory ...\"): the buffers and textures the effects create (llvmpipe keeps them in the"
  echo "process's memory; every mip level counted), the decoded soundtrack, the resident pages of the"
  echo "shared libraries (file-backed), and the rest: the program's own data and the rasteriser's"
  echo "working memory. *Beyond* is the libraries and the rest: what is not the GPU objects or the"
  echo "soundtrack."
  echo
  echo "| effect | peak MiB | GPU buffers MiB | GPU textures MiB | soundtrack MiB | libraries MiB | the rest MiB | beyond MiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  local fields
  for e in "${effects[@]}"; do
    fields=$(memory_fields "$out/$e-1280x720.memory")
    if [ -z "$fields" ]; then echo "| $e | n/a | | | | | | |"; continue; fi
    echo "$fields" | awk -v e="$e" '{ printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", e, $1, $2, $3, $4, $5, $6, $5 + $6 }'
  done
  echo
  echo "Goal for the memory beyond the GPU objects and the soundtrack: at most 150 MiB; this run's"
  echo "largest: $beyond_max MiB ($rest_max MiB of it not the libraries' pages), $(verdict "$beyond_max" 150)."
}

passes_section() {
  echo
  echo "## GPU time per pass at 1280x720"
  echo
  echo "From the passes file of the same captures (\`--stats FILE\` writes \`FILE-passes.csv\`): every"
  echo "draw and dispatch is a pass, timed on the GPU with timestamp queries read back a few frames later."
  echo "Median over the sampled frames; the share is of the sum of the medians. llvmpipe runs a pass's"
  echo "rasterising when the scene is flushed (at a target change, a read-back or a dispatch), and its"
  echo "timestamps mark those flushes, so a pass drawn into the same target as the passes after it"
  echo "can show 0 and the next flush carries its time: read a run of passes into one target as one."
  local e
  for e in "${effects[@]}"; do
    echo
    echo "### $e"
    echo
    echo "| pass | target | shader | draws | GPU ms | share |"
    echo "|---:|---|---|---|---:|---:|"
    grep -v '^TOP\|^FRAME' "$out/$e.passes" || true
    echo
    echo "Largest: $(largest_passes "$e" | grep . || echo "none timed")."
  done
}

gpu_layer_section() {
  echo
  echo "## The GPU layer against raw OpenGL"
  echo
  echo "Two pairs from \`bench_gpu\`, each through the layer and as raw OpenGL calls on the same context,"
  echo "median CPU time per iteration of $bench_reps repetitions, and per draw."
  echo
  echo "- **BundleDraw** binds and draws the same bundle again and again. After the first iteration the"
  echo "  layer finds everything bound and skips it, where the raw side makes every call each time: its"
  echo "  ratio is what skipping saves, not what the layer costs."
  echo "- **BundleSwitch** draws a frame of four passes, each with its own programs, vertex buffer,"
  echo "  texture, sampler, blend, depth and rasteriser state and constants; the raw side calls OpenGL"
  echo "  only for what differs from the pass before, as a careful hand-written renderer does: its ratio"
  echo "  is what the layer costs."
  echo "- **BundleSwitchAfterReset** (the layer only) draws the same four passes after each reset of what"
  echo "  the layer believes OpenGL holds, as the first passes of a frame after a present: every binding,"
  echo "  the targets, the vertex arrays' buffers and the verdicts on the programs are handed over again."
  echo
  echo "Both sides run in one process whose allocator keeps the memory it frees, as the demo's does; with"
  echo "glibc's default thresholds llvmpipe's large per-draw blocks go back to the system and are faulted"
  echo "in again, and the time of a draw then depends on what was freed before it."
  echo
  echo "| benchmark | CPU ns per iteration | CPU ns per draw |"
  echo "|---|---:|---:|"
  gpu_medians | awk '{ printf "| %s | %.0f | %.0f |\n", $1, $2, $3 }'
  echo
  echo "- BundleDraw, layer / raw OpenGL: **$draw_ratio** (what skipping bindings already in place saves)."
  echo "- BundleSwitch, layer / raw OpenGL: **$switch_ratio** (what the layer costs). Goal: at most 1.2;"
  echo "  $(verdict "$switch_ratio" 1.2)."
  echo
  echo '```sh'
  echo "$gpu_cmd"
  echo '```'
}

# Real time per call of the landscape benchmarks, one row per benchmark and its arguments other
# than the mode (the mode is the column).
landscape_rows() {
  local files=()
  for f in "$out/bench_stream.csv" "$out/bench_flock.csv"; do [ -f "$f" ] && files+=("$f"); done
  [ "${#files[@]}" -gt 0 ] || { echo "| not measured | | | | | | |"; return 0; }
  awk -F, '
    $1 == "name" { delete col; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    {
      name = $1; gsub(/"/, "", name)
      if (name !~ /_median$/) next
      sub(/_median$/, "", name)
      k = split(name, part, "/"); row = part[1]; mode = ""
      for (j = 2; j <= k; j++) {
        if (part[j] ~ /^mode:/) { mode = part[j]; sub(/mode:/, "", mode) }
        else if (part[j] !~ /^(iterations:|min_time:|repeats:|real_time$|manual_time$)/) row = row "/" part[j]
      }
      t = $col["real_time"]; unit = $col["time_unit"]; gsub(/"/, "", unit)
      if (unit == "us") t /= 1000; else if (unit == "ns") t /= 1e6
      time[row, mode] = t
      if ("generated/frame" in col && $col["generated/frame"] != "") gen[row] = $col["generated/frame"]
      if ("drawn" in col && $col["drawn"] != "") drawn[row] = $col["drawn"]
      if (!(row in seen)) { seen[row] = 1; order[++n] = row }
    }
    function ms(x) { return x == "" ? "-" : sprintf("%.3f", x) }
    END {
      for (r = 1; r <= n; r++) {
        b = order[r]
        s = time[b, 1]; o = time[b, 0]; w = time[b, 2]
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", b, ms(s), ms(o), ms(w), (s > 0 && o > 0 ? sprintf("%.2f", o / s) : "-"), \
               (b in gen ? sprintf("%.2f", gen[b]) : "-"), (b in drawn ? drawn[b] : "-")
      }
    }' "${files[@]}"
}

# ": N flocks of M boids in all", from the flock benchmark's counters.
flock_counts() {
  [ -f "$out/bench_flock.csv" ] || return 0
  awk -F, '$1 == "name" { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    ("flocks" in col) && $col["flocks"] != "" { printf ": %s flocks, %s boids in all", $col["flocks"], $col["boids"]; exit }' \
    "$out/bench_flock.csv"
}

landscape_section() {
  echo
  echo "## Landscape: terrain streaming and flock step, parallel against one thread"
  echo
  echo "Real (wall) time per call, median of $bench_reps repetitions. *scheduler* runs the tasks on the"
  echo "scheduler with its workers as the demo does; *one thread* runs the same work inline without a"
  echo "scheduler; *tasks without workers* queues the same tasks on a scheduler with no workers, which"
  echo "shows what the task machinery itself costs. Speed-up = one thread / scheduler. \`fixed:1\` steps"
  echo "the flocks in the fixed order a capture uses."
  echo
  echo "| benchmark | scheduler ms | one thread ms | tasks without workers ms | speed-up | chunks generated per frame | chunks drawn |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  landscape_rows | tee "$out/landscape.rows"
  echo
  if awk -F'|' '$6 + 0 > 0 && $6 + 0 < 1 { found = 1 } END { exit !found }' "$out/landscape.rows"; then
    echo "A speed-up below 1 means the tasks cost more than the workers gain: each task pays a queue lock,"
    echo "a record and a wake-up, and a worker finds a core free only when other work leaves one."
    echo
  fi
  echo "AroundTheLoop flies the flocks' waypoint loop at their top speed, as the demo's camera does;"
  echo "StraightAhead flies over fresh ground at the free camera's Shift speed; FreshGround jumps so far"
  echo "every frame that every visible chunk is generated, as in the effect's first frame. FlockStep is"
  echo "one fixed step of the configured flocks, one task per flock$(flock_counts)."
  echo
  echo '```sh'
  printf '%s\n' "${bench_cmds[@]}"
  echo '```'
}

throughput_section() {
  echo
  echo "## Capture throughput"
  echo
  echo "${whole_text^} captured at $capture_fps frames per second, into PNG frames (\`--capture DIR\`) and into a video"
  echo "alone (\`--capture-video FILE\`, frames piped raw into ffmpeg). *Loop* is the capture loop's wall"
  echo "time, from the first frame until the last file is written and ffmpeg has finished, as the demo"
  echo "prints it in its last line, with the number of frames; *sum of frame_ms* is the sum of the frames'"
  echo "\`frame_ms\` from \`--stats\` (tick start to hand-off). The goal is a ratio of at most 1.15: reading back, encoding and writing hide"
  echo "behind the rendering. Other work on the cores slows the rasteriser and the encoders alike."
  echo
  echo "| size | output | frames | loop s | sum of frame_ms s | ratio | goal of 1.15 |"
  echo "|---|---|---:|---:|---:|---:|---|"
  local row size kind frames loop sum ratio
  for row in "${throughput[@]}"; do
    read -r size kind frames loop sum ratio <<<"$row"
    echo "| $size | $kind | $frames | $loop | $sum | $ratio | $(verdict "$ratio" 1.15) |"
  done
  echo
  echo '```sh'
  for size in "${sizes[@]}"; do
    for kind in png video; do throughput_cmd "$size" "$kind"; done
  done
  echo '```'
}

# The number of processes a whole-demo capture ran in, from the demo's line naming its spans.
span_count() {  # out-file
  local n
  n=$(sed -n 's/^orvane: \([0-9]*\) spans of the capture rendered at once.*/\1/p' "$1" 2>/dev/null | tail -n 1)
  echo "${n:-1}"
}
video_words() {  # cmp-file
  case "$(cat "$1" 2>/dev/null)" in
    same) echo "the one-process video byte for byte" ;;
    differ) echo "**differs** from the one-process video" ;;
    *) echo "not compared" ;;
  esac
}

parallel_section() {
  [ "$jobs" = yes ] || return 0
  echo
  echo "## Parallel captures"
  echo
  echo "${whole_text^} to video at $threads_size, $threads_fps fps, wall time of \`/usr/bin/time\`; the demo cuts the"
  echo "capture into spans rendered by processes of its own at once (\`--jobs\`, left to the machine: as"
  echo "many as its cores and memory allow) or renders it in one process (\`--jobs 1\`). The video of the"
  echo "spans is compared byte for byte (\`cmp\`) with the one-process video on the same cores (ffmpeg's"
  echo "own thread count follows the cores, so videos made on different core counts differ in their"
  echo "encoding, not in their frames)."
  echo
  echo "| run | processes | wall s | times its length | cores busy | video |"
  echo "|---|---:|---:|---:|---:|---|"
  echo "| $cores cores, \`--jobs 1\` (the threads section's default run) | $(span_count "$out/threads-default.out") | $whole_one | $(calc "%.2f" 'x[1] / x[2]' "$whole_one" "$whole_length") | $whole_one_busy | |"
  echo "| $cores cores, \`--jobs\` left to the machine | $(span_count "$out/whole-all.out") | $whole_all | $(calc "%.2f" 'x[1] / x[2]' "$whole_all" "$whole_length") | $whole_all_busy | $(video_words "$out/cmp-all") |"
  echo "| \`taskset -c 0,1\`, \`--jobs 1\` | $(span_count "$out/whole-two-jobs1.out") | $whole_two_one | $(calc "%.2f" 'x[1] / x[2]' "$whole_two_one" "$whole_length") | $whole_two_one_busy | |"
  echo "| \`taskset -c 0,1\`, \`--jobs\` left to the machine | $(span_count "$out/whole-two.out") | $whole_two | $(calc "%.2f" 'x[1] / x[2]' "$whole_two" "$whole_length") | $whole_two_busy | $(video_words "$out/cmp-two") |"
  echo
  echo "Speed-up of the spans: $(calc "%.2f" 'x[1] / x[2]' "$whole_one" "$whole_all") on $cores cores, $(calc "%.2f" 'x[1] / x[2]' "$whole_two_one" "$whole_two") on two."
  echo
  echo '```sh'
  threads_cmd default
  whole_cmd all
  whole_cmd two-jobs1
  whole_cmd two
  echo '```'
  echo
  echo "What a span starts from. A span's process starts as every capture does (start-up and the three"
  echo "warm-up passes, which draw), then plays each frame before its own with the capture's own frame"
  echo "times: the engine's ticks with their fixed steps, retirements and effect starts (\`OnStart\`), every"
  echo "effect's updates, and the random tables' cursors moved by them, exactly as in the whole run; only"
  echo "\`Render\` is replaced by \`RenderUnseen\`, which does what drawing leaves for later frames:"
  echo
  echo "- the intro moves its slice of the rings' vertex buffer on (\`g_vbFrame\`), as its \`Render\` does;"
  echo "- the landscape streams the terrain chunks in view into its buffers, since a frame with no ground"
  echo "  in view draws the buffers and counts of the frame before;"
  echo "- the other effects keep nothing from drawing: their buffers are rewritten from their updates'"
  echo "  state before each draw, and every pooled render target is cleared or written whole before it is"
  echo "  read (the intro's two composite inputs that are never drawn into are not read by its shader)."
  echo
  echo "No state was found that cannot be rebuilt this way: the GPU holds no simulation state across"
  echo "frames (no effect feeds a target or buffer of one frame into the next), no effect draws random"
  echo "numbers while rendering, and the pass timers only feed \`--stats\`, which keeps a capture in one"
  echo "process. Playing the whole demo without drawing took about 4 s when the spans were built (3.4 s"
  echo "of it the landscape's flock steps and terrain streaming; measured by hand as the time of a"
  echo "one-frame span at 160 s), so the last span starts about 4 s after the first. The spans are cut so"
  echo "the costliest (its start, the frames it plays, the frames it renders) costs as little as it can,"
  echo "from each effect's frame time at 640x360; the landscape gets most of them."
  echo
  echo "The test \`ParallelCapture\` (e2e) captures a short stretch across the start of each effect at"
  echo "64x36 with \`--jobs 1\` and \`--jobs 3\` and compares the PNGs byte for byte; with the frames before a"
  echo "span jumped over instead of played, all six cases fail."
}

# "setting frames wall user sys busy loop result" of one threads run.
threads_row() {  # 0|default
  local time=$out/threads-$1.time wall user sys
  wall=$(wall_seconds "$time")
  user=$(time_field "$time" "User time (seconds)")
  sys=$(time_field "$time" "System time (seconds)")
  echo "$1 $(loop_frames "$out/threads-$1.out" | grep . || echo n/a) $wall ${user:-n/a} ${sys:-n/a}" \
    "$(calc "%.2f" '(x[1] + x[2]) / x[3]' "${user:-n/a}" "${sys:-n/a}" "$wall")" \
    "$(loop_seconds "$out/threads-$1.out" | grep . || echo n/a) $(time_result "$time" | tr ' ' '_')"
}

# The wall time of the drawing thread alone over that of the default threads, in words.
threads_gain() {  # wall-0 wall-default
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a + 0 <= 0 || b + 0 <= 0) { print "No gain is computed: a wall time is missing."; exit }
    d = 100 * (a - b) / a
    printf "Gain of the default threads: wall time with `LP_NUM_THREADS=0` / with the default threads ="
    printf " **%.2f**; the run with the default threads was %.0f %% %s.\n", a / b, (d < 0 ? -d : d), (d < 0 ? "longer" : "shorter") }'
}

# CPU seconds of the drawing thread (the demo's first), the rasteriser threads (llvmpipe-N), the
# demo's other threads and ffmpeg, from a run's samples: "drawing rasteriser other ffmpeg".
thread_seconds() {  # samples
  [ -s "$1" ] || { echo "n/a n/a n/a n/a"; return; }
  awk -v hz="$(getconf CLK_TCK)" '{
    match($0, /\(.*\)/)
    name = substr($0, RSTART + 1, RLENGTH - 2)
    split(substr($0, RSTART + RLENGTH), f, " ")  # f[1] is the state; utime and stime are f[12], f[13]
    key = $1 " " $3
    ticks[key] = f[12] + f[13]
    if ($1 == "ffmpeg") group[key] = "ffmpeg"
    else if ($2 == $3) group[key] = "drawing"
    else if (name ~ /^llvmpipe-/) group[key] = "rasteriser"
    else group[key] = "other"
  } END {
    for (k in ticks) sum[group[k]] += ticks[k]
    printf "%.1f %.1f %.1f %.1f\n", sum["drawing"] / hz, sum["rasteriser"] / hz, sum["other"] / hz, sum["ffmpeg"] / hz
  }' "$1"
}

# The threads' CPU seconds of both runs, and what held the default threads' run below the goal.
threads_cpu_table() {
  echo "Where the CPU time went, per thread, sampled each second from \`/proc\` (a thread's last second"
  echo "is missed); each figure is CPU seconds and, in brackets, that time over the run's wall time. The"
  echo "other threads of the demo are its scheduler's workers, the capture's writer and, with rasteriser"
  echo "threads, llvmpipe's compute-shader threads, which carry no name of their own:"
  echo
  echo "| rasteriser | drawing thread | rasteriser threads | other threads of the demo | ffmpeg |"
  echo "|---|---:|---:|---:|---:|"
  local setting name wall drawing rasteriser other ffmpeg cells value
  for setting in 0 default; do
    wall=$(wall_seconds "$out/threads-$setting.time")
    read -r drawing rasteriser other ffmpeg <<<"${thread_cpu[$setting]}"
    cells=""
    for value in "$drawing" "$rasteriser" "$other" "$ffmpeg"; do
      cells+=" $value ($(calc "%.0f %%" '100 * x[1] / x[2]' "$value" "$wall")) |"
    done
    name="\`LP_NUM_THREADS=0\`"
    [ "$setting" = default ] && name="default threads"
    echo "| $name |$cells"
  done
}

# Whether the default threads kept 1.6 of the cores busy, and if not, what the table says held them.
threads_busy_goal() {  # busy wall
  local drawing rasteriser other ffmpeg
  read -r drawing rasteriser other ffmpeg <<<"${thread_cpu[default]}"
  awk -v busy="$1" -v wall="$2" -v d="$drawing" -v r="$rasteriser" -v f="$ffmpeg" 'BEGIN {
    if (busy + 0 <= 0 || wall + 0 <= 0) { print "Goal of 1.6 cores busy with the default threads: not judged, a figure is missing."; exit }
    if (busy >= 1.6) { printf "Goal of 1.6 cores busy with the default threads: **met** (%.2f).\n", busy; exit }
    printf "Goal of 1.6 cores busy with the default threads: **not met** (%.2f).", busy
    if (d + 0 > 0) {
      printf " The drawing thread was busy %.0f %% of the wall time", 100 * d / wall
      if (d / wall >= 0.9) printf "; the capture waits on it: it records every draw, runs the vertex and geometry stages of llvmpipe and reads each frame back, while the rasteriser threads (%.0f %% of a core on average) and ffmpeg (%.0f %%) fill only part of the second core.\n", 100 * r / wall, 100 * f / wall
      else printf "; for the rest it waited for the rasteriser threads (%.0f %% of a core on average; ffmpeg %.0f %%). llvmpipe has its rasteriser threads finish every scene before it reads a frame back, at every memory barrier (two around each compute dispatch), and before a draw samples a texture that a scene still draws into; at each of those the drawing thread waits, and then the rasteriser threads wait for its next scene, so the two take turns instead of overlapping.\n", 100 * r / wall, 100 * f / wall
    } else print ""
  }'
}

threads_section() {
  echo
  echo "## The software rasteriser's threads"
  echo
  echo "${whole_text^} captured to video at $threads_size, $threads_fps frames per second, once with"
  echo "\`LP_NUM_THREADS=0\` (llvmpipe rasterises on the drawing thread) and once with llvmpipe's default"
  echo "threads (one rasteriser thread per core; $cores cores here). Wall, user and system time of the whole"
  echo "process from \`/usr/bin/time -v\`: start-up, warm-up, the capture, and ffmpeg, which the demo starts"
  echo "and waits for, so its time is in user and system too. *Cores busy* = (user + system) / wall."
  echo "*Loop* is the capture loop's wall time as the demo prints it."
  echo
  echo "| rasteriser | frames | wall s | user s | system s | cores busy | loop s | result |"
  echo "|---|---:|---:|---:|---:|---:|---:|---|"
  local setting frames wall user sys busy loop result name finished=1
  declare -A walls busies
  for setting in 0 default; do
    read -r _ frames wall user sys busy loop result <<<"${thread_row[$setting]}"
    walls[$setting]=$wall
    busies[$setting]=$busy
    [ "$result" = ok ] || finished=0
    name="\`LP_NUM_THREADS=0\`"
    [ "$setting" = default ] && name="default threads"
    echo "| $name | $frames | $wall | $user | $sys | $busy | $loop | ${result//_/ } |"
  done
  echo
  if [ "$finished" = 1 ]; then threads_gain "${walls[0]}" "${walls[default]}"
  else echo "No gain is computed: a run did not finish (see its result)."; fi
  threads_busy_goal "${busies[default]}" "${walls[default]}"
  echo
  threads_cpu_table
  if [[ "$renderer" != *llvmpipe* ]]; then
    echo "The renderer of this run is not llvmpipe, which alone reads \`LP_NUM_THREADS\`."
  fi
  echo
  echo '```sh'
  threads_cmd 0
  threads_cmd default
  echo '```'
}

# What each effect's frame does, from its code: where its update and render time go. No figures:
# those are in the tables, and the list below adds this run's.
effect_work() {
  case "$1" in
    intro) echo "the rings are point sprites grown by a geometry shader, then the distorted titles, blurs of" \
      "the titles and of the background (compute shaders) and the composite; the ring update runs on the scheduler." ;;
    landscape) echo "the terrain is two indexed lists over every chunk in view, every triangle through a" \
      "geometry shader, then the ground particles and the boids as point sprites grown by geometry shaders." \
      "llvmpipe runs the vertex and geometry stages on the thread that issues the draw, so these draws are" \
      "main-thread work in \`render_ms\`. Blurs (compute), the lens flare and the composite follow. The update" \
      "is the flocks' fixed steps, the chasing camera and the terrain streaming." ;;
    plexus) echo "the sky and the glowing line strips placed by a geometry shader go into one HDR target, the" \
      "greetings wall into another, then the composite. The lines are built straight into the mapped vertex" \
      "buffer inside \`Render\` (\`BuildPlexusLines\`)." ;;
    tunnel) echo "every frame the ropes take their Verlet steps (\`Snake::Update\`) and the ring faces and" \
      "the line web are rebuilt around the camera (\`BuildTunnelMesh\`) on the main thread; the render draws" \
      "panels, lines and soft sprites placed by geometry shaders, and the composite." ;;
    split) echo "translucent tubes and particles are drawn into the weighted-blend targets and composited." ;;
    credits) echo "the particle wave is point sprites grown by a geometry shader, then a blur (compute) and" \
      "the composite." ;;
    *) echo "not described." ;;
  esac
}

# This run's figures behind an effect's frame: the update/render split and the largest GPU passes.
effect_figures() {
  local csv="$out/$1-1280x720.csv" u r
  u=$(column "$csv" "$1" '$4' | median)
  r=$(column "$csv" "$1" '$5' | median)
  echo "update $u ms and render $r ms (medians; render $(calc "%.0f" '100 * x[2] / (x[1] + x[2])' "$u" "$r") % of" \
    "the two); its GPU frame, the sum of its passes' medians, $(gpu_frame "$1" | grep . || echo n/a) ms, the" \
    "largest: $(largest_passes "$1" | grep . || echo "none timed")."
}

profile_section() {
  local e cpu counts top f
  echo
  echo "## What bounds each effect on llvmpipe"
  echo
  echo "A span of each effect, from $profile_before s before to $profile_after s after its middle, captured at"
  echo "$threads_size, $threads_fps frames per second into PNGs, twice. In the first run, every 0.1 s, every thread's"
  echo "CPU time from \`/proc/PID/task/*/stat\` (utime + stime) from the first frame written to the end; the"
  echo "threads are told apart by one gdb stack of each at the first frame: the drawing thread (the"
  echo "first), llvmpipe's rasteriser threads (\`llvmpipe-N\`), llvmpipe's unnamed threads, which run the"
  echo "compute shaders, our scheduler's workers, the PNG writer and its encoders, and the rest (llvmpipe's"
  echo "shader cache). Each figure is cores: CPU seconds over the span's wall seconds. *Frame* is the"
  echo "median \`frame_ms\` of that run's stats. In the second run, up to $stack_samples stacks of the drawing"
  echo "thread (\`gdb -p PID -batch -ex 'thread 1' -ex bt\`), each gdb attaching anew (a fast effect's span ends after a few), each by the innermost of our"
  echo "functions on it and what runs above it."
  echo
  echo "| effect | frames | frame, median ms | cores busy | drawing thread | rasteriser threads | compute threads | workers | PNG writer | other |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for e in "${effects[@]}"; do
    read -r _ fr d r c w p o t nr nc <<<"$(profile_cpu "$e")"
    f=$(column "$out/profile-$e-cpu.csv" "$e" '$6' | median)
    echo "| $e | $fr | $f | $t | $d | $r ($nr) | $c ($nc) | $w | $p | $o |"
  done
  echo
  echo "In brackets, the number of threads of that kind. The drawing thread's stacks:"
  echo
  echo "| effect | stacks | draw call: vertex and geometry stages | waiting for the rasteriser | compute dispatch | our own code | read-back | other GL calls | our code waiting for our threads |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for e in "${effects[@]}"; do
    IFS='|' read -r counts _ <<<"$(profile_stacks_counts "$e")"
    echo "| $e | ${counts// / | } |"
  done
  echo
  echo "A wait is a GL call with a condition variable or futex above it: the driver waits for its"
  echo "rasteriser threads to finish a scene (before a read-back, a barrier or a draw that samples what"
  echo "the scene draws). A dispatch counts as compute, and a read-back as a read-back, whether it runs or"
  echo "waits. Our code waiting is our code with no driver above it, waiting on a condition variable: for"
  echo "the capture's PNG encoders to take a frame (\`OrderedWriter::Push\`) or for our workers."
  echo
  for e in "${effects[@]}"; do
    echo "- **$e** ($(column "$out/profile-$e-cpu.csv" "$e" '$6' | median) ms a frame): $(profile_bound "$e")"
  done
  echo
  echo '```sh'
  for e in "${effects[@]}"; do profile_cmd "$e" cpu; profile_cmd "$e" stacks; done
  echo '```'
}

over_frame_section() {
  local over=() e t
  for e in "${effects[@]}"; do
    t=$(column "$out/$e-1280x720.csv" "$e" '$4 + $5' | median)
    if [ "$t" != "n/a" ] && awk -v t="$t" 'BEGIN { exit !(t > 16.7) }'; then over+=("$e"); fi
  done
  echo
  echo "## Over 16.7 ms of CPU work per frame"
  echo
  if [ "${#over[@]}" -eq 0 ]; then
    echo "No effect's median update + render is above 16.7 ms at 1280x720."
    return 0
  fi
  echo "Effects whose median update + render at 1280x720 is above 16.7 ms (one 60 Hz frame): this run's"
  echo "split of it and the largest GPU passes, then what the frame does, from the effect's code."
  echo
  for e in "${over[@]}"; do
    echo "- **$e**: $(effect_figures "$e") From its code: $(effect_work "$e")"
  done
}

notes() {
  local step per_frame
  step=$(cat "$out/fixed_step")
  per_frame=$(calc "%.0f" '1 / (x[1] * x[2])' "$sample_fps" "${step:-n/a}")
  echo
  echo "## What the figures mean"
  echo
  echo "- \`update_ms\` and \`render_ms\` are wall time on the main thread, as the engine measures them with"
  echo "  the performance counter: they include waiting for the rasteriser's threads and any time the"
  echo "  thread is not scheduled. On a hardware GPU the same figures would mostly show the cost of"
  echo "  issuing the draws."
  echo "- At $sample_fps frames per second each frame runs $per_frame fixed steps of ${step:-n/a} s, against" \
    "$(calc "%.1f" '1 / (60 * x[1])' "${step:-n/a}") at 60 frames per second, so the fixed-step part of an effect's"
  echo "  update column is $(calc "%.0f" '60 / x[1]' "$sample_fps") times what it is in a 60 Hz frame."
}

# The two captures of the threads section, read once for every section that shows them.
declare -A thread_row thread_cpu
for setting in 0 default; do
  thread_row[$setting]=$(threads_row "$setting")
  thread_cpu[$setting]=$(thread_seconds "$out/threads-$setting.samples")
done

# --- the profile of each effect, from its samples -------------------------------------------------
# CPU of each kind of thread over the sampled span, in cores (CPU seconds / wall seconds):
# "wall-s frames drawing rasteriser compute workers writer other total rasteriser-threads
# compute-threads". The span runs from the first sample (after the first frame) to the last.
profile_cpu() {  # effect
  local samples="$out/profile-$1.samples" roles="$out/profile-$1.roles"
  [ -s "$samples" ] || { echo "n/a n/a n/a n/a n/a n/a n/a n/a n/a n/a n/a"; return 0; }
  awk -v hz="$(getconf CLK_TCK)" '
    FNR == NR { role[$1] = $2; next }
    $1 == "T" { nb++; t[nb] = $2; fr[nb] = $3; next }
    $1 == "S" {
      tid = $2
      match($0, /\(.*\)/); name = substr($0, RSTART + 1, RLENGTH - 2)
      split(substr($0, RSTART + RLENGTH), f, " ")  # f[1] is the state; utime and stime are f[12], f[13]
      v = f[12] + f[13]
      if (!(tid in first)) { first[tid] = nb; start[tid] = v; nm[tid] = name }
      last[tid] = v; seen[nb] = 1
    }
    END {
      for (b = 1; b <= nb; b++) if (seen[b]) { if (!b0) b0 = b; b1 = b }
      wall = t[b1] - t[b0]
      if (!b0 || wall <= 0) { print "n/a n/a n/a n/a n/a n/a n/a n/a n/a n/a n/a"; exit }
      for (tid in first) {
        r = (tid in role) ? role[tid] : (nm[tid] ~ /^llvmpipe-/ ? "rasteriser" : "other")
        cpu[r] += last[tid] - (first[tid] == b0 ? start[tid] : 0)
        count[r]++; total += last[tid] - (first[tid] == b0 ? start[tid] : 0)
      }
      k = hz * wall
      printf "%.1f %d %.2f %.2f %.2f %.2f %.2f %.2f %.2f %d %d\n", wall, fr[b1] - fr[b0], cpu["drawing"] / k,
        cpu["rasteriser"] / k, cpu["compute"] / k, cpu["workers"] / k, cpu["writer"] / k, cpu["other"] / k,
        total / k, count["rasteriser"], count["compute"]
    }' "$roles" "$samples"
}

# Where the drawing thread was in each stack, by the innermost of our functions on it and what lies
# above it: "stacks draw wait compute own readback other ownwait|our function most often seen
# running|our function most often seen waiting".
#   draw: in a draw call, running llvmpipe's vertex and geometry stages (nothing waits above it);
#   wait: in a GL call waiting for the rasteriser threads (a condition variable or futex above it);
#   compute: in a compute dispatch or the memory barriers around it, running or waiting;
#   readback: reading a frame back; own: our code with no driver above it; other: other GL calls;
#   ownwait: our code waiting with no driver above it (for the capture's encoders, our workers).
profile_stacks_counts() {  # effect
  local stacks="$out/profile-$1.stacks"
  [ -s "$stacks" ] || { printf '0 0 0 0 0 0 0 0||\n'; return 0; }
  awk '
    function classify(   i, k, lib, waiting, fn) {
      if (!n) return
      k = 0
      for (i = 1; i <= n; i++) if (line[i] ~ / kelv::/) { k = i; break }
      lib = 0; waiting = 0
      for (i = 1; i <= (k ? k - 1 : n); i++) {
        if (line[i] ~ /swrast_dri|libGL|libEGL|libOpenGL|libgallium|libLLVM/) lib = 1
        if (line[i] ~ /pthread_cond_wait|futex|sem_wait|sched_yield|nanosleep/) waiting = 1
      }
      fn = ""
      if (k) { match(line[k], /kelv::([A-Za-z0-9_~]+::|\(anonymous namespace\)::)*[A-Za-z0-9_~]+/); fn = substr(line[k], RSTART, RLENGTH) }
      if (fn ~ /ReadBack|ReadTexture/) c = "readback"
      else if (fn ~ /::Dispatch$/) c = "compute"
      else if (fn ~ /SceneFences/) c = "wait"
      else if (k && !lib && waiting) { c = "ownwait"; ownwait[fn]++ }
      else if (k && !lib) { c = "own"; own[fn]++ }
      else if (waiting) c = "wait"
      else if (fn ~ /::Draw[A-Za-z]*$/ || fn ~ /::DrawInRuns$/) c = "draw"  # a long draw, run by run
      else c = "other"
      count[c]++; total++; n = 0
    }
    /^SAMPLE/ { classify(); next }
    /^#/ { line[++n] = $0 }
    END {
      classify()
      for (f in own) if (own[f] > best) { best = own[f]; top = f }
      best = 0
      for (f in ownwait) if (ownwait[f] > best) { best = ownwait[f]; topwait = f }
      printf "%d %d %d %d %d %d %d %d|%s|%s\n", total, count["draw"], count["wait"], count["compute"], count["own"],
        count["readback"], count["other"], count["ownwait"], top, topwait
    }' "$stacks"
}

# What bounds an effect's frame, in words, from its thread figures and its stacks.
profile_bound() {  # effect
  local cpu counts top topwait
  cpu=$(profile_cpu "$1")
  IFS='|' read -r counts top topwait <<<"$(profile_stacks_counts "$1")"
  awk -v cpu="$cpu" -v counts="$counts" -v top="$top" -v topwait="$topwait" 'BEGIN {
    split(cpu, c, " "); split(counts, s, " ")
    n = s[1]
    if (n == 0 || c[3] == "n/a") { print "not judged: the profile has no stacks or no thread samples."; exit }
    label[2] = "in a draw call, running llvmpipe'"'"'s vertex and geometry stages"
    label[3] = "waiting in a GL call for the rasteriser threads"
    label[4] = "in a compute dispatch or the barriers around it"
    label[5] = "in our own code" (top != "" ? " (most often " top ")" : "")
    label[6] = "reading a frame back"
    label[7] = "in other GL calls (state, uploads, mapping)"
    label[8] = "waiting for our own threads" (topwait != "" ? " (most often in " topwait ")" : "")
    best = 2; for (i = 3; i <= 8; i++) if (s[i] > s[best]) best = i
    second = (best == 2 ? 3 : 2); for (i = 2; i <= 8; i++) if (i != best && s[i] > s[second]) second = i
    bound[2] = "the drawing thread: llvmpipe runs the vertex and geometry stages of every draw on it"
    bound[3] = "the rasteriser threads: the drawing thread hands them its scenes and waits for them to finish"
    bound[4] = "the compute dispatches: their few groups of threads run on llvmpipe'"'"'s compute threads, one group to a thread, while the drawing thread waits"
    bound[5] = "our own code on the drawing thread"
    bound[6] = "the read-back of each frame, where the drawing thread waits for the rasteriser threads to finish it"
    bound[7] = "the drawing thread'"'"'s other GL calls"
    bound[8] = (topwait ~ /OrderedWriter/ ? "the capture'"'"'s PNG encoders: the drawing thread waits to hand them its frames" : "our own threads, for which the drawing thread waits")
    what = bound[best]
    # As many stacks in two places: the stacks do not tell which of the two bounds the frame more.
    if (s[second] == s[best]) what = bound[best] "; and as much by " bound[second] " (as many stacks in each)"
    printf "bounded by %s. The drawing thread was busy %.0f %% of the span; of %d stacks of it, %d were %s", what, 100 * c[3], n, s[best], label[best]
    if (s[second] > 0) printf ", %d %s", s[second], label[second]
    printf ". The %d rasteriser threads kept %.2f cores busy together, the %d compute threads %.2f, our workers %.2f, the PNG writer and encoders %.2f; %.2f cores in all.\n",
      c[10], c[4], c[11], c[5], c[6], c[7], c[9]
  }'
}

# --- the goals of the capture work: this run's figures and those measured before ------------------
# The length of what the whole-demo captures render: the demo, or the quick run's one second.
whole_length=$(awk '$3 > e { e = $3 } END { if (e > 0) printf "%g\n", e; else print "n/a" }' "$out/spans" 2>/dev/null || echo n/a)
[ "$quick" = 1 ] && whole_length=1
# "wall busy" of a timed run: wall seconds, and (user + system) / wall.
timed_run() {  # time-file
  local wall user sys
  wall=$(wall_seconds "$1")
  user=$(time_field "$1" "User time (seconds)")
  sys=$(time_field "$1" "System time (seconds)")
  echo "$wall $(calc "%.2f" '(x[1] + x[2]) / x[3]' "${user:-n/a}" "${sys:-n/a}" "$wall")"
}
# With spans, the goals' figures are those of the demo's default --jobs; the threads section's
# default run and the two-core --jobs 1 run are the same captures in one process.
jobs=$(cat "$out/jobs" 2>/dev/null || echo no)
read -r whole_one whole_one_busy <<<"$(timed_run "$out/threads-default.time")"
read -r whole_two whole_two_busy <<<"$(timed_run "$out/whole-two.time")"
read -r whole_two_one whole_two_one_busy <<<"$(timed_run "$out/whole-two-jobs1.time")"
if [ "$jobs" = yes ]; then read -r whole_all whole_all_busy <<<"$(timed_run "$out/whole-all.time")"
else whole_all=$whole_one whole_all_busy=$whole_one_busy; fi
peak_1280=$(for e in "${effects[@]}"; do peak_kib "$out/$e-1280x720.time"; done | largest %.0f)
peak_1280_effect=$(for e in "${effects[@]}"; do echo "$(peak_kib "$out/$e-1280x720.time") $e"; done |
  awk '$1 > m { m = $1; e = $2 } END { print e }')
peak_1280=$(calc "%.0f" 'x[1] / 1024' "$peak_1280")
landscape_640=$(column "$out/landscape-640x360.csv" landscape '$6' | median)
declare -A now=([prewarm]=$prewarm_median [warmup]=$warmup_median [whole_all]=$whole_all
                [whole_all_busy]=$whole_all_busy [whole_two]=$whole_two [whole_two_busy]=$whole_two_busy
                [peak_1280]=$peak_1280 [landscape_640]=$landscape_640)
# The figures as bench/before.txt gives them, and where they were measured.
declare -A before before_where
if [ -f "$root/bench/before.txt" ]; then
  while IFS='|' read -r key figure value where; do
    [[ -z "$key" || "$key" == \#* ]] && continue
    before[$key]=$value
    before_where[$key]=$where
  done <"$root/bench/before.txt"
fi

# The figures the goals compare, in bench/before.txt's lines, from a run of an earlier checkout.
before_figures() {
  echo "prewarm|start-up before the warm-up at 1280x720, s (median of $startup_runs)|${now[prewarm]}"
  echo "warmup|the warm-up passes at 1280x720, s (median of $startup_runs)|${now[warmup]}"
  echo "whole_all|${whole_text} to video at $threads_size, $threads_fps fps, all $cores cores, wall s|${now[whole_all]}"
  echo "whole_all_busy|the same, cores busy|${now[whole_all_busy]}"
  echo "whole_two|the same on two cores (taskset -c 0,1), wall s|${now[whole_two]}"
  echo "whole_two_busy|the same, cores busy|${now[whole_two_busy]}"
  echo "peak_1280|peak resident memory, largest of the six 1280x720 captures, MiB|${now[peak_1280]}"
  echo "landscape_640|the landscape's frame at 640x360, median frame_ms|${now[landscape_640]}"
}
write_before() {
  local where
  where="$(cat "$out/commit"), $(cat "$out/cpu"), $cores cores, $(cat "$out/date")"
  {
    echo "# What the performance report sets its goals against: each as measured at $(cat "$out/commit"), the"
    echo "# commit the capture work started from, by BEFORE_TREE=<a checkout of it> bench/report.sh with"
    echo "# the report's own commands, on the report's kind of machine. Load average before and after that"
    echo "# run: $(cat "$out/load_before"); $(cat "$out/load_after"). One per line: key|figure|value|measured."
    before_figures | sed "s/\$/|$where/"
  } >"$root/bench/before.txt"
  echo "Wrote $root/bench/before.txt (measurements in $PWD/$out)"
}

if [ -n "$before_tree" ]; then
  write_before
  exit 0
fi

{
  header
  environment
  goals
  before_after_section
  cpu_section
  fps_section
  startup_section
  memory_section
  passes_section
  gpu_layer_section
  landscape_section
  throughput_section
  parallel_section
  threads_section
  profile_section
  over_frame_section
  notes
} >"$report.new"
mv "$report.new" "$report"
echo "Wrote $report (measurements in $build/$out, log in $build/$out/log)"
