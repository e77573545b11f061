#pragma once
// The in-memory table a report is laid out over: typed fields, rows
// appended one at a time (Append, set the fields, Post), read back by row
// and field. String fields keep every character (UTF-8) and are cut to the
// field's size in characters, never inside a character.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class TFieldKind { fkDate, fkCurrency, fkFloat, fkString };

struct TTableField {
    std::string FieldName;
    std::string DisplayLabel;
    TFieldKind Kind = TFieldKind::fkString;
    int Size = 0; // characters, string fields only
};

// No value, a number (dates are day numbers with 0 for no date), or text.
using TFieldValue = std::variant<std::monostate, double, std::string>;

class TReportTable {
public:
    // The name report expressions use for it ("txDB").
    std::string Name;

    // Fields are defined before the first row; raises std::logic_error
    // afterwards or for a name given twice.
    TTableField& AddField(std::string fieldName, TFieldKind kind, std::string displayLabel, int size = 0);
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    const TTableField& Field(int index) const { return FFields.at(static_cast<std::size_t>(index)); }
    // The field's index (names compared without regard to ASCII case), or -1.
    int FieldIndex(std::string_view name) const;

    // Row editing: Append starts a row with every field empty; the setters
    // fill the started row (std::logic_error without one, std::out_of_range
    // for an unknown field); Post adds it to the table.
    void Append();
    void SetFloat(std::string_view field, double value);
    void SetText(std::string_view field, std::string_view value);
    void Post();
    void Cancel();

    // Closing drops the rows; opening again starts empty.
    void Close();
    void Open();
    bool Active() const { return FActive; }

    // Display controls: counted, so nested callers pair up.
    void DisableControls() { ++FDisabled; }
    void EnableControls() { if (FDisabled > 0) --FDisabled; }
    bool ControlsDisabled() const { return FDisabled > 0; }

    int RecordCount() const { return static_cast<int>(FRows.size()); }
    const TFieldValue& Value(int row, int field) const;
    double AsFloat(int row, int field) const;      // 0 for none or text
    std::string AsText(int row, int field) const;  // "" for none; numbers not formatted here

private:
    std::vector<TTableField> FFields;
    std::vector<std::vector<TFieldValue>> FRows;
    std::vector<TFieldValue> FEdit;
    bool FEditing = false;
    bool FActive = true;
    int FDisabled = 0;

    int RequireField(std::string_view name) const;
};

// `text` cut to at most `count` characters (UTF-8 code points); invalid
// bytes count as one character each and are kept as they are.
std::string CutToChars(std::string_view text, std::size_t count);

} // namespace engine
