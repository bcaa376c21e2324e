#pragma once

// The card layer against the simulated middleware, without a window or a display: the
// module's function list, a state loaded per test, and what card reading reported.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <p11-kit/pkcs11.h>

#include "SimControl.h"
#include "card/CardReadingReport.h"

// Everything card reading told, in order: "error: …", "warning: …", "certificate: <kind>".
class RecordedReport : public CardReadingReport
{
public:
    void ReportError(const wxString& message) override
    {
        told.push_back("error: " + message.utf8_string());
    }
    void ReportWarning(const wxString& message) override
    {
        told.push_back("warning: " + message.utf8_string());
    }
    void ShowHolderCertificate(const CertificateRecord& record) override;

    std::vector<std::string> told;
};

class CardLayerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void LoadState(const std::string& text);
    // The functions the module received since the journal was last cleared.
    static std::vector<std::string> Calls();

    CK_FUNCTION_LIST_PTR m_module = nullptr;
};
