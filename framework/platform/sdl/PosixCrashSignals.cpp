// Fatal signals, code locations and stacks on Linux (glibc): sigaction with
// an alternate stack, dladdr and the modules' ELF symbol tables, backtrace,
// the x86-64 register set from the ucontext. Leaves out: source lines, and
// registers of other machines.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/platform/CrashSignals.h"

namespace Vell {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// The handler formats, symbolises and demangles: it needs more than the
// minimum signal stack.
constexpr size_t kAltStackSize = 256 * 1024;

FaultHandler gHandler = nullptr;
std::atomic<bool> gInstalled{false};
std::atomic<uint64_t> gHandlerThread{0}; // the thread writing the report
std::atomic<bool> gUncaughtCxx{false};
std::terminate_handler gPreviousTerminate = nullptr;

void OnTerminate() {
    gUncaughtCxx = true;
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

void OnSignal(int sig, siginfo_t* info, void* context) {
    uint64_t self = CurrentThreadId();
    uint64_t none = 0;
    if (!gHandlerThread.compare_exchange_strong(none, self)) {
        if (none == self) {
            // A fault inside the handler: no second report, just the end.
            signal(sig, SIG_DFL);
            raise(sig);
            return;
        }
        // Another thread is writing the report; it ends the process when done.
        for (;;)
            pause();
    }
    // A handler that hangs (a lock held by the faulting code) must not keep
    // the process alive for ever.
    alarm(30);
    FaultInfo f;
    f.signal = sig;
    f.signalCode = info ? info->si_code : 0;
    f.dataAddress = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    f.context = context;
    f.threadId = self;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    f.address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
    // si_addr carries a fault address only when the kernel sent the signal.
    uint64_t data = f.signalCode > 0 ? f.dataAddress : 0;
    f.exceptionCode =
        ExceptionCodeForSignal(sig, f.signalCode, data, StackPointerOf(context), gUncaughtCxx);
    if (gHandler) gHandler(f);
    EndProcessAfterFault(f);
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Cut to fit: a long module or symbol name is still worth its beginning.
void CopyText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

void Demangle(const char* name, char* out, size_t size) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    CopyText(out, size, status == 0 && d ? d : name);
    std::free(d);
}

struct PhdrSearch {
    uint64_t address;
    uint64_t base;
    unsigned segment;
    uint64_t offset;
    bool isMainProgram;
    bool found;
};

int FindSegment(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<PhdrSearch*>(data);
    unsigned loadIndex = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        ++loadIndex;
        uint64_t start = info->dlpi_addr + p.p_vaddr;
        if (s->address >= start && s->address < start + p.p_memsz) {
            s->base = info->dlpi_addr;
            s->segment = loadIndex;
            s->offset = s->address - start;
            s->isMainProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            s->found = true;
            return 1;
        }
    }
    return 0;
}

// The function symbol of the module file that covers the module-relative
// address, from .symtab (which has the static functions too) or else .dynsym.
bool LookUpSymbol(const char* file, uint64_t relative, char* name, size_t nameSize,
                  uint64_t& distance) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool found = false;
    if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr)))) {
        size_t size = static_cast<size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            const auto* bytes = static_cast<const unsigned char*>(map);
            const auto* eh = static_cast<const ElfW(Ehdr)*>(map);
            bool sane =
                std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_shoff > 0 &&
                eh->e_shentsize == sizeof(ElfW(Shdr)) &&
                eh->e_shoff + static_cast<uint64_t>(eh->e_shnum) * sizeof(ElfW(Shdr)) <= size;
            if (sane) {
                const auto* sh = reinterpret_cast<const ElfW(Shdr)*>(bytes + eh->e_shoff);
                for (uint32_t want : {uint32_t{SHT_SYMTAB}, uint32_t{SHT_DYNSYM}}) {
                    if (found) break;
                    for (int i = 0; i < eh->e_shnum && !found; ++i) {
                        if (sh[i].sh_type != want || sh[i].sh_link >= eh->e_shnum) continue;
                        const ElfW(Shdr)& strs = sh[sh[i].sh_link];
                        if (sh[i].sh_offset + sh[i].sh_size > size ||
                            strs.sh_offset + strs.sh_size > size)
                            continue;
                        const auto* syms =
                            reinterpret_cast<const ElfW(Sym)*>(bytes + sh[i].sh_offset);
                        size_t count = sh[i].sh_size / sizeof(ElfW(Sym));
                        const ElfW(Sym)* best = nullptr;
                        for (size_t k = 0; k < count; ++k) {
                            const ElfW(Sym)& s = syms[k];
                            if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0) continue;
                            if (relative < s.st_value) continue;
                            if (relative >= s.st_value + (s.st_size ? s.st_size : 1)) continue;
                            if (!best || s.st_value > best->st_value) best = &s;
                        }
                        if (best && best->st_name < strs.sh_size) {
                            const char* raw = reinterpret_cast<const char*>(bytes + strs.sh_offset +
                                                                            best->st_name);
                            size_t maxLen = strs.sh_size - best->st_name;
                            if (memchr(raw, '\0', maxLen)) {
                                Demangle(raw, name, nameSize);
                                distance = relative - best->st_value;
                                found = true;
                            }
                        }
                    }
                }
            }
            munmap(map, size);
        }
    }
    close(fd);
    return found;
}

} // namespace

uint64_t CurrentThreadId() {
    return static_cast<uint64_t>(syscall(SYS_gettid));
}
uint64_t MainThreadId() {
    return static_cast<uint64_t>(getpid());
}

bool PrepareThreadForFaults() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize)
        return true;
    // Kept for the life of the thread (the pointer keeps it reachable); a
    // thread that ends leaves its stack behind, a small price for catching its
    // overflow.
    [[maybe_unused]] static thread_local void* threadAltStack = nullptr;
    void* mem = std::malloc(kAltStackSize);
    if (!mem) return false;
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        std::free(mem);
        return false;
    }
    threadAltStack = mem;
    return true;
}

bool InstallFaultHandler(FaultHandler handler) {
    gHandler = handler;
    if (gInstalled.exchange(true)) return true;
    // backtrace loads its unwinder on first use, which must not happen inside
    // the handler.
    void* warm[2];
    backtrace(warm, 2);
    PrepareThreadForFaults();
    gPreviousTerminate = std::set_terminate(OnTerminate);
    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    for (int sig : kSignals)
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

uint32_t ExceptionCodeForSignal(int sig, int code, uint64_t dataAddress, uint64_t sp,
                                bool uncaughtCxx) {
    // Codes at or below 0 are a process's signal (SI_USER, SI_QUEUE, SI_TKILL),
    // not the kernel's report of a fault.
    if (code <= 0 && sig != SIGABRT) return kSentSignalCodeBase | static_cast<uint32_t>(sig);
    switch (sig) {
    case SIGSEGV:
        // A touch just beside the stack pointer is the stack running out.
        if (dataAddress != 0 && sp != 0 && dataAddress + 65536 >= sp && dataAddress <= sp + 65536)
            return 0xC00000FDu;
        return 0xC0000005u;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTINV:
            return 0xC0000090u;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        default:
            return 0xC0000090u;
        }
    case SIGTRAP:
        return 0x80000003u;
    case SIGABRT:
        return uncaughtCxx ? 0xE06D7363u : 0x40000015u;
    default:
        return 0;
    }
}

void EndProcessAfterFault(const FaultInfo& fault) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(fault.signal, &sa, nullptr);
    // Pending until the handler returns; a fault that repeats on return ends
    // the process the same way.
    raise(fault.signal);
}

bool LocateCode(uint64_t address, CodeLocation& out) {
    out = CodeLocation{};
    PhdrSearch s{address, 0, 0, 0, false, false};
    dl_iterate_phdr(FindSegment, &s);
    Dl_info dl{};
    bool haveDl = dladdr(reinterpret_cast<void*>(address), &dl) != 0;
    if (!s.found && !haveDl) return false;
    char path[512] = {};
    if (s.found && s.isMainProgram) {
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) path[n] = '\0';
    } else if (haveDl && dl.dli_fname) {
        CopyText(path, sizeof path, dl.dli_fname);
    }
    CopyText(out.module, sizeof out.module, BaseName(path));
    CopyText(out.path, sizeof out.path, path);
    out.segment = s.segment;
    out.offset = s.offset;
    uint64_t base = s.found ? s.base : reinterpret_cast<uint64_t>(dl.dli_fbase);
    out.fileAddress = address - base;
    if (path[0] && LookUpSymbol(s.found && s.isMainProgram ? "/proc/self/exe" : path,
                                address - base, out.symbol, sizeof out.symbol, out.symbolOffset)) {
        out.hasSymbol = true;
    } else if (haveDl && dl.dli_sname) {
        Demangle(dl.dli_sname, out.symbol, sizeof out.symbol);
        out.symbolOffset = address - reinterpret_cast<uint64_t>(dl.dli_saddr);
        out.hasSymbol = true;
    }
    return true;
}

int CaptureFaultStack(const FaultInfo& fault, uint64_t* pcs, int max) {
    void* raw[128];
    int n = backtrace(raw, 128);
    // The first frames are the handler's own; the walk goes on through the
    // signal frame into the faulting code, starting at the faulting
    // instruction itself.
    int start = -1;
    for (int i = 0; i < n; ++i) {
        if (reinterpret_cast<uint64_t>(raw[i]) == fault.address) {
            start = i;
            break;
        }
    }
    int count = 0;
    if (start < 0) {
        if (fault.address != 0 && count < max) pcs[count++] = fault.address;
        start = n; // nothing trustworthy beyond the handler
    }
    for (int i = start; i < n && count < max; ++i)
        pcs[count++] = reinterpret_cast<uint64_t>(raw[i]);
    return count;
}

uint64_t StackPointerOf(const void* context) {
#if defined(__x86_64__)
    if (!context) return 0;
    return static_cast<uint64_t>(
        static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#else
    (void)context;
    return 0;
#endif
}

std::string FormatRegisters(const FaultInfo& fault) {
    char buf[1024];
#if defined(__x86_64__)
    if (fault.context) {
        const greg_t* r = static_cast<const ucontext_t*>(fault.context)->uc_mcontext.gregs;
        auto u = [r](int i) { return static_cast<unsigned long long>(r[i]); };
        uint64_t csgsfs = static_cast<uint64_t>(r[REG_CSGSFS]);
        std::snprintf(buf, sizeof buf,
                      "RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX\r\n"
                      "RSI:%016llX RDI:%016llX R8:%016llX R9:%016llX\r\n"
                      "R10:%016llX R11:%016llX R12:%016llX R13:%016llX\r\n"
                      "R14:%016llX R15:%016llX\r\n"
                      "RIP:%016llX RSP:%016llX  RBP:%016llX\r\n"
                      "CS:%04X GS:%04X FS:%04X\r\n"
                      "Flags:%08llX\r\n\r\n",
                      u(REG_RAX), u(REG_RBX), u(REG_RCX), u(REG_RDX), u(REG_RSI), u(REG_RDI),
                      u(REG_R8), u(REG_R9), u(REG_R10), u(REG_R11), u(REG_R12), u(REG_R13),
                      u(REG_R14), u(REG_R15), u(REG_RIP), u(REG_RSP), u(REG_RBP),
                      static_cast<unsigned>(csgsfs & 0xFFFF),
                      static_cast<unsigned>((csgsfs >> 16) & 0xFFFF),
                      static_cast<unsigned>((csgsfs >> 32) & 0xFFFF), u(REG_EFL));
        return buf;
    }
#endif
    (void)fault;
    return "Registers: not available on this machine\r\n\r\n";
}

std::string DescribeOperatingSystem() {
    struct utsname u {};
    if (uname(&u) != 0) return "OS: unknown\r\n";
    return std::string("OS: ") + u.sysname + " " + u.release + " " + u.version + " " + u.machine +
           "\r\n";
}

bool SpawnDetached(const char* const* argv) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The faulting signal is blocked in the handler and the mask survives
        // exec: open it again for the new program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    return true;
}

std::string RunningProgramFolder() {
    char path[1024];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return {};
    *slash = '\0';
    return path;
}

} // namespace Vell
