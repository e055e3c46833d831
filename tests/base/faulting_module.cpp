// A library the fault test loads after the fault handler is installed: a
// fault inside it must be reported with its name.
extern "C" __attribute__((visibility("default"))) void punchlyTestFault()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
