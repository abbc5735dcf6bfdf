#pragma once
// One moment of the dry run's report, as the operator saw it: a snapshot's panel (hidden or shown, its
// colour, its keys), the message boxes shown since the moment before, the problems there, and what
// happened in plain words, with the trace lines themselves folded away. The page and the PDF draw it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/scenario/report_words.h"

namespace ovrelt::simtool {

inline constexpr std::size_t kMomentMessages = 5;  // message boxes drawn in one moment; the rest are counted

struct MomentLine {
  std::int64_t t = 0;
  std::string text;  // not escaped
  Actor actor = Actor::Control;
};

struct MomentProblem {
  std::size_t id = 0;  // 0: beyond the listed problems, so without an anchor
  std::string text;
};

struct ReportMoment {
  std::size_t number = 0;  // the snapshot's; 0 for what came after the last snapshot
  std::string anchor;      // "moment-3"
  std::string name;
  std::int64_t from = 0, t = 0;  // the events since `from`, the picture at `t`

  std::string png;    // the picture's file name; "" when none was drawn
  std::string error;  // why none was drawn
  bool drawFailed = false;
  enum class Panel { Unknown, Shown, Hidden, Gone } panel = Panel::Unknown;
  std::int64_t backColor = -1;
  std::vector<std::string> panelFacts;  // what the panel showed, in words

  std::vector<MomentProblem> problems;
  std::vector<MomentLine> messages;
  std::size_t moreMessages = 0;
  std::vector<MomentLine> lines;
  std::string earlier;           // the events before the listed ones, counted ("and before these: ...")
  std::string routine;           // the routine traffic, counted
  std::vector<std::string> raw;  // the listed events' trace lines

  bool asking() const { return panel == Panel::Shown && backColor == 0xFFFF; }
};

// The panel's state, from the `panel` of the snapshot's trace line (null once the control is gone), its
// texts cleaned as every output cleans them.
void DescribePanel(const nlohmann::json& panel, const TraceWriteOptions& options, ReportMoment& moment);

std::string MomentHtml(const ReportMoment& moment);

}  // namespace ovrelt::simtool
