#include "render/gl/GlApi.h"

namespace jx::gl {

bool programBinaryAvailable() {
    return epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary");
}

} // namespace jx::gl
