/*
 * Turns a PKCS#11 return value into text for log lines and messages: a translated phrase for
 * success, the constant's name for a value in the table, and a hexadecimal number for the rest.
 * The table is searched by halving, so its rows must stay in ascending order of value. The caller
 * does not free the result; for an unlisted value it points into one buffer that the next unlisted
 * value overwrites.
 */
#include "card/ReturnValueNames.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include <wx/intl.h>

// Every return value that version 2.20 of PKCS#11 defines, by value. The values are written
// out rather than taken from the system's header, which also carries later additions; the
// tests check each name against that header's constant of the same name.
const ReturnValueName kReturnValueNames[] = {
    {0x0, L"CKR_OK"},
    {0x1, L"CKR_CANCEL"},
    {0x2, L"CKR_HOST_MEMORY"},
    {0x3, L"CKR_SLOT_ID_INVALID"},
    {0x5, L"CKR_GENERAL_ERROR"},
    {0x6, L"CKR_FUNCTION_FAILED"},
    {0x7, L"CKR_ARGUMENTS_BAD"},
    {0x8, L"CKR_NO_EVENT"},
    {0x9, L"CKR_NEED_TO_CREATE_THREADS"},
    {0xA, L"CKR_CANT_LOCK"},
    {0x10, L"CKR_ATTRIBUTE_READ_ONLY"},
    {0x11, L"CKR_ATTRIBUTE_SENSITIVE"},
    {0x12, L"CKR_ATTRIBUTE_TYPE_INVALID"},
    {0x13, L"CKR_ATTRIBUTE_VALUE_INVALID"},
    {0x20, L"CKR_DATA_INVALID"},
    {0x21, L"CKR_DATA_LEN_RANGE"},
    {0x30, L"CKR_DEVICE_ERROR"},
    {0x31, L"CKR_DEVICE_MEMORY"},
    {0x32, L"CKR_DEVICE_REMOVED"},
    {0x40, L"CKR_ENCRYPTED_DATA_INVALID"},
    {0x41, L"CKR_ENCRYPTED_DATA_LEN_RANGE"},
    {0x50, L"CKR_FUNCTION_CANCELED"},
    {0x51, L"CKR_FUNCTION_NOT_PARALLEL"},
    {0x54, L"CKR_FUNCTION_NOT_SUPPORTED"},
    {0x60, L"CKR_KEY_HANDLE_INVALID"},
    {0x62, L"CKR_KEY_SIZE_RANGE"},
    {0x63, L"CKR_KEY_TYPE_INCONSISTENT"},
    {0x64, L"CKR_KEY_NOT_NEEDED"},
    {0x65, L"CKR_KEY_CHANGED"},
    {0x66, L"CKR_KEY_NEEDED"},
    {0x67, L"CKR_KEY_INDIGESTIBLE"},
    {0x68, L"CKR_KEY_FUNCTION_NOT_PERMITTED"},
    {0x69, L"CKR_KEY_NOT_WRAPPABLE"},
    {0x6A, L"CKR_KEY_UNEXTRACTABLE"},
    {0x70, L"CKR_MECHANISM_INVALID"},
    {0x71, L"CKR_MECHANISM_PARAM_INVALID"},
    {0x82, L"CKR_OBJECT_HANDLE_INVALID"},
    {0x90, L"CKR_OPERATION_ACTIVE"},
    {0x91, L"CKR_OPERATION_NOT_INITIALIZED"},
    {0xA0, L"CKR_PIN_INCORRECT"},
    {0xA1, L"CKR_PIN_INVALID"},
    {0xA2, L"CKR_PIN_LEN_RANGE"},
    {0xA3, L"CKR_PIN_EXPIRED"},
    {0xA4, L"CKR_PIN_LOCKED"},
    {0xB0, L"CKR_SESSION_CLOSED"},
    {0xB1, L"CKR_SESSION_COUNT"},
    {0xB3, L"CKR_SESSION_HANDLE_INVALID"},
    {0xB4, L"CKR_SESSION_PARALLEL_NOT_SUPPORTED"},
    {0xB5, L"CKR_SESSION_READ_ONLY"},
    {0xB6, L"CKR_SESSION_EXISTS"},
    {0xB7, L"CKR_SESSION_READ_ONLY_EXISTS"},
    {0xB8, L"CKR_SESSION_READ_WRITE_SO_EXISTS"},
    {0xC0, L"CKR_SIGNATURE_INVALID"},
    {0xC1, L"CKR_SIGNATURE_LEN_RANGE"},
    {0xD0, L"CKR_TEMPLATE_INCOMPLETE"},
    {0xD1, L"CKR_TEMPLATE_INCONSISTENT"},
    {0xE0, L"CKR_TOKEN_NOT_PRESENT"},
    {0xE1, L"CKR_TOKEN_NOT_RECOGNIZED"},
    {0xE2, L"CKR_TOKEN_WRITE_PROTECTED"},
    {0xF0, L"CKR_UNWRAPPING_KEY_HANDLE_INVALID"},
    {0xF1, L"CKR_UNWRAPPING_KEY_SIZE_RANGE"},
    {0xF2, L"CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT"},
    {0x100, L"CKR_USER_ALREADY_LOGGED_IN"},
    {0x101, L"CKR_USER_NOT_LOGGED_IN"},
    {0x102, L"CKR_USER_PIN_NOT_INITIALIZED"},
    {0x103, L"CKR_USER_TYPE_INVALID"},
    {0x104, L"CKR_USER_ANOTHER_ALREADY_LOGGED_IN"},
    {0x105, L"CKR_USER_TOO_MANY_TYPES"},
    {0x110, L"CKR_WRAPPED_KEY_INVALID"},
    {0x112, L"CKR_WRAPPED_KEY_LEN_RANGE"},
    {0x113, L"CKR_WRAPPING_KEY_HANDLE_INVALID"},
    {0x114, L"CKR_WRAPPING_KEY_SIZE_RANGE"},
    {0x115, L"CKR_WRAPPING_KEY_TYPE_INCONSISTENT"},
    {0x120, L"CKR_RANDOM_SEED_NOT_SUPPORTED"},
    {0x121, L"CKR_RANDOM_NO_RNG"},
    {0x130, L"CKR_DOMAIN_PARAMS_INVALID"},
    {0x150, L"CKR_BUFFER_TOO_SMALL"},
    {0x160, L"CKR_SAVED_STATE_INVALID"},
    {0x170, L"CKR_INFORMATION_SENSITIVE"},
    {0x180, L"CKR_STATE_UNSAVEABLE"},
    {0x190, L"CKR_CRYPTOKI_NOT_INITIALIZED"},
    {0x191, L"CKR_CRYPTOKI_ALREADY_INITIALIZED"},
    {0x1A0, L"CKR_MUTEX_BAD"},
    {0x1A1, L"CKR_MUTEX_NOT_LOCKED"},
    {0x200, L"CKR_FUNCTION_REJECTED"},
};
// Counted from the array itself, so a new row needs no second edit.
const std::size_t kReturnValueNameCount = std::size(kReturnValueNames);

const wchar_t* GetReturnValueName(CK_RV returnValue)
{
    // Answered before the search, so the table's own CKR_OK row is not what this function returns
    // for 0.
    if (returnValue == CKR_OK)
        return _("No error").wc_str();

    const auto* end = kReturnValueNames + kReturnValueNameCount;
    // Finds the first row whose value is not below the one asked for: 0x54 lands on its own row,
    // 0x55 has none and lands on 0x60, and 0x201 gives end.
    const auto* row = std::lower_bound(
        kReturnValueNames, end, returnValue,
        [](const ReturnValueName& entry, CK_RV value) { return entry.value < value; });
    // Landing on a row is not yet a match: without the comparison 0x55 would be named
    // CKR_KEY_HANDLE_INVALID, and without the end test 0x201 would read past the table.
    if (row != end && row->value == returnValue)
        return row->name;

    // Static, because the pointer is used after the return. Text for one unlisted value must be
    // copied before another is asked for.
    static wchar_t fallback[256];
    // Pads to at least eight digits, so 0x4 becomes 0x00000004; a larger value takes more digits
    // and is not cut.
    std::swprintf(fallback, std::size(fallback), L"0x%.8lX",
                  static_cast<unsigned long>(returnValue));
    return fallback;
}
