#pragma once
// The program's identity: the version string (set once at start-up from the
// build and "origin.txt") and the application facts that the update check,
// the about window and the first-run notice read.

#include <string>

// Sets the version, fills the application facts and the default message-box
// caption ("Veskora").
void InitBusinessModel();
// Module end: clears the version string.
void FinalizeBusinessModel();
// The version string; empty before InitBusinessModel.
const std::string& AppVersionString();
