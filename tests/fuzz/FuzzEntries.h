#pragma once
// The inputs the fuzz targets feed in, one function per target. The libFuzzer
// executables (clang build) and the corpus regression test (normal build)
// call the same functions, so a crash found by fuzzing stays fixed once its
// input joins the corpus.
//
// Each function returns 0 and aborts the process when an invariant breaks
// (a re-save that changes the file, an extracted file outside its folder);
// crashes and sanitizer reports are caught by the runner.

#include <cstddef>
#include <cstdint>

namespace jx::fuzz {

// The bytes are a project's step file: the project is opened (reader and
// load repairs), its layers are built and evaluated at a spread of times, and
// the page is written and read back, which must reproduce the same text.
int runProjectStepInput(const std::uint8_t *data, std::size_t size);

// The bytes are a zip package: extracted (with and without a password) into
// a folder under a small size limit; nothing may land outside that folder.
int runPackageInput(const std::uint8_t *data, std::size_t size);

// Quietens the logger (the code under test logs every repair).
void silenceLogs();

} // namespace jx::fuzz
