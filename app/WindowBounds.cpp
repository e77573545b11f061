/*
 * Brings stored window bounds back onto the screen the window overlaps most. Overlap measures the
 * area shared with one screen, and Fit slides one axis into a range. ClampToScreens picks the
 * screen, caps the size to it, then applies Fit to each axis.
 */
#include "app/WindowBounds.h"

#include <algorithm>

namespace {

// Sums are taken in long long, so Left + Width cannot overflow int. For example, window
// 0,0,100,100 and screen 50,50,100,100 share 50 × 50 = 2500.
long long Overlap(const TWindowBounds& b, const TScreenRect& s)
{
    const long long left = std::max<long long>(b.Left, s.Left);
    const long long top = std::max<long long>(b.Top, s.Top);
    const long long right = std::min<long long>(static_cast<long long>(b.Left) + b.Width,
                                                static_cast<long long>(s.Left) + s.Width);
    const long long bottom = std::min<long long>(static_cast<long long>(b.Top) + b.Height,
                                                 static_cast<long long>(s.Top) + s.Height);
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

// The start of a span of `length` moved into [lo, lo + room).
int Fit(int start, int length, int lo, int room)
{
    // Callers pass a length no greater than room, so last ≥ lo and the clamp range is valid. For
    // example, start 1900 and length 800 on a screen from 0 that is 1920 wide give last 1120,
    // which is the result.
    const long long last = static_cast<long long>(lo) + room - length;
    return static_cast<int>(std::clamp<long long>(start, lo, last));
}

} // namespace

TWindowBounds ClampToScreens(const TWindowBounds& bounds, const std::vector<TScreenRect>& screens)
{
    const TScreenRect* target = nullptr;
    long long best = 0;
    for (const TScreenRect& s : screens) {
        if (s.Width <= 0 || s.Height <= 0)
            continue;
        if (!target)
            target = &s; // the first usable screen stands for the primary one
        const long long area = Overlap(bounds, s);
        // The comparison is strict, so on equal overlap the earlier screen keeps the window.
        if (area > best) {
            best = area;
            target = &s;
        }
    }
    if (!target)
        return bounds;
    TWindowBounds out = bounds;
    // The size is kept at least 1 and at most the screen's, so Fit always has room for the span.
    out.Width = std::clamp(bounds.Width, 1, target->Width);
    out.Height = std::clamp(bounds.Height, 1, target->Height);
    out.Left = Fit(bounds.Left, out.Width, target->Left, target->Width);
    out.Top = Fit(bounds.Top, out.Height, target->Top, target->Height);
    return out;
}
