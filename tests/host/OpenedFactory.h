/*
 * Loads a built module's shared object, calls its ModuleEntry and, only if that succeeds, takes
 * the plug-in factory into the public factory member. The destructor releases the factory, then
 * calls ModuleExit and closes the library. Copying is deleted so that only one object does this
 * teardown.
 */
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace ko::tests::host
{

/** A module's shared object opened by hand, the way a host opens it: ModuleEntry, then its factory. */
class OpenedFactory
{
public:
    explicit OpenedFactory (const char* path)
    {
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        // factory stays null when the library, ModuleEntry or GetPluginFactory is missing or the
        // entry call returns false, and callers check for that.
        if (entry != nullptr && entry (handle) && getFactory != nullptr)
            factory = getFactory();
    }

    ~OpenedFactory()
    {
        if (factory != nullptr)
            factory->release();
        if (exit != nullptr)
            exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    OpenedFactory (const OpenedFactory&) = delete;
    OpenedFactory& operator= (const OpenedFactory&) = delete;

    Steinberg::IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;
    bool (*entry) (void*) = nullptr;
    bool (*exit)() = nullptr;
};

} // namespace ko::tests::host
