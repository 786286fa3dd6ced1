#pragma once
// Fatal signals as the crash reporter's faults. The handler runs on an
// alternate signal stack (so a stack overflow still reaches it), gets the
// fault named with the classic exception codes, and finds the facts of the
// report here: module and place of an address, the stack, the registers, the
// system. When the handler returns, EndProcessAfterFault lets the signal end
// the process as it would have without a handler.
//
// Limits: registers are read for x86-64 only (other machines print a note);
// an alternate stack exists for the installing thread and for threads that
// call PrepareThreadForFaults, so a stack overflow elsewhere dies silently;
// symbols come from the modules' own symbol tables (no source lines).
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vell {

struct FaultInfo {
    int signal = 0;
    int signalCode = 0;         // si_code
    uint32_t exceptionCode = 0; // the classic code, see ExceptionCodeForSignal
    uint64_t address = 0;       // instruction pointer at the fault
    uint64_t dataAddress = 0;   // the address touched (si_addr), when the kernel gives one
    uint64_t threadId = 0;      // kernel thread id of the faulting thread
    void* context = nullptr;    // the machine context (ucontext_t)
};

using FaultHandler = void (*)(const FaultInfo& fault);

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP. Once.
bool InstallFaultHandler(FaultHandler handler);
// An alternate signal stack for the calling thread.
bool PrepareThreadForFaults();
// The code for a signal: SIGSEGV 0xC0000005 (0xC00000FD when the address lies
// next to the stack pointer), SIGFPE integer division 0xC0000094, float
// division 0xC000008E ..., SIGILL 0xC000001D, SIGTRAP 0x80000003, SIGABRT
// 0x40000015 (a program that ended itself) or 0xE06D7363 after an uncaught
// C++ exception.
// A fatal signal that another process (or this one) sent with kill, tkill or
// sigqueue is no fault of the code at the address: 0xE0510000 + the signal
// number, named after the signal ("SIGBUS sent by kill"). SIGABRT stays
// 0x40000015 however it came.
uint32_t ExceptionCodeForSignal(int signal, int signalCode, uint64_t dataAddress,
                                uint64_t stackPointer, bool uncaughtCxxException);
constexpr uint32_t kSentSignalCodeBase = 0xE0510000u;
// Restores the default action and re-raises, so the process ends by the
// signal once the handler returns.
void EndProcessAfterFault(const FaultInfo& fault);

// Where an address lies: the module's file name (no folder), the 1-based
// loadable segment and the offset in it, and the nearest function symbol
// (demangled) with the distance from it. False when no module holds it.
// The module's path and the address as the module file numbers it (its
// virtual address before loading) let another process find source lines.
struct CodeLocation {
    char module[256] = {};
    char path[512] = {};
    uint64_t fileAddress = 0;
    unsigned segment = 0;
    uint64_t offset = 0;
    char symbol[512] = {};
    uint64_t symbolOffset = 0;
    bool hasSymbol = false;
};
bool LocateCode(uint64_t address, CodeLocation& out);

// Return addresses of the faulting thread, starting at the faulting
// instruction. Call from the handler.
int CaptureFaultStack(const FaultInfo& fault, uint64_t* pcs, int max);
// The registers as report lines ("RAX:... \r\n" ...), ending with an empty line.
std::string FormatRegisters(const FaultInfo& fault);
uint64_t StackPointerOf(const void* context);
// "OS: Linux 6.1.0 #1 SMP ... x86_64\r\n".
std::string DescribeOperatingSystem();
// Versions of the libraries below the program ("SDL Ver: 2.26.5\r\n").
std::string DescribePlatformLibraries();
uint64_t CurrentThreadId();
uint64_t MainThreadId();

// Starts a program with the arguments (argv[0] is the program's path) and
// does not wait for it. Only fork, exec and plain system calls run.
bool SpawnDetached(const char* const* argv);
// The folder of the running program, "" when unknown.
std::string RunningProgramFolder();

} // namespace Vell
