// A recording pair through the engine without windows: what the pair
// analysis collects is what the engine sent, in the engine's order.
#include "analysis/pair_analysis.h"

#include "analysis/file_digest.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/gbk_text.h"
#include "report/detail_table.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::analysis {
namespace {

using recording::RailSide;

// SetUp writes a synthetic 250 m recording pair, starting at 1000 m, into a scratch folder. Only
// the right rail is given a corrugation: wavelength 450 and depth 0.07.
class PairAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        synth::RecordingPlan plan;
        plan.lengthM = 250;
        plan.startPositionM = 1000;
        plan.startTime = "20261210223000";
        plan.lineName = "京沪线";
        plan.right.corrugations = {{450.0, 0.07}};
        pair_ = synth::writeRecordingPair(plan, scratch_.path().string());
    }

    testing::ScratchFolder scratch_;
    synth::RecordingPair pair_;
    // One limit per band, all 0.1. These match the limits array in analysedAlone, so the pair run
    // and the lone runs are compared under identical thresholds.
    const Thresholds limits_ = {0.1, 0.1, 0.1, 0.1};
};

// What a view keeps of one message, copied while it is handled.
struct Received {
    std::uintptr_t code;
    std::intptr_t lparam;
    std::vector<double> values;
    std::vector<double> axis;
    // The raw addresses are kept so a test can later check whether the engine pointed into the
    // rail's own storage or into a copy.
    std::uintptr_t data = 0;  // where the engine's values were
    std::uintptr_t axisData = 0;
};

TEST_F(PairAnalysisTest, EachRailInItsEnginesOrderWithBothRailsAtOnce) {
    // The rails are analysed at once: each rail's messages come in its
    // engine's order, one at a time, the two rails' interleaved.
    std::array<std::vector<Received>, 2> byRail;
    // Incremented on entry and decremented on exit. If fetch_add ever returns non-zero, another
    // callback was still running, so overlapped records any concurrent delivery across both rails.
    std::atomic<int> inForward{0};
    bool overlapped = false;
    PairAnalysis analysis;
    // analyseShared hands back a shared pointer to a const result. Casting away const and moving
    // from it gives the test a plain PairResult value to inspect.
    const PairResult result = std::move(*std::const_pointer_cast<PairResult>(analysis.analyseShared(
        pair_.rightPath, limits_,
        [&](const PanelMessage& message, std::intptr_t lparam,
            const std::shared_ptr<const PairResult>&, std::size_t rail) {
            overlapped = overlapped || inForward.fetch_add(1) != 0;
            Received r{message.code, lparam, {}, {}, message.data, message.axis};
            // Only codes 12 and 14–18 are read as double arrays of message.count elements. Code 12
            // also carries an axis array of the same length.
            if (message.code == 12 || (message.code >= 14 && message.code <= 18)) {
                const auto* values = reinterpret_cast<const double*>(message.data);
                r.values.assign(values, values + message.count);
            }
            if (message.code == 12) {
                const auto* axis = reinterpret_cast<const double*>(message.axis);
                r.axis.assign(axis, axis + message.count);
            }
            // at() throws if the callback reports a rail index other than 0 or 1.
            byRail.at(rail).push_back(std::move(r));
            inForward.fetch_sub(1);
        })));
    EXPECT_FALSE(overlapped);
    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<std::uintptr_t> codes;
        std::vector<std::intptr_t> lparams;
        for (const Received& r : byRail[i]) {
            codes.push_back(r.code);
            lparams.push_back(r.lparam);
        }
        // How each profile was made (64) comes before it.
        EXPECT_EQ(codes, (std::vector<std::uintptr_t>{13, 64, 12, 14, 15, 16, 17, 18, 19})) << i;
        // Rail 0 comes from the right-hand file and tags its profile and band messages with 2;
        // rail 1 uses 1. The first and last messages carry 0.
        const std::intptr_t side = i == 0 ? 2 : 1;
        EXPECT_EQ(lparams,
                  (std::vector<std::intptr_t>{0, side, side, side, side, side, side, side, 0}))
            << i;
    }

    ASSERT_EQ(result.rails.size(), 2u);
    EXPECT_EQ(result.rails[0].path, pair_.rightPath);
    EXPECT_EQ(result.rails[1].path, pair_.leftPath);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RailResult& rail = result.rails[i];
        const std::vector<Received>& received = byRail[i];
        // With first = 1, code 12 sits at index 2, codes 14–17 at indices 3–6, and code 18 at
        // index 7.
        const std::size_t first = 1;  // code 13 comes first, then 64
        EXPECT_TRUE(rail.analysed());
        EXPECT_TRUE(rail.hasInfo);
        EXPECT_EQ(rail.side, i == 0 ? RailSide::Right : RailSide::Left);
        ASSERT_TRUE(rail.inversion);
        EXPECT_EQ(rail.inversion->requested, KESTOVA_INVERSION_FOUR_SENSOR);
        // The engine wrote the arrays into the rail's own: nothing copied.
        EXPECT_FALSE(rail.profile.narrowed());
        EXPECT_EQ(rail.profile.values(), received[first + 1].values);
        EXPECT_EQ(rail.distances, received[first + 1].axis);
        // Equal addresses show the message pointed straight into rail.profile and rail.distances,
        // not into a separate buffer.
        EXPECT_EQ(received[first + 1].data,
                  reinterpret_cast<std::uintptr_t>(rail.profile.values().data()));
        EXPECT_EQ(received[first + 1].axisData,
                  reinterpret_cast<std::uintptr_t>(rail.distances.data()));
        for (std::size_t band = 0; band < 4; ++band) {
            EXPECT_EQ(rail.bands[band].values(), received[first + 2 + band].values) << band;
            EXPECT_EQ(received[first + 2 + band].data,
                      reinterpret_cast<std::uintptr_t>(rail.bands[band].values().data()))
                << band;
        }
        EXPECT_EQ(std::vector<double>(rail.exceedRatios.begin(), rail.exceedRatios.end()),
                  received[first + 6].values);
        EXPECT_EQ(rail.sections.size(), 3u);  // 250 m: two whole sections and the rest
        EXPECT_EQ(rail.sha256, fileSha256(rail.path));
    }
    // 64 hex digits are the 256-bit digest.
    EXPECT_EQ(result.rails[0].sha256.size(), 64u);
    EXPECT_NE(result.rails[0].sha256, result.rails[1].sha256);
    EXPECT_EQ(result.rail(RailSide::Left), &result.rails[1]);
    const AnalysisInfoBlock info = result.lastInfo();
    EXPECT_EQ(platform::gbkToUtf8(platform::readGbkField(info.lineName, sizeof info.lineName)),
              "京沪线");
    // Three sections per rail across two rails gives 6 rows, plus 3 more, for 9 in all.
    EXPECT_EQ(report::detailTable(result).rowCount(), 2 * 3 + 3);
    EXPECT_GT(result.rail(RailSide::Right)->exceedRatios[2], 0.0);  // the 450 mm corrugation
}

// The arrays a rail's engine sends when it analyses the file alone.
std::vector<std::vector<double>> analysedAlone(const std::string& path) {
    std::vector<std::vector<double>> arrays;  // the profile, then the bands
    KestovaEngine* engine = KestovaCreateEngine();
    KestovaHostWindow window{
        [](KestovaHostWindow* self, std::uint32_t message, std::uintptr_t wparam,
           std::intptr_t) -> std::intptr_t {
            const auto& record = *reinterpret_cast<const PanelMessage*>(wparam);
            if (message == KESTOVA_WM_PANEL_MESSAGE &&
                (record.code == 12 || (record.code >= 14 && record.code <= 17))) {
                const auto* values = reinterpret_cast<const double*>(record.data);
                static_cast<std::vector<std::vector<double>>*>(self->context)
                    ->emplace_back(values, values + record.count);
            }
            return 0;
        },
        &arrays};
    const double limits[4] = {0.1, 0.1, 0.1, 0.1};
    const KestovaOptions options{KESTOVA_INVERSION_FOUR_SENSOR,
                                 std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(KestovaAnalyseWithOptions(engine, &window, path.c_str(), limits, &options),
              KESTOVA_OK);
    KestovaDestroyEngine(engine);
    return arrays;
}

TEST_F(PairAnalysisTest, BothRailsAtOnceAreWhatEachRailsEngineGivesAlone) {
    PairAnalysis analysis;
    // The same PairAnalysis runs twice. The second pass checks that reusing its engines gives
    // exactly the first pass's output.
    for (int pass = 0; pass < 2; ++pass) {  // the engines keep what they prepared
        // The pair is started from the left file, yet both rails come back.
        const PairResult pair = analysis.analyse(pair_.leftPath, limits_);
        ASSERT_EQ(pair.rails.size(), 2u);
        for (const RailResult& rail : pair.rails) {
            SCOPED_TRACE(rail.path);
            // Doubles are compared exactly, so the pair run must do the same arithmetic as a lone
            // engine.
            const auto alone = analysedAlone(rail.path);
            ASSERT_EQ(alone.size(), 5u);
            EXPECT_EQ(rail.profile.values(), alone[0]);
            for (std::size_t band = 0; band < 4; ++band) {
                EXPECT_EQ(rail.bands[band].values(), alone[band + 1]) << band;
            }
        }
    }
}

TEST_F(PairAnalysisTest, ALoneOrRefusedFileIsAnalysedOnceAndSaysSo) {
    // Deleting the left file leaves the right one without a partner.
    std::filesystem::remove(pair_.leftPath);
    const PairResult lone = PairAnalysis().analyse(pair_.rightPath, limits_);
    ASSERT_EQ(lone.rails.size(), 1u);
    EXPECT_FALSE(lone.files.other);
    // The partner's expected path is still reported, even though no such file exists.
    EXPECT_EQ(lone.files.missingOther, pair_.leftPath);
    EXPECT_EQ(lone.rail(RailSide::Left), nullptr);

    // This path is never created, so opening it fails. The result still holds one rail entry, with
    // no info, an empty profile and an empty digest.
    const std::string missing = (scratch_.path() / "gone_left.raw").string();
    const PairResult refused = PairAnalysis().analyse(missing, limits_);
    ASSERT_EQ(refused.rails.size(), 1u);
    EXPECT_EQ(refused.rails[0].result, KESTOVA_CANNOT_OPEN);
    EXPECT_FALSE(refused.rails[0].hasInfo);
    EXPECT_TRUE(refused.rails[0].profile.empty());
    EXPECT_TRUE(refused.rails[0].sha256.empty());
    AnalysisInfoBlock zero{};
    const AnalysisInfoBlock info = refused.lastInfo();
    // The byte comparison requires lastInfo to be entirely zero when no rail supplied info.
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

// fileSha256 returns the lowercase hex digest of a readable file. It returns an empty string for a
// missing path and for a directory.
TEST(FileSha256, KnownDigestAndUnreadableFiles) {
    const testing::ScratchFolder scratch;
    const std::string abc = (scratch.path() / "abc.raw").string();
    {
        std::FILE* file = std::fopen(abc.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("abc", file);
        std::fclose(file);
    }
    EXPECT_EQ(fileSha256(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(fileSha256((scratch.path() / "none.raw").string()), "");
    EXPECT_EQ(fileSha256(scratch.path().string()), "");  // a folder
    // Read in pieces: a million times "a" (the standard's own example).
    const std::string million = (scratch.path() / "million.raw").string();
    {
        std::FILE* file = std::fopen(million.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A million bytes, so the digest must be built across many reads rather than from a single
        // buffer.
        const std::string as(1000000, 'a');
        std::fwrite(as.data(), 1, as.size(), file);
        std::fclose(file);
    }
    EXPECT_EQ(fileSha256(million),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace sundrel::analysis
