/*
 * Turns line-based state text into a World, a single Card or a single TokenObject, all through one
 * parser whose scope decides which sections are allowed. Each section header first closes and
 * checks the section before it, then moves the current reader and token pointers, and the keys
 * that follow write through those pointers. Cards start from built-in defaults, so a text needs to
 * give only what differs. A full state ends with slot assignment, once all its readers are known.
 * The first error stops the parse, and the half-built world is not handed out.
 */
#include "StateText.h"

#include "StateFields.h"
#include "ValueText.h"

#include <cstdlib>
#include <utility>

namespace sim {
namespace {

// Field sizes of CK_SLOT_INFO and CK_TOKEN_INFO that the texts must fit in.
constexpr std::size_t kDescriptionSize = 64;
// Also the limit for a card's manufacturer text, since that field is 32 bytes wide too.
constexpr std::size_t kLabelSize = 32;
constexpr std::size_t kModelSize = 16;
constexpr std::size_t kSerialSize = 16;

// What the text as a whole describes. It decides which sections may open, how many tokens a card
// may list and what must be present at the end.
enum class Scope
{
    State,
    Card,
    Object
};
// The section that keys currently belong to. None holds before the first header and after a
// section is closed, and a key met then is an error. Hotplug is kept apart from Reader because it
// takes a single key, slot.
enum class Section
{
    None,
    Module,
    Reader,
    Hotplug,
    Card,
    Token,
    Object
};

constexpr std::pair<std::string_view, Padding> kPaddings[] = {
    {"blanks", Padding::Blanks},
    {"nuls", Padding::Nuls},
};

// Sets only the value and the minimum length; the maximum length and the tries keep the defaults
// of Pin.
Pin MakePin(std::string value, std::size_t minLength)
{
    Pin pin;
    pin.value = std::move(value);
    pin.minLength = minLength;
    return pin;
}

// Builds a world section by section. A section is checked when the next one opens or the
// text ends, since its keys may come in any order.
class StateParser
{
public:
    // Prepares the surroundings that a smaller text leaves out. A card text gets a reader but no
    // card, so it must open [card] itself. An object text also gets a default card and a current
    // token, so [object] can be its very first section.
    StateParser(Scope scope, std::filesystem::path baseDir)
        : m_scope(scope), m_baseDir(std::move(baseDir))
    {
        if (scope != Scope::State) {
            // Card and object texts are read into a reader (and card) of their own.
            m_world.readers.emplace_back();
            m_reader = &m_world.readers.back();
        }
        if (scope == Scope::Object) {
            m_reader->card = DefaultCard();
            m_token = &m_reader->card->tokens[Card::kPin1Token];
        }
    }

    bool Parse(std::string_view text, std::string& error)
    {
        std::size_t lineNumber = 0;
        while (!text.empty()) {
            ++lineNumber;
            const std::size_t end = text.find('\n');
            const std::string_view line = Trim(text.substr(0, end));
            // A last line without a newline takes all that remains, so the loop ends; otherwise
            // the newline goes too. For "a\nb" the first pass removes two characters and the
            // second removes one.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (!ParseLine(line, error)) {
                error = "line " + std::to_string(lineNumber) + ": " + error;
                return false;
            }
        }
        if (!CloseSection(error)) {
            error = "at the end: " + error;
            return false;
        }
        // Must follow the last CloseSection, because slots are assigned only to a world whose
        // sections have all passed their checks.
        return CheckComplete(error);
    }

    // Gives a reference so that the callers can move the result out. The parser must not be used
    // after that, since its pointers lead into this world.
    World& ParsedWorld() { return m_world; }

    // A whole test run may ask for another numbering than the by-the-book one, so that the
    // same tests meet the ids other middleware gives; a state that says otherwise wins.
    bool TakeNumberingFromEnvironment(std::string& error)
    {
        // Has to run before Parse, so that a numbering key in the text overwrites this choice. It
        // leaves m_numberingKey empty, so the text may still use either key: with "sparse" here
        // and first_slot_id = 5 in the text, numbering is consecutive from 5. An empty variable
        // counts as unset.
        const char* choice = std::getenv(kSlotIdsVariable);
        if (choice == nullptr || *choice == '\0') {
            return true;
        }
        if (!SetSlotIds(m_world.module, choice, error)) {
            error = std::string(kSlotIdsVariable) + ": " + error;
            return false;
        }
        return true;
    }

private:
    bool ParseLine(std::string_view line, std::string& error)
    {
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            return true;
        }
        if (line.front() == '[') {
            // A lone "[" is refused here because its last character is not "]". What passes is
            // therefore at least two characters long, and the size() - 2 below cannot wrap around.
            if (line.back() != ']') {
                error = "unclosed section name";
                return false;
            }
            // Closing comes first because it checks the old section through m_reader and m_token,
            // which opening the new one changes.
            return CloseSection(error) && OpenSection(line.substr(1, line.size() - 2), error);
        }
        // Only the first equals sign divides the line, so "label = a=b" sets label to "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = "expected 'key = value'";
            return false;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // A key handler that returns false without a message means that it does not know the key.
        // A handler that knows the key but rejects its value has to fill in error, or the user is
        // told that the key is unknown. This relies on error being empty when the parse starts.
        if (!SetKey(key, value, error)) {
            if (error.empty()) {
                error = "unknown key '" + std::string(key) + "'";
            }
            return false;
        }
        return true;
    }

    bool OpenSection(std::string_view name, std::string& error)
    {
        if (name == "module") {
            if (m_scope != Scope::State) {
                error = "[module] is not allowed here";
                return false;
            }
            // Forgetting the reader and token means that a [card], [token] or [object] after
            // [module] cannot attach to a reader opened earlier; a new [reader] is needed first.
            m_reader = nullptr;
            m_token = nullptr;
            m_section = Section::Module;
            return true;
        }
        if (name == "reader" || name == "hotplug_slot") {
            if (m_scope != Scope::State) {
                error = "[" + std::string(name) + "] is not allowed here";
                return false;
            }
            // Adding a reader may move the earlier ones in memory, so the reader pointer is taken
            // again and the token pointer is dropped.
            m_world.readers.emplace_back();
            m_reader = &m_world.readers.back();
            m_token = nullptr;
            if (name == "hotplug_slot") {
                m_reader->placeholder = true;
                m_reader->name = kPlaceholderDescription;
                m_section = Section::Hotplug;
            } else {
                m_section = Section::Reader;
            }
            return true;
        }
        if (name == "card") {
            // A placeholder cannot hold a card, and a second card for the same reader is refused
            // rather than replacing the first. In a card text the reader comes from the
            // constructor, so exactly one [card] can be opened.
            if (m_scope == Scope::Object || m_reader == nullptr || m_reader->placeholder ||
                m_reader->card) {
                error = "[card] needs a reader without a card before it";
                return false;
            }
            m_reader->card = DefaultCard();
            m_tokensSeen = 0;
            m_token = nullptr;
            m_section = Section::Card;
            return true;
        }
        if (name == "token") {
            if (m_scope == Scope::Object || m_reader == nullptr || !m_reader->card) {
                error = "[token] needs a [card] before it";
                return false;
            }
            // Sections fill the card's tokens in order. With a two-slot reader the first two
            // [token] sections take tokens 0 and 1 and a third is refused. The slots key has been
            // read by then, since [card] can only follow the [reader] section.
            if (m_tokensSeen == TokensShown()) {
                error = m_scope == Scope::State
                            ? "a card shows one token per slot of its reader, here " +
                                  std::to_string(TokensShown())
                            : "a card has at most " + std::to_string(TokensShown()) + " tokens";
                return false;
            }
            // The token already carries its default label and PIN, and a key that the section
            // leaves out keeps that default.
            m_token = &m_reader->card->tokens[m_tokensSeen++];
            m_section = Section::Token;
            return true;
        }
        if (name == "object") {
            // The current token outlasts its own section, so several [object] sections in a row
            // all go to the same token. Opening a [card] clears it, so an object cannot come
            // directly after a card.
            if (m_token == nullptr || (m_scope == Scope::Object && !m_token->objects.empty())) {
                error = m_token == nullptr ? "[object] needs a [token] before it"
                                           : "only one [object] is expected";
                return false;
            }
            m_token->objects.emplace_back();
            m_section = Section::Object;
            return true;
        }
        error = "unknown section [" + std::string(name) + "]";
        return false;
    }

    // Passes the key to the handler of the open section. The same key name may mean different
    // things in different sections: padding applies to a reader's name or to a token's label, and
    // label to a token or to an object.
    bool SetKey(std::string_view key, std::string_view value, std::string& error)
    {
        switch (m_section) {
        case Section::None:
            error = "key outside a section";
            return false;
        case Section::Module:
            return SetModuleKey(key, value, error);
        case Section::Reader:
            return SetReaderKey(key, value, error);
        case Section::Hotplug:
            return key == "slot" && SetFirstSlot(value, error);
        case Section::Card:
            return SetCardKey(key, value, error);
        case Section::Token:
            return SetTokenKey(key, value, error);
        case Section::Object:
            return SetObjectKey(key, value, error);
        }
        return false;
    }

    // The tokens of a card that its reader shows; a card text may be put in any reader.
    std::size_t TokensShown() const
    {
        return m_scope == Scope::State ? m_reader->SlotCount() : Card::kMaxTokens;
    }

    bool SetModuleKey(std::string_view key, std::string_view value, std::string& error)
    {
        if (key == "slot_events") {
            static constexpr std::pair<std::string_view, SlotEvents> kChoices[] = {
                {"queued", SlotEvents::Queued},
                {"unsupported", SlotEvents::Unsupported},
            };
            return SetChoice(m_world.module.slotEvents, value, kChoices, error);
        }
        // Both keys set the same two fields, so giving both would let their order decide the
        // result. Repeating the same key is allowed, and the last value wins.
        if (key == "slot_ids" || key == "first_slot_id") {
            if (!m_numberingKey.empty() && m_numberingKey != key) {
                error = "slot_ids and first_slot_id both say where numbering starts; give one";
                return false;
            }
            m_numberingKey = key;
            if (key == "slot_ids") {
                return SetSlotIds(m_world.module, value, error);
            }
            // A plain first id implies consecutive numbering, so this also undoes a sparse choice
            // taken from the environment.
            m_world.module.slotNumbering = SlotNumbering::Consecutive;
            return SetNumber(m_world.module.firstSlotId, value, error);
        }
        if (key == "removed_sessions") {
            static constexpr std::pair<std::string_view, RemovedSessions> kChoices[] = {
                {"closed", RemovedSessions::Closed},
                {"device_removed", RemovedSessions::DeviceRemoved},
            };
            return SetChoice(m_world.module.removedSessions, value, kChoices, error);
        }
        return false;
    }

    // Serves first_slot of a reader and slot of a hotplug slot. The placed mark records that the
    // text chose the number itself, which the number alone could not show.
    bool SetFirstSlot(std::string_view value, std::string& error)
    {
        m_reader->placed = true;
        return SetNumber(m_reader->firstSlot, value, error);
    }

    bool SetReaderKey(std::string_view key, std::string_view value, std::string& error)
    {
        if (key == "name") {
            return SetText(m_reader->name, value, kDescriptionSize, error);
        }
        if (key == "padding") {
            return SetChoice(m_reader->namePadding, value, kPaddings, error);
        }
        if (key == "slots") {
            static constexpr std::pair<std::string_view, CK_SLOT_ID> kChoices[] = {
                {"1", 1}, {"2", 2}, {"3", 3}};
            // Read as a choice and not as a number, so only 1, 2 and 3 get through. TokensShown
            // later uses the count to limit the tokens of the card.
            return SetChoice(m_reader->slotCount, value, kChoices, error);
        }
        if (key == "pinpad") {
            return SetYesNo(m_reader->pinpad, value, error);
        }
        if (key == "first_slot") {
            return SetFirstSlot(value, error);
        }
        if (key == "keypad_delay_ms") {
            unsigned long milliseconds = 0;
            if (!SetNumber(milliseconds, value, error)) {
                return false;
            }
            m_reader->keypadDelay = std::chrono::milliseconds(milliseconds);
            return true;
        }
        if (key == "keypad") {
            return AddKeypadEntry(value, error);
        }
        return false;
    }

    // Adds one entry to the reader's keypad list, in the order of the text, so the key may be
    // repeated. After digits come one or two words: "digits 1234 5678" stores 1234 as first and
    // 5678 as second, "digits 1234" leaves second empty, and "digits" alone leaves both empty.
    bool AddKeypadEntry(std::string_view value, std::string& error)
    {
        const std::size_t space = value.find(' ');
        const std::string_view action = value.substr(0, space);
        KeypadEntry entry;
        if (action == "digits") {
            const std::string_view typed =
                space == std::string_view::npos ? std::string_view() : Trim(value.substr(space));
            const std::size_t gap = typed.find(' ');
            entry.first = std::string(typed.substr(0, gap));
            if (gap != std::string_view::npos) {
                entry.second = std::string(Trim(typed.substr(gap)));
            }
        } else if (action == "cancel") {
            entry.kind = KeypadEntry::Kind::Cancel;
        } else if (action == "timeout") {
            entry.kind = KeypadEntry::Kind::Timeout;
        } else if (action == "not_supported") {
            entry.kind = KeypadEntry::Kind::NotSupported;
        } else {
            error = "keypad expects digits, cancel, timeout or not_supported";
            return false;
        }
        m_reader->keypad.push_back(std::move(entry));
        return true;
    }

    bool SetCardKey(std::string_view key, std::string_view value, std::string& error)
    {
        Card& card = *m_reader->card;
        if (key == "manufacturer") {
            return SetText(card.manufacturer, value, kLabelSize, error);
        }
        if (key == "model") {
            return SetText(card.model, value, kModelSize, error);
        }
        if (key == "serial") {
            return SetText(card.serialNumber, value, kSerialSize, error);
        }
        if (key == "pin_flags") {
            static constexpr std::pair<std::string_view, PinFlagStyle> kChoices[] = {
                {"exclusive", PinFlagStyle::Exclusive},
                {"cumulative", PinFlagStyle::Cumulative},
                {"count_only", PinFlagStyle::CountOnly},
                {"final_at_zero", PinFlagStyle::FinalAtZero},
            };
            return SetChoice(card.pinFlags, value, kChoices, error);
        }
        // Has to be tested before the "puk" prefix below, which would otherwise take this key and
        // reject it as unknown.
        if (key == "puk_checked_at") {
            static constexpr std::pair<std::string_view, PukCheck> kChoices[] = {
                {"login", PukCheck::AtLogin},
                {"init_pin", PukCheck::AtInitPin},
            };
            return SetChoice(card.pukCheckedAt, value, kChoices, error);
        }
        if (key == "wrong_length") {
            static constexpr std::pair<std::string_view, WrongLength> kChoices[] = {
                {"pin_len_range", WrongLength::LengthRange},
                {"pin_incorrect", WrongLength::Incorrect},
            };
            return SetChoice(card.wrongLength, value, kChoices, error);
        }
        if (key == "recognised") {
            return SetYesNo(card.recognised, value, error);
        }
        if (key.substr(0, 3) == "puk") {
            return SetPinKey(card.puk, m_pukTries, key.substr(3), value, error);
        }
        return false;
    }

    bool SetTokenKey(std::string_view key, std::string_view value, std::string& error)
    {
        if (key == "label") {
            return SetText(m_token->label, value, kLabelSize, error);
        }
        if (key == "padding") {
            return SetChoice(m_token->labelPadding, value, kPaddings, error);
        }
        if (key == "write_protected") {
            return SetYesNo(m_token->writeProtected, value, error);
        }
        if (key == "flags") {
            // Read into a local first, so that forcedFlags is set only by a valid number. Even
            // "flags = 0" counts as forced: the token then starts from no flags at all, instead of
            // from computed ones.
            CK_FLAGS flags = 0;
            if (!SetNumber(flags, value, error)) {
                return false;
            }
            m_token->forcedFlags = flags;
            return true;
        }
        if (key.substr(0, 3) == "pin") {
            return SetPinKey(m_token->userPin, m_pinTries, key.substr(3), value, error);
        }
        return false;
    }

    // The keys shared by the PUK ("puk...") and a token's PIN ("pin..."), after that prefix.
    bool SetPinKey(Pin& pin, std::optional<unsigned>& tries, std::string_view key,
                   std::string_view value, std::string& error)
    {
        // The value is stored unchecked here because the length keys may still follow. FinishPin
        // compares them when the section closes.
        if (key.empty()) {
            pin.value = value;
            return true;
        }
        if (key == "_tries") {
            unsigned count = 0;
            if (!SetNumber(count, value, error)) {
                return false;
            }
            // Kept outside the Pin until the section closes, because the maximum it is compared
            // with may come on a later line.
            tries = count;
            return true;
        }
        if (key == "_max_tries") {
            return SetNumber(pin.maxTries, value, error);
        }
        if (key == "_min_length") {
            return SetNumber(pin.minLength, value, error);
        }
        if (key == "_max_length") {
            return SetNumber(pin.maxLength, value, error);
        }
        return false;
    }

    bool SetObjectKey(std::string_view key, std::string_view value, std::string& error)
    {
        // The object being filled is the last one of the current token, the one its [object]
        // header added. Values are kept by attribute type, so a later key for the same type
        // replaces the earlier one.
        auto& attributes = m_token->objects.back().attributes;
        if (key == "class") {
            return SetObjectClass(attributes, value, error);
        }
        if (key == "label") {
            // The label is taken byte for byte as written, without the value parsing that id,
            // value and numbered attributes go through.
            attributes[CKA_LABEL] = Bytes(value.begin(), value.end());
            return true;
        }
        if (key == "private" || key == "token") {
            bool flag = false;
            if (!SetYesNo(flag, value, error)) {
                return false;
            }
            attributes[key == "private" ? CKA_PRIVATE : CKA_TOKEN] = BoolBytes(flag);
            return true;
        }
        if (key == "sensitive") {
            return SetSensitive(m_token->objects.back(), value, error);
        }
        CK_ATTRIBUTE_TYPE type = 0;
        if (key == "id") {
            type = CKA_ID;
        } else if (key == "value") {
            type = CKA_VALUE;
        } else if (key.substr(0, 10) == "attribute.") {
            // The prefix is ten characters long, so "attribute.300" leaves "300" and sets
            // attribute type 300.
            const auto number = ParseUnsigned(key.substr(10));
            if (!number) {
                error = "attribute type must be a number";
                return false;
            }
            type = static_cast<CK_ATTRIBUTE_TYPE>(*number);
        } else {
            return false;
        }
        // The base folder goes along because a value may name a file, read relative to that
        // folder.
        auto bytes = ParseAttributeValue(value, m_baseDir, error);
        if (!bytes) {
            return false;
        }
        attributes[type] = std::move(*bytes);
        return true;
    }

    // "value", or an attribute type as a number; repeatable.
    static bool SetSensitive(TokenObject& object, std::string_view value, std::string& error)
    {
        if (value == "value") {
            object.sensitive.insert(CKA_VALUE);
            return true;
        }
        const auto number = ParseUnsigned(value);
        if (!number) {
            error = "sensitive takes value or an attribute type number";
            return false;
        }
        object.sensitive.insert(static_cast<CK_ATTRIBUTE_TYPE>(*number));
        return true;
    }

    static bool SetObjectClass(std::map<CK_ATTRIBUTE_TYPE, Bytes>& attributes,
                               std::string_view value, std::string& error)
    {
        static const std::pair<std::string_view, CK_OBJECT_CLASS> kClasses[] = {
            {"certificate", CKO_CERTIFICATE},
            {"data", CKO_DATA},
            {"public_key", CKO_PUBLIC_KEY},
            {"private_key", CKO_PRIVATE_KEY},
        };
        for (const auto& [name, objectClass] : kClasses) {
            if (value == name) {
                attributes[CKA_CLASS] = UlongBytes(objectClass);
                return true;
            }
        }
        // A class without a name in the table can be given by its number. Either way it is stored
        // as the bytes of a CK_ULONG, the form in which PKCS#11 hands out this attribute.
        const auto number = ParseUnsigned(value);
        if (!number) {
            error = "unknown object class '" + std::string(value) + "'";
            return false;
        }
        attributes[CKA_CLASS] = UlongBytes(static_cast<CK_OBJECT_CLASS>(*number));
        return true;
    }

    // Runs the checks that need the whole section. Module, reader and hotplug sections have none
    // here. Once closed the section is None, so closing again does nothing.
    bool CloseSection(std::string& error)
    {
        bool good = true;
        if (m_section == Section::Card) {
            good = FinishPin(m_reader->card->puk, m_pukTries, "puk", error);
        } else if (m_section == Section::Token) {
            good = FinishPin(m_token->userPin, m_pinTries, "pin", error);
        } else if (m_section == Section::Object) {
            good = FinishObject(m_token->objects.back(), error);
        }
        m_section = Section::None;
        return good;
    }

    static bool FinishPin(Pin& pin, std::optional<unsigned>& tries, const char* name,
                          std::string& error)
    {
        // Without a tries key the PIN starts with its full maximum: a maximum of 5 and no tries
        // gives 5 left. An explicit 0 is kept and gives a PIN with no tries left, while 4 tries
        // against a maximum of 3 is refused.
        const unsigned left = tries.value_or(pin.maxTries);
        // One optional serves every token in turn, so it is emptied before any return; otherwise
        // the next token would inherit this one's count.
        tries.reset();
        if (pin.maxTries == 0 || left > pin.maxTries) {
            error = std::string(name) + " tries must lie between 0 and a maximum of 1 or more";
            return false;
        }
        // Checks the default value too. Raising pin_min_length to 6 on the first token without
        // giving a new pin fails, because the default there has four digits.
        if (pin.minLength > pin.maxLength || !pin.LengthAllowed(pin.value.size())) {
            error = std::string(name) + " value does not fit its length rule";
            return false;
        }
        pin.triesLeft = left;
        return true;
    }

    static bool FinishObject(TokenObject& object, std::string& error)
    {
        if (!object.attributes.contains(CKA_CLASS)) {
            error = "an object needs a class";
            return false;
        }
        // Defaults come last, when the class is known and the text's own attributes are in place.
        FillObjectDefaults(object);
        return true;
    }

    bool CheckComplete(std::string& error)
    {
        if (m_scope == Scope::Card && !m_world.readers.front().card) {
            error = "no [card] section";
            return false;
        }
        if (m_scope == Scope::Object && m_token->objects.empty()) {
            error = "no [object] section";
            return false;
        }
        // Only a full state has slots to number. A card or object text sits in a reader made up
        // for the parse, so its slots are left unassigned.
        return m_scope != Scope::State || m_world.AssignSlots(error);
    }

    Scope m_scope;
    std::filesystem::path m_baseDir;
    World m_world;
    Section m_section = Section::None;
    // Pointers into m_world; readers are only added while no later section points in.
    Reader* m_reader = nullptr;
    // Null unless a [token] has been opened for the current card or the text is an object text.
    Token* m_token = nullptr;
    // Index of the token that the next [token] section fills; each [card] sets it back to 0.
    std::size_t m_tokensSeen = 0;
    // Empty means that the key was not given, which differs from a given 0.
    std::optional<unsigned> m_pukTries;
    std::optional<unsigned> m_pinTries;
    // A view into the text being parsed, so it is good only as long as that text is.
    std::string_view m_numberingKey; // the [module] key that chose the numbering, if any
};

} // namespace

// Used for the environment variable and for the slot_ids key, so both accept the same words. One
// word sets two fields: from0 gives consecutive ids starting at 0, from1 consecutive ids starting
// at 1, and sparse the sparse numbering with 1 as first id. An unknown word changes neither.
bool SetSlotIds(ModuleBehaviour& module, std::string_view value, std::string& error)
{
    enum class Choice
    {
        From1,
        From0,
        Sparse
    };
    static constexpr std::pair<std::string_view, Choice> kChoices[] = {
        {"from1", Choice::From1}, {"from0", Choice::From0}, {"sparse", Choice::Sparse}};
    Choice choice = Choice::From1;
    if (!SetChoice(choice, value, kChoices, error)) {
        return false;
    }
    module.slotNumbering =
        choice == Choice::Sparse ? SlotNumbering::Sparse : SlotNumbering::Consecutive;
    module.firstSlotId = choice == Choice::From0 ? 0 : 1;
    return true;
}

// The starting point of every parsed card. Each default PIN and the PUK are exactly as long as
// their minimum length, so they pass FinishPin when a text changes nothing about them.
Card DefaultCard()
{
    Card card;
    card.puk = MakePin("12345678", 8);
    card.tokens[Card::kPin1Token].label = "eID (Authentication PIN)";
    card.tokens[Card::kPin1Token].userPin = MakePin("1234", 4);
    card.tokens[Card::kPin2Token].label = "eID (Signature PIN)";
    card.tokens[Card::kPin2Token].userPin = MakePin("123456", 6);
    card.tokens[Card::kExtraToken].label = "eID (Extra PIN)";
    card.tokens[Card::kExtraToken].userPin = MakePin("1234", 4);
    return card;
}

std::optional<World> ParseState(std::string_view text, const std::filesystem::path& baseDir,
                                std::string& error)
{
    StateParser parser(Scope::State, baseDir);
    if (!parser.TakeNumberingFromEnvironment(error) || !parser.Parse(text, error)) {
        return std::nullopt;
    }
    // The parser hands out a reference, so without the move the whole world would be copied.
    return std::move(parser.ParsedWorld());
}

std::optional<Card> ParseCard(std::string_view text, const std::filesystem::path& baseDir,
                              std::string& error)
{
    StateParser parser(Scope::Card, baseDir);
    if (!parser.Parse(text, error)) {
        return std::nullopt;
    }
    // A card is certain to be there, because CheckComplete fails a card text without a [card]
    // section.
    return std::move(*parser.ParsedWorld().readers.front().card);
}

std::optional<TokenObject> ParseObject(std::string_view text, const std::filesystem::path& baseDir,
                                       std::string& error)
{
    StateParser parser(Scope::Object, baseDir);
    if (!parser.Parse(text, error)) {
        return std::nullopt;
    }
    return std::move(parser.ParsedWorld().readers.front().card->tokens.front().objects.front());
}

} // namespace sim
