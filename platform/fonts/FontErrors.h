#pragma once
// Errors of the font system: a font that can't be found, read or opened.

#include <stdexcept>

namespace fonts {

class EFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace fonts
