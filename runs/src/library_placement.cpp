#include "runs/library_placement.h"

#include "analysis/pair_joining.h"
#include "analysis/pair_placement.h"
#include "platform/gbk_text.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

std::string lineOf(const analysis::PairResult& pair) {
    const AnalysisInfoBlock info = pair.lastInfo();
    return platform::gbkToUtf8(platform::readGbkField(info.lineName, sizeof info.lineName));
}

bool placeByLibrary(RunLibrary& library, analysis::PairResult& pair, std::string& error) {
    const auto correction = library.correction(pairIdentity(pair), error);
    if (!correction) {
        return false;
    }
    const auto table = library.chainage(lineOf(pair), error);
    if (!table) {
        return false;
    }
    if (!analysis::placePair(pair, *correction, *table, error)) {
        error = "里程校正未能应用：" + error;
        return false;
    }
    return true;
}

std::optional<analysis::PairResult> joinByLibrary(RunLibrary* library,
                                                  std::vector<analysis::PairResult> pieces,
                                                  std::string& error) {
    chainage::ChainageTable table;
    if (library != nullptr && !pieces.empty()) {
        for (analysis::PairResult& piece : pieces) {
            if (!piece.rails.empty() && piece.rails.front().analysed() &&
                !placeByLibrary(*library, piece, error)) {
                return std::nullopt;
            }
        }
        const auto lineTable = library->chainage(lineOf(pieces.front()), error);
        if (!lineTable) {
            return std::nullopt;
        }
        table = *lineTable;
    }
    return analysis::joinPairs(std::move(pieces), table, error);
}

}  // namespace sundrel::runs
