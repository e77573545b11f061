#pragma once
// What a statement file's name and bytes say before it is read: its
// family by the extension, and its text decoded as its reader wants it. The
// read itself goes through StatementReader.h.

#include <string>
#include <string_view>


enum class TStatementFamily { None, OFX, QIF };

// The text after the last "." of the name part (the folder is not looked
// at), ASCII upper-cased; empty when the name part holds no ".".
std::string StatementFileExtension(std::string_view fileName);
// OFX, QFX, OFC, QBO, ASO: the OFX family; QIF, QMTF: QIF; anything else
// (letter case aside) none.
TStatementFamily StatementFamilyOf(std::string_view fileName);

// The text of a statement file, decoded as its reader wants it: an OFX-family
// file honours its own encoding declaration, any other file is UTF-8 when
// valid, else Windows-1252 (a byte-order mark decides first). Raises
// rtl::EFileError naming the file when it can't be read. `family` is the
// file's StatementFamilyOf, decided once by the caller.
std::string LoadStatementText(const std::string& fileName, TStatementFamily family);
