/* What a client asks the keypad reader to do with the PINs the holder types: the verify
 * and modify structures that arrive with SCardControl, read into one form, and the
 * placing of typed digits into the command the structure carries. */
#ifndef KELVANE_KEYPAD_PIN_ENTRY_H
#define KELVANE_KEYPAD_PIN_ENTRY_H

#include <stdbool.h>
#include <stddef.h>

/* A short APDU with the most data it can have, and an Le. */
#define PIN_ENTRY_MAX_COMMAND 261
/* More digits than any PIN block of a short APDU could hold. */
#define PIN_ENTRY_MAX_DIGITS 32
#define PIN_ENTRY_MAX_ENTRIES 3

enum pin_entry_kind
{
    PIN_ENTRY_VERIFY,
    PIN_ENTRY_MODIFY,
};

/* One thing the holder is asked to type, as the gate file names it. */
enum pin_entry_role
{
    PIN_ENTRY_PIN,     /* the PIN of a verify */
    PIN_ENTRY_CURRENT, /* the current PIN (or the PUK) of a modify */
    PIN_ENTRY_NEW,
    PIN_ENTRY_CONFIRM,
};

struct pin_entry_request
{
    enum pin_entry_kind kind;
    unsigned timeout_seconds; /* as given; 0 asks for the reader's own */
    unsigned min_digits;
    unsigned max_digits;
    unsigned char format;        /* bmFormatString */
    unsigned char block;         /* bmPINBlockString */
    unsigned char length_format; /* bmPINLengthFormat */
    unsigned char confirm;       /* bConfirmPIN (modify only) */
    size_t offset_current;       /* bInsertionOffsetOld, bytes (modify only) */
    size_t offset_new;           /* bInsertionOffsetNew, bytes (modify only) */
    enum pin_entry_role roles[PIN_ENTRY_MAX_ENTRIES];
    size_t role_count;
    unsigned char command[PIN_ENTRY_MAX_COMMAND];
    size_t command_length;
};

/* Reads a verify or modify structure; false when its lengths do not hold together (it is
 * shorter than the structure, its data length disagrees with what came, or the command is
 * no short APDU with data). */
bool pin_entry_read(enum pin_entry_kind kind, const unsigned char* structure, size_t length,
                    struct pin_entry_request* request);

const char* pin_entry_role_name(enum pin_entry_role role);

/* The status word the reader answers by itself for typed entries (one per role, digits
 * only), or 0 when they are acceptable: 0x6402 when the new PIN and its confirmation
 * differ, 0x6403 when an entry is outside the structure's minimum and maximum. */
unsigned pin_entry_check(const struct pin_entry_request* request, const char* const entries[],
                         size_t count);

/* Writes the entries into a copy of the request's command, in the structure's format,
 * justification and positions, with their lengths where the structure asks for them.
 * False when the structure asks for something this reader cannot do (binary digits) or
 * puts a PIN outside the command's data; a real reader's firmware answers 6B80 then. */
bool pin_entry_place(const struct pin_entry_request* request, const char* const entries[],
                     size_t count, unsigned char command[PIN_ENTRY_MAX_COMMAND]);

#endif
