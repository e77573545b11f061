/*
 * Forwards each TAtomicFileStream call to the owned rtl::TAtomicFile; the destructor is defined
 * here, where that type is complete, so the header can forward-declare it.
 */
#include "platform/report/OutputStream.h"

#include "platform/rtl/AtomicFile.h"

namespace engine {

TAtomicFileStream::TAtomicFileStream(const std::string& path) : FFile(std::make_unique<rtl::TAtomicFile>(path)) {}

TAtomicFileStream::~TAtomicFileStream() = default;

void TAtomicFileStream::Write(const char* data, std::size_t size) { FFile->Write(data, size); }

void TAtomicFileStream::Commit() { FFile->Commit(); }

void TAtomicFileStream::Abort() { FFile->Abort(); }

const std::string& TAtomicFileStream::Path() const { return FFile->Path(); }

} // namespace engine
