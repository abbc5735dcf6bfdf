// Implements PanelFactory and the panel's parts for the simulated world.
#include "backends/sim/sim_panel.h"

#include <cmath>
#include <type_traits>

#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

std::string PictureName(const PicturePtr& p) {
  auto* sp = dynamic_cast<const SimPicture*>(p.get());
  if (!sp) return {};
  return sp->relativeName.empty() ? sp->fullName : sp->relativeName;
}

void MemberFailures::Check(const char* member) const {
  if (members.count(member)) RaiseNoSuchMember();
}

void SimTextLine::SetFontClass(const std::string& v) {
  fail.Check("FontClass");
  Wrote();
  fontClass = v;
  if (v.rfind("LSU", 0) == 0 && v.size() > 3) {
    try {
      font.size = static_cast<Single>(std::stoi(v.substr(3)));
    } catch (const std::exception&) {
    }
  }
}

void SimImage::SetPicture(PicturePtr p) {
  fail.Check("Picture");
  Wrote();
  picture = std::move(p);
  if (picture) {
    Single tpp = twipsPerPixel_();
    width = static_cast<Single>(picture->WidthPixels()) * tpp;
    height = static_cast<Single>(picture->HeightPixels()) * tpp;
  }
}

SimKeyButton::SimKeyButton(std::string name, const KeyPersisted& persisted)
    : SimPart(std::move(name), "Key", nullptr), persisted(persisted) {
  state.unten = persisted.unten;
  state.farbe = persisted.backColor;
  state.farbe2 = persisted.backColorTasteUnten;
  state.freigabe = persisted.enabled;
  state.bereit = True;
  drawn = state;
}

void SimKeyButton::SetNeuzeichnen(Boolean v) {
  fail.Check("Neuzeichnen");
  Wrote();
  if (v == True) {
    drawn = state;
    ++redraws;
  }
}

SimTimer::~SimTimer() { Disarm(); }

void SimTimer::Arm() {
  Disarm();
  if (interval_ <= 0) return;
  pending_ = clock_.ScheduleAfter(interval_, [this] {
    pending_ = 0;
    if (enabled_ != True) return;
    ++ticks_;
    Arm();  // a timer keeps ticking until it is disabled
    trace_.Add("tick");
    if (sink_ && *sink_) (*sink_)->Timer_Timer();
  });
}

void SimTimer::Disarm() {
  if (pending_) clock_.Cancel(pending_);
  pending_ = 0;
}

void SimTimer::SetEnabled(Boolean v) {
  bool on = v != False;
  if (on == (enabled_ == True)) return;
  enabled_ = on ? True : False;
  if (on)
    Arm();
  else
    Disarm();
}

void SimTimer::SetInterval(Long ms) {
  interval_ = ms;
  if (enabled_ == True) Arm();
}

std::string SimLanguage::LookupText(const std::string& key) {
  failureCheck_(key);
  auto it = texts_.find(key);
  std::string text = it == texts_.end() ? key : it->second;
  trace_.Add("lookupText", {{"key", key}, {"text", text}});
  return text;
}

Single FixedPitchMeasure(const std::string& text, const FontObject& font, Single) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  auto& f = const_cast<FontObject&>(font);
  return static_cast<Single>(chars) * 0.6f * f.Size() * 20.0f;
}

Single SimSurface::TextWidth(const std::string& text) {
  fail.Check("TextWidth");
  ++textWidthCalls;
  Single w = measure_(text, font, twipsPerPixel_());
  // The measurement, not the text: a long text measured again and again would otherwise fill the trace.
  trace_.Add("textWidth", {{"bytes", text.size()}, {"width", w}});
  return w;
}

SimPanelFactory::SimPanelFactory(SimPanelContext context)
    : context_(std::move(context)), surface_(context_.trace, context_.twipsPerPixel, context_.measure) {
  surface_.writes = &propertyWrites_;
  surface_.font.writes = &propertyWrites_;
}

SimPanelFactory::~SimPanelFactory() = default;

template <class T>
T& SimPanelFactory::Keep(const std::string& key, std::unique_ptr<T> part) {
  T& ref = *part;
  if constexpr (std::is_base_of_v<WriteCounter, T>) ref.writes = &propertyWrites_;
  if constexpr (requires { ref.font.writes; }) ref.font.writes = &propertyWrites_;
  parts_[key] = std::move(part);
  order_.push_back(key);
  return ref;
}

namespace {
std::string Indexed(const std::string& name, Integer index) {
  return index > 0 ? name + "(" + std::to_string(index) + ")" : name;
}
}  // namespace

PictureBox& SimPanelFactory::CreatePictureBox(const std::string& name, Control* container) {
  return Keep(name, std::make_unique<SimPictureBox>(name, "VWSPicBox", container));
}

TextLine& SimPanelFactory::CreateTextLine(const std::string& name, Integer index, Control* container) {
  return Keep(Indexed(name, index), std::make_unique<SimTextLine>(Indexed(name, index), "VWSIndex", container));
}

ImageControl& SimPanelFactory::CreateImage(const std::string& name, Integer index, Control* container) {
  return Keep(Indexed(name, index), std::make_unique<SimImage>(Indexed(name, index), container, context_.twipsPerPixel));
}

KeyButton& SimPanelFactory::CreateKeyButton(const std::string& name, const KeyPersisted& persisted) {
  return Keep(name, std::make_unique<SimKeyButton>(name, persisted));
}

LineControl& SimPanelFactory::CreateLine(const std::string& name) {
  return Keep(name, std::make_unique<SimLine>(name, "Line", nullptr));
}

TimerControl& SimPanelFactory::CreateTimer(const std::string& name) {
  auto& t = Keep(name, std::make_unique<SimTimer>(context_.clock, context_.trace));
  t.SetSink(&sink_);
  return t;
}

LanguageSelector& SimPanelFactory::CreateLanguageSelector(const std::string& name) {
  return Keep(name, std::make_unique<SimLanguage>(context_.trace, context_.lookupFailureCheck, context_.texts));
}

void SimPanelFactory::ReleaseMouseOn(const std::string& keyName) {
  if (!sink_) return;
  context_.trace.Add("press", {{"key", keyName}});
  if (keyName == "SchrittOkKey")
    sink_->SchrittOkKey_MouseUp();
  else if (keyName == "SchrittFunkKey")
    sink_->SchrittFunkKey_MouseUp();
}

namespace {
template <class T>
T& Find(std::map<std::string, std::unique_ptr<Port>>& parts, const std::string& key) {
  auto it = parts.find(key);
  T* p = it == parts.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  if (!p) throw std::out_of_range("no panel part " + key);
  return *p;
}
}  // namespace

SimPictureBox& SimPanelFactory::pictureBox(const std::string& name) { return Find<SimPictureBox>(parts_, name); }
SimTextLine& SimPanelFactory::textLine(int index) { return Find<SimTextLine>(parts_, Indexed("SchrittText", index)); }
SimImage& SimPanelFactory::image(const std::string& name) { return Find<SimImage>(parts_, name); }
SimKeyButton& SimPanelFactory::key(const std::string& name) { return Find<SimKeyButton>(parts_, name); }
SimLine& SimPanelFactory::line(const std::string& name) { return Find<SimLine>(parts_, name); }
SimTimer& SimPanelFactory::timer() { return Find<SimTimer>(parts_, "Timer"); }

}  // namespace ovrelt::sim
