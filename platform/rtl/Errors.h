#pragma once
// Exception types of the runtime layer.

#include <stdexcept>
#include <string>

namespace rtl {

// A value or pattern that can't be converted or formatted.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that can't be opened, read or written; the message names the file.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rtl
