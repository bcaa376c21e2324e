/* The keypad reader's side of the link to the card process (card/run_card.py), in the
 * protocol of vsmartcard's vpcd driver, so that the unchanged card program can be put in
 * this reader as in the plain ones: the reader listens on a TCP port, the card connects,
 * and each message is a two-byte big-endian length followed by that many bytes. A
 * message of one byte from the reader is a control (power off, power on, reset, ATR);
 * the card answers only the ATR request and command APDUs. */
#ifndef KELVANE_KEYPAD_CARD_LINK_H
#define KELVANE_KEYPAD_CARD_LINK_H

#include <stdbool.h>
#include <stddef.h>

enum card_control
{
    CARD_POWER_OFF = 0,
    CARD_POWER_ON = 1,
    CARD_RESET = 2,
    CARD_GET_ATR = 4,
};

struct card_link
{
    int listening;
    int card;       /* -1 while no card is connected */
    int changed[2]; /* a pipe: a byte in it each time the card goes */
};

/* Listens on host:port, or on a free port the system picks for port 0; false (with errno)
 * when the port cannot be had. */
bool card_link_open(struct card_link* link, const char* host, unsigned short port);

/* The port the link listens on; 0 when it cannot tell. */
unsigned short card_link_port(const struct card_link* link);
void card_link_close(struct card_link* link);

/* Takes a card that connected since the last call; true while a card is connected and its
 * side of the connection is open. Never waits. */
bool card_link_present(struct card_link* link);

/* Waits up to `milliseconds` for the card to go away (its process ended: the connection
 * closed); true when it went, and the link then has no card. The card never speaks
 * unasked, so anything readable on the connection means it closed. */
bool card_link_gone_within(struct card_link* link, int milliseconds);

/* Waits up to `milliseconds` for the card to have gone since the last call (as any of the
 * calls here found). Only the link's own pipe is watched, so another thread may call this
 * while one uses the card. */
void card_link_wait_for_change(struct card_link* link, int milliseconds);

bool card_link_control(struct card_link* link, enum card_control control);

/* Sends a message and reads the card's answer into `answer`, at most `capacity` bytes;
 * -1 when the card went away or answered more than fits (the card is then dropped, as a
 * card that stops answering is as good as gone). */
long card_link_exchange(struct card_link* link, const unsigned char* message, size_t length,
                        unsigned char* answer, size_t capacity);

#endif
