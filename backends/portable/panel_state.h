#pragma once
// A snapshot's `panel`: what a person sees of the control at one moment, read
// from its parts by one function for every world, so that the simulator and the
// real control write it alike.
//   visible       any of MaschinenPic, SchrittTextPic, SchrittOkKey,
//   SchrittFunkKey, SchrittHandPic, Line1,
//                 Line2 is visible
//   backColor     the control's own background colour (the panel colour)
//   machineSymbol picture name on MaschinenSym while MaschinenPic is visible,
//   else null symbols       picture names of the visible SchrittHandSym(1..5)
//   in order; null for one without picture text          [SchrittText(1) text,
//   SchrittText(2) text]; text2Visible: SchrittText(2) is visible textAlignment
//   [SchrittText(1), SchrittText(2)] alignment (0 left, 1 right, 2 centre)
//   okKey/funcKey visible, picture (drawn at the last redraw), down, ready,
//   enabled (TasteFreigabe), left,
//                 width (twips), color (TastenFarbe) — all as drawn at the
//                 key's last redraw, but for visible, left and width, which
//                 show at once
//   geometry      every part by name: [left, top, width, height] in twips
//   (inside its picture box for a
//                 child of one), a line [x1, y1, x2, y2]
// Picture names are the names the world's `nameOf` gives (the project-relative
// names the control asked for). A part that was never created reads as absent
// (null, or left out of `geometry`).
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "backends/panel/panel_model.h"
#include "backends/panel/panel_painter.h"
#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::portable {

// A twip value as a whole number when it is one, so that both worlds print it
// alike.
inline nlohmann::json Twips(Single v) {
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e9f) return static_cast<long long>(v);
  return static_cast<double>(v);
}

// Reads the parts' fields, not their members: a snapshot never meets a failure scripted on a member.
// `nameOf(picture)` gives a picture's name.
template <class NameOf>
nlohmann::json PanelStateJson(const panel::PanelParts &parts, Long backColor, NameOf &&nameOf) {
  using Box = panel::PictureBoxModel;
  using Text = panel::TextLineModel;
  using Image = panel::ImageModel;
  using Key = panel::KeyButtonModel;
  using Line = panel::LineModel;
  auto find = [&](const std::string &name) { return parts.Find(name); };
  auto as = [&]<class T>(const std::string &name, T *) { return dynamic_cast<T *>(find(name)); };
  auto shown = [](const auto *part) { return part && part->visible != False; };
  auto picture = [&](const PicturePtr &p) { return p ? nlohmann::json(nameOf(p)) : nlohmann::json(nullptr); };

  Box *machinePic = as("MaschinenPic", static_cast<Box *>(nullptr));
  Key *okKey = as("SchrittOkKey", static_cast<Key *>(nullptr));
  Key *funcKey = as("SchrittFunkKey", static_cast<Key *>(nullptr));
  const bool visible = shown(machinePic) || shown(as("SchrittTextPic", static_cast<Box *>(nullptr))) || shown(okKey) ||
                       shown(funcKey) || shown(as("SchrittHandPic", static_cast<Box *>(nullptr))) ||
                       shown(as("Line1", static_cast<Line *>(nullptr))) ||
                       shown(as("Line2", static_cast<Line *>(nullptr)));

  nlohmann::json symbols = nlohmann::json::array();
  for (int i = 1; i <= 5; ++i) {
    Image *sym = as("SchrittHandSym(" + std::to_string(i) + ")", static_cast<Image *>(nullptr));
    if (shown(sym)) symbols.push_back(picture(sym->picture));
  }
  Image *machine = as("MaschinenSym", static_cast<Image *>(nullptr));
  Text *line1 = as("SchrittText(1)", static_cast<Text *>(nullptr));
  Text *line2 = as("SchrittText(2)", static_cast<Text *>(nullptr));
  auto textOf = [](const Text *t) { return t ? nlohmann::json(t->text) : nlohmann::json(nullptr); };
  auto alignmentOf = [](const Text *t) { return t ? nlohmann::json(t->alignment) : nlohmann::json(nullptr); };
  auto keyJson = [&](const Key *key) -> nlohmann::json {
    if (!key) return nullptr;
    return {{"visible", shown(key)},
            {"picture", picture(key->drawn.bild)},
            {"down", key->drawn.unten != False},
            {"ready", key->drawn.bereit != False},
            {"enabled", key->drawn.freigabe != False},
            {"left", Twips(key->left)},
            {"width", Twips(key->width)},
            {"color", key->drawn.farbe}};
  };

  nlohmann::json geometry = nlohmann::json::object();
  for (const auto &design : PanelParts()) {
    const std::string name =
        design.index > 0 ? std::string(design.name) + "(" + std::to_string(design.index) + ")" : design.name;
    Port *part = find(name);
    if (auto *l = dynamic_cast<Line *>(part)) {
      geometry[name] = {Twips(l->x1), Twips(l->y1), Twips(l->x2), Twips(l->y2)};
      continue;
    }
    auto box = [&](const auto *p) {
      geometry[name] = {Twips(p->left), Twips(p->top), Twips(p->width), Twips(p->height)};
    };
    if (auto *b = dynamic_cast<Box *>(part))
      box(b);
    else if (auto *t = dynamic_cast<Text *>(part))
      box(t);
    else if (auto *im = dynamic_cast<Image *>(part))
      box(im);
    else if (auto *k = dynamic_cast<Key *>(part))
      box(k);
  }

  return {{"visible", visible},
          {"backColor", backColor},
          {"machineSymbol", shown(machinePic) && machine ? picture(machine->picture) : nlohmann::json(nullptr)},
          {"symbols", symbols},
          {"text", {textOf(line1), textOf(line2)}},
          {"text2Visible", shown(line2)},
          {"textAlignment", {alignmentOf(line1), alignmentOf(line2)}},
          {"okKey", keyJson(okKey)},
          {"funcKey", keyJson(funcKey)},
          {"geometry", geometry}};
}

// A snapshot's `textRuns`: the painter's text runs, each with its text, colour and the rectangle of panel
// pixels it may draw in ([x, y, width, height]: its box inside its clip), in drawing order. Where the
// glyphs fall inside it is the font rasteriser's, the one thing the two worlds may draw differently.
inline nlohmann::json TextRunsJson(const panel::DisplayList &list) {
  nlohmann::json runs = nlohmann::json::array();
  for (const auto &item : list.items) {
    const auto *run = std::get_if<panel::Text>(&item.op);
    if (!run) continue;
    const panel::Rect area = item.clip ? panel::Intersect(*item.clip, run->box) : run->box;
    runs.push_back({{"text", run->text}, {"colour", run->colour}, {"box", {area.x, area.y, area.w, area.h}}});
  }
  return runs;
}

}  // namespace ovrelt::portable
