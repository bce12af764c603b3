#include "utils/TestFailureHook.h"

#include <atomic>

namespace jx {
namespace {
std::atomic<TestFailureHook> g_hook{nullptr};
} // namespace

void setTestFailureHook(TestFailureHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void testFailurePoint(std::string_view site) {
    if (const TestFailureHook hook = g_hook.load(std::memory_order_acquire)) hook(site);
}

} // namespace jx
