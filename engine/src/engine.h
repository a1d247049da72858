#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "band_filter.h"
#include "engine_constants.h"
#include "kestova/kestova.h"
#include "profile_reconstruction.h"
#include "sensor_inversion.h"

namespace kestova {

// One analysis engine: its host window, its notification callback, and what
// it keeps from one call to the next: the profile inversion prepared for
// the last record's length (the two rails of a pair usually have the same
// length, and preparing costs more than using), the band filters, and the
// arrays the messages point into, whose memory the next record uses again.
// An engine is used from one thread at a time; separate engines run at once.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int setWindow(KestovaHostWindow* window);
    int registerCallback(void (*callback)(void));
    // What Analyse returns; every message goes to this engine's window.
    // Without options, the three-sensor inversion Analyse has always done;
    // with them, as they say, and code 64 tells what was done. With
    // `buffers`, the record's arrays are written where the host provides
    // (KestovaAnalyseInto), not into the engine's own.
    int analyse(const std::string& path, const std::array<double, kBandCount>& limits,
                const KestovaOptions* options = nullptr,
                const KestovaArrayBuffers* buffers = nullptr);
    // Frees what the engine keeps between calls (after running out of
    // memory, say); the next call prepares it again.
    void forget();
    // Frees the messages' arrays and the working arrays, keeping what was
    // prepared for the length.
    void releaseArrays();

private:
    // Where a record's results are written, and what its messages point into.
    struct RecordArrays {
        std::span<double> profile;  // the chord as read, then the profile
        std::span<double> distances;
        std::array<std::span<double>, kBandCount> bands;
    };
    // The engine's own arrays for the record loaded into samples_, or the
    // host's when it provides them; false when the host has no room.
    bool arraysFor(const KestovaArrayBuffers* buffers, RecordArrays& arrays);
    // Turns the chord into the profile, in place, as `requested`.
    InversionOutcome invert(std::span<double> profile, int requested,
                            const KestovaOptions* options);
    void sendInversion(int requested, std::size_t n, const InversionOutcome& outcome,
                       intptr_t side);
    void send(uintptr_t code, uintptr_t data, uintptr_t axis, uintptr_t count, intptr_t lparam);

    KestovaHostWindow* window_ = nullptr;
    void (*notify_)(void) = nullptr;
    std::unique_ptr<ProfileInversion> inversion_;
    std::unique_ptr<SensorInversion> sensorInversion_;
    std::unique_ptr<BandFilterBank> bandFilters_;
    std::vector<double> samples_;
    std::vector<double> s3MinusS2_;
    std::vector<double> s4MinusS2_;
    std::vector<double> distances_;
    std::array<std::vector<double>, kBandCount> bands_;
};

// The engine behind SetWnd, RegisterMessgaeFun and Analyse: one for the
// process, as hosts written for those three functions expect.
Engine& defaultEngine();

}  // namespace kestova
