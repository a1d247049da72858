// The library's three exported functions, over the calling thread's engine.
#include <new>

#include "engine.h"
#include "kestova/kestova.h"

extern "C" {

KESTOVA_API int SetWnd(KestovaHostWindow* window) {
    return kestova::defaultEngine().setWindow(window);
}

KESTOVA_API int RegisterMessgaeFun(void (*callback)(void)) {
    return kestova::defaultEngine().registerCallback(callback);
}

KESTOVA_API int Analyse(const char* path, double dTh30_100, double dTh100_300, double dTh300_1000,
                        double dTh1000_3000) {
    kestova::Engine& engine = kestova::defaultEngine();
    // No exception leaves the library: a record too large for memory ends
    // the call with its own code.
    try {
        return engine.analyse(path ? path : "", {dTh30_100, dTh100_300, dTh300_1000, dTh1000_3000});
    } catch (const std::bad_alloc&) {
        engine.forget();
        return KESTOVA_OUT_OF_MEMORY;
    } catch (...) {
        return KESTOVA_CANNOT_OPEN;
    }
}

}  // extern "C"
