#pragma once
// The one way the render area reaches OpenGL: libepoxy resolves every entry
// point on the context current on the calling thread, so the preview's Qt Quick
// context and the export thread's own context both work without a per-context
// loader call. Include this before any Qt OpenGL header.

#include <epoxy/gl.h>

namespace jx::gl {

// True when the current context offers glGetProgramBinary/glProgramBinary
// (OpenGL 4.1, or ARB_get_program_binary). Whether the driver then reports any
// binary format is its own matter: with none, saved binaries are empty.
bool programBinaryAvailable();

} // namespace jx::gl
