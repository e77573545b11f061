/*
 * Checks that RunVeskora finalises its modules even when the normal-mode runner throws. The runner
 * changes the import window's label prefix and then throws. The test expects the exception to
 * reach the caller and the prefix to be back at "Loaded so far: ".
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/ImportLoading.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(Startup, ModulesAreFinalisedAlsoWhenAModeThrows)
{
    testsupport::TTempFolder dir;
    // Config and home point into the temporary folder, so startup reads and writes nothing outside
    // it.
    testsupport::TEnvGuard config{"XDG_CONFIG_HOME", dir / "config"};
    testsupport::TEnvGuard home{"HOME", dir.Path()};
    // A module's state the mode changed; the finalisation restores it.
    SetNormalModeRunner([](const std::vector<std::string>&) -> int {
        TfmImportLoading::Translate(14003, "Bisher geladen:");
        throw std::runtime_error("the window failed");
    });
    EXPECT_THROW(RunVeskora({}), std::runtime_error);
    // An empty runner replaces the throwing one, so later tests in the process do not run it.
    SetNormalModeRunner({});
    EXPECT_EQ(TfmImportLoading::LabelPrefix(), "Loaded so far: ");
}

} // namespace
