/* The bench's keypad reader: a pcsc-lite driver that holds the test card as vpcd's
 * driver does (card_link.c) and, asked through SCardControl, takes the PINs from a
 * "holder" played by the test (holder.c) instead of from the client, puts them into the
 * client's command (pin_entry.c) and sends that to the card.
 *
 * DEVICENAME in the reader configuration is HOST:PORT:FOLDER: the card connects to
 * HOST:PORT (PORT 0: a free port the system picks, written to FOLDER/port), and FOLDER
 * holds the gate, the typed input and the journal. */
#include "card_link.h"
#include "holder.h"
#include "pin_entry.h"

#include <ifdhandler.h>
#include <reader.h>

#include <arpa/inet.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KEYPAD_IOCTL(feature) SCARD_CTL_CODE(3500 + (feature))
#define IOCTL_VERIFY_PIN KEYPAD_IOCTL(FEATURE_VERIFY_PIN_DIRECT)
#define IOCTL_MODIFY_PIN KEYPAD_IOCTL(FEATURE_MODIFY_PIN_DIRECT)
#define IOCTL_PROPERTIES KEYPAD_IOCTL(FEATURE_GET_TLV_PROPERTIES)

/* What the reader tells about itself. The keypad takes 4 to 8 digits, as the test
 * card's PINs and PUK have them. */
#define KEYPAD_MIN_DIGITS 4
#define KEYPAD_MAX_DIGITS 8
#define KEYPAD_VENDOR "Norvik"
#define KEYPAD_MODEL "Norvik KP-2 PIN Pad"
#define KEYPAD_FIRMWARE "Norvik KP-2 1.0"
/* Used when a structure leaves the time to the reader (bTimerOut 0). */
#define KEYPAD_DEFAULT_SECONDS 30
/* As often as pcscd looks at a reader that has no polling function of its own. */
#define PRESENCE_POLL_MILLISECONDS 400

/* One reader with one slot: pcscd loads the driver for the bench's one keypad reader. */
static struct
{
    bool open;
    struct card_link link;
    struct holder holder;
} keypad;

static RESPONSECODE open_channel(const char* device)
{
    char host[64];
    const char *port_start, *folder;
    char* port_end;
    unsigned long port;
    size_t host_length;

    port_start = strchr(device, ':');
    folder = port_start ? strchr(port_start + 1, ':') : NULL;
    if (!folder || (host_length = (size_t)(port_start - device)) >= sizeof host) {
        fprintf(stderr, "keypad reader: DEVICENAME is not HOST:PORT:FOLDER: %s\n", device);
        return IFD_COMMUNICATION_ERROR;
    }
    memcpy(host, device, host_length);
    host[host_length] = '\0';
    errno = 0;
    port = strtoul(port_start + 1, &port_end, 10);
    if (errno || port_end != folder || port_end == port_start + 1 || port > 0xFFFF) {
        fprintf(stderr, "keypad reader: no port in DEVICENAME %s\n", device);
        return IFD_COMMUNICATION_ERROR;
    }
    if (!holder_open(&keypad.holder, folder + 1)) {
        fprintf(stderr, "keypad reader: cannot use the folder %s\n", folder + 1);
        return IFD_COMMUNICATION_ERROR;
    }
    if (!card_link_open(&keypad.link, host, (unsigned short)port)) {
        fprintf(stderr, "keypad reader: cannot listen on %s:%lu: %s\n", host, port,
                strerror(errno));
        return IFD_COMMUNICATION_ERROR;
    }
    /* The port is the reader's from its bind on, so the card that connects to the port
     * written here reaches this reader and no other program. */
    if (!holder_tell_port(&keypad.holder, card_link_port(&keypad.link))) {
        fprintf(stderr, "keypad reader: cannot write its port in %s\n", folder + 1);
        card_link_close(&keypad.link);
        return IFD_COMMUNICATION_ERROR;
    }
    keypad.open = true;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName)
{
    (void)Lun;
    if (keypad.open) {
        fprintf(stderr, "keypad reader: the driver serves one reader only\n");
        return IFD_COMMUNICATION_ERROR;
    }
    return open_channel(DeviceName);
}

RESPONSECODE IFDHCreateChannel(DWORD Lun, DWORD Channel)
{
    (void)Lun;
    (void)Channel;
    fprintf(stderr, "keypad reader: needs a DEVICENAME of HOST:PORT:FOLDER\n");
    return IFD_COMMUNICATION_ERROR;
}

RESPONSECODE IFDHCloseChannel(DWORD Lun)
{
    (void)Lun;
    if (keypad.open) {
        holder_close(&keypad.holder);
        card_link_close(&keypad.link);
        keypad.open = false;
    }
    return IFD_SUCCESS;
}

static long read_atr(unsigned char atr[MAX_ATR_SIZE])
{
    unsigned char request = CARD_GET_ATR;

    return card_link_exchange(&keypad.link, &request, 1, atr, MAX_ATR_SIZE);
}

/* pcscd's event thread calls this between two presence checks, without the reader's
 * lock. It returns as soon as the card went: when the card's leaving ends a PIN entry,
 * pcscd then finds the slot empty the moment the entry gives the lock back, before the
 * client whose entry failed asks whether the card is still there. Otherwise it returns
 * after the interval of pcscd's own polling, which catches a card put in or taken out
 * while nothing else runs. */
static RESPONSECODE wait_for_card_event(DWORD Lun, int timeout)
{
    (void)Lun;
    card_link_wait_for_change(
        &keypad.link, timeout < PRESENCE_POLL_MILLISECONDS ? timeout : PRESENCE_POLL_MILLISECONDS);
    return IFD_SUCCESS;
}

static RESPONSECODE answer_text(const char* text, PDWORD Length, PUCHAR Value)
{
    size_t length = strlen(text) + 1;

    if (*Length < length)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    memcpy(Value, text, length);
    *Length = (DWORD)length;
    return IFD_SUCCESS;
}

static RESPONSECODE answer_byte(unsigned char byte, PDWORD Length, PUCHAR Value)
{
    if (*Length < 1)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    *Value = byte;
    *Length = 1;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value)
{
    unsigned char atr[MAX_ATR_SIZE];
    long atr_length;

    (void)Lun;
    if (!Length || !Value)
        return IFD_COMMUNICATION_ERROR;
    switch (Tag) {
    case TAG_IFD_ATR:
    case SCARD_ATTR_ATR_STRING:
        atr_length = read_atr(atr);
        if (atr_length <= 0 || (DWORD)atr_length > *Length) {
            *Length = 0;
            return IFD_COMMUNICATION_ERROR;
        }
        memcpy(Value, atr, (size_t)atr_length);
        *Length = (DWORD)atr_length;
        return IFD_SUCCESS;
    case TAG_IFD_SLOTS_NUMBER:
        return answer_byte(1, Length, Value);
    /* The card link and the holder's files are the driver's only state, and one call at
     * a time keeps them simple. */
    case TAG_IFD_THREAD_SAFE:
    case TAG_IFD_SLOT_THREAD_SAFE:
        return answer_byte(0, Length, Value);
    case TAG_IFD_POLLING_THREAD_WITH_TIMEOUT: {
        RESPONSECODE (*polling)(DWORD, int) = wait_for_card_event;
        if (*Length < sizeof polling)
            return IFD_ERROR_INSUFFICIENT_BUFFER;
        memcpy(Value, &polling, sizeof polling);
        *Length = sizeof polling;
        return IFD_SUCCESS;
    }
    case SCARD_ATTR_VENDOR_NAME:
        return answer_text(KEYPAD_VENDOR, Length, Value);
    case SCARD_ATTR_VENDOR_IFD_TYPE:
        return answer_text(KEYPAD_MODEL, Length, Value);
    default:
        return IFD_ERROR_TAG;
    }
}

RESPONSECODE IFDHSetCapabilities(DWORD Lun, DWORD Tag, DWORD Length, PUCHAR Value)
{
    (void)Lun;
    (void)Tag;
    (void)Length;
    (void)Value;
    return IFD_NOT_SUPPORTED;
}

RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR Flags, UCHAR PTS1,
                                       UCHAR PTS2, UCHAR PTS3)
{
    /* The card link has no protocol of its own to set: every APDU goes as it is. */
    (void)Lun;
    (void)Protocol;
    (void)Flags;
    (void)PTS1;
    (void)PTS2;
    (void)PTS3;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength)
{
    enum card_control control;

    switch (Action) {
    case IFD_POWER_DOWN:
        if (AtrLength)
            *AtrLength = 0;
        return card_link_control(&keypad.link, CARD_POWER_OFF) ? IFD_SUCCESS
                                                               : IFD_COMMUNICATION_ERROR;
    case IFD_POWER_UP:
        control = CARD_POWER_ON;
        break;
    case IFD_RESET:
        control = CARD_RESET;
        break;
    default:
        if (AtrLength)
            *AtrLength = 0;
        return IFD_NOT_SUPPORTED;
    }
    if (!card_link_control(&keypad.link, control)) {
        if (AtrLength)
            *AtrLength = 0;
        return IFD_COMMUNICATION_ERROR;
    }
    return IFDHGetCapabilities(Lun, TAG_IFD_ATR, AtrLength, Atr);
}

/* A command as the journal shows it: hex, except that the data bytes of VERIFY, CHANGE
 * REFERENCE DATA and RESET RETRY COUNTER show as "**" unless they are the 0xFF padding,
 * so the journal tells where PINs went and how long they were, never their digits. */
static void describe_command(const unsigned char* command, size_t length, char* text,
                             size_t capacity)
{
    size_t i, data_end = 0, used = 0;
    bool carries_pin =
        length > 5 && (command[1] == 0x20 || command[1] == 0x24 || command[1] == 0x2C);

    if (carries_pin)
        data_end = 5 + (size_t)command[4];
    text[0] = '\0';
    for (i = 0; i < length && used + 3 < capacity; ++i) {
        if (i >= 5 && i < data_end && command[i] != 0xFF)
            used += (size_t)snprintf(text + used, capacity - used, "**");
        else
            used += (size_t)snprintf(text + used, capacity - used, "%02X", command[i]);
    }
}

/* Sends a command to the card and journals it with the status word. */
static long send_to_card(const unsigned char* command, size_t length, unsigned char* answer,
                         size_t capacity)
{
    char shown[2 * PIN_ENTRY_MAX_COMMAND + 1];
    long answer_length = card_link_exchange(&keypad.link, command, length, answer, capacity);

    describe_command(command, length, shown, sizeof shown);
    if (answer_length >= 2)
        holder_journal(&keypad.holder, "card %s -> %02X%02X", shown, answer[answer_length - 2],
                       answer[answer_length - 1]);
    else
        holder_journal(&keypad.holder, "card %s -> no answer", shown);
    return answer_length;
}

RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER SendPci, PUCHAR TxBuffer, DWORD TxLength,
                               PUCHAR RxBuffer, PDWORD RxLength, PSCARD_IO_HEADER RecvPci)
{
    long answer_length;

    (void)Lun;
    (void)SendPci;
    if (!RxLength || !RecvPci)
        return IFD_COMMUNICATION_ERROR;
    answer_length = send_to_card(TxBuffer, TxLength, RxBuffer, *RxLength);
    if (answer_length < 0) {
        *RxLength = 0;
        return IFD_COMMUNICATION_ERROR;
    }
    *RxLength = (DWORD)answer_length;
    RecvPci->Protocol = 1;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHICCPresence(DWORD Lun)
{
    (void)Lun;
    if (card_link_present(&keypad.link))
        return IFD_ICC_PRESENT;
    /* A card gone unnoticed still shows; commands to it fail as to a card that stopped
     * answering. */
    return holder_hides_removal(&keypad.holder) ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
}

static void put_feature(unsigned char* at, unsigned char tag, unsigned long code)
{
    PCSC_TLV_STRUCTURE feature;
    uint32_t big_endian = htonl((uint32_t)code);

    feature.tag = tag;
    feature.length = sizeof big_endian;
    memcpy(&feature.value, &big_endian, sizeof big_endian);
    memcpy(at, &feature, sizeof feature);
}

static RESPONSECODE answer_features(PUCHAR RxBuffer, DWORD RxLength, LPDWORD returned)
{
    const size_t size = sizeof(PCSC_TLV_STRUCTURE);

    if (RxLength < 3 * size)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    put_feature(RxBuffer, FEATURE_VERIFY_PIN_DIRECT, IOCTL_VERIFY_PIN);
    put_feature(RxBuffer + size, FEATURE_MODIFY_PIN_DIRECT, IOCTL_MODIFY_PIN);
    put_feature(RxBuffer + 2 * size, FEATURE_GET_TLV_PROPERTIES, IOCTL_PROPERTIES);
    *returned = 3 * size;
    holder_journal(&keypad.holder, "features -> verify modify properties");
    return IFD_SUCCESS;
}

static size_t put_property(unsigned char* at, unsigned char tag, const void* value, size_t length)
{
    at[0] = tag;
    at[1] = (unsigned char)length;
    memcpy(at + 2, value, length);
    return 2 + length;
}

static RESPONSECODE answer_properties(PUCHAR RxBuffer, DWORD RxLength, LPDWORD returned)
{
    /* No display (an LCD layout of 0), entry ended by the OK key, no timeout of its own
     * after the first key; multi-byte values are little-endian. */
    const unsigned char no_display[2] = {0, 0}, ok_key = 0x02, no_timeout = 0;
    const unsigned char min = KEYPAD_MIN_DIGITS, max = KEYPAD_MAX_DIGITS;
    unsigned char properties[64];
    size_t used = 0;

    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_wLcdLayout, no_display, 2);
    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_bEntryValidationCondition,
                         &ok_key, 1);
    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_bTimeOut2, &no_timeout, 1);
    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_bMinPINSize, &min, 1);
    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_bMaxPINSize, &max, 1);
    used += put_property(properties + used, PCSCv2_PART10_PROPERTY_sFirmwareID, KEYPAD_FIRMWARE,
                         strlen(KEYPAD_FIRMWARE));
    if (RxLength < used)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    memcpy(RxBuffer, properties, used);
    *returned = (DWORD)used;
    holder_journal(&keypad.holder, "properties -> min=%d max=%d", KEYPAD_MIN_DIGITS,
                   KEYPAD_MAX_DIGITS);
    return IFD_SUCCESS;
}

static RESPONSECODE answer_status(unsigned status, PUCHAR RxBuffer, LPDWORD returned)
{
    RxBuffer[0] = (unsigned char)(status >> 8);
    RxBuffer[1] = (unsigned char)status;
    *returned = 2;
    return IFD_SUCCESS;
}

/* "verify pin", "modify current new confirm", ...: the gate's line, and the start of the
 * journal's line for the request. */
static void describe_asks(const struct pin_entry_request* request, char* text, size_t capacity)
{
    size_t i, used;

    used = (size_t)snprintf(text, capacity, "%s",
                            request->kind == PIN_ENTRY_VERIFY ? "verify" : "modify");
    for (i = 0; i < request->role_count && used < capacity; ++i)
        used += (size_t)snprintf(text + used, capacity - used, " %s",
                                 pin_entry_role_name(request->roles[i]));
}

static void journal_request(const struct pin_entry_request* request, const char* asks)
{
    char offsets[32] = "";

    if (request->kind == PIN_ENTRY_MODIFY)
        snprintf(offsets, sizeof offsets, " offsets=%zu,%zu", request->offset_current,
                 request->offset_new);
    holder_journal(&keypad.holder,
                   "%s timeout=%u min=%u max=%u format=%02X block=%02X length=%02X%s", asks,
                   request->timeout_seconds, request->min_digits, request->max_digits,
                   request->format, request->block, request->length_format, offsets);
}

/* "typed 4 4 4": how many digits each entry had. */
static void describe_typed(const struct holder_keys* keys, char* text, size_t capacity)
{
    size_t i, used = (size_t)snprintf(text, capacity, "typed");

    for (i = 0; i < keys->count && used < capacity; ++i)
        used += (size_t)snprintf(text + used, capacity - used, " %zu", strlen(keys->entries[i]));
}

static RESPONSECODE send_typed(const struct pin_entry_request* request,
                               const struct holder_keys* keys, PUCHAR RxBuffer, DWORD RxLength,
                               LPDWORD returned)
{
    const char* entries[PIN_ENTRY_MAX_ENTRIES];
    unsigned char command[PIN_ENTRY_MAX_COMMAND];
    char typed[64];
    unsigned refusal;
    long answer_length;
    size_t i;

    for (i = 0; i < keys->count; ++i)
        entries[i] = keys->entries[i];
    describe_typed(keys, typed, sizeof typed);
    refusal = pin_entry_check(request, entries, keys->count);
    if (refusal == 0 && !pin_entry_place(request, entries, keys->count, command))
        refusal = 0x6B80;
    if (refusal != 0) {
        holder_journal(&keypad.holder, "%s -> %04X", typed, refusal);
        return answer_status(refusal, RxBuffer, returned);
    }
    holder_journal(&keypad.holder, "%s", typed);
    answer_length = send_to_card(command, request->command_length, RxBuffer, RxLength);
    memset(command, 0, sizeof command);
    if (answer_length < 0)
        return IFD_COMMUNICATION_ERROR;
    *returned = (DWORD)answer_length;
    return IFD_SUCCESS;
}

static RESPONSECODE enter_pin(enum pin_entry_kind kind, PUCHAR TxBuffer, DWORD TxLength,
                              PUCHAR RxBuffer, DWORD RxLength, LPDWORD returned)
{
    struct pin_entry_request request;
    struct holder_keys keys;
    char asks[64];
    unsigned seconds;
    RESPONSECODE result;

    if (!pin_entry_read(kind, TxBuffer, TxLength, &request)) {
        holder_journal(&keypad.holder, "%s structure not understood (%lu bytes)",
                       kind == PIN_ENTRY_VERIFY ? "verify" : "modify", (unsigned long)TxLength);
        return IFD_NOT_SUPPORTED;
    }
    if (RxLength < 2)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    describe_asks(&request, asks, sizeof asks);
    journal_request(&request, asks);
    if (!card_link_present(&keypad.link)) {
        holder_journal(&keypad.holder, "no card -> error");
        return IFD_COMMUNICATION_ERROR;
    }
    seconds = request.timeout_seconds ? request.timeout_seconds : KEYPAD_DEFAULT_SECONDS;
    holder_wait(&keypad.holder, &keypad.link, asks, request.role_count, seconds, &keys);
    switch (keys.action) {
    case HOLDER_TYPED:
        result = send_typed(&request, &keys, RxBuffer, RxLength, returned);
        break;
    case HOLDER_CANCELLED:
        holder_journal(&keypad.holder, "cancel -> 6401");
        result = answer_status(0x6401, RxBuffer, returned);
        break;
    case HOLDER_TIMED_OUT:
        holder_journal(&keypad.holder, "timeout -> 6400");
        result = answer_status(0x6400, RxBuffer, returned);
        break;
    case HOLDER_IDLE:
        holder_journal(&keypad.holder, "no keys in %u s -> 6400", seconds);
        result = answer_status(0x6400, RxBuffer, returned);
        break;
    case HOLDER_CARD_GONE:
    default:
        /* As a reader whose card is pulled during PIN entry: the operation fails, and the
         * next presence poll finds the slot empty. */
        holder_journal(&keypad.holder, "removed -> error");
        result = IFD_COMMUNICATION_ERROR;
        break;
    }
    memset(&keys, 0, sizeof keys);
    return result;
}

RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR TxBuffer, DWORD TxLength,
                         PUCHAR RxBuffer, DWORD RxLength, LPDWORD pdwBytesReturned)
{
    (void)Lun;
    if (!pdwBytesReturned)
        return IFD_COMMUNICATION_ERROR;
    *pdwBytesReturned = 0;
    if (!RxBuffer)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    switch (dwControlCode) {
    case CM_IOCTL_GET_FEATURE_REQUEST:
        return answer_features(RxBuffer, RxLength, pdwBytesReturned);
    case IOCTL_PROPERTIES:
        return answer_properties(RxBuffer, RxLength, pdwBytesReturned);
    case IOCTL_VERIFY_PIN:
        return enter_pin(PIN_ENTRY_VERIFY, TxBuffer, TxLength, RxBuffer, RxLength,
                         pdwBytesReturned);
    case IOCTL_MODIFY_PIN:
        return enter_pin(PIN_ENTRY_MODIFY, TxBuffer, TxLength, RxBuffer, RxLength,
                         pdwBytesReturned);
    default:
        holder_journal(&keypad.holder, "control %08lX -> not supported",
                       (unsigned long)dwControlCode);
        return IFD_ERROR_NOT_SUPPORTED;
    }
}
