// The module's floor for following the card: the looks of card/ReaderWatch.h made straight on
// the module's function list at the window's pace, by a process with no window, no toolkit
// and no log. What this process spends is what the module spends answering those calls.
//
//   kelvane_bench_bare_watch SECONDS PERIOD_MS WHOLE_EVERY
//
// A look every PERIOD_MS milliseconds for SECONDS seconds: every WHOLE_EVERY-th one a whole
// look (the slot count asked with a null list, the list, the slot events drained, each slot
// described), the others the events drained alone. Prints "ready" once the first look is made
// (the card in a reader read by the module, as in the program before it goes idle), then this
// process's processor time over those seconds, in % of one core, and the looks made. The
// card stack's environment (pcscd's socket, OpenSC's configuration) is the caller's, as for
// the program itself.

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <p11-kit/pkcs11.h>

namespace {

// As many events as the program drains in one look at most.
constexpr int kMaxEventsDrained = 64;

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// True when the module answered anything but "no event": the look is then made whole.
bool Drain(CK_FUNCTION_LIST_PTR module)
{
    CK_SLOT_ID slot = 0;
    for (int count = 0; count < kMaxEventsDrained; ++count) {
        const CK_RV rv = module->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr);
        if (rv != CKR_OK)
            return rv != CKR_NO_EVENT;
    }
    return true;
}

void WholeLook(CK_FUNCTION_LIST_PTR module)
{
    CK_ULONG count = 0;
    module->C_GetSlotList(CK_FALSE, nullptr, &count);
    std::vector<CK_SLOT_ID> slots(count);
    if (module->C_GetSlotList(CK_FALSE, slots.data(), &count) != CKR_OK)
        count = 0;
    Drain(module);
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_SLOT_INFO info{};
        module->C_GetSlotInfo(slots[i], &info);
    }
}

void AddMilliseconds(timespec& when, long milliseconds)
{
    when.tv_nsec += milliseconds % 1000 * 1000000;
    when.tv_sec += milliseconds / 1000 + when.tv_nsec / 1000000000;
    when.tv_nsec %= 1000000000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS PERIOD_MS WHOLE_EVERY\n", argv[0]);
        return 2;
    }
    const long seconds = std::atol(argv[1]);
    const long periodMs = std::atol(argv[2]);
    const long wholeEvery = std::atol(argv[3]);
    if (seconds <= 0 || periodMs <= 0 || wholeEvery <= 0) {
        std::fprintf(stderr, "SECONDS, PERIOD_MS and WHOLE_EVERY must be positive\n");
        return 2;
    }

    void* library = dlopen(KELVANE_PKCS11_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR module = nullptr;
    if (!getFunctionList || getFunctionList(&module) != CKR_OK ||
        module->C_Initialize(nullptr) != CKR_OK) {
        std::fprintf(stderr, "the module did not start\n");
        return 1;
    }
    // The first look reads whatever card is in, as the program's first look does; what is
    // measured is the looks that find nothing new.
    WholeLook(module);
    std::printf("ready\n");
    std::fflush(stdout);

    const double start = ProcessorSeconds();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long looks = seconds * 1000 / periodMs;
    for (long look = 1; look <= looks; ++look) {
        AddMilliseconds(next, periodMs);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (look % wholeEvery == 0 || Drain(module))
            WholeLook(module);
    }
    const double spent = ProcessorSeconds() - start;

    module->C_Finalize(nullptr);
    std::printf("%.3f %ld\n", 100 * spent / static_cast<double>(seconds), looks);
    return 0;
}
