// Opening the middleware's module and initialising it, on the first card operation, with
// every failure told to the user and written to the log.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <ostream>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "SimulatedCard.h"
#include "app/MyApp.h"
#include "card/ModulePath.h"
#include "gui/MyKelvaneFrame.h"
#include "tests/SkipUnlessCi.h"

namespace {

const std::string kModulePath = kPkcs11ModulePath;
const char kNeedsOwnProcess[] = "the module path was opened earlier in this process; run this "
                                "test in a process of its own, as ctest does";

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ModuleLoadingTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }

    // Once a process has loaded the module through its path, the dynamic linker answers
    // later opens of that path from memory, whatever the file system holds by then.
    // Call after changing what sits at the path.
    static bool ModulePathAlreadyUsed()
    {
        void* loaded = dlopen(kModulePath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (loaded)
            dlclose(loaded);
        return loaded != nullptr;
    }

    bool Loaded() { return MainWindowTestAccess(Window()).Module() != nullptr; }
};

TEST_F(ModuleLoadingTest, TheFirstConnectLoadsAndInitialisesTheModule)
{
    MainWindowTestAccess(Window()).ClickConnect();

    const std::vector<std::string> log = NewLogMessages();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], kModulePath + " loaded OK");
    EXPECT_EQ(log[1], "CCryptoki object created successfully");
    EXPECT_EQ(log[2], "PKCS#11 initialization OK");
    EXPECT_TRUE(Loaded());
}

TEST_F(ModuleLoadingTest, ALaterConnectInitialisesSilently)
{
    MainWindowTestAccess window(Window());
    window.ClickConnect();
    MarkLog();
    sim_journal_clear();

    window.ClickConnect();

    for (const std::string& line : NewLogMessages()) {
        EXPECT_EQ(line.find("loaded OK"), std::string::npos) << line;
        EXPECT_EQ(line.find("initialization"), std::string::npos) << line;
    }
    ASSERT_FALSE(Journal().empty());
    EXPECT_STREQ(Journal()[0].function, "C_Initialize");
    EXPECT_EQ(Journal()[0].result, CKR_CRYPTOKI_ALREADY_INITIALIZED);
    EXPECT_EQ(CallCount("C_GetFunctionList"), 0);
}

class LoadFailureTest;

// One way for the module not to load: what sits at its path or what the module answers.
struct LoadFailure
{
    const char* name;
    // Puts the failure in place; the fixture's helpers are at hand.
    void (*arrange)(LoadFailureTest& test);
    // The box's text and the log line written before it.
    std::string box;
    std::string logLine;
    // Whether the module was opened before the failure came to light.
    bool opened;
    // Whether another file than the simulated middleware sits at the module's path.
    bool otherFile;
};

void PrintTo(const LoadFailure& c, std::ostream* out)
{
    *out << c.name;
}

class LoadFailureTest : public ModuleLoadingTest, public ::testing::WithParamInterface<LoadFailure>
{
public:
    using ModuleLoadingTest::Home;
    using ModuleLoadingTest::RemoveModuleFile;
    using ModuleLoadingTest::UseModuleFile;
};

TEST_P(LoadFailureTest, IsLoggedThenShownAndTriedAgainFromTheStartNextTime)
{
    GetParam().arrange(*this);
    if (GetParam().otherFile && ModulePathAlreadyUsed())
        KELVANE_SKIP_UNLESS_CI(kNeedsOwnProcess);

    MainWindowTestAccess window(Window());
    wxTEST_DIALOG(window.ClickConnect(), ExpectError(GetParam().box, [&] {
                      EXPECT_TRUE(Contains(NewLogMessages(), GetParam().logLine));
                  }));

    const std::vector<std::string> log = NewLogMessages();
    EXPECT_EQ(Contains(log, kModulePath + " loaded OK"), GetParam().opened);
    EXPECT_FALSE(Contains(log, "CCryptoki object created successfully"));
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(window.MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(CallCount("C_Initialize"), 0);
    // Nothing of the failed attempt is kept: an unusable library is unloaded again.
    EXPECT_FALSE(App().IsModuleLoaded());
    if (GetParam().otherFile) {
        EXPECT_EQ(dlopen(kModulePath.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr)
            << "the library is still loaded";
    }

    // With a working module in place, the next connect starts over and succeeds.
    UseSimulatedMiddleware();
    MarkLog();
    window.ClickConnect();
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(NewLogMessages().at(0), kModulePath + " loaded OK");
}

const std::string kCannotLoad =
    "The PKCS#11 module couldn't be loaded. Please check your installation.\nError ";

INSTANTIATE_TEST_SUITE_P(
    Failures, LoadFailureTest,
    ::testing::Values(
        LoadFailure{"no file at the path", [](LoadFailureTest& test) { test.RemoveModuleFile(); },
                    kCannotLoad + "No such file or directory",
                    "Failed to load " + kModulePath + ". Error \"No such file or directory\"",
                    false, true},
        // The dynamic linker may leave errno at 0 for a file it cannot use; the message
        // must still say what is wrong rather than "Success".
        LoadFailure{"a file that is no library",
                    [](LoadFailureTest& test) {
                        const std::string notALibrary = test.Home() + "/not-a-library.so";
                        std::ofstream(notALibrary) << "this is a text file\n";
                        test.UseModuleFile(notALibrary);
                    },
                    kCannotLoad + "Exec format error",
                    "Failed to load " + kModulePath + ". Error \"Exec format error\"", false, true},
        LoadFailure{
            "a library without the entry point",
            [](LoadFailureTest& test) { test.UseModuleFile(KELVANE_NO_ENTRY_POINT_LIBRARY); },
            "\"C_GetFunctionList\" Entry point missing from the PKCS#11 dll. Please check "
            "your installation.",
            "Unexpected fatal error : Entry point \"C_GetFunctionList\" not found on " +
                kModulePath,
            true, true},
        LoadFailure{"a vendor-defined answer of C_GetFunctionList",
                    [](LoadFailureTest&) { sim_force_result("C_GetFunctionList", 1, 0x80000A1F); },
                    "C_GetFunctionList failed with error 0x80000A1F. Please check your "
                    "installation.",
                    "Unexpected fatal error : \"C_GetFunctionList\" failed with error 0x80000A1F.",
                    true, false},
        // A yes without a list is no more usable than a no; it is told with the answer given.
        LoadFailure{"C_GetFunctionList answering OK without a list",
                    [](LoadFailureTest&) { sim_force_null_function_list(1); },
                    "C_GetFunctionList failed with error No error. Please check your "
                    "installation.",
                    "Unexpected fatal error : \"C_GetFunctionList\" failed with error No error.",
                    true, false}),
    NameOfCase());

TEST_F(ModuleLoadingTest, TheToolkitAddsTheDynamicLinkersWordsToTheLog)
{
    RemoveModuleFile();
    if (ModulePathAlreadyUsed())
        KELVANE_SKIP_UNLESS_CI(kNeedsOwnProcess);

    wxTEST_DIALOG(MainWindowTestAccess(Window()).ClickConnect(),
                  ExpectError(kCannotLoad + "No such file or directory"));

    const std::vector<std::string> log = NewLogMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Error: ", 0) == 0 &&
               line.find("cannot open shared object file") != std::string::npos;
    }));
}

TEST_F(ModuleLoadingTest, AFailingInitialisationIsReportedAndRetriedWithoutReloading)
{
    sim_force_result("C_Initialize", 1, CKR_GENERAL_ERROR);
    const std::string logLine =
        "Error CKR_GENERAL_ERROR occured while initilizing the PKCS#11 module.";

    MainWindowTestAccess window(Window());
    wxTEST_DIALOG(window.ClickConnect(),
                  ExpectError("Error CKR_GENERAL_ERROR occured while initilizing the PKCS#11 "
                              "module.",
                              [&] { EXPECT_TRUE(Contains(NewLogMessages(), logLine)); }));
    EXPECT_FALSE(Contains(NewLogMessages(), "Reading the content of a smart card"));
    EXPECT_EQ(CallCount("C_GetSlotList"), 0);
    EXPECT_EQ(window.MainNotebook()->GetSelection(), 0);

    // The connect initialises, and so does the switch to the Card Information page that
    // follows it; the module itself is not loaded again.
    window.ClickConnect();
    EXPECT_EQ(CallCount("C_GetFunctionList"), 1);
    EXPECT_EQ(CallCount("C_Initialize"), 3);
    EXPECT_TRUE(Contains(NewLogMessages(), "PKCS#11 initialization OK"));
}

TEST_F(ModuleLoadingTest, AnExitWithoutCardUseNeverTouchesTheModule)
{
    ExitKelvane();

    EXPECT_TRUE(Journal().empty());
}

TEST_F(ModuleLoadingTest, AnExitAfterCardUseFinalisesTheModuleOnce)
{
    MainWindowTestAccess(Window()).ClickConnect();
    sim_journal_clear();

    ExitKelvane();

    EXPECT_EQ(JournalFunctions(), std::vector<std::string>{"C_Finalize"});
    const std::vector<std::string> log = LogMessages();
    EXPECT_EQ(log[log.size() - 3], "Kelvane exited");
}

} // namespace
