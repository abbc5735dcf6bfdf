#pragma once
// Implements no port: draws the simulated panel as a person sees it, and gives the simulated world a
// real GIF decoder and a real font metric so that text breaks where it is drawn.
#include <cstddef>
#include <string>

#include "backends/panel/panel_painter.h"
#include "backends/sim/sim_os.h"
#include "backends/sim/sim_panel.h"

typedef struct _cairo cairo_t;

namespace ovrelt::render {

// The family asked for first; fontconfig falls back to the second where it is not installed.
inline constexpr const char* kPanelFontFamilies = "Lucida Sans Unicode, DejaVu Sans";

// Makes the font in the file the panel's font, for drawing and measuring alike: an application font of
// fontconfig's, asked for before the families above. Call it before anything is drawn or measured. False,
// with why, when fontconfig cannot read the file as a font.
bool UsePanelFontFile(const std::string& path, std::string* error);

// What the pictures are drawn from: the panel's display list at its pixel size (PanelPixelSize).
panel::DisplayList PanelDisplayList(sim::SimPanelFactory& panel, float twipsPerPixel);
// Executes a display list on `cr`, one user unit a panel pixel (a PDF page draws the panel with it).
void DrawDisplayList(cairo_t* cr, const panel::DisplayList& list, float twipsPerPixel);

// The panel at its pixel size (twips / twips per pixel), drawn in the parts' creation order.
bool RenderPanelPng(sim::SimPanelFactory& panel, float twipsPerPixel, const std::string& pngPath,
                    std::string* error = nullptr);

// The same picture as PNG bytes in `png`, for a writer that puts files in place whole.
bool RenderPanelPngData(sim::SimPanelFactory& panel, float twipsPerPixel, std::string* png,
                        std::string* error = nullptr);

// Whether the painter's clip cuts a text line's text, and how many bytes of it show before the cut.
struct LineCut {
  bool cut = false;
  std::size_t shownBytes = 0;  // the whole text when it is not cut
};
LineCut TextLineCut(const sim::SimParts::TextLine& line, float twipsPerPixel);

// Pixel size of the drawn panel: the parts' extent, as the container sizes the control.
struct PanelSize {
  int width = 0, height = 0;
};
PanelSize PanelPixelSize(sim::SimPanelFactory& panel, float twipsPerPixel);

sim::PictureDecoder GifPictureDecoder();
sim::TextMeasure PangoTextMeasure();

}  // namespace ovrelt::render
