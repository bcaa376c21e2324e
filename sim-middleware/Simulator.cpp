// Lifecycle of the simulated middleware and the changes tests make to its readers and cards.
#include "Simulator.h"

#include "StartState.h"

#include <cstdio>
#include <utility>

namespace sim {

// Brings the simulated middleware up and down and applies outside changes to its readers and
// cards. The world of readers is loaded once, on the first call that needs it, and then shared by
// the PKCS#11 operations and the control methods. Apart from Instance, the public methods here
// take m_mutex first; the private helpers take no lock and count on the caller holding it. Changes
// that can end a keypad wait finish by waking its waiters, which then look at the new state once
// the lock is free.
Simulator& Simulator::Instance()
{
    // Built on the first call; if several threads arrive together, one constructs it and the
    // others wait.
    static Simulator simulator;
    return simulator;
}

CK_RV Simulator::Initialize(CK_VOID_PTR initArgs)
{
    const Lock lock(m_mutex);
    // A repeated call is turned away before its arguments are looked at.
    if (m_initialized) {
        return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    }
    if (initArgs != nullptr) {
        const auto* args = static_cast<const CK_C_INITIALIZE_ARGS*>(initArgs);
        if (args->pReserved != nullptr) {
            return CKR_ARGUMENTS_BAD;
        }
        // Locking callbacks come all four or not at all. The module locks its own state
        // in any case, so either way is accepted.
        const int callbacks = (args->CreateMutex != nullptr) + (args->DestroyMutex != nullptr) +
                              (args->LockMutex != nullptr) + (args->UnlockMutex != nullptr);
        if (callbacks != 0 && callbacks != 4) {
            return CKR_ARGUMENTS_BAD;
        }
    }
    std::string error;
    if (!EnsureWorld(error)) {
        // The only way to tell whoever runs the program why the module is unusable.
        std::fprintf(stderr, "kelvane-sim-pkcs11: %s\n", error.c_str());
        // m_initialized is still false here, so the application may call again and the load is
        // tried anew.
        return CKR_GENERAL_ERROR;
    }
    // Slot events describe changes seen by an initialised library only.
    m_slotEvents.clear();
    m_initialized = true;
    return CKR_OK;
}

CK_RV Simulator::Finalize(CK_VOID_PTR reserved)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (reserved != nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    // The world itself stays, so changed PINs, used tries and inserted cards are still there after
    // the next Initialize.
    DropAllSessions();
    m_slotEvents.clear();
    // Waiters test this flag as soon as they get the lock back, so it has to change before the
    // lock is released. A pending PIN call then answers CKR_CRYPTOKI_NOT_INITIALIZED.
    m_initialized = false;
    WakeKeypadWaiters();
    return CKR_OK;
}

void Simulator::Reset()
{
    const Lock lock(m_mutex);
    DropAllSessions();
    m_slotEvents.clear();
    // Finalize and Load leave both endless settings alone; a test that wants them off calls this
    // or SetEndless. The handle counters are not reset, so handles from before stay unknown.
    m_endlessSlotEvents = 0;
    m_endlessObjects = false;
    m_world.reset();
    // A keypad wait checks this flag before it looks at m_world, which is empty by now. Leaving it
    // true would let the wait go on to use a world that is gone.
    m_initialized = false;
    WakeKeypadWaiters();
}

void Simulator::SetEndless(CK_SLOT_ID slotEvents, bool objects)
{
    const Lock lock(m_mutex);
    m_endlessSlotEvents = slotEvents;
    m_endlessObjects = objects;
}

bool Simulator::EnsureWorld(std::string& error)
{
    if (m_world) {
        return true;
    }
    auto world = LoadStartState(error);
    if (!world) {
        return false;
    }
    // Handles are given while the world is still local; m_world is set only once it is complete,
    // and after a failed load it stays empty for the next attempt.
    for (Reader& reader : world->readers) {
        if (reader.card) {
            GiveHandles(*reader.card);
        }
    }
    m_world = std::move(world);
    return true;
}

bool Simulator::Load(World world, std::string& error)
{
    const Lock lock(m_mutex);
    // The step that can fail comes first, while the running world, its sessions and its logins are
    // untouched.
    if (!world.AssignSlots(error)) {
        return false;
    }
    // Numbering goes on from the last handle given, so object handles from the replaced world
    // match nothing in the new one.
    for (Reader& reader : world.readers) {
        if (reader.card) {
            GiveHandles(*reader.card);
        }
    }
    DropAllSessions();
    m_slotEvents.clear();
    m_world = std::move(world);
    // A waiting PIN call finds its session gone. It answers CKR_SESSION_CLOSED if the new world
    // has a token in that slot, CKR_DEVICE_REMOVED otherwise.
    WakeKeypadWaiters();
    return true;
}

bool Simulator::InsertCard(std::size_t readerIndex, Card card, std::string& error)
{
    const Lock lock(m_mutex);
    if (!EnsureWorld(error)) {
        return false;
    }
    // A placeholder has a place in the list but counts as no reader at all.
    if (readerIndex >= m_world->readers.size() || m_world->readers[readerIndex].placeholder) {
        error = "no reader " + std::to_string(readerIndex);
        return false;
    }
    Reader& reader = m_world->readers[readerIndex];
    if (reader.card) {
        error = "reader " + std::to_string(readerIndex) + " already holds a card";
        return false;
    }
    // A card that was taken out and comes back gets new handles too. Sessions marked as removed
    // stay dead even if the same card returns.
    GiveHandles(card);
    reader.card = std::move(card);
    QueueSlotEvents(reader);
    return true;
}

bool Simulator::RemoveCard(std::size_t readerIndex, std::string& error)
{
    const Lock lock(m_mutex);
    if (!EnsureWorld(error)) {
        return false;
    }
    if (readerIndex >= m_world->readers.size() || !m_world->readers[readerIndex].card) {
        error = "no card in reader " + std::to_string(readerIndex);
        return false;
    }
    Reader& reader = m_world->readers[readerIndex];
    EndSessionsOfRemovedCard(reader);
    reader.card.reset();
    QueueSlotEvents(reader);
    // A wait on this reader ends now, because its session has been either erased or marked
    // cardRemoved.
    WakeKeypadWaiters();
    return true;
}

std::optional<std::size_t> Simulator::AddReader(Reader reader, std::string& error)
{
    const Lock lock(m_mutex);
    if (!EnsureWorld(error)) {
        return std::nullopt;
    }
    reader.placed = false;
    // Slots are assigned on a copy, so a refusal leaves the current world as it was. Sessions and
    // logins are kept and refer to their token by slot number, so they depend on existing slots
    // keeping theirs.
    World grown = *m_world;
    grown.readers.push_back(std::move(reader));
    if (!grown.AssignSlots(error)) {
        return std::nullopt;
    }
    m_world = std::move(grown);
    return m_world->readers.size() - 1;
}

std::optional<CK_OBJECT_HANDLE> Simulator::AddObject(CK_SLOT_ID slot, TokenObject object,
                                                     std::string& error)
{
    const Lock lock(m_mutex);
    if (!EnsureWorld(error)) {
        return std::nullopt;
    }
    const auto location = m_world->Locate(slot);
    Token* token = location ? location->TokenHere() : nullptr;
    if (token == nullptr) {
        error = "no token in slot " + std::to_string(slot);
        return std::nullopt;
    }
    // A search already started works from its own list of handles and does not pick up the new
    // object.
    object.handle = m_nextObject++;
    token->objects.push_back(std::move(object));
    return token->objects.back().handle;
}

std::optional<bool> Simulator::KeypadPrompting(std::size_t readerIndex, std::string& error)
{
    const Lock lock(m_mutex);
    if (!EnsureWorld(error)) {
        return std::nullopt;
    }
    if (readerIndex >= m_world->readers.size()) {
        error = "no reader " + std::to_string(readerIndex);
        return std::nullopt;
    }
    const Reader& reader = m_world->readers[readerIndex];
    // The set is sorted, so the first prompting slot at or after firstSlot decides. With firstSlot
    // 4, two slots and prompts in 2 and 5, this finds 5, which is below 6: true. With prompts in 2
    // and 9 it finds 9: false.
    const auto first = m_promptingSlots.lower_bound(reader.firstSlot);
    return first != m_promptingSlots.end() && *first < reader.firstSlot + reader.SlotCount();
}

bool Simulator::Edit(const std::function<bool(World&, std::string&)>& change, std::string& error)
{
    const Lock lock(m_mutex);
    // The change runs with m_mutex held, so it must not call the public methods, which lock it
    // again. Nothing is rolled back here: a change that returns false has to leave the world as it
    // found it.
    const bool changed = EnsureWorld(error) && change(*m_world, error);
    // A change may open a keypad gate.
    WakeKeypadWaiters();
    return changed;
}

void Simulator::WakeKeypadWaiters()
{
    m_keypadChange.notify_all();
}

void Simulator::GiveHandles(Card& card)
{
    for (Token& token : card.tokens) {
        for (TokenObject& object : token.objects) {
            object.handle = m_nextObject++;
        }
    }
}

// A card going in or out changes every slot of its reader; each gets its own event, lower
// slot first.
void Simulator::QueueSlotEvents(const Reader& reader)
{
    // Reads m_world without a test, so callers must have run EnsureWorld.
    if (m_world->module.slotEvents == SlotEvents::Unsupported) {
        return;
    }
    for (CK_SLOT_ID slot = reader.firstSlot; slot < reader.firstSlot + reader.SlotCount(); ++slot) {
        m_slotEvents.push_back(slot);
    }
}

} // namespace sim
