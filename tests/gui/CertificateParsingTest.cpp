// Reading the certificate objects of a card session onto the certificate pages: which page a
// certificate lands on, what its fields show, the DER bytes kept for export, the activity
// log, and the boxes for certificates that cannot be read or decoded.

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ScopedEnvironment.h"
#include "SimulatedCard.h"
#include "card/CertificateReading.h"
#include "card/Pkcs11Session.h"
#include "gui/MyKelvaneFrame.h"
#include "sim-middleware/personalisation/CertificateFactory.h"

namespace {

using personalisation::CertificateRequest;
using personalisation::MakeCertificate;
using personalisation::Purpose;
using Handles = std::vector<CK_OBJECT_HANDLE>;
using Lines = std::vector<std::string>;
using Fields = std::vector<std::string>;

// ExpectNothingShown walks this list, so a page left out here would go unchecked there.
const CertificatePage kAllPages[] = {CertificatePage::Authentication, CertificatePage::Signature,
                                     CertificatePage::Ciphering};

// Ends the log of a read that shows no certificate, where a read that shows at least one ends with
// "Parsing OK". The tests compare the whole log, so the text must match to the letter.
const std::string kParsingError = "Parsing Error : No user certificate found on this token";
// What a page shows when the request leaves the issuer as the factory sets it; a test that gives
// its own issuerCommonName expects that name instead.
const std::string kIssuer = "Test eID Issuing Authority";
// The factory's default validity, 5 March 2012 to 5 March 2017 at 14:07:09 UTC, as a page
// shows it in English with the process's zone at UTC.
const std::string kValidFrom = "Monday,  March  05,  2012 02:07:09 PM";
// Fields are compared as whole strings, so the doubled spaces count, as does the twelve-hour
// clock: 14:07:09 becomes 02:07:09 PM.
const std::string kValidTo = "Sunday,  March  05,  2017 02:07:09 PM";

// The common name is joined from the two names, so a test of how names are chosen must overwrite
// it afterwards. What is not set here, such as validity and issuer, keeps the request's defaults,
// on which kIssuer, kValidFrom and kValidTo rely.
CertificateRequest Holder(Purpose purpose, const std::string& givenName, const std::string& surname,
                          const std::string& serialNumber = "PNOLV-120389-10111")
{
    CertificateRequest wanted;
    wanted.givenName = givenName;
    wanted.surname = surname;
    wanted.commonName = givenName + " " + surname;
    wanted.serialNumber = serialNumber;
    wanted.purposes = {purpose};
    return wanted;
}

// The lines a shown certificate adds to the activity log.
Lines ShownLines(const std::string& foundLine, const std::string& subject,
                 const std::string& personalNumber = "PNOLV-120389-10111",
                 const std::string& authority = kIssuer)
{
    // The caller's line carries its own single tab, while the details are indented by two. Their
    // order matters, because logs are compared line by line.
    return {foundLine, "\t\tSubject = " + subject, "\t\tPersonal Number = " + personalNumber,
            "\t\tAuthority Name = " + authority};
}

// Joins the parts in the order given, so one EXPECT_EQ can check both the lines and their
// sequence. A closing line is passed as a part of its own, such as {"Parsing OK"}.
Lines Concat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Kelvane running in English with its module initialised, and a read-only session open on
// the first slot of a card without objects; each test puts its certificates there.
class CertificateParsingTest : public KelvaneAppTest
{
protected:
    // The order counts: the settings are written before Kelvane starts, the module is initialised
    // before a session is made from it, and the card is loaded before its slot is looked up. A
    // failed ASSERT here ends SetUp and GoogleTest skips the test body, but TearDown still runs.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        WriteSettingsFile("[Languages]\nSelected=60\n");
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());

        LoadSimState(ReaderStateText("Test Reader", CardStateText({"eID (Authentication PIN)", {}},
                                                                  {"eID (Signature PIN)", {}})));
        // PutValue adds objects to this same slot, which is how the session opened below comes to
        // see them.
        m_slot = sim_reader_first_slot(0);
        m_session.emplace(Access().Module());
        ASSERT_EQ(m_session->Open(m_slot), static_cast<CK_RV>(CKR_OK));

        // Drops the traces of the setup itself, so that tests can demand an exact journal and log:
        // none at all for an empty list, two calls for a single certificate.
        sim_journal_clear();
        MarkLog();
    }

    void TearDown() override
    {
        // The session must go before the base class takes down what it was opened on; left to the
        // member's destructor, it would close only after that. If SetUp failed early the optional
        // is empty and the reset does nothing.
        m_session.reset();
        KelvaneAppTest::TearDown();
    }

    MainWindowTestAccess Access() { return MainWindowTestAccess(Window()); }

    // Adds a certificate object with these bytes to the token; its handle.
    CK_OBJECT_HANDLE PutValue(const Der& value)
    {
        // A one-byte ID counted up from 1, so each object of a test gets its own. The byte would
        // wrap to 0 at the 256th object; the busiest test here puts 29.
        const unsigned char id[] = {static_cast<unsigned char>(++m_objectsPut)};
        CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
        // An EXPECT rather than an ASSERT, since ASSERT cannot be used in a function that returns
        // a value. A failed add is therefore reported and the test goes on with whatever handle it
        // has.
        EXPECT_EQ(sim_add_certificate(m_slot, "Certificate", id, sizeof id, value.data(),
                                      value.size(), &handle),
                  0)
            << sim_last_error();
        return handle;
    }

    // Makes the certificate, keeps its DER bytes in *der when asked, and puts it on the token.
    CK_OBJECT_HANDLE Put(const CertificateRequest& wanted, Der* der = nullptr)
    {
        // These are the very bytes put on the token, so a test can compare *der with what the page
        // keeps for export.
        const Der bytes = MakeCertificate(wanted);
        EXPECT_FALSE(bytes.empty()) << "the factory made no certificate";
        if (der)
            *der = bytes;
        return PutValue(bytes);
    }

    // Reads the handles in the order given and nothing else on the token, so objects left from an
    // earlier pass of a loop do not matter. The result is true when at least one certificate was
    // shown, even if others failed.
    bool Parse(const Handles& handles)
    {
        return ReadHolderCertificates(Access().Module(), m_session->Handle(), handles,
                                      Access().ReadingReport());
    }

    // The order is given name, surname, personal number, issuer, valid from, valid to; tests index
    // into it, with [2] for the personal number. The texts come out as UTF-8, to compare with the
    // literals.
    Fields PageFields(CertificatePage page)
    {
        Fields texts;
        const CertificatePageView view = Access().Page(page);
        for (wxTextCtrl* field : view.fields)
            texts.push_back(field->GetValue().utf8_string());
        return texts;
    }

    // Returns a copy, so the result still holds after the page is changed or emptied. The length
    // is taken from GetDataLen because a wxMemoryBuffer may have more room reserved than it has
    // data.
    Der KeptBytes(CertificatePage page)
    {
        const wxMemoryBuffer& buffer = Access().CertificateBuffer(page);
        const auto* bytes = static_cast<const unsigned char*>(buffer.GetData());
        return Der(bytes, bytes + buffer.GetDataLen());
    }

    // The page shows the fields, can be used, and its export would write exactly der.
    void ExpectShown(CertificatePage page, const Fields& fields, const Der& der)
    {
        const CertificatePageView view = Access().Page(page);
        EXPECT_EQ(PageFields(page), fields);
        // IsThisEnabled looks at the panel's own flag and not at its parents'. The notebook around
        // it is checked separately.
        EXPECT_TRUE(view.panel->IsThisEnabled());
        for (wxButton* button : view.buttons)
            EXPECT_TRUE(button->IsThisEnabled()) << button->GetLabel();
        EXPECT_EQ(KeptBytes(page), der);
    }

    // The page is still as a new window has it.
    void ExpectUntouched(CertificatePage page)
    {
        const CertificatePageView view = Access().Page(page);
        // Round brackets give six empty strings, so this checks the number of fields as well as
        // their emptiness.
        EXPECT_EQ(PageFields(page), Fields(6, ""));
        // IsEnabled would also be false when only the notebook around the page is disabled; the
        // panel's own flag shows that this page was never switched on.
        EXPECT_FALSE(view.panel->IsThisEnabled());
        for (wxButton* button : view.buttons)
            EXPECT_FALSE(button->IsThisEnabled()) << button->GetLabel();
        EXPECT_EQ(Access().CertificateBuffer(page).GetDataLen(), 0u);
    }

    // The information page and the notebook are checked besides the three pages, since either
    // could be switched on while each page in it stays empty.
    void ExpectNothingShown()
    {
        EXPECT_FALSE(Access().CardInformationPage()->IsThisEnabled());
        EXPECT_FALSE(Access().CertificateNotebook()->IsThisEnabled());
        for (CertificatePage page : kAllPages)
            ExpectUntouched(page);
    }

private:
    // Set while the fixture is constructed, hence before SetUp starts Kelvane. The expected
    // validity texts depend on it: two hours east of UTC, 14:07:09 would read 04:07:09 PM.
    ScopedEnvironment m_timeZone{"TZ", "UTC"};
    CK_SLOT_ID m_slot = 0;
    // Optional because the session needs the module, which is there only once SetUp has
    // initialised it.
    std::optional<Pkcs11Session> m_session;
    int m_objectsPut = 0;
};

// Client use leads to the authentication page, S/MIME signing to the signature page and S/MIME
// encryption to the ciphering page. Names and personal numbers all differ, so fields or bytes
// landing on the wrong page would show.
TEST_F(CertificateParsingTest, ShowsEachHolderCertificateOnItsPage)
{
    Der authentication, signature, ciphering;
    // The entries of a braced list are evaluated from left to right, so the objects are created,
    // and later read, in the order written.
    const Handles handles = {
        Put(Holder(Purpose::SslClient, "Anna", "Ozola"), &authentication),
        Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns", "PNOLV-2"), &signature),
        Put(Holder(Purpose::SmimeEncryption, "Ilze", "Vilks", "PNOLV-3"), &ciphering)};

    EXPECT_TRUE(Parse(handles));

    EXPECT_TRUE(Access().CardInformationPage()->IsThisEnabled());
    EXPECT_TRUE(Access().CertificateNotebook()->IsThisEnabled());
    ExpectShown(CertificatePage::Authentication,
                {"Anna", "Ozola", "PNOLV-120389-10111", kIssuer, kValidFrom, kValidTo},
                authentication);
    ExpectShown(CertificatePage::Signature,
                {"Juris", "Kalns", "PNOLV-2", kIssuer, kValidFrom, kValidTo}, signature);
    ExpectShown(CertificatePage::Ciphering,
                {"Ilze", "Vilks", "PNOLV-3", kIssuer, kValidFrom, kValidTo}, ciphering);
    // The log follows the order of the handles, one block for each certificate, with a single
    // closing line for the whole read.
    EXPECT_EQ(NewLogMessages(),
              Concat({ShownLines("\tAuthentication certificate found", "Anna Ozola"),
                      ShownLines("\tSigning certificate found", "Juris Kalns", "PNOLV-2"),
                      ShownLines("\tCiphering certificate found", "Ilze Vilks", "PNOLV-3"),
                      {"Parsing OK"}}));
}

TEST_F(CertificateParsingTest, AnEmptyListShowsNothingAndAsksTheModuleNothing)
{
    EXPECT_FALSE(Parse({}));

    EXPECT_EQ(NewLogMessages(), Lines{kParsingError});
    // With no handles the reader must finish without one call to the module, not merely without a
    // result.
    EXPECT_EQ(JournalFunctions(), Lines{});
    ExpectNothingShown();
}

TEST_F(CertificateParsingTest, CaCertificatesAreSkippedWithALineEach)
{
    // Client use is kept on purpose: without the CA mark this certificate would be shown on the
    // authentication page, so the mark alone causes the skip.
    CertificateRequest ca = Holder(Purpose::SslClient, "Root", "Authority");
    ca.isCa = true;
    const Handles handles = {Put(ca), Put(ca)};

    EXPECT_FALSE(Parse(handles));

    EXPECT_EQ(NewLogMessages(),
              (Lines{"\tSkipping CA certificate", "\tSkipping CA certificate", kParsingError}));
    ExpectNothingShown();
}

TEST_F(CertificateParsingTest, ACertificateForNoKnownUseIsLeftOutSilently)
{
    CertificateRequest unused = Holder(Purpose::SslClient, "Anna", "Ozola");
    // With no purpose left, no page fits. Unlike a CA certificate it gets no line of its own, and
    // the log holds just the closing error.
    unused.purposes.clear();

    EXPECT_FALSE(Parse({Put(unused)}));

    EXPECT_EQ(NewLogMessages(), Lines{kParsingError});
    ExpectNothingShown();
}

TEST_F(CertificateParsingTest, ACertificateForSigningAndClientUseIsShownAsTheSignatureOnly)
{
    CertificateRequest both = Holder(Purpose::SmimeSigning, "Anna", "Ozola");
    // Client use stands first, so the signature page is not chosen merely because signing was
    // listed first.
    both.purposes = {Purpose::SslClient, Purpose::SmimeSigning};
    Der der;

    EXPECT_TRUE(Parse({Put(both, &der)}));

    ExpectShown(CertificatePage::Signature,
                {"Anna", "Ozola", "PNOLV-120389-10111", kIssuer, kValidFrom, kValidTo}, der);
    // Guards against the certificate being shown twice, once for each of its uses.
    ExpectUntouched(CertificatePage::Authentication);
    ExpectUntouched(CertificatePage::Ciphering);
    EXPECT_EQ(NewLogMessages(),
              Concat({ShownLines("\tSigning certificate found", "Anna Ozola"), {"Parsing OK"}}));
}

TEST_F(CertificateParsingTest, HolderNamesComeFromGivenNameAndSurnameOrElseTheCommonName)
{
    struct Case
    {
        std::string givenName, surname, commonName;
        std::string firstName, lastName;
    };
    // The common name counts only when both other names are empty: "Anna" with no surname leaves
    // the last name empty instead of borrowing from "Someone Else". When it is used, it is split
    // at the first space, so "Anna Marija Ozola" gives "Anna" and "Marija Ozola".
    const Case cases[] = {
        {"Anna", "Ozola", "Someone Else", "Anna", "Ozola"},
        {"", "", "Anna Ozola", "Anna", "Ozola"},
        {"", "", "Anna", "Anna", ""},
        {"", "", "Anna Marija Ozola", "Anna", "Marija Ozola"},
        {"Anna", "", "Someone Else", "Anna", ""},
        {"", "Ozola", "Someone Else", "", "Ozola"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("common name \"" + test.commonName + "\"");
        CertificateRequest wanted = Holder(Purpose::SslClient, test.givenName, test.surname);
        // Replaces the common name Holder joined from the two names, which could not show which
        // source was used.
        wanted.commonName = test.commonName;
        // Without a fresh mark in each pass, log[1] below would still be the first case's subject.
        MarkLog();

        EXPECT_TRUE(Parse({Put(wanted)}));

        const Fields fields = PageFields(CertificatePage::Authentication);
        EXPECT_EQ(fields[0], test.firstName);
        EXPECT_EQ(fields[1], test.lastName);
        const Lines log = NewLogMessages();
        // Stops before log[1] is read from a log that is too short.
        ASSERT_GE(log.size(), 2u);
        // The space between the names stays even when one is missing, so "Anna" alone is logged
        // with a trailing space.
        EXPECT_EQ(log[1], "\t\tSubject = " + test.firstName + " " + test.lastName);
    }
}

TEST_F(CertificateParsingTest, AMissingSerialNumberLeavesThePersonalNumberEmpty)
{
    EXPECT_TRUE(Parse({Put(Holder(Purpose::SmimeEncryption, "Anna", "Ozola", ""))}));

    EXPECT_EQ(PageFields(CertificatePage::Ciphering)[2], "");
    // The personal number's line is still logged, with nothing after the equals sign.
    EXPECT_EQ(
        NewLogMessages(),
        Concat({ShownLines("\tCiphering certificate found", "Anna Ozola", ""), {"Parsing OK"}}));
}

TEST_F(CertificateParsingTest, LatvianLettersAreShownAndLoggedIntact)
{
    // These letters take more than one byte in UTF-8, so a conversion through a narrower character
    // set on the way to the page or the log would damage them.
    CertificateRequest wanted = Holder(Purpose::SmimeSigning, "Dārta", "Smilškalne");
    wanted.issuerCommonName = "Ģērķu reģionālā sertifikātu aģentūra";

    EXPECT_TRUE(Parse({Put(wanted)}));

    const Fields fields = PageFields(CertificatePage::Signature);
    EXPECT_EQ(fields[0], "Dārta");
    EXPECT_EQ(fields[1], "Smilškalne");
    EXPECT_EQ(fields[3], "Ģērķu reģionālā sertifikātu aģentūra");
    EXPECT_EQ(NewLogMessages(),
              Concat({ShownLines("\tSigning certificate found", "Dārta Smilškalne",
                                 "PNOLV-120389-10111", "Ģērķu reģionālā sertifikātu aģentūra"),
                      {"Parsing OK"}}));
}

TEST_F(CertificateParsingTest, OfTwoCertificatesOfOneKindTheLaterIsShownAndKept)
{
    Der earlier, later;
    const Handles handles = {
        Put(Holder(Purpose::SmimeSigning, "Anna", "Ozola"), &earlier),
        Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns", "PNOLV-2"), &later)};

    EXPECT_TRUE(Parse(handles));

    // Fields and bytes must both come from the second certificate; a mix would export something
    // other than what the page shows.
    ExpectShown(CertificatePage::Signature,
                {"Juris", "Kalns", "PNOLV-2", kIssuer, kValidFrom, kValidTo}, later);
}

TEST_F(CertificateParsingTest, AValueLongerThanTheBufferIsReadAndKeptWhole)
{
    CertificateRequest large = Holder(Purpose::SmimeEncryption, "Anna", "Ozola");
    large.minimumSize = 3000;
    Der der;
    const CK_OBJECT_HANDLE handle = Put(large, &der);
    // The test means nothing unless the factory really reached the size asked for, so it stops
    // here otherwise.
    ASSERT_GE(der.size(), 3000u);

    EXPECT_TRUE(Parse({handle}));

    EXPECT_EQ(KeptBytes(CertificatePage::Ciphering), der);
    // The length is asked for first, then the value is fetched with the length given back.
    const std::vector<SimCallRecord> calls = Journal();
    // Exactly two calls, checked before they are indexed below.
    ASSERT_EQ(calls.size(), 2u);
    for (const SimCallRecord& call : calls) {
        EXPECT_STREQ(call.function, "C_GetAttributeValue");
        EXPECT_EQ(call.object, handle);
        ASSERT_EQ(call.attribute_count, 1u);
        EXPECT_EQ(call.attribute_types[0], static_cast<CK_ATTRIBUTE_TYPE>(CKA_VALUE));
        EXPECT_EQ(call.result, static_cast<CK_RV>(CKR_OK));
    }
    // The first call offers no room and so learns only the length; the second offers precisely
    // that length, with nothing to spare.
    EXPECT_EQ(calls[0].attribute_lengths[0], 0u);
    EXPECT_EQ(calls[1].attribute_lengths[0], der.size());
}

TEST_F(CertificateParsingTest, AValueFarLargerThanATypicalOneIsReadShownAndKeptWhole)
{
    CertificateRequest large = Holder(Purpose::SmimeSigning, "Anna", "Ozola");
    // That is 614,400 bytes, well above an ordinary certificate yet below the 1,048,577 that the
    // next test expects to be refused. A reader's limit has to lie between the two.
    large.minimumSize = 600 * 1024;
    Der der;
    const CK_OBJECT_HANDLE handle = Put(large, &der);
    ASSERT_GE(der.size(), 600u * 1024);

    EXPECT_TRUE(Parse({handle}));

    ExpectShown(CertificatePage::Signature,
                {"Anna", "Ozola", "PNOLV-120389-10111", kIssuer, kValidFrom, kValidTo}, der);
}

TEST_F(CertificateParsingTest, AnUnreadableValueIsReportedAndTheOthersAreStillShown)
{
    struct Case
    {
        const char* name;
        // Sets up the middle certificate object so that it cannot be read; its handle.
        std::function<CK_OBJECT_HANDLE()> unreadable;
        // How often the module is asked about it: a length that no buffer holds is never
        // followed by a request to fill one.
        int requests;
    };
    // The lambdas run inside the loop, once the first certificate is on the token. In the forced
    // cases, calls 1 and 2 read that certificate, call 3 asks the middle one's length and call 4
    // fetches its value. Failing at call 3 thus costs one request and failing at call 4 two.
    const Case cases[] = {
        {"length refused",
         [&] {
             // The first certificate takes two calls, so the third asks for this length.
             sim_force_result("C_GetAttributeValue", 3, CKR_DEVICE_ERROR);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         1},
        {"value refused",
         [&] {
             // The length has been given by now, so the failure comes when the buffer is already
             // waiting to be filled.
             sim_force_result("C_GetAttributeValue", 4, CKR_DEVICE_ERROR);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         2},
        {"empty value", [&] { return PutValue({}); }, 1},
        // Lengths that no buffer can hold, or that would wrap the room the buffer is given.
        {"length wrapping the buffer size",
         [&] {
             // Adding 1001 to this length wraps to 0, so a size computed as length plus some spare
             // room could come out tiny while the length claims to be huge.
             sim_force_count("C_GetAttributeValue", 3, ~CK_ULONG{0} - 1000);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         1},
        {"length unavailable with CKR_OK",
         [&] {
             // PKCS#11 uses this value to say that a length is not available. The call itself
             // succeeds, so the return code alone does not reveal it.
             sim_force_count("C_GetAttributeValue", 3, CK_UNAVAILABLE_INFORMATION);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         1},
        {"length one below the unavailable mark",
         [&] {
             // A comparison with the unavailable mark alone would let this one through; it takes
             // an upper limit to refuse it.
             sim_force_count("C_GetAttributeValue", 3, ~CK_ULONG{0} - 1);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         1},
        {"length beyond any card's certificate",
         [&] { return PutValue(Der(1024 * 1024 + 1, 0x30)); }, 1},
        {"value length unavailable with CKR_OK",
         [&] {
             // The first length was good, but the fetch reports another. The length has to be
             // checked again after the second call before the bytes are used.
             sim_force_count("C_GetAttributeValue", 4, CK_UNAVAILABLE_INFORMATION);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         2},
        {"length too large to allocate",
         [&] {
             // 2^50 bytes neither equals the unavailable mark nor wraps when a little is added; it
             // is simply far too much to allocate.
             sim_force_count("C_GetAttributeValue", 3, CK_ULONG{1} << 50);
             return Put(Holder(Purpose::SmimeSigning, "Juris", "Kalns"));
         },
         1},
        {"no such object", [&] { return static_cast<CK_OBJECT_HANDLE>(0x7EADBEEF); }, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Empties the pages of the previous case. Otherwise the ciphering page would already be
        // enabled when the box appears, and old bytes could pass for new ones.
        Window().ResetToNotConnected();
        Der authentication, ciphering;
        const CK_OBJECT_HANDLE first =
            Put(Holder(Purpose::SslClient, "Anna", "Ozola"), &authentication);
        // Any forced failure is set here, before Parse makes its first request for this case.
        const CK_OBJECT_HANDLE middle = test.unreadable();
        const Handles handles = {
            first, middle, Put(Holder(Purpose::SmimeEncryption, "Ilze", "Vilks"), &ciphering)};
        // Taken after the objects are in place, so the log and the call count below cover the read
        // alone.
        MarkLog();
        sim_journal_clear();

        // Starts as the opposite of what is expected, so the check after the dialog passes only if
        // Parse ran and returned true.
        bool shown = false;
        wxTEST_DIALOG(
            shown = Parse(handles), ExpectError("Failed to read certificate from the card", [&] {
                // The box comes in its turn: after the first, before the last.
                EXPECT_EQ(KeptBytes(CertificatePage::Authentication), authentication);
                EXPECT_FALSE(Access().Page(CertificatePage::Ciphering).panel->IsThisEnabled());
            }));

        EXPECT_TRUE(shown);
        EXPECT_EQ(KeptBytes(CertificatePage::Authentication), authentication);
        ExpectUntouched(CertificatePage::Signature);
        EXPECT_EQ(KeptBytes(CertificatePage::Ciphering), ciphering);
        // The unreadable certificate leaves no line in the log; the box alone tells of it, and the
        // read still ends as a success.
        EXPECT_EQ(NewLogMessages(),
                  Concat({ShownLines("\tAuthentication certificate found", "Anna Ozola"),
                          ShownLines("\tCiphering certificate found", "Ilze Vilks"),
                          {"Parsing OK"}}));
        // Two requests for each of the readable certificates around it.
        EXPECT_EQ(CallCount("C_GetAttributeValue"), 4 + test.requests);
    }
}

TEST_F(CertificateParsingTest, WithOnlyUnreadableValuesNothingIsFound)
{
    const Handles handles = {PutValue({})};

    // Starts true, so the false expected below can come only from Parse.
    bool shown = true;
    wxTEST_DIALOG(shown = Parse(handles), ExpectError("Failed to read certificate from the card"));

    EXPECT_FALSE(shown);
    // A certificate that could not be read counts as not found: the closing error follows in
    // addition to the box.
    EXPECT_EQ(NewLogMessages(), Lines{kParsingError});
    ExpectNothingShown();
}

TEST_F(CertificateParsingTest, BytesThatAreNoCertificateAreReportedAndPassedOver)
{
    const Der certificate = MakeCertificate(Holder(Purpose::SslClient, "Juris", "Kalns"));
    // Plain text that is not DER at all, and a real certificate cut in half, whose opening header
    // promises more bytes than follow.
    const Der undecodable[] = {
        {'n', 'o', 't', ' ', 'a', ' ', 'c', 'e', 'r', 't'},
        Der(certificate.begin(), certificate.begin() + certificate.size() / 2),
    };
    for (const Der& bytes : undecodable) {
        SCOPED_TRACE(bytes.size());
        // Both passes show the same holder, so without this the second could pass on what the
        // first left on the page.
        Window().ResetToNotConnected();
        Der shownDer;
        // The bad bytes come first, so a read that stopped at them would never reach Anna's
        // certificate.
        const Handles handles = {PutValue(bytes),
                                 Put(Holder(Purpose::SslClient, "Anna", "Ozola"), &shownDer)};
        MarkLog();

        bool shown = false;
        // Bytes that were read but do not decode get a different message from those that could not
        // be read.
        wxTEST_DIALOG(shown = Parse(handles), ExpectError("Invalid certificate found on the card"));

        EXPECT_TRUE(shown);
        EXPECT_EQ(KeptBytes(CertificatePage::Authentication), shownDer);
        EXPECT_EQ(PageFields(CertificatePage::Authentication)[0], "Anna");
        EXPECT_EQ(NewLogMessages(),
                  Concat({ShownLines("\tAuthentication certificate found", "Anna Ozola"),
                          {"Parsing OK"}}));
    }
}

TEST_F(CertificateParsingTest, ShowCertificateIgnoresAValueThatNamesNoKind)
{
    const wxMemoryBuffer der(16);
    // Calls the window directly, since the value 3 is meant to match no page. The texts are not
    // empty, so writing them to any page would be noticed.
    Window().ShowCertificate(static_cast<CertificateKind>(3), "Anna", "Ozola", "PNOLV-1",
                             "Authority", "from", "to", der);

    // The information page and the notebook must stay disabled too, so the kind has to be checked
    // before anything is switched on.
    ExpectNothingShown();
}

} // namespace
