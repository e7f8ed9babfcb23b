// The imaging library: reads picture files into images, reports their size, makes scaled
// copies and shows them on a device context. Images are 16-bit handles of the shared
// handle space (0 = none); whoever reads or scales an image destroys it.
#pragma once

#include "win16/types.h"

namespace p3 {

using HIMAGE = w16::Handle<struct HimageTag>;

// Start-up. The display is true colour, so the palette modes are accepted and recorded only.
int INITP3(int reserved);              // nonzero: the library is ready
int SETPALETTESHAREMODE(int mode);     // 0 answers the current mode; 1 or 3 sets it and answers the old one
int SET256COLORPALETTEMODE(int mode);  // nonzero
int SET256COLORDISPLAYMETHOD(int method);  // nonzero

// A new image from a DOS path, or 0 when the file is missing, damaged or of a format this
// library cannot read (BMP and DIB, ICO, PCX and DCX, JPEG, GIF, PNG and TIFF are read; the
// first image or page of a file with several).
HIMAGE READIMAGEFILE(const char* path);

int GETIMAGEWIDTH(HIMAGE image);  // natural size in pixels; 0 for a bad handle
int GETIMAGEHEIGHT(HIMAGE image);

// A new image of width x height: the part of `image` from (x, y) to its bottom-right corner,
// scaled by nearest neighbour. 0 for a bad handle, an empty size or an origin outside.
HIMAGE SCALEIMAGEFAST(HIMAGE image, int x, int y, int width, int height);

// Draws the part of `image` from (srcX, srcY) at natural size with its top-left at (x, y)
// of the DC, clipped as the DC clips. Recorded by GDI recorders as one "DisplayImage" call
// (x, y, srcX, srcY, width, height). Nonzero on success.
int DISPLAYIMAGE(HIMAGE image, int srcX, int srcY, w16::HDC dc, int x, int y);

int DESTROYIMAGE(HIMAGE image);  // nonzero when it was a live image

}  // namespace p3
