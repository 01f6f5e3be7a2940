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
#     on the drawing thread and with its default threads.
# The full run takes more than half an hour of both cores with a software rasteriser; run it on a
# quiet machine.
#
#   bench/report.sh                       # build in build/, measure, write docs/PERFORMANCE.md
#   LP_NUM_THREADS=0 bench/report.sh      # everything but the threads section on the drawing thread
#   BUILD_DIR=build-perf bench/report.sh  # another build directory inside the checkout
#   REPORT_ONLY=1 bench/report.sh         # rewrite the report from the last run's measurements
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

if [ "$measure" = 1 ]; then
  [ -x /usr/bin/time ] || bash scripts/install-deps.sh
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j2 --target orvane archive bench_landscape bench_gpu
fi

cd "$build"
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
if [ "$quick" = 1 ]; then
  sample_before=0 sample_after=0.5 startup_runs=1 bench_reps=2
  bench_time=" --benchmark_min_time=0.01"
  whole_span=" --from 62 --to 63"  # instead of the whole demo: one second of the plexus
  whole_text="demo time 62 s to 63 s (not the whole demo)"
else
  sample_before=2 sample_after=1.9 startup_runs=3 bench_reps=3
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
  case "$1" in
    n/a | "") echo "not measured" ;;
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
throughput_cmd() {  # size png|video
  local target="--capture $out/capture-frames"
  [ "$2" = video ] && target="--capture-video $out/capture-$1.mp4"
  echo "./orvane $target --size $1 --fps $capture_fps$whole_span --stats $out/capture-$2-$1.csv > $out/capture-$2-$1.out 2>&1"
}
threads_cmd() {  # 0|default
  local setting="LP_NUM_THREADS=0"
  [ "$1" = default ] && setting="env -u LP_NUM_THREADS"
  echo "$setting /usr/bin/time -v -o $out/threads-$1.time ./orvane --jobs 1 --capture-video $out/threads-$1.mp4" \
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

measure_throughput() {
  local size kind
  for size in "${sizes[@]}"; do
    for kind in png video; do
      run "$(throughput_cmd "$size" "$kind")"
      rm -rf "$out/capture-frames" "$out/capture-$size.mp4"
    done
  done
}

# While a demo runs, each second: every thread of it and of ffmpeg as "demo|ffmpeg pid tid (name)
# state ... utime stime ..." (/proc's stat lines, tagged with their process), to tell afterwards
# which threads kept the cores busy. The last second of a thread is missed.
sample_threads() {  # file
  local pid tries=0
  : >"$1"
  until pgrep -x orvane >/dev/null || [ $((tries += 1)) -gt 300 ]; do sleep 0.1; done
  while pgrep -x orvane >/dev/null; do
    {
      for pid in $(pgrep -x orvane); do sed "s/^/demo $pid /" /proc/"$pid"/task/*/stat 2>/dev/null || true; done
      for pid in $(pgrep -x ffmpeg); do sed "s/^/ffmpeg $pid /" /proc/"$pid"/task/*/stat 2>/dev/null || true; done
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
    rm -f "$out/threads-$setting.mp4"
  done
}

if [ "$measure" = 1 ]; then
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_before"
  started=$(date +%s)
  record_run
  measure_captures
  measure_startup
  for c in "${bench_cmds[@]}"; do run "$c"; done
  run "$gpu_cmd"
  measure_throughput
  measure_threads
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
  declare -A now=([prewarm]=$prewarm_median [warmup]=$warmup_median [throughput]=$throughput_worst
                  [draw]=$draw_ratio [switch]=$switch_ratio [whole_wall]=${wall[default]}
                  [whole_busy]=${busy[default]})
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
  threads_section
  over_frame_section
  notes
} >"$report.new"
mv "$report.new" "$report"
echo "Wrote $report (measurements in $build/$out, log in $build/$out/log)"
