/*
 * Holds the engine's English texts in two constant tables and answers them by number or by name,
 * each lookup a linear scan of its table.
 */
#include "platform/report/ResourceTexts.h"

#include "platform/rtl/Strings.h"

namespace engine {

namespace {

struct TNumbered {
    int Id;
    const char* Text;
};

// Ids are sparse, and the scan returns the first entry with the id, so a repeated id would only
// ever yield its first text. Leading and trailing spaces, as in the frame captions, are returned
// as stored.
constexpr TNumbered NumberedTexts[] = {
    {1, "OK"},
    {2, "Cancel"},
    {3, "All"},
    {4, "Current page"},
    {5, "Pages:"},
    {7, " Page range  "},
    {8, " Export settings "},
    {9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"},
    {107, "Export"},
    {8700, "Export to PDF"},
    {8701, "PDF/A"},
    {8702, "Embedded fonts"},
    {8703, "Print optimized"},
    {8704, "Outline"},
    {8705, "Background"},
    {8706, "Open after export"},
    {rtPdfFilterDesc, "PDF file (*.pdf)"},
    {rtPdfDefaultExt, ".pdf"},
    {8962, "Security"},
    {8964, "Owner password"},
    {8965, "User password"},
    {8966, "Print the document"},
    {8967, "Modify the document"},
    {8968, "Copy of text and graphics"},
    {8969, "Add or modify text annotations"},
    {8971, "Document information"},
    {8972, "Information"},
    {8973, "Title"},
    {8974, "Author"},
    {8975, "Subject"},
    {8976, "Keywords"},
    {8977, "Creator"},
    {8978, "Producer"},
    {8979, "Authentification"},
    {8980, "Permissions"},
    {8981, "Viewer"},
    {8982, "Viewer preferences"},
    {8983, "Hide toolbar"},
    {8984, "Hide menubar"},
    {8985, "Hide window user interface"},
    {8986, "Fit window"},
    {8987, "Center window"},
    {8988, "Print scaling"},
};

struct TNamed {
    const char* Name;
    const char* Text;
};

// Entries holding %d or %s are formats whose values the caller fills in, such as the current page
// and the page count.
constexpr TNamed NamedTexts[] = {
    {"PDFexport", "PDF file"},
    {"ExportError", "The report could not be exported"},
    {"Preview", "Preview"},
    {"Print", "Print"},
    {"Export", "Export"},
    {"PageOf", "Page %d of %d"},
    {"NoPageInRange", "The page range \"%s\" selects no page of the report"},
    {"PasswordNotAscii", "A password with characters other than English letters, digits and punctuation may not "
                         "open the document in every PDF reader."},
};

} // namespace

std::string ResourceText(int id)
{
    for (const auto& t : NumberedTexts)
        if (t.Id == id) return t.Text;
    // An unknown id yields an empty string, not an exception.
    return {};
}

std::string ResourceText(std::string_view name)
{
    // Names are compared with rtl::SameText, and the first matching entry wins.
    for (const auto& t : NamedTexts)
        if (rtl::SameText(t.Name, name)) return t.Text;
    return {};
}

} // namespace engine
