// The members a panel part does not have: each fails as an unsupported member does.
#include "src/platform/ports/ui.h"

#include "src/platform/runtime_error.h"

namespace ovrelt {

FontObject& Control::Font() { RaiseNoSuchMember(); }
std::string Control::FontClass() { RaiseNoSuchMember(); }
void Control::SetFontClass(const std::string&) { RaiseNoSuchMember(); }
Integer Control::Alignment() { RaiseNoSuchMember(); }
void Control::SetAlignment(Integer) { RaiseNoSuchMember(); }

}  // namespace ovrelt
