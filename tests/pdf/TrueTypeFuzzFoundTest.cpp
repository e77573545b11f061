#include "fuzz/TrueTypeExercise.h"

#include "tests/pdf/FontTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Inputs that once crashed the TrueType fuzz target, named after what they
// caught; each must now go through as the fuzzer runs it.
TEST(TrueTypeFuzzFound, ReplaysWithoutFault)
{
    const std::filesystem::path dir = VESKORA_TEST_DATA_DIR "/fonts/fuzz-found";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = fonttest::ReadBytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NO_THROW(fuzzing::ExerciseTrueType(bytes->data(), bytes->size()));
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
