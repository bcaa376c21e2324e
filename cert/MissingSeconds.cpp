#include "cert/MissingSeconds.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::string_view Seconds = "00";

// The DER tags on the way from the certificate to its validity times.
constexpr unsigned char SequenceTag = 0x30;
constexpr unsigned char VersionTag = 0xa0; // [0] EXPLICIT, left out for version 1
constexpr unsigned char IntegerTag = 0x02;
constexpr unsigned char UtcTimeTag = 0x17;
constexpr unsigned char GeneralizedTimeTag = 0x18;

using Bytes = std::span<const unsigned char>;

// One DER element at the front of some bytes: its tag, and where its content lies.
struct Element
{
    unsigned char tag;
    Bytes content;
    // The element whole, header and content.
    Bytes whole;
};

// The element the bytes begin with; nullopt unless its header is one of a single-byte tag
// and a definite length and its content fits within the bytes.
std::optional<Element> ReadElement(Bytes bytes)
{
    if (bytes.size() < 2 || (bytes[0] & 0x1f) == 0x1f) {
        return std::nullopt;
    }
    std::size_t header = 2;
    std::size_t length = bytes[1];
    if (length >= 0x80) {
        const std::size_t lengthBytes = length & 0x7f;
        // Four length bytes reach 4 GiB, far more than any certificate.
        if (lengthBytes == 0 || lengthBytes > 4 || bytes.size() < header + lengthBytes) {
            return std::nullopt;
        }
        length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            length = length << 8 | bytes[header + i];
        }
        header += lengthBytes;
    }
    if (length > bytes.size() - header) {
        return std::nullopt;
    }
    return Element{bytes[0], bytes.subspan(header, length), bytes.first(header + length)};
}

// The element at the front of bytes if it has the tag, and the bytes after it.
std::optional<Element> Take(Bytes& bytes, unsigned char tag)
{
    const std::optional<Element> element = ReadElement(bytes);
    if (!element || element->tag != tag) {
        return std::nullopt;
    }
    bytes = bytes.subspan(element->whole.size());
    return element;
}

// A header in DER's shortest form: the tag and the content's length.
void AppendHeader(std::vector<unsigned char>& out, unsigned char tag, std::size_t length)
{
    out.push_back(tag);
    if (length < 0x80) {
        out.push_back(static_cast<unsigned char>(length));
        return;
    }
    unsigned char bytes[sizeof length];
    std::size_t count = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) {
        bytes[count++] = static_cast<unsigned char>(rest & 0xff);
    }
    out.push_back(static_cast<unsigned char>(0x80 | count));
    while (count != 0) {
        out.push_back(bytes[--count]);
    }
}

void Append(std::vector<unsigned char>& out, Bytes bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<unsigned char> Wrapped(unsigned char tag, const std::vector<unsigned char>& content)
{
    std::vector<unsigned char> out;
    out.reserve(content.size() + 6);
    AppendHeader(out, tag, content.size());
    Append(out, content);
    return out;
}

// A validity time with its seconds written in where they are missing; appended to out as an
// element of its own. False when the time is not one.
bool AppendTime(std::vector<unsigned char>& out, const Element& time, bool* completed)
{
    int type = 0;
    if (time.tag == UtcTimeTag) {
        type = V_ASN1_UTCTIME;
    } else if (time.tag == GeneralizedTimeTag) {
        type = V_ASN1_GENERALIZEDTIME;
    } else {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(time.content.data()),
                                time.content.size());
    const std::optional<std::size_t> at = MissingSecondsAt(type, text);
    if (!at) {
        Append(out, time.whole);
        return true;
    }
    AppendHeader(out, time.tag, text.size() + Seconds.size());
    Append(out, time.content.first(*at));
    out.insert(out.end(), Seconds.begin(), Seconds.end());
    Append(out, time.content.subspan(*at));
    *completed = true;
    return true;
}

} // namespace

std::optional<std::size_t> MissingSecondsAt(int type, std::string_view text)
{
    // Two digits each for the year of a UTCTime, month, day, hour and minute; four for the
    // year of a GeneralizedTime.
    std::size_t digits = 0;
    if (type == V_ASN1_UTCTIME) {
        digits = 10;
    } else if (type == V_ASN1_GENERALIZEDTIME) {
        digits = 12;
    } else {
        return std::nullopt;
    }
    if (text.size() <= digits ||
        !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(digits),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const char zone = text[digits];
    const std::size_t zoneLength = text.size() - digits;
    if ((zone == 'Z' && zoneLength == 1) || ((zone == '+' || zone == '-') && zoneLength == 5)) {
        return digits;
    }
    return std::nullopt;
}

TimeWithSeconds::TimeWithSeconds(const ASN1_TIME* time) : m_time(time)
{
    if (time == nullptr) {
        return;
    }
    const auto* data = reinterpret_cast<const char*>(ASN1_STRING_get0_data(time));
    const int length = ASN1_STRING_length(time);
    if (data == nullptr || length <= 0) {
        return;
    }
    const std::string_view text(data, static_cast<std::size_t>(length));
    const std::optional<std::size_t> at = MissingSecondsAt(ASN1_STRING_type(time), text);
    if (!at || text.size() + Seconds.size() > m_text.size()) {
        return;
    }
    auto end =
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*at), m_text.begin());
    end = std::copy(Seconds.begin(), Seconds.end(), end);
    end = std::copy(text.begin() + static_cast<std::ptrdiff_t>(*at), text.end(), end);
    m_completed.type = ASN1_STRING_type(time);
    m_completed.data = m_text.data();
    m_completed.length = static_cast<int>(end - m_text.begin());
    m_time = &m_completed;
}

std::vector<unsigned char> WithValiditySeconds(const void* der, std::size_t length)
{
    if (der == nullptr) {
        return {};
    }
    const Bytes bytes(static_cast<const unsigned char*>(der), length);
    Bytes rest = bytes;
    const std::optional<Element> certificate = Take(rest, SequenceTag);
    if (!certificate) {
        return {};
    }
    Bytes certificateRest = certificate->content;
    const std::optional<Element> toBeSigned = Take(certificateRest, SequenceTag);
    if (!toBeSigned) {
        return {};
    }
    // Version, serial number, signature algorithm and issuer come before the validity.
    Bytes fields = toBeSigned->content;
    if (!fields.empty() && fields[0] == VersionTag && !Take(fields, VersionTag)) {
        return {};
    }
    if (!Take(fields, IntegerTag) || !Take(fields, SequenceTag) || !Take(fields, SequenceTag)) {
        return {};
    }
    const Bytes beforeValidity =
        toBeSigned->content.first(toBeSigned->content.size() - fields.size());
    const std::optional<Element> validity = Take(fields, SequenceTag);
    if (!validity) {
        return {};
    }
    Bytes times = validity->content;
    const std::optional<Element> notBefore = ReadElement(times);
    if (!notBefore) {
        return {};
    }
    times = times.subspan(notBefore->whole.size());
    const std::optional<Element> notAfter = ReadElement(times);
    if (!notAfter || notAfter->whole.size() != times.size()) {
        return {};
    }

    std::vector<unsigned char> validityContent;
    bool completed = false;
    if (!AppendTime(validityContent, *notBefore, &completed) ||
        !AppendTime(validityContent, *notAfter, &completed) || !completed) {
        return {};
    }
    std::vector<unsigned char> toBeSignedContent;
    Append(toBeSignedContent, beforeValidity);
    Append(toBeSignedContent, Wrapped(SequenceTag, validityContent));
    Append(toBeSignedContent, fields);
    std::vector<unsigned char> certificateContent = Wrapped(toBeSigned->tag, toBeSignedContent);
    Append(certificateContent, certificateRest);
    return Wrapped(SequenceTag, certificateContent);
}
