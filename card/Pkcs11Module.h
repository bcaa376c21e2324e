#pragma once

#include <memory>
#include <optional>

#include <wx/dynlib.h>
#include <wx/string.h>

#include <p11-kit/pkcs11.h>

#include "card/Cryptoki.h"

// Why the middleware's module could not be made ready for calls.
struct ModuleLoadFailure
{
    enum class Stage
    {
        Library,      // the library did not load; reason says why, in the system's words
        EntryPoint,   // it has no C_GetFunctionList
        FunctionList, // C_GetFunctionList failed, or gave no list; rv is its answer
    };
    Stage stage;
    wxString reason;
    CK_RV rv = CKR_OK;
};

// The middleware's PKCS#11 module for the whole run: the loaded library and the CCryptoki
// wrapper of its function list, which every module call goes through. The application
// object holds the one instance and lends it to the window's connection (card/CardConnector.h)
// and the pinpad worker. Loaded at the first card operation; finalised (when it was loaded)
// and unloaded by Close or when the object goes.
class Pkcs11Module
{
public:
    Pkcs11Module() = default;
    ~Pkcs11Module();

    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

    // Loads the library at path and takes its function list; nullopt when it is ready.
    std::optional<ModuleLoadFailure> Load(const wxString& path);

    bool IsLoaded() const { return m_cryptoki != nullptr; }
    // The wrapper, or null before a successful Load.
    const CCryptoki* Cryptoki() const { return m_cryptoki.get(); }
    // The function list; only while loaded.
    CK_FUNCTION_LIST_PTR Functions() const { return m_cryptoki->m_functionList; }

    // C_Initialize without locking callbacks: the program never calls the module from two
    // threads at once. The caller decides what an answer means.
    CK_RV Initialize() const;

    // C_Finalize on a loaded module, then the library unloaded. Safe to call again.
    void Close();

private:
    wxDynamicLibrary m_library;
    std::unique_ptr<CCryptoki> m_cryptoki;
};
