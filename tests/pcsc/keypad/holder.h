/* The holder in front of the keypad, and the bench around the reader, played by a test
 * through files in the reader's folder (stack.sh's verbs write and read them):
 *
 *   waiting      while the reader waits for keys: one line, what it asks for
 *                ("verify pin", "modify current new confirm", ...)
 *   input        what the holder did, written whole by a rename: "type 1234 5678 5678",
 *                "cancel" or "timeout"
 *   taken        left (empty) by the reader when it took the input, so the verb that
 *                wrote it knows it counted
 *   journal.log  one line per control call and per command sent to the card, no PIN digit
 *   port         the port the reader listens on for the card, written whole once it
 *                listens (the bench gives port 0 and the system picks a free one)
 *   unnoticed    while it is there, the reader goes on telling pcscd that a card is in
 *                after the card went: a reader that notices a card's leaving late, at a
 *                moment the test chooses (stack.sh remove unnoticed)
 *
 * The reader removes `waiting` before it takes `input` away, so a verb that saw its
 * input taken can rely on the next `waiting` being a new wait. */
#ifndef KELVANE_KEYPAD_HOLDER_H
#define KELVANE_KEYPAD_HOLDER_H

#include "card_link.h"
#include "pin_entry.h"

#include <stdbool.h>

/* The bench folder's path has at most 90 bytes (pcscd's socket lives in it). */
#define HOLDER_PATH_CAPACITY 512

struct holder
{
    char folder[HOLDER_PATH_CAPACITY];
};

enum holder_action
{
    HOLDER_TYPED,
    HOLDER_CANCELLED,
    HOLDER_TIMED_OUT, /* the test said "timeout": answered at once */
    HOLDER_IDLE,      /* nothing came before the structure's time ran out */
    HOLDER_CARD_GONE, /* the card was taken out during the wait */
};

struct holder_keys
{
    enum holder_action action;
    size_t count;
    char entries[PIN_ENTRY_MAX_ENTRIES][PIN_ENTRY_MAX_DIGITS + 1];
};

/* Makes the folder if needed; false when it cannot be had. */
bool holder_open(struct holder* holder, const char* folder);

/* Appends one line to the journal, whole, as a single write. */
void holder_journal(const struct holder* holder, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/* Opens the gate with `asks` as its line and waits until the holder acts, the time is up
 * or the card goes; the gate is closed again whatever ended the wait. Input that does
 * not read as an action of the expected number of entries counts as none: the reader
 * keeps waiting. */
void holder_wait(const struct holder* holder, struct card_link* link, const char* asks,
                 size_t entries, unsigned seconds, struct holder_keys* keys);

/* Closes a gate left by a wait that never ended (the reader's channel closed). */
void holder_close(const struct holder* holder);

/* Writes `port`; false when it cannot. */
bool holder_tell_port(const struct holder* holder, unsigned short port);

/* True while the test has the reader leave a card's leaving unnoticed. */
bool holder_hides_removal(const struct holder* holder);

#endif
