// LadeBild: a picture loaded from the file area, and reported once when it cannot be.
#include "src/stepdisplay/picture_loader.h"

#include <new>

#include "src/platform/runtime_error.h"

namespace ovrelt {
namespace {

void MeldeNichtLadbar(Module& module, const std::string& name) {
  try {
    // The operator is told the full name, so it is resolved again; if that fails too there is nothing
    // useful to say.
    std::string full = module.Paths().ResolvePath(name);
    module.platform().messageBoxes.MsgBox("Picture '" + full + "' can not be loaded !");
  } catch (const RuntimeError&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

PicturePtr LadeBild(Module& module, const std::string& name) {
  PicturePtr bild;
  try {
    std::string full = module.Paths().ResolvePath(name);
    bild = module.platform().pictures.LoadPicture(full);
    return bild;
  } catch (const RuntimeError&) {
  } catch (const std::bad_alloc&) {
  }
  MeldeNichtLadbar(module, name);
  return nullptr;
}

}  // namespace ovrelt
