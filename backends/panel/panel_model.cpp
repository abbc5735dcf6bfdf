// Implements the panel's property-holding parts for every world.
#include "backends/panel/panel_model.h"

#include <exception>

namespace ovrelt::panel {

// Keeps the parts' state and puts property writes between OnAccess and OnWrite, so an access that
// throws leaves the part unchanged. Key writes gather in `state` until Neuzeichnen copies them to
// `drawn`. The timer has no such hooks and works through Stop and Start.
void TextLineModel::SetFontClass(const std::string& v) {
  OnAccess("FontClass");
  fontClass = v;
  // "LSU<n>": the panel font at n points.
  if (v.rfind("LSU", 0) == 0 && v.size() > 3) {
    try {
      // "LSU12" gives 12; "LSUx" makes stoi throw and the size stays. The direct assignment tells
      // no Font.Size write.
      font.size = static_cast<Single>(std::stoi(v.substr(3)));
    } catch (const std::exception&) {
    }
  }
  OnWrite("FontClass");
}

void ImageModel::SetPicture(PicturePtr p) {
  OnAccess("Picture");
  picture = std::move(p);
  if (picture) {
    const Single tpp = twipsPerPixel_();
    // 100 pixels at 15 twips each make 1500; only the Picture write is told.
    width = static_cast<Single>(picture->WidthPixels()) * tpp;
    height = static_cast<Single>(picture->HeightPixels()) * tpp;
  }
  OnWrite("Picture");
}

KeyButtonModel::KeyButtonModel(std::string name, const KeyPersisted& persisted)
    : Placed(std::move(name), "Key", nullptr), persisted(persisted) {
  state.unten = persisted.unten;
  state.farbe = persisted.backColor;
  state.farbe2 = persisted.backColorTasteUnten;
  state.freigabe = persisted.enabled;
  state.bereit = True;
  drawn = state;
}

void KeyButtonModel::SetNeuzeichnen(Boolean v) {
  OnAccess("Neuzeichnen");
  if (v == True) {
    drawn = state;
    ++redraws;
  }
  OnWrite("Neuzeichnen");
}

void TimerModel::SetEnabled(Boolean v) {
  const bool on = v != False;
  // An unchanged value returns here, so it does not restart the running interval.
  if (on == (enabled_ == True)) return;
  enabled_ = on ? True : False;
  Rearm();
}

void TimerModel::SetInterval(Long ms) {
  interval_ = ms;
  if (enabled_ == True) Rearm();
}

void TimerModel::Rearm() {
  Stop();
  if (enabled_ == True && interval_ > 0) Start(interval_);
}

void SurfaceModel::SetBackColor(Long v) {
  OnAccess("BackColor");
  backColor = v;
  OnWrite("BackColor");
}

Port* PanelParts::Find(const std::string& key) const {
  auto it = byName_.find(key);
  return it == byName_.end() ? nullptr : it->second;
}

void PanelParts::Clear() {
  // The raw pointers go first, so none dangles while the parts are destroyed.
  byName_.clear();
  order_.clear();
  keys_.clear();
  while (!owned_.empty()) owned_.pop_back();
}

std::string IndexedName(const std::string& name, Integer index) {
  return index > 0 ? name + "(" + std::to_string(index) + ")" : name;
}

}  // namespace ovrelt::panel
