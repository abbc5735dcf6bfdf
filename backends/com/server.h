#pragma once
// The process-wide side of the server: the DLL's handle, its object and lock counts, the type library,
// and the state every instance of the control shares (host objects, OS ports, the core's Module).
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "backends/com/control_view.h"
#include "src/platform/module.h"

namespace ovrelt::win {
class MessageOwnerSource;
}  // namespace ovrelt::win

namespace ovrelt::com {

class Server {
 public:
  static void SetModuleHandle(HINSTANCE module);
  static HINSTANCE ModuleHandle();

  static void ObjectCreated();
  static void ObjectDestroyed();
  static void Lock(bool lock);
  static bool CanUnload();

  // The embedded type library, loaded once; null when it cannot be loaded.
  static ITypeLib* TypeLib();
  static ITypeInfo* TypeInfoOf(REFGUID guid);

  // Built on the first instance, kept until the process ends: the host's objects live as long.
  static Module& SharedModule();
  static LanguageSelector& Languages();
  // What names the window that owns message boxes; returns the previous one.
  static const win::MessageOwnerSource* SetMessageBoxOwner(const win::MessageOwnerSource* owner);

  // The internal watcher (control_view.h), kept with a reference; null ends it.
  static void SetWatcher(IOvreltControlWatcher* watcher);
  // Tells the watcher, if any, of one event; its failures are its own.
  static void Tell(const char* ev, const std::string& fieldsJson);
  // Asks the watcher, if any, whether the control may go on: false only when it answered S_FALSE.
  static bool Ask(const char* ev, const std::string& fieldsJson);
};

}  // namespace ovrelt::com
