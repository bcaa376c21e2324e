// Loading, initialising and finalising the simulated middleware.
#include "SimModuleFixture.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>

namespace simtest {
namespace {

using LibraryLifecycleTest = SimModuleTest;

// Checks the module as a library: the order of C_Initialize and C_Finalize, what is refused
// outside that span, what the function table offers, and which symbols the built file exports. The
// fixture hands each TEST_F an initialised library through m_p11, so a test that needs the
// uninitialised state calls C_Finalize first. The export test makes no Cryptoki call: it locates
// the loaded library with dladdr, has DefinedDynamicSymbols parse the ELF symbol table of that
// file, and compares the visible names with a fixed list.
TEST_F(LibraryLifecycleTest, SecondInitializeAnswersAlreadyInitializedUntilFinalized)
{
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
    EXPECT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    EXPECT_EQ(m_p11->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
}

TEST_F(LibraryLifecycleTest, EveryCallBeforeInitializeAnswersNotInitialized)
{
    // Handles that were good a moment ago, so no answer can come from a handle check.
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    // Real targets for the output pointers, so that a refusal cannot be put down to bad arguments
    // either.
    CK_INFO info{};
    CK_SLOT_INFO slotInfo{};
    CK_TOKEN_INFO tokenInfo{};
    CK_SESSION_INFO sessionInfo{};
    CK_SLOT_ID slot = 0;
    CK_ULONG count = 0;
    CK_SESSION_HANDLE opened = 0;
    CK_OBJECT_HANDLE object = 0;
    CK_UTF8CHAR pin[] = "1234";
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    // Pairs a name for the failure message with a call that runs only in the loop below.
    // C_Initialize is left out because it would end the state under test; C_Finalize is in because
    // it too needs an initialised library.
    const std::vector<std::pair<const char*, std::function<CK_RV()>>> calls = {
        {"C_GetInfo", [&] { return m_p11->C_GetInfo(&info); }},
        {"C_GetSlotList", [&] { return m_p11->C_GetSlotList(CK_FALSE, nullptr, &count); }},
        {"C_GetSlotInfo", [&] { return m_p11->C_GetSlotInfo(1, &slotInfo); }},
        {"C_GetTokenInfo", [&] { return m_p11->C_GetTokenInfo(1, &tokenInfo); }},
        {"C_WaitForSlotEvent",
         [&] { return m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr); }},
        {"C_OpenSession",
         [&] { return m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &opened); }},
        {"C_CloseSession", [&] { return m_p11->C_CloseSession(session); }},
        {"C_CloseAllSessions", [&] { return m_p11->C_CloseAllSessions(1); }},
        {"C_GetSessionInfo", [&] { return m_p11->C_GetSessionInfo(session, &sessionInfo); }},
        {"C_Login", [&] { return m_p11->C_Login(session, CKU_USER, pin, 4); }},
        {"C_Logout", [&] { return m_p11->C_Logout(session); }},
        {"C_InitPIN", [&] { return m_p11->C_InitPIN(session, pin, 4); }},
        {"C_SetPIN", [&] { return m_p11->C_SetPIN(session, pin, 4, pin, 4); }},
        {"C_FindObjectsInit", [&] { return m_p11->C_FindObjectsInit(session, nullptr, 0); }},
        {"C_FindObjects", [&] { return m_p11->C_FindObjects(session, &object, 1, &count); }},
        {"C_FindObjectsFinal", [&] { return m_p11->C_FindObjectsFinal(session); }},
        {"C_GetAttributeValue",
         [&] { return m_p11->C_GetAttributeValue(session, certificate, &value, 1); }},
        {"C_Finalize", [&] { return m_p11->C_Finalize(nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), CKR_CRYPTOKI_NOT_INITIALIZED) << name;
    }
}

TEST_F(LibraryLifecycleTest, InitializeArgumentsMustGiveAllLockingCallbacksOrNone)
{
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    // Stubs that just report success. Having no captures, the lambdas convert to the plain
    // function pointers the struct holds.
    const auto createMutex = [](CK_VOID_PTR_PTR) -> CK_RV { return CKR_OK; };
    const auto otherMutexCall = [](CK_VOID_PTR) -> CK_RV { return CKR_OK; };

    CK_C_INITIALIZE_ARGS partial{};
    partial.CreateMutex = createMutex;
    EXPECT_EQ(m_p11->C_Initialize(&partial), CKR_ARGUMENTS_BAD);

    CK_C_INITIALIZE_ARGS reserved{};
    // Cryptoki wants pReserved to be null, so any valid address serves to provoke the refusal.
    reserved.pReserved = &partial;
    EXPECT_EQ(m_p11->C_Initialize(&reserved), CKR_ARGUMENTS_BAD);

    CK_C_INITIALIZE_ARGS osLocking{};
    osLocking.flags = CKF_OS_LOCKING_OK;
    // Succeeds only if the two refusals left the library uninitialised; otherwise the answer would
    // be CKR_CRYPTOKI_ALREADY_INITIALIZED. For the same reason it is finalised again before the
    // next attempt.
    EXPECT_EQ(m_p11->C_Initialize(&osLocking), CKR_OK);
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);

    CK_C_INITIALIZE_ARGS allFour{};
    allFour.CreateMutex = createMutex;
    allFour.DestroyMutex = otherMutexCall;
    allFour.LockMutex = otherMutexCall;
    allFour.UnlockMutex = otherMutexCall;
    EXPECT_EQ(m_p11->C_Initialize(&allFour), CKR_OK);
}

TEST_F(LibraryLifecycleTest, FinalizeClosesEverySession)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    // An old handle must not come back to life in the next initialisation, nor may the token still
    // count its session.
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(TokenInfo(1).ulSessionCount, 0u);
}

TEST_F(LibraryLifecycleTest, FunctionListIsVersion220WithUnusedFunctionsNotSupported)
{
    EXPECT_EQ(m_p11->version.major, 2);
    EXPECT_EQ(m_p11->version.minor, 20);
    // The table's own entry is the exported function itself, so both ways of reaching it agree.
    EXPECT_EQ(m_p11->C_GetFunctionList, &C_GetFunctionList);

    // A good session and object, so the refusals come from the functions and not from bad handles.
    // The table entries have to be callable stubs: a null pointer would crash the calls below.
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    CK_BYTE data[4] = {};
    CK_ULONG length = sizeof data;
    EXPECT_EQ(m_p11->C_SignInit(session, &mechanism, certificate), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_Decrypt(session, data, 4, data, &length), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_GenerateRandom(session, data, 4), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_GetMechanismList(1, nullptr, &length), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_CancelFunction(session), CKR_FUNCTION_NOT_SUPPORTED);
}

TEST_F(LibraryLifecycleTest, GetInfoNamesAVersion220Library)
{
    CK_INFO info{};
    ASSERT_EQ(m_p11->C_GetInfo(&info), CKR_OK);
    EXPECT_EQ(info.cryptokiVersion.major, 2);
    EXPECT_EQ(info.cryptokiVersion.minor, 20);
    // The text fields of CK_INFO are fixed in width, padded with blanks and not terminated, so
    // they are trimmed before the comparison.
    EXPECT_EQ(Trimmed(info.manufacturerID), "Orvanta");
    EXPECT_EQ(Trimmed(info.libraryDescription), "Simulated eID card middleware");
    EXPECT_EQ(m_p11->C_GetInfo(nullptr), CKR_ARGUMENTS_BAD);
}

// A defined symbol of a shared library's dynamic symbol table: what other objects can bind to.
struct DynamicSymbol
{
    // A copy, because the file image it is read from is gone once DefinedDynamicSymbols returns.
    std::string name;
    unsigned char type = STT_NOTYPE;
    unsigned char binding = STB_LOCAL;
    unsigned char visibility = STV_DEFAULT;
};

// Reads the defined entries of the .dynsym section of a 64-bit ELF file. Empty, with a
// failure recorded, when the file is not such a library.
std::vector<DynamicSymbol> DefinedDynamicSymbols(const std::string& path)
{
    // Opened at the end so that tellg gives the size. If opening fails, tellg gives -1, max turns
    // that into 0, and the empty image is caught by the header check below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> image(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(image.data(), static_cast<std::streamsize>(image.size()));
    // Avoids adding offset and size, which could wrap for values read from the file. In an image
    // of 100 bytes, offset 90 with size 20 fails because 20 is more than the 10 left. The offset
    // is tested first so that the subtraction cannot wrap.
    const auto fits = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= image.size() && size <= image.size() - offset;
    };
    Elf64_Ehdr header{};
    if (!fits(0, sizeof header)) {
        ADD_FAILURE() << path << " is too short for an ELF header";
        return {};
    }
    // Copied rather than cast, since the char buffer need not be aligned for the ELF structs.
    // Section headers and symbols are copied for the same reason.
    std::memcpy(&header, image.data(), sizeof header);
    // The entry size must match the struct before the headers can be copied as an array. Their
    // count is widened to 64 bits before multiplying: 30 headers of 64 bytes need 1920 bytes from
    // e_shoff on.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr))) {
        ADD_FAILURE() << path << " is no 64-bit ELF file with section headers";
        return {};
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    std::vector<DynamicSymbol> symbols;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a symbol table sh_link is the index of the section that holds its names, so it has
        // to be in range before it is used below.
        if (section.sh_link >= sections.size() || section.sh_entsize != sizeof(Elf64_Sym) ||
            !fits(section.sh_offset, section.sh_size)) {
            ADD_FAILURE() << path << " has a malformed .dynsym";
            return {};
        }
        const Elf64_Shdr& names = sections[section.sh_link];
        if (!fits(names.sh_offset, names.sh_size)) {
            ADD_FAILURE() << path << " has a malformed .dynstr";
            return {};
        }
        // A view over the name section alone, so a name without an end mark cannot run on into
        // other file data.
        const std::string_view nameTable(image.data() + names.sh_offset, names.sh_size);
        // Takes whole entries only. With entries of 24 bytes, a section of 60 bytes gives those at
        // 0 and 24, and the last 12 bytes are ignored.
        for (std::uint64_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym entry{};
            std::memcpy(&entry, image.data() + section.sh_offset + offset, sizeof entry);
            // SHN_UNDEF marks what the library imports from elsewhere. A name offset outside the
            // table is skipped as well, which keeps substr from throwing.
            if (entry.st_shndx == SHN_UNDEF || entry.st_name >= nameTable.size()) {
                continue;
            }
            const std::string_view rest = nameTable.substr(entry.st_name);
            // Names lie end to end, each closed by a NUL; if none follows, the rest of the table
            // is taken. st_info packs two values: 0x12 is binding 1, global, and type 2, function.
            symbols.push_back({std::string(rest.substr(0, rest.find('\0'))),
                               static_cast<unsigned char>(ELF64_ST_TYPE(entry.st_info)),
                               static_cast<unsigned char>(ELF64_ST_BIND(entry.st_info)),
                               static_cast<unsigned char>(ELF64_ST_VISIBILITY(entry.st_other))});
        }
    }
    return symbols;
}

TEST(SimModuleExports, OnlyTheEntryPointAndTheControlFunctionsAreVisible)
{
    Dl_info where{};
    // Finds the file through the address of a function in it, so the test examines the library
    // that is really loaded without being told its path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&C_GetFunctionList), &where), 0);
    ASSERT_NE(where.dli_fname, nullptr);
    // Every function of SimControl.h, and the one Cryptoki entry point.
    const std::set<std::string> expected = {
        "C_GetFunctionList",
        "sim_add_certificate",
        "sim_add_object",
        "sim_add_reader",
        "sim_calls_in_flight",
        "sim_clear_forced_token_flags",
        "sim_current_thread_id",
        "sim_force_count",
        "sim_force_null_function_list",
        "sim_force_result",
        "sim_force_token_flag_bits",
        "sim_force_token_flags",
        "sim_hold_keypad",
        "sim_insert_card",
        "sim_journal_clear",
        "sim_journal_get",
        "sim_journal_size",
        "sim_keypad_prompting",
        "sim_last_error",
        "sim_load_demo_state",
        "sim_load_state_file",
        "sim_load_state_text",
        "sim_observe_calls",
        "sim_overlap_detected",
        "sim_pin_tries_left",
        "sim_queue_keypad",
        "sim_reader_count",
        "sim_reader_first_slot",
        "sim_release_keypad",
        "sim_remove_card",
        "sim_remove_card_at_call",
        "sim_reset",
        "sim_set_endless",
        "sim_set_keypad_delay",
        "sim_set_pin",
    };
    std::set<std::string> exported;
    for (const DynamicSymbol& symbol : DefinedDynamicSymbols(where.dli_fname)) {
        // Weak symbols count too, because other objects can bind to them just as to global ones.
        const bool visible = (symbol.binding == STB_GLOBAL || symbol.binding == STB_WEAK) &&
                             symbol.visibility == STV_DEFAULT;
        if (!visible) {
            continue;
        }
        exported.insert(symbol.name);
        // Catches an exported variable, even one whose name is on the list.
        EXPECT_EQ(symbol.type, STT_FUNC) << symbol.name;
    }
    // Equality works in both directions: a listed function that is not exported fails, and so does
    // a stray symbol. A new control function therefore has to be added to the list.
    EXPECT_EQ(exported, expected) << where.dli_fname;
}

} // namespace
} // namespace simtest
