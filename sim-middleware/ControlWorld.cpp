// The control functions of SimControl.h that set up the world: the state, readers, cards
// and objects.
#include "SimControl.h"

#include "CallJournal.h"
#include "CallObserver.h"
#include "ControlSupport.h"
#include "ForcedResults.h"
#include "OverlapDetector.h"
#include "ScheduledRemovals.h"
#include "Simulator.h"
#include "StartState.h"
#include "StateText.h"

#include <filesystem>
#include <string>
#include <utility>

namespace sim {
namespace {

// Counted in bytes without the terminating zero: a name of 64 bytes passes, one of 65 does not.
constexpr std::size_t kReaderNameSize = 64;

// Takes what a parser returned. An empty world means parsing failed and the parser was given the
// same error text to fill, so the simulator is not called and keeps the state it has.
bool LoadWorld(std::optional<World> world, std::string& error)
{
    return world && Simulator::Instance().Load(std::move(*world), error);
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

// The pointer leads into the calling thread's own string, so it holds only until that thread's
// next control call, which clears or replaces the text. This function does not go through Control,
// so reading the text does not clear it.
SIM_API const char* sim_last_error(void)
{
    return LastControlError().c_str();
}

// Empties the simulator and also the journal, forced results, scheduled removals, overlap mark and
// observer, which live outside the world and would otherwise carry over into the next test. An
// exception in one step skips those after it and shows only in sim_last_error, as nothing is
// returned.
SIM_API void sim_reset(void)
{
    Control([](std::string&) {
        Simulator::Instance().Reset();
        CallJournal::Instance().Clear();
        ForcedResults::Instance().Clear();
        ScheduledRemovals::Instance().Clear();
        ClearOverlap();
        SetCallObserver(nullptr, nullptr);
        return true;
    });
}

SIM_API int sim_load_demo_state(void)
{
    return Control([](std::string& error) { return LoadWorld(LoadDemoState(error), error); });
}

// The text is parsed in full before the simulator is given the result, so a mistake in it leaves
// the present state standing.
SIM_API int sim_load_state_text(const char* text)
{
    return Control([&](std::string& error) {
        if (text == nullptr) {
            error = "no state text";
            return false;
        }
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

// Returns the new reader's index, not 0, on success. A null name is refused with the same message
// as one that is too long.
SIM_API int sim_add_reader(const char* name, int pinpad)
{
    std::optional<std::size_t> index;
    const int status = Control([&](std::string& error) {
        if (name == nullptr || std::string_view(name).size() > kReaderNameSize) {
            error = "a reader name has at most 64 bytes";
            return false;
        }
        Reader reader;
        reader.name = name;
        reader.pinpad = pinpad != 0;
        index = Simulator::Instance().AddReader(std::move(reader), error);
        return index.has_value();
    });
    // Status 0 comes only from a step that found a value in the index, so it is not read when
    // empty.
    return status == 0 ? static_cast<int>(*index) : -1;
}

// Counts the hotplug placeholder as well if the world has one, so an index below this count can
// still be refused by functions that use FindReader.
SIM_API int sim_reader_count(void)
{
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

// The slot type is unsigned and has no -1, so a failure returns 0. A caller tells the two apart by
// sim_last_error, which success clears. The index is checked here and not by FindReader, so a
// placeholder reader gets an answer too.
SIM_API CK_SLOT_ID sim_reader_first_slot(int reader)
{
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

// Without card text, the card of the built-in demonstration state goes in. The card is made before
// the reader number is checked, so when both are wrong the card's error is the one reported.
SIM_API int sim_insert_card(int reader, const char* card_text)
{
    return Control([&](std::string& error) {
        std::optional<Card> card;
        if (card_text != nullptr) {
            card = ParseCard(card_text, std::filesystem::current_path(), error);
        } else if (auto demo = LoadDemoState(error)) {
            // The demonstration state was loaded just for this call, so its card can be moved out;
            // the simulator's own world is not involved.
            card = std::move(demo->readers.front().card);
        }
        if (!card) {
            return false;
        }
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
        // A negative number must be stopped before the cast makes it a large index.
        if (reader < 0) {
            error = "no reader " + std::to_string(reader);
            return false;
        }
        return Simulator::Instance().RemoveCard(static_cast<std::size_t>(reader), error);
    });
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
        // The handle is written only on success, and a caller that does not want it passes null.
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
        // A null pointer with length 0 is allowed and gives an empty attribute, since adding 0 to
        // null is valid and the range is empty. A null pointer with a length would read from
        // nowhere.
        if ((id == nullptr && id_length != 0) || (der == nullptr && der_length != 0)) {
            error = "no bytes behind a length";
            return false;
        }
        TokenObject object;
        object.attributes[CKA_CLASS] = UlongBytes(CKO_CERTIFICATE);
        // A null label still gives the object a label attribute, an empty one.
        const std::string_view labelText = label != nullptr ? label : "";
        object.attributes[CKA_LABEL] = Bytes(labelText.begin(), labelText.end());
        object.attributes[CKA_ID] = Bytes(id, id + id_length);
        object.attributes[CKA_VALUE] = Bytes(der, der + der_length);
        // Called once class, label, ID and value are in place, so the defaults are worked out for
        // a certificate with these.
        FillObjectDefaults(object);
        const auto added = Simulator::Instance().AddObject(slot, std::move(object), error);
        if (added && handle != nullptr) {
            *handle = *added;
        }
        return added.has_value();
    });
}

} // extern "C"
