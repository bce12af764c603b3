#pragma once
// A seam for tests that make a worker's job fail at a named place: an export
// frame that cannot be allocated, a decoder that throws. Production code marks
// the place with testFailurePoint("site"); no hook is installed outside tests,
// so the mark costs one atomic load.
//
// Threads: the hook is installed before the work starts and removed after it
// ended; testFailurePoint may run on any thread.

#include <string_view>

namespace jx {

// Called with the site's name; a test's hook throws to stand for the failure.
using TestFailureHook = void (*)(std::string_view site);

// Installs hook (null removes it).
void setTestFailureHook(TestFailureHook hook) noexcept;
// Calls the installed hook, if any.
void testFailurePoint(std::string_view site);

} // namespace jx
