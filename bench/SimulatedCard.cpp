/*
 * Moves the simulated card through the control calls and fetches the PKCS#11 function list.
 */
#include "SimulatedCard.h"

#include "sim-middleware/SimControl.h"

void PutCardBack()
{
    sim_remove_card(0);
    sim_insert_card(0, nullptr);
}

CK_FUNCTION_LIST_PTR SimulatedModule()
{
    CK_FUNCTION_LIST_PTR module = nullptr;
    C_GetFunctionList(&module);
    return module;
}
