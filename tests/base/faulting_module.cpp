// A library the fault test loads after the fault handler is installed: a
// fault inside it must be reported with its name (and reach the processor,
// not UBSan's report, in the sanitizer build).
extern "C" __attribute__((visibility("default"), no_sanitize("undefined"))) void punchlyTestFault()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
