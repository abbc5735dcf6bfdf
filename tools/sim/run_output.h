#pragma once
// What `run` writes as the run goes: trace.jsonl, index.html (the report) and, at its end, report.pdf, whose
// panels are drawn from the display lists the snapshot pictures were drawn from.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/scenario/report_header.h"
#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"
#include "tools/sim/report_pdf.h"
#include "tools/sim/runner.h"

namespace ovrelt::simtool {

class RunOutput : public RunObserver {
 public:
  RunOutput(std::filesystem::path dir, ReportHeader header) : dir_(std::move(dir)), header_(std::move(header)) {}

  // `hooks` with this output plugged in: its observer, and a renderer that keeps what each picture was
  // drawn from for the PDF.
  RunHooks With(const RunHooks& hooks);

  void Begin(const TraceWriteOptions& output, const OutputFolder& folder) override;
  void Event(const sim::TraceEvent& event) override { trace_.Write(event); }
  void Snapshot(const SnapshotRecord& snapshot) override;

  // The trace, the PDF, then the page, which links the PDF. False with a reason.
  bool Commit(const RunResult& result, std::string* error);

  // Where the PDF put each moment's panel.
  const std::vector<PdfPlacement>& pdfPlacements() const { return placements_; }

 private:
  std::filesystem::path dir_;
  OutputFolder folder_;  // dir_, held from Begin on
  ReportHeader header_;
  TraceFileWriter trace_;
  StoryboardFileWriter storyboard_;
  std::deque<SnapshotRecord> snapshots_;    // each until its event comes out of the folding
  std::size_t observed_ = 0;                // snapshots the run has taken so far
  std::map<std::size_t, PdfPanel> panels_;  // by snapshot number
  std::vector<ReportMoment> moments_;
  std::vector<PdfPlacement> placements_;
};

}  // namespace ovrelt::simtool
