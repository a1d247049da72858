// The library's exported functions: three over the process's default
// engine, the rest over engines of the host's own.
#include <limits>
#include <new>

#include "engine.h"
#include "kestova/kestova.h"

// Opaque handle for hosts: each one owns a separate Engine, so its cached inversions, filter bank
// and arrays are not shared with the default engine or with other handles.
struct KestovaEngine {
    kestova::Engine engine;
};

namespace {

// No exception leaves the library: a record too large for memory ends the
// call with its own code.
int analyseOn(kestova::Engine& engine, const char* path,
              const std::array<double, kestova::kBandCount>& limits,
              const KestovaOptions* options = nullptr,
              const KestovaArrayBuffers* buffers = nullptr) {
    try {
        // A null path becomes an empty string, so the engine always gets a valid std::string and
        // its file check decides the status.
        return engine.analyse(path ? path : "", limits, options, buffers);
    } catch (const std::bad_alloc&) {
        // forget drops the cached inversions, filter bank and arrays, giving back whatever the
        // failed call had grown before the code is returned.
        engine.forget();
        return KESTOVA_OUT_OF_MEMORY;
    } catch (...) {
        // Every other exception is reported as KESTOVA_CANNOT_OPEN.
        return KESTOVA_CANNOT_OPEN;
    }
}

// KestovaAnalyseWithOptions, its arrays written into `buffers` when given.
int analyseWithOptions(KestovaEngine* engine, KestovaHostWindow* window, const char* path,
                       const double* limits, const KestovaOptions* options,
                       const KestovaArrayBuffers* buffers) {
    // limits must point to four values; only limits[0] to limits[3] are read.
    if (engine == nullptr || limits == nullptr) {
        return KESTOVA_CANNOT_OPEN;
    }
    // Without options the four-sensor inversion is used with a NaN offset, which Engine::invert
    // passes on as no offset given.
    static const KestovaOptions kDefault = {KESTOVA_INVERSION_FOUR_SENSOR,
                                            std::numeric_limits<double>::quiet_NaN()};
    engine->engine.setWindow(window);
    const int result = analyseOn(engine->engine, path, {limits[0], limits[1], limits[2], limits[3]},
                                 options != nullptr ? options : &kDefault, buffers);
    // analyseOn catches every exception, so the window is always cleared again and the handle
    // keeps no host window between calls.
    engine->engine.setWindow(nullptr);
    return result;
}

}  // namespace

extern "C" {

// Unlike the per-call windows below, this one stays on the default engine until replaced; the
// result is always 0.
KESTOVA_API int SetWnd(KestovaHostWindow* window) {
    return kestova::defaultEngine().setWindow(window);
}

// Only the first callback is kept: a later call returns 1 and leaves the first in place.
KESTOVA_API int RegisterMessgaeFun(void (*callback)(void)) {
    return kestova::defaultEngine().registerCallback(callback);
}

// With no options the engine runs the three-sensor inversion and sends no inversion message.
KESTOVA_API int Analyse(const char* path, double dTh30_100, double dTh100_300, double dTh300_1000,
                        double dTh1000_3000) {
    return analyseOn(kestova::defaultEngine(), path,
                     {dTh30_100, dTh100_300, dTh300_1000, dTh1000_3000});
}

KESTOVA_API KestovaEngine* KestovaCreateEngine(void) {
    // nothrow new gives null when memory runs out; the functions below answer a null engine with
    // KESTOVA_CANNOT_OPEN, and deleting null does nothing.
    return new (std::nothrow) KestovaEngine;
}

KESTOVA_API void KestovaDestroyEngine(KestovaEngine* engine) {
    delete engine;
}

// Frees the engine's own arrays, whose data pointers went out in earlier messages; those pointers
// must not be read afterwards.
KESTOVA_API void KestovaReleaseArrays(KestovaEngine* engine) {
    if (engine != nullptr) {
        engine->engine.releaseArrays();
    }
}

KESTOVA_API int KestovaAnalyseWith(KestovaEngine* engine, KestovaHostWindow* window,
                                   const char* path, double dTh30_100, double dTh100_300,
                                   double dTh300_1000, double dTh1000_3000) {
    if (engine == nullptr) {
        return KESTOVA_CANNOT_OPEN;
    }
    // Same three-sensor run as Analyse, but on this handle and with the window set only for the
    // call.
    engine->engine.setWindow(window);
    const int result =
        analyseOn(engine->engine, path, {dTh30_100, dTh100_300, dTh300_1000, dTh1000_3000});
    engine->engine.setWindow(nullptr);
    return result;
}

KESTOVA_API int KestovaAnalyseWithOptions(KestovaEngine* engine, KestovaHostWindow* window,
                                          const char* path, const double* limits,
                                          const KestovaOptions* options) {
    return analyseWithOptions(engine, window, path, limits, options, nullptr);
}

KESTOVA_API int KestovaAnalyseInto(KestovaEngine* engine, KestovaHostWindow* window,
                                   const char* path, const double* limits,
                                   const KestovaOptions* options,
                                   const KestovaArrayBuffers* buffers) {
    // The arrays go into memory the host's provide callback hands out, so that callback is
    // required.
    if (buffers == nullptr || buffers->provide == nullptr) {
        return KESTOVA_CANNOT_OPEN;
    }
    return analyseWithOptions(engine, window, path, limits, options, buffers);
}

}  // extern "C"
