// Opening the middleware's module and initialising its Cryptoki library: the first step of
// every card operation.

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <wx/log.h>
#include <wx/utils.h>

#include "card/Cryptoki.h"
#include "card/ModulePath.h"
#include "card/ReturnValueNames.h"
#include "gui/MyKelvaneFrame.h"

namespace {

// The system's text for a failed open. The linker does not promise to leave errno set (a
// file that is there but is no library can leave it at 0), so when errno says nothing the
// file itself is asked, and a file that can be read but not loaded is reported as such.
wxString DescribeLoadFailure(int errnoAfterLoad)
{
    if (::access(kPkcs11ModulePath, R_OK) != 0)
        return wxString(std::strerror(errno));
    if (errnoAfterLoad != 0 && errnoAfterLoad != ENOENT)
        return wxString(std::strerror(errnoAfterLoad));
    return wxString(std::strerror(ENOEXEC));
}

} // namespace

bool MyKelvaneFrame::LoadPkcs11Module()
{
    wxBusyCursor busy;
    const wxString modulePath(kPkcs11ModulePath);

    errno = 0;
    if (!m_pkcs11LibraryRef.Load(modulePath, wxDL_LAZY | wxDL_VERBATIM)) {
        const wxString reason = DescribeLoadFailure(errno);
        wxLogMessage("Failed to load %s. Error \"%s\"", modulePath, reason);
        ShowError(this, FormatMessageText(_("The PKCS#11 module couldn't be loaded. Please check "
                                            "your installation.\nError %s"),
                                          reason));
        return false;
    }
    wxLogMessage("%s loaded OK", modulePath);

    auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(m_pkcs11LibraryRef.GetSymbol("C_GetFunctionList"));
    if (!getFunctionList) {
        wxLogMessage("Unexpected fatal error : Entry point \"C_GetFunctionList\" not found on %s",
                     modulePath);
        ShowError(this, _("\"C_GetFunctionList\" Entry point missing from the PKCS#11 dll. Please "
                          "check your installation."));
        m_pkcs11LibraryRef.Unload();
        return false;
    }

    CK_FUNCTION_LIST_PTR functionList = nullptr;
    const CK_RV rv = getFunctionList(&functionList);
    // A module that says yes but hands out no list is as unusable as one that says no; it is
    // reported in the same words, with the answer it gave.
    if (rv != CKR_OK || functionList == nullptr) {
        wxLogMessage("Unexpected fatal error : \"C_GetFunctionList\" failed with error %s.",
                     GetReturnValueName(rv));
        ShowError(this,
                  FormatMessageText(
                      _("C_GetFunctionList failed with error %s. Please check your installation."),
                      GetReturnValueName(rv)));
        m_pkcs11LibraryRef.Unload();
        return false;
    }

    wxLogMessage("CCryptoki object created successfully");
    m_cryptokiRef = new CCryptoki;
    m_cryptokiRef->m_functionList = functionList;
    return true;
}

bool MyKelvaneFrame::InitializePkcs11Module()
{
    if (!m_cryptokiRef && !LoadPkcs11Module())
        return false;

    wxBusyCursor busy;
    CK_FUNCTION_LIST_PTR module = m_cryptokiRef->m_functionList;

    const CK_RV rv = module->C_Initialize(nullptr);
    if (rv == CKR_OK) {
        wxLogMessage("PKCS#11 initialization OK");
    } else if (rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        wxLogMessage("Error %s occured while initilizing the PKCS#11 module.",
                     GetReturnValueName(rv));
        ShowError(this,
                  FormatMessageText(_("Error %s occured while initilizing the PKCS#11 module."),
                                    GetReturnValueName(rv)));
        return false;
    }

    // Some middleware builds its reader list on the first slot query; the answer is not
    // needed here.
    CK_ULONG slotCount = 0;
    module->C_GetSlotList(CK_FALSE, nullptr, &slotCount);
    return true;
}
