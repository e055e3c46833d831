// The Win32 layer against the real system calls (run under wine on Linux).
#include "WinFault.h"
#include "WinInstance.h"
#include "WinSystem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The second start of the single-instance test: exits 0 when it found the
// first instance (and posted 0x40C to it), 1 when it became the first itself.
constexpr wchar_t kChildSwitch[] = L"--second-instance";

// The fault test's child: installs the handler, then reads address zero.
constexpr wchar_t kFaultSwitch[] = L"--fault";

// Runs in the child process started by the fault test. It turns off the crash dialog, installs the
// fault handler with the given log folder and report path, then reads through a null pointer. The
// parent expects the process to end with the access-violation code, so the return value is never
// reached.
int runFault(const std::wstring& logFolder, const std::wstring& pendingFile)
{
    // No crash dialog and no debugger: the process just ends.
    SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    winsys::installFaultHandler(logFolder, pendingFile);
    // Both the pointer and the pointee are volatile. The compiler must then load the null value
    // and perform the read, instead of treating the undefined access as removable.
    volatile int* volatile nowhere = nullptr;
    return *nowhere;
}

// Passes an empty callback, so this process never handles a bring-forward request. It releases at
// once so that nothing it created outlives it. The exit code is inverted from `first`: 0 tells the
// parent that an earlier holder of `name` was found.
int runSecondInstance(const std::wstring& name)
{
    const bool first = winsys::acquireSingleInstance(name, {});
    winsys::releaseSingleInstance();
    return first ? 1 : 0;
}

// Starts this executable with `arguments`; returns its process handle.
HANDLE startChild(const std::vector<std::wstring>& arguments)
{
    // Each piece is quoted so that the child's `wmain` gets back exactly these strings, including
    // paths with spaces or trailing backslashes.
    std::wstring commandLine = winsys::quoteArgument(winsys::executablePath());
    for (const auto& a : arguments)
        commandLine += L" " + winsys::quoteArgument(a);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command-line buffer, so it gets the non-const `data()` of
    // a local string rather than a literal. On failure the caller gets nullptr and asserts on it.
    if (!CreateProcessW(winsys::executablePath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
            nullptr, nullptr, &si, &pi))
        return nullptr;
    // Only the process handle is needed for waiting and reading the exit code. The thread handle
    // is closed here so it does not leak.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Runs this thread's message loop until `done` or the time is up.
template <typename Done> bool pumpUntil(Done done, std::chrono::milliseconds limit)
{
    // The deadline is fixed once, and `done` is checked before the clock. A condition that is
    // already true therefore returns true even with a zero limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Sleeps at most 50 ms or until input arrives, then drains the queue. Windows owned by
        // this thread only get their messages when dispatched here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

std::wstring tempFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    // GetTempPathW returns the length without the terminator, and the path ends in a backslash, so
    // callers append a file name directly. On failure the length is 0 and the result is empty.
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    return std::wstring(buf, n);
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration. A file that cannot
    // be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool isDirectory(const std::wstring& path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled
    // out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TEST(RunValue, OnOffAndMissing)
{
    const std::wstring name = L"PunchlyPos2";
    const std::wstring program = L"\"" + winsys::executablePath() + L"\"";
    // Deleting first means a value left over from an earlier run cannot decide the result.
    ASSERT_TRUE(winsys::deleteRunValue(name));
    std::wstring value = L"untouched";
    // A missing value must leave the output argument as it was.
    EXPECT_FALSE(winsys::readRunValue(name, &value)) << "a missing value reads as off";
    EXPECT_EQ(value, L"untouched");

    ASSERT_TRUE(winsys::writeRunValue(name, program));
    ASSERT_TRUE(winsys::readRunValue(name, &value));
    EXPECT_EQ(value, program);

    // Off keeps the value, empty.
    ASSERT_TRUE(winsys::writeRunValue(name, L""));
    ASSERT_TRUE(winsys::readRunValue(name, &value));
    EXPECT_EQ(value, L"");

    // A command line longer than any fixed buffer comes back whole.
    const std::wstring longValue = program + L" " + std::wstring(3000, L'x') + L" 한글";
    ASSERT_TRUE(winsys::writeRunValue(name, longValue));
    ASSERT_TRUE(winsys::readRunValue(name, &value));
    EXPECT_EQ(value, longValue);

    // A value of another type is not a command line.
    HKEY key = nullptr;
    // Opens with set-value access only. The key exists because writeRunValue succeeded above.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, winsys::kRunKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const DWORD number = 1;
    // Overwrites the same name with a REG_DWORD. readRunValue must then refuse it rather than
    // return its bytes as text.
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(key);
    EXPECT_FALSE(winsys::readRunValue(name, &value));

    ASSERT_TRUE(winsys::deleteRunValue(name));
    // A null output pointer is accepted when only presence is asked.
    EXPECT_FALSE(winsys::readRunValue(name, nullptr));
    EXPECT_TRUE(winsys::deleteRunValue(name)) << "deleting a missing value is not a failure";
}

TEST(SingleInstance, SecondProcessFindsTheFirstAndHandsOver)
{
    // The process id makes the name unique, so concurrent test runs do not see each other's
    // instance.
    const std::wstring name = L"Mutex_PunchlyPos2_test_" + std::to_wstring(GetCurrentProcessId());
    int requests = 0;
    ASSERT_TRUE(winsys::acquireSingleInstance(name, [&requests] {
        ++requests;
        std::printf("first instance: bring-forward request (0x40C) received from the second start\n");
        std::fflush(stdout);
    }));
    ASSERT_NE(FindWindowW(winsys::kInstanceWindowClass, name.c_str()), nullptr)
        << "the first instance's window is found by class and title";

    HANDLE child = startChild({ kChildSwitch, name });
    ASSERT_NE(child, nullptr);
    // Preset to a value that is neither 0 nor 1, so a failed GetExitCodeProcess cannot pass as
    // either result.
    DWORD exitCode = 99;
    // Messages are pumped while waiting, so the first instance's window, owned by this thread, can
    // answer the child while it runs. If the wait timed out, the exit code would read as still
    // active and the check below would fail.
    ASSERT_TRUE(
        pumpUntil([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, std::chrono::seconds(30)));
    GetExitCodeProcess(child, &exitCode);
    CloseHandle(child);
    EXPECT_EQ(exitCode, 0u) << "the second process saw the mutex";
    // A posted message can still be queued after the child has exited, so the loop pumps again
    // until the callback runs. The count must then be exactly one.
    EXPECT_TRUE(pumpUntil([&] { return requests > 0; }, std::chrono::seconds(10)))
        << "0x40C reached the first instance";
    EXPECT_EQ(requests, 1);

    // Once released, the next start is the first again.
    winsys::releaseSingleInstance();
    EXPECT_EQ(FindWindowW(winsys::kInstanceWindowClass, name.c_str()), nullptr);
    child = startChild({ kChildSwitch, name });
    ASSERT_NE(child, nullptr);
    // No window exists at this point, so a plain wait without pumping is enough.
    WaitForSingleObject(child, 30000);
    GetExitCodeProcess(child, &exitCode);
    CloseHandle(child);
    EXPECT_EQ(exitCode, 1u);
}

TEST(Folders, AppDataAndCommonDesktopExist)
{
    const std::wstring appData = winsys::appDataFolder();
    ASSERT_FALSE(appData.empty());
    EXPECT_TRUE(winsys::isRootedPath(appData)) << "drive-letter path";
    EXPECT_TRUE(isDirectory(appData));
    wchar_t env[MAX_PATH] = {};
    // Compared case-insensitively, and only when the environment variable is set.
    if (GetEnvironmentVariableW(L"APPDATA", env, MAX_PATH)) {
        EXPECT_EQ(lstrcmpiW(env, appData.c_str()), 0);
    }

    const std::wstring desktop = winsys::commonDesktopFolder();
    ASSERT_FALSE(desktop.empty());
    EXPECT_TRUE(winsys::isRootedPath(desktop));
    EXPECT_TRUE(isDirectory(desktop));
    EXPECT_NE(lstrcmpiW(desktop.c_str(), appData.c_str()), 0);
}

TEST(CodePage, KoreanRoundTripThroughAFile)
{
    const std::wstring text = L"[2026-01-02 03:04:05] >> [TFm_StampShop.SaveStamp] 적립 완료 010-1234-5678";
    const std::string bytes = winsys::toCodePage(text, 949);
    // "적" in code page 949 is 0xC0 0xFB: two bytes per Hangul syllable.
    ASSERT_NE(bytes.find("\xC0\xFB"), std::string::npos);
    // The four Hangul syllables take two bytes each and every other character takes one. The byte
    // count is therefore the character count plus 4.
    EXPECT_EQ(bytes.size(), text.size() + 4);

    const std::wstring path = tempFolder() + L"punchly_cp949.log";
    {
        // Binary streams keep the bytes unchanged in both directions, so the round trip tests only
        // the conversion.
        std::ofstream out(path.c_str(), std::ios::binary);
        out << bytes;
    }
    const std::string read = readFile(path);
    DeleteFileW(path.c_str());
    EXPECT_EQ(winsys::fromCodePage(read, 949), text);

    // The system code page, whichever it is, round-trips what it can hold.
    EXPECT_EQ(
        winsys::fromCodePage(winsys::toCodePage(L"PunchlyPos2 log", CP_ACP), CP_ACP), L"PunchlyPos2 log");
    EXPECT_EQ(winsys::toCodePage(L"", 949), "");
}

TEST(VersionResource, ReadFromAnExecutableThatCarriesOne)
{
    // The build stamps PUNCHLY_VERSION_W into this executable's version resource.
    EXPECT_EQ(winsys::fileProductVersion(winsys::executablePath()), PUNCHLY_VERSION_W);

    // Files without one give an empty text, never a failure.
    const std::wstring plain = tempFolder() + L"punchly_no_resource.txt";
    {
        std::ofstream out(plain.c_str(), std::ios::binary);
        out << "not an executable";
    }
    EXPECT_EQ(winsys::fileProductVersion(plain), L"");
    DeleteFileW(plain.c_str());
    EXPECT_EQ(winsys::fileProductVersion(L"C:\\no\\such\\PunchlyPos2.exe"), L"");
    EXPECT_EQ(winsys::fileProductVersion(L""), L"");
}

TEST(ShellOpen, MissingFileFailsCleanly)
{
    const int rc = winsys::shellOpen(L"C:\\no\\such\\folder\\missing-program.exe", L"--first");
    // ShellExecute-style results above 32 mean success, so anything from 0 to 32 counts as an
    // error code.
    EXPECT_LE(rc, 32) << "an error code, not success";
    EXPECT_GE(rc, 0);
}

TEST(CommandLine, QuotedArgumentsComeBackUnchanged)
{
    // What startSelf passes must parse back, through the system's own
    // command-line splitter, to the same arguments.
    const std::vector<std::wstring> cases = {
        L"first",
        L"",
        L"C:\\Users\\가게 주인\\AppData",
        L"C:\\folder with space\\",
        L"say \"hi\"",
        L"trailing\\\\",
        L"a\\\"b",
        L"tab\there",
    };
    // The cases cover an empty argument, which must become a pair of quotes, and backslashes
    // before a closing or embedded quote, which must be doubled. They also cover embedded quotes
    // and a tab, which forces quoting.
    for (const auto& arg : cases) {
        const std::wstring line = L"prog.exe " + winsys::quoteArgument(arg);
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        EXPECT_EQ(argc, 2);
        // argc is checked before indexing so that a wrong split cannot read past argv.
        if (argc == 2) {
            EXPECT_EQ(std::wstring(argv[1]), arg);
        }
        // CommandLineToArgvW returns one block allocated with LocalAlloc, freed with a single
        // LocalFree.
        LocalFree(argv);
    }
}

TEST(RootCertificates, TheSystemStoreAsPem)
{
    const std::string pem = winsys::rootCertificatesPem();
    // rfind starting at 0 acts as a starts-with check.
    ASSERT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u) << pem.substr(0, 80);
    size_t begins = 0;
    size_t ends = 0;
    // `++at` steps past each match so the same marker is not counted twice.
    for (size_t at = 0; (at = pem.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos; ++at)
        ++begins;
    for (size_t at = 0; (at = pem.find("-----END CERTIFICATE-----\n", at)) != std::string::npos; ++at)
        ++ends;
    EXPECT_GT(begins, 0u);
    EXPECT_EQ(begins, ends) << "whole blocks only";
    // The text must use bare LF line endings only.
    EXPECT_EQ(pem.find('\r'), std::string::npos);
}

TEST(Paths, DriveLetterRule)
{
    // The rule is a letter followed by a colon; a bare "d:" qualifies, while a leading backslash
    // or a relative name does not.
    EXPECT_TRUE(winsys::isRootedPath(L"C:\\PunchlyPos2"));
    EXPECT_TRUE(winsys::isRootedPath(L"d:"));
    EXPECT_FALSE(winsys::isRootedPath(L"\\folder"));
    EXPECT_FALSE(winsys::isRootedPath(L"folder"));
    EXPECT_FALSE(winsys::isRootedPath(L""));
}

TEST(Modules, NameOfTheModuleHoldingAnAddress)
{
    const auto here = reinterpret_cast<std::uintptr_t>(&winsys::moduleNameOf);
    // The test expects winsys code to live inside the test executable itself. Address 0 belongs to
    // no module and gives empty text.
    EXPECT_EQ(lstrcmpiW(winsys::moduleNameOf(here).c_str(), L"test_win32.exe"), 0);
    const auto system
        = reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep"));
    EXPECT_EQ(lstrcmpiW(winsys::moduleNameOf(system).c_str(), L"kernel32.dll"), 0);
    EXPECT_EQ(winsys::moduleNameOf(0), L"");
}

// What the throw hook saw last (one thread throws at a time here).
winsys::Raised g_lastRaised;
std::string g_lastMessage;
void recordRaise(const winsys::Raised& raised)
{
    // The pointer to the standard exception is null for thrown values that are not std::exception,
    // such as the int below.
    g_lastRaised = raised;
    g_lastMessage = raised.standard ? raised.standard->what() : "";
}

// noinline keeps each thrower a separate function, so the address the hook reports can be matched
// against the function pointer.
[[gnu::noinline]] void throwRuntimeError() { throw std::runtime_error("\xea\xb0\x80 broken"); }
[[gnu::noinline]] void throwInt() { throw 42; }
[[gnu::noinline]] void rethrowStored()
{
    std::exception_ptr stored;
    try {
        throw std::out_of_range("stored");
    } catch (...) {
        stored = std::current_exception();
    }
    // The hook must credit the rethrow to this function, not to the place where the exception was
    // first thrown.
    std::rethrow_exception(stored);
}

// The start of the function holding a code address.
std::uintptr_t functionStart(std::uintptr_t address)
{
    DWORD64 base = 0;
    // RtlLookupFunctionEntry searches the image's unwind table. One is subtracted because a call
    // that never returns can be a function's last instruction, leaving its return address at the
    // start of the next function. BeginAddress is relative to the image, hence adding `base`. Zero
    // means no table entry covers the address.
    const RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(DWORD64(address - 1), &base, nullptr);
    return entry ? std::uintptr_t(base + entry->BeginAddress) : 0;
}

TEST(ThrowHook, SeesEveryThrowWithItsTypeMessageAndThrowingCode)
{
    struct Case {
        void (*thrower)();
        const std::type_info& type;
        const char* message; // null: not a std::exception
    };
    const Case cases[] = {
        { throwRuntimeError, typeid(std::runtime_error), "\xea\xb0\x80 broken" },
        { throwInt, typeid(int), nullptr },
        { rethrowStored, typeid(std::out_of_range), "stored" },
    };
    winsys::setRaiseHook(recordRaise);
    for (const Case& c : cases) {
        // Cleared before each case, so a result left over from the previous thrower cannot pass.
        g_lastRaised = {};
        g_lastMessage.clear();
        try {
            c.thrower();
        } catch (...) {
        }
        ASSERT_NE(g_lastRaised.type, nullptr) << c.type.name();
        EXPECT_EQ(*g_lastRaised.type, c.type);
        EXPECT_EQ(g_lastRaised.standard != nullptr, c.message != nullptr) << c.type.name();
        if (c.message) {
            EXPECT_EQ(g_lastMessage, c.message);
        }
        // The code that threw, not the system's raise routine or the runtime.
        EXPECT_EQ(lstrcmpiW(winsys::moduleNameOf(g_lastRaised.address).c_str(), L"test_win32.exe"), 0);
        EXPECT_EQ(functionStart(g_lastRaised.address), reinterpret_cast<std::uintptr_t>(c.thrower))
            << c.type.name();
    }
    // After removal, throwing must leave the cleared record untouched.
    winsys::setRaiseHook(nullptr);
    g_lastRaised = {};
    try {
        throwInt();
    } catch (...) {
    }
    EXPECT_EQ(g_lastRaised.type, nullptr) << "a removed hook sees nothing";
}

TEST(FaultHandler, AccessViolationLeavesTheLogLineAndTheReport)
{
    const std::wstring folder = tempFolder() + L"punchly_fault\\";
    // Fails harmlessly when the folder already exists. The report is deleted next so that a stale
    // file cannot satisfy the checks.
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring pending = folder + L"pending.txt";
    DeleteFileW(pending.c_str());
    HANDLE child = startChild({ kFaultSwitch, folder, pending });
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(child, &exitCode);
    CloseHandle(child);
    // The handler records the fault but does not swallow it. The exit code equals the exception
    // code.
    EXPECT_EQ(exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION)) << "the fault still ends the process";

    const std::string report = readFile(pending);
    EXPECT_EQ(report.rfind("EAccessViolation\n", 0), 0u) << report;
    EXPECT_NE(
        report.find("Exception EAccessViolation: Access violation (OS Exception)\r\n"), std::string::npos);
    EXPECT_NE(report.find("(Module \"test_win32.exe\""), std::string::npos) << report;

    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t day[32];
    // The daily log is named from the local date; for example, 2 January 2026 gives 20260102.log.
    swprintf(day, 32, L"%04d%02d%02d.log", int(t.wYear), int(t.wMonth), int(t.wDay));
    const std::string log = readFile(folder + day);
    EXPECT_NE(log.find("] >> [TFm_Fake.LogException] Exception EAccessViolation"), std::string::npos) << log;
    DeleteFileW(pending.c_str());
    DeleteFileW((folder + day).c_str());
}

int wmain(int argc, wchar_t** argv)
{
    // Child modes are recognized by exact argument counts and checked before Google Test starts.
    // Child processes therefore never run the tests.
    if (argc == 3 && std::wstring(argv[1]) == kChildSwitch)
        return runSecondInstance(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == kFaultSwitch)
        return runFault(argv[2], argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
