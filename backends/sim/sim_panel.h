#pragma once
// Implements PanelFactory in the simulated world: the panel's parts of the one model with this world's
// hooks (scripted failures, counted writes), its timer on the virtual clock, the language selector and
// the surface's text measurement.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backends/panel/panel_model.h"
#include "backends/sim/sim_clock.h"
#include "backends/sim/trace.h"
#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::sim {

class SimPicture : public Picture {
 public:
  SimPicture(std::string fullName, Long width, Long height) : fullName(std::move(fullName)), width(width), height(height) {}
  Long WidthPixels() const override { return width; }
  Long HeightPixels() const override { return height; }
  std::string fullName;
  std::string relativeName;  // as the control asked for it
  Long width, height;
  // Premultiplied ARGB32, filled when a decoder is installed; shared by every load of the same file.
  std::shared_ptr<const std::vector<std::uint32_t>> argb;
};

std::string PictureName(const PicturePtr& p);

// A member listed here fails with the given number on every access (to script a broken part).
struct MemberFailures {
  std::set<std::string> members;
  void Check(const char* member) const;
};

using SimFont = panel::FontModel;
using KeyFace = panel::KeyFace;

// The simulated world's hooks on a part of the panel: a scripted failure on access; each write counted in
// the factory's count (so that a test sees every write of a pass), colour writes also by the part.
template <class Model>
class SimPart : public Model {
 public:
  using Model::Model;
  void OnAccess(const char* member) override { fail.Check(member); }
  void OnWrite(const char* member) override;
  MemberFailures fail;
  int* writes = nullptr;
  int backColorWrites = 0;
};

template <class Model>
void SimPart<Model>::OnWrite(const char* member) {
  if (std::string_view(member) == "BackColor") ++backColorWrites;
  if (writes) ++*writes;
}

using SimParts = panel::PartKinds<SimPart>;

// Ticks on the virtual clock, traced.
class SimTimer : public panel::TimerModel {
 public:
  SimTimer(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}
  ~SimTimer() override;
  void SetSink(PanelEvents** sink) { sink_ = sink; }
  int ticks() const { return ticks_; }
  bool armed() const { return pending_ != 0; }

 protected:
  void Start(Long ms) override;
  void Stop() override;

 private:
  SimClock& clock_;
  Trace& trace_;
  PanelEvents** sink_ = nullptr;
  SimClock::TaskId pending_ = 0;
  int ticks_ = 0;
};

// The language texts of the current language: a missing key gives its own key back.
class SimLanguage : public LanguageSelector {
 public:
  SimLanguage(Trace& trace, std::function<void(const std::string&)> failureCheck,
              const std::map<std::string, std::string>& texts)
      : trace_(trace), failureCheck_(std::move(failureCheck)), texts_(texts) {}
  std::string LookupText(const std::string& key) override;

 private:
  Trace& trace_;
  std::function<void(const std::string&)> failureCheck_;
  const std::map<std::string, std::string>& texts_;
};

// Measures text in the control's own font; replaceable by a real font's metric.
using TextMeasure = std::function<Single(const std::string& text, const FontObject& font, Single twipsPerPixel)>;
// A deterministic metric: every character of a font of size s is 0.6 s points wide (20 twips a point).
Single FixedPitchMeasure(const std::string& text, const FontObject& font, Single twipsPerPixel);

class SimSurface : public SimPart<panel::SurfaceModel> {
 public:
  SimSurface(Trace& trace, std::function<Single()> twipsPerPixel, TextMeasure measure)
      : trace_(trace), twipsPerPixel_(std::move(twipsPerPixel)), measure_(std::move(measure)) {}
  Single TextWidth(const std::string& text) override;
  Single Width() override { return width; }
  Single Height() override { return height; }

  Single width = design::kPanelWidth, height = design::kPanelHeight;
  int textWidthCalls = 0;

 private:
  Trace& trace_;
  std::function<Single()> twipsPerPixel_;
  TextMeasure measure_;
};

struct SimPanelContext {
  SimClock& clock;
  Trace& trace;
  std::function<Single()> twipsPerPixel;
  std::function<void(const std::string& key)> lookupFailureCheck;
  const std::map<std::string, std::string>& texts;
  TextMeasure measure = FixedPitchMeasure;
};

class SimPanelFactory : public PanelFactory {
 public:
  explicit SimPanelFactory(SimPanelContext context);
  ~SimPanelFactory() override;

  UserControlSurface& Surface() override { return surface_; }
  PictureBox& CreatePictureBox(const std::string& name, Control* container) override;
  TextLine& CreateTextLine(const std::string& name, Integer index, Control* container) override;
  ImageControl& CreateImage(const std::string& name, Integer index, Control* container) override;
  KeyButton& CreateKeyButton(const std::string& name, const KeyPersisted& persisted) override;
  LineControl& CreateLine(const std::string& name) override;
  TimerControl& CreateTimer(const std::string& name) override;
  LanguageSelector& CreateLanguageSelector(const std::string& name) override;
  void SetEventSink(PanelEvents* sink) override { sink_ = sink; }

  // The container's deliveries, as the operator's mouse or the timer would cause them.
  void ReleaseMouseOn(const std::string& keyName);
  PanelEvents* sink() const { return sink_; }

  // Parts by name ("SchrittText(2)" for array elements), in creation order.
  SimSurface& surface() { return surface_; }
  SimParts::PictureBox& pictureBox(const std::string& name);
  SimParts::TextLine& textLine(int index);
  SimParts::Image& image(const std::string& name);  // "MaschinenSym" or "SchrittHandSym(3)"
  SimParts::KeyButton& key(const std::string& name);
  SimParts::Line& line(const std::string& name);
  SimTimer& timer();
  const std::vector<std::string>& creationOrder() const { return parts_.keys(); }
  const panel::PanelParts& parts() const { return parts_; }
  // Property writes of every part and the surface (fonts included; the timer's not), since creation.
  int propertyWrites() const { return propertyWrites_; }

 private:
  template <class T>
  T& Keep(const std::string& key, std::unique_ptr<T> part);

  SimPanelContext context_;
  SimSurface surface_;
  panel::PanelParts parts_;
  PanelEvents* sink_ = nullptr;
  int propertyWrites_ = 0;
};

}  // namespace ovrelt::sim
