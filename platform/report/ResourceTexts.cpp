#include "platform/report/ResourceTexts.h"

#include "platform/rtl/Strings.h"

namespace engine {

namespace {

struct TNumbered {
    int Id;
    const char* Text;
};

constexpr TNumbered NumberedTexts[] = {
    {rtPdfFilterDesc, "PDF file (*.pdf)"},
    {rtPdfDefaultExt, ".pdf"},
};

struct TNamed {
    const char* Name;
    const char* Text;
};

constexpr TNamed NamedTexts[] = {
    {"PDFexport", "PDF file"},
    {"ExportError", "The report could not be exported"},
    {"Preview", "Preview"},
    {"Print", "Print"},
    {"Export", "Export"},
    {"PageOf", "Page %d of %d"},
    {"NoPageInRange", "The page range \"%s\" selects no page of the report"},
};

} // namespace

std::string ResourceText(int id)
{
    for (const auto& t : NumberedTexts)
        if (t.Id == id) return t.Text;
    return {};
}

std::string ResourceText(std::string_view name)
{
    for (const auto& t : NamedTexts)
        if (rtl::SameText(t.Name, name)) return t.Text;
    return {};
}

} // namespace engine
