// Engines of a host's own: several files analysed at once on separate
// threads give what one engine gives on each file alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "recording_host.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace kestova {
namespace {

struct EngineDeleter {
    void operator()(KestovaEngine* engine) const { KestovaDestroyEngine(engine); }
};
using EnginePtr = std::unique_ptr<KestovaEngine, EngineDeleter>;

// Lengths of every kind: 5000, 3050 and 1500 frames (inverted in their
// spectrum), 5003, a prime (inverted as a convolution), and 100 000, long
// enough for the band filters to share its blocks between two threads.
std::vector<std::string> writeRecordings(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    int index = 0;
    for (const double lengthM : {100.0, 100.06, 61.0, 30.0, 2000.0}) {
        sundrel::synth::RecordingPlan plan;
        plan.lengthM = lengthM;
        plan.startTime = "2026120100000" + std::to_string(index);
        plan.left.corrugations = {{60, 0.05 + 0.01 * index}, {700, 0.1}};
        plan.left.roughnessMm = 0.005;
        plan.left.spikes = 3;
        plan.right = plan.left;
        const auto pair = sundrel::synth::writeRecordingPair(plan, folder.string());
        paths.push_back(pair.leftPath);
        paths.push_back(pair.rightPath);
        ++index;
    }
    return paths;
}

void expectSameMessages(const testing::RecordingHost& got, const testing::RecordingHost& expected,
                        const std::string& file) {
    ASSERT_EQ(got.codes(), expected.codes()) << file;
    for (std::size_t m = 0; m < got.messages.size(); ++m) {
        EXPECT_EQ(got.messages[m].data, expected.messages[m].data) << file << " message " << m;
        EXPECT_EQ(got.messages[m].axis, expected.messages[m].axis) << file << " message " << m;
        EXPECT_EQ(got.messages[m].sections.size(), expected.messages[m].sections.size()) << file;
    }
}

// Each inversion: the exported three-sensor one, and the four-sensor one
// with 3# given and measured, which also runs threads of its own.
TEST(Engines, AnalyseAtOnceAsTheDefaultEngineDoesAlone) {
    const sundrel::testing::ScratchFolder scratch;
    const std::vector<std::string> files = writeRecordings(scratch.path());
    const double limits[4] = {0.1, 0.1, 0.1, 0.1};
    const KestovaOptions inversions[] = {
        {KESTOVA_INVERSION_THREE_SENSOR, std::nan("")},
        {KESTOVA_INVERSION_FOUR_SENSOR, -28.0},
        {KESTOVA_INVERSION_FOUR_SENSOR, std::nan("")},
    };
    for (const KestovaOptions& options : inversions) {
        const std::string what =
            options.inversion == KESTOVA_INVERSION_THREE_SENSOR
                ? "three sensors"
                : (std::isnan(options.sensor3OffsetMm) ? "3# measured" : "3# given");
        std::vector<std::unique_ptr<testing::RecordingHost>> alone;
        const EnginePtr single(KestovaCreateEngine());
        for (const std::string& file : files) {
            alone.push_back(std::make_unique<testing::RecordingHost>(false));
            ASSERT_EQ(KestovaAnalyseWithOptions(single.get(), alone.back()->window(), file.c_str(),
                                                limits, &options),
                      KESTOVA_OK)
                << file << ", " << what;
        }

        // Two threads, each with its engine, over alternate files: each
        // engine meets lengths it kept and lengths it did not.
        std::vector<std::unique_ptr<testing::RecordingHost>> together(files.size());
        std::vector<int> results(files.size(), -1);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                const EnginePtr engine(KestovaCreateEngine());
                for (std::size_t i = t; i < files.size(); i += 2) {
                    together[i] = std::make_unique<testing::RecordingHost>(false);
                    results[i] = KestovaAnalyseWithOptions(engine.get(), together[i]->window(),
                                                           files[i].c_str(), limits, &options);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            ASSERT_EQ(results[i], KESTOVA_OK) << files[i] << ", " << what;
            expectSameMessages(*together[i], *alone[i], files[i] + ", " + what);
        }
    }
}

// A host that copied what it needs lets the engine free its arrays; the
// next analysis, of the same length or another, is what it would have been.
TEST(Engines, AnalyseAsBeforeOnceTheirArraysAreReleased) {
    const sundrel::testing::ScratchFolder scratch;
    const std::vector<std::string> files = writeRecordings(scratch.path());
    const double limits[4] = {0.1, 0.1, 0.1, 0.1};
    for (const KestovaOptions& options : {KestovaOptions{KESTOVA_INVERSION_THREE_SENSOR, 0.0},
                                          KestovaOptions{KESTOVA_INVERSION_FOUR_SENSOR, -28.0}}) {
        const EnginePtr kept(KestovaCreateEngine());
        const EnginePtr released(KestovaCreateEngine());
        for (const std::string& file : {files[0], files[0], files[2]}) {
            testing::RecordingHost expected(false);
            testing::RecordingHost got(false);
            ASSERT_EQ(KestovaAnalyseWithOptions(kept.get(), expected.window(), file.c_str(), limits,
                                                &options),
                      KESTOVA_OK);
            ASSERT_EQ(KestovaAnalyseWithOptions(released.get(), got.window(), file.c_str(), limits,
                                                &options),
                      KESTOVA_OK);
            KestovaReleaseArrays(released.get());
            expectSameMessages(got, expected, file);
        }
    }
    KestovaReleaseArrays(nullptr);
}

// A host's own room for a record's arrays: it notes what it was asked for,
// and has no room for one array when told so.
struct HostRoom {
    std::array<std::vector<double>, 6> arrays;  // KESTOVA_ARRAY_*
    std::vector<std::int32_t> asked;
    std::int32_t full = -1;  // the array it has no room for

    static double* provide(void* context, std::int32_t array, std::size_t count) {
        auto* self = static_cast<HostRoom*>(context);
        self->asked.push_back(array);
        if (array == self->full) {
            return nullptr;
        }
        auto& room = self->arrays.at(static_cast<std::size_t>(array));
        room.assign(count, -1.0);
        return room.data();
    }
    KestovaArrayBuffers buffers() { return {&HostRoom::provide, this}; }
};

// Written into the host's room, a record is what the engine sends from its
// own memory: the same messages, and the arrays stay the host's after the
// call. Each inversion, lengths inverted in their spectrum, as a
// convolution and shared between two threads.
TEST(Engines, WriteIntoTheHostsRoomWhatTheyWouldSend) {
    const sundrel::testing::ScratchFolder scratch;
    const std::vector<std::string> files = writeRecordings(scratch.path());
    const double limits[4] = {0.1, 0.1, 0.1, 0.1};
    for (const KestovaOptions& options : {KestovaOptions{KESTOVA_INVERSION_THREE_SENSOR, 0.0},
                                          KestovaOptions{KESTOVA_INVERSION_FOUR_SENSOR, -28.0}}) {
        const EnginePtr own(KestovaCreateEngine());
        const EnginePtr into(KestovaCreateEngine());
        for (const std::string& file : {files[0], files[2], files[9], files[0]}) {
            testing::RecordingHost expected(false);
            testing::RecordingHost got(false);
            HostRoom room;
            const KestovaArrayBuffers buffers = room.buffers();
            ASSERT_EQ(KestovaAnalyseWithOptions(own.get(), expected.window(), file.c_str(), limits,
                                                &options),
                      KESTOVA_OK);
            ASSERT_EQ(KestovaAnalyseInto(into.get(), got.window(), file.c_str(), limits, &options,
                                         &buffers),
                      KESTOVA_OK);
            expectSameMessages(got, expected, file);
            EXPECT_EQ(room.asked, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5})) << file;
            const auto& profile = expected.withCode(KESTOVA_CODE_PROFILE);
            EXPECT_EQ(room.arrays[KESTOVA_ARRAY_PROFILE], profile.data) << file;
            EXPECT_EQ(room.arrays[KESTOVA_ARRAY_DISTANCES], profile.axis) << file;
            for (std::size_t b = 0; b < 4; ++b) {
                EXPECT_EQ(room.arrays[KESTOVA_ARRAY_BAND_30_100 + b],
                          expected.withCode(KESTOVA_CODE_BAND_30_100 + b).data)
                    << file << " band " << b;
            }
        }
    }
}

// A host without room for an array ends the call before any array is sent,
// and is asked for nothing more; the engine analyses on as before.
TEST(Engines, AHostWithoutRoomEndsTheCall) {
    const sundrel::testing::ScratchFolder scratch;
    const std::vector<std::string> files = writeRecordings(scratch.path());
    const double limits[4] = {0.1, 0.1, 0.1, 0.1};
    const KestovaOptions options{KESTOVA_INVERSION_FOUR_SENSOR, -28.0};
    const EnginePtr engine(KestovaCreateEngine());
    for (const std::int32_t full : {KESTOVA_ARRAY_PROFILE, KESTOVA_ARRAY_BAND_100_300}) {
        testing::RecordingHost host(false);
        HostRoom room;
        room.full = full;
        const KestovaArrayBuffers buffers = room.buffers();
        EXPECT_EQ(KestovaAnalyseInto(engine.get(), host.window(), files[0].c_str(), limits,
                                     &options, &buffers),
                  KESTOVA_OUT_OF_MEMORY);
        EXPECT_EQ(room.asked.back(), full);
        EXPECT_EQ(room.asked.size(), static_cast<std::size_t>(full) + 1);
        EXPECT_EQ(host.codes(), std::vector<uintptr_t>{KESTOVA_CODE_FILE_INFO}) << full;
    }
    testing::RecordingHost expected(false);
    testing::RecordingHost got(false);
    HostRoom room;
    const KestovaArrayBuffers buffers = room.buffers();
    ASSERT_EQ(KestovaAnalyseInto(engine.get(), got.window(), files[0].c_str(), limits, &options,
                                 &buffers),
              KESTOVA_OK);
    const EnginePtr fresh(KestovaCreateEngine());
    ASSERT_EQ(KestovaAnalyseWithOptions(fresh.get(), expected.window(), files[0].c_str(), limits,
                                        &options),
              KESTOVA_OK);
    expectSameMessages(got, expected, files[0]);
    const KestovaArrayBuffers none{nullptr, nullptr};
    EXPECT_EQ(
        KestovaAnalyseInto(engine.get(), got.window(), files[0].c_str(), limits, &options, nullptr),
        KESTOVA_CANNOT_OPEN);
    EXPECT_EQ(
        KestovaAnalyseInto(engine.get(), got.window(), files[0].c_str(), limits, &options, &none),
        KESTOVA_CANNOT_OPEN);
    EXPECT_EQ(
        KestovaAnalyseInto(nullptr, got.window(), files[0].c_str(), limits, &options, &buffers),
        KESTOVA_CANNOT_OPEN);
}

TEST(Engines, RefuseWhatAnalyseRefusesAndANullEngine) {
    const EnginePtr engine(KestovaCreateEngine());
    ASSERT_NE(engine, nullptr);
    testing::RecordingHost host(false);
    EXPECT_EQ(
        KestovaAnalyseWith(engine.get(), host.window(), "/no/such/file.raw", 0.1, 0.1, 0.1, 0.1),
        KESTOVA_CANNOT_OPEN);
    EXPECT_EQ(KestovaAnalyseWith(engine.get(), host.window(), "x.raw", 2.0, 0.1, 0.1, 0.1),
              KESTOVA_BAD_LIMIT);
    EXPECT_EQ(KestovaAnalyseWith(nullptr, host.window(), "x.raw", 0.1, 0.1, 0.1, 0.1),
              KESTOVA_CANNOT_OPEN);
    EXPECT_TRUE(host.messages.empty());
    KestovaDestroyEngine(nullptr);
}

}  // namespace
}  // namespace kestova
