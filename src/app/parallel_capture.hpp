#pragma once
// The pieces of a capture that its serial loop and its parallel spans share, and how a parallel
// capture cuts the frames into spans (exposed so the cut can be checked on its own).

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace kelv {

class DemoEngine;

// The frames the capture will render: --from to --to or the timeline's end.
int64_t FramesToRender(const CommandLine& cl, const DemoEngine& engine);

// Where a capture's frames go, as its last line names it: its folder, its video, or both.
std::string CaptureDestination(const CommandLine& cl);

// ffmpeg's command line: raw RGBA frames on its standard input, the soundtrack from --from on.
std::vector<std::string> FfmpegArguments(const CommandLine& cl, uint32_t width, uint32_t height,
                                         const std::string& soundtrack);

// Frames first .. end - 1 of a capture.
struct Span {
  int64_t first = 0;
  int64_t end = 0;
  bool operator==(const Span&) const = default;
};

// At most `spans` spans, in order, covering every frame, each at least one frame long, cut so that
// the costliest span costs as little as it can: a span costs processCost, the `unseen` cost of every
// frame before it (which it plays without drawing) and the `render` cost of its own frames.
std::vector<Span> CutIntoSpans(const std::vector<double>& render, const std::vector<double>& unseen, int spans,
                               double processCost);

// As many processes as there are cores, but no more than the memory available holds.
int DefaultJobs(uint64_t availableBytes, uint64_t bytesPerJob, unsigned cores);

// The command line of the process that renders one span: the capture's own options (its folder,
// not its video), the span, and the folder it marks its frames done in (raw frames with rawFrames).
std::vector<std::string> SpanArguments(const CommandLine& cl, const std::string& program, const Span& span,
                                       bool last, const std::string& spool, bool rawFrames);

}  // namespace kelv
