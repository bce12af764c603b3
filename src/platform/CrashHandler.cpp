#include "platform/CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

namespace jx::platform {
namespace {

constexpr int kMaxFrames = 62;
constexpr uint64_t kUnixToFiletimeMs = 11644473600000ull;
constexpr std::size_t kStackSliceBytes = 8192;

enum CrashKind { kFatalSignal = 0, kStructured = 1, kTerminate = 2 };

// Written only by the thread that wins g_claimed, read by the watcher after
// g_crashSem is posted (the semaphore orders the two).
struct CrashState {
    int kind = 0;
    pid_t tid = 0;
    int signo = 0;
    int siCode = 0;
    uintptr_t faultAddr = 0;
    ucontext_t context{};
    void *frames[kMaxFrames + 2]{};
    int frameCount = 0;
};

CrashState g_crash;
std::atomic<int> g_claimed{0};
std::atomic<pid_t> g_claimerTid{0};
std::atomic<bool> g_watcherRunning{false};
std::atomic<bool> g_installed{false};
sem_t g_crashSem;
sem_t g_deadlineSem;
char g_crashDir[4096] = {0};

// ---- async-signal-safe formatting into a fixed buffer ---------------------

struct Writer {
    int fd;
    char buf[4096];
    std::size_t len = 0;
    explicit Writer(int f) : fd(f) {}
    ~Writer() { flush(); }
    void flush() {
        std::size_t off = 0;
        while (fd >= 0 && off < len) {
            const ssize_t n = ::write(fd, buf + off, len - off);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            off += std::size_t(n);
        }
        len = 0;
    }
    void put(char c) {
        if (len == sizeof(buf)) flush();
        buf[len++] = c;
    }
    void str(const char *s) {
        while (s && *s) put(*s++);
    }
    void hex(uint64_t v, int width) {
        char tmp[16];
        int n = 0;
        do {
            tmp[n++] = "0123456789ABCDEF"[v & 0xF];
            v >>= 4;
        } while (v && n < 16);
        while (n < width) tmp[n++] = '0';
        while (n) put(tmp[--n]);
    }
    void dec(int64_t v) {
        if (v < 0) {
            put('-');
            v = -v;
        }
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n) put(tmp[--n]);
    }
};

uint32_t codeForSignal(int signo) {
    switch (signo) {
    case SIGILL: return 0xC000001D;
    case SIGFPE: return 0xC000008E;
    case SIGABRT: return 0x80000003;
    default: return 0xC0000005;
    }
}

// Code of a fault the processor raised (si_code > 0), like a structured exception.
uint32_t codeForFault(int signo, int siCode) {
    switch (signo) {
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        default: return 0xC000008E;
        }
    case SIGILL: return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    default: return 0xC0000005;
    }
}

uint32_t crashCode() {
    return g_crash.kind == kStructured ? codeForFault(g_crash.signo, g_crash.siCode) : codeForSignal(g_crash.signo);
}

uint64_t crashAddress() { return uint64_t(g_crash.context.uc_mcontext.gregs[REG_RIP]); }

// 0 read, 1 write, 8 execute: the page-fault error code the kernel hands over.
int accessKind() {
    const uint64_t err = uint64_t(g_crash.context.uc_mcontext.gregs[REG_ERR]);
    if (err & 0x10) return 8;
    return (err & 0x2) ? 1 : 0;
}

const char *crashTypeText() { return g_crash.kind == kStructured ? "seh" : "signal"; }

int openCrashFile(const char *stamp, const char *suffix) {
    char path[4096 + 64];
    std::size_t n = 0;
    for (const char *p = g_crashDir; *p && n < sizeof(path) - 64; ++p) path[n++] = *p;
    path[n++] = '/';
    for (const char *p = stamp; *p; ++p) path[n++] = *p;
    for (const char *p = suffix; *p; ++p) path[n++] = *p;
    path[n] = 0;
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void writeRegisters(Writer &w) {
    static const char *const names[] = {"r8",  "r9",  "r10", "r11", "r12", "r13",    "r14",     "r15",
                                        "rdi", "rsi", "rbp", "rbx", "rdx", "rax",    "rcx",     "rsp",
                                        "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    w.str("registers:\n");
    for (int i = 0; i < NGREG; ++i) {
        w.str("  ");
        w.str(names[i]);
        w.str("=0x");
        w.hex(uint64_t(g_crash.context.uc_mcontext.gregs[i]), 16);
        w.put('\n');
    }
}

void writeStackSlice(Writer &w) {
    // Read through process_vm_readv so a broken stack pointer gives EFAULT
    // instead of a second fault on the watcher thread.
    const uint64_t rsp = uint64_t(g_crash.context.uc_mcontext.gregs[REG_RSP]);
    static unsigned char slice[kStackSliceBytes];
    iovec local{slice, sizeof(slice)};
    iovec remote{reinterpret_cast<void *>(rsp), sizeof(slice)};
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got < 0) {
        remote.iov_len = 256; // the top of a stack may end within the first page
        local.iov_len = 256;
        got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    }
    w.str("stack (from rsp):\n");
    for (ssize_t off = 0; got > 0 && off < got; off += 16) {
        w.str("  ");
        w.hex(rsp + uint64_t(off), 16);
        w.put(':');
        for (ssize_t i = off; i < off + 16 && i < got; ++i) {
            w.put(' ');
            w.hex(slice[i], 2);
        }
        w.put('\n');
    }
}

void writeMaps(Writer &w) {
    w.str("maps:\n");
    w.flush();
    const int in = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof(chunk));
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) w.put(chunk[i]);
    }
    ::close(in);
}

// Writes "<ms>.dmp" and "<ms>.meta". Only async-signal-safe calls.
void writeCrashFiles() {
    if (!g_crashDir[0]) return;
    char stamp[32];
    {
        uint64_t t = crashTimeMs();
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = char('0' + t % 10);
            t /= 10;
        } while (t);
        int k = 0;
        while (n) stamp[k++] = tmp[--n];
        stamp[k] = 0;
    }
    const uint32_t code = crashCode();

    const int dump = openCrashFile(stamp, ".dmp");
    if (dump >= 0) {
        Writer w(dump);
        w.str("JXDUMP 1\npid=");
        w.dec(getpid());
        w.str("\ntid=");
        w.dec(g_crash.tid);
        w.str("\nsignal=");
        w.dec(g_crash.signo);
        w.str("\nsi_code=");
        w.dec(g_crash.siCode);
        w.str("\nfault_addr=0x");
        w.hex(g_crash.faultAddr, 16);
        w.str("\ncode=");
        w.hex(code, 8);
        w.str("\naddr=");
        w.hex(crashAddress(), 16);
        w.str("\ntype=");
        w.str(crashTypeText());
        w.put('\n');
        writeRegisters(w);
        w.str("frames:\n");
        for (int i = 0; i < g_crash.frameCount; ++i) {
            w.str("  #");
            w.dec(i);
            w.str(" 0x");
            w.hex(reinterpret_cast<uintptr_t>(g_crash.frames[i]), 16);
            w.put('\n');
        }
        writeStackSlice(w);
        writeMaps(w);
        w.flush();
        ::fsync(dump);
        ::close(dump);
    }

    const int meta = openCrashFile(stamp, ".meta");
    if (meta >= 0) {
        Writer w(meta);
        w.str("code=");
        w.hex(code, 8);
        w.str("\naddr=");
        w.hex(crashAddress(), 16);
        w.str("\ntype=");
        w.str(crashTypeText());
        w.str("\nmsg=");
        w.str(crashCodeName(code));
        w.put('\n');
        w.flush();
        ::fsync(meta);
        ::close(meta);
    }
}

std::string symbolText(void *addr) {
    Dl_info info{};
    if (!dladdr(addr, &info) || !info.dli_fname) return fmt::format("0x{:016X} <unknown>", uintptr_t(addr));
    const char *slash = std::strrchr(info.dli_fname, '/');
    const std::string module = slash ? slash + 1 : info.dli_fname;
    if (!info.dli_sname) return fmt::format("0x{:016X} {}", uintptr_t(addr), module);
    int status = 0;
    char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const std::string name = (status == 0 && demangled) ? demangled : info.dli_sname;
    std::free(demangled);
    return fmt::format("0x{:016X} {}!{}+0x{:X}", uintptr_t(addr), module, name,
                       uintptr_t(addr) - uintptr_t(info.dli_saddr));
}

void logCrash() {
    auto logger = spdlog::default_logger();
    if (g_crash.kind == kFatalSignal) SPDLOG_LOGGER_CRITICAL(logger, "Caught fatal signal {}", g_crash.signo);
    if (g_crash.kind == kTerminate) SPDLOG_LOGGER_CRITICAL(logger, "std::terminate called");
    const uint32_t code = crashCode();
    SPDLOG_LOGGER_CRITICAL(logger, "Unhandled exception 0x{:08X} at 0x{:X}", code, crashAddress());
    if (g_crash.kind == kStructured && code == 0xC0000005) {
        const int access = accessKind();
        SPDLOG_LOGGER_CRITICAL(logger, "Access violation: {} at 0x{:016X}",
                               access == 0 ? "read" : access == 1 ? "write" : "exec", g_crash.faultAddr);
    }
    SPDLOG_LOGGER_CRITICAL(logger, "Stack trace (crashed thread):");
    for (int i = 0; i < g_crash.frameCount && i < kMaxFrames; ++i) {
        try {
            SPDLOG_LOGGER_CRITICAL(logger, "  #{:02} {}", i, symbolText(g_crash.frames[i]));
        } catch (...) {
        }
    }
    logger->flush();
}

void watcherMain() {
    while (sem_wait(&g_crashSem) == -1 && errno == EINTR) {
    }
    sem_post(&g_deadlineSem);
    writeCrashFiles();
    try {
        logCrash();
    } catch (...) {
    }
    ::sleep(3);
    _exit(1);
}

void deadlineMain() {
    while (sem_wait(&g_deadlineSem) == -1 && errno == EINTR) {
    }
    ::sleep(5);
    _exit(1);
}

[[noreturn]] void parkForever() {
    for (;;) ::pause();
}

// The one capture step every handler funnels into; never returns.
[[noreturn]] void capture(int kind, int signo, const siginfo_t *info, const ucontext_t *uc) {
    const pid_t self = pid_t(syscall(SYS_gettid));
    int expected = 0;
    if (!g_claimed.compare_exchange_strong(expected, 1)) {
        // A second crash while the first is reported: the first report wins.
        // A crash inside our own capture on the same thread ends at once.
        if (g_claimerTid.load() == self) _exit(1);
        parkForever();
    }
    g_claimerTid.store(self);
    g_crash.kind = kind;
    g_crash.tid = self;
    g_crash.signo = signo;
    if (info) {
        g_crash.siCode = info->si_code;
        g_crash.faultAddr = reinterpret_cast<uintptr_t>(info->si_addr);
    }
    if (uc) std::memcpy(&g_crash.context, uc, sizeof(ucontext_t));
    else getcontext(&g_crash.context);
    g_crash.frameCount = backtrace(g_crash.frames, kMaxFrames);

    if (!g_watcherRunning.load()) {
        writeCrashFiles();
        _exit(1);
    }
    sem_post(&g_crashSem);
    parkForever();
}

void onSignal(int signo, siginfo_t *info, void *ctx) {
    const bool fromFault = info && info->si_code > 0;
    capture(fromFault ? kStructured : kFatalSignal, signo, info, static_cast<ucontext_t *>(ctx));
}

void onTerminate() { capture(kTerminate, 0, nullptr, nullptr); }

} // namespace

const char *crashCodeName(uint32_t code) {
    switch (code) {
    case 0x80000002: return "DATATYPE_MISALIGNMENT";
    case 0x80000003: return "BREAKPOINT";
    case 0x80000004: return "SINGLE_STEP";
    case 0xC0000005: return "ACCESS_VIOLATION";
    case 0xC0000006: return "IN_PAGE_ERROR";
    case 0xC000001D: return "ILLEGAL_INSTRUCTION";
    case 0xC0000025: return "NONCONTINUABLE_EXCEPTION";
    case 0xC0000026: return "INVALID_DISPOSITION";
    case 0xC000008C: return "ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008E: return "FLT_DIVIDE_BY_ZERO";
    case 0xC0000091: return "FLT_OVERFLOW";
    case 0xC0000092: return "FLT_STACK_CHECK";
    case 0xC0000093: return "FLT_UNDERFLOW";
    case 0xC0000094: return "INT_DIVIDE_BY_ZERO";
    case 0xC0000095: return "INT_OVERFLOW";
    case 0xC0000096: return "PRIV_INSTRUCTION";
    case 0xC00000FD: return "STACK_OVERFLOW";
    default: return "UNKNOWN";
    }
}

uint64_t crashTimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 1000ull + uint64_t(ts.tv_nsec) / 1000000ull + kUnixToFiletimeMs;
}

void ensureThreadAltStack() {
    // Owned by the thread; switched off before the memory goes at thread exit.
    struct AltStack {
        std::unique_ptr<char[]> memory;
        ~AltStack() {
            if (!memory) return;
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
    };
    thread_local AltStack alt;
    if (alt.memory) return;
    const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    auto memory = std::make_unique<char[]>(size);
    stack_t ss{};
    ss.ss_sp = memory.get();
    ss.ss_size = size;
    ss.ss_flags = 0;
    if (sigaltstack(&ss, nullptr) == 0) alt.memory = std::move(memory);
}

bool installCrashHandler(const std::filesystem::path &crashDir) {
    if (g_installed.exchange(true)) return g_watcherRunning.load();
    const std::string dir = crashDir.string();
    if (!dir.empty() && dir.size() < sizeof(g_crashDir) - 64) std::memcpy(g_crashDir, dir.c_str(), dir.size() + 1);

    // backtrace() loads the unwinder on first use; do that now, not in the handler.
    void *warm[4];
    backtrace(warm, 4);

    if (sem_init(&g_crashSem, 0, 0) == 0 && sem_init(&g_deadlineSem, 0, 0) == 0) {
        try {
            std::thread(deadlineMain).detach();
            std::thread(watcherMain).detach();
            g_watcherRunning.store(true);
        } catch (...) {
            g_watcherRunning.store(false);
        }
    }

    ensureThreadAltStack();
    struct sigaction sa{};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &sa, nullptr);
    std::set_terminate(onTerminate);
    return g_watcherRunning.load();
}

} // namespace jx::platform
