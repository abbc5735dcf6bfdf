#pragma once
// The pictograms of the example line, each drawn in its own design units (the size at 1280 pixels
// of screen width); the caller scales the context to the target size.
#include <cairo.h>

#include <string>

namespace ovrelt::pictures {

void DrawOk(cairo_t* cr);                                   // 64 x 64
void DrawHand(cairo_t* cr);                                 // 56 x 56
void DrawHandS(cairo_t* cr);                                // 56 x 56
void DrawEye(cairo_t* cr);                                  // 56 x 56
void DrawReset(cairo_t* cr);                                // 56 x 56
void DrawStart(cairo_t* cr);                                // 56 x 56
void DrawPlus(cairo_t* cr);                                 // 24 x 24
void DrawProgram(cairo_t* cr);                              // 64 x 64
void DrawMachine(cairo_t* cr, const std::string& name);     // 96 x 80
void DrawGlue(cairo_t* cr);                                 // 64 x 64
void DrawRemote(cairo_t* cr);                               // 64 x 64
void DrawScreen(cairo_t* cr);                               // 64 x 64

}  // namespace ovrelt::pictures
