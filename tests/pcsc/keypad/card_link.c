/*
 * Plays the reader's side of a TCP link to one card at a time: it listens, takes a waiting
 * connection as the card and trades messages with it, each led by a two-byte length. A card is
 * accepted only when its presence is asked for, so control bytes and exchanges fail until then. An
 * error on the connection drops the card, and each drop puts a byte into a pipe that wakes whoever
 * waits for a change. The descriptors in the link are -1 while closed, which lets the clean-up run
 * at any stage.
 */
#define _GNU_SOURCE /* POLLRDHUP */
#include "card_link.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Does nothing without a card, so callers needn't check first. The pipe gets its byte only when a
   card was really dropped. */
static void drop_card(struct card_link* link)
{
    const unsigned char gone = 1;

    if (link->card >= 0) {
        close(link->card);
        link->card = -1;
        /* A full pipe already tells that much. */
        if (write(link->changed[1], &gone, 1) < 0 && errno != EAGAIN)
            return;
    }
}

/* Success means listening, not that a card is there. On failure everything opened so far is closed
   again and errno tells the reason. */
bool card_link_open(struct card_link* link, const char* host, unsigned short port)
{
    struct sockaddr_in address;
    int yes = 1;

    /* Set before anything can fail, since card_link_close closes whatever isn't -1. */
    link->listening = -1;
    link->card = -1;
    link->changed[0] = link->changed[1] = -1;
    if (pipe2(link->changed, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        card_link_close(link);
        errno = EINVAL;
        return false;
    }
    link->listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (link->listening < 0) {
        /* The closing calls may change errno, so the cause is kept across them. */
        int saved = errno;
        card_link_close(link);
        errno = saved;
        return false;
    }
    /* A bench started again at once must not find the port still held by the last one's
     * closed connections. */
    setsockopt(link->listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(link->listening, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(link->listening, 1) != 0) {
        int saved = errno;
        card_link_close(link);
        errno = saved;
        return false;
    }
    return true;
}

void card_link_close(struct card_link* link)
{
    size_t i;

    /* Must come before the pipe is closed, because it writes to it. */
    drop_card(link);
    if (link->listening >= 0) {
        close(link->listening);
        link->listening = -1;
    }
    for (i = 0; i < 2; ++i) {
        if (link->changed[i] >= 0) {
            close(link->changed[i]);
            link->changed[i] = -1;
        }
    }
}

/* Asks the socket itself, so a link opened with port 0 gives the port the system chose. 0 means
   not listening. */
unsigned short card_link_port(const struct card_link* link)
{
    struct sockaddr_in address;
    socklen_t length = sizeof address;

    if (link->listening < 0 ||
        getsockname(link->listening, (struct sockaddr*)&address, &length) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

/* Returns early once a card was dropped; a new connection doesn't wake it. The loop empties the
   pipe, so several drops count as one change, and it ends only because the pipe is non-blocking. */
void card_link_wait_for_change(struct card_link* link, int milliseconds)
{
    struct pollfd watch = {.fd = link->changed[0], .events = POLLIN, .revents = 0};
    unsigned char drained[16];

    if (poll(&watch, 1, milliseconds) > 0)
        while (read(link->changed[0], drained, sizeof drained) > 0)
            continue;
}

static void accept_waiting_card(struct card_link* link)
{
    int card, yes = 1;

    if (link->card >= 0 || link->listening < 0)
        return;
    /* Returns at once if nobody waits, as the listening socket is non-blocking. On Linux the new
       socket doesn't inherit that, so sends and receives on it do block. */
    card = accept4(link->listening, NULL, NULL, SOCK_CLOEXEC);
    if (card < 0)
        return;
    /* Each message goes out in one write, but the card's answers should not wait for
     * delayed acknowledgements either. */
    setsockopt(card, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    link->card = card;
}

/* True at once without a card. Between exchanges the card has nothing to say, so readable bytes
   count as gone just like a hang-up: they would be taken for the next answer's length. */
bool card_link_gone_within(struct card_link* link, int milliseconds)
{
    struct pollfd watch;
    int ready;

    if (link->card < 0)
        return true;
    watch.fd = link->card;
    watch.events = POLLIN | POLLRDHUP;
    watch.revents = 0;
    do {
        ready = poll(&watch, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return false;
    drop_card(link);
    return true;
}

/* Accepts first, then looks without waiting, so a card that connected and left again is dropped
   and reported absent. */
bool card_link_present(struct card_link* link)
{
    accept_waiting_card(link);
    return !card_link_gone_within(link, 0);
}

static bool send_all(int socket, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        /* May send only part, hence the loop. MSG_NOSIGNAL turns a closed connection into an error
           instead of a SIGPIPE that could end the process. */
        ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= (size_t)sent;
    }
    return true;
}

static bool receive_all(int socket, unsigned char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t got = recv(socket, bytes, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        /* 0 means that the card closed the connection, here in the middle of a message. */
        if (got <= 0)
            return false;
        bytes += got;
        length -= (size_t)got;
    }
    return true;
}

static bool send_message(struct card_link* link, const unsigned char* message, size_t length)
{
    /* Short APDUs and controls go out in one write with their length; pcscd's threads may
     * have small stacks, so a long message goes in two. */
    unsigned char framed[2 + 300];

    if (length > 0xFFFF)
        return false;
    /* High byte first: a length of 300 goes out as 0x01 0x2C, and with its 300 bytes just fills
       the buffer of 302. */
    framed[0] = (unsigned char)(length >> 8);
    framed[1] = (unsigned char)length;
    if (length <= sizeof framed - 2) {
        memcpy(framed + 2, message, length);
        return send_all(link->card, framed, length + 2);
    }
    return send_all(link->card, framed, 2) && send_all(link->card, message, length);
}

bool card_link_control(struct card_link* link, enum card_control control)
{
    unsigned char byte = (unsigned char)control;

    if (link->card < 0)
        return false;
    if (!send_message(link, &byte, 1)) {
        drop_card(link);
        return false;
    }
    return true;
}

/* Returns the answer's length, which may be 0, or -1 with the card dropped if there was one. */
long card_link_exchange(struct card_link* link, const unsigned char* message, size_t length,
                        unsigned char* answer, size_t capacity)
{
    unsigned char header[2];
    size_t answer_length;

    if (link->card < 0)
        return -1;
    if (!send_message(link, message, length) || !receive_all(link->card, header, 2)) {
        drop_card(link);
        return -1;
    }
    answer_length = ((size_t)header[0] << 8) | header[1];
    /* An answer too long for the buffer ends the link, since its unread bytes would be taken for
       the next answer. */
    if (answer_length > capacity || !receive_all(link->card, answer, answer_length)) {
        drop_card(link);
        return -1;
    }
    return (long)answer_length;
}
