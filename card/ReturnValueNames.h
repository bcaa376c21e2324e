#pragma once

#include <cstddef>

#include <p11-kit/pkcs11.h>

// A PKCS#11 return value as text for messages and log lines: "No error" (translated) for
// CKR_OK, the constant's name for the values PKCS#11 v2.20 defines, "0x%.8X" otherwise.
// The hexadecimal form lives in one shared buffer that the next such call overwrites, so
// callers use the text at once.
const wchar_t* GetReturnValueName(CK_RV returnValue);

// The name table, in ascending order of value, for the tests.
struct ReturnValueName
{
    CK_RV value;
    const wchar_t* name;
};
extern const ReturnValueName kReturnValueNames[];
extern const std::size_t kReturnValueNameCount;
