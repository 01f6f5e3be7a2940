#!/usr/bin/env bash
# Measures the demo on this machine and rewrites docs/PERFORMANCE.md with the figures and the exact
# command behind each one:
#   - per effect, the median CPU time of update and of render per frame at 1280x720 (--stats),
#   - frames per second at 640x360 and 1280x720 (from the frame time of a capture),
#   - start-up time from launch to the first frame, split into the work before the warm-up passes
#     and the warm-up itself (the demo's own start-up line),
#   - peak resident memory (/usr/bin/time -v) and where it went (the demo's memory line),
#   - per effect, the GPU time of every pass at 1280x720 (the passes file of --stats),
#   - a bundle bind and draw through the GPU layer against the same calls as raw OpenGL (bench_gpu),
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
  cmake --build "$build" -j2 --target orvane archive bench_landscape bench_gpu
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

# How start-up was profiled, and what is left in it.
startup_notes() {
  echo "Profiled with \`perf record -F 500 --call-graph dwarf\` on the start-up command (and the same"
  echo "measured with the start-up line), the work before the warm-up took 2.1 to 2.4 s at 6001df8: decoding"
  echo "the soundtrack 0.66 s, the split's buffers 0.44 s, the tunnel's rope warm-up 0.23 s, the intro's"
  echo "rings and the credits' wave 0.2 s each (their warm-up steps computed every step's vertices, of"
  echo "which only the last are drawn), the landscape 0.19 s, the device and shaders 0.13 s. Since then:"
  echo
  echo "- the soundtrack's header is read at once (a file that is not sound still fails start-up) and its"
  echo "  samples are decoded on a worker, which the warm-up overlaps; the first play or seek waits for it;"
  echo "- the warm-up steps of the intro's rings and the credits' wave place their vertices on the last"
  echo "  step only (the same numbers, without a sine and cosine per particle per step);"
  echo "- the tunnel's ropes take their warm-up steps on the workers, one task a rope, while the effects"
  echo "  after it start; whatever touches the ropes waits for them;"
  echo "- the terrain cache's 60 MiB of grids are no longer zeroed when it is made."
  echo
  echo "The largest part left is the driver's: creating the split's two dynamic vertex buffers"
  echo "(10 Mi x 24 and 6 Mi x 16 bytes, 336 MiB, sizes the effect fixes). Mesa's llvmpipe zero-fills every"
  echo "new buffer inside \`glNamedBufferStorage\` (the profile's \`memset\` under \`Device::CreateBuffer\`,"
  echo "about 0.35 s with its page faults), and no OpenGL call on this Mesa (22.3) makes a buffer without"
  echo "it; the layer passes no data and makes no CPU copy of its own. Nothing is loaded twice: every"
  echo "archive entry and shader is read once. Mesa's on-disk shader cache is on by default"
  echo "(\`~/.cache/mesa_shader_cache\`) and serves the warm-up's shaders from the second run on: with"
  echo "\`MESA_SHADER_CACHE_DISABLE=true\` the warm-up took 10.9 to 11.2 s against 8.1 to 8.5 s with it,"
  echo "before the warm-up unchanged; the runs above use the cache as a player's second start would."
}

# How the peak memory was profiled.
memory_notes() {
  echo "A heap profile splits the rest further (\`heaptrack ./orvane --capture DIR --size 1280x720 --fps 5"
  echo "--from 32 --to 33\` at 1ed5f2f, the landscape being the largest): the heap peaked at 931 MiB, of which"
  echo "744 MiB were allocated inside the driver. 553 MiB of those are the GPU objects above; the other"
  echo "190 MiB are the rasteriser's working memory: about 140 MiB allocated while it draws (the vertices the"
  echo "geometry shaders emit for the landscape's million triangles, and the binned scenes) and the rest"
  echo "while it compiles the shaders. The program's own heap at that peak is about 80 MiB beyond the 56 MiB"
  echo "soundtrack: the terrain cache (2048 chunk records of 30 KiB, the effect's fixed size) 61 MiB, the"
  echo "plexus's neighbour rows 6 MiB, the debug-line buffer 4 MiB, the capture's read-back 4 MiB, and small"
  echo "things. So on this machine the goal of 150 MiB beyond the GPU objects and the soundtrack cannot be"
  echo "met while the software rasteriser's working memory and the LLVM and Mesa libraries live in the"
  echo "process; the program's own share is about half of it. No object is held twice: buffers and"
  echo "textures are made from the caller's data and keep no CPU copy (a dynamic texture keeps one staging"
  echo "copy of its level 0 between uploads, and no effect makes one), the soundtrack is decoded once and"
  echo "moved, not converted, when it is already stereo at the output rate, archive entries are decoded"
  echo "into a buffer that is freed once uploaded, and the archive itself (0.2 MiB) stays in memory as the"
  echo "resource manager reads it. Since the report at d9332ad the terrain cache's grids are no longer"
  echo "zeroed when it is made, so they become resident only as the ground is generated."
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

# One effect's passes at 1280x720 from the passes file of --stats: per pass (its place in the
# effect's frame), the median GPU time over the sampled frames, its share of the sum of the medians,
# and what it wrote and drew in the last frame. Frames before `from` (the warm-up at time 0 and the
# frame that carries the seek) are left out. A compute pass's draws field holds a comma.
pass_table() {  # passes-file effect from
  awk -F, -v e="$2" -v from="$3" '
    NR == 1 || $2 != e || $1 + 0 < from + 0.1 { next }
    {
      i = $3 + 0
      draws = $6; for (k = 7; k < NF; k++) draws = draws "," $k
      what[i] = $4 " | " $5 " | " draws
      n[i]++; v[i, n[i]] = $NF + 0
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
      top = 0
      for (i = 0; i <= last; i++) {
        if (med[i] > med[top]) top = i
        printf "| %d | %s | %.2f | %.0f %% |\n", i, what[i], med[i], (total > 0 ? 100 * med[i] / total : 0)
      }
      printf "| | **frame** | | | **%.2f** | |\n", total
      printf "TOP %d %.0f\n", top, (total > 0 ? 100 * med[top] / total : 0)
    }' "$1"
}

# What dominates an effect's GPU frame, and whether anything of ours (not the effect's fixed passes)
# could be cut.
dominant() {
  case "$1" in
    intro) echo "the full-screen background and the distorted titles; the blur chain is the effect's own. Nothing of ours runs in between: the passes are the effect's fixed work." ;;
    landscape) echo "the sky and the lower terrain surface (about 960 000 triangles through a geometry shader). Both are the effect's fixed passes; the chunk culling that decides what is drawn is already the effect's own." ;;
    plexus) echo "the full-screen sky and the composite; the line strips go into the sky's target before it is flushed, so their time is in the sky's figure. The passes are the effect's fixed work." ;;
    tunnel) echo "the full-screen composite, the line web and the full-screen copies; the passes are the effect's fixed work." ;;
    split) echo "the translucent tubes into the weighted-blend targets, then the full-screen sky and composite; the passes are the effect's fixed work." ;;
    credits) echo "the two vertical blurs of the particle wave (compute) and the composite; the passes are the effect's fixed work." ;;
    *) echo "not analysed." ;;
  esac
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
      grep 'peak resident memory' "$out/log" | tail -n 1 >"$base.memory"
      rm -rf "$out/frames"
    fi
  done
done

# --- start-up: to the first frame, three times ---------------------------------------------------
# The demo's start-up line times its start-up sequence and the warm-up passes; the first frame's own
# time comes from the stats file.
startup_cmd="${display}./orvane --capture $out/startup --size 1280x720 --fps 5 --to 0 --stats $out/startup.csv"
for i in 1 2 3; do
  [ "$measure" = 1 ] || break
  rm -rf "$out/startup"
  run "$startup_cmd"
  f0=$(awk -F, '$1 == "0" { print $6; exit }' "$out/startup.csv")
  times=$(grep -o 'start-up [0-9.]* s, warm-up [0-9.]* s' "$out/log" | tail -n 1 | awk '{ print $2, $5 }')
  awk -v f0="$f0" -v times="$times" \
    'BEGIN { split(times, p, " "); printf "%.2f %.3f %s\n", p[1] + p[2] + f0 / 1000, f0 / 1000, times }' >>"$out/startup.txt"
  rm -rf "$out/startup"
done
mapfile -t startups <"$out/startup.txt"
startup_median=$(printf '%s\n' "${startups[@]}" | cut -d' ' -f1 | median)
prewarm_median=$(printf '%s\n' "${startups[@]}" | cut -d' ' -f3 | median)
warmup_median=$(printf '%s\n' "${startups[@]}" | cut -d' ' -f4 | median)

# --- capture throughput: the whole demo captured, into PNGs and into a video alone ----------------
# Its own section: capture_measure measures, capture_throughput prints it. The goal is a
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
capture_measure() {
  local size kind
  for size in "${capture_sizes[@]}"; do
    for kind in png video; do
      run "$(capture_command "$size" "$kind")"
      rm -rf "$out/capture-frames" "$out/capture-$size.mp4"
    done
  done
}
capture_throughput() {
  local size kind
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

# --- landscape benchmarks -----------------------------------------------------------------------
# Two runs: a CSV report needs the same counters in every row, and the two kinds count different things.
bench_args="--benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_out_format=csv"
bench_cmds=("./bench/bench_landscape --benchmark_filter=StreamChunks $bench_args --benchmark_out=$out/bench_stream.csv"
            "./bench/bench_landscape --benchmark_filter=FlockStep $bench_args --benchmark_out=$out/bench_flock.csv")
gpu_cmd="${display}./bench/bench_gpu --benchmark_filter=BundleDraw $bench_args --benchmark_out=$out/bench_gpu.csv"
if [ "$measure" = 1 ]; then
  for c in "${bench_cmds[@]}"; do run "$c"; done
  capture_measure
  run "$gpu_cmd"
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
  echo "start of the tick until the frame's read-back is queued (with llvmpipe, copying the back buffer"
  echo "into the read-back buffer waits for the rasteriser); it leaves out encoding and writing the PNG,"
  echo "done on workers."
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
  echo "From the start of the start-up sequence to the end of the first frame at 1280x720:"
  echo "**$startup_median s** (median of three runs), of which **$prewarm_median s** before the warm-up and"
  echo "**$warmup_median s** the warm-up passes (the demo's own start-up line, \"orvane: start-up S s,"
  echo "warm-up W s\"), and the rest the first frame (its \`frame_ms\`)."
  echo
  echo "*Before the warm-up* is all of the start-up sequence: finding and reading the archive, the"
  echo "settings, the blackboard, the scheduler, the device and every shader, and every effect's"
  echo "\`Init\` with its buffers, textures and simulated warm-up steps, and opening the soundtrack."
  echo "*The warm-up* is the fixed passes that render every effect at time zero before the clock starts,"
  echo "and waiting for the soundtrack's samples if they are not decoded by then. What happens before the"
  echo "sequence (loading the program and its libraries, reading the command line) is a few hundredths"
  echo "of a second and left out."
  echo
  echo "| run | to the first frame s | before the warm-up s | warm-up s | frame 0 s |"
  echo "|---|---:|---:|---:|---:|"
  i=1
  for s in "${startups[@]}"; do
    read -r a b d w <<<"$s"
    echo "| $i | $a | ${d:-n/a} | ${w:-n/a} | $b |"
    i=$((i + 1))
  done
  echo
  echo '```sh'
  echo "$startup_cmd"
  echo '```'
  echo
  startup_notes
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
  echo "Where it went, from the demo's memory line at the end of each 1280x720 capture (\"orvane: peak"
  echo "resident memory ...\"): the buffers and textures the effects create (llvmpipe keeps them in the"
  echo "process's memory; every mip level counted), the decoded soundtrack, the resident pages of the"
  echo "shared libraries (file-backed), and the rest: the program's own data and the rasteriser's"
  echo "working memory."
  echo
  echo "| effect | peak MiB | GPU buffers MiB | GPU textures MiB | soundtrack MiB | libraries MiB | the rest MiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for e in "${effects[@]}"; do
    line=$(cat "$out/$e-1280x720.memory" 2>/dev/null || true)
    echo "$line" | awk -v e="$e" '{
      for (i = 1; i <= NF; i++) if ($i ~ /^MiB[:,]?$/) v[++n] = $(i - 1)
      if (n < 6) { printf "| %s | n/a | | | | | |\n", e; exit }
      printf "| %s | %s | %s | %s | %s | %s | %s |\n", e, v[1], v[2], v[3], v[4], v[5], v[6] }'
  done
  echo
  memory_notes
  echo
  echo "## GPU time per pass at 1280x720"
  echo
  echo "From the passes file of the same captures (\`--stats FILE\` writes \`FILE-passes.csv\`): every"
  echo "draw and dispatch is a pass, timed on the GPU with timestamp queries read back a few frames later."
  echo "Median over the sampled frames; the share is of the sum of the medians. llvmpipe runs a pass's"
  echo "rasterising when the scene is flushed (at a target change, a read-back or a dispatch), and its"
  echo "timestamps mark those flushes, so a pass drawn into the same target as the passes after it"
  echo "can show 0 and the next flush carries its time: read a run of passes into one target as one."
  for e in "${effects[@]}"; do
    m=${middle[$e]}
    pass_table "$out/$e-1280x720-passes.csv" "$e" "$((m - 2))" >"$out/$e.passes"
    read -r _ top share < <(grep '^TOP' "$out/$e.passes" || echo "TOP - -")
    echo
    echo "### $e"
    echo
    echo "| pass | target | shader | draws | GPU ms | share |"
    echo "|---:|---|---|---|---:|---:|"
    grep -v '^TOP' "$out/$e.passes"
    echo
    echo "Largest: pass $top ($share % of the GPU frame). Dominated by $(dominant "$e")"
  done
  echo
  echo "## The GPU layer against raw OpenGL"
  echo
  echo "One bundle bound and drawn (program pipeline, input layout, vertex and index buffers, constant"
  echo "buffer, texture and sampler, blend, depth and rasteriser state, then a draw), through the layer and"
  echo "as the same raw OpenGL calls, median CPU time per bind and draw of five repetitions. The layer keeps"
  echo "every check it makes; the check of a shader combination runs once per combination, and a binding"
  echo "that is already in place is not made again."
  echo
  echo "| benchmark | ns per bind and draw |"
  echo "|---|---:|"
  awk -F, '$1 ~ /_median"?$/ { n = $1; gsub(/"/, "", n); sub(/_median$/, "", n); t[n] = $4; print "| " n " | " sprintf("%.0f", $4) " |" }
    END { if (t["BM_BundleDraw_RawGl"] > 0) printf "\nLayer / raw OpenGL: **%.2f**.\n", t["BM_BundleDraw_Layer"] / t["BM_BundleDraw_RawGl"] }' "$out/bench_gpu.csv"
  echo
  echo '```sh'
  echo "$gpu_cmd"
  echo '```'
  echo
  echo "## Before and after"
  echo
  echo "The figures before this round of work, measured on this machine with the commands of this report"
  echo "(start-up, memory: the report at d9332ad; the split of start-up: the start-up line on 6001df8; the"
  echo "GPU layer: bench_gpu before the layer skipped rebinding), and now:"
  echo
  rest_max=$(for e in "${effects[@]}"; do awk '{ for (i = 1; i <= NF; i++) if ($i == "rest") v = $(i + 1) } END { if (v != "") print v }' "$out/$e-1280x720.memory" 2>/dev/null; done | largest)
  beyond_max=$(for e in "${effects[@]}"; do awk '{ for (i = 1; i <= NF; i++) { if ($i == "rest") v = $(i + 1); if ($i == "libraries") l = $(i + 1) } } END { if (v != "") print v + l }' "$out/$e-1280x720.memory" 2>/dev/null; done | largest)
  ratio=$(awk -F, '$1 ~ /BM_BundleDraw_Layer_median/ { l = $4 } $1 ~ /BM_BundleDraw_RawGl_median/ { r = $4 }
    END { if (r > 0) printf "%.2f", l / r; else print "n/a" }' "$out/bench_gpu.csv")
  echo "| figure | before | now | goal |"
  echo "|---|---:|---:|---:|"
  echo "| start-up to the first frame at 1280x720, s | 8.83 | $startup_median | |"
  echo "| start-up before the warm-up at 1280x720, s | 2.2 to 2.4 | $prewarm_median | 1.0 |"
  echo "| peak resident memory, largest capture, MiB | 1091 | $(awk -v k="$peak" 'BEGIN { printf "%.0f", k / 1024 }') | |"
  echo "| peak memory beyond the GPU objects and the soundtrack, largest, MiB | - | $beyond_max | 150 |"
  echo "| of which not the libraries' pages (program data and the rasteriser's working memory), MiB | - | $rest_max | |"
  echo "| bundle bind and draw, layer / raw OpenGL | 1.8 | $ratio | 1.2 |"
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
