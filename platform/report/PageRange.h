#pragma once
// The page-range text of an export ("1,3-5,8"): page numbers from 1.

#include <string_view>
#include <vector>

namespace engine {

// The pages that `text` selects among `pageCount` pages, sorted and without
// repeats. Ranges are cut to the pages that exist before they are walked,
// so "1-2000000000" costs no more than the page count; numbers beyond the
// last page and pieces that are not numbers select nothing. A blank text
// gives an empty list, which callers take as "every page".
std::vector<int> ParsePageNumbers(std::string_view text, int pageCount);

} // namespace engine
