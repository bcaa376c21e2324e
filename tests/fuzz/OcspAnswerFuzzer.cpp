// Bytes as an OCSP responder's answer, through everything the status check does with one: the
// decoding, the nonce, the signer's search and signature, the delegation, the certificate's
// status and the times. The first byte picks which of the test CA's certificates was asked
// about (good, revoked, unknown), so that answers for each reach the status; the seeds are the
// answers of `openssl ocsp` for them, signed by the CA, its delegate, a certificate it did not
// delegate and a stranger under its name, without a nonce, at kSeedMoment.
#include "status/OcspAnswer.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/InputLengthLimit.h"

namespace {

// When the seeds were made: their answers are fresh then, and the fuzzer judges at that moment
// so that they reach the status rather than stopping at their age.
constexpr std::time_t kSeedMoment = 1799031707;

X509Ptr Load(const std::string& name)
{
    std::ifstream in(std::string(KELVANE_FUZZ_OCSP_PARTIES) + "/" + name, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    const unsigned char* cursor = bytes.data();
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size())));
}

struct Parties
{
    X509Ptr issuer = Load("ca.der");
    X509Ptr asked[3] = {Load("good.der"), Load("revoked.der"), Load("unknown.der")};
    OcspQuestion questions[3] = {MakeOcspQuestion(asked[0].get(), issuer.get()),
                                 MakeOcspQuestion(asked[1].get(), issuer.get()),
                                 MakeOcspQuestion(asked[2].get(), issuer.get())};
};

const Parties& TheParties()
{
    static const Parties parties;
    return parties;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    LimitInputLength(argc, argv, kMaxOcspAnswerBytes + 1);
    if (!TheParties().issuer || !TheParties().questions[2].request)
        __builtin_trap(); // the parties' files are missing: every run would be wasted
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Parties& parties = TheParties();
    const OcspQuestion& question = parties.questions[data[0] % 3];
    JudgeOcspAnswer(data + 1, size - 1, question, parties.issuer.get(), kSeedMoment);
    ERR_clear_error();
    return 0;
}
