// The report library the tests run, loaded the way a host loads it.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "Vemtrix.h"
#include "common/Env.h"

namespace testing_support {

struct TLibrary {
    void* Handle = nullptr;
    TGetTypeNameProc GetTypeName = nullptr;
    TAnalizaProc Analiza = nullptr;
};

// Loads VEMTRIX_LIBRARY and finds its two exports; a test failure, and
// nothing found, when it does not load.
inline TLibrary LoadLibrary() {
    TLibrary l;
    l.Handle = dlopen(Env("VEMTRIX_LIBRARY").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (l.Handle == nullptr) {
        ADD_FAILURE() << dlerror();
        return l;
    }
    l.GetTypeName = reinterpret_cast<TGetTypeNameProc>(dlsym(l.Handle, "GetTypeName"));
    l.Analiza = reinterpret_cast<TAnalizaProc>(dlsym(l.Handle, "Analiza"));
    return l;
}

}  // namespace testing_support
