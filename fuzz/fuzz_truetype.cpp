// Arbitrary bytes as a font or collection file (see TrueTypeExercise.h).

#include "fuzz/TrueTypeExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::ExerciseTrueType(data, size);
    return 0;
}
