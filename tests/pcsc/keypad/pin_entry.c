/*
 * Turns a PC/SC verify or modify structure into a request, judges typed entries against it, and
 * writes their digits into the command it carries. pin_entry_read fills the request the other
 * functions take. Its roles fix the order of the entries, so entries[i] answers roles[i].
 * pin_entry_check and pin_entry_place read that request without changing it, and neither prepares
 * anything for the other. Placement counts in bits even for whole bytes, so the bounds check in
 * write_bits covers digits and length fields alike.
 */
#include "pin_entry.h"

#include <reader.h>
#include <string.h>

/* bmFormatString */
#define FORMAT_UNITS_BYTES 0x80
/* Bits 3 to 6 hold the position: 0x89 gives 1, counted in bytes because its top bit is set. */
#define FORMAT_POSITION(format) (((format) >> 3) & 0x0F)
#define FORMAT_RIGHT_JUSTIFIED 0x04
#define FORMAT_ENCODING(format) ((format)&0x03)
#define ENCODING_BCD 0x01
#define ENCODING_ASCII 0x02
/* bmPINBlockString */
#define BLOCK_LENGTH_BITS(block) (((block) >> 4) & 0x0F)
#define BLOCK_BYTES(block) ((block)&0x0F)
/* bmPINLengthFormat */
#define LENGTH_UNITS_BYTES 0x10
#define LENGTH_POSITION(format) ((format)&0x0F)
/* bConfirmPIN */
#define CONFIRM_NEW 0x01
#define ENTER_CURRENT 0x02

/* The command's header: CLA INS P1 P2 Lc. */
#define HEADER_LENGTH 5

static bool read_command(const unsigned char* data, size_t length,
                         struct pin_entry_request* request)
{
    size_t data_length;

    /* The lower bound makes data[4] readable; the upper one keeps the copy inside command, as 5
       header bytes, 255 of data and an Le make 261. */
    if (length < HEADER_LENGTH + 1 || length > PIN_ENTRY_MAX_COMMAND)
        return false;
    /* With Lc 8 the command must be 13 bytes long, or 14 with an Le. */
    data_length = data[4];
    /* The digits go into the command's data, so there must be some; an Le may follow. */
    if (data_length == 0 ||
        (length != HEADER_LENGTH + data_length && length != HEADER_LENGTH + data_length + 1))
        return false;
    memcpy(request->command, data, length);
    request->command_length = length;
    return true;
}

static void read_min_max(unsigned short min_max, struct pin_entry_request* request)
{
    /* The high byte is the minimum and the low byte the maximum: 0x040C allows 4 to 12 digits. */
    request->min_digits = min_max >> 8;
    request->max_digits = min_max & 0xFF;
}

static bool read_verify(const unsigned char* structure, size_t length,
                        struct pin_entry_request* request)
{
    PIN_VERIFY_STRUCTURE verify;

    /* This comes before the subtraction below, which is unsigned and would wrap for a shorter
       input. */
    if (length < sizeof verify)
        return false;
    /* Copied out rather than cast, since the incoming bytes need not be aligned for the structure. */
    memcpy(&verify, structure, sizeof verify);
    if (verify.ulDataLength != length - sizeof verify)
        return false;
    request->timeout_seconds = verify.bTimerOut;
    request->format = verify.bmFormatString;
    request->block = verify.bmPINBlockString;
    request->length_format = verify.bmPINLengthFormat;
    read_min_max(verify.wPINMaxExtraDigit, request);
    request->roles[0] = PIN_ENTRY_PIN;
    request->role_count = 1;
    return read_command(structure + sizeof verify, verify.ulDataLength, request);
}

static bool read_modify(const unsigned char* structure, size_t length,
                        struct pin_entry_request* request)
{
    PIN_MODIFY_STRUCTURE modify;

    if (length < sizeof modify)
        return false;
    memcpy(&modify, structure, sizeof modify);
    if (modify.ulDataLength != length - sizeof modify)
        return false;
    request->timeout_seconds = modify.bTimerOut;
    request->format = modify.bmFormatString;
    request->block = modify.bmPINBlockString;
    request->length_format = modify.bmPINLengthFormat;
    request->confirm = modify.bConfirmPIN;
    request->offset_current = modify.bInsertionOffsetOld;
    request->offset_new = modify.bInsertionOffsetNew;
    read_min_max(modify.wPINMaxExtraDigit, request);
    /* The order here is the order of the entries: current, new, confirm with both flags set, which
       fills roles, and new alone with neither. */
    request->role_count = 0;
    if (modify.bConfirmPIN & ENTER_CURRENT)
        request->roles[request->role_count++] = PIN_ENTRY_CURRENT;
    request->roles[request->role_count++] = PIN_ENTRY_NEW;
    if (modify.bConfirmPIN & CONFIRM_NEW)
        request->roles[request->role_count++] = PIN_ENTRY_CONFIRM;
    return read_command(structure + sizeof modify, modify.ulDataLength, request);
}

bool pin_entry_read(enum pin_entry_kind kind, const unsigned char* structure, size_t length,
                    struct pin_entry_request* request)
{
    /* A verify leaves the modify fields at zero. After a false return the request may be partly
       filled. */
    memset(request, 0, sizeof *request);
    request->kind = kind;
    if (kind == PIN_ENTRY_VERIFY)
        return read_verify(structure, length, request);
    return read_modify(structure, length, request);
}

const char* pin_entry_role_name(enum pin_entry_role role)
{
    switch (role) {
    case PIN_ENTRY_PIN:
        return "pin";
    case PIN_ENTRY_CURRENT:
        return "current";
    case PIN_ENTRY_NEW:
        return "new";
    case PIN_ENTRY_CONFIRM:
        return "confirm";
    }
    return "?";
}

/* NULL means the role was not asked for. The entries must hold role_count strings, whatever count
   the caller was given. */
static const char* entry_for(const struct pin_entry_request* request, const char* const entries[],
                             enum pin_entry_role role)
{
    size_t i;

    for (i = 0; i < request->role_count; ++i)
        if (request->roles[i] == role)
            return entries[i];
    return NULL;
}

unsigned pin_entry_check(const struct pin_entry_request* request, const char* const entries[],
                         size_t count)
{
    const char *typed_new, *confirmation;
    size_t i;

    /* A keypad takes no more keys than the client allows and enables OK only from the
     * minimum on; the reader can only answer for a length outside those bounds. */
    for (i = 0; i < count; ++i) {
        size_t digits = strlen(entries[i]);
        if (digits < request->min_digits || digits > request->max_digits)
            return 0x6403;
    }
    /* Lengths were judged first, so a pair that differs and has an entry out of bounds gets
       0x6403, not 0x6402. */
    typed_new = entry_for(request, entries, PIN_ENTRY_NEW);
    confirmation = entry_for(request, entries, PIN_ENTRY_CONFIRM);
    if (typed_new && confirmation && strcmp(typed_new, confirmation) != 0)
        return 0x6402;
    return 0;
}

/* Writes `width` bits of `value` at `bit` bits into the data, most significant first;
 * false when they would not fit in the data. */
static bool write_bits(unsigned char* data, size_t data_length, size_t bit, unsigned width,
                       unsigned value)
{
    unsigned i;

    /* Checked for the whole width before the first bit, so a refused value changes nothing. */
    if (bit + width > data_length * 8)
        return false;
    for (i = 0; i < width; ++i) {
        size_t at = bit + i;
        /* Bit 0 is the top bit of byte 0. Writing 4 in four bits at bit 4 turns 0x20 into 0x24 and
           keeps the high half. */
        unsigned char mask = (unsigned char)(0x80 >> (at % 8));
        if ((value >> (width - 1 - i)) & 1)
            data[at / 8] |= mask;
        else
            data[at / 8] &= (unsigned char)~mask;
    }
    return true;
}

/* One PIN into the command data, `base` bytes in: the structure's positions count from
 * there, in bits or bytes as its unit flags say. */
static bool place_pin(const struct pin_entry_request* request, unsigned char* data,
                      size_t data_length, size_t base, const char* digits)
{
    size_t count = strlen(digits), start, i;
    unsigned digit_bits = FORMAT_ENCODING(request->format) == ENCODING_BCD ? 4 : 8;
    unsigned length_bits = BLOCK_LENGTH_BITS(request->block);
    size_t position = FORMAT_POSITION(request->format);

    if (request->format & FORMAT_UNITS_BYTES)
        position *= 8;
    start = base * 8 + position;
    /* With a block size of 0 there is no end to align to, and the digits start at the position as
       if left-justified. */
    if ((request->format & FORMAT_RIGHT_JUSTIFIED) && BLOCK_BYTES(request->block) > 0) {
        size_t end = start + BLOCK_BYTES(request->block) * 8;
        if (count * digit_bits > end - start)
            return false;
        /* Four ASCII digits in an 8-byte block take 32 of its 64 bits, so they start 4 bytes in. */
        start = end - count * digit_bits;
    }
    for (i = 0; i < count; ++i) {
        unsigned value = (unsigned char)digits[i];
        /* BCD stores the digit's value and ASCII its character code: '7' becomes 7 or 0x37. */
        if (digit_bits == 4)
            value -= '0';
        if (!write_bits(data, data_length, start + i * digit_bits, digit_bits, value))
            return false;
    }
    /* With format 0x89, block 0x48, length format 0x04 and PIN 1234, data 20 FF FF FF becomes 24
       12 34 FF: the count goes into the low half of byte 0, the digits from byte 1. */
    if (length_bits > 0) {
        size_t at = LENGTH_POSITION(request->length_format);
        if (request->length_format & LENGTH_UNITS_BYTES)
            at *= 8;
        if (!write_bits(data, data_length, base * 8 + at, length_bits, (unsigned)count))
            return false;
    }
    return true;
}

bool pin_entry_place(const struct pin_entry_request* request, const char* const entries[],
                     size_t count, unsigned char command[PIN_ENTRY_MAX_COMMAND])
{
    unsigned encoding = FORMAT_ENCODING(request->format);
    unsigned char* data = command + HEADER_LENGTH;
    size_t data_length = request->command[4];
    const char* current = entry_for(request, entries, PIN_ENTRY_CURRENT);
    bool placed;

    if (count != request->role_count || (encoding != ENCODING_ASCII && encoding != ENCODING_BCD))
        return false;
    memcpy(command, request->command, request->command_length);
    if (request->kind == PIN_ENTRY_VERIFY)
        return place_pin(request, data, data_length, 0, entries[0]);
    /* The new and the current PIN go to their own offsets in the same data; the confirmation is
       not sent. If the second one fails, the first is already written, so the command is of use
       only after a true return. */
    placed = place_pin(request, data, data_length, request->offset_new,
                       entry_for(request, entries, PIN_ENTRY_NEW));
    if (placed && current)
        placed = place_pin(request, data, data_length, request->offset_current, current);
    return placed;
}
