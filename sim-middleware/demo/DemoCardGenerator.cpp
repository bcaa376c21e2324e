// Personalises the demonstration card at build time: makes its certificates and writes the
// whole demonstration state, as a C++ string literal, to the file named on the command line.
// The simulated middleware compiles that file in and starts from it when no state file is
// given.
#include "sim-middleware/personalisation/CertificateFactory.h"
#include "sim-middleware/personalisation/DemoHolder.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using personalisation::CertificateRequest;
using personalisation::DemoAuthorityRequest;
using personalisation::DemoHolderRequest;
using personalisation::Purpose;

// One certificate to place on a token. The id holds bare hexadecimal digits, since AppendObjects
// writes the "hex:" prefix itself.
struct DemoObject
{
    const char* label;
    const char* id;
    CertificateRequest wanted;
};

// Appends one [object] section per entry, in order. On failure the sections already added stay in
// state, so the caller has to discard it.
bool AppendObjects(std::string& state, const std::vector<DemoObject>& objects)
{
    for (const DemoObject& object : objects) {
        const std::vector<unsigned char> der = personalisation::MakeCertificate(object.wanted);
        if (der.empty()) {
            std::cerr << "The certificate factory could not make \"" << object.label << "\"\n";
            return false;
        }
        state += "\n[object]\nclass = certificate\nlabel = ";
        state += object.label;
        state += "\nid = hex:";
        state += object.id;
        state += "\nvalue = base64:" + personalisation::Base64Text(der) + "\n";
    }
    return true;
}

// PINs 1234 (PIN1), 123456 (PIN2) and PUK 12345678, three tries each.
bool ComposeState(std::string& state)
{
    // Assigning here drops any earlier content; everything after it appends. Order carries meaning
    // in this text: objects are written straight after the [token] section they are meant for.
    state = "# The demonstration card of the simulated middleware.\n"
            "[reader]\n"
            "name = Kestrava Duo Reader 00 00\n"
            "pinpad = no\n"
            "\n[card]\n"
            "manufacturer = Orvanta\n"
            "model = eID v2\n"
            "serial = 5A0C7E3B91D24F68\n"
            "puk = 12345678\n"
            "\n[token]\n"
            "label = Smilškalne (Authentication PIN)\n"
            "pin = 1234\n";
    if (!AppendObjects(
            state, {{"Authentication certificate", "01", DemoHolderRequest(Purpose::SslClient)},
                    {"Ciphering certificate", "02", DemoHolderRequest(Purpose::SmimeEncryption)},
                    {"CA certificate", "10", DemoAuthorityRequest()}})) {
        return false;
    }
    // Starts the second token, so the signature certificate appended next follows this section and
    // not the authentication one.
    state += "\n[token]\n"
             "label = Smilškalne (Signature PIN)\n"
             "pin = 123456\n"
             "pin_min_length = 6\n";
    return AppendObjects(
        state, {{"Signature certificate", "03", DemoHolderRequest(Purpose::SmimeSigning)}});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output file>\n";
        return 2;
    }
    // The state is composed before the output is opened, so a failed certificate leaves an
    // existing output file untouched.
    std::string state;
    if (!ComposeState(state)) {
        return 1;
    }
    // Binary mode writes the line breaks as plain LF on every platform.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    // The raw string delimiter lets the state contain quotes, parentheses and line breaks
    // unescaped; only the sequence )kelvane-demo" would end the literal early.
    out << "// Written by the demonstration card generator; edits are lost at the next build.\n"
        << "R\"kelvane-demo(" << state << ")kelvane-demo\"\n";
    // Closing flushes the buffer, so the check that follows also catches errors that surface only
    // at the final write.
    out.close();
    if (!out) {
        std::cerr << "Cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
