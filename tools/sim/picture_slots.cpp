// The panel's picture slots, found by trial: the control places pictures of trial sizes, the painter draws
// them, and a picture fits where the display list draws it whole inside its clip.
#include "tools/sim/picture_slots.h"

#include <array>
#include <memory>
#include <optional>
#include <sstream>

#include "backends/panel/panel_painter.h"
#include "backends/render/panel_renderer.h"
#include "backends/sim/sim_world.h"
#include "src/control/line_variables.h"
#include "src/platform/mglobal.h"
#include "src/platform/picture_limits.h"
#include "src/stepdisplay/picture_names.h"
#include "tools/sim/check.h"
#include "tools/sim/runner.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

constexpr const char* kDesignation = "M";
// Hand, hand S and view: a full row of three kinds and two plus symbols.
constexpr Integer kFullRow = 0x1 | 0x2 | 0x10;
// The share of a full row's room that a plus symbol gets, in twelfths; the kinds share the rest.
constexpr int kPlusTwelfths = 1;

// The pictures one trial gives: each kind of picture at one size.
enum Trial { kOk, kEmpty, kMachine, kHand, kKind, kPlus, kTrials };
using Sizes = std::array<PixelSize, kTrials>;
using Trials = std::array<bool, kTrials>;

// Where the file area of the trials lies: nowhere, the pictures are made up from their names.
const char* const kNowhere = "/picture-slots";

struct Seen {
  Trials fits{};  // drawn, and whole inside the clip
  bool rowFits = true;
  panel::Rect row;  // the row's clip
  int gap = 0;
};

Trial TrialOf(const std::string& relative) {
  const std::string name = Slashed(relative);
  if (name == Slashed(bilder::kEmpty)) return kEmpty;
  if (name.rfind("Standard/OK_", 0) == 0) return kOk;
  if (name.rfind("Standard/MachineSymbol_", 0) == 0) return kMachine;
  if (name.find("_Plus_") != std::string::npos) return kPlus;
  if (name.find("_Hand_") != std::string::npos) return kHand;
  return kKind;  // the other kinds, and the function key's default symbol, which no trial shows
}

bool Inside(const panel::Rect& r, const panel::Rect& clip) {
  return r.x >= clip.x && r.y >= clip.y && r.x + r.w <= clip.x + clip.w && r.y + r.h <= clip.y + clip.h;
}

// One panel with the step of machine 1 active, its OK key offered and the full row shown; `down`: the step
// acknowledged, so both keys show the blank face latched down.
Seen Look(Integer resolution, Single twipsPerPixel, const Sizes& sizes, bool down) {
  Scenario s;
  s.screen.widthPixels = resolution;
  s.screen.heightPixels = resolution * 3 / 4;
  s.screen.twipsPerPixel = twipsPerPixel;
  s.variables = {{kCountVariable, Integer{1}},
                 {MachineDesignationVariable(1), std::string(kDesignation)},
                 {kVarAufloesung, resolution},
                 {kVarArabisch, False},
                 {kVarSchrittAm, Integer{1001}},
                 {kVarHandEin, static_cast<Integer>(kOkBit | kFullRow)},
                 {kVarSchrittCustomer, Integer{0}},
                 {kVarFunktion, Integer{0}},
                 {kVarHandEin2, Integer{0}},
                 {QuittungsVariable(kDesignation), static_cast<Integer>(down ? kQuittungsBit : 0)}};
  RunHooks hooks;
  const std::string root = std::string(kNowhere) + "/";
  hooks.decoder = [&](const std::string& fullName) -> std::optional<sim::SimPicture> {
    // The loader names the picture as the control asked for it only once it is decoded.
    const std::string name = Slashed(fullName);
    const PixelSize size = sizes[TrialOf(name.rfind(root, 0) == 0 ? name.substr(root.size()) : name)];
    return sim::SimPicture(fullName, size.width, size.height);
  };
  Stage stage(s, kNowhere, {}, {}, hooks);
  stage.Start();
  stage.Perform(ScenarioEvent{0, 0, CallAction{"WerteLesen", ""}});

  const render::PanelSize size = render::PanelPixelSize(stage.panel(), twipsPerPixel);
  const panel::DisplayList list =
      panel::PaintPanel(stage.panel().parts(), stage.panel().surface(), twipsPerPixel, size.width, size.height);
  const panel::Rect whole{0, 0, list.width, list.height};
  Seen seen;
  Trials cut{};
  std::vector<panel::Rect> row;
  for (const auto& item : list.items) {
    const auto* image = std::get_if<panel::Image>(&item.op);
    const auto* picture = image ? dynamic_cast<const sim::SimPicture*>(image->picture.get()) : nullptr;
    if (!picture) continue;
    const Trial t = TrialOf(picture->relativeName);
    const panel::Rect at{image->x, image->y, static_cast<int>(picture->width), static_cast<int>(picture->height)};
    const panel::Rect clip = item.clip ? panel::Intersect(*item.clip, whole) : whole;
    const bool inside = Inside(at, clip);
    seen.fits[t] = true;
    cut[t] = cut[t] || !inside;
    if (t == kHand || t == kKind || t == kPlus) {
      row.push_back(at);
      seen.row = clip;
      seen.rowFits = seen.rowFits && inside;
    }
  }
  for (int t = 0; t < kTrials; ++t) seen.fits[t] = seen.fits[t] && !cut[t];
  if (row.size() >= 2) seen.gap = row[1].x - (row[0].x + row[0].w);
  return seen;
}

// The largest size of each searched picture that fits, found by halving for all of them at once; the
// others stay one pixel. `vertical` tries heights (the widths one pixel), otherwise widths, where the hand
// symbol fits as long as the whole row does.
Sizes Largest(Integer resolution, Single twipsPerPixel, bool down, bool vertical, const Trials& searched, Seen* last) {
  std::array<int, kTrials> fits{}, fails{};
  for (int t = 0; t < kTrials; ++t) {
    fits[t] = searched[t] ? 0 : 1;
    fails[t] = searched[t] ? kMaxPictureSide + 1 : 2;
  }
  auto sizesOf = [&](const std::array<int, kTrials>& n) {
    Sizes sizes;
    for (int t = 0; t < kTrials; ++t)
      sizes[t] = vertical ? PixelSize{1, std::max(1, n[t])} : PixelSize{std::max(1, n[t]), 1};
    return sizes;
  };
  for (;;) {
    std::array<int, kTrials> trial{};
    bool open = false;
    for (int t = 0; t < kTrials; ++t) {
      const bool searching = fails[t] - fits[t] > 1;
      trial[t] = searching ? (fits[t] + fails[t]) / 2 : fits[t];
      open = open || searching;
    }
    if (!open) break;
    const Seen seen = Look(resolution, twipsPerPixel, sizesOf(trial), down);
    for (int t = 0; t < kTrials; ++t) {
      if (fails[t] - fits[t] <= 1) continue;
      const bool fit = (!vertical && t == kHand) ? seen.fits[t] && seen.rowFits : seen.fits[t];
      (fit ? fits[t] : fails[t]) = trial[t];
    }
  }
  if (last) *last = Look(resolution, twipsPerPixel, sizesOf(fits), down);
  Sizes out;
  for (int t = 0; t < kTrials; ++t) out[t] = vertical ? PixelSize{1, fits[t]} : PixelSize{fits[t], 1};
  return out;
}

}  // namespace

PictureSlots FindPictureSlots(Integer resolution, Single twipsPerPixel) {
  Trials up{}, upHigh{}, down{};
  up[kOk] = up[kMachine] = up[kHand] = true;
  upHigh = up;
  upHigh[kKind] = upHigh[kPlus] = true;
  down[kEmpty] = true;
  Seen row;
  const Sizes wide = Largest(resolution, twipsPerPixel, false, false, up, &row);
  const Sizes high = Largest(resolution, twipsPerPixel, false, true, upHigh, nullptr);
  const Sizes downWide = Largest(resolution, twipsPerPixel, true, false, down, nullptr);
  const Sizes downHigh = Largest(resolution, twipsPerPixel, true, true, down, nullptr);
  PictureSlots s;
  s.resolution = resolution;
  s.keyUp = {wide[kOk].width, high[kOk].height};
  s.keyDown = {downWide[kEmpty].width, downHigh[kEmpty].height};
  s.machine = {wide[kMachine].width, high[kMachine].height};
  s.row = {row.row.w, row.row.h};
  s.gap = row.gap;
  // The hand symbol grew beside four pictures one pixel wide.
  s.rowRoom = wide[kHand].width + 4;
  const int plus = s.rowRoom * kPlusTwelfths / 12;
  s.plus = {plus, high[kPlus].height};
  s.kind = {(s.rowRoom - 2 * plus) / 3, std::min(high[kHand].height, high[kKind].height)};
  return s;
}

std::string PictureSlotTable(const std::vector<PictureSlots>& slots) {
  std::ostringstream out;
  auto size = [](const PixelSize& p) { return std::to_string(p.width) + " × " + std::to_string(p.height); };
  auto row = [&](const std::string& what, auto cell) {
    out << "| " << what << " |";
    for (const auto& s : slots) out << " " << cell(s) << " |";
    out << "\n";
  };
  out << "| picture |";
  for (const auto& s : slots) out << " " << s.resolution << " |";
  out << "\n|---|";
  for (std::size_t i = 0; i < slots.size(); ++i) out << "---|";
  out << "\n";
  row("OK key `Standard\\OK_<R>.gif`, drawn up", [&](const PictureSlots& s) { return size(s.keyUp); });
  row("blank key face `Standard\\Empty.gif` and the function key's symbols, drawn latched down",
      [&](const PictureSlots& s) { return size(s.keyDown); });
  row("machine symbol `Standard\\MachineSymbol_<designation>_<R>.gif`",
      [&](const PictureSlots& s) { return size(s.machine); });
  row("a step kind's share of a full symbol row", [&](const PictureSlots& s) { return size(s.kind); });
  row("a plus symbol's share of a full symbol row", [&](const PictureSlots& s) { return size(s.plus); });
  row("the symbol row's box; the room of a full row's five pictures between four gaps", [&](const PictureSlots& s) {
    return size(s.row) + "; " + std::to_string(s.rowRoom) + " (gaps of " + std::to_string(s.gap) + ")";
  });
  return out.str();
}

}  // namespace ovrelt::simtool
