#pragma once
// Small text routines shared by the readers, the writers and the CSV output.

#include <string>
#include <string_view>
#include <vector>

// Prepares one item before JoinStrings joins it (quoting for CSV, say).
using TPrepareFunction = std::string (*)(std::string_view s);

// The 32-bit FNV-1a hash of the UTF-8 bytes of `text`, as unsigned decimal
// text ("2166136261" for the empty text).
std::string HashTextFnv1a(std::string_view text);

std::string IfThenText(bool Condition, std::string_view TrueText, std::string_view FalseText);
int IfThenInt(bool Condition, int TrueValue, int FalseValue);

// The items of `List` in order, each through `Prepare` when one is given,
// with `Separator` between neighbours; "" for an empty list.
std::string JoinStrings(std::string_view Separator, const std::vector<std::string>& List,
                        TPrepareFunction Prepare = nullptr);
