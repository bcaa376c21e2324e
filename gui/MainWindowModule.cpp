// Opening the middleware's module and initialising its Cryptoki library, the first step of
// every card operation: what the connection answers, told to the holder and the log.

#include <wx/log.h>
#include <wx/utils.h>

#include "card/ModulePath.h"
#include "card/Pkcs11Module.h"
#include "card/ReturnValueNames.h"
#include "gui/MyKelvaneFrame.h"

// Returns true once the module is loaded. Otherwise the stage at which loading stopped picks the
// log lines and the one message shown, and the caller has only to give up.
bool MyKelvaneFrame::LoadPkcs11Module()
{
    wxBusyCursor busy;
    const wxString modulePath(kPkcs11ModulePath);

    // An empty result means success. A failure carries its stage, with the text in reason used for
    // the library stage and the code in rv for the function list stage.
    const std::optional<ModuleLoadFailure> failure = m_card.LoadModule(modulePath);
    if (!failure) {
        LogModuleLoaded(modulePath);
        return true;
    }

    switch (failure->stage) {
    case ModuleLoadFailure::Stage::Library:
        wxLogMessage("Failed to load %s. Error \"%s\"", modulePath, failure->reason);
        ShowError(this, wxString::Format(_("The PKCS#11 module couldn't be loaded. Please check "
                                           "your installation.\nError %s"),
                                         failure->reason));
        break;
    // The library itself did open at this stage and the next, so its "loaded OK" line comes before
    // the error. LogModuleLoaded would not do here, as it also reports the CCryptoki object as
    // created.
    case ModuleLoadFailure::Stage::EntryPoint:
        wxLogMessage("%s loaded OK", modulePath);
        wxLogMessage("Unexpected fatal error : Entry point \"C_GetFunctionList\" not found on %s",
                     modulePath);
        ShowError(this, _("\"C_GetFunctionList\" Entry point missing from the PKCS#11 dll. Please "
                          "check your installation."));
        break;
    case ModuleLoadFailure::Stage::FunctionList:
        // A module that says yes but hands out no list is reported in the same words, with
        // the answer it gave.
        wxLogMessage("%s loaded OK", modulePath);
        wxLogMessage("Unexpected fatal error : \"C_GetFunctionList\" failed with error %s.",
                     GetReturnValueName(failure->rv));
        ShowError(this,
                  wxString::Format(
                      _("C_GetFunctionList failed with error %s. Please check your installation."),
                      GetReturnValueName(failure->rv)));
        break;
    }
    return false;
}

// StartFollowingTheCard loads the module without LoadPkcs11Module and calls this too, so both ways
// leave the same lines in the log.
void MyKelvaneFrame::LogModuleLoaded(const wxString& modulePath)
{
    wxLogMessage("%s loaded OK", modulePath);
    wxLogMessage("CCryptoki object created successfully");
}

// Loads the module only if it is not loaded yet, then initialises it. On false the holder has
// already been told why, so callers simply return.
bool MyKelvaneFrame::InitializePkcs11Module()
{
    if (!m_card.ModuleLoaded() && !LoadPkcs11Module())
        return false;

    wxBusyCursor busy;
    const CK_RV rv = m_card.InitializeModule();
    if (rv == CKR_OK) {
        // CKR_CRYPTOKI_ALREADY_INITIALIZED matches neither branch: it counts as success and is not
        // logged, so repeated operations don't fill the log.
        wxLogMessage("PKCS#11 initialization OK");
    } else if (rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        wxLogMessage("Error %s occured while initilizing the PKCS#11 module.",
                     GetReturnValueName(rv));
        ShowError(this,
                  wxString::Format(_("Error %s occured while initilizing the PKCS#11 module."),
                                   GetReturnValueName(rv)));
        // The module stays loaded after CKR_GENERAL_ERROR, for example, so the next operation
        // skips the loading and tries only the initialisation again.
        return false;
    }
    // StartFollowingTheCard reads this flag and skips its own initialisation when it is set.
    m_moduleReady = true;
    return true;
}
