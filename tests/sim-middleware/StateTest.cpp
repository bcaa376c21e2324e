// Where the module's readers and cards come from: the built-in demonstration card, a state
// file named by KELVANE_SIM_STATE, and state text given by tests.
#include "SimModuleFixture.h"

#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace simtest {
namespace {

namespace fs = std::filesystem;

struct X509Deleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Returns null when the bytes do not parse, so callers assert on the result before using it.
// d2i_X509 moves the pointer it is given past what it has read, hence the separate cursor.
X509Ptr Decode(const std::vector<unsigned char>& der)
{
    const unsigned char* cursor = der.data();
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

// Looks up the first entry of the given kind; -1 starts the search before the first entry. A name
// without such an entry gives an empty string, which then fails the comparison in the test instead
// of crashing it.
std::string NameEntry(X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // The conversion allocates the buffer, which must go back through OPENSSL_free. A negative
    // length reports failure and is turned into an empty text.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    std::string text(reinterpret_cast<char*>(utf8), length < 0 ? 0 : length);
    OPENSSL_free(utf8);
    return text;
}

// A folder of its own under the temporary directory, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // afterwards the pattern holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "kelvane-sim-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TemporaryFolder()
    {
        // The overload taking an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    fs::path Write(const std::string& name, const std::string& content) const
    {
        const fs::path path = m_path / name;
        // The unnamed stream is destroyed at the end of this statement, so the content is flushed
        // and the file closed before the path is returned and read by the module.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Sets the state variable for one test and puts the old value back.
class StateVariable
{
public:
    explicit StateVariable(const std::string& value)
    {
        // The text is copied at once because the pointer from getenv may no longer be valid after
        // the setenv below.
        if (const char* old = std::getenv("KELVANE_SIM_STATE")) {
            m_old = old;
        }
        setenv("KELVANE_SIM_STATE", value.c_str(), 1);
    }
    ~StateVariable()
    {
        // Unset and empty are different states: a variable that did not exist before is removed
        // again, not left behind as an empty one.
        if (m_old) {
            setenv("KELVANE_SIM_STATE", m_old->c_str(), 1);
        } else {
            unsetenv("KELVANE_SIM_STATE");
        }
    }
    StateVariable(const StateVariable&) = delete;
    StateVariable& operator=(const StateVariable&) = delete;

private:
    std::optional<std::string> m_old;
};

using StateTest = SimModuleTest;

TEST_F(StateTest, DemoCardHoldsTheLatvianHoldersCertificates)
{
    struct Expected
    {
        CK_SLOT_ID slot;
        std::size_t index;
        int purpose;
    };
    // The index is the position in what FindCertificates returns, so this test also fixes the
    // order: slot 1 gives the client authentication certificate, then the encryption one, and slot
    // 2 starts with the signing one.
    const Expected holderCertificates[] = {
        {1, 0, X509_PURPOSE_SSL_CLIENT},
        {1, 1, X509_PURPOSE_SMIME_ENCRYPT},
        {2, 0, X509_PURPOSE_SMIME_SIGN},
    };
    for (const Expected& expected : holderCertificates) {
        const CK_SESSION_HANDLE session = OpenSession(expected.slot, false);
        const auto found = FindCertificates(session);
        ASSERT_GT(found.size(), expected.index);
        const X509Ptr certificate = Decode(Attribute(session, found[expected.index], CKA_VALUE));
        ASSERT_NE(certificate, nullptr);
        // The name belongs to the certificate and must not be freed or used after it.
        X509_NAME* subject = X509_get_subject_name(certificate.get());
        EXPECT_EQ(NameEntry(subject, NID_givenName), "Dārta");
        EXPECT_EQ(NameEntry(subject, NID_surname), "Smilškalne");
        EXPECT_EQ(NameEntry(subject, NID_serialNumber), "PNOLV-120389-10111");
        EXPECT_EQ(NameEntry(X509_get_issuer_name(certificate.get()), NID_commonName),
                  "Izdomātais eID Sertifikācijas Centrs");
        // The last argument 0 asks about the certificate as an end entity, not as an authority; 1
        // is a plain yes.
        EXPECT_EQ(X509_check_purpose(certificate.get(), expected.purpose, 0), 1);
        EXPECT_EQ(X509_check_ca(certificate.get()), 0);
        m_p11->C_CloseSession(session);
    }
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // The third certificate in slot 1, after the two of the holder, is the authority's.
    const X509Ptr authority = Decode(Attribute(session, FindCertificates(session)[2], CKA_VALUE));
    ASSERT_NE(authority, nullptr);
    // X509_check_ca has several non-zero answers for an authority, so the test compares with 0 and
    // not with 1.
    EXPECT_NE(X509_check_ca(authority.get()), 0);
}

TEST_F(StateTest, DemoPinsAreTheDocumentedOnes)
{
    struct Case
    {
        const char* name;
        CK_SLOT_ID slot;
        CK_USER_TYPE user;
        const char* right;
        const char* wrong;
    };
    const Case cases[] = {
        {"PIN1", 1, CKU_USER, "1234", "4321"},
        {"PIN2", 2, CKU_USER, "123456", "654321"},
        {"PUK", 2, CKU_SO, "12345678", "87654321"},
    };
    for (const Case& test : cases) {
        // Each PIN in a session of its own, nobody else logged in.
        const CK_SESSION_HANDLE session = OpenSession(test.slot, true);
        // The wrong PIN has to come first, since after a successful login another attempt would
        // meet a user already logged in. The right PIN then also shows that one mistake does not
        // block it.
        EXPECT_EQ(Login(session, test.user, test.wrong), CKR_PIN_INCORRECT) << test.name;
        EXPECT_EQ(Login(session, test.user, test.right), CKR_OK) << test.name;
        // In PKCS#11 a login counts for the whole token, not for one session. PIN2 and PUK both
        // use slot 2, so a user left logged in would get in the way of the CKU_SO login.
        EXPECT_EQ(m_p11->C_Logout(session), CKR_OK) << test.name;
        ASSERT_EQ(m_p11->C_CloseSession(session), CKR_OK);
    }
}

// Uses no fixture, because the variable has to be set before C_Initialize runs. The certificate's
// content is deliberately not DER: it must come back byte for byte, without being parsed.
TEST(StateFile, NamedByTheEnvironmentItIsReadAtInitialize)
{
    TemporaryFolder folder;
    folder.Write("signature.der", "not really DER");
    const fs::path state = folder.Write("card.state", R"(
# A reader with a pinpad and one certificate read from a file beside this one.
[reader]
name = Lecteur de cartes à puce
pinpad = yes
[card]
[token]
label = Fichier (Authentication PIN)
[token]
[object]
class = certificate
label = From a file
value = file:signature.der
)");
    // Declared after the folder, so it is destroyed first and the variable never names a folder
    // that is already gone.
    const StateVariable variable(state.string());
    sim_reset();
    CK_FUNCTION_LIST_PTR p11 = nullptr;
    ASSERT_EQ(C_GetFunctionList(&p11), CKR_OK);
    ASSERT_EQ(p11->C_Initialize(nullptr), CKR_OK);

    CK_SLOT_INFO slot{};
    ASSERT_EQ(p11->C_GetSlotInfo(1, &slot), CKR_OK);
    EXPECT_EQ(Trimmed(slot.slotDescription), "Lecteur de cartes à puce");
    CK_TOKEN_INFO token{};
    ASSERT_EQ(p11->C_GetTokenInfo(1, &token), CKR_OK);
    EXPECT_EQ(Trimmed(token.label), "Fichier (Authentication PIN)");
    EXPECT_NE(token.flags & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);

    CK_SESSION_HANDLE session = 0;
    // An [object] belongs to the [token] above it, here the second one, and so appears in slot 2.
    ASSERT_EQ(p11->C_OpenSession(2, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
    // An empty template matches any object. The search asks for at most one handle, so a count of
    // 1 means that something was found.
    ASSERT_EQ(p11->C_FindObjectsInit(session, nullptr, 0), CKR_OK);
    CK_OBJECT_HANDLE object = 0;
    CK_ULONG count = 0;
    ASSERT_EQ(p11->C_FindObjects(session, &object, 1, &count), CKR_OK);
    ASSERT_EQ(count, 1u);
    unsigned char value[32] = {};
    // The length goes in as the room available, 32, and comes back as the size of the value, 14,
    // which bounds the string built below.
    CK_ATTRIBUTE attribute{CKA_VALUE, value, sizeof value};
    ASSERT_EQ(p11->C_GetAttributeValue(session, object, &attribute, 1), CKR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value), attribute.ulValueLen), "not really DER");

    p11->C_Finalize(nullptr);
    sim_reset();
}

TEST(StateFile, AStateFileThatCannotBeReadMakesInitializeFail)
{
    TemporaryFolder folder;
    // The misspelt [tokn] makes the text unparsable, while the second path in the loop names a
    // file that does not exist. Both must fail in the same way.
    const fs::path broken = folder.Write("broken.state", "[reader]\nname = R\n[card]\n[tokn]\n");
    CK_FUNCTION_LIST_PTR p11 = nullptr;
    ASSERT_EQ(C_GetFunctionList(&p11), CKR_OK);
    for (const fs::path& path : {broken, folder.Path() / "missing.state"}) {
        const StateVariable variable(path.string());
        // The reset follows the change of the variable, so that C_Initialize has to load the state
        // anew.
        sim_reset();
        EXPECT_EQ(p11->C_Initialize(nullptr), CKR_GENERAL_ERROR) << path;
        CK_INFO info{};
        EXPECT_EQ(p11->C_GetInfo(&info), CKR_CRYPTOKI_NOT_INITIALIZED);
        EXPECT_EQ(sim_reader_count(), -1);
    }
    // The loop's variable has been put back by now. The count changes from -1 to 1 without another
    // reset, so a failed load is not remembered and the next call tries again.
    EXPECT_EQ(sim_reader_count(), 1);
    sim_reset();
}

TEST(StateFile, LoadedByControlWithPathsFromItsFolder)
{
    sim_reset();
    TemporaryFolder folder;
    folder.Write("value.bin", "abc");
    // The value is named without a folder, so it is found only if the path is taken from the state
    // file's folder and not from the working directory.
    const fs::path state =
        folder.Write("s.state", "[reader]\nname = R\n[card]\n[token]\n[object]\nclass = data\n"
                                "value = file:value.bin\n");
    EXPECT_EQ(sim_load_state_file(state.string().c_str()), 0) << sim_last_error();
    EXPECT_EQ(sim_load_state_file((folder.Path() / "none.state").string().c_str()), -1);
    EXPECT_EQ(std::string(sim_last_error()),
              "cannot read the state file " + (folder.Path() / "none.state").string());
    sim_reset();
}

TEST(StateText, MistakesAreRefusedWithTheirLine)
{
    sim_reset();
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[reader]\nnmae = R\n", "line 2: unknown key 'nmae'"},
        {"name = R\n", "line 1: key outside a section"},
        {"[token]\n", "line 1: [token] needs a [card] before it"},
        {"[reader]\n[card]\n[token]\n[token]\n[token]\n",
         "line 5: a card shows one token per slot of its reader, here 2"},
        {"[reader]\nslots = 4\n", "line 2: expected 1, 2 or 3"},
        {"[reader]\n[module]\n[card]\n", "line 3: [card] needs a reader without a card before it"},
        {"[module]\nname = R\n", "line 2: unknown key 'name'"},
        {"[reader]\n[card]\n[token]\nlabel = 0123456789abcdef0123456789abcdefX\n",
         "line 4: '0123456789abcdef0123456789abcdefX' is longer than 32 bytes"},
        {"[reader]\npinpad = maybe\n", "line 2: expected yes or no"},
        {"[reader]\n[card]\n[token]\n[object]\nvalue = base64:@@\n",
         "line 5: malformed value '@@'"},
        {"[reader]\n[card]\n[token]\n[object]\nlabel = X\n[token]\n",
         "line 6: an object needs a class"},
        {"[reader]\n[card]\npuk = 123\n", "at the end: puk value does not fit its length rule"},
        {"[reader]\n[card]\n[token]\npin_tries = 4\n",
         "at the end: pin tries must lie between 0 and a maximum of 1 or more"},
        {"[reader]\nfirst_slot = 2\n[reader]\nfirst_slot = 3\n",
         "slot 3 is claimed by two readers"},
        {"[hotplug_slot]\n[card]\n", "line 2: [card] needs a reader without a card before it"},
        {"[reader]\nkeypad = press 1\n",
         "line 2: keypad expects digits, cancel, timeout or not_supported"},
        {"[reader\n", "line 1: unclosed section name"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(sim_load_state_text(test.text), -1) << test.text;
        EXPECT_STREQ(sim_last_error(), test.error) << test.text;
    }
    sim_reset();
}

TEST_F(StateTest, LoadingAStateDropsTheSessionsOfTheOldOne)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // The state is replaced while the session is open. Its [card] names no tokens, so both slots
    // fall back to the default labels checked below.
    LoadState("[reader]\nname = Fresh\n[card]\n");
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(Trimmed(TokenInfo(1).label), "eID (Authentication PIN)");
    EXPECT_EQ(Trimmed(TokenInfo(2).label), "eID (Signature PIN)");
}

TEST_F(StateTest, CardTextBringsItsOwnObjectsAndPins)
{
    LoadState("[reader]\nname = Empty\n");
    // The id mixes upper and lower case hex digits on purpose. Attribute 0x11 is CKA_VALUE, given
    // by number, and is read back under that name below.
    ASSERT_EQ(sim_insert_card(0, "[card]\npuk = 11112222\n[token]\npin = 9876\n"
                                 "[object]\nclass = data\nid = hex:0A0b\n"
                                 "attribute.0x11 = text:hello\n"),
              0)
        << sim_last_error();
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    unsigned char id[] = {0x0A, 0x0B};
    const auto found = FindAll(session, {{CKA_ID, id, sizeof id}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Attribute(session, found[0], CKA_VALUE), Bytes("hello"));
    EXPECT_EQ(Login(session, CKU_USER, "9876"), CKR_OK);
    // The user must be logged out first, as PKCS#11 does not let CKU_SO log in beside CKU_USER.
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    EXPECT_EQ(Login(session, CKU_SO, "11112222"), CKR_OK);

    EXPECT_EQ(sim_insert_card(0, nullptr), -1);
    EXPECT_STREQ(sim_last_error(), "reader 0 already holds a card");
    EXPECT_EQ(sim_insert_card(0, "[token]\n"), -1);
    // The reader still holds its card, yet the error is about the text: the text is parsed before
    // the reader is looked at.
    EXPECT_EQ(sim_insert_card(0, "[module]\n[card]\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 1: [module] is not allowed here");
}

} // namespace
} // namespace simtest
