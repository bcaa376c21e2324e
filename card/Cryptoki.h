#pragma once

#include <p11-kit/pkcs11.h>

// The holder of the middleware module's function list, one for the whole run, owned by
// Pkcs11Module. Every module call of the program goes through it: Pkcs11Module::Functions()
// reads the list out of this object, and the card layer calls list->function from there. It
// stays a plain struct, without the calls wrapped one by one, because the PKCS#11 list already
// is that interface: a second copy of its 68 entries would add a place for a call to go wrong
// and nothing a caller could use. Whether the object exists is what the program and its tests
// ask to know whether the module has been loaded.
class CCryptoki
{
public:
    CK_FUNCTION_LIST_PTR m_functionList = nullptr;
};
