#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace jx::platform {
namespace {

// Empty when there is no private folder to keep the file in.
std::string runtimeFile(const std::string &name) {
    const std::string dir = instanceRuntimeDir();
    return dir.empty() ? std::string() : dir + "/" + name;
}

std::string lockPath(const std::string &name) { return runtimeFile(name + ".lock"); }

int g_lockFd = -1;        // held for the life of the process
std::string g_lockName;   // the name g_lockFd locks

int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

// First 32-bit item of a window property of the given type, if present.
std::optional<long> firstPropertyItem(Display *dpy, Window w, const char *name, Atom requiredType) {
    const Atom property = XInternAtom(dpy, name, True);
    if (property == None) return std::nullopt;
    if (requiredType == None) requiredType = property; // WM_STATE is typed by itself
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<long> item;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, requiredType, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == requiredType && format == 32 && count >= 1)
        item = reinterpret_cast<long *>(data)[0];
    if (data) XFree(data);
    return item;
}

bool hasWindowManager(Display *dpy) {
    return firstPropertyItem(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value();
}

bool isIconic(Display *dpy, Window w) { return firstPropertyItem(dpy, w, "WM_STATE", None) == long(IconicState); }

} // namespace

std::string instanceRuntimeDir() {
    std::string dir;
    if (const char *rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) dir = std::string(rt) + "/JX";
    else dir = "/tmp/JX-" + std::to_string(getuid());
    ::mkdir(dir.c_str(), 0700);
    // A folder someone else made (or left writable for others) could feed us a
    // forged window id or hold our lock: use it only when it is ours alone.
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        SPDLOG_WARN("SingleInstance: '{}' is not a private folder of this user; not using it", dir);
        return {};
    }
    return dir;
}

InstanceLockResult acquireInstanceLock(const std::string &name) {
    if (g_lockFd >= 0) return InstanceLockResult::Acquired;
    const std::string path = lockPath(name);
    if (path.empty()) return InstanceLockResult::Failed;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceLockResult::Failed;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &fl) == 0) {
        g_lockFd = fd;
        g_lockName = name;
        return InstanceLockResult::Acquired;
    }
    const int err = errno;
    ::close(fd);
    return (err == EACCES || err == EAGAIN) ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Failed;
}

long instanceLockHolder(const std::string &name) {
    // Our own lock never shows in F_GETLK, and opening and closing a second
    // descriptor of the file would drop it.
    if (g_lockFd >= 0 && name == g_lockName) return getpid();
    const std::string path = lockPath(name);
    if (path.empty()) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    long holder = 0;
    if (fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) holder = fl.l_pid;
    ::close(fd);
    return holder;
}

bool publishMainWindow(const std::string &name, uint64_t windowId) {
    const std::string path = runtimeFile(name);
    if (path.empty()) return false;
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        out << getpid() << ' ' << windowId << '\n';
        if (!out.flush()) return false;
    }
    ::chmod(tmp.c_str(), 0600);
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::optional<uint64_t> readPublishedWindow(const std::string &name, const std::string &lockName) {
    const std::string path = runtimeFile(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path);
    long pid = 0;
    uint64_t window = 0;
    if (!(in >> pid >> window) || pid <= 0 || window == 0) return std::nullopt;
    // A file left by an earlier instance names a pid that no longer holds the lock.
    if (instanceLockHolder(lockName) != pid) return std::nullopt;
    return window;
}

bool activateForeignWindow(uint64_t windowId) {
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    auto *previous = XSetErrorHandler(ignoreXErrors);
    const Window w = static_cast<Window>(windowId);
    XWindowAttributes attrs{};
    bool ok = XGetWindowAttributes(dpy, w, &attrs) != 0;
    if (ok) {
        if (isIconic(dpy, w) || attrs.map_state != IsViewable) XMapRaised(dpy, w);
        if (hasWindowManager(dpy)) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = 2; // source: pager, so the window manager honours it
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        } else {
            XRaiseWindow(dpy, w);
            XSync(dpy, False);
            XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        }
        XSync(dpy, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return ok;
}

bool waitForProcessExit(long pid, int timeoutMs) {
    if (pid <= 0) return true;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) return errno == ESRCH || ::kill(static_cast<pid_t>(pid), 0) != 0;
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    ::close(fd);
    return rc > 0;
}

} // namespace jx::platform
