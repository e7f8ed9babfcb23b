// A small demonstration program: a captioned top-level window with a bordered child,
// both drawing text and shapes. The same code runs on the headless and the SDL back end.
#pragma once

#include "win16/user.h"

namespace demo {

struct Windows {
  w16::HWND main;
  w16::HWND child;
};

// Registers the classes (once) and creates the windows, visible, at the given position.
Windows open(int x = 40, int y = 40, int width = 480, int height = 320);
void close(const Windows& w);

// Points the tests look at, in screen coordinates, with the colours drawn there.
w16::POINT mainRectanglePoint(const Windows& w);  // inside the filled rectangle (red)
w16::POINT mainEllipsePoint(const Windows& w);    // centre of the ellipse (blue)
w16::POINT childPoint(const Windows& w);          // inside the child, off its text (yellow)
constexpr w16::COLORREF kRectColour = 0x000000FF;
constexpr w16::COLORREF kEllipseColour = 0x00FF0000;
constexpr w16::COLORREF kChildColour = 0x0000FFFF;

}  // namespace demo
