// Veskora's entry. For now only the quiet mode:
//   veskora statement.ofx [more statement files...] out.csv
#include <iostream>
#include <string>
#include <vector>

#include "app/QuietCsv.h"
#include "platform/rtl/FormatSettings.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> params(argv + 1, argv + argc);
    if (!IsCommandLineQuiet(params)) {
        std::cerr << "usage: veskora STATEMENT... OUT.csv\n";
        return 2;
    }
    const std::vector<std::string> inputs(params.begin(), params.end() - 1);
    return RunQuietCsv(inputs, params.back(), rtl::FormatSettings::FromEnvironment(), std::cerr);
}
