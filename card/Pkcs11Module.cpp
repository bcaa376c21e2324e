#include "card/Pkcs11Module.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The system's text for a failed open. The linker does not promise to leave errno set (a
// file that is there but is no library can leave it at 0), so when errno says nothing the
// file itself is asked, and a file that can be read but not loaded is reported as such.
wxString DescribeLoadFailure(const wxString& path, int errnoAfterLoad)
{
    if (::access(path.fn_str(), R_OK) != 0)
        return wxString(std::strerror(errno));
    if (errnoAfterLoad != 0 && errnoAfterLoad != ENOENT)
        return wxString(std::strerror(errnoAfterLoad));
    return wxString(std::strerror(ENOEXEC));
}

} // namespace

Pkcs11Module::~Pkcs11Module()
{
    Close();
}

std::optional<ModuleLoadFailure> Pkcs11Module::Load(const wxString& path)
{
    errno = 0;
    if (!m_library.Load(path, wxDL_LAZY | wxDL_VERBATIM))
        return ModuleLoadFailure{ModuleLoadFailure::Stage::Library,
                                 DescribeLoadFailure(path, errno)};

    auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(m_library.GetSymbol("C_GetFunctionList"));
    if (!getFunctionList) {
        m_library.Unload();
        return ModuleLoadFailure{ModuleLoadFailure::Stage::EntryPoint, {}};
    }

    CK_FUNCTION_LIST_PTR functionList = nullptr;
    const CK_RV rv = getFunctionList(&functionList);
    // A module that says yes but hands out no list is as unusable as one that says no.
    if (rv != CKR_OK || functionList == nullptr) {
        m_library.Unload();
        return ModuleLoadFailure{ModuleLoadFailure::Stage::FunctionList, {}, rv};
    }

    m_cryptoki = std::make_unique<CCryptoki>();
    m_cryptoki->m_functionList = functionList;
    return std::nullopt;
}

CK_RV Pkcs11Module::Initialize() const
{
    return m_cryptoki->m_functionList->C_Initialize(nullptr);
}

void Pkcs11Module::Close()
{
    if (m_cryptoki) {
        m_cryptoki->m_functionList->C_Finalize(nullptr);
        m_cryptoki.reset();
    }
    if (m_library.IsLoaded())
        m_library.Unload();
}
