#pragma once

#include <p11-kit/pkcs11.h>

// The one wrapper of the middleware module's function list: every module call goes
// CCryptoki -> function list -> function. It owns nothing; the module that the list points
// into is loaded and unloaded by Pkcs11Module, which owns the wrapper.
class CCryptoki
{
public:
    CK_FUNCTION_LIST_PTR m_functionList = nullptr;
};
