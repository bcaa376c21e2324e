// The line under a certificate page's validity: how long the certificate lasts on a fixed day,
// in English and in Latvian, the warning it gives from 90 days before the end (in words and in
// a colour that reads on the page), and the activity log's lines at the connect, one for each
// certificate that ends. A day is named as the holder's clock shows it, so each test sets the
// time zone it means.

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "ScopedEnvironment.h"
#include "cert/ValidityClock.h"
#include "gui/ReadableColours.h"
#include "sim-middleware/personalisation/DemoHolder.h"
#include "tests/TimeZoneRules.h"

namespace {

using Lines = std::vector<std::string>;
using personalisation::Purpose;

// Noon UTC on 15 June 2027.
constexpr std::time_t kToday = 1813060800;

struct ValidityCase
{
    const char* name;
    const char* notBefore;
    const char* notAfter;
    const char* english;
    const char* latvian;
    bool warns;
    // The activity log's line at the connect; empty for none.
    const char* logLine;
};

void PrintTo(const ValidityCase& c, std::ostream* out)
{
    *out << c.name;
}

const ValidityCase kCases[] = {
    {"Years", "20240115093000Z", "20290626120000Z", "Valid for 742 more days",
     "Derīgs vēl 742 dienas", false, ""},
    {"NinetyOneDays", "20240115093000Z", "20270914120000Z", "Valid for 91 more days",
     "Derīgs vēl 91 dienu", false, ""},
    {"NinetyDays", "20240115093000Z", "20270913120000Z", "Warning: expires in 90 days",
     "Uzmanību: derīguma termiņš beigsies pēc 90 dienām", true,
     "Authentication certificate expires in 90 days, on 13 September 2027"},
    {"ThirtyDays", "20240115093000Z", "20270715120000Z", "Warning: expires in 30 days",
     "Uzmanību: derīguma termiņš beigsies pēc 30 dienām", true,
     "Authentication certificate expires in 30 days, on 15 July 2027"},
    {"TwentyOneDays", "20240115093000Z", "20270706120000Z", "Warning: expires in 21 days",
     "Uzmanību: derīguma termiņš beigsies pēc 21 dienas", true,
     "Authentication certificate expires in 21 days, on 6 July 2027"},
    {"OneDay", "20240115093000Z", "20270616120000Z", "Warning: expires in 1 day",
     "Uzmanību: derīguma termiņš beigsies pēc 1 dienas", true,
     "Authentication certificate expires in 1 day, on 16 June 2027"},
    // A second before midnight UTC, on the day in UTC; in Riga already the next day.
    {"HalfADay", "20240115093000Z", "20270615235959Z", "Warning: expires in less than a day",
     "Uzmanību: derīguma termiņš beigsies nepilnas dienas laikā", true,
     "Authentication certificate expires in 0 days, on 15 June 2027"},
    {"Expired", "20220115093000Z", "20270114120000Z", "Expired on 14 January 2027",
     "Derīguma termiņš beidzās 2027. gada 14. janvārī", true,
     "Authentication certificate expired on 14 January 2027"},
    {"NotValidYet", "20270901000000Z", "20320901000000Z", "Not valid yet", "Vēl nav derīgs", true,
     ""},
};

// When the holder's certificates in these tests were issued.
constexpr char kIssued[] = "20240115093000Z";

// Kelvane in a language and a time zone, connected on a fixed day to the holder's card with the
// certificates given; the card's own are valid to 14 January 2029, 579 days on that day.
class ValidityOnTheDayTest : public pin_flow::PinFlowTest
{
protected:
    void ConnectOnTheDay(const char* zone, int languageCode, const Der& authentication,
                         const Der& ciphering, const Der& signature)
    {
        m_zone.emplace("TZ", zone);
        FixValidityNow(kToday);
        WriteSettingsFile("[Languages]\nSelected=" + std::to_string(languageCode) + "\n");
        ConnectTo(ReaderStateText(
            pin_flow::kReaderName,
            CardStateText({"Smilškalne (Authentication PIN)", {authentication, ciphering}},
                          {"Smilškalne (Signature PIN)", {signature}})));
    }

    // The card's own ciphering and signature certificates beside an authentication certificate
    // valid between the times given.
    void ConnectWithAuthentication(const char* zone, int languageCode, const char* notBefore,
                                   const char* notAfter)
    {
        const Der authentication = HolderCertificate(Purpose::SslClient, notBefore, notAfter);
        ASSERT_FALSE(authentication.empty());
        ConnectOnTheDay(zone, languageCode, authentication, LatvianHolder().ciphering,
                        LatvianHolder().signature);
    }

    static Der HolderCertificate(Purpose purpose, const char* notBefore, const char* notAfter)
    {
        personalisation::CertificateRequest wanted = personalisation::DemoHolderRequest(purpose);
        wanted.notBefore = notBefore;
        wanted.notAfter = notAfter;
        return personalisation::MakeCertificate(wanted);
    }

    static std::string Line(CertificatePage page)
    {
        return MainWindowTestAccess().ValidityLine(page)->GetLabel().utf8_string();
    }

    // The connect's lines about certificates that end.
    Lines ValidityLogLines() const
    {
        Lines found;
        for (const std::string& line : LogMessages())
            if (line.find(" certificate expire") != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    std::optional<ScopedEnvironment> m_zone;
};

// The days in UTC, where the day a certificate ends is the day its time names.
class CertificateValidityTest : public ValidityOnTheDayTest,
                                public ::testing::WithParamInterface<ValidityCase>
{
protected:
    void ConnectInLanguage(int languageCode)
    {
        ConnectWithAuthentication(kUtc, languageCode, GetParam().notBefore, GetParam().notAfter);
    }
};

TEST_P(CertificateValidityTest, TheLineSaysHowLongTheCertificateLastsInEnglish)
{
    ConnectInLanguage(60);
    const ValidityCase& c = GetParam();

    EXPECT_EQ(Line(CertificatePage::Authentication), c.english);
    EXPECT_EQ(Line(CertificatePage::Ciphering), "Valid for 579 more days");
    EXPECT_EQ(Line(CertificatePage::Signature), "Valid for 579 more days");
    EXPECT_EQ(ValidityLogLines(), std::string(c.logLine).empty() ? Lines{} : Lines{c.logLine});

    // A warning is told in bold and in a colour of its own that reads on the page; the words
    // above tell it too.
    wxStaticText* line = MainWindowTestAccess().ValidityLine(CertificatePage::Authentication);
    wxStaticText* calm = MainWindowTestAccess().ValidityLine(CertificatePage::Signature);
    EXPECT_EQ(line->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, c.warns);
    EXPECT_EQ(line->GetForegroundColour() != calm->GetForegroundColour(), c.warns);
    EXPECT_GE(ContrastRatio(line->GetForegroundColour(), line->GetParent()->GetBackgroundColour()),
              kReadableContrast);
}

TEST_P(CertificateValidityTest, TheLineSaysHowLongTheCertificateLastsInLatvian)
{
    ConnectInLanguage(127);
    const ValidityCase& c = GetParam();

    EXPECT_EQ(Line(CertificatePage::Authentication), c.latvian);
    EXPECT_EQ(Line(CertificatePage::Signature), "Derīgs vēl 579 dienas");
    // The log stays English.
    EXPECT_EQ(ValidityLogLines(), std::string(c.logLine).empty() ? Lines{} : Lines{c.logLine});
}

INSTANTIATE_TEST_SUITE_P(Days, CertificateValidityTest, ::testing::ValuesIn(kCases), NameOfCase());

// East of UTC the end can fall on a later day than its UTC time names; the page and the log
// name the day on the holder's clock, and count the same days as in UTC.
struct LocalDayCase
{
    const char* name;
    const char* zone;
    int languageCode;
    const char* notAfter;
    const char* line;
    const char* logLine;
};

void PrintTo(const LocalDayCase& c, std::ostream* out)
{
    *out << c.name;
}

const LocalDayCase kLocalDayCases[] = {
    {"RigaAfterMidnight", kRiga, 60, "20270615235959Z", "Warning: expires in less than a day",
     "Authentication certificate expires in 0 days, on 16 June 2027"},
    {"RigaInTheAfternoon", kRiga, 60, "20270114120000Z", "Expired on 14 January 2027",
     "Authentication certificate expired on 14 January 2027"},
    {"KiritimatiNextMorning", kKiritimati, 60, "20270913120000Z", "Warning: expires in 90 days",
     "Authentication certificate expires in 90 days, on 14 September 2027"},
    {"KiritimatiExpired", kKiritimati, 60, "20270114120000Z", "Expired on 15 January 2027",
     "Authentication certificate expired on 15 January 2027"},
    {"KiritimatiExpiredInLatvian", kKiritimati, 127, "20270114120000Z",
     "Derīguma termiņš beidzās 2027. gada 15. janvārī",
     "Authentication certificate expired on 15 January 2027"},
};

class CertificateLocalDayTest : public ValidityOnTheDayTest,
                                public ::testing::WithParamInterface<LocalDayCase>
{
};

TEST_P(CertificateLocalDayTest, TheDayIsTheOneOnTheHoldersClock)
{
    const LocalDayCase& c = GetParam();
    ConnectWithAuthentication(c.zone, c.languageCode, kIssued, c.notAfter);

    EXPECT_EQ(Line(CertificatePage::Authentication), c.line);
    EXPECT_EQ(ValidityLogLines(), Lines{c.logLine});
}

INSTANTIATE_TEST_SUITE_P(Zones, CertificateLocalDayTest, ::testing::ValuesIn(kLocalDayCases),
                         NameOfCase());

// Which of the three certificates have expired or end soon on the day: each page's line, and
// one log line for each of those certificates, named by its kind, in the order the card is
// read (the PIN1 application's authentication and ciphering certificates, then the PIN2
// application's signature certificate).
struct EndsCase
{
    const char* name;
    const char* zone;
    // The certificates' ends; null keeps the card's own certificate.
    const char* authentication;
    const char* ciphering;
    const char* signature;
    // The pages' lines: authentication, ciphering, signature.
    std::array<const char*, 3> lines;
    Lines logLines;
};

void PrintTo(const EndsCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr char kOwn[] = "Valid for 579 more days";

const EndsCase kEndsCases[] = {
    {"NoneEnds", kUtc, nullptr, nullptr, nullptr, {kOwn, kOwn, kOwn}, {}},
    {"SignatureEndsSoon",
     kUtc,
     nullptr,
     nullptr,
     "20270715120000Z",
     {kOwn, kOwn, "Warning: expires in 30 days"},
     {"Signature certificate expires in 30 days, on 15 July 2027"}},
    {"SignatureExpired",
     kUtc,
     nullptr,
     nullptr,
     "20270114120000Z",
     {kOwn, kOwn, "Expired on 14 January 2027"},
     {"Signature certificate expired on 14 January 2027"}},
    {"CipheringEndsSoon",
     kUtc,
     nullptr,
     "20270706120000Z",
     nullptr,
     {kOwn, "Warning: expires in 21 days", kOwn},
     {"Ciphering certificate expires in 21 days, on 6 July 2027"}},
    {"AllThreeEnd",
     kUtc,
     "20270616120000Z",
     "20260301120000Z",
     "20270913120000Z",
     {"Warning: expires in 1 day", "Expired on 1 March 2026", "Warning: expires in 90 days"},
     {"Authentication certificate expires in 1 day, on 16 June 2027",
      "Ciphering certificate expired on 1 March 2026",
      "Signature certificate expires in 90 days, on 13 September 2027"}},
    {"CipheringAndSignatureInKiritimati",
     kKiritimati,
     nullptr,
     "20270715120000Z",
     "20270114120000Z",
     {kOwn, "Warning: expires in 30 days", "Expired on 15 January 2027"},
     {"Ciphering certificate expires in 30 days, on 16 July 2027",
      "Signature certificate expired on 15 January 2027"}},
};

class CertificateEndsTest : public ValidityOnTheDayTest,
                            public ::testing::WithParamInterface<EndsCase>
{
protected:
    static Der Certificate(Purpose purpose, const char* notAfter, const Der& own)
    {
        return notAfter ? HolderCertificate(purpose, kIssued, notAfter) : own;
    }
};

TEST_P(CertificateEndsTest, EachEndingCertificateHasItsLineInTheLog)
{
    const EndsCase& c = GetParam();
    const HolderCertificates& holder = LatvianHolder();
    ConnectOnTheDay(c.zone, 60,
                    Certificate(Purpose::SslClient, c.authentication, holder.authentication),
                    Certificate(Purpose::SmimeEncryption, c.ciphering, holder.ciphering),
                    Certificate(Purpose::SmimeSigning, c.signature, holder.signature));

    EXPECT_EQ(Line(CertificatePage::Authentication), c.lines[0]);
    EXPECT_EQ(Line(CertificatePage::Ciphering), c.lines[1]);
    EXPECT_EQ(Line(CertificatePage::Signature), c.lines[2]);
    EXPECT_EQ(ValidityLogLines(), c.logLines);
}

INSTANTIATE_TEST_SUITE_P(Certificates, CertificateEndsTest, ::testing::ValuesIn(kEndsCases),
                         NameOfCase());

class CertificateValidityLifeTest : public pin_flow::PinFlowTest
{
};

// The lines go with the card: back to the Welcome page with nothing shown when the card is
// gone, as the fields go.
TEST_F(CertificateValidityLifeTest, TheLinesAreEmptiedWithThePages)
{
    FixValidityNow(kToday);
    Connect();
    ASSERT_EQ(MainWindowTestAccess().ValidityLine(CertificatePage::Signature)->GetLabel(),
              "Valid for 579 more days");

    Window().ResetToNotConnected();

    for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                 CertificatePage::Ciphering}) {
        EXPECT_EQ(MainWindowTestAccess().ValidityLine(page)->GetLabel(), "");
        EXPECT_EQ(MainWindowTestAccess().PinStateLine(page)->GetLabel(), "");
    }
}

} // namespace
