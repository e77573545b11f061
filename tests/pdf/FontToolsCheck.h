#pragma once
// fontTools as the second opinion on a rebuilt font: it must load with
// strict table checksums, keep the glyph order, keep the outlines of the
// kept glyphs exactly (composites resolved through all their levels), leave
// every other glyph empty, keep the metrics of the kept glyphs and clear
// those of the others (but the last full pair, whose advance the glyphs
// after it share), carry the right whole-font checksum, have no skipped
// table and no table only shaping reads, and keep post without glyph names.

#include "tests/support/ExternalTool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

inline const char* const SubsetCheckScript = R"(
import sys, struct
from fontTools.ttLib import TTFont
src = TTFont(sys.argv[1], fontNumber=int(sys.argv[3]))
out = TTFont(sys.argv[2], checkChecksums=2)
kept = set(int(x) for x in sys.argv[4].split(',') if x)
order = src.getGlyphOrder()
oorder = out.getGlyphOrder()
assert len(oorder) == len(order), 'glyph count'
sg, og = src['glyf'], out['glyf']
for i, n in enumerate(order):
    if i in kept:
        a, b = sg[n].getCoordinates(sg), og[oorder[i]].getCoordinates(og)
        assert list(a[0]) == list(b[0]) and list(a[1]) == list(b[1]), 'outline of ' + n
    else:
        assert og[oorder[i]].numberOfContours == 0, 'glyph not kept has an outline: ' + n
for t, h, count in (('hmtx', 'hhea', 'numberOfHMetrics'), ('vmtx', 'vhea', 'numberOfVMetrics')):
    if t not in src:
        continue
    last = getattr(src[h], count) - 1
    sm, om = src[t].metrics, out[t].metrics
    for i, n in enumerate(order):
        if i in kept or i == last:
            assert om[oorder[i]] == sm[n], t + ' of ' + n
        elif i < last:
            assert om[oorder[i]] == (0, 0), t + ' not cleared: ' + n
        else:
            assert om[oorder[i]][1] == 0, t + ' not cleared: ' + n
for t in ('DSIG', 'hdmx', 'VDMX', 'EBLC', 'EBDT'):
    assert t not in out, t
data = open(sys.argv[2], 'rb').read()
assert len(data) % 4 == 0
total = sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF
assert total == 0xB1B0AFBA, hex(total)
shaping = ('GDEF', 'GPOS', 'GSUB', 'BASE', 'JSTF', 'MATH', 'kern', 'kerx', 'morx', 'mort', 'feat', 'trak',
           'FFTM', 'LTSH')
if 'post' in src:
    assert out['post'].formatType == 3.0, 'post keeps glyph names'
    assert out.reader['post'] == b'\x00\x03\x00\x00' + src.reader['post'][4:32], 'post header changed'
for t in src.keys():
    if t in shaping:
        assert t not in out, 'shaping table kept: ' + t
        continue
    if t in ('GlyphOrder', 'glyf', 'loca', 'head', 'hmtx', 'vmtx', 'post', 'DSIG', 'hdmx', 'VDMX', 'EBLC', 'EBDT'):
        continue
    assert src.reader[t] == out.reader[t], 'table changed: ' + t
print('OK')
)";

inline std::string CheckSubset(const std::string& source, int faceIndex, const std::string& subsetPath,
                               const std::vector<std::uint16_t>& kept)
{
    std::string list;
    for (std::uint16_t g : kept)
        list += (list.empty() ? "" : ",") + std::to_string(g);
    const auto r = testsupport::RunTool("/usr/bin/python3 -c " + testsupport::ShellQuote(SubsetCheckScript) + " " +
                                        testsupport::ShellQuote(source) + " " + testsupport::ShellQuote(subsetPath) +
                                        " " + std::to_string(faceIndex) + " '" + list + "' 2>&1");
    return r.Output;
}

} // namespace fonttest
