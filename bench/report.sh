#!/usr/bin/env bash
# Measures the demo on this machine and rewrites docs/PERFORMANCE.md with the figures and the exact
# command behind each one:
#   - per effect, the median CPU time of update and of render per frame at 1280x720 (--stats),
#   - frames per second at 640x360 and 1280x720 (from the frame time of a capture),
#   - start-up time from launch to the first frame,
#   - peak resident memory (/usr/bin/time -v),
#   - the landscape's terrain streaming and flock step on the scheduler and on one thread.
# Each effect is sampled for 4 s in the middle of its span at 5 frames per second, which keeps the
# whole run near 10 minutes on two cores with a software rasteriser.
#
#   bench/report.sh                      # build in build/, measure, write docs/PERFORMANCE.md
#   BUILD_DIR=build-perf bench/report.sh # another build directory inside the checkout
#   REPORT_ONLY=1 bench/report.sh        # rewrite the report from the last run's measurements
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
report=$root/docs/PERFORMANCE.md

measure=1
[ -n "${REPORT_ONLY:-}" ] && measure=0
if [ "$measure" = 1 ]; then
  [ -x /usr/bin/time ] || bash scripts/install-deps.sh
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j2 --target orvane archive bench_landscape
fi

cd "$build"
out=perf-report  # inside the build directory, so every command below runs as printed
if [ "$measure" = 1 ]; then
  rm -rf "$out"
  mkdir -p "$out"
fi

# Without a display the demo runs under a virtual one.
display=""
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  display='xvfb-run -a -s "-screen 0 1280x1024x24" '
fi

# Runs a command line as printed in the report (from the build directory), output to $out/log.
run() {
  echo "+ $1" >>"$out/log"
  eval "$1" >>"$out/log" 2>&1
}

# Median, and largest, of the numbers on stdin ("n/a" when there are none).
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "n/a"; exit }
    printf "%.2f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
largest() { sort -g | tail -n 1 | awk '{ printf "%.2f\n", $1 } END { if (NR == 0) print "n/a" }'; }

# Column of a stats file for one effect, leaving out frame 0 (it carries the seek to --from).
column() {  # file effect expression-over-fields
  awk -F, -v e="$2" "NR > 1 && \$1 > 0 && \$3 == e { print $3 }" "$1"
}

# Why an effect's frame takes more than 16.7 ms (from its update/render split, a perf profile of the
# main thread and a trace of where it blocks, and the effect's code).
cause() {
  case "$1" in
    landscape) echo "render. The terrain is two indexed lists over every chunk in view (about 460 here: some" \
      "940 000 lower-surface and 235 000 upper-surface triangles a frame), every triangle through a geometry" \
      "shader, then about 130 000 ground particles and the boids as point sprites grown by geometry shaders." \
      "The software rasteriser runs the vertex and geometry stages on the thread that issues the draw, so" \
      "these draws are main-thread CPU work: \`perf record\` puts most of the effect's on-CPU render samples on" \
      "the two terrain \`DrawIndexed\` calls, the lower surface above all. Two full-resolution blurs (compute)," \
      "the lens flare and the composite follow, which the main thread waits for. Streaming the chunks is small" \
      "beside this (see the benchmarks below); the update is the flocks' fixed steps and the chasing camera." ;;
    intro) echo "render: waiting for the rasteriser. The rings are point sprites grown by a geometry shader," \
      "then the distorted titles, a blur of the titles and a vertical blur of the background (compute" \
      "shaders) and the composite, all at full resolution through seven render targets taken each frame. A" \
      "scheduler trace of the main thread puts most of its blocking waits in \`DeviceContext::Dispatch\`: a" \
      "compute pass first finishes the queued draws. The ring update on the scheduler is under a millisecond." ;;
    credits) echo "render: waiting for the rasteriser. The particle wave is point sprites grown by a geometry" \
      "shader, then one full-resolution blur (compute) and the composite. The update is well under a millisecond." ;;
    plexus) echo "render: waiting for the rasteriser. The sky and the glowing line strips placed by a geometry" \
      "shader go into one HDR target, the greetings wall into another, then the composite at full resolution." \
      "The lines are built straight into the mapped vertex buffer inside \`Render\` (\`BuildPlexusLines\`," \
      "see bench_plexus for its cost); the update is a fraction of a millisecond." ;;
    tunnel) echo "render, and the largest update of the demo: every frame the ropes take their Verlet steps" \
      "(\`Snake::Update\`) and the ring faces and the line web are rebuilt around the camera" \
      "(\`BuildTunnelMesh\`) on the main thread. The render (panels, lines and soft sprites placed by geometry" \
      "shaders, composite) waits for the rasteriser." ;;
    split) echo "render: waiting for the rasteriser. Translucent tubes and particles drawn into the weighted-blend" \
      "targets and composited at full resolution. The update is negligible." ;;
    *) echo "not analysed." ;;
  esac
}

# What else a reader of the figures should know about this run.
notes() {
  echo "What the figures mean, and what was found while making them:"
  echo
  echo "- \`update_ms\` and \`render_ms\` are wall time on the main thread, as the engine measures them with"
  echo "  the performance counter: they include waiting for the rasteriser's threads and any time the thread"
  echo "  is not scheduled. With llvmpipe, most of the render column is waiting, not CPU work of our own; on a"
  echo "  hardware GPU the same figures would mostly show the cost of issuing the draws."
  echo "- At 5 frames per second each frame runs 20 fixed steps of 0.01 s (the landscape's flocks and camera),"
  echo "  against about 1.7 at 60 frames per second, so a fixed-step effect's update column is about 12 times"
  echo "  what a 60 Hz frame would cost."
  echo "- Start-up (profiled with \`perf record -g\` on the start-up command): the largest shares are creating"
  echo "  the split's two dynamic vertex buffers (10 Mi x 24 bytes and 6 Mi x 16 bytes, about 336 MiB, which the"
  echo "  driver fills with zeros page by page), decoding the whole soundtrack into memory, and every effect's"
  echo "  first pass at time zero, rendered at full size. The same buffers are most of the peak resident memory."
  if git -C "$root" merge-base --is-ancestor 7fdcce2 "$(cat "$out/commit")" 2>/dev/null &&
     git -C "$root" merge-base --is-ancestor 16d8a73 "$(cat "$out/commit")" 2>/dev/null; then
    echo "- Particle sprites (point lists that a geometry shader grows into quads) were being fixed in the GPU"
    echo "  layer while this report was written; the fix (7fdcce2, tested by 16d8a73) is in the measured commit,"
    echo "  so the sprite passes of the intro, landscape, tunnel and credits are drawn and counted here."
  else
    echo "- Particle sprites (point lists that a geometry shader grows into quads) were being fixed in the GPU"
    echo "  layer while this was measured: where those draws are skipped, the sprite passes are missing from"
    echo "  these figures, and the effects that use them will be slower once they draw."
  fi
}

peak_kib() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

effects=(intro landscape plexus tunnel split credits)
declare -A middle=([intro]=10 [landscape]=34 [plexus]=64 [tunnel]=92 [split]=118 [credits]=146)
sizes=(640x360 1280x720)

if [ "$measure" = 1 ]; then
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_before"
  date +%s >"$out/started"
fi

# --- captures: 20 frames in the middle of every effect, at both sizes ----------------------------
declare -A command
for size in "${sizes[@]}"; do
  for e in "${effects[@]}"; do
    m=${middle[$e]}
    from=$((m - 2))
    to="$((m + 1)).9"
    base="$out/$e-$size"
    command[$e-$size]="${display}/usr/bin/time -v -o $base.time ./orvane --capture $out/frames --size $size --fps 5 --from $from --to $to --stats $base.csv"
    if [ "$measure" = 1 ]; then
      run "${command[$e-$size]}"
      rm -rf "$out/frames"
    fi
  done
done

# --- start-up: launch to the first frame, three times ------------------------------------------
# The launch time is taken by the shell that then execs the demo (after the virtual display is up).
# A frame's PNG is written when its frame is done; frame 0's write time is estimated from frame 1:
#   start-up = png0 - launch - frame0 - (png1 - png0 - frame1)
startup_cmd="${display}sh -c 'date +%s.%N > $out/launch; exec ./orvane --capture $out/startup --size 1280x720 --fps 5 --to 0.3 --stats $out/startup.csv'"
for i in 1 2 3; do
  [ "$measure" = 1 ] || break
  rm -rf "$out/startup"
  run "$startup_cmd"
  launch=$(cat "$out/launch")
  png0=$(stat -c %.9Y "$out/startup/frame_00000.png")
  png1=$(stat -c %.9Y "$out/startup/frame_00001.png")
  f0=$(awk -F, '$1 == "0" { print $6; exit }' "$out/startup.csv")
  f1=$(awk -F, '$1 == "1" { print $6; exit }' "$out/startup.csv")
  awk -v l="$launch" -v p0="$png0" -v p1="$png1" -v f0="$f0" -v f1="$f1" \
    'BEGIN { w = (p1 - p0) - f1 / 1000; printf "%.2f %.3f %.3f\n", p0 - l - f0 / 1000 - w, f0 / 1000, w }' >>"$out/startup.txt"
  rm -rf "$out/startup"
done
mapfile -t startups <"$out/startup.txt"
startup_median=$(printf '%s\n' "${startups[@]}" | cut -d' ' -f1 | median)

# --- landscape benchmarks -----------------------------------------------------------------------
# Two runs: a CSV report needs the same counters in every row, and the two kinds count different things.
bench_args="--benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_out_format=csv"
bench_cmds=("./bench/bench_landscape --benchmark_filter=StreamChunks $bench_args --benchmark_out=$out/bench_stream.csv"
            "./bench/bench_landscape --benchmark_filter=FlockStep $bench_args --benchmark_out=$out/bench_flock.csv")
if [ "$measure" = 1 ]; then
  for c in "${bench_cmds[@]}"; do run "$c"; done
  cut -d' ' -f1-3 /proc/loadavg >"$out/load_after"
  echo $(($(date +%s) - $(cat "$out/started"))) >"$out/elapsed"
  git -C "$root" rev-parse --short HEAD >"$out/commit"
  date -u '+%Y-%m-%d %H:%M UTC' >"$out/date"
fi
load_before=$(cat "$out/load_before")
load_after=$(cat "$out/load_after")
elapsed=$(cat "$out/elapsed")
commit=$(cat "$out/commit")
renderer=$(grep -m1 -o 'Using adapter: .*' "$out/log" | sed 's/Using adapter: //' || true)
cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')

# --- capture throughput: the whole demo captured, into PNGs and into a video alone ----------------
# Its own section: capture_throughput measures (unless REPORT_ONLY) and prints it. The goal is a
# capture loop whose wall time is at most 1.15 times the sum of its frames' frame_ms (in a capture,
# a frame's time runs from the start of its tick until the frame is handed to the read-back), i.e.
# reading back, encoding and writing hide behind the rendering. The whole demo at 1280x720 renders
# for about half a second a landscape frame here, so every run uses 5 frames per second.
capture_sizes=(640x360 1280x720)
capture_command() {  # size png|video
  local target="--capture $out/capture-frames"
  [ "$2" = video ] && target="--capture-video $out/capture-$1.mp4"
  echo "${display}./orvane $target --size $1 --fps 5 --stats $out/capture-$2-$1.csv > $out/capture-$2-$1.out 2>&1"
}
capture_throughput() {
  local size kind
  if [ "$measure" = 1 ]; then
    for size in "${capture_sizes[@]}"; do
      for kind in png video; do
        run "$(capture_command "$size" "$kind")"
        rm -rf "$out/capture-frames" "$out/capture-$size.mp4"
      done
    done
  fi
  echo "## Capture throughput"
  echo
  echo "The whole demo captured at 5 frames per second (about 155 s of demo time), into PNG frames"
  echo "(\`--capture DIR\`) and into a video alone (\`--capture-video FILE\`, frames piped raw into ffmpeg:"
  echo "libx264 and the soundtrack in AAC). *Loop* is the capture loop's wall time, from the first frame"
  echo "until the last file is written and ffmpeg has finished, as the demo prints it in its last line;"
  echo "*frames* is the sum of the frames' \`frame_ms\` from \`--stats\` (tick start to hand-off). The goal"
  echo "is a ratio of at most 1.15: reading back, encoding and writing hide behind the rendering."
  echo
  echo "| size | output | frames | loop s | sum of frame_ms s | ratio |"
  echo "|---|---|---:|---:|---:|---:|"
  for size in "${capture_sizes[@]}"; do
    for kind in png video; do
      local last frames loop sum
      last=$(grep -a 'frames written to' "$out/capture-$kind-$size.out" | tail -n 1)
      frames=$(awk '{ print $2 }' <<<"$last")
      loop=$(sed -n 's/.* in \([0-9.]*\) s .*/\1/p' <<<"$last")
      sum=$(awk -F, 'NR > 1 && !($1 in seen) { seen[$1] = 1; t += $6 } END { printf "%.1f", t / 1000 }' \
        "$out/capture-$kind-$size.csv")
      echo "| $size | $kind | ${frames:-n/a} | ${loop:-n/a} | $sum |" \
        "$(awk -v l="$loop" -v s="$sum" 'BEGIN { if (l + 0 > 0 && s + 0 > 0) printf "%.2f", l / s; else print "n/a" }') |"
    done
  done
  echo
  echo "Before the frames were read back asynchronously and encoded on worker threads (commit 2055725:"
  echo "a synchronous read-back that waited for the rasteriser, then the PNG written on the main thread),"
  echo "the same PNG captures took a loop of 222.2 s for 140.1 s of frame_ms at 640x360 (1.59) and"
  echo "497.5 s for 210.8 s at 1280x720 (2.36), measured once by hand from the times of the first and last"
  echo "PNG (that build prints no loop time); a video was then made from the PNGs in a second pass."
  echo "Both ratios and times move with other work on the two cores: a build running beside a capture"
  echo "slows the rasteriser and the encoders alike, and what the encoders cannot get of the cores shows"
  echo "as the main thread waiting for a free place in the writer's queue."
  echo
  echo '```sh'
  for size in "${capture_sizes[@]}"; do
    for kind in png video; do capture_command "$size" "$kind"; done
  done
  echo '```'
  echo
}
# --- end of capture throughput -------------------------------------------------------------------

# --- the report ---------------------------------------------------------------------------------
cpu_over=()  # effects whose median update + render is over a 60 Hz frame
{
  echo "# Performance"
  echo
  echo "Measured by \`bench/report.sh\` on $(cat "$out/date") at commit $commit, build directory"
  echo "\`$build\` (RelWithDebInfo). Machine: $(nproc) x $cpu; renderer: ${renderer:-unknown}."
  echo "Load average (1, 5, 15 min) before the run: $load_before, after: $load_after. The whole run took"
  echo "$((elapsed / 60)) min $((elapsed % 60)) s. Other work on the machine shares both cores, so every"
  echo "figure is a median and the ratios matter more than the absolute times."
  echo
  echo "Every command below runs in the build directory (\`cd $build\`); the demo finds \`resources.dat\`"
  echo "from there. Frame 0 of every capture is left out of the figures: it carries the seek to \`--from\`."
  echo
  echo "## CPU time per frame at 1280x720"
  echo
  echo "\`update_ms\` and \`render_ms\` of the \`--stats\` report: the time the main thread spends in the"
  echo "effect's updates (fixed steps and the frame update) and in its \`Render\`, 20 frames 4 s apart from"
  echo "the middle of each effect. With the software rasteriser, \`Render\` also waits whenever the GL"
  echo "layer has to wait for the rasteriser (mapping a buffer still being drawn from, reading a target"
  echo "back), so most of the rasterising shows up as render time."
  echo
  echo "| effect | update, median ms | render, median ms | update + render, median ms | update + render, max ms |"
  echo "|---|---:|---:|---:|---:|"
  for e in "${effects[@]}"; do
    csv="$out/$e-1280x720.csv"
    u=$(column "$csv" "$e" '$4' | median)
    r=$(column "$csv" "$e" '$5' | median)
    t=$(column "$csv" "$e" '$4 + $5' | median)
    x=$(column "$csv" "$e" '$4 + $5' | largest)
    echo "| $e | $u | $r | $t | $x |"
    if [ "$t" != "n/a" ] && awk -v t="$t" 'BEGIN { exit !(t > 16.7) }'; then cpu_over+=("$e"); fi
  done
  echo
  echo "Commands (one per effect):"
  echo
  echo '```sh'
  for e in "${effects[@]}"; do echo "${command[$e-1280x720]}"; done
  echo '```'
  echo
  echo "## Frames per second"
  echo
  echo "1000 / the median \`frame_ms\` of the same captures: in capture mode a frame's time runs from the"
  echo "start of the tick to the end of reading the back buffer back, which waits for the rasteriser; it"
  echo "leaves out writing the PNG."
  echo
  echo "| effect | 640x360 fps | 640x360 frame, median ms | 1280x720 fps | 1280x720 frame, median ms |"
  echo "|---|---:|---:|---:|---:|"
  for e in "${effects[@]}"; do
    row="| $e"
    for size in "${sizes[@]}"; do
      f=$(column "$out/$e-$size.csv" "$e" '$6' | median)
      fps=$(awk -v f="$f" 'BEGIN { if (f + 0 > 0) printf "%.1f", 1000 / f; else print "n/a" }')
      row+=" | $fps | $f"
    done
    echo "$row |"
  done
  echo
  echo "Commands at 640x360 (those at 1280x720 are listed above):"
  echo
  echo '```sh'
  for e in "${effects[@]}"; do echo "${command[$e-640x360]}"; done
  echo '```'
  echo
  echo "## Start-up time"
  echo
  echo "From launch to the first frame at 1280x720: **$startup_median s** (median of three runs)."
  echo "The shell records the time and then execs the demo, once the virtual display is up; the demo"
  echo "writes each frame's PNG as soon as the frame is read back. So start-up is the time of frame 0's"
  echo "PNG, less the launch time, frame 0's \`frame_ms\` and the time to write one PNG, the last estimated"
  echo "from frame 1 as (time of frame 1's PNG - time of frame 0's PNG - frame 1's \`frame_ms\`). It covers loading the"
  echo "archive, creating the device and compiling every shader, the effects' start-up and the first"
  echo "tick's set-up, but not the first frame's own work."
  echo
  echo "| run | start-up s | frame 0 s | PNG write s |"
  echo "|---|---:|---:|---:|"
  i=1
  for s in "${startups[@]}"; do
    read -r a b c <<<"$s"
    echo "| $i | $a | $b | $c |"
    i=$((i + 1))
  done
  echo
  echo '```sh'
  echo "$startup_cmd"
  echo "stat -c %.9Y $out/startup/frame_00000.png $out/startup/frame_00001.png"
  echo '```'
  echo
  echo "## Peak resident memory"
  echo
  echo "\`Maximum resident set size\` of \`/usr/bin/time -v\` for each capture above (the whole demo starts"
  echo "every time: every effect's resources are made at start-up, then 4 s of one effect play)."
  echo
  echo "| effect | 640x360 MiB | 1280x720 MiB |"
  echo "|---|---:|---:|"
  peak=0
  for e in "${effects[@]}"; do
    row="| $e"
    for size in "${sizes[@]}"; do
      k=$(peak_kib "$out/$e-$size.time")
      if [ "${k:-0}" -gt "$peak" ]; then peak=$k; fi
      row+=" | $(awk -v k="${k:-0}" 'BEGIN { printf "%.0f", k / 1024 }')"
    done
    echo "$row |"
  done
  echo
  echo "Largest: **$(awk -v k="$peak" 'BEGIN { printf "%.0f", k / 1024 }') MiB**. Commands: those of the captures above."
  echo
  echo "## Landscape: terrain streaming and flock step, parallel against one thread"
  echo
  echo "Real (wall) time per call, median of three repetitions. *scheduler* runs the tasks on the"
  echo "scheduler with its workers as the demo does; *one thread* runs the same work inline without a"
  echo "scheduler; *tasks without workers* queues the same tasks on a scheduler with no workers, which"
  echo "shows what the task machinery itself costs. Speed-up = one thread / scheduler."
  echo
  echo "| benchmark | scheduler ms | one thread ms | tasks without workers ms | speed-up | chunks generated per frame | chunks drawn |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  awk -F, '
    $1 == "name" { delete col; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    {
      name = $1; gsub(/"/, "", name)
      if (name !~ /_median$/) next
      split(name, part, "/"); bench = part[1]; mode = part[2]; sub(/mode:/, "", mode)
      t = $col["real_time"]; unit = $col["time_unit"]; gsub(/"/, "", unit)
      if (unit == "us") t /= 1000; else if (unit == "ns") t /= 1e6
      time[bench, mode] = t
      gen[bench] = ("generated/frame" in col) ? $col["generated/frame"] : ""
      drawn[bench] = ("drawn" in col) ? $col["drawn"] : ""
      if (!(bench in seen)) { seen[bench] = 1; order[++n] = bench }
    }
    END {
      for (k = 1; k <= n; k++) {
        b = order[k]
        s = time[b, 1]; o = time[b, 0]; w = time[b, 2]
        printf "| %s | %.3f | %.3f | %.3f | %.2f | %s | %s |\n", b, s, o, w, (s > 0 ? o / s : 0), \
               (gen[b] == "" ? "-" : sprintf("%.2f", gen[b])), (drawn[b] == "" ? "-" : drawn[b])
      }
    }' "$out/bench_stream.csv" "$out/bench_flock.csv"
  echo
  echo "A speed-up below 1 means the tasks cost more than the workers gain: a copy task is one chunk's"
  echo "20 KiB of copies and a flock's step a few microseconds of work, against a queue lock, a record and"
  echo "a wake-up per task; on two cores shared with other work the worker often finds no core free."
  echo
  echo "AroundTheLoop flies the flocks' waypoint loop at their top speed (12 units/s) as the demo's"
  echo "camera does; StraightAhead flies over fresh ground at the free camera's Shift speed (300 units/s);"
  echo "FreshGround jumps 100 km a frame, so every visible chunk is generated, as in the effect's first"
  echo "frame. FlockStep is one fixed step of the configured flocks (8 flocks of 64 boids), one task per"
  echo "flock."
  echo
  echo '```sh'
  printf '%s\n' "${bench_cmds[@]}"
  echo '```'
  echo
  capture_throughput
  echo "## Over 16.7 ms of CPU work per frame"
  echo
  if [ "${#cpu_over[@]}" -eq 0 ]; then
    echo "No effect's median update + render is above 16.7 ms at 1280x720."
  else
    echo "Effects whose median update + render at 1280x720 is above 16.7 ms (one 60 Hz frame), and why:"
    echo
    for e in "${cpu_over[@]}"; do
      echo "- **$e**: $(cause "$e")"
    done
  fi
  echo
  notes
} >"$report.new"
mv "$report.new" "$report"
echo "Wrote $report (measurements in $build/$out, log in $build/$out/log)"
