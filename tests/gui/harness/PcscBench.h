#pragma once

// The PC/SC bench of tests/pcsc/ under an in-process test: a bench of the test's own, brought
// up in a folder of its own before the test and taken down after it, its client environment
// (pcscd's socket, OpenSC's configuration) in the process's environment, and Kelvane's module
// path on OpenSC's module. The bench is driven through its own command line (stack.sh), and
// what the card holds is read from the card itself.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KelvaneAppTest.h"
#include "ScopedEnvironment.h"

// Runs the bench's command line on the bench in the folder; its standard output, or nullopt
// when it failed (what it said goes to the test's output as a failure).
std::optional<std::string> Bench(const std::string& folder, const std::string& arguments);

// The lines "key=value" of a text, by key.
std::map<std::string, std::string> KeyValues(const std::string& text);

class PcscBenchTest : public KelvaneAppTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A verb of this test's bench, as Bench() runs it.
    std::optional<std::string> RunBench(const std::string& arguments) const
    {
        return Bench(m_bench, arguments);
    }

    // What the card itself says of its PINs (pin1_value, pin1_tries, puk_tries, ...); empty
    // when the bench could not tell.
    std::map<std::string, std::string> CardState() const;

    const std::string& BenchFolder() const { return m_bench; }
    std::string BenchFile(const std::string& name) const { return m_bench + "/" + name; }

    // Sets an environment variable until the bench goes down (a module's settings that must
    // be there before Kelvane opens it).
    void SetEnvironment(const std::string& name, const std::string& value);

private:
    std::string m_bench;
    bool m_benchUp = false;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
};
