#include <exception>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/qt/NormalMode.h"

int main(int argc, char** argv)
{
    // The arguments are copied before anything (a toolkit included) can
    // rewrite argv.
    std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
    SetNormalModeRunner(RunNormalMode);
    try {
        return RunVeskora(params);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veskora: %s\n", e.what());
        return 1;
    }
}
