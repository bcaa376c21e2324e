#define _GNU_SOURCE
#include "holder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* How often the reader looks for the holder's input; the same wait watches the card, so
 * a card taken out ends the wait at once whatever this is. */
#define INPUT_POLL_MILLISECONDS 20

/* holder_open leaves room for every name the reader uses. */
static void path_of(const struct holder* holder, const char* name, char path[HOLDER_PATH_CAPACITY])
{
    int length = snprintf(path, HOLDER_PATH_CAPACITY, "%s/%s", holder->folder, name);

    if (length < 0 || length >= HOLDER_PATH_CAPACITY)
        path[0] = '\0';
}

static void remove_file(const struct holder* holder, const char* name)
{
    char path[HOLDER_PATH_CAPACITY];

    path_of(holder, name, path);
    unlink(path);
}

bool holder_open(struct holder* holder, const char* folder)
{
    if (strlen(folder) + sizeof "/journal.log.new" > sizeof holder->folder)
        return false;
    strcpy(holder->folder, folder);
    return mkdir(folder, 0755) == 0 || errno == EEXIST;
}

void holder_journal(const struct holder* holder, const char* format, ...)
{
    char path[HOLDER_PATH_CAPACITY], line[1024];
    va_list arguments;
    int length, journal;

    va_start(arguments, format);
    length = vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if ((size_t)length > sizeof line - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    path_of(holder, "journal.log", path);
    journal = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (journal < 0)
        return;
    if (write(journal, line, (size_t)length) != length)
        fprintf(stderr, "keypad reader: journal line cut short: %s\n", strerror(errno));
    close(journal);
}

/* Writes a whole file under a temporary name and renames it, so that a test waiting for
 * the file never reads half of it. */
static bool write_whole(const struct holder* holder, const char* name, const char* text)
{
    char path[HOLDER_PATH_CAPACITY], temporary[HOLDER_PATH_CAPACITY];
    FILE* stream;
    bool written;

    path_of(holder, name, path);
    if (snprintf(temporary, sizeof temporary, "%s.new", path) >= (int)sizeof temporary)
        return false;
    stream = fopen(temporary, "we");
    if (!stream)
        return false;
    written = fputs(text, stream) >= 0;
    written = fclose(stream) == 0 && written;
    return written && rename(temporary, path) == 0;
}

/* The input file's text, without its line end; false while there is none. */
static bool read_input(const struct holder* holder, char* text, size_t capacity)
{
    char path[HOLDER_PATH_CAPACITY];
    FILE* stream;
    size_t length;

    path_of(holder, "input", path);
    stream = fopen(path, "re");
    if (!stream)
        return false;
    length = fread(text, 1, capacity - 1, stream);
    fclose(stream);
    text[length] = '\0';
    text[strcspn(text, "\r\n")] = '\0';
    return true;
}

static bool all_digits(const char* word)
{
    size_t length = strlen(word);

    return length > 0 && length <= PIN_ENTRY_MAX_DIGITS && strspn(word, "0123456789") == length;
}

static bool parse_input(char* text, size_t entries, struct holder_keys* keys)
{
    char *word, *rest = NULL;

    word = strtok_r(text, " ", &rest);
    if (word && strcmp(word, "cancel") == 0 && !strtok_r(NULL, " ", &rest)) {
        keys->action = HOLDER_CANCELLED;
        return true;
    }
    if (word && strcmp(word, "timeout") == 0 && !strtok_r(NULL, " ", &rest)) {
        keys->action = HOLDER_TIMED_OUT;
        return true;
    }
    if (!word || strcmp(word, "type") != 0)
        return false;
    keys->action = HOLDER_TYPED;
    keys->count = 0;
    while ((word = strtok_r(NULL, " ", &rest)) != NULL) {
        if (keys->count == entries || !all_digits(word))
            return false;
        strcpy(keys->entries[keys->count++], word);
    }
    return keys->count == entries;
}

/* Tells the verb that wrote the input that it counted: the gate goes first, then the
 * input becomes an empty `taken`, so no digit stays on disk. */
static void take_input(const struct holder* holder)
{
    char input[HOLDER_PATH_CAPACITY], taken[HOLDER_PATH_CAPACITY];

    remove_file(holder, "waiting");
    path_of(holder, "input", input);
    path_of(holder, "taken", taken);
    if (rename(input, taken) == 0 && truncate(taken, 0) != 0)
        fprintf(stderr, "keypad reader: cannot empty %s: %s\n", taken, strerror(errno));
}

static double seconds_now(void)
{
    struct timespec now;

    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

void holder_wait(const struct holder* holder, struct card_link* link, const char* asks,
                 size_t entries, unsigned seconds, struct holder_keys* keys)
{
    char line[256], text[512];
    double deadline = seconds_now() + seconds;

    /* Input that came when no wait ran is no answer to this one. `taken` stays: the verb
     * that typed for the last wait may not have seen it yet, and each verb clears it
     * before it types. */
    remove_file(holder, "input");
    snprintf(line, sizeof line, "%s\n", asks);
    if (!write_whole(holder, "waiting", line))
        fprintf(stderr, "keypad reader: cannot write the gate in %s\n", holder->folder);
    for (;;) {
        if (card_link_gone_within(link, INPUT_POLL_MILLISECONDS)) {
            keys->action = HOLDER_CARD_GONE;
            break;
        }
        if (read_input(holder, text, sizeof text)) {
            if (parse_input(text, entries, keys)) {
                take_input(holder);
                return;
            }
            holder_journal(holder, "input not understood for \"%s\"", asks);
            remove_file(holder, "input");
        }
        if (seconds_now() >= deadline) {
            keys->action = HOLDER_IDLE;
            break;
        }
    }
    /* Keys typed after the wait ended were never taken: removing them (after the gate)
     * tells their verb so. */
    holder_close(holder);
    remove_file(holder, "input");
}

void holder_close(const struct holder* holder)
{
    remove_file(holder, "waiting");
}

bool holder_tell_port(const struct holder* holder, unsigned short port)
{
    char line[16];

    snprintf(line, sizeof line, "%u\n", (unsigned)port);
    return write_whole(holder, "port", line);
}

bool holder_hides_removal(const struct holder* holder)
{
    char path[HOLDER_PATH_CAPACITY];

    path_of(holder, "unnoticed", path);
    return path[0] != '\0' && access(path, F_OK) == 0;
}
