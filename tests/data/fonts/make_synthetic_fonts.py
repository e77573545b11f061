"""Writes the small synthetic fonts the TrueType tests read.

Run with Debian's interpreter (the one that sees fontTools):
    /usr/bin/python3 tests/data/fonts/make_synthetic_fonts.py
The fonts are built from scratch (a few boxes as outlines), so they carry
no outline data of any installed font.

glyph order (units per em 2048):
  0 .notdef  1 space (no outline)  2 A  3 B  4 acutecomb (outline, advance 0)
  5 Aacute = A + acutecomb            (composite)
  6 ring
  7 Aringacute = Aacute + ring        (composite of a composite)
  8 C  9 D  10 E   (D and E share C's advance, so they lie past the
                    horizontal-metrics count and take the last advance)
"""
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable

HERE = os.path.dirname(os.path.abspath(__file__))
ORDER = [".notdef", "space", "A", "B", "acutecomb", "Aacute", "ring", "Aringacute", "C", "D", "E"]


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def composite(glyphs, parts):
    pen = TTGlyphPen(glyphs)
    for name, dx, dy in parts:
        pen.addComponent(name, (1, 0, 0, 1, dx, dy))
    return pen.glyph()


def build(family, style, os2_version, weight, name_id4_mac_only=False, bold=False):
    fb = FontBuilder(2048, isTTF=True)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B", 0x301: "acutecomb", 0xC1: "Aacute",
                          0x2DA: "ring", 0x1FA: "Aringacute", 0x43: "C", 0x44: "D", 0x45: "E"})
    glyphs = {
        ".notdef": box(100, 0, 900, 1400),
        "space": TTGlyphPen(None).glyph(),
        "A": box(50, 0, 1316, 1409),
        "B": box(150, 0, 1200, 1409),
        "acutecomb": box(-500, 1500, -200, 1700),
        "ring": box(400, 1500, 800, 1800),
        "C": box(100, 0, 1300, 1400),
        "D": box(120, 0, 1280, 1400),
        "E": box(140, 0, 1260, 1400),
    }
    glyphs["Aacute"] = composite(glyphs, [("A", 0, 0), ("acutecomb", 1000, 0)])
    glyphs["Aringacute"] = composite(glyphs, [("Aacute", 0, 0), ("ring", 0, 200)])
    fb.setupGlyf(glyphs)
    metrics = {".notdef": (1000, 100), "space": (569, 0), "A": (1366, 50), "B": (1366, 150),
               "acutecomb": (0, -500), "Aacute": (1366, 50), "ring": (682, 400), "Aringacute": (1366, 50),
               "C": (1479, 100), "D": (1479, 120), "E": (1479, 140)}
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=1854, descent=-434)
    full = family + ("" if style == "Regular" else " " + style)
    names = {"familyName": family, "styleName": style, "uniqueFontIdentifier": "Veskora:" + full,
             "fullName": full, "psName": (family + "-" + style).replace(" ", "")}
    fb.setupNameTable(names, mac=name_id4_mac_only)
    fb.setupOS2(version=os2_version, usWeightClass=weight, sTypoAscender=1491, sTypoDescender=-431,
                usWinAscent=1854, usWinDescent=434, xAvgCharWidth=1176, sCapHeight=1409, sxHeight=1082,
                fsSelection=0x20 if bold else 0x40)
    fb.setupPost(keepGlyphNames=True, italicAngle=0)
    # Fixed dates (seconds since 1904) keep the files the same on every run.
    fb.setupHead(unitsPerEm=2048, macStyle=1 if bold else 0, created=3786825600, modified=3786825600)
    font = fb.font
    if name_id4_mac_only:
        # The full name only on the Macintosh platform, and a Windows record
        # whose id has the same low byte: a lookup that compares 8 bits of
        # the id takes the wrong one.
        table = font["name"]
        table.names = [n for n in table.names if not (n.platformID == 3 and n.nameID == 4)]
        table.setName("Wrong Name 260", 260, 3, 1, 0x409)
    dsig = newTable("DSIG")
    dsig.ulVersion = 1
    dsig.usFlag = 0
    dsig.usNumSigs = 0
    dsig.signatureRecords = []
    font["DSIG"] = dsig
    return font


def cff_font(family, glyphs):
    """A face with PostScript outlines (OTTO) from (name, code point or None,
    box or None, advance, left side bearing) of each glyph."""
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder([g[0] for g in glyphs])
    fb.setupCharacterMap({cp: name for name, cp, _, _, _ in glyphs if cp is not None})
    strings = {}
    for name, _, shape, _, _ in glyphs:
        pen = T2CharStringPen(600, None)
        if shape:
            x0, y0, x1, y1 = shape
            pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0)); pen.closePath()
        strings[name] = pen.getCharString()
    fb.setupCFF(family.replace(" ", "") + "-Regular", {"FullName": family}, strings, {})
    fb.setupHorizontalMetrics({name: (advance, lsb) for name, _, _, advance, lsb in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupHead(unitsPerEm=1000, created=3786825600, modified=3786825600)
    return fb.font


def build_cff():
    """PostScript outlines (OTTO): shaped, but never embedded as FontFile2."""
    return cff_font("Veskora Test CFF", [(".notdef", None, (50, 0, 450, 700), 500, 50), ("space", 0x20, None, 250, 0),
                                         ("A", 0x41, (20, 0, 640, 700), 660, 20)])


# The Thai letters of the payee the PDF/A tests use (ร้านกาแฟ).
THAI = {0x0E01: "ko_kai", 0x0E19: "no_nu", 0x0E1F: "fo_fan", 0x0E23: "ro_rua", 0x0E32: "sara_aa",
        0x0E41: "sara_ae", 0x0E49: "mai_tho"}


def build_cff_thai():
    """Thai in PostScript outlines only, in a folder of its own: a face the
    font system has for Thai that can't be cut down and embedded."""
    box = (50, 0, 550, 600)
    thai = sorted((name, cp, box, 600, 50) for cp, name in THAI.items())
    return cff_font("Veskora Test CFF Thai", [(".notdef", None, box, 600, 50), ("space", 0x20, None, 600, 0)] + thai)


def build_variable():
    """TrueType outlines with a weight axis: shaped, written unembedded."""
    font = build("Veskora Test Variable", "Regular", 4, 400)
    from fontTools.fontBuilder import FontBuilder as _FB
    fb = _FB(font=font)
    fb.setupFvar([("wght", 100, 400, 900, "Weight")], [])
    fb.setupGvar({})
    del font["DSIG"]
    return font


def main():
    regular = build("Veskora Test", "Regular", 4, 400)
    regular.save(os.path.join(HERE, "synthetic-composites.ttf"))
    # Version 1 OS/2 (86 bytes, no cap height) and the Mac-only full name.
    build("Veskora Test", "Regular", 1, 400, name_id4_mac_only=True).save(
        os.path.join(HERE, "synthetic-os2-v1-mac-name.ttf"))
    collection = TTCollection()
    collection.fonts = [build("Veskora Test", "Regular", 4, 400),
                        build("Veskora Test", "Bold", 4, 700, bold=True),
                        build("Veskora Test", "Italic", 4, 400)]
    collection.save(os.path.join(HERE, "synthetic-three-faces.ttc"))
    build_cff().save(os.path.join(HERE, "synthetic-cff-outlines.otf"))
    build_variable().save(os.path.join(HERE, "synthetic-variable.ttf"))
    os.makedirs(os.path.join(HERE, "cff-only"), exist_ok=True)
    build_cff_thai().save(os.path.join(HERE, "cff-only", "synthetic-cff-thai.otf"))


if __name__ == "__main__":
    main()
