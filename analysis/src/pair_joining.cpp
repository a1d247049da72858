#include "analysis/pair_joining.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <span>

#include "analysis/file_digest.h"

#include "analysis/pair_placement.h"
#include "assessment/profile_alignment.h"
#include "chainage/section_spans.h"
#include "platform/gbk_text.h"
#include "recording/raw_file_reader.h"
#include "recording/section_judgement.h"

namespace sundrel::analysis {
namespace {

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(platform::readGbkField(field, N));
}

// Seconds since the epoch of a "YYYYMMDDhhmmss" time; none for another text.
std::optional<std::int64_t> secondsOf(const std::string& time) {
    if (time.size() != 14 ||
        !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = std::stoi(time.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(time.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(time.substr(6, 2));
    tm.tm_hour = std::stoi(time.substr(8, 2));
    tm.tm_min = std::stoi(time.substr(10, 2));
    tm.tm_sec = std::stoi(time.substr(12, 2));
    return static_cast<std::int64_t>(timegm(&tm));
}

// Along the run: positive ahead of `from`.
double ahead(bool forward, double from, double to) {
    return forward ? to - from : from - to;
}

// A rail's values as doubles, whichever way it keeps them.
std::vector<double> doublesOf(const RailArray& array) {
    return array.narrowed() ? array.widened() : array.values();
}

// Samples first..end of `from` appended to `to`, read where they are held.
void appendSamples(std::vector<double>& to, const RailArray& from, std::size_t first,
                   std::size_t end) {
    to.reserve(to.size() + (end - first));
    for (std::size_t i = first; i < end; ++i) {
        to.push_back(from[i]);
    }
}

// The profile of `rail` between two positions, as an even axis for the
// alignment, with the floats it holds.
struct ProfilePart {
    std::vector<float> values;
    assessment::EvenProfile even;
};

ProfilePart profileBetween(const RailResult& rail, bool forward, double fromM, double toM) {
    ProfilePart part;
    const std::vector<double>& x = rail.distances;
    std::size_t first = x.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < x.size() && i < rail.profile.size(); ++i) {
        if (ahead(forward, fromM, x[i]) >= 0 && ahead(forward, x[i], toM) >= 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) {
        return part;
    }
    for (std::size_t i = first; i <= last; ++i) {
        part.values.push_back(static_cast<float>(rail.profile[i]));
    }
    part.even.firstM = x[first];
    part.even.stepM = (x[last] - x[first]) / static_cast<double>(last - first);
    part.even.valuesMm = part.values;
    return part;
}

// The offset that brings `piece` onto `run` in their overlap, from the
// stretches whose profiles correlate; none without such a stretch.
std::optional<double> overlapOffset(const RailResult& run, const RailResult& piece, bool forward) {
    const double runEnd = run.distances.back();
    const double pieceStart = piece.distances.front();
    if (ahead(forward, pieceStart, runEnd) < kShortestAlignedOverlapM) {
        return std::nullopt;
    }
    const double margin = forward ? assessment::kAlignmentSearchM : -assessment::kAlignmentSearchM;
    const ProfilePart mine = profileBetween(piece, forward, pieceStart, runEnd);
    const ProfilePart theirs = profileBetween(run, forward, pieceStart - margin, runEnd + margin);
    if (mine.values.empty() || theirs.values.empty()) {
        return std::nullopt;
    }
    std::vector<double> offsets;
    for (const auto& stretch : assessment::alignProfiles(mine.even, theirs.even)) {
        if (stretch.correlated()) {
            offsets.push_back(stretch.offsetM);
        }
    }
    if (offsets.empty()) {
        return std::nullopt;
    }
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    return offsets[offsets.size() / 2];
}

// The sides every piece analysed.
std::vector<recording::RailSide> commonSides(const std::vector<PairResult>& pieces) {
    std::vector<recording::RailSide> sides;
    for (const auto side : {recording::RailSide::Left, recording::RailSide::Right}) {
        const bool everywhere = std::all_of(pieces.begin(), pieces.end(), [side](const auto& p) {
            const RailResult* rail = p.rail(side);
            return rail != nullptr && rail->analysed() && rail->distances.size() > 1;
        });
        if (everywhere) {
            sides.push_back(side);
        }
    }
    return sides;
}

// A rail being joined: its samples so far, as doubles.
struct JoinedRail {
    RailResult* rail = nullptr;  // the first piece's, which becomes the run's
    std::vector<double> profile;
    std::array<std::vector<double>, 4> bands;
    std::vector<std::string> digests;  // of the recordings joined
};

std::string digestOf(const RailResult& rail) {
    return rail.sha256.empty() ? fileSha256(rail.path) : rail.sha256;
}

// Appends the samples of `piece` past the run's end; where the first lies
// more than a sample and a half past it, a gap. The line metres of its
// first and last sample appended (none when it added none).
std::optional<std::pair<double, double>> append(JoinedRail& joined, const RailResult& piece,
                                                bool forward, std::vector<JoinGap>* gaps) {
    RailResult& rail = *joined.rail;
    const double end = rail.distances.back();
    const std::vector<double>& x = piece.distances;
    const double step = std::abs(x[1] - x[0]);
    std::size_t first = 0;
    while (first < x.size() && ahead(forward, end, x[first]) <= step / 2) {
        ++first;
    }
    if (first == x.size()) {
        return std::nullopt;
    }
    if (gaps != nullptr && ahead(forward, end, x[first]) > 1.5 * step) {
        gaps->push_back({end, x[first]});
    }
    const std::size_t n = std::min(x.size(), piece.profile.size());
    rail.distances.insert(rail.distances.end(), x.begin() + static_cast<std::ptrdiff_t>(first),
                          x.begin() + static_cast<std::ptrdiff_t>(n));
    appendSamples(joined.profile, piece.profile, first, n);
    for (std::size_t b = 0; b < 4; ++b) {
        appendSamples(joined.bands[b], piece.bands[b], first, n);
    }
    return std::pair{x[first], x[n - 1]};
}

// The piece's rail of `side`; the piece has it (commonSides).
RailResult& pieceRail(PairResult& piece, recording::RailSide side) {
    return *std::find_if(piece.rails.begin(), piece.rails.end(),
                         [side](const RailResult& r) { return r.side == side; });
}

// A joined run is known to the library by all its recordings, in the order
// joined, never as its first piece.
std::string joinedDigest(const std::vector<std::string>& digests) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("joined"));
    for (const std::string& digest : digests) {
        hash.addData(QByteArrayView(digest.data(), static_cast<qsizetype>(digest.size())));
    }
    return hash.result().toHex().toStdString();
}

// Which run of samples between gaps holds sample `i`.
std::size_t segmentOf(const std::vector<std::size_t>& cuts, std::size_t i) {
    return static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), i) - cuts.begin());
}

// The sections of the joined rail: cut at the line's posts from the run's
// start, and again at each gap, each run of samples between gaps judged on
// its own, so that no section straddles a gap.
void judgeJoined(RailResult& rail, const std::vector<JoinGap>& gaps, const Thresholds& limits,
                 const chainage::ChainageTable& table) {
    const std::vector<double>& x = rail.distances;
    std::vector<std::size_t> cuts;  // the first sample after each gap
    for (const JoinGap& gap : gaps) {
        const auto at = std::find(x.begin(), x.end(), gap.toM);
        if (at != x.end()) {
            cuts.push_back(static_cast<std::size_t>(at - x.begin()));
        }
    }
    std::vector<std::vector<recording::SampleSpan>> segments(cuts.size() + 1);
    for (recording::SampleSpan span :
         chainage::sectionSpans(x, table, gaps.empty() && chainage::evenlySpaced(x))) {
        const std::size_t end = span.first + span.count;
        for (const std::size_t cut : cuts) {
            if (span.first < cut && cut < end) {
                segments[segmentOf(cuts, span.first)].push_back({span.first, cut - span.first});
                span = {cut, end - cut};
            }
        }
        segments[segmentOf(cuts, span.first)].push_back(span);
    }
    rail.sectionSpans.clear();
    rail.sections.clear();
    for (const auto& spans : segments) {
        const auto records = sectionRecordsAt(rail, x, spans, limits, table);
        rail.sectionSpans.insert(rail.sectionSpans.end(), spans.begin(), spans.end());
        rail.sections.insert(rail.sections.end(), records.begin(), records.end());
    }
    for (std::size_t b = 0; b < 4; ++b) {
        rail.exceedRatios[b] = recording::exceedRatio(rail.bands[b].values(), limits[b]);
    }
}

// Where a recording's header (and trailer) say it ran; none for a file that
// is no recording of `side`.
std::optional<RunSpan> headerSpan(const std::string& path, recording::RailSide side) {
    const auto layout = recording::readRawFileLayout(path);
    if (!layout || recording::sideOfRecording(path) != side || layout->streamBytes == 0) {
        return std::nullopt;
    }
    const recording::RawFileHeader& header = layout->header;
    RunSpan span;
    span.line = fieldText(header.lineName);
    span.startTime = fieldText(header.startTime);
    span.forward = header.forward != 0;
    span.fromM = header.position;
    const double length =
        static_cast<double>(layout->streamBytes / recording::kFrameSize) * header.dEncoder;
    span.toM = layout->trailer ? layout->trailer->position
                               : span.fromM + (span.forward ? length : -length);
    return span;
}

}  // namespace

std::vector<std::string> joinablePieces(const std::string& chosen) {
    namespace fs = std::filesystem;
    const recording::RailSide side = recording::sideOfRecording(chosen);
    const auto mine = headerSpan(chosen, side);
    if (!mine) {
        return {};
    }
    std::vector<std::pair<RunSpan, std::string>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(chosen).parent_path().empty()
                                                        ? fs::path(".")
                                                        : fs::path(chosen).parent_path(),
                                                    error)) {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".raw") {
            continue;
        }
        const std::string path = entry.path().string();
        if (fs::equivalent(path, chosen, error)) {
            continue;
        }
        if (const auto span = headerSpan(path, side);
            span && span->line == mine->line && span->forward == mine->forward) {
            found.emplace_back(*span, path);
        }
    }
    found.emplace_back(*mine, chosen);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first.startTime < b.first.startTime; });
    // The chain of pieces that continue each other, begun at each one in
    // turn: the first that holds the chosen file and another.
    for (std::size_t first = 0; first < found.size(); ++first) {
        RunSpan run = found[first].first;
        std::vector<std::string> chain = {found[first].second};
        for (std::size_t k = first + 1; k < found.size(); ++k) {
            if (!joinRefusal(run, found[k].first)) {
                run.toM = found[k].first.toM;
                chain.push_back(found[k].second);
            }
        }
        if (chain.size() > 1 && std::find(chain.begin(), chain.end(), chosen) != chain.end()) {
            return chain;
        }
    }
    return {};
}

RunSpan runSpanOf(const PairResult& pair) {
    const RailResult& chosen = pair.rails.front();
    RunSpan span;
    span.line = fieldText(chosen.info.lineName);
    span.startTime = fieldText(chosen.info.startTime);
    span.forward = chosen.info.forward != 0;
    span.fromM = chosen.distances.empty() ? chosen.info.startPosition : chosen.distances.front();
    span.toM = chosen.distances.empty() ? chosen.info.endPosition : chosen.distances.back();
    return span;
}

std::optional<std::string> joinRefusal(const RunSpan& run, const RunSpan& piece) {
    if (piece.line != run.line) {
        return "线路不同";
    }
    if (piece.forward != run.forward) {
        return "方向不同";
    }
    const auto began = secondsOf(run.startTime);
    const auto at = secondsOf(piece.startTime);
    if (!began || !at || *at < *began || *at - *began > kJoinNightHours * 3600) {
        return "不是同一晚在其后测量的";
    }
    const bool forward = run.forward;
    if (ahead(forward, run.toM, piece.toM) <= 0) {
        return "里程已被之前的测量覆盖";
    }
    if (ahead(forward, run.fromM, piece.fromM) < 0) {
        return "里程在之前的测量之前开始";
    }
    if (ahead(forward, run.toM, piece.fromM) > kLongestJoinGapM) {
        return "与之前的测量相距超过 1 公里";
    }
    return std::nullopt;
}

namespace {

// Why pieces cannot be joined at all (fewer than two, or one not
// analysed), or none.
std::optional<std::string> piecesRefusal(const std::vector<PairResult>& pieces) {
    if (pieces.size() < 2) {
        return "拼接至少需要两段测量";
    }
    for (const PairResult& piece : pieces) {
        if (piece.rails.empty() || !piece.rails.front().analysed() ||
            !piece.rails.front().hasInfo || piece.rails.front().distances.size() < 2) {
            return (piece.rails.empty() ? std::string("一段测量") : piece.rails.front().path) +
                   " 未能分析，无法拼接";
        }
    }
    return std::nullopt;
}

// How far `piece` lies from where its km-posts put it, by the overlap each
// rail finds with the run so far: the trolley's, so one shift (the median)
// for both rails. None when no rail finds its overlap.
std::optional<double> trolleyShift(const std::vector<JoinedRail>& rails, const PairResult& piece,
                                   bool forward) {
    std::vector<double> offsets;
    for (const JoinedRail& joined : rails) {
        if (const auto offset =
                overlapOffset(*joined.rail, *piece.rail(joined.rail->side), forward)) {
            offsets.push_back(*offset);
        }
    }
    if (offsets.empty()) {
        return std::nullopt;
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2];
}

// A joined rail made whole: its arrays, its extent and digest, its judgement.
void finishJoinedRail(JoinedRail& joined, const PairResult& run,
                      const chainage::ChainageTable& table) {
    RailResult& rail = *joined.rail;
    rail.profile.assign(joined.profile);
    for (std::size_t b = 0; b < 4; ++b) {
        rail.bands[b].assign(joined.bands[b]);
    }
    const std::size_t n = rail.distances.size();
    rail.info.startPosition = rail.distances.front();
    rail.info.endPosition = rail.distances.back() + (rail.distances[n - 1] - rail.distances[n - 2]);
    rail.recorded.reset();
    rail.sha256 = joinedDigest(joined.digests);
    judgeJoined(rail, run.gaps, run.thresholds, table);
}

}  // namespace

std::optional<PairResult> joinPairs(std::vector<PairResult> pieces,
                                    const chainage::ChainageTable& table, std::string& error) {
    if (const auto refusal = piecesRefusal(pieces)) {
        error = *refusal;
        return std::nullopt;
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const PairResult& a, const PairResult& b) {
        return runSpanOf(a).startTime < runSpanOf(b).startTime;
    });
    const std::vector<recording::RailSide> sides = commonSides(pieces);
    if (sides.empty()) {
        error = "各段测量没有共同分析出的钢轨，无法拼接";
        return std::nullopt;
    }

    PairResult run = std::move(pieces.front());
    RunSpan span = runSpanOf(run);
    const bool forward = span.forward;
    std::erase_if(run.rails, [&](const RailResult& r) {
        return std::find(sides.begin(), sides.end(), r.side) == sides.end();
    });
    std::vector<JoinedRail> rails;
    for (RailResult& rail : run.rails) {
        rails.push_back({&rail, doublesOf(rail.profile), {}, {digestOf(rail)}});
        for (std::size_t b = 0; b < 4; ++b) {
            rails.back().bands[b] = doublesOf(rail.bands[b]);
        }
    }
    run.pieces.push_back({run.rails.front().path, span.startTime, span.fromM, span.toM, 0, false});

    for (std::size_t k = 1; k < pieces.size(); ++k) {
        PairResult& piece = pieces[k];
        if (const auto refusal = joinRefusal(span, runSpanOf(piece))) {
            error = piece.rails.front().path + "：" + *refusal + "，无法拼接";
            return std::nullopt;
        }
        const std::optional<double> shift = trolleyShift(rails, piece, forward);
        JoinedPiece placed{piece.rails.front().path, runSpanOf(piece).startTime, 0, 0, 0,
                           shift.has_value()};
        placed.shiftM = shift.value_or(0.0);
        std::optional<std::pair<double, double>> kept;
        for (std::size_t r = 0; r < rails.size(); ++r) {
            RailResult& piecesRail = pieceRail(piece, rails[r].rail->side);
            for (double& x : piecesRail.distances) {
                x += placed.shiftM;
            }
            // Each rail's gaps are the pair's: the first rail says them.
            const auto appended =
                append(rails[r], piecesRail, forward, r == 0 ? &run.gaps : nullptr);
            kept = r == 0 ? appended : kept;
            if (appended) {
                rails[r].digests.push_back(digestOf(piecesRail));
            }
            piecesRail = {};  // what it held is in the run now
        }
        if (!kept) {
            continue;  // wholly within the run after its shift
        }
        placed.fromM = kept->first;
        placed.toM = kept->second;
        span.toM = kept->second;
        run.pieces.push_back(placed);
    }

    for (JoinedRail& joined : rails) {
        finishJoinedRail(joined, run, table);
    }
    run.correction = {};
    run.chainage = table;
    return run;
}

std::string joinSummary(const PairResult& pair) {
    if (!pair.joined()) {
        return {};
    }
    const chainage::ChainageTable& table = pair.chainage;
    std::string text = std::to_string(pair.pieces.size()) + " 段拼接：";
    for (std::size_t i = 0; i < pair.pieces.size(); ++i) {
        const JoinedPiece& piece = pair.pieces[i];
        text +=
            (i == 0 ? "" : "，") + table.postText(piece.fromM) + "–" + table.postText(piece.toM);
        if (piece.aligned && piece.shiftM != 0) {
            char shift[32];
            std::snprintf(shift, sizeof shift, "（对齐 %+.2f 米）", piece.shiftM);
            text += shift;
        }
    }
    for (const JoinGap& gap : pair.gaps) {
        text += "；间断 " + table.postText(gap.fromM) + "–" + table.postText(gap.toM);
    }
    return text;
}

}  // namespace sundrel::analysis
