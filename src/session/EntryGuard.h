#pragma once
// The boundary between the QML engine and C++. Every Q_INVOKABLE of the
// session, its controllers and the view models either cannot throw
// (noexcept) or is a function-try-block whose handler calls
// reportEntryFailure and returns the entry's failure value. An exception must
// not unwind into the QML engine: it would end the program. The rule is
// checked over the sources by the "entry-guards" test.
//
// Any thread; the log is the only shared state it touches.

#include <string>

namespace jx {

// The exception in flight, in words (its what(), or a fixed text for one
// that is not a std::exception). Call only inside a catch handler.
std::string entryFailureReason() noexcept;

// Logs the exception in flight once, as "<entry>: failed with an exception:
// <reason>". Call only inside a catch handler; never throws.
void reportEntryFailure(const char *entry) noexcept;

} // namespace jx
