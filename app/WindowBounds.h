#pragma once
// Where a window goes when it opens with the bounds it had last time: the
// screens may have changed since (a monitor unplugged, a smaller display), so
// stored bounds are brought back onto a screen the user can see.

#include <vector>

struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The window's normal (not maximized) bounds, as stored between runs.
struct TWindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
};

// The screen the window overlaps most (the first screen, the primary one,
// when it overlaps none) takes the window: a window larger than that screen
// shrinks to it, and the window moves just far enough to lie wholly on it.
// Screens without area are ignored; with no screen at all the bounds come
// back as they are.
TWindowBounds ClampToScreens(const TWindowBounds& bounds, const std::vector<TScreenRect>& screens);
