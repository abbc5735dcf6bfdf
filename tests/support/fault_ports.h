/*
 * Puts a wrapper around ports and panel parts that tells one shared FaultPlan about a call and
 * then passes it on. FaultPlan::Cross does the counting and throws for the chosen call, so the
 * inner object is not touched by it. FaultyPlatform wraps the host and system ports up front,
 * while objects obtained through them or through FaultyPanel are wrapped as they are handed out.
 * The plan and the borrowed inner objects are held by reference and must outlive the wrappers.
 * Recording and the clock take effect only for calls made after they are set.
 */
#pragma once
// A fault-injecting layer beside the simulated world: every port the control is handed (host objects,
// operating system, panel parts) is wrapped so that each call that crosses it is counted and exactly
// the chosen one fails, as a platform failure, before it reaches the world.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/platform/ports/host.h"
#include "src/platform/ports/os.h"
#include "src/platform/ports/ui.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::faults {

inline constexpr Long kInjectedNumber = -2147467259;  // E_FAIL, as a host object's failure arrives
inline constexpr const char* kInjectedDescription = "Injected failure";

// Chooses the failing call by its position among all calls or by its name. The two choices are
// independent and can be active together. Wrappers that share a plan share its count, so a
// position refers to the order of calls across all ports, not within one.
class FaultPlan {
 public:
  // failAt counts from 1; 0 fails nothing.
  explicit FaultPlan(std::uint64_t failAt = 0) : failAt_(failAt) {}
  // Fails the named call ("TimerControl.SetEnabled") `times` times in a row, after letting `after` through.
  FaultPlan(std::string call, int times, int after = 0) : failAt_(0) { Fail(std::move(call), times, after); }
  // Replaces an earlier choice by name and leaves the choice by position alone. Only calls of this
  // name made from now on are counted: with times 2 and after 3, the fourth and fifth fail and the
  // sixth passes again. With times 0 nothing fails by name.
  void Fail(std::string call, int times, int after = 0) {
    failName_ = std::move(call);
    failTimes_ = times;
    passBefore_ = after;
  }
  // Wrappers call this before they forward. The name must match exactly, port and method joined by
  // a dot, and a name that no wrapper uses simply never fails.
  void Cross(const char* call) {
    // Counting comes first, so the first call is number 1 and a failAt of 0 matches none.
    ++calls_;
    // Recorded before a possible throw, so the failing call is in the list too. If recording was
    // on from the start, call number n is at index n - 1, which turns a recorded name into a
    // failAt.
    if (record_) names_.push_back(call);
    bool named = false;
    // Calls let through are used up before failures are, and both counters move only for matching
    // names.
    if (failTimes_ > 0 && failName_ == call) {
      if (passBefore_ > 0) {
        --passBefore_;
      } else {
        named = true;
        --failTimes_;
      }
    }
    // A call chosen both ways throws once, but still uses up one of the failures by name.
    if (calls_ == failAt_ || named) {
      // Noted before the throw, which leaves the function. A later failure overwrites it, so this
      // is the most recent one.
      failedCall_ = call;
      // The clock is optional; without one the time stays at -1.
      if (now_) failedAt_ = now_();
      throw RuntimeError(kInjectedNumber, kInjectedDescription, call);
    }
  }
  void Record() { record_ = true; }
  // Where the time of the failure is read.
  void SetClock(std::function<std::int64_t()> now) { now_ = std::move(now); }
  // Stays -1 until a call fails while a clock is set, so -1 does not by itself mean that nothing
  // failed.
  std::int64_t failedAt() const { return failedAt_; }
  std::uint64_t calls() const { return calls_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::string& failedCall() const { return failedCall_; }
  // Relies on call names never being empty. Once true it stays true, as neither Fail nor Cross
  // clears the name.
  bool fired() const { return !failedCall_.empty(); }

 private:
  std::uint64_t failAt_;
  std::string failName_;
  // Failures by name still to come, counted down to 0.
  int failTimes_ = 0;
  // Matching calls still to be let through before the first failure by name.
  int passBefore_ = 0;
  std::uint64_t calls_ = 0;
  bool record_ = false;
  std::vector<std::string> names_;
  std::string failedCall_;
  std::function<std::int64_t()> now_;
  std::int64_t failedAt_ = -1;
};

// The shape of every wrapper: the plan, and the port it forwards to (owned, where it is handed over).
template <class Port>
class Forwarding : public Port {
 public:
  // Borrows the port: owned_ stays empty and the caller keeps the object alive.
  Forwarding(FaultPlan& plan, Port& inner) : plan_(plan), inner_(inner) {}
  // Takes the port over and frees it with the wrapper. The pointer must not be null, since it is
  // dereferenced at once.
  Forwarding(FaultPlan& plan, std::unique_ptr<Port> inner) : plan_(plan), owned_(std::move(inner)), inner_(*owned_) {}
  // Calls made through this go around the plan: they are not counted and cannot be made to fail.
  Port& inner() { return inner_; }

 protected:
  FaultPlan& plan_;

 private:
  // Has to stay declared ahead of inner_. Members are initialised in the order of declaration, and
  // the owning constructor binds inner_ to what owned_ already points to.
  std::unique_ptr<Port> owned_;

 protected:
  Port& inner_;
};

// Defines one override that crosses the plan and then forwards. Port and Name are joined as text
// into the name a plan uses, such as "VariableServer.ReadVariable"; Port is only text here and may
// differ from the interface's own name. Params and Args come in parentheses so that their commas
// do not split the macro's arguments. The members are reached through this because in a class
// template the base depends on the parameter and plain names would not be found.
#define OVRELT_FWD(Port, Ret, Name, Params, Args) \
  Ret Name Params override {                      \
    this->plan_.Cross(#Port "." #Name);           \
    return this->inner_.Name Args;                \
  }

// The result argument of WriteVariable is passed on by reference, so the inner server fills the
// caller's own variable. On an injected failure it keeps the value it had.
class FaultyVariableServer : public Forwarding<VariableServer> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(VariableServer, Variant, ReadVariable, (const std::string& n), (n))
  OVRELT_FWD(VariableServer, void, WriteVariable, (const std::string& n, const Variant& v, Integer& r), (n, v, r))
};

class FaultyPathResolver : public Forwarding<PathResolver> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(PathResolver, std::string, ResolvePath, (const std::string& n), (n))
  OVRELT_FWD(PathResolver, void, ChangePicture, (const std::string& n), (n))
};

// The first three arguments of ErrMessage are references that the inner object may change. A
// failed call leaves them as the caller set them.
class FaultyErrorReport : public Forwarding<ErrorReportObject> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(ErrorReportObject, void, ErrMessage,
             (double& n, std::string& d, std::string& s, const std::string& t, Boolean f), (n, d, s, t, f))
  OVRELT_FWD(ErrorReportObject, void, CloseMe, (), ())
};

// The creating methods are written out by hand because what they return must be wrapped as well.
// Creating an object is a call that can fail, and so is each forwarded call on the object later.
class FaultyHost : public Forwarding<HostObjects> {
 public:
  using Forwarding::Forwarding;
  // Crossing comes first, so a failed creation makes no object in the inner host. The new wrapper
  // owns the inner object, which must not be null.
  std::unique_ptr<VariableServer> CreateVariableServer() override {
    plan_.Cross("HostObjects.CreateVariableServer");
    return std::make_unique<FaultyVariableServer>(plan_, inner_.CreateVariableServer());
  }
  std::unique_ptr<PathResolver> CreatePathResolver() override {
    plan_.Cross("HostObjects.CreatePathResolver");
    return std::make_unique<FaultyPathResolver>(plan_, inner_.CreatePathResolver());
  }
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override {
    plan_.Cross("HostObjects.CreateErrorReportObject");
    return std::make_unique<FaultyErrorReport>(plan_, inner_.CreateErrorReportObject());
  }
};

// An injected failure arrives as a RuntimeError. It is not the false or 0 that these calls may
// return themselves; such results come only from the inner window system and pass unchanged.
class FaultyWindows : public Forwarding<WindowSystem> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(WindowSystem, Long, GetActiveWindow, (), ())
  OVRELT_FWD(WindowSystem, Long, GetWindow, (Long w, Long c), (w, c))
  OVRELT_FWD(WindowSystem, std::string, GetWindowTextA, (Long w, Long n), (w, n))
  OVRELT_FWD(WindowSystem, bool, GetWindowRect, (Long w, WindowRect& r), (w, r))
  OVRELT_FWD(WindowSystem, bool, SetWindowPos, (Long w, Long a, Long x, Long y, Long cx, Long cy, Long f),
             (w, a, x, y, cx, cy, f))
  OVRELT_FWD(WindowSystem, Long, SetActiveWindow, (Long w), (w))
  OVRELT_FWD(WindowSystem, bool, SetForegroundWindow, (Long w), (w))
  OVRELT_FWD(WindowSystem, Long, GetForegroundWindow, (), ())
  OVRELT_FWD(WindowSystem, bool, OpenIcon, (Long w), (w))
  OVRELT_FWD(WindowSystem, bool, IsWindow, (Long w), (w))
  OVRELT_FWD(WindowSystem, bool, PostMessageA, (Long w, Long m, Long wp, Long lp), (w, m, wp, lp))
};

// When CreateProcessA is the failing call, no process is started by the inner launcher and the
// process information stays as the caller passed it.
class FaultyProcesses : public Forwarding<ProcessLauncher> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(ProcessLauncher, bool, CreateProcessA,
             (const std::string& c, bool h, Long f, const StartupInfo& s, ProcessInformation& i), (c, h, f, s, i))
  OVRELT_FWD(ProcessLauncher, Long, WaitForSingleObject, (Long h, Long ms), (h, ms))
  OVRELT_FWD(ProcessLauncher, bool, CloseHandle, (Long h), (h))
};

// Each key event is a call of its own, so a sequence can be cut in the middle: a plan for
// "KeyboardInput.keybd_event" with times 1 and after 1 lets the first event through and fails the
// second.
class FaultyKeyboard : public Forwarding<KeyboardInput> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(KeyboardInput, void, keybd_event, (std::uint8_t v, std::uint8_t s, Long f, Long x), (v, s, f, x))
  OVRELT_FWD(KeyboardInput, Integer, VkKeyScanA, (char c), (c))
  OVRELT_FWD(KeyboardInput, Long, OemKeyScan, (Integer c), (c))
  OVRELT_FWD(KeyboardInput, Integer, GetKeyState, (Long v), (v))
};

// The text read comes back through a reference, which an injected failure leaves untouched.
class FaultyProfiles : public Forwarding<ProfileReader> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(ProfileReader, Long, GetPrivateProfileStringA,
             (const std::string& s, const std::string& k, const std::string& d, std::string& o, Long n,
              const std::string& f),
             (s, k, d, o, n, f))
  OVRELT_FWD(ProfileReader, std::uint32_t, GetPrivateProfileIntA,
             (const std::string& s, const std::string& k, Long d, const std::string& f), (s, k, d, f))
};

class FaultyMessageBoxes : public Forwarding<MessageBoxes> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(MessageBoxes, void, MsgBox, (const std::string& t), (t))
};

// A failed DoEvents or Sleep does not reach the inner pump, so no events are delivered and no time
// passes there.
class FaultyPump : public Forwarding<MessagePump> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(MessagePump, void, DoEvents, (), ())
  OVRELT_FWD(MessagePump, void, Sleep, (Long ms), (ms))
};

// Plain queries are counted like any other call. One more read of a metric in the code under test
// therefore shifts the position of all calls after it, which matters to a plan that uses failAt.
class FaultyScreen : public Forwarding<ScreenMetrics> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(ScreenMetrics, Single, TwipsPerPixelX, (), ())
  OVRELT_FWD(ScreenMetrics, Single, TwipsPerPixelY, (), ())
  OVRELT_FWD(ScreenMetrics, Single, WidthTwips, (), ())
  OVRELT_FWD(ScreenMetrics, Single, HeightTwips, (), ())
};

class FaultyModuleInfo : public Forwarding<ModuleInfo> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(ModuleInfo, std::string, EXEName, (), ())
};

// Only the loading can fail; the picture returned is handed on without a wrapper.
class FaultyPictures : public Forwarding<PictureLoader> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(PictureLoader, PicturePtr, LoadPicture, (const std::string& n), (n))
};

class FaultyText : public Forwarding<TextConversion> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(TextConversion, std::string, UpperCase, (const std::string& t), (t))
  OVRELT_FWD(TextConversion, std::string, ToAnsi, (const std::string& t), (t))
  OVRELT_FWD(TextConversion, std::string, ToOem, (const std::string& t), (t))
};

// The operating system and the host, wrapped; keep it as long as the Module that uses ports().
class FaultyPlatform {
 public:
  // Takes references to the objects inside inner, so the Platform value itself may go away
  // afterwards but the objects it refers to may not.
  FaultyPlatform(FaultPlan& plan, const Platform& inner)
      : host_(plan, inner.host),
        windows_(plan, inner.windows),
        processes_(plan, inner.processes),
        keyboard_(plan, inner.keyboard),
        profiles_(plan, inner.profiles),
        messageBoxes_(plan, inner.messageBoxes),
        pump_(plan, inner.pump),
        screen_(plan, inner.screen),
        module_(plan, inner.module),
        pictures_(plan, inner.pictures),
        text_(plan, inner.text),
        statusListener_(inner.statusListener) {}
  // The result refers to members of this object, which is why it must be kept. The values are
  // given by position and have to follow the order of Platform's members.
  Platform ports() {
    return Platform{host_, windows_, processes_, keyboard_, profiles_, messageBoxes_,
                    pump_, screen_,  module_,    pictures_, text_,     statusListener_};
  }

 private:
  FaultyHost host_;
  FaultyWindows windows_;
  FaultyProcesses processes_;
  FaultyKeyboard keyboard_;
  FaultyProfiles profiles_;
  FaultyMessageBoxes messageBoxes_;
  FaultyPump pump_;
  FaultyScreen screen_;
  FaultyModuleInfo module_;
  FaultyPictures pictures_;
  FaultyText text_;
  // Passed through without a wrapper, so calls to the listener are not counted and do not fail.
  StatusListener* statusListener_;
};

// Its calls are named after Font and not FontObject: a plan has to say "Font.SetBold". The name is
// the same for the font of a part and that of the surface.
class FaultyFont : public Forwarding<FontObject> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(Font, std::string, Name, (), ())
  OVRELT_FWD(Font, void, SetName, (const std::string& n), (n))
  OVRELT_FWD(Font, Boolean, Bold, (), ())
  OVRELT_FWD(Font, void, SetBold, (Boolean b), (b))
  OVRELT_FWD(Font, Integer, Charset, (), ())
  OVRELT_FWD(Font, void, SetCharset, (Integer c), (c))
  OVRELT_FWD(Font, Integer, Weight, (), ())
  OVRELT_FWD(Font, void, SetWeight, (Integer w), (w))
  OVRELT_FWD(Font, Single, Size, (), ())
  OVRELT_FWD(Font, void, SetSize, (Single p), (p))
};

// The members every child has; Base is the part's own interface.
template <class Base>
class FaultyControl : public Forwarding<Base> {
 public:
  using Forwarding<Base>::Forwarding;
  // These members are named after Control whatever the part is, so a plan for "Control.SetLeft"
  // counts the calls on all wrapped parts together. A part's own members carry the name of its
  // interface instead.
  OVRELT_FWD(Control, std::string, ClassName, (), ())
  OVRELT_FWD(Control, Single, Left, (), ())
  OVRELT_FWD(Control, void, SetLeft, (Single v), (v))
  OVRELT_FWD(Control, Single, Top, (), ())
  OVRELT_FWD(Control, void, SetTop, (Single v), (v))
  OVRELT_FWD(Control, Single, Width, (), ())
  OVRELT_FWD(Control, void, SetWidth, (Single v), (v))
  OVRELT_FWD(Control, Single, Height, (), ())
  OVRELT_FWD(Control, void, SetHeight, (Single v), (v))
  OVRELT_FWD(Control, Boolean, Visible, (), ())
  OVRELT_FWD(Control, void, SetVisible, (Boolean v), (v))
  FontObject& Font() override {
    // Fetching the font is one call and using it another: setting a font bold crosses the plan
    // twice, as "Control.Font" and as "Font.SetBold".
    this->plan_.Cross("Control.Font");
    FontObject& f = this->inner_.Font();
    // The wrapper is made at the first request and reused as long as the inner part returns the
    // same font object. If it returns another, the old wrapper is destroyed, and references to it
    // that were handed out earlier are no longer valid.
    if (fontOf_ != &f) {
      font_ = std::make_unique<FaultyFont>(this->plan_, f);
      fontOf_ = &f;
    }
    return *font_;
  }
  OVRELT_FWD(Control, std::string, FontClass, (), ())
  OVRELT_FWD(Control, void, SetFontClass, (const std::string& c), (c))
  OVRELT_FWD(Control, Integer, Alignment, (), ())
  OVRELT_FWD(Control, void, SetAlignment, (Integer a), (a))

 private:
  std::unique_ptr<FaultyFont> font_;
  // Tells which font object font_ wraps; it is only compared, never used to reach the font.
  FontObject* fontOf_ = nullptr;
};

class FaultyPictureBox : public FaultyControl<PictureBox> {
 public:
  using FaultyControl::FaultyControl;
  OVRELT_FWD(PictureBox, Long, BackColor, (), ())
  OVRELT_FWD(PictureBox, void, SetBackColor, (Long c), (c))
};

class FaultyTextLine : public FaultyControl<TextLine> {
 public:
  using FaultyControl::FaultyControl;
  OVRELT_FWD(TextLine, std::string, Text, (), ())
  OVRELT_FWD(TextLine, void, SetText, (const std::string& t), (t))
  OVRELT_FWD(TextLine, Long, BackColor, (), ())
  OVRELT_FWD(TextLine, void, SetBackColor, (Long c), (c))
};

// The picture is taken by value and moved on to the inner image. If the call fails, the inner
// image keeps the picture it had.
class FaultyImage : public FaultyControl<ImageControl> {
 public:
  using FaultyControl::FaultyControl;
  OVRELT_FWD(ImageControl, PicturePtr, Picture, (), ())
  OVRELT_FWD(ImageControl, void, SetPicture, (PicturePtr p), (std::move(p)))
};

// Each coordinate is set by a call of its own, so a failure between two of them leaves the inner
// line with some ends moved and others not.
class FaultyLine : public FaultyControl<LineControl> {
 public:
  using FaultyControl::FaultyControl;
  OVRELT_FWD(LineControl, Single, X1, (), ())
  OVRELT_FWD(LineControl, void, SetX1, (Single v), (v))
  OVRELT_FWD(LineControl, Single, X2, (), ())
  OVRELT_FWD(LineControl, void, SetX2, (Single v), (v))
  OVRELT_FWD(LineControl, Single, Y1, (), ())
  OVRELT_FWD(LineControl, void, SetY1, (Single v), (v))
  OVRELT_FWD(LineControl, Single, Y2, (), ())
  OVRELT_FWD(LineControl, void, SetY2, (Single v), (v))
  OVRELT_FWD(LineControl, Long, BorderColor, (), ())
  OVRELT_FWD(LineControl, void, SetBorderColor, (Long c), (c))
};

// Every property of a key can fail separately, reads included, so a failure can leave the inner
// key with only part of a new state.
class FaultyKey : public FaultyControl<KeyButton> {
 public:
  using FaultyControl::FaultyControl;
  OVRELT_FWD(KeyButton, Boolean, TasteUnten, (), ())
  OVRELT_FWD(KeyButton, void, SetTasteUnten, (Boolean v), (v))
  OVRELT_FWD(KeyButton, Boolean, Neuzeichnen, (), ())
  OVRELT_FWD(KeyButton, void, SetNeuzeichnen, (Boolean v), (v))
  OVRELT_FWD(KeyButton, PicturePtr, TastenBild, (), ())
  OVRELT_FWD(KeyButton, void, SetTastenBild, (PicturePtr p), (std::move(p)))
  OVRELT_FWD(KeyButton, Boolean, TasteBereit, (), ())
  OVRELT_FWD(KeyButton, void, SetTasteBereit, (Boolean v), (v))
  OVRELT_FWD(KeyButton, Long, TastenFarbe2, (), ())
  OVRELT_FWD(KeyButton, void, SetTastenFarbe2, (Long c), (c))
  OVRELT_FWD(KeyButton, Long, TastenFarbe, (), ())
  OVRELT_FWD(KeyButton, void, SetTastenFarbe, (Long c), (c))
  OVRELT_FWD(KeyButton, Boolean, TasteFreigabe, (), ())
  OVRELT_FWD(KeyButton, void, SetTasteFreigabe, (Boolean v), (v))
};

// A timer is not a Control here, so it has none of the shared members. A failed SetEnabled leaves
// the inner timer running or stopped as it was.
class FaultyTimer : public Forwarding<TimerControl> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(TimerControl, Boolean, Enabled, (), ())
  OVRELT_FWD(TimerControl, void, SetEnabled, (Boolean v), (v))
  OVRELT_FWD(TimerControl, Long, Interval, (), ())
  OVRELT_FWD(TimerControl, void, SetInterval, (Long ms), (ms))
};

class FaultyLanguage : public Forwarding<LanguageSelector> {
 public:
  using Forwarding::Forwarding;
  OVRELT_FWD(LanguageSelector, std::string, LookupText, (const std::string& k), (k))
};

class FaultySurface : public Forwarding<UserControlSurface> {
 public:
  // The font is fetched from the inner surface directly, so building the wrapper does not cross
  // the plan. It is fetched once, which requires the inner surface to keep the same font object
  // for as long as this wrapper lives.
  FaultySurface(FaultPlan& plan, UserControlSurface& inner) : Forwarding(plan, inner), font_(plan, inner.Font()) {}
  OVRELT_FWD(UserControl, Long, BackColor, (), ())
  OVRELT_FWD(UserControl, void, SetBackColor, (Long c), (c))
  FontObject& Font() override {
    plan_.Cross("UserControl.Font");
    return font_;
  }
  // The surface's calls are named after UserControl, so a plan has to use "UserControl.TextWidth"
  // and not the name of the interface.
  OVRELT_FWD(UserControl, Single, TextWidth, (const std::string& t), (t))
  OVRELT_FWD(UserControl, Single, Width, (), ())
  OVRELT_FWD(UserControl, Single, Height, (), ())

 private:
  FaultyFont font_;
};

// The panel's parts, wrapped as they are made; a container handed back is mapped to the world's part.
class FaultyPanel : public PanelFactory {
 public:
  // Asks the inner factory for its surface without crossing the plan; only the control's own
  // request for it is counted, in Surface below.
  FaultyPanel(FaultPlan& plan, PanelFactory& inner) : plan_(plan), inner_(inner), surface_(plan, inner.Surface()) {}
  UserControlSurface& Surface() override {
    plan_.Cross("PanelFactory.Surface");
    return surface_;
  }
  // The container comes in as the wrapper the control was given, while the inner factory knows
  // only its own parts, so it is translated first. Crossing before anything else means that a
  // failed creation leaves no part behind in the inner panel.
  PictureBox& CreatePictureBox(const std::string& name, Control* container) override {
    plan_.Cross("PanelFactory.CreatePictureBox");
    return Keep<FaultyPictureBox>(inner_.CreatePictureBox(name, Inner(container)));
  }
  TextLine& CreateTextLine(const std::string& name, Integer index, Control* container) override {
    plan_.Cross("PanelFactory.CreateTextLine");
    return Keep<FaultyTextLine>(inner_.CreateTextLine(name, index, Inner(container)));
  }
  ImageControl& CreateImage(const std::string& name, Integer index, Control* container) override {
    plan_.Cross("PanelFactory.CreateImage");
    return Keep<FaultyImage>(inner_.CreateImage(name, index, Inner(container)));
  }
  KeyButton& CreateKeyButton(const std::string& name, const KeyPersisted& persisted) override {
    plan_.Cross("PanelFactory.CreateKeyButton");
    return Keep<FaultyKey>(inner_.CreateKeyButton(name, persisted));
  }
  LineControl& CreateLine(const std::string& name) override {
    plan_.Cross("PanelFactory.CreateLine");
    return Keep<FaultyLine>(inner_.CreateLine(name));
  }
  TimerControl& CreateTimer(const std::string& name) override {
    plan_.Cross("PanelFactory.CreateTimer");
    // Timers and language selectors are kept in lists of their own because parts_ holds only
    // Controls. The wrappers are allocated one by one, so the references handed out stay valid
    // when a list grows.
    timers_.push_back(std::make_unique<FaultyTimer>(plan_, inner_.CreateTimer(name)));
    return *timers_.back();
  }
  LanguageSelector& CreateLanguageSelector(const std::string& name) override {
    plan_.Cross("PanelFactory.CreateLanguageSelector");
    languages_.push_back(std::make_unique<FaultyLanguage>(plan_, inner_.CreateLanguageSelector(name)));
    return *languages_.back();
  }
  // The container's wiring, not a call of the control's that could fail.
  void SetEventSink(PanelEvents* sink) override { inner_.SetEventSink(sink); }

 private:
  // Wraps a part made by the inner factory, notes which part the wrapper stands before, and keeps
  // the wrapper for the life of the panel. The caller gets a plain reference and owns nothing.
  template <class Wrapper, class Part>
  Part& Keep(Part& part) {
    auto w = std::make_unique<Wrapper>(plan_, part);
    // The reference is taken before w is moved into the list, since w is empty afterwards.
    Part& out = *w;
    // Both pointers are stored as Control pointers, the same type that Inner searches with, so the
    // addresses compare equal.
    inner_of_[&out] = &part;
    parts_.push_back(std::move(w));
    return out;
  }
  // Null means no container and stays null. A wrapper gives the part it stands before, and a
  // pointer that was not made by Keep is passed on as it is.
  Control* Inner(Control* c) {
    if (!c) return nullptr;
    auto it = inner_of_.find(c);
    return it == inner_of_.end() ? c : it->second;
  }

  FaultPlan& plan_;
  PanelFactory& inner_;
  FaultySurface surface_;
  // Nothing is taken out of this list, so the references returned and the keys of inner_of_ stay
  // valid until the panel is destroyed.
  std::vector<std::unique_ptr<Control>> parts_;
  std::map<Control*, Control*> inner_of_;
  std::vector<std::unique_ptr<FaultyTimer>> timers_;
  std::vector<std::unique_ptr<FaultyLanguage>> languages_;
};

#undef OVRELT_FWD

}  // namespace ovrelt::faults
