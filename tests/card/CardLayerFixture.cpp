/*
 * Gives each card test a freshly initialised simulated module and turns what the test caused into
 * strings it can compare. SetUp resets the simulator before it initialises the module, LoadState
 * then puts readers and cards in place, and Calls reads back from the journal what the module was
 * asked.
 */
#include "CardLayerFixture.h"

namespace {

const char* KindName(CertificateKind kind)
{
    switch (kind) {
    case CertificateKind::Signature:
        return "signature";
    case CertificateKind::Ciphering:
        return "ciphering";
    case CertificateKind::Authentication:
        break;
    }
    return "authentication";
}

} // namespace

void RecordedReport::ShowHolderCertificate(const CertificateRecord& record)
{
    told.push_back(std::string("certificate: ") + KindName(record.kind) + " of " +
                   record.lastName.utf8_string());
}

void CardLayerTest::SetUp()
{
    sim_reset();
    ASSERT_EQ(C_GetFunctionList(&m_module), static_cast<CK_RV>(CKR_OK));
    ASSERT_EQ(m_module->C_Initialize(nullptr), static_cast<CK_RV>(CKR_OK));
}

void CardLayerTest::TearDown()
{
    m_module->C_Finalize(nullptr);
    sim_reset();
}

void CardLayerTest::LoadState(const std::string& text)
{
    ASSERT_EQ(sim_load_state_text(text.c_str()), 0) << sim_last_error();
    // Cleared last, so that Calls leaves out whatever the setup and loading put there.
    sim_journal_clear();
}

std::vector<std::string> CardLayerTest::Calls()
{
    std::vector<std::string> calls;
    for (size_t index = 0; index < sim_journal_size(); ++index) {
        SimCallRecord record{};
        if (sim_journal_get(index, &record) == 0)
            calls.emplace_back(record.function);
    }
    return calls;
}
