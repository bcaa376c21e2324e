/*
 * Control interface of the simulated card middleware.
 *
 * The module itself is reached like any PKCS#11 module, through C_GetFunctionList. These
 * functions let tests (linked to the library, or through dlsym) set up readers and cards,
 * script the pinpad keypad, inject failures and read back what the module received. None
 * of them is a PKCS#11 call: they are not journalled and never count as overlapping calls.
 *
 * Functions returning int answer 0 on success and -1 on failure, with the reason in
 * sim_last_error(), unless said otherwise. The state text format is described in
 * sim-middleware/README.md.
 */
#ifndef KELVANE_SIM_CONTROL_H
#define KELVANE_SIM_CONTROL_H

#include <p11-kit/pkcs11.h>
#include <stddef.h>

#if defined(__GNUC__)
#define SIM_API __attribute__((visibility("default")))
#else
#define SIM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The text of the last control failure of the calling thread ("" if none). */
SIM_API const char* sim_last_error(void);

/* ---- State ------------------------------------------------------------------------- */

/* Back to the library's load-time condition: not initialised, no session, empty journal,
 * nothing forced or scheduled, overlap flag down, and no state: the next C_Initialize (or
 * control call) loads the start state again, from the file named by KELVANE_SIM_STATE or,
 * without it, the built-in demonstration card. */
SIM_API void sim_reset(void);

/* Replace the readers and cards. Sessions and logins are dropped, pending slot events
 * are discarded; whether the library is initialised does not change. Relative file: paths
 * in the text are taken from the current directory (text) or the file's folder (file). */
SIM_API int sim_load_demo_state(void);
SIM_API int sim_load_state_text(const char* text);
SIM_API int sim_load_state_file(const char* path);

/* ---- Readers and cards ------------------------------------------------------------- */

/* Adds a two-slot reader after the existing ones, on the next two free slot ids (at the next
 * base under sparse numbering, slot_ids = sparse or KELVANE_SIM_SLOT_IDS). Returns its index
 * (readers and the hotplug placeholder are numbered from 0 in the order of the state), or
 * -1. A reader appearing raises no slot event. */
SIM_API int sim_add_reader(const char* name, int pinpad);
SIM_API int sim_reader_count(void);
/* The reader's first slot n (its other slots follow: n + 1, n + 2); 0 for an unknown
 * reader too, which sim_last_error then names. */
SIM_API CK_SLOT_ID sim_reader_first_slot(int reader);

/* Puts a card into an empty reader. card_text is a [card] section with its [token] and
 * [object] sections, in the state format; NULL inserts the demonstration card. Queues one
 * slot event for each slot of the reader, lowest first. */
SIM_API int sim_insert_card(int reader, const char* card_text);
/* Takes the card out: its logins end, its sessions are closed (or kept dead, with
 * removed_sessions = device_removed), and one slot event for each slot of the reader is
 * queued. */
SIM_API int sim_remove_card(int reader);
/* The card leaves the reader just before (after_call = 0) or just after (after_call = 1)
 * the nth call of the function (full name, "C_OpenSession"; 1 = the next call) from now
 * on, as sim_remove_card would take it. Nothing happens if the reader is empty by then. */
SIM_API int sim_remove_card_at_call(int reader, const char* function, unsigned long nth_call,
                                    int after_call);

/* ---- PINs and token flags ---------------------------------------------------------- */

typedef enum SimPinKind
{
    SIM_USER_PIN = 0, /* the PIN of the token in the given slot (PIN1 or PIN2) */
    SIM_PUK = 1       /* the card's PUK, the SO PIN of all its tokens */
} SimPinKind;

/* Sets a PIN's value (NULL keeps it) and its tries left (negative keeps it; at most the
 * maximum). */
SIM_API int sim_set_pin(CK_SLOT_ID slot, SimPinKind kind, const char* value, int tries_left);
/* Tries left, or -1. */
SIM_API int sim_pin_tries_left(CK_SLOT_ID slot, SimPinKind kind);

/* Makes C_GetTokenInfo report exactly these flags for the slot's token, whatever its PINs'
 * state, until cleared or the card is removed. PIN checks keep following the real
 * counters. */
SIM_API int sim_force_token_flags(CK_SLOT_ID slot, CK_FLAGS flags);
/* Forces only the named bits: C_GetTokenInfo reports the bits of set, never those of
 * clear, and every other bit as it would otherwise (live, or the whole word forced above).
 * Forcings add up, a later one winning for a bit both name; one call may not name a bit in
 * both set and clear. */
SIM_API int sim_force_token_flag_bits(CK_SLOT_ID slot, CK_FLAGS set, CK_FLAGS clear);
/* Ends both kinds of forcing. */
SIM_API int sim_clear_forced_token_flags(CK_SLOT_ID slot);

/* ---- Pinpad keypad ----------------------------------------------------------------- */

typedef enum SimKeypadAction
{
    SIM_KEYPAD_DIGITS = 0,       /* the holder types first (and second) */
    SIM_KEYPAD_CANCEL = 1,       /* the holder presses Cancel: CKR_FUNCTION_CANCELED */
    SIM_KEYPAD_TIMEOUT = 2,      /* nobody types: CKR_FUNCTION_CANCELED */
    SIM_KEYPAD_NOT_SUPPORTED = 3 /* the reader refuses the command: CKR_FUNCTION_NOT_SUPPORTED,
                                    at once, without the delay */
} SimKeypadAction;

/* Queues what the holder will do on the reader's keypad at the next PIN call with null
 * PINs. For C_Login first is the PIN; for C_SetPIN first is the current PIN and second the
 * new one; for C_InitPIN first is the new PIN. */
SIM_API int sim_queue_keypad(int reader, SimKeypadAction action, const char* first,
                             const char* second);
/* How long a keypad entry takes at least; the PKCS#11 call blocks that long. */
SIM_API int sim_set_keypad_delay(int reader, unsigned long milliseconds);
/* The keypad gate, so that a test decides when the holder has finished typing instead of
 * racing a delay. While the reader is held, a PIN call that takes its PINs from this
 * reader's keypad prompts (sim_keypad_prompting answers 1) and waits, without the module's
 * lock, until the reader is released; the keypad delay still applies as well. Releasing
 * lets every waiting call go on with its scripted entry. A card removed, a session closed,
 * C_Finalize or sim_reset end the wait at once. Loading a state and sim_reset release every
 * gate; releasing a reader that is not held is no mistake. */
SIM_API int sim_hold_keypad(int reader);
SIM_API int sim_release_keypad(int reader);
/* 1 while a PKCS#11 call waits for the holder on the reader's keypad, 0 when none does, -1
 * for an unknown reader. Lets a test act at the moment the reader prompts. */
SIM_API int sim_keypad_prompting(int reader);

/* ---- Objects ----------------------------------------------------------------------- */

/* Adds an object described by one [object] section to the token in the slot; the new
 * object's handle goes to *handle when handle is not NULL. */
SIM_API int sim_add_object(CK_SLOT_ID slot, const char* object_text, CK_OBJECT_HANDLE* handle);
/* Adds a public X.509 certificate object (CKA_TOKEN true) with the given label, id and
 * value. */
SIM_API int sim_add_certificate(CK_SLOT_ID slot, const char* label, const unsigned char* id,
                                size_t id_length, const unsigned char* der, size_t der_length,
                                CK_OBJECT_HANDLE* handle);

/* ---- Forced answers ---------------------------------------------------------------- */

/* The nth call of the function (full name, "C_Login"; 1 = the next call) from now on
 * returns result and does nothing else: no argument is read or written. Works for
 * C_GetFunctionList too. When two forced answers fall on one call, the one asked for first
 * wins and both are used up. */
SIM_API int sim_force_result(const char* function, unsigned long nth_call, CK_RV result);

/* The nth call of C_GetFunctionList from now on answers CKR_OK and writes a null list
 * pointer. */
SIM_API int sim_force_null_function_list(unsigned long nth_call);

/* The nth call of the function from now on answers CKR_OK and reports count without doing
 * anything else. C_GetSlotList sets *pulCount = count and writes no slot (a null pulCount
 * is left alone); C_GetAttributeValue sets the first template entry's ulValueLen = count
 * and writes no byte. Any other function is refused. */
SIM_API int sim_force_count(const char* function, unsigned long nth_call, CK_ULONG count);

/* A module that never says stop. While slot is not 0, every C_WaitForSlotEvent that finds
 * no real event pending answers CKR_OK with an event in that slot. While objects is not 0,
 * a C_FindObjects whose search has given all its objects gives the last of them again
 * (CKR_OK, count 1) instead of a count of 0; a search that found nothing still ends. Each
 * call replaces both settings; sim_reset ends them. */
SIM_API int sim_set_endless(CK_SLOT_ID slot, int objects);

/* ---- Journal ----------------------------------------------------------------------- */

/* Fields a call does not have hold SIM_NOT_APPLICABLE. */
#define SIM_NOT_APPLICABLE ((CK_ULONG)-1)
#define SIM_RECORDED_ATTRIBUTES 8

typedef struct SimCallRecord
{
    unsigned long sequence;    /* order in which calls entered the module, from 1 */
    char function[32];         /* "C_OpenSession" */
    CK_SLOT_ID slot;           /* the slot passed, or written by C_WaitForSlotEvent */
    CK_SESSION_HANDLE session; /* the session passed, or created by C_OpenSession */
    CK_OBJECT_HANDLE object;   /* C_GetAttributeValue */
    CK_FLAGS flags;            /* C_OpenSession, C_WaitForSlotEvent; tokenPresent of
                                  C_GetSlotList */
    CK_USER_TYPE user_type;    /* C_Login */
    int null_pins;             /* 1 when every PIN pointer of C_Login, C_SetPIN or C_InitPIN
                                  was NULL (keypad entry), 0 otherwise; -1 for other calls */
    CK_ULONG count;            /* C_GetSlotList: the count returned; C_FindObjects: the
                                  number of handles returned; C_FindObjectsInit and
                                  C_GetAttributeValue: the template size */
    CK_ULONG attribute_count;  /* recorded template entries (at most SIM_RECORDED_ATTRIBUTES) */
    CK_ATTRIBUTE_TYPE attribute_types[SIM_RECORDED_ATTRIBUTES];
    CK_ULONG attribute_lengths[SIM_RECORDED_ATTRIBUTES]; /* ulValueLen as passed in */
    CK_RV result;
    int forced;              /* 1 when a sim_force_... function chose the answer */
    unsigned long thread_id; /* kernel thread id of the caller (gettid) */
    /* Where the PINs of C_Login and C_InitPIN (entry 0) and the old and new PIN of C_SetPIN
     * (entries 0 and 1) were, as passed; 0 otherwise. Only the address is kept, so a test can
     * tell that the caller wiped those very bytes afterwards; the module reads the PIN during
     * the call and keeps nothing of it. */
    const void* pin_addresses[2];
} SimCallRecord;

/* Completed calls, in the order they entered the module. A call still running is not in
 * the journal yet. */
SIM_API size_t sim_journal_size(void);
SIM_API int sim_journal_get(size_t index, SimCallRecord* record);
/* Empties the journal; sequence numbers start again at 1. */
SIM_API void sim_journal_clear(void);
/* The thread id the journal records for the calling thread. */
SIM_API unsigned long sim_current_thread_id(void);

/* ---- Observing calls --------------------------------------------------------------- */

/* Called on the caller's thread as each PKCS#11 call enters the module, before the module
 * does anything for it, with the function's full name ("C_Login"): a test sees what its own
 * program looks like while the module works (a cursor, a window). NULL stops it; sim_reset
 * stops it too. The observer may use the control functions but must not call the module. */
typedef void (*SimCallObserver)(const char* function, void* context);
SIM_API void sim_observe_calls(SimCallObserver observer, void* context);

/* ---- Overlap ----------------------------------------------------------------------- */

/* 1 once two PKCS#11 calls have ever been running at the same time, 0 otherwise. Only
 * sim_reset lowers it. */
SIM_API int sim_overlap_detected(void);
/* How many PKCS#11 calls are running right now. */
SIM_API int sim_calls_in_flight(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVANE_SIM_CONTROL_H */
