// Searching a token's objects and reading their attributes.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

// Searches and attribute reads run against the simulated token in slot 1, through one read-only
// session that each test gets fresh. Most tests first obtain an object handle, from a certificate
// search or from a sim_add_ call that plants an object, and then pass it to C_GetAttributeValue.
// The expected counts rest on the default card: three certificates in slot 1 and one in slot 2. An
// object added by a test raises the count for slot 1, so cases that list everything have to
// include it.
class ObjectsTest : public SimModuleTest
{
protected:
    void SetUp() override
    {
        SimModuleTest::SetUp();
        m_session = OpenSession(1, false);
    }

    CK_SESSION_HANDLE m_session = 0;
};

TEST_F(ObjectsTest, CertificatesComeOneAtATimeThenACountOfZero)
{
    std::vector<std::string> labels;
    for (CK_OBJECT_HANDLE object : FindCertificates(m_session)) {
        labels.push_back(Label(m_session, object));
    }
    // Comparing whole vectors checks the order of the results as well as their labels.
    EXPECT_EQ(labels, (std::vector<std::string>{"Authentication certificate",
                                                "Ciphering certificate", "CA certificate"}));

    // Slot 2 is a separate token with its own objects, so the signature certificate shows up here
    // and not in the search above.
    const CK_SESSION_HANDLE signature = OpenSession(2, false);
    const auto found = FindCertificates(signature);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Label(signature, found[0]), "Signature certificate");
}

TEST_F(ObjectsTest, FindObjectsHandsOutAtMostTheNumberAskedFor)
{
    // A null template with a count of 0 matches every visible object. With three certificates and
    // two handles asked for at a time, the calls below return 2, then 1, then 0.
    ASSERT_EQ(m_p11->C_FindObjectsInit(m_session, nullptr, 0), CKR_OK);
    CK_OBJECT_HANDLE objects[4] = {};
    CK_ULONG count = 0;
    ASSERT_EQ(m_p11->C_FindObjects(m_session, objects, 2, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(m_p11->C_FindObjects(m_session, objects + 2, 2, &count), CKR_OK);
    EXPECT_EQ(count, 1u);
    // An exhausted search still answers CKR_OK. The count of 0 is the only sign of the end, so a
    // caller's loop has to test the count and not the return code.
    ASSERT_EQ(m_p11->C_FindObjects(m_session, objects, 2, &count), CKR_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ObjectsTest, PatternsMatchEveryAttributeByItsExactBytes)
{
    // The added data object makes four objects in all, which is the count expected without a
    // pattern. It also gives the CKO_DATA case its single match.
    ASSERT_EQ(
        sim_add_object(1, "[object]\nclass = data\nlabel = Notes\nvalue = hex:0102\n", nullptr), 0)
        << sim_last_error();
    // CK_ATTRIBUTE holds only a pointer to its value, and a non-const one. These variables are
    // therefore modifiable locals that must outlive the cases table.
    CK_OBJECT_CLASS certificate = CKO_CERTIFICATE;
    CK_OBJECT_CLASS data = CKO_DATA;
    CK_BBOOL onToken = CK_TRUE;
    CK_BBOOL inSession = CK_FALSE;
    // The array has 22 bytes with its terminating null, but labels are stored without one. The
    // pattern passes sizeof label - 1, which is 21; with 22 the exact match would fail.
    char label[] = "Ciphering certificate";
    unsigned char id[] = {0x01};
    struct Case
    {
        const char* name;
        std::vector<CK_ATTRIBUTE> pattern;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"no pattern", {}, 4},
        {"certificates on the token",
         {{CKA_CLASS, &certificate, sizeof certificate}, {CKA_TOKEN, &onToken, 1}},
         3},
        {"data objects", {{CKA_CLASS, &data, sizeof data}}, 1},
        {"session objects", {{CKA_TOKEN, &inSession, 1}}, 0},
        {"by label", {{CKA_LABEL, label, sizeof label - 1}}, 1},
        {"by id", {{CKA_ID, id, sizeof id}}, 1},
        {"an attribute no object has", {{CKA_MODULUS, id, sizeof id}}, 0},
        // A class of 4 bytes is not a CK_OBJECT_CLASS on this platform.
        {"class of the wrong length", {{CKA_CLASS, &certificate, 4}}, 0},
    };
    for (const Case& test : cases) {
        // All cases share one session, so each search has to be finished before the next begins,
        // or C_FindObjectsInit would answer CKR_OPERATION_ACTIVE.
        EXPECT_EQ(FindAll(m_session, test.pattern).size(), test.expected) << test.name;
    }
}

TEST_F(ObjectsTest, SearchMustBeStartedOnceAndFinished)
{
    CK_OBJECT_HANDLE object = 0;
    CK_ULONG count = 0;
    EXPECT_EQ(m_p11->C_FindObjects(m_session, &object, 1, &count), CKR_OPERATION_NOT_INITIALIZED);
    EXPECT_EQ(m_p11->C_FindObjectsFinal(m_session), CKR_OPERATION_NOT_INITIALIZED);
    ASSERT_EQ(m_p11->C_FindObjectsInit(m_session, nullptr, 0), CKR_OK);
    EXPECT_EQ(m_p11->C_FindObjectsInit(m_session, nullptr, 0), CKR_OPERATION_ACTIVE);
    // Refused calls leave the running search alone: after the second Init and both bad-argument
    // calls, C_FindObjectsFinal still finds a search to end.
    EXPECT_EQ(m_p11->C_FindObjects(m_session, nullptr, 1, &count), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(m_p11->C_FindObjects(m_session, &object, 1, nullptr), CKR_ARGUMENTS_BAD);
    ASSERT_EQ(m_p11->C_FindObjectsFinal(m_session), CKR_OK);
    EXPECT_EQ(m_p11->C_FindObjects(m_session, &object, 1, &count), CKR_OPERATION_NOT_INITIALIZED);
    // A null template is acceptable only with a count of 0; a count of 1 promises an attribute
    // that is not there.
    EXPECT_EQ(m_p11->C_FindObjectsInit(m_session, nullptr, 1), CKR_ARGUMENTS_BAD);
}

TEST_F(ObjectsTest, ValueLengthFirstThenTheBytesAsStored)
{
    std::vector<unsigned char> der(3000);
    for (std::size_t index = 0; index < der.size(); ++index) {
        // The cast keeps the low byte, so index 37 gives 259 - 256 = 3. These bytes are no real
        // certificate, so the test also shows that the value is stored and returned without being
        // parsed.
        der[index] = static_cast<unsigned char>(index * 7);
    }
    const unsigned char id[] = {0x42};
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(sim_add_certificate(1, "Big", id, 1, der.data(), der.size(), &object), 0);

    // A null pValue asks for the length only, which the call writes to ulValueLen.
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    ASSERT_EQ(m_p11->C_GetAttributeValue(m_session, object, &value, 1), CKR_OK);
    EXPECT_EQ(value.ulValueLen, 3000u);
    std::vector<unsigned char> read(value.ulValueLen);
    // ulValueLen still holds 3000 from the first call and now states the size of the buffer.
    value.pValue = read.data();
    ASSERT_EQ(m_p11->C_GetAttributeValue(m_session, object, &value, 1), CKR_OK);
    EXPECT_EQ(read, der);
}

TEST_F(ObjectsTest, TooSmallBufferAndUnknownTypeAreUnavailableWhileTheRestIsFilled)
{
    const CK_OBJECT_HANDLE object = FindCertificates(m_session).front();
    const std::size_t derLength = Attribute(m_session, object, CKA_VALUE).size();
    // One byte less than the value needs is the largest buffer that must still be refused.
    std::vector<unsigned char> small(derLength - 1);
    CK_OBJECT_CLASS objectClass = 0;
    unsigned char modulus[8];
    std::vector<CK_ATTRIBUTE> attributes = {
        {CKA_VALUE, small.data(), small.size()},
        {CKA_CLASS, &objectClass, sizeof objectClass},
        {CKA_MODULUS, modulus, sizeof modulus},
    };
    const CK_RV rv =
        m_p11->C_GetAttributeValue(m_session, object, attributes.data(), attributes.size());
    // Two attributes fail for different reasons and one return code has to stand for both, so
    // either code is accepted. The single-attribute calls below pin down the code for each reason.
    EXPECT_TRUE(rv == CKR_BUFFER_TOO_SMALL || rv == CKR_ATTRIBUTE_TYPE_INVALID) << rv;
    EXPECT_EQ(attributes[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(attributes[1].ulValueLen, sizeof objectClass);
    EXPECT_EQ(objectClass, CKO_CERTIFICATE);
    EXPECT_EQ(attributes[2].ulValueLen, CK_UNAVAILABLE_INFORMATION);

    // A new attribute is needed because the failed call replaced the length in attributes[0] with
    // CK_UNAVAILABLE_INFORMATION.
    CK_ATTRIBUTE tooSmall{CKA_VALUE, small.data(), small.size()};
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, object, &tooSmall, 1), CKR_BUFFER_TOO_SMALL);
    CK_ATTRIBUTE unknown{CKA_MODULUS, nullptr, 0};
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, object, &unknown, 1),
              CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(unknown.ulValueLen, CK_UNAVAILABLE_INFORMATION);
}

TEST_F(ObjectsTest, ASensitiveValueGivesNeitherItsLengthNorItsBytes)
{
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(sim_add_object(1,
                             "[object]\nclass = certificate\nlabel = Kept\nvalue = hex:3003\n"
                             "sensitive = value\n",
                             &object),
              0)
        << sim_last_error();

    unsigned char buffer[16] = {};
    CK_OBJECT_CLASS objectClass = 0;
    // The first round asks for the length and the second for the bytes. Both must be refused,
    // since the length alone already tells something about the value.
    for (void* value : {static_cast<void*>(nullptr), static_cast<void*>(buffer)}) {
        // The array is rebuilt in each round because the call overwrites the lengths it was given.
        CK_ATTRIBUTE attributes[] = {{CKA_VALUE, value, value ? sizeof buffer : 0},
                                     {CKA_CLASS, &objectClass, sizeof objectClass}};
        EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, object, attributes, 2),
                  CKR_ATTRIBUTE_SENSITIVE);
        EXPECT_EQ(attributes[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
        EXPECT_EQ(attributes[1].ulValueLen, sizeof objectClass);
    }
    // The stored value begins with 0x30, so a zero here shows that its first byte was not copied
    // before the refusal.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(objectClass, CKO_CERTIFICATE);
    EXPECT_NE(sim_add_object(1, "[object]\nsensitive = secret\n", nullptr), 0);
}

TEST_F(ObjectsTest, CertificateObjectsDescribeThemselves)
{
    const CK_OBJECT_HANDLE object = FindCertificates(m_session).front();
    CK_OBJECT_CLASS objectClass = 0;
    CK_CERTIFICATE_TYPE type = 0;
    // The two flags start out opposite to the expected answers, so a call that left them untouched
    // would fail the test.
    CK_BBOOL onToken = CK_FALSE;
    CK_BBOOL isPrivate = CK_TRUE;
    unsigned char id[4] = {};
    CK_ATTRIBUTE attributes[] = {
        {CKA_CLASS, &objectClass, sizeof objectClass},
        {CKA_CERTIFICATE_TYPE, &type, sizeof type},
        {CKA_TOKEN, &onToken, sizeof onToken},
        {CKA_PRIVATE, &isPrivate, sizeof isPrivate},
        {CKA_ID, id, sizeof id},
    };
    ASSERT_EQ(m_p11->C_GetAttributeValue(m_session, object, attributes, 5), CKR_OK);
    EXPECT_EQ(objectClass, CKO_CERTIFICATE);
    EXPECT_EQ(type, CKC_X_509);
    EXPECT_EQ(onToken, CK_TRUE);
    EXPECT_EQ(isPrivate, CK_FALSE);
    // The length shrinks from the 4 bytes offered to the 1 byte written.
    EXPECT_EQ(attributes[4].ulValueLen, 1u);
    EXPECT_EQ(id[0], 0x01);
}

TEST_F(ObjectsTest, HandlesOfAnotherTokenOrNoObjectAreInvalid)
{
    const CK_SESSION_HANDLE signature = OpenSession(2, false);
    const CK_OBJECT_HANDLE signatureCertificate = FindCertificates(signature).front();
    CK_ATTRIBUTE label{CKA_LABEL, nullptr, 0};
    // The handle is valid in slot 2, but a session reaches only the objects of its own token.
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, signatureCertificate, &label, 1),
              CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, 0, &label, 1), CKR_OBJECT_HANDLE_INVALID);
    // This handle is invalid here too, so the result shows that the null template is checked
    // before the handle.
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, signatureCertificate, nullptr, 1),
              CKR_ARGUMENTS_BAD);
}

TEST_F(ObjectsTest, PrivateObjectsAppearOnlyAfterTheHolderLogsIn)
{
    CK_OBJECT_HANDLE secret = 0;
    ASSERT_EQ(
        sim_add_object(1, "[object]\nclass = data\nprivate = yes\nvalue = text:secret\n", &secret),
        0)
        << sim_last_error();
    CK_OBJECT_CLASS data = CKO_DATA;
    const std::vector<CK_ATTRIBUTE> dataObjects = {{CKA_CLASS, &data, sizeof data}};
    EXPECT_TRUE(FindAll(m_session, dataObjects).empty());
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    // Knowing the handle does not help before login: the hidden object is answered like one that
    // does not exist, not with a login error.
    EXPECT_EQ(m_p11->C_GetAttributeValue(m_session, secret, &value, 1), CKR_OBJECT_HANDLE_INVALID);

    ASSERT_EQ(Login(m_session, CKU_USER, "1234"), CKR_OK);
    // Comparing with the handle from sim_add_object shows that login reveals that same object and
    // no other data object.
    EXPECT_EQ(FindAll(m_session, dataObjects), std::vector<CK_OBJECT_HANDLE>{secret});
    EXPECT_EQ(Attribute(m_session, secret, CKA_VALUE), Bytes("secret"));
}

} // namespace
} // namespace simtest
