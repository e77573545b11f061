#pragma once
// The outline metrics a PDF font descriptor needs, in thousandths of the em
// (glyph space), rounded to whole units.

namespace fonts {

struct TOutlineMetrics {
    int UnitsPerEm = 1000;  // the font's own design units, for reference
    int BBoxLeft = 0, BBoxBottom = 0, BBoxRight = 0, BBoxTop = 0;
    int ItalicAngle = 0;    // degrees, negative when leaning right
    int Ascent = 0;         // above the baseline
    int Descent = 0;        // below the baseline, negative
    int InternalLeading = 0; // cell height minus the em
    int CapHeight = 0;
    int Weight = 400;       // 100 to 900
    int AvgCharWidth = 0;
    int MaxCharWidth = 0;
};

} // namespace fonts
