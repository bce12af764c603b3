#pragma once
// Redirects reads of a source file to its ready proxy file. The proxy manager
// implements it; the media source caches consult it on every read.

#include <string>

namespace jx::proxy {

class IProxyResolver {
public:
    virtual ~IProxyResolver() = default;
    // The path reads should open instead of sourcePath: its ready, valid proxy,
    // else sourcePath unchanged (never empty for a non-empty path). Called from
    // several threads at once; implementations guard their own tables.
    virtual std::string resolve(const std::string &sourcePath) = 0;
};

} // namespace jx::proxy
