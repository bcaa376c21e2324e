// Names and labels as PKCS#11 fields carry them: padded, sometimes with NULs, sometimes not
// valid UTF-8, sometimes cut in the middle of a character.

#include <cstring>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "card/Pkcs11Text.h"

namespace {

// A 64-byte slot description holding the bytes, padded with the given byte.
CK_SLOT_INFO SlotDescribedAs(const std::string& bytes, char padding = ' ')
{
    CK_SLOT_INFO info{};
    std::memset(info.slotDescription, padding, sizeof info.slotDescription);
    // Longer input is cut at the size of the field. No NUL is added, because PKCS#11 text fields
    // are not terminated.
    std::memcpy(info.slotDescription, bytes.data(),
                std::min(bytes.size(), sizeof info.slotDescription));
    return info;
}

// The code points of a text, so a failure shows exactly which character differs.
std::vector<unsigned> CodePoints(const wxString& text)
{
    std::vector<unsigned> points;
    for (wxUniChar c : text)
        points.push_back(c.GetValue());
    return points;
}

// The bytes are a std::string so that a NUL can be part of them; such a case must give its length,
// as a plain literal would end at the NUL.
struct DecodeCase
{
    const char* name;
    std::string bytes;
    std::vector<unsigned> expected;
};

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the raw bytes of the structure.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class LenientUtf8Test : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(LenientUtf8Test, DecodesEachBadByteAsOneReplacementCharacter)
{
    EXPECT_EQ(CodePoints(DecodeUtf8Leniently(GetParam().bytes)), GetParam().expected);
}

// U+FFFD, the replacement character, expected wherever a byte or a control character cannot be
// shown.
constexpr unsigned R = 0xFFFD;

// A valid sequence gives one code point: C4 81 is 4 * 64 + 1 = 0x101. In a bad one every byte
// counts for itself, so E2 82 before an x gives two replacements, not one. C0 AF would be a slash
// in too many bytes, ED A0 80 the surrogate D800 and F4 90 80 80 the value 0x110000, all of them
// forbidden in UTF-8. The literal before "a" is split because a is a hex digit and would be read
// as part of \xBF.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LenientUtf8Test,
    ::testing::Values(DecodeCase{"ASCII", "Ab 1", {'A', 'b', ' ', '1'}},
                      DecodeCase{"Latvian letters", "\xC4\x81\xC5\xA1", {0x101, 0x161}},
                      DecodeCase{"three and four byte characters",
                                 "\xE2\x82\xAC\xF0\x9F\x92\xB3",
                                 {0x20AC, 0x1F4B3}},
                      DecodeCase{"Latin-1 byte", "Caf\xE9!", {'C', 'a', 'f', R, '!'}},
                      DecodeCase{"lone continuation bytes",
                                 "\x80\xBF"
                                 "a",
                                 {R, R, 'a'}},
                      DecodeCase{"character cut at the end", "ab\xC4", {'a', 'b', R}},
                      DecodeCase{"three-byte character cut short",
                                 "\xE2\x82"
                                 "x",
                                 {R, R, 'x'}},
                      DecodeCase{"overlong slash", "\xC0\xAF", {R, R}},
                      DecodeCase{"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
                      DecodeCase{"surrogate", "\xED\xA0\x80", {R, R, R}},
                      DecodeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
                      DecodeCase{"invalid lead bytes", "\xF5\xFF", {R, R}},
                      DecodeCase{"embedded NUL", std::string("a\0b", 3), {'a', 0, 'b'}}));

// Only the end is trimmed: the blanks inside "00 00" stay. The third case mixes blanks and NULs,
// so stripping first one kind and then the other, once each, would not be enough. A field of
// nothing but padding gives an empty name.
TEST(ReaderNameTest, BlankAndNulPaddingAreBothTakenOff)
{
    EXPECT_EQ(ReaderName(SlotDescribedAs("Kestrava Duo Reader 00 00")),
              "Kestrava Duo Reader 00 00");
    EXPECT_EQ(ReaderName(SlotDescribedAs("Kestrava Duo Reader 00 00", '\0')),
              "Kestrava Duo Reader 00 00");
    EXPECT_EQ(ReaderName(SlotDescribedAs(std::string("Reader \0 \0", 10), '\0')), "Reader");
    EXPECT_EQ(ReaderName(SlotDescribedAs("")), "");
    EXPECT_EQ(ReaderName(SlotDescribedAs("", '\0')), "");
}

TEST(ReaderNameTest, ANameCutInsideACharacterKeepsEverythingBeforeIt)
{
    // 63 ASCII bytes, then the first byte of a two-byte letter: the field is full.
    const std::string cut = std::string(63, 'x') + "\xC4";
    const wxString name = ReaderName(SlotDescribedAs(cut));

    // 63 letters and one replacement character: the incomplete last byte is neither dropped nor
    // allowed to spoil the rest.
    EXPECT_EQ(name.length(), 64u);
    EXPECT_EQ(name.Left(63), wxString(63, 'x'));
    EXPECT_EQ(name.Last().GetValue(), R);
}

// The byte E9 becomes the same replacement character in both names, so they differ only in the
// readable "00" and "01". Giving up on the whole name would make the two readers look alike.
TEST(ReaderNameTest, ReadersWithUndecodableNamesKeepDifferentNames)
{
    const wxString first = ReaderName(SlotDescribedAs("Lesert \xE9 00 00"));
    const wxString second = ReaderName(SlotDescribedAs("Lesert \xE9 01 00"));

    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The same bytes give the same name each time, so a stored preferred reader matches.
    EXPECT_EQ(first, ReaderName(SlotDescribedAs("Lesert \xE9 00 00")));
}

TEST(ReaderNameTest, ControlCharactersBecomeReplacementCharacters)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<unsigned> expected;
    };
    // Replacement comes after decoding, so C2 85, one valid character in two bytes, gives one
    // replacement. Of an escape sequence only the escape byte is replaced and the rest stays as
    // text. A NUL between letters is replaced, unlike the trailing ones, which count as padding.
    const Case cases[] = {
        {"line break", "A\nB", {'A', R, 'B'}},
        {"carriage return and tab", "A\r\tB", {'A', R, R, 'B'}},
        {"escape sequence", "\x1B[2JX", {R, '[', '2', 'J', 'X'}},
        {"NUL inside the name", std::string("A\0B", 3), {'A', R, 'B'}},
        {"DEL", "A\x7F", {'A', R}},
        {"C1 control as UTF-8", "A\xC2\x85", {'A', R}},
        // U+00A0 comes right after the C1 block and is an ordinary character.
        {"NO-BREAK SPACE stays", "A\xC2\xA0", {'A', 0xA0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CodePoints(ReaderName(SlotDescribedAs(test.bytes))), test.expected);
        // The same name in a NUL-padded field must give the same result, also for the name that
        // has a NUL inside.
        EXPECT_EQ(CodePoints(ReaderName(SlotDescribedAs(test.bytes, '\0'))), test.expected);
    }
}

TEST(ReaderNameTest, SixtyFourBytesWithoutPaddingAreTheWholeName)
{
    // Exactly 64 bytes, leaving no padding or NUL to mark the end, so the length has to come from
    // the field's size.
    const std::string full = std::string(32, 'K') + std::string(32, 'z');
    EXPECT_EQ(ReaderName(SlotDescribedAs(full)), wxString(full));
}

TEST(TokenLabelTest, ALineBreakInALabelCannotHideOrFakeTheSignatureSuffix)
{
    CK_TOKEN_INFO info{};
    // The label has 22 bytes in a field of 32. The blanks behind it must be trimmed, or the text
    // would not end with the suffix.
    std::memset(info.label, ' ', sizeof info.label);
    const std::string label = "Holder\n(Signature PIN)";
    std::memcpy(info.label, label.data(), label.size());

    // The suffix is still found; the break before it is no longer a break.
    const wxString text = TokenLabel(info);
    EXPECT_TRUE(text.EndsWith("(Signature PIN)"));
    EXPECT_EQ(text.Find('\n'), wxNOT_FOUND);
}

TEST(TokenLabelTest, AnUndecodableLabelKeepsItsSignatureSuffix)
{
    CK_TOKEN_INFO info{};
    std::memset(info.label, ' ', sizeof info.label);
    // F6 can never occur in valid UTF-8. Only that byte may be lost, since the suffix after it
    // must still be found.
    const std::string label = "K\xF6nig (Signature PIN)";
    std::memcpy(info.label, label.data(), label.size());

    EXPECT_TRUE(TokenLabel(info).EndsWith("(Signature PIN)"));
}

} // namespace
