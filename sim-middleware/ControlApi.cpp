// The exported control functions of SimControl.h, over the simulator and its journal.
#include "SimControl.h"

#include "CallJournal.h"
#include "ForcedResults.h"
#include "OverlapDetector.h"
#include "ScheduledRemovals.h"
#include "Simulator.h"
#include "StartState.h"
#include "StateText.h"

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace sim {
namespace {

// One reason per thread, so a failing call on one thread does not overwrite what another is about
// to read.
thread_local std::string t_lastError;

// The refusal text in sim_add_reader spells this number out, so the two have to change together.
constexpr std::size_t kReaderNameSize = 64;

// Runs a control step that answers true or false with a reason, and turns it into 0 or -1
// for C callers. Nothing thrown inside gets out.
template <typename Step> int Control(Step&& step) noexcept
{
    // A step reports failure by returning false after writing its reason into error. Success
    // empties the thread's last error, so an old reason does not outlive a later call that worked.
    try {
        std::string error;
        if (step(error)) {
            t_lastError.clear();
            return 0;
        }
        t_lastError = error;
    } catch (const std::exception& failure) {
        t_lastError = failure.what();
    } catch (...) {
        t_lastError = "unexpected failure";
    }
    return -1;
}

// A PIN of the token in the slot, or the card's PUK.
Pin* FindPin(World& world, CK_SLOT_ID slot, SimPinKind kind, std::string& error)
{
    const auto location = world.Locate(slot);
    Token* token = location ? location->TokenHere() : nullptr;
    if (token == nullptr) {
        error = "no token in slot " + std::to_string(slot);
        return nullptr;
    }
    // The PUK belongs to the card, so each slot of a reader that holds a token leads to the same
    // one; a kind other than SIM_PUK gives the user PIN of this slot's token. TokenHere has
    // already established that the card is there, which makes the dereference valid.
    return kind == SIM_PUK ? &location->reader->card->puk : &token->userPin;
}

// Null, with a reason, for an unknown slot, an empty reader and the hotplug placeholder alike. The
// pointer leads into the world that Edit lends out, so callers use it inside the Edit callback and
// do not keep it.
Token* FindToken(World& world, CK_SLOT_ID slot, std::string& error)
{
    const auto location = world.Locate(slot);
    Token* token = location ? location->TokenHere() : nullptr;
    if (token == nullptr) {
        error = "no token in slot " + std::to_string(slot);
    }
    return token;
}

Reader* FindPinpadReader(World& world, int index, std::string& error)
{
    // The sign is tested before the cast, because a negative index has no size_t equivalent. The
    // placeholder is refused as if it did not exist, although it takes up an index in the readers
    // vector.
    if (index < 0 || static_cast<std::size_t>(index) >= world.readers.size() ||
        world.readers[static_cast<std::size_t>(index)].placeholder) {
        error = "no reader " + std::to_string(index);
        return nullptr;
    }
    Reader& reader = world.readers[static_cast<std::size_t>(index)];
    if (!reader.pinpad) {
        error = "reader " + std::to_string(index) + " has no keypad";
        return nullptr;
    }
    return &reader;
}

bool SetKeypadHeld(int reader, bool held, std::string& error)
{
    // Reports through error instead of the thread's last error, so the exported functions have to
    // wrap it in Control.
    return Simulator::Instance().Edit(
        [&](World& world, std::string& reason) {
            Reader* pinpad = FindPinpadReader(world, reader, reason);
            if (pinpad != nullptr) {
                pinpad->keypadHeld = held;
            }
            return pinpad != nullptr;
        },
        error);
}

// The function named for something a test scheduled at its nth call, counted from 1.
std::optional<FunctionId> ScheduledCall(const char* function, unsigned long nthCall,
                                        std::string& error)
{
    // A null name is treated as an unknown function. The conditional in the message matters too,
    // since a std::string must not be built from a null pointer.
    const auto id = function != nullptr ? FindFunction(function) : std::nullopt;
    if (!id) {
        error = "unknown function '" + std::string(function != nullptr ? function : "") + "'";
        return std::nullopt;
    }
    // Checked after the name, so a call wrong in both respects reports the function.
    if (nthCall == 0) {
        error = "calls are counted from 1";
        return std::nullopt;
    }
    return id;
}

bool LoadWorld(std::optional<World> world, std::string& error)
{
    // An empty world means that parsing failed: the short circuit skips Load, leaving the
    // simulator as it was and the parser's reason in error.
    return world && Simulator::Instance().Load(std::move(*world), error);
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

SIM_API const char* sim_last_error(void)
{
    // The pointer leads into this thread's string, so it holds only until the next function run
    // through Control on the same thread. Copy the text to keep it longer. Reading it does not
    // clear it.
    return t_lastError.c_str();
}

SIM_API void sim_reset(void)
{
    // The journal, the forced answers, the scheduled removals and the overlap state live outside
    // the simulator, so each needs clearing of its own. Having no return value, the function shows
    // a failure only through sim_last_error.
    Control([](std::string&) {
        Simulator::Instance().Reset();
        CallJournal::Instance().Clear();
        ForcedResults::Instance().Clear();
        ScheduledRemovals::Instance().Clear();
        ClearOverlap();
        return true;
    });
}

SIM_API int sim_load_demo_state(void)
{
    return Control([](std::string& error) { return LoadWorld(LoadDemoState(error), error); });
}

SIM_API int sim_load_state_text(const char* text)
{
    return Control([&](std::string& error) {
        if (text == nullptr) {
            error = "no state text";
            return false;
        }
        // Text has no folder of its own, so the parser is handed the process's working directory
        // as it is at the moment of the call.
        return LoadWorld(ParseState(text, std::filesystem::current_path(), error), error);
    });
}

SIM_API int sim_load_state_file(const char* path)
{
    return Control([&](std::string& error) {
        if (path == nullptr) {
            error = "no state file";
            return false;
        }
        return LoadWorld(LoadStateFile(path, error), error);
    });
}

SIM_API int sim_add_reader(const char* name, int pinpad)
{
    std::optional<std::size_t> index;
    const int status = Control([&](std::string& error) {
        // The limit counts bytes, not characters: 64 bytes pass and 65 do not, so a UTF-8 name
        // with accents reaches it sooner. The null test has to come first, as string_view would
        // read through the pointer.
        if (name == nullptr || std::string_view(name).size() > kReaderNameSize) {
            error = "a reader name has at most 64 bytes";
            return false;
        }
        // Fields not set here keep their defaults: two slots, no card, and placed false, so this
        // function chooses no slot id.
        Reader reader;
        reader.name = name;
        reader.pinpad = pinpad != 0;
        index = Simulator::Instance().AddReader(std::move(reader), error);
        return index.has_value();
    });
    // Control gives 0 only when the step saw a value in index, which is what makes the dereference
    // valid.
    return status == 0 ? static_cast<int>(*index) : -1;
}

SIM_API int sim_reader_count(void)
{
    // Stays -1 if the edit fails, which keeps a failure apart from a world with 0 readers. The
    // hotplug placeholder is counted as well.
    int count = -1;
    Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string&) {
                count = static_cast<int>(world.readers.size());
                return true;
            },
            error);
    });
    return count;
}

SIM_API CK_SLOT_ID sim_reader_first_slot(int reader)
{
    // A failure returns 0, but 0 is also a valid slot id. To tell them apart, look at
    // sim_last_error, which is empty after a success.
    CK_SLOT_ID slot = 0;
    Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                if (reader < 0 || static_cast<std::size_t>(reader) >= world.readers.size()) {
                    reason = "no reader " + std::to_string(reader);
                    return false;
                }
                slot = world.readers[static_cast<std::size_t>(reader)].firstSlot;
                return true;
            },
            error);
    });
    return slot;
}

SIM_API int sim_insert_card(int reader, const char* card_text)
{
    return Control([&](std::string& error) {
        std::optional<Card> card;
        // Null text means the card in the first reader of the demo state. That state is loaded
        // afresh for each call, so changes made to an earlier demo card do not show up in the next
        // one.
        if (card_text != nullptr) {
            card = ParseCard(card_text, std::filesystem::current_path(), error);
        } else if (auto demo = LoadDemoState(error)) {
            card = std::move(demo->readers.front().card);
        }
        if (!card) {
            return false;
        }
        // Only the sign is tested here, to keep the cast below meaningful; the index is not
        // compared with the number of readers. A bad card text is reported ahead of a bad index.
        if (reader < 0) {
            error = "no reader " + std::to_string(reader);
            return false;
        }
        return Simulator::Instance().InsertCard(static_cast<std::size_t>(reader), std::move(*card),
                                                error);
    });
}

SIM_API int sim_remove_card(int reader)
{
    return Control([&](std::string& error) {
        // A negative index would turn into a huge size_t in the cast, and the reason would then
        // name a number the caller never passed.
        if (reader < 0) {
            error = "no reader " + std::to_string(reader);
            return false;
        }
        return Simulator::Instance().RemoveCard(static_cast<std::size_t>(reader), error);
    });
}

SIM_API int sim_set_pin(CK_SLOT_ID slot, SimPinKind kind, const char* value, int tries_left)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Pin* pin = FindPin(world, slot, kind, reason);
                if (pin == nullptr) {
                    return false;
                }
                // Both tests come before the first write, so a refused call changes neither the
                // PIN nor its counter. A null value skips the length rule and keeps the PIN.
                if (value != nullptr && !pin->LengthAllowed(std::string_view(value).size())) {
                    reason = "the value does not fit the PIN's length rule";
                    return false;
                }
                // With a maximum of 3, tries_left 3 passes and 4 is refused. A negative number
                // passes too and means that the counter is left alone.
                if (tries_left > static_cast<int>(pin->maxTries)) {
                    reason = "more tries than the PIN's maximum";
                    return false;
                }
                if (value != nullptr) {
                    pin->value = value;
                }
                // Setting a value does not refill the counter: a PIN with 1 try left still has 1
                // unless tries_left says otherwise.
                if (tries_left >= 0) {
                    pin->triesLeft = static_cast<unsigned>(tries_left);
                }
                return true;
            },
            error);
    });
}

SIM_API int sim_pin_tries_left(CK_SLOT_ID slot, SimPinKind kind)
{
    // Stays -1 when the slot has no token, so 0 always means a PIN or PUK with no tries left.
    int tries = -1;
    Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                const Pin* pin = FindPin(world, slot, kind, reason);
                if (pin != nullptr) {
                    tries = static_cast<int>(pin->triesLeft);
                }
                return pin != nullptr;
            },
            error);
    });
    return tries;
}

SIM_API int sim_force_token_flags(CK_SLOT_ID slot, CK_FLAGS flags)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    // Leaves the masks of sim_force_token_flag_bits as they are, so both kinds of
                    // forcing can be in place on one token.
                    token->forcedFlags = flags;
                }
                return token != nullptr;
            },
            error);
    });
}

SIM_API int sim_force_token_flag_bits(CK_SLOT_ID slot, CK_FLAGS set, CK_FLAGS clear)
{
    return Control([&](std::string& error) {
        // Refused up front, because a bit present in both arguments would end up in both masks,
        // and they are meant to stay disjoint.
        if ((set & clear) != 0) {
            error = "a flag cannot be both set and cleared";
            return false;
        }
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    // A later forcing of a bit overrides an earlier one.
                    token->forcedSetBits = (token->forcedSetBits & ~clear) | set;
                    // Each mask drops the bits that the other gains, so no bit is in both. With
                    // 0x5 forced set, a call with set 0x2 and clear 0x4 leaves 0x3 in
                    // forcedSetBits and adds 0x4 to forcedClearBits.
                    token->forcedClearBits = (token->forcedClearBits & ~set) | clear;
                }
                return token != nullptr;
            },
            error);
    });
}

SIM_API int sim_clear_forced_token_flags(CK_SLOT_ID slot)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    // Undoes both ways of forcing together; there is no call here that lifts just
                    // one of them or a single bit.
                    token->forcedFlags.reset();
                    token->forcedSetBits = 0;
                    token->forcedClearBits = 0;
                }
                return token != nullptr;
            },
            error);
    });
}

SIM_API int sim_queue_keypad(int reader, SimKeypadAction action, const char* first,
                             const char* second)
{
    return Control([&](std::string& error) {
        // The entry is completed before the world is touched, so an invalid action or missing
        // digits queue nothing. Its kind starts as Digits, which is why the first case does not
        // set it.
        KeypadEntry entry;
        switch (action) {
        case SIM_KEYPAD_DIGITS:
            if (first == nullptr) {
                error = "digits need at least the first PIN";
                return false;
            }
            entry.first = first;
            // Only a PIN change uses the second value; for a login or an unblock the caller may
            // pass null, which becomes an empty string.
            entry.second = second != nullptr ? second : "";
            break;
        case SIM_KEYPAD_CANCEL:
            entry.kind = KeypadEntry::Kind::Cancel;
            break;
        case SIM_KEYPAD_TIMEOUT:
            entry.kind = KeypadEntry::Kind::Timeout;
            break;
        case SIM_KEYPAD_NOT_SUPPORTED:
            entry.kind = KeypadEntry::Kind::NotSupported;
            break;
        // C callers can pass any integer as the enum, so a value outside the four actions has to
        // be caught here.
        default:
            error = "unknown keypad action";
            return false;
        }
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Reader* pinpad = FindPinpadReader(world, reader, reason);
                if (pinpad != nullptr) {
                    // Added at the back, so entries queued for several PIN operations keep the
                    // order of the calls.
                    pinpad->keypad.push_back(std::move(entry));
                }
                return pinpad != nullptr;
            },
            error);
    });
}

SIM_API int sim_set_keypad_delay(int reader, unsigned long milliseconds)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Reader* pinpad = FindPinpadReader(world, reader, reason);
                if (pinpad != nullptr) {
                    // The delay is stored on the reader and not in a queued entry, so it does not
                    // matter whether it is set before or after sim_queue_keypad.
                    pinpad->keypadDelay = std::chrono::milliseconds(milliseconds);
                }
                return pinpad != nullptr;
            },
            error);
    });
}

SIM_API int sim_hold_keypad(int reader)
{
    // Holding is a flag and not a count: one release ends it, however many times the keypad was
    // held.
    return Control([&](std::string& error) { return SetKeypadHeld(reader, true, error); });
}

SIM_API int sim_release_keypad(int reader)
{
    return Control([&](std::string& error) { return SetKeypadHeld(reader, false, error); });
}

SIM_API int sim_keypad_prompting(int reader)
{
    // Three outcomes share the int: 1 while prompting, 0 when not, and -1 when the question could
    // not be answered. The optional keeps that last case apart from a plain no.
    std::optional<bool> prompting;
    Control([&](std::string& error) {
        if (reader < 0) {
            error = "no reader " + std::to_string(reader);
            return false;
        }
        prompting = Simulator::Instance().KeypadPrompting(static_cast<std::size_t>(reader), error);
        return prompting.has_value();
    });
    return prompting ? (*prompting ? 1 : 0) : -1;
}

SIM_API int sim_add_object(CK_SLOT_ID slot, const char* object_text, CK_OBJECT_HANDLE* handle)
{
    return Control([&](std::string& error) {
        if (object_text == nullptr) {
            error = "no object text";
            return false;
        }
        auto object = ParseObject(object_text, std::filesystem::current_path(), error);
        if (!object) {
            return false;
        }
        const auto added = Simulator::Instance().AddObject(slot, std::move(*object), error);
        // The handle is optional for the caller. On failure it is not written, so a variable
        // passed in keeps its former value.
        if (added && handle != nullptr) {
            *handle = *added;
        }
        return added.has_value();
    });
}

SIM_API int sim_add_certificate(CK_SLOT_ID slot, const char* label, const unsigned char* id,
                                size_t id_length, const unsigned char* der, size_t der_length,
                                CK_OBJECT_HANDLE* handle)
{
    return Control([&](std::string& error) {
        // A null pointer is accepted only with length 0, where the range built from it below is
        // empty and valid.
        if ((id == nullptr && id_length != 0) || (der == nullptr && der_length != 0)) {
            error = "no bytes behind a length";
            return false;
        }
        TokenObject object;
        object.attributes[CKA_CLASS] = UlongBytes(CKO_CERTIFICATE);
        // The label ends at its first NUL, whereas id and DER carry explicit lengths and may
        // contain zero bytes. A missing label is stored as an empty attribute and not left out.
        const std::string_view labelText = label != nullptr ? label : "";
        object.attributes[CKA_LABEL] = Bytes(labelText.begin(), labelText.end());
        object.attributes[CKA_ID] = Bytes(id, id + id_length);
        object.attributes[CKA_VALUE] = Bytes(der, der + der_length);
        // Has to follow the setting of CKA_CLASS: the X.509 certificate type is added only when
        // the class is already there.
        FillObjectDefaults(object);
        const auto added = Simulator::Instance().AddObject(slot, std::move(object), error);
        if (added && handle != nullptr) {
            *handle = *added;
        }
        return added.has_value();
    });
}

SIM_API int sim_force_result(const char* function, unsigned long nth_call, CK_RV result)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        if (id) {
            // The second member carries a result and the third a count; whichever the kind does
            // not call for is filled with CKR_OK or 0.
            ForcedResults::Instance().Add(*id, nth_call,
                                          ForcedAnswer{ForcedAnswer::Kind::Result, result, 0});
        }
        return id.has_value();
    });
}

SIM_API int sim_force_null_function_list(unsigned long nth_call)
{
    return Control([&](std::string& error) {
        // The name is fixed, so what the caller can get wrong is an nth_call of 0.
        const auto id = ScheduledCall("C_GetFunctionList", nth_call, error);
        if (id) {
            ForcedResults::Instance().Add(
                *id, nth_call, ForcedAnswer{ForcedAnswer::Kind::NullFunctionList, CKR_OK, 0});
        }
        return id.has_value();
    });
}

SIM_API int sim_force_count(const char* function, unsigned long nth_call, CK_ULONG count)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        if (!id) {
            return false;
        }
        // Tested before Add, so a refused function leaves nothing scheduled.
        if (*id != FunctionId::GetSlotList && *id != FunctionId::GetAttributeValue) {
            error = "only C_GetSlotList and C_GetAttributeValue report a count that can be forced";
            return false;
        }
        ForcedResults::Instance().Add(*id, nth_call,
                                      ForcedAnswer{ForcedAnswer::Kind::Count, CKR_OK, count});
        return true;
    });
}

SIM_API int sim_remove_card_at_call(int reader, const char* function, unsigned long nth_call,
                                    int after_call)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        if (!id) {
            return false;
        }
        // This edit changes nothing; it only checks the index, so that a wrong one fails now and
        // not at the scheduled call. An empty reader is accepted, since its card may be inserted
        // later.
        const bool readerKnown = Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                if (reader < 0 || static_cast<std::size_t>(reader) >= world.readers.size() ||
                    world.readers[static_cast<std::size_t>(reader)].placeholder) {
                    reason = "no reader " + std::to_string(reader);
                    return false;
                }
                return true;
            },
            error);
        if (readerKnown) {
            ScheduledRemovals::Instance().Add(static_cast<std::size_t>(reader), *id, nth_call,
                                              after_call != 0
                                                  ? ScheduledRemovals::When::AfterCall
                                                  : ScheduledRemovals::When::BeforeCall);
        }
        return readerKnown;
    });
}

SIM_API size_t sim_journal_size(void)
{
    // Also the answer if the journal cannot be read, so 0 alone does not prove that it is empty.
    std::size_t size = 0;
    Control([&](std::string&) {
        size = CallJournal::Instance().Size();
        return true;
    });
    return size;
}

SIM_API int sim_journal_get(size_t index, SimCallRecord* record)
{
    return Control([&](std::string& error) {
        const auto found = CallJournal::Instance().At(index);
        // A null record is refused with the same reason as a missing index, before anything is
        // written through the pointer.
        if (!found || record == nullptr) {
            error = "no journal record " + std::to_string(index);
            return false;
        }
        *record = *found;
        return true;
    });
}

SIM_API void sim_journal_clear(void)
{
    Control([](std::string&) {
        CallJournal::Instance().Clear();
        return true;
    });
}

SIM_API unsigned long sim_current_thread_id(void)
{
    return CurrentThreadId();
}

SIM_API int sim_overlap_detected(void)
{
    // Bypasses Control, as do the thread id and the number of calls in flight, so asking leaves
    // the last error untouched.
    return OverlapDetected() ? 1 : 0;
}

SIM_API int sim_calls_in_flight(void)
{
    return CallsInFlight();
}

} // extern "C"
