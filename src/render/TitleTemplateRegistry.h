#pragma once
// Where the payload of a title template lives: each template is a folder named
// by its md5 holding "meta.json" (with a "titles" array of {"text": ...}) and
// its assets. Built-in templates are searched first, then the folder of the
// open project's templates.

#include <filesystem>
#include <string>

namespace jx::tpl {

// The folder of the built-in templates (default: "titletemplates" in the
// "assets" folder beside the executable).
void setBuiltinTitleTemplateDir(const std::filesystem::path &dir);
// The folder of the open project's templates; empty for none.
void setProjectTitleTemplateDir(const std::filesystem::path &dir);

// The payload folder of the template with that md5; empty (with an error log)
// when neither folder has it. An md5 that is not a plain folder name never
// matches.
std::filesystem::path payloadDirForMd5(const std::string &md5);

} // namespace jx::tpl
