/*
 * Writes a plain-text report on a PKCS#11 module by walking down from the module to its slots,
 * their tokens and the certificates on each. One writer object serves one report: its methods
 * append lines to a shared text and, on the way, collect the serial numbers that must not show.
 * The numbers are cut out of the whole text only at the end, so every way out of the build has to
 * pass through that last step. A step that fails leaves a line saying so, and the walk goes on
 * wherever the next step does not depend on it.
 */
#include "card/DiagnosticsReport.h"

#include <optional>
#include <utility>
#include <vector>

#include "card/CardGoneAnswers.h"
#include "card/CertificateObjects.h"
#include "card/Pkcs11Module.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"
#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateNames.h"
#include "cert/ValidityTime.h"
#include "pin/PinTries.h"

namespace {

// One bit of a PKCS#11 flag word and the words the report prints for it. The order of a table's
// rows is the order of the words in the report.
struct FlagWord
{
    CK_FLAGS flag;
    const char* words;
};

const FlagWord kSlotFlags[] = {
    {CKF_TOKEN_PRESENT, "token present"},
    {CKF_REMOVABLE_DEVICE, "removable device"},
    {CKF_HW_SLOT, "hardware slot"},
};

// The PIN and PUK states have lines of their own.
const FlagWord kTokenFlags[] = {
    {CKF_RNG, "random number generator"},
    {CKF_WRITE_PROTECTED, "write protected"},
    {CKF_LOGIN_REQUIRED, "login required"},
    {CKF_USER_PIN_INITIALIZED, "user PIN initialised"},
    {CKF_RESTORE_KEY_NOT_NEEDED, "restore key not needed"},
    {CKF_CLOCK_ON_TOKEN, "clock on token"},
    {CKF_PROTECTED_AUTHENTICATION_PATH, "pinpad (protected authentication path)"},
    {CKF_DUAL_CRYPTO_OPERATIONS, "dual crypto operations"},
    {CKF_TOKEN_INITIALIZED, "token initialised"},
    {CKF_SECONDARY_AUTHENTICATION, "secondary authentication"},
    {CKF_USER_PIN_COUNT_LOW, "PIN count low"},
    {CKF_USER_PIN_FINAL_TRY, "PIN final try"},
    {CKF_USER_PIN_LOCKED, "PIN locked"},
    {CKF_USER_PIN_TO_BE_CHANGED, "PIN to be changed"},
    {CKF_SO_PIN_COUNT_LOW, "PUK count low"},
    {CKF_SO_PIN_FINAL_TRY, "PUK final try"},
    {CKF_SO_PIN_LOCKED, "PUK locked"},
    {CKF_SO_PIN_TO_BE_CHANGED, "PUK to be changed"},
};

// Names the set flags in table order and keeps in named each bit the table knows, set or not, so
// that bits without a row are still reported as a number. With kSlotFlags, 0x9 gives "token
// present, other flags 0x8", and 0 gives "none".
template <std::size_t N> wxString FlagWords(CK_FLAGS flags, const FlagWord (&table)[N])
{
    wxString words;
    CK_FLAGS named = 0;
    for (const FlagWord& entry : table) {
        named |= entry.flag;
        if ((flags & entry.flag) == 0)
            continue;
        if (!words.empty())
            words += ", ";
        words += entry.words;
    }
    // The separator is needed only when a named flag came before; unknown bits alone start the
    // text without a comma.
    if (flags & ~named)
        words += wxString::Format("%sother flags 0x%lX", words.empty() ? "" : ", ",
                                  static_cast<unsigned long>(flags & ~named));
    return words.empty() ? wxString("none") : words;
}

// The minor part is printed as a plain number, without padding: major 2 and minor 40 give "2.40".
wxString VersionText(const CK_VERSION& version)
{
    return wxString::Format("%u.%u", static_cast<unsigned>(version.major),
                            static_cast<unsigned>(version.minor));
}

// PKCS#11 text fields are filled up with blanks and have no terminating zero, so the size must be
// that of the field itself; callers pass sizeof the array, not a string length.
wxString Padded(const CK_UTF8CHAR* field, std::size_t size)
{
    return FromPaddedUtf8(field, size);
}

// A state the PIN operations read the same way; unknown counts are not made up.
wxString SecretState(std::optional<int> tries, bool anyFlag)
{
    // No count at all means blocked, and this is tested first so that it holds whatever anyFlag
    // says.
    if (!tries)
        return "blocked";
    // Without a flag from the token the count in tries is not printed, since the token itself
    // reported nothing that bears it out.
    if (!anyFlag)
        return "not blocked, no low count reported";
    return *tries == 1 ? wxString("last try") : wxString::Format("%d tries left", *tries);
}

wxString TimeText(const ASN1_TIME* time)
{
    // The fields follow std::tm, where years count from 1900 and months from 0: tm_year 125 and
    // tm_mon 0 print as 2025-01.
    std::tm fields{};
    if (!ConvertAsn1Time(time, &fields))
        return "unreadable";
    return wxString::Format("%04d-%02d-%02d %02d:%02d:%02d UTC", fields.tm_year + 1900,
                            fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                            fields.tm_sec);
}

const char* KindText(X509* certificate)
{
    // Asked before the use is looked at, so an authority's certificate is never reported as one of
    // the three holder kinds.
    if (IsCaCertificate(certificate))
        return "issuing authority (CA)";
    // A certificate without a classification becomes -1, which is meant to match no case, and so
    // ends at "other" below the switch.
    switch (ClassifyCertificate(certificate).value_or(static_cast<CertificateKind>(-1))) {
    case CertificateKind::Authentication:
        return "authentication";
    case CertificateKind::Signature:
        return "signature";
    case CertificateKind::Ciphering:
        return "ciphering";
    }
    return "other";
}

// Length in characters from which a number is searched for: 6 is withheld, 5 is not. It applies to
// the whole number and again to the part after its prefix.
constexpr std::size_t kShortestWithheld = 6;

// Gathers the text and the numbers to withhold, and clears neither, so an object is good for a
// single Build.
class ReportWriter
{
public:
    explicit ReportWriter(const DiagnosticsSetting& setting) : m_setting(setting) {}

    wxString Build(Pkcs11Module& appModule)
    {
        Heading("Kelvane diagnostics report");
        Line("Kelvane version", m_setting.version);
        Line("Display language", m_setting.displayLanguage);
        Line("System locale", m_setting.systemLocale);
        Line("Desktop session", m_setting.desktopSession);

        Heading("PKCS#11 module");
        Line("Path", m_setting.modulePath);
        // Stays empty when the application's module is already loaded. It must live in this
        // function until the report is done, because its destructor finalises the library and
        // unloads it, after which the function list can no longer be called.
        Pkcs11Module ownModule;
        Pkcs11Module* module = &appModule;
        if (!appModule.IsLoaded()) {
            if (const std::optional<ModuleLoadFailure> failure =
                    ownModule.Load(m_setting.modulePath)) {
                Line("Loads", "no: " + LoadFailureText(*failure));
                Text("No module: no module information, slot or token to report.");
                return Finish();
            }
            module = &ownModule;
        }
        Line("Loads", "yes");
        ReportModule(*module, module == &ownModule);
        return Finish();
    }

private:
    static wxString LoadFailureText(const ModuleLoadFailure& failure)
    {
        switch (failure.stage) {
        case ModuleLoadFailure::Stage::Library:
            return failure.reason;
        case ModuleLoadFailure::Stage::EntryPoint:
            return "the library has no C_GetFunctionList";
        case ModuleLoadFailure::Stage::FunctionList:
            break;
        }
        // Reached for a failed C_GetFunctionList only. The answer named can be CKR_OK, when the
        // module handed out no list.
        return wxString("C_GetFunctionList failed with ") + GetReturnValueName(failure.rv);
    }

    // A module of the report's own is finalised as it goes.
    void ReportModule(Pkcs11Module& module, bool ownModule)
    {
        // An answer of "already initialised" is as good as CKR_OK for reading, but the library is
        // then in use by others and must not be finalised here. A module of the report's own is
        // left out of the C_Finalize below because its destructor makes that call.
        const CK_RV initialised = module.Initialize();
        if (initialised != CKR_OK && initialised != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
            Failed("C_Initialize", "failed with ", initialised);
            Text("The module could not be initialised: no slot or token to report.");
            return;
        }
        CK_FUNCTION_LIST_PTR functions = module.Functions();
        // A failure in here is written down and not passed back, so the slots are still reported.
        ReportInfo(functions);
        ReportSlots(functions);
        // The card operations initialise the library themselves and log it; they find it as
        // it was.
        if (initialised == CKR_OK && !ownModule)
            functions->C_Finalize(nullptr);
    }

    void ReportInfo(CK_FUNCTION_LIST_PTR functions)
    {
        CK_INFO info{};
        const CK_RV rv = functions->C_GetInfo(&info);
        if (rv != CKR_OK) {
            Failed("C_GetInfo", "failed with ", rv);
            return;
        }
        Line("Cryptoki version", VersionText(info.cryptokiVersion));
        Line("Manufacturer", Padded(info.manufacturerID, sizeof info.manufacturerID));
        Line("Library description",
             Padded(info.libraryDescription, sizeof info.libraryDescription));
        Line("Library version", VersionText(info.libraryVersion));
    }

    void ReportSlots(CK_FUNCTION_LIST_PTR functions)
    {
        Heading("Slots");
        CK_ULONG count = 0;
        // CK_FALSE asks for empty slots too, so readers without a card appear. The first call,
        // without a buffer, only gives the count; the second fills the list.
        CK_RV rv = functions->C_GetSlotList(CK_FALSE, nullptr, &count);
        std::vector<CK_SLOT_ID> slots(count);
        if (rv == CKR_OK && count > 0)
            rv = functions->C_GetSlotList(CK_FALSE, slots.data(), &count);
        if (rv != CKR_OK) {
            Failed("C_GetSlotList", "failed with ", rv);
            return;
        }
        // The second call sets count to what it really wrote, which may be fewer than the first
        // call said if a reader went away in between.
        slots.resize(count);
        if (slots.empty())
            Text("No slot: no card reader is known to the module.");
        bool anyToken = false;
        // ReportSlot stands on the left of the || on purpose: the other way round, the slots after
        // the first token would be skipped.
        for (std::size_t position = 0; position < slots.size(); ++position)
            anyToken = ReportSlot(functions, slots[position], position + 1) || anyToken;
        if (!slots.empty() && !anyToken)
            Text("No card: no slot holds a token.");
    }

    // True when the slot holds a token.
    // Slots are named by their place in the module's list: some modules make a token's slot
    // id out of its serial number.
    bool ReportSlot(CK_FUNCTION_LIST_PTR functions, CK_SLOT_ID slot, std::size_t position)
    {
        Text(wxString::Format("Slot %zu", position));
        CK_SLOT_INFO info{};
        CK_RV rv = functions->C_GetSlotInfo(slot, &info);
        if (rv != CKR_OK) {
            Failed("  C_GetSlotInfo", "failed with ", rv);
            return false;
        }
        Line("  Description", ReaderName(info));
        Line("  Manufacturer", Padded(info.manufacturerID, sizeof info.manufacturerID));
        Line("  Flags", FlagWords(info.flags, kSlotFlags));
        if ((info.flags & CKF_TOKEN_PRESENT) == 0) {
            Text("  No token");
            return false;
        }

        CK_TOKEN_INFO token{};
        rv = functions->C_GetTokenInfo(slot, &token);
        if (rv != CKR_OK) {
            Failed("  C_GetTokenInfo", "failed with ", rv);
            // Still true: the slot's flags said a token is there, so the closing "No card" line
            // would be wrong.
            return true;
        }
        // The token's serial number is the card's: it is left out, and withheld should a
        // label carry it.
        Withhold(Padded(token.serialNumber, sizeof token.serialNumber));
        Line("  Token label", TokenLabel(token));
        Line("  Token manufacturer", Padded(token.manufacturerID, sizeof token.manufacturerID));
        Line("  Token model", Padded(token.model, sizeof token.model));
        Line("  Token flags", FlagWords(token.flags, kTokenFlags));
        Line("  Pinpad", (token.flags & CKF_PROTECTED_AUTHENTICATION_PATH) ? "yes" : "no");
        // The flags handed over as anyFlag are the three that say something about tries. The PUK
        // below is read the same way from the security officer's (SO) flags.
        Line("  PIN", SecretState(UserPinTriesLeft(token.flags),
                                  (token.flags & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY |
                                                  CKF_USER_PIN_LOCKED)) != 0));
        Line("  PUK", SecretState(PukTriesLeft(token.flags),
                                  (token.flags & (CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_FINAL_TRY |
                                                  CKF_SO_PIN_LOCKED)) != 0));
        ReportCertificates(functions, slot);
        return true;
    }

    void ReportCertificates(CK_FUNCTION_LIST_PTR functions, CK_SLOT_ID slot)
    {
        Pkcs11Session session(functions);
        const CK_RV rv = session.Open(slot);
        if (rv != CKR_OK) {
            Failed("  Certificates", "no session: ", rv);
            return;
        }
        const CertificateSearch search = FindCertificateObjects(functions, session.Handle());
        // A search that failed part way still leaves handles, and these are reported below its
        // failure line. "none" is written only when the search ended properly and found nothing.
        if (search.Failed())
            Failed("  Certificates", "search failed: ", search.rv);
        else if (search.handles.empty())
            Line("  Certificates", "none");
        for (CK_OBJECT_HANDLE handle : search.handles) {
            wxMemoryBuffer der;
            if (!ReadCertificateValue(functions, session.Handle(), handle, der)) {
                Text("  Certificate: its value cannot be read");
                continue;
            }
            // Owns the certificate for this turn of the loop; the validity times read from it
            // below are borrowed and must not outlive it.
            const X509Ptr certificate = DecodeCertificate(der.GetData(), der.GetDataLen());
            if (!certificate) {
                Text("  Certificate: not a DER X.509 certificate");
                continue;
            }
            // The subject's serial number is the holder's personal number: it never shows,
            // not even inside another name.
            const wxString personalNumber =
                GetNameEntryText(certificate.get(), NID_serialNumber, false);
            // Where this call stands among the lines does not matter, as the text is searched only
            // when finished. That also removes the number from lines written earlier or for
            // another slot.
            Withhold(personalNumber);
            Line("  Certificate", KindText(certificate.get()));
            Line("    Holder", GetNameEntryText(certificate.get(), NID_commonName, false));
            Line("    Issuer", GetNameEntryText(certificate.get(), NID_commonName, true));
            Line("    Valid from", TimeText(X509_get0_notBefore(certificate.get())));
            Line("    Valid to", TimeText(X509_get0_notAfter(certificate.get())));
        }
    }

    // Numbers too short to stand out of other text are never printed either, but are not
    // searched for: that would cut into versions and dates.
    void Withhold(const wxString& personalNumber)
    {
        // An empty number stops here too, so Finish never searches for an empty text.
        if (personalNumber.length() < kShortestWithheld)
            return;
        // The full number goes in before its bare part. In the other order Finish would replace
        // the part first and leave the prefix standing in the text.
        m_withheld.push_back(personalNumber);
        // The number itself, without the kind and country a certificate puts before it
        // ("PNOLV-"), may stand in a name too.
        const int dash = personalNumber.Find('-');
        // The dash must be found before it is used: wxNOT_FOUND is -1, which would make the part
        // start at 0 and repeat the whole number. "PNOLV-123456" has its dash at 5, leaving 12 - 6
        // = 6 characters, just enough to add "123456".
        if (personalNumber.StartsWith("PNO") && dash != wxNOT_FOUND &&
            personalNumber.length() - static_cast<std::size_t>(dash + 1) >= kShortestWithheld)
            m_withheld.push_back(personalNumber.Mid(dash + 1));
    }

    // The one place where withheld numbers leave the text, so Build must return through it and
    // never hand out m_text directly.
    wxString Finish()
    {
        for (const wxString& secret : m_withheld)
            m_text.Replace(secret, "[withheld]");
        return m_text;
    }

    void Heading(const wxString& title)
    {
        // The blank line separates sections, so the first heading goes without it.
        if (!m_text.empty())
            m_text += '\n';
        m_text += title + '\n' + wxString('=', title.length()) + '\n';
    }
    void Line(const wxString& name, const wxString& value) { m_text += name + ": " + value + '\n'; }
    void Text(const wxString& text) { m_text += text + '\n'; }
    // A call that failed, and under it, at the same indent, what to do when its answer means
    // the card or the card stack went away while the report was made: the answer's name alone
    // tells whoever reads the report nothing to do.
    void Failed(const wxString& name, const wxString& how, CK_RV rv)
    {
        // The answer's name is joined straight on, so how must end in its own blank. The hint's
        // indent is the count of blanks before name: 2 for "  C_GetSlotInfo", 0 for "C_GetInfo".
        Line(name, how + GetReturnValueName(rv));
        if (CardMayHaveGone(rv))
            Text(wxString(' ', name.find_first_not_of(' ')) +
                 "The card or the card stack went away: put the card in the reader and make the "
                 "report again.");
    }

    // Only a reference: the setting must outlive the writer.
    const DiagnosticsSetting& m_setting;
    // Holds the numbers in clear until Finish has run.
    wxString m_text;
    std::vector<wxString> m_withheld;
};

} // namespace

wxString BuildDiagnosticsReport(const DiagnosticsSetting& setting, Pkcs11Module& module)
{
    // The writer lives for this one expression, well within the life of the caller's setting.
    return ReportWriter(setting).Build(module);
}
