// Implements PanelFactory for the simulated world: the model's parts with this world's hooks.
#include "backends/sim/sim_panel.h"

#include <stdexcept>

#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

// Builds the panel's parts for the simulated world and hands them out again by name. Each Create
// method passes its new part to Keep, which stores it in parts_ and, where the part counts writes,
// points it at the factory's shared counter; the accessors at the end look parts up there and cast
// them to their simulated type. Events reach the panel through sink_, from the timer on the
// virtual clock or from ReleaseMouseOn.
std::string PictureName(const PicturePtr& p) {
  auto* sp = dynamic_cast<const SimPicture*>(p.get());
  if (!sp) return {};
  return sp->relativeName.empty() ? sp->fullName : sp->relativeName;
}

void MemberFailures::Check(const char* member) const {
  if (members.count(member)) RaiseNoSuchMember();
}

// The scheduled task captures this, so it has to be cancelled before the timer goes away.
SimTimer::~SimTimer() { Stop(); }

void SimTimer::Start(Long ms) {
  pending_ = clock_.ScheduleAfter(ms, [this] {
    // This task has run, so its id must no longer count as armed or be cancelled by Stop.
    pending_ = 0;
    if (enabled_ != True) return;
    ++ticks_;
    Rearm();  // a timer keeps ticking until it is disabled
    trace_.Add("tick");
    // The sink is read at each tick through a pointer to the factory's own pointer; without a sink
    // the tick is still counted and traced.
    if (sink_ && *sink_) (*sink_)->Timer_Timer();
  });
}

void SimTimer::Stop() {
  if (pending_) clock_.Cancel(pending_);
  pending_ = 0;
}

std::string SimLanguage::LookupText(const std::string& key) {
  // Runs before the lookup, so a scripted failure that throws leaves no trace entry.
  failureCheck_(key);
  auto it = texts_.find(key);
  std::string text = it == texts_.end() ? key : it->second;
  trace_.Add("lookupText", {{"key", key}, {"text", text}});
  return text;
}

Single FixedPitchMeasure(const std::string& text, const FontObject& font, Single) {
  std::size_t chars = 0;
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "aä" has three bytes but
  // counts as 2, which at font size 10 gives 2 * 0.6 * 10 * 20 = 240 twips.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  auto& f = const_cast<FontObject&>(font);
  return static_cast<Single>(chars) * 0.6f * f.Size() * 20.0f;
}

Single SimSurface::TextWidth(const std::string& text) {
  // A scripted failure throws here, so the call is neither counted nor traced.
  fail.Check("TextWidth");
  ++textWidthCalls;
  Single w = measure_(text, font, twipsPerPixel_());
  // The measurement, not the text: a long text measured again and again would otherwise fill the trace.
  trace_.Add("textWidth", {{"bytes", text.size()}, {"width", w}});
  return w;
}

// surface_ is built from context_, not from the moved-from parameter; this relies on context_
// being declared before surface_ in the class.
SimPanelFactory::SimPanelFactory(SimPanelContext context)
    : context_(std::move(context)), surface_(context_.trace, context_.twipsPerPixel, context_.measure) {
  // The surface is a member and does not pass through Keep, so its counter is connected here.
  surface_.writes = &propertyWrites_;
}

SimPanelFactory::~SimPanelFactory() = default;

template <class T>
T& SimPanelFactory::Keep(const std::string& key, std::unique_ptr<T> part) {
  T& ref = parts_.Add(key, std::move(part));
  // Parts without a writes member, such as the language selector, are stored without a counter.
  if constexpr (requires { ref.writes; }) ref.writes = &propertyWrites_;
  return ref;
}

using panel::IndexedName;

PictureBox& SimPanelFactory::CreatePictureBox(const std::string& name, Control* container) {
  return Keep(name, std::make_unique<SimParts::PictureBox>(name, container));
}

TextLine& SimPanelFactory::CreateTextLine(const std::string& name, Integer index, Control* container) {
  return Keep(IndexedName(name, index), std::make_unique<SimParts::TextLine>(IndexedName(name, index), container));
}

ImageControl& SimPanelFactory::CreateImage(const std::string& name, Integer index, Control* container) {
  return Keep(IndexedName(name, index),
              std::make_unique<SimParts::Image>(IndexedName(name, index), container, context_.twipsPerPixel));
}

KeyButton& SimPanelFactory::CreateKeyButton(const std::string& name, const KeyPersisted& persisted) {
  return Keep(name, std::make_unique<SimParts::KeyButton>(name, persisted));
}

LineControl& SimPanelFactory::CreateLine(const std::string& name) {
  return Keep(name, std::make_unique<SimParts::Line>(name));
}

TimerControl& SimPanelFactory::CreateTimer(const std::string& name) {
  auto& t = Keep(name, std::make_unique<SimTimer>(context_.clock, context_.trace));
  // Passing the address of sink_ lets a later SetEventSink reach a timer that already exists.
  t.SetSink(&sink_);
  return t;
}

LanguageSelector& SimPanelFactory::CreateLanguageSelector(const std::string& name) {
  return Keep(name, std::make_unique<SimLanguage>(context_.trace, context_.lookupFailureCheck, context_.texts));
}

void SimPanelFactory::ReleaseMouseOn(const std::string& keyName) {
  // Without a sink the press is dropped untraced; with one, a key name not listed below is traced
  // but raises no event.
  if (!sink_) return;
  context_.trace.Add("press", {{"key", keyName}});
  if (keyName == "SchrittOkKey")
    sink_->SchrittOkKey_MouseUp();
  else if (keyName == "SchrittFunkKey")
    sink_->SchrittFunkKey_MouseUp();
}

namespace {
template <class T>
T& Find(const panel::PanelParts& parts, const std::string& key) {
  // The cast gives null for a part of another type as well, so a wrong kind and a missing name end
  // in the same exception.
  T* p = dynamic_cast<T*>(parts.Find(key));
  if (!p) throw std::out_of_range("no panel part " + key);
  return *p;
}
}  // namespace

SimParts::PictureBox& SimPanelFactory::pictureBox(const std::string& name) {
  return Find<SimParts::PictureBox>(parts_, name);
}
SimParts::TextLine& SimPanelFactory::textLine(int index) {
  return Find<SimParts::TextLine>(parts_, IndexedName("SchrittText", index));
}
SimParts::Image& SimPanelFactory::image(const std::string& name) { return Find<SimParts::Image>(parts_, name); }
SimParts::KeyButton& SimPanelFactory::key(const std::string& name) { return Find<SimParts::KeyButton>(parts_, name); }
SimParts::Line& SimPanelFactory::line(const std::string& name) { return Find<SimParts::Line>(parts_, name); }
// Works only if the timer was created under the name "Timer".
SimTimer& SimPanelFactory::timer() { return Find<SimTimer>(parts_, "Timer"); }

}  // namespace ovrelt::sim
