#pragma once

#include <p11-kit/pkcs11.h>

// The module's floor for a connect of a library already initialised: the calls that
// ConnectCalls prescribes, made straight on the function list with the arguments the
// program passes, and nothing else: no log line, no window, no certificate decoded. True
// when the module answered as a card being there does.
bool BareConnect(CK_FUNCTION_LIST_PTR module);
