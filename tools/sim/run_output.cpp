// run's output files, written as the run goes and committed at its end.
#include "tools/sim/run_output.h"

#include "backends/render/panel_renderer.h"

namespace ovrelt::simtool {

RunHooks RunOutput::With(const RunHooks& hooks) {
  RunHooks with = hooks;
  with.observer = this;
  if (hooks.render)
    with.render = [this, render = hooks.render](sim::SimPanelFactory& panel, float twipsPerPixel,
                                                const std::string& png, std::string* error) {
      if (!render(panel, twipsPerPixel, png, error)) return false;
      // The snapshot's record comes next, under this number.
      panels_[observed_ + 1] = PdfPanel{render::PanelDisplayList(panel, twipsPerPixel), twipsPerPixel};
      return true;
    };
  return with;
}

void RunOutput::Begin(const TraceWriteOptions& output, const OutputFolder& folder) {
  folder_ = folder;
  std::string error;
  if (!trace_.Open(folder_, "trace.jsonl", output, &error) || !storyboard_.Open(folder_, "index.html", output, &error))
    throw OutputError(error);
  if (header_.pdf)
    storyboard_.SetMomentSink([this](const ReportMoment& m) {
      moments_.push_back(m);
      moments_.back().raw.clear();  // the PDF leaves the trace lines to the page
    });
  // The storyboard tells what the trace holds: its idle ticks folded, each snapshot's moment closed
  // once the ticks held back before it are out.
  trace_.SetFoldedListener([this](const sim::TraceEvent& e) {
    if (e.ev == "snapshot" && !snapshots_.empty()) {
      storyboard_.Snapshot(snapshots_.front());
      snapshots_.pop_front();
    }
    storyboard_.Event(e);
  });
}

void RunOutput::Snapshot(const SnapshotRecord& snapshot) {
  ++observed_;
  snapshots_.push_back(snapshot);
}

bool RunOutput::Commit(const RunResult& result, std::string* error) {
  if (!trace_.Commit(error)) return false;
  for (const auto& s : snapshots_) storyboard_.Snapshot(s);
  snapshots_.clear();
  storyboard_.End(result.virtualTime);
  if (header_.pdf) {
    // A picture that could not be written is not in the report, nor in the PDF.
    for (auto it = panels_.begin(); it != panels_.end();)
      it = it->first <= result.snapshots.size() && !result.snapshots[it->first - 1].png.empty() ? std::next(it)
                                                                                                : panels_.erase(it);
    ReportPdfInput input{&header_, &result, &storyboard_.digest(), &moments_, &panels_};
    if (!WriteReportPdf(folder_, kReportPdfName, input, &placements_, error)) return false;
  }
  return storyboard_.Commit(header_, result, error);
}

}  // namespace ovrelt::simtool
