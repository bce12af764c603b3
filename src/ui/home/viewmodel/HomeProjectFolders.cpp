#include "ui/home/viewmodel/HomeProjectFolders.h"

#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

fs::path resolved(const fs::path &p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    if (ec) r = fs::absolute(p, ec);
    if (ec) r = p;
    return r.lexically_normal();
}

// True when `ancestor` is `p` or one of its parents (both resolved).
bool isSameOrAncestor(const fs::path &ancestor, const fs::path &p) {
    auto a = ancestor.begin();
    auto b = p.begin();
    for (; a != ancestor.end(); ++a, ++b) {
        if (a->empty()) continue;
        if (b == p.end() || *a != *b) return false;
    }
    return true;
}

} // namespace

std::string projectKeyOf(const fs::path &dir) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(dir, ec);
    if (ec) key = fs::absolute(dir, ec);
    if (ec) key = dir;
    return key.string();
}

bool isRemovableProjectFolder(const fs::path &dir, const std::vector<fs::path> &roots, std::string *whyNot) {
    auto refuse = [&](const char *why) {
        if (whyNot) *whyNot = why;
        return false;
    };
    if (dir.empty()) return refuse("empty path");
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return refuse("status cannot be read");
    if (!ec && !fs::exists(st)) return true;
    if (ec) return true;
    if (fs::is_symlink(st)) return refuse("the path is a link");
    if (!fs::is_directory(st)) return refuse("not a folder");

    const fs::path target = resolved(dir);
    if (target == target.root_path() || target.filename().empty()) return refuse("a file-system root");
    for (const fs::path &root : roots) {
        if (root.empty()) continue;
        const fs::path r = resolved(root);
        if (isSameOrAncestor(target, r)) return refuse("a projects root or one of its parents");
    }
    for (const fs::path &root : roots) {
        if (root.empty()) continue;
        if (target.parent_path() == resolved(root)) return true;
    }
    return refuse("outside the projects roots");
}

bool removeProjectDirWithRetry(const fs::path &dir, const FileDeleteOps &ops) {
    return removeFolderWithRetry(dir, ops, "removeProjectDirWithRetry");
}

void purgeDeletionResidue(const fs::path &saveRoot, const FileDeleteOps &ops) {
    std::error_code ec;
    fs::directory_iterator it(saveRoot, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (name.rfind(".deleting_", 0) != 0) continue;
        std::error_code typeError;
        if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
        ops.remove(it->path());
    }
}

std::error_code copyFolderTree(const fs::path &from, const fs::path &to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return ec;
}

} // namespace jx
