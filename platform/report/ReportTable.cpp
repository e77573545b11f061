/*
 * Holds a table's field definitions and rows, with one row at a time built in FEdit: Append sizes
 * it to the fields, the setters check the field's kind and fill it, and Post moves it into the
 * rows. Values are kept as a variant, so the typed readers turn a mismatch into 0 or an empty
 * string rather than raising.
 */
#include "platform/report/ReportTable.h"

#include <stdexcept>

#include "platform/rtl/Strings.h"

namespace engine {

std::string CutToChars(std::string_view text, std::size_t count)
{
    std::size_t pos = 0, chars = 0;
    while (pos < text.size() && chars < count) {
        char32_t cp;
        std::size_t at = pos;
        // When decoding fails or does not move forward, one byte is taken as one character, so the
        // loop always advances; cutting "héllo" to 2 keeps "hé", three bytes.
        if (!rtl::DecodeUtf8Char(text, at, cp) || at == pos) at = pos + 1;
        pos = at;
        ++chars;
    }
    return std::string(text.substr(0, pos));
}

TTableField& TReportTable::AddField(std::string fieldName, TFieldKind kind, std::string displayLabel, int size)
{
    // An open edit row was sized to the old field list at Append, so adding a field while a row is
    // being edited is refused too.
    if (!FRows.empty() || FEditing) throw std::logic_error("Fields are defined before the first row");
    if (FieldIndex(fieldName) >= 0) throw std::logic_error("Field '" + fieldName + "' is defined twice");
    FFields.push_back({std::move(fieldName), std::move(displayLabel), kind, size});
    return FFields.back();
}

int TReportTable::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < FFields.size(); ++i)
        if (rtl::SameText(FFields[i].FieldName, name)) return static_cast<int>(i);
    return -1;
}

int TReportTable::RequireField(std::string_view name) const
{
    const int i = FieldIndex(name);
    if (i < 0) throw std::out_of_range("Field '" + std::string(name) + "' not found");
    return i;
}

void TReportTable::Append()
{
    if (!FActive) throw std::logic_error("The table is closed");
    // Any row started and not posted is dropped here.
    FEdit.assign(FFields.size(), TFieldValue{});
    FEditing = true;
}

void TReportTable::SetFloat(std::string_view field, double value)
{
    if (!FEditing) throw std::logic_error("No row is being edited");
    const int i = RequireField(field);
    // Date, currency and float fields all take numbers.
    if (FFields[static_cast<std::size_t>(i)].Kind == TFieldKind::fkString)
        throw std::logic_error("Field '" + std::string(field) + "' holds text");
    FEdit[static_cast<std::size_t>(i)] = value;
}

void TReportTable::SetText(std::string_view field, std::string_view value)
{
    if (!FEditing) throw std::logic_error("No row is being edited");
    const int i = RequireField(field);
    const TTableField& f = FFields[static_cast<std::size_t>(i)];
    if (f.Kind != TFieldKind::fkString) throw std::logic_error("Field '" + std::string(field) + "' holds a number");
    FEdit[static_cast<std::size_t>(i)] =
        f.Size > 0 ? CutToChars(value, static_cast<std::size_t>(f.Size)) : std::string(value);
}

void TReportTable::Post()
{
    if (!FEditing) throw std::logic_error("No row is being edited");
    FRows.push_back(std::move(FEdit));
    // The moved-from row is cleared so it is left empty for the next Append.
    FEdit.clear();
    FEditing = false;
}

void TReportTable::Cancel()
{
    FEdit.clear();
    FEditing = false;
}

void TReportTable::Close()
{
    Cancel();
    FRows.clear();
    FRows.shrink_to_fit();
    FActive = false;
}

void TReportTable::Open() { FActive = true; }

const TFieldValue& TReportTable::Value(int row, int field) const
{
    return FRows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(field));
}

double TReportTable::AsFloat(int row, int field) const
{
    const TFieldValue& v = Value(row, field);
    if (const double* d = std::get_if<double>(&v)) return *d;
    return 0;
}

std::string TReportTable::AsText(int row, int field) const
{
    const TFieldValue& v = Value(row, field);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

} // namespace engine
